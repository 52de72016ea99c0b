#include "listing/directory_conversion.h"

#include <gtest/gtest.h>

namespace lumov {

namespace {

// Work ahead reads no file that a directory before it writes, and nothing of
// a directory the pass writes into; what cannot be told is read in turn.
TEST(DirectoryConversionTest, WorkAheadReadsNothingThePassWritesBeforeItsTurn) {
  const WrittenBefore written{{"1:10", "1:11", ""}, {"1:2", "1:3"}};
  const struct {
    const char* file;
    const char* directory;
    bool mayRead;
  } cases[] = {
      {"1:20", "1:4", true},  {"", "1:4", true},      {"1:10", "1:4", false},
      {"1:11", "1:4", false}, {"1:20", "1:2", false}, {"1:20", "1:3", false},
      {"?", "1:4", false},    {"1:20", "?", false},   {"1:20", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayReadAhead(written, c.file, c.directory), c.mayRead)
        << c.file << " in " << c.directory;
  }
  EXPECT_FALSE(mayReadAhead(WrittenBefore{{"?"}, {"1:2"}}, "1:20", "1:4")) << "a listing unknown";
  EXPECT_FALSE(mayReadAhead(WrittenBefore{{}, {"?"}}, "1:20", "1:4")) << "the ProDoor directory";
}

}  // namespace

}  // namespace lumov
