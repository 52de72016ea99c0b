// One files.bbs entry and the listing lines written for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files.h"

namespace lumov {

struct ListingEntry {
  std::string fileName;  // exactly 13 characters
  float sizeKBytes = 1;  // never below 1
  std::string date;      // at most 8 characters
  bool isNew = false;
  std::string description;
  bool descriptionReplaced = false;
  bool reportMissing = false;
};

bool isEntryLine(std::string_view line);
ListingEntry parseEntry(std::string_view line, const std::string& noDescriptionText);
// The same into an entry whose texts are reused, so a long pass does not
// allocate for every line.
void parseEntry(std::string_view line, const std::string& noDescriptionText, ListingEntry& entry);

void writePassThroughLine(TextFile& listing, std::string_view line);
void writeListingEntry(TextFile& listing, const ListingEntry& entry);
// The last blank among characters 1 to 39, or 0 when there is none.
std::int64_t splitDescription(const std::string& description);

}  // namespace lumov
