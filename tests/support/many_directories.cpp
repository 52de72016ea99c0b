/*
 * Lays out an area of numbered download directories and gives the names and texts of its files, so
 * that a test can work out what was on the disk before the run. writeManyDirectories takes the
 * per-directory paths and contents from the same functions the tests call, and the two agree as
 * long as both use the same ManyDirectories. The log functions go the other way, from the text of
 * an error log back to directory numbers.
 */
#include "support/many_directories.h"

#include <cstdio>
#include <cstdlib>

#include "support/file_area.h"

namespace lumov {

std::string directoryFolder(int n) {
  return "FILES/D" + std::to_string(n);
}

std::string inputFile(int n) {
  return directoryFolder(n) + "/files.bbs";
}

bool hasOldListing(const ManyDirectories& shape, int n) {
  return shape.oldListingEvery > 0 && n % shape.oldListingEvery == 0;
}

std::string listingFile(const ManyDirectories& shape, int n) {
  // With oldListingEvery 1, directory 3 gives "PD/DIR3" and directory 4 "PD/dir4"; with 0,
  // directory 3 gives "PD/dir3".
  const bool upper = hasOldListing(shape, n) && n % 2 == 1;
  return (upper ? "PD/DIR" : "PD/dir") + std::to_string(n);
}

std::string oldListing(int n) {
  return "the listing of directory " + std::to_string(n) + " of an earlier run\r\n";
}

std::string entriesOf(const ManyDirectories& shape, int n) {
  std::string text = " --- Directory " + std::to_string(n) + " ---\r\n";
  for (int i = 1; i <= shape.entries; ++i) {
    char start[32];
    const std::string name = std::to_string(n) + "_" + std::to_string(i) + ".ZIP";
    std::snprintf(start, sizeof start, "%-13s%3d 01-14-90", name.c_str(), i % 50 + 1);
    text += start;
    if (shape.reportEvery == 0 || i % shape.reportEvery != 0) {
      std::string description = " File " + std::to_string(i) + " of directory " + std::to_string(n);
      // The size counts the blank before the description, hence the + 1. For directory 7, entry 1
      // and size 30, the 22 characters grow by " more" twice to 32 and are cut to 31. A blank left
      // at the cut becomes a full stop, so the description keeps its full length even if trailing
      // blanks are dropped.
      while (static_cast<int>(description.size()) < shape.descriptionSize + 1)
        description += " more";
      description.resize(shape.descriptionSize + 1);
      if (description.back() == ' ') description.back() = '.';
      text += description;
    }
    text += "\r\n";
  }
  return text;
}

void writeManyDirectories(const TempDir& area, const ManyDirectories& shape) {
  area.write(areaFile("GT/lv.cnf"),
             "ND=" + std::to_string(shape.count) + "\r\nPD=C:\\PD\r\n" + shape.settings);
  area.write(areaFile("GT/gt.cnf"), standardColours);
  std::string table = "; GT Power download directories\r\n";
  for (int n = 1; n <= shape.count; ++n) {
    table += std::to_string(n) + " C:\\FILES\\D" + std::to_string(n) + " Files\r\n";
    area.write(areaFile(inputFile(n)), entriesOf(shape, n));
    if (hasOldListing(shape, n)) area.write(areaFile(listingFile(shape, n)), oldListing(n));
  }
  area.write(areaFile("GT/gtdir.bbs"), table);
  // Needed for a shape without old listings, where no write above has made the folder.
  area.makeDirectory(areaFile("PD"));
}

std::string loggedPrefix(int n) {
  return "C:\\FILES\\D" + std::to_string(n) + "\\";
}

std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find("\r\n", at);
    // A last line without CR LF still counts, while a CR LF at the very end adds no empty line.
    if (end == std::string::npos) {
      lines.push_back(log.substr(at));
      break;
    }
    lines.push_back(log.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

int directoryOfLogLine(const std::string& line) {
  const std::string marker = "C:\\FILES\\D";
  std::size_t at = line.find(marker);
  if (at == std::string::npos) return 0;
  // atoi stops at the "\" after the number: "C:\FILES\D12\files.bbs" gives 12.
  return std::atoi(line.c_str() + at + marker.size());
}

}  // namespace lumov
