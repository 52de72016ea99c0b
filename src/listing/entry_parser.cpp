#include <cstring>

#include "foundation/numbers.h"
#include "listing/listing_entry.h"

namespace lumov {

namespace {

// Fixed columns of an entry line, as 0-based offsets.
constexpr std::string_view::size_type nameColumns = 13;
constexpr std::string_view::size_type sizeStart = 13, sizeColumns = 4;  // columns 14-17
constexpr std::string_view::size_type dateStart = 17, dateColumns = 9;  // 18-26, mark last
constexpr std::string_view::size_type descriptionStart = 26;            // 27 onwards

// The characters of line from offset start, at most count of them; none past the end.
std::string_view cut(std::string_view line, std::string_view::size_type start,
                     std::string_view::size_type count) {
  return start >= line.size() ? std::string_view() : line.substr(start, count);
}

// A description that opens with one of these holds no real text.
bool marksNoDescription(char first) {
  return first == ' ' || first == '(' || first == '.' || first == '-';
}

}  // namespace

bool isEntryLine(std::string_view line) {
  if (line.empty() || line[0] == ' ') return false;
  return line.size() >= 17 && line[16] == ' ';
}

void parseEntry(std::string_view line, const std::string& noDescriptionText, ListingEntry& entry) {
  entry.fileName.assign(cut(line, 0, nameColumns));

  // The size column is read as it stands; no number, zero or less counts as 1.
  float size = readNumber(cut(line, sizeStart, sizeColumns));
  entry.sizeKBytes = size < 1 ? 1 : size;

  std::string& field = entry.date;
  field.assign(cut(line, dateStart, dateColumns));
  if (field.size() >= 3 && field[0] == ' ' && field[2] == '-') field[0] = '0';
  if (field.empty()) field = "Missing!";
  entry.isNew = field.back() == '*';
  if (field.size() > 8) field.resize(8);

  std::string_view description = cut(line, descriptionStart, std::string_view::npos);
  if (description.empty() || marksNoDescription(description[0])) {
    // A leading full stop asks for the replacement without a report.
    entry.reportMissing = description.empty() || description[0] != '.';
    entry.description = noDescriptionText;
    entry.descriptionReplaced = true;
  } else {
    // Commas become blanks; the length stays.
    entry.description.assign(description);
    char* text = entry.description.data();
    char* end = text + entry.description.size();
    while (void* comma = std::memchr(text, ',', static_cast<std::size_t>(end - text))) {
      text = static_cast<char*>(comma);
      *text++ = ' ';
    }
    entry.descriptionReplaced = false;
    entry.reportMissing = false;
  }
}

ListingEntry parseEntry(std::string_view line, const std::string& noDescriptionText) {
  ListingEntry entry;
  parseEntry(line, noDescriptionText, entry);
  return entry;
}

}  // namespace lumov
