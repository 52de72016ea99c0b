#include "foundation/numbers.h"
#include "listing/listing_entry.h"

namespace lumov {

namespace {

// Fixed columns of an entry line, as 0-based offsets.
constexpr std::string::size_type nameColumns = 13;
constexpr std::string::size_type sizeStart = 13, sizeColumns = 4;  // columns 14-17
constexpr std::string::size_type dateStart = 17, dateColumns = 9;  // 18-26, mark last
constexpr std::string::size_type descriptionStart = 26;            // 27 onwards

// The characters of line from offset start, at most count of them; none past the end.
void cut(const std::string& line, std::string::size_type start, std::string::size_type count,
         std::string& into) {
  if (start >= line.size()) {
    into.clear();
  } else {
    into.assign(line, start, count);
  }
}

// A description that opens with one of these holds no real text.
bool marksNoDescription(char first) {
  return first == ' ' || first == '(' || first == '.' || first == '-';
}

}  // namespace

bool isEntryLine(const std::string& line) {
  if (line.empty() || line[0] == ' ') return false;
  return line.size() >= 17 && line[16] == ' ';
}

void parseEntry(const std::string& line, const std::string& noDescriptionText,
                ListingEntry& entry) {
  cut(line, 0, nameColumns, entry.fileName);

  // The size column is read as it stands; no number, zero or less counts as 1.
  std::string& field = entry.date;  // reused as scratch for the size, then the date
  cut(line, sizeStart, sizeColumns, field);
  float size = readNumber(field);
  entry.sizeKBytes = size < 1 ? 1 : size;

  cut(line, dateStart, dateColumns, field);
  if (field.size() >= 3 && field[0] == ' ' && field[2] == '-') field[0] = '0';
  if (field.empty()) field = "Missing!";
  entry.isNew = field.back() == '*';
  if (field.size() > 8) field.resize(8);

  cut(line, descriptionStart, std::string::npos, entry.description);
  if (entry.description.empty() || marksNoDescription(entry.description[0])) {
    // A leading full stop asks for the replacement without a report.
    entry.reportMissing = entry.description.empty() || entry.description[0] != '.';
    entry.description = noDescriptionText;
    entry.descriptionReplaced = true;
  } else {
    // Commas become blanks; the length stays.
    for (char& c : entry.description) {
      if (c == ',') c = ' ';
    }
    entry.descriptionReplaced = false;
    entry.reportMissing = false;
  }
}

ListingEntry parseEntry(const std::string& line, const std::string& noDescriptionText) {
  ListingEntry entry;
  parseEntry(line, noDescriptionText, entry);
  return entry;
}

}  // namespace lumov
