#include "listing/conversion_tickets.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing/work_bounds.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// What the host was told, in order: "in turn 5 finished", "in turn 5",
// "finished 5"; and a signal it may have deferred.
struct TellingHost : TestHost {
  std::vector<std::string> told;
  int signalDeferred = 0;
  void nameWorkInTurn(std::uint32_t work, bool finished) noexcept override {
    told.push_back("in turn " + std::to_string(work) + (finished ? " finished" : ""));
  }
  void noteWorkFinished(std::uint32_t work) noexcept override {
    told.push_back("finished " + std::to_string(work));
  }
  int deferredExitSignal() noexcept override { return signalDeferred; }
};

class ConversionTicketsTest : public testing::Test {
 protected:
  void SetUp() override { setHost(host); }
  void TearDown() override { useTestHost(); }  // not left pointing at this one
  // Tickets and their marks are the process's: each test takes its own.
  std::string in(const std::string& told, Ticket ticket) {
    return told + " " + std::to_string(ticket);
  }
  TellingHost host;
};

TEST_F(ConversionTicketsTest, EachTicketComesAfterTheOnesBefore) {
  const Ticket first = takeTicket();
  const Ticket second = takeTicket();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(second, first + 1);
  EXPECT_FALSE(isConverted(0));
}

// Whichever comes first, the host learns that the directory in turn is
// converted: a signal then waits for it.
TEST_F(ConversionTicketsTest, TheHostLearnsThatTheDirectoryInTurnIsConverted) {
  const Ticket ahead = takeTicket();
  EXPECT_TRUE(markConverted(ahead));
  nameDirectoryInTurn(ahead);
  EXPECT_TRUE(isConverted(ahead));
  EXPECT_EQ(host.told.back(), "finished " + std::to_string(ahead));
  EXPECT_EQ(host.told.at(host.told.size() - 2), in("in turn", ahead) + " finished");

  const Ticket inTurn = takeTicket();
  nameDirectoryInTurn(inTurn);
  EXPECT_EQ(host.told.back(), in("in turn", inTurn));
  EXPECT_FALSE(isConverted(inTurn));
  EXPECT_TRUE(markConverted(inTurn));
  EXPECT_EQ(host.told.back(), in("finished", inTurn));
  EXPECT_TRUE(isConverted(inTurn));

  nameDirectoryInTurn(0);
  EXPECT_EQ(host.told.back(), "in turn 0");
}

// Once a signal is deferred, nothing more counts as converted: the pass ends
// after the directories converted before it.
TEST_F(ConversionTicketsTest, NothingCountsAsConvertedAfterADeferredSignal) {
  const Ticket ticket = takeTicket();
  host.signalDeferred = 15;
  EXPECT_FALSE(markConverted(ticket));
  EXPECT_FALSE(isConverted(ticket));
  EXPECT_TRUE(host.told.empty());
  nameDirectoryInTurn(ticket);
  EXPECT_EQ(host.told, std::vector<std::string>{in("in turn", ticket)});
}

// A mark lasts while the pass may ask for it (the directories ahead, each
// done again at most twice), and the place where it is kept, once reused,
// answers for the later ticket only.
TEST_F(ConversionTicketsTest, AMarkLastsWhileItMattersAndAnswersForItsTicketOnly) {
  const Ticket first = takeTicket();
  ASSERT_TRUE(markConverted(first));
  int later = 0;
  while (isConverted(first) && later < 10000) {
    markConverted(takeTicket());
    ++later;
  }
  EXPECT_GT(later, 4 * (directoriesAhead + 1));
  EXPECT_LT(later, 10000) << "a reused place answers for an earlier ticket";
}

}  // namespace

}  // namespace lumov
