// Directories converted on threads of their own while the program shows their
// totals and writes their reports, strictly in order, as they come. A worker
// reads the directory's files.bbs and writes its listing; what the program
// must do for each entry comes back in parts of a few thousand lines, so that
// a directory of any size takes little memory.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "listing/listing_entry.h"

namespace lumov {

// What the program does for a run of entries, in order.
struct ConvertedPart {
  std::vector<float> sizes;              // each entry's size in K-bytes
  std::vector<std::uint32_t> reported;   // the entries (indexes into sizes) with a report
  std::vector<std::uint32_t> reportEnds;  // where each report's name ends in reports
  std::string reports;  // the names that follow reportPrefix in them, one after another
};

// One directory's conversion. The program fills in the files and texts and
// then leaves the files alone until the conversion is finished (nextPart
// returned false) or stopped.
struct DirectoryConversion {
  TextFile input;
  TextFile listing;  // a replacement; what is pending is written when the input ends
  std::string noDescriptionText;
  std::string reportPrefix;  // the report of an entry without a description: this, then its name

  // The worker's, and under the workers' lock.
  ListingEntry entry;
  std::deque<ConvertedPart> parts;
  std::condition_variable changed;  // waited on by the program and the worker
  int waiting = 0;                  // how many wait on changed
  bool queued = false;
  bool working = false;
  bool finished = false;   // no more parts will come
  bool stopping = false;
  std::exception_ptr failure;  // what ended the conversion early, after its last part
};

// How many workers the host would have convert at once; 0: none.
int workersWanted();
// Queues it for the next free worker; the workers begin with the first.
void startConversion(DirectoryConversion& work);
// The next part of it, waited for; false when there are no more, the
// conversion finished (its failure, if any, in failure).
bool nextPart(DirectoryConversion& work, ConvertedPart& part);
// Ends the conversion where it is and waits until no worker holds it.
void stopConversion(DirectoryConversion& work) noexcept;

// The report of an entry without a description: the prefix, then the name
// without its trailing blanks, in small letters.
void formReport(const std::string& prefix, const std::string& fileName, std::string& report);
// That name alone, after what text holds.
void appendReportedName(const std::string& fileName, std::string& text);

}  // namespace lumov
