/*
 * Holds the process's one list of old listings, which any thread may fill or empty under a single
 * mutex. Taking an entry moves it out under the lock, so exactly one taker comes to own it, and
 * letGo runs after the lock is released so that it holds up no other thread. Single takers get the
 * newest first, from the back.
 */
#include "foundation/old_listings.h"

#include <mutex>
#include <utility>
#include <vector>

namespace lumov {

namespace {

struct OldListings {
  std::mutex lock;
  std::vector<OldListing> waiting;
};

// Never destroyed: a thread never ended may look at it until the process ends.
OldListings& oldListings() {
  static OldListings* state = new OldListings;
  return *state;
}

}  // namespace

bool letGoOfLater(OldListing oldListing, int room) noexcept {
  if (!oldListing.isHeld()) return false;
  OldListings& state = oldListings();
  {
    std::lock_guard<std::mutex> locked(state.lock);
    if (static_cast<int>(state.waiting.size()) < room) {
      try {
        // If the vector cannot grow, push_back raises before it moves from oldListing, so letGo
        // below still has the listing to work on.
        state.waiting.push_back(std::move(oldListing));
        return true;
      } catch (...) {
        // No memory to keep it.
      }
    }
  }
  oldListing.letGo();
  return false;
}

bool letGoOfOneOldListing() noexcept {
  OldListings& state = oldListings();
  OldListing oldListing;
  {
    std::lock_guard<std::mutex> locked(state.lock);
    if (state.waiting.empty()) return false;
    oldListing = std::move(state.waiting.back());
    state.waiting.pop_back();
  }
  oldListing.letGo();
  return true;
}

void letGoOfOldListings() noexcept {
  OldListings& state = oldListings();
  std::vector<OldListing> waiting;
  {
    std::lock_guard<std::mutex> locked(state.lock);
    waiting.swap(state.waiting);
  }
  for (OldListing& oldListing : waiting) oldListing.letGo();
}

bool oldListingsWait() noexcept {
  OldListings& state = oldListings();
  std::lock_guard<std::mutex> locked(state.lock);
  return !state.waiting.empty();
}

}  // namespace lumov
