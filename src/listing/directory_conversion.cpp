#include "listing/directory_conversion.h"

#include <new>
#include <stdexcept>

#include "foundation/disk.h"
#include "foundation/held_exit.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "listing/directory_opening.h"
#include "listing/upload_description.h"

namespace lumov {

namespace {

// A part is a few hundred microseconds of work: small enough that a
// directory of any size takes little memory, large enough that handing parts
// over costs little.
constexpr long linesPerPart = 2048;

void addReport(ConvertedPart& part, bool missingDescription) {
  part.reports.push_back(PartReport{static_cast<std::uint32_t>(part.sizes.size()),
                                    static_cast<std::uint32_t>(part.texts.size()),
                                    missingDescription});
}

void addReport(ConvertedPart& part, const std::string& text) {
  part.texts += text;
  addReport(part, false);
}

// The failing operation as a report names it.
constexpr char uploadOperation[] = "describeFromUpload ";

void failForTheMoment(const DirectoryConversion& c, const UploadDescriptionSearch& upload) {
  if ((c.ahead || c.shortagesFail) && isShortage(upload.diskError)) {
    raiseRunTimeError(upload.diskError, uploadOperation + c.directory);
  }
  if (c.ahead && upload.outOfTime)
    raiseRunTimeError(errorNumber::illegalFunctionCall, uploadOperation + c.directory);
}

// Ahead of its turn, an upload that the pass writes before then is read in
// turn: the work fails, and is done again there.
void checkUploadMayBeRead(const DirectoryConversion& c, const ListingEntry& entry) {
  const std::string name = trimTrailing(entry.fileName);
  if (!namesFileInDirectory(name)) return;
  const std::string upload = disk().fileKey(c.directory + "\\" + name);
  if (!mayReadAhead(c.writtenBefore, upload, c.directoryKey)) {
    raiseRunTimeError(errorNumber::pathFileAccessError, uploadOperation + c.directory);
  }
}

// With DZ=YES an entry reported as missing first looks for a description in
// its upload. With CF=YES each entry is matched against the directory's
// files. Every log line of an entry follows its total.
void convertEntry(DirectoryConversion& c, std::string_view line, ConvertedPart& part) {
  ListingEntry& entry = c.entry;
  parseEntry(line, c.noDescriptionText, entry);
  part.sizes.push_back(entry.sizeKBytes);
  if (c.uploadDescriptions && entry.reportMissing) {
    if (c.ahead) checkUploadMayBeRead(c, entry);
    const UploadDescriptionSearch upload = takeUploadDescription(c.directory, entry);
    if (upload.outcome == DescriptionSearch::unreadable) failForTheMoment(c, upload);
    if (upload.outcome == DescriptionSearch::unreadable && c.logging) {
      addReport(part, unreadableUploadLine(c.directory, entry.fileName, upload.unreadableReason));
    }
  }
  if (entry.reportMissing && c.logging) {
    appendReportedName(entry.fileName, part.texts);
    addReport(part, true);
  }
  if (c.checkFiles) {
    const std::string name = trimTrailing(entry.fileName);
    if (!markNamed(c.filesOnDisk, name)) {
      addReport(part, fileNotFoundLine(c.directory, name));
    }
  }
  writeListingEntry(c.listing, entry);
}

// The input is read to its end: the files left over are logged before the
// listing can be put in place, so a listing in place has all its lines in
// the log.
void endConversion(DirectoryConversion& c, ConvertedPart& part) {
  if (c.checkFiles) {
    for (const std::string& name : unnamedFiles(c.filesOnDisk)) {
      addReport(part, notListedLine(c.directory, name));
    }
  }
  makeDurable(c.listing);
  c.ended = true;
  markConverted(c.place);
}

}  // namespace

bool isShortage(int number) {
  return number == errorNumber::diskFull || number == errorNumber::tooManyFiles ||
         number == errorNumber::outOfStringSpace;
}

int runTimeErrorOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const RunTimeError& error) {
    return error.number;
  } catch (const std::bad_alloc&) {
    return errorNumber::outOfStringSpace;
  } catch (const std::length_error&) {
    return errorNumber::outOfStringSpace;
  } catch (...) {
    return 0;
  }
}

bool mayReadAhead(const WrittenBefore& written, const std::string& file,
                  const std::string& directory) {
  if (file == "?" || directory.empty() || directory == "?") return false;
  for (const std::string& unreadable : written.directories) {
    if (unreadable.empty() || unreadable == "?" || unreadable == directory) return false;
  }
  for (const std::string& unreadable : written.files) {
    if (unreadable == "?" || (!file.empty() && unreadable == file)) return false;
  }
  return true;
}

void ConvertedPart::clear() {
  sizes.clear();
  reports.clear();
  texts.clear();
}

void convertPart(DirectoryConversion& c, ConvertedPart& part) {
  if (!c.opened) openConversion(c);
  for (long lines = 0; lines < linesPerPart; ++lines) {
    if (c.stopRequested.load(std::memory_order_relaxed)) return;
    if (atEnd(c.input)) {
      endConversion(c, part);
      return;
    }
    const std::string_view line = readLineView(c.input);
    if (isEntryLine(line)) {
      convertEntry(c, line, part);
    } else {
      writePassThroughLine(c.listing, line);
    }
  }
}

void appendReportedName(const std::string& fileName, std::string& text) {
  std::string::size_type end = fileName.size();
  while (end > 0 && fileName[end - 1] == ' ') --end;
  for (std::string::size_type i = 0; i < end; ++i) {
    const char c = fileName[i];
    text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
}

}  // namespace lumov
