#include "listing/description_text.h"

namespace lumov {

std::string descriptionLine(const std::string& bytes) {
  std::string line;
  line.reserve(bytes.size());
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 26) break;  // the end of a DOS text; what follows is junk
    if (byte == ' ' || byte == '\r' || byte == '\n' || byte == '\t') {
      // A blank only after text, and never two in a row.
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else if (byte >= 32 && byte != 127) {
      line.push_back(c);
    }
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace lumov
