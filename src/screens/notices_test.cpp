#include "screens/notices.h"

#include <gtest/gtest.h>

namespace lumov {

namespace {

// Each notice fills its place on its screen exactly.
TEST(Notices, HaveTheLengthOfTheirPlace) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t length;
  };
  const Case cases[] = {
      {"titleNotice", titleNotice, 36},
      {"rightsNotice", rightsNotice, 19},
      {"bannerNotice", bannerNotice, 31},
      {"bannerBracketNotice", bannerBracketNotice, 21},
      {"helpSupportLine1", helpSupportLine1, 80},
      {"helpSupportLine2", helpSupportLine2, 80},
      {"thanksSupportLine", thanksSupportLine, 77},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.size(), c.length) << c.name;
}

// The bracketed notice stands between "[" and "]" with a blank on each side.
TEST(Notices, BracketNoticeHasBlanksAtBothEnds) {
  EXPECT_EQ(bannerBracketNotice.front(), ' ');
  EXPECT_EQ(bannerBracketNotice.back(), ' ');
}

}  // namespace

}  // namespace lumov
