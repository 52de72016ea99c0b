// libFuzzer target: any bytes as an uploaded archive, read by the archive
// reader through a disk in memory, and its text made into a description line.
// Built and run by fuzz/run.
// The seeds are archives made by tests/support/archive_builder; inputs that
// once failed are kept in fuzz/regressions/archive_description_fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/disk.h"
#include "listing/archive_description.h"
#include "listing/description_text.h"
#include "support/memory_disk.h"

namespace {

const std::string uploadName = "C:\\FILES\\UPLOAD.ZIP";

lumov::MemoryDisk& uploadDisk() {
  static lumov::MemoryDisk memory;
  static const bool installed = (lumov::setDisk(memory), true);
  (void)installed;
  return memory;
}

// A description line holds no control byte, no DEL, no two blanks in a row,
// and no blank at either end.
void checkLine(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte < 32 || byte == 127) __builtin_trap();
    if (byte == ' ' && (i == 0 || i + 1 == line.size() || line[i + 1] == ' ')) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumov;
  MemoryDisk& memory = uploadDisk();
  memory.files[uploadName].assign(reinterpret_cast<const char*>(data), size);

  const ArchiveDescription found = readArchiveDescription(uploadName);
  if (found.bytes.size() > 8 * 1024) __builtin_trap();
  if (found.outcome != ArchiveSearch::found && !found.bytes.empty()) __builtin_trap();
  if (memory.openCount() != 0) __builtin_trap();  // the archive is always closed
  checkLine(descriptionLine(found.bytes));
  checkLine(descriptionLine(memory.files[uploadName]));
  return 0;
}
