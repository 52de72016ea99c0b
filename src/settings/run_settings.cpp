#include "settings/run_settings.h"

#include <cstdint>

#include "foundation/text.h"

namespace lumov {

namespace {

// Lives as long as the program, so tableEntry can return a reference to it for a number outside
// the table.
const std::string emptyEntry;

}  // namespace

const std::string& tableEntry(const TextTable& table, std::int64_t n) {
  if (n < 1 || static_cast<std::size_t>(n) > table.entries.size()) return emptyEntry;
  return table.entries[static_cast<std::size_t>(n - 1)];
}

void setTableEntry(TextTable& table, std::int64_t n, std::string text) {
  if (n < 1) return;  // tables start at entry 1
  if (static_cast<std::size_t>(n) > table.entries.size())
    table.entries.resize(static_cast<std::size_t>(n));
  table.entries[static_cast<std::size_t>(n - 1)] = std::move(text);
}

bool settingIsOn(const std::string& value) {
  return upperCase(trimBoth(value)) == "YES";
}

std::string dropFinalBackslash(const std::string& directory) {
  if (!directory.empty() && directory.back() == '\\')
    return directory.substr(0, directory.size() - 1);
  return directory;
}

}  // namespace lumov
