// Fuzzes the key decoder on any bytes, with more bytes to come and without:
// it takes no more than it has, always decides once no more bytes come, gives
// one keystroke of one character or of code 0 and a scan code, and a decision
// made while more bytes could come stands when none do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/keyboard.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view pending(reinterpret_cast<const char*>(data), size);
  const lumov::DecodedKey waiting = lumov::decodeKey(pending, false);
  const lumov::DecodedKey complete = lumov::decodeKey(pending, true);
  for (const lumov::DecodedKey* key : {&waiting, &complete}) {
    check(key->length <= size, "took more bytes than there are");
    if (key->length == 0) continue;
    check(key->keystroke.size() == 1 || key->keystroke.size() == 2, "not one keystroke");
    if (key->keystroke.size() == 1) {
      check(key->keystroke[0] == pending[0], "a character that was not typed");
    } else {
      check(key->keystroke[0] == '\0', "a two-byte keystroke without code 0");
    }
  }
  check(complete.length != 0, "no decision although no more bytes come");
  if (waiting.length != 0) {
    check(waiting.length == complete.length && waiting.keystroke == complete.keystroke,
          "the decision changed when no more bytes came");
  }
  return 0;
}
