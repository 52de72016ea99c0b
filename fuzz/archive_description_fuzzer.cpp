// libFuzzer target: any bytes as an uploaded archive, read by the archive
// reader through a disk in memory, and its text, and the bytes themselves,
// made into a description and written as a listing entry: no cleaned
// description passes the listing's two lines of 79 columns.
// Built and run by fuzz/run.
// The seeds are archives made by tests/support/archive_builder; inputs that
// once failed are kept in fuzz/regressions/archive_description_fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/disk.h"
#include "foundation/files.h"
#include "listing/archive_description.h"
#include "listing/description_text.h"
#include "listing/listing_entry.h"
#include "support/memory_disk.h"

namespace {

const std::string uploadName = "C:\\FILES\\UPLOAD.ZIP";
const std::string listingName = "C:\\FILES\\dir1";

lumov::MemoryDisk& uploadDisk() {
  static lumov::MemoryDisk memory;
  static const bool installed = (lumov::setDisk(memory), true);
  (void)installed;
  return memory;
}

// A description line holds no control byte, DEL, art (176 to 223, 254) or
// comma, no two blanks in a row, and no blank at either end.
void checkLine(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte < 32 || byte == 127 || byte == ',') __builtin_trap();
    if ((byte >= 176 && byte <= 223) || byte == 254) __builtin_trap();
    if (byte == ' ' && (i == 0 || i + 1 == line.size() || line[i + 1] == ' ')) __builtin_trap();
  }
}

// The entry as the listing writes it: one or two lines, none past column 79,
// the second one of 33 columns before the rest.
void checkListing(lumov::MemoryDisk& memory, const std::string& description) {
  using namespace lumov;
  ListingEntry entry = parseEntry("UPLOAD.ZIP   999 01-14-90", "-");
  entry.description = description;
  entry.descriptionReplaced = false;
  TextFile listing = openForOutput(listingName);
  writeListingEntry(listing, entry);
  closeFile(listing);
  const std::string& written = memory.files[listingName];
  int lines = 0;
  for (std::size_t at = 0; at < written.size(); ++lines) {
    const std::size_t end = written.find("\r\n", at);
    if (end == std::string::npos || end - at > 79) __builtin_trap();
    if (lines == 1 && written.compare(at, 33, std::string(33, ' ')) != 0) __builtin_trap();
    at = end + 2;
  }
  if (lines < 1 || lines > 2) __builtin_trap();
  memory.files.erase(listingName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumov;
  MemoryDisk& memory = uploadDisk();
  memory.files[uploadName].assign(reinterpret_cast<const char*>(data), size);

  const ArchiveDescription found = readArchiveDescription(uploadName);
  if (found.bytes.size() > 8 * 1024) __builtin_trap();
  if (found.outcome != DescriptionSearch::found && !found.bytes.empty()) __builtin_trap();
  if ((found.outcome == DescriptionSearch::unreadable) == found.unreadableReason.empty()) {
    __builtin_trap();
  }
  if (memory.openCount() != 0) __builtin_trap();  // the archive is always closed
  for (const std::string& bytes : {found.bytes, memory.files[uploadName]}) {
    const std::string line = descriptionLine(bytes);
    checkLine(line);
    checkListing(memory, line);
  }
  return 0;
}
