#include "listing/description_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumov {

namespace {

using namespace std::string_literals;

TEST(DescriptionLine, Table) {
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {"", ""},
      {"Plain text", "Plain text"},
      {"  both ends  ", "both ends"},
      {"Line one\r\nLine two\r\n", "Line one Line two"},
      {"LF only\nand CR only\rhere", "LF only and CR only here"},
      {"tab\tseparated", "tab separated"},
      {"many   blanks \t \r\n  here", "many blanks here"},
      {"\r\n\r\n\t  \r\n", ""},
      {"cut here\x1aJunk after the end", "cut here"},
      {"\x1a"
       "everything after",
       ""},
      {"before \x1a", "before"},
      {"bell\x07 and\x01"
       "escape\x1b[0m",
       "bell andescape[0m"},
      {"a \x01 b", "a b"},
      {"nul\0inside"s, "nulinside"},
      {"del\x7f"
       "ete",
       "delete"},
      {"box \xb3\xc4\xda and \xff kept", "box \xb3\xc4\xda and \xff kept"},
      {"commas, stay, here", "commas, stay, here"},
      {"\x01\x02\x03", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(descriptionLine(test.bytes), test.line);
  }
}

}  // namespace

}  // namespace lumov
