// One directory's conversion, the same whether a worker does it ahead or the
// program in its turn: its files.bbs read, its listing written aside, and
// what the program must show and log for its lines kept in parts, in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/held_exit.h"
#include "listing/directory_files.h"
#include "listing/listing_entry.h"

namespace lumov {

// A log line of a part: it follows the entry before it (entries counts the
// part's entries up to it), and its text ends at end in the part's texts.
struct PartReport {
  std::uint32_t entries;
  std::uint32_t end;
  bool missingDescription;  // its text is the name that follows the directory's report prefix
};

// What the program does for a run of lines of one directory: each entry's
// size added to the total and the total shown, then its log lines.
struct ConvertedPart {
  std::vector<float> sizes;  // each entry's size in K-bytes
  std::vector<PartReport> reports;
  std::string texts;

  void clear();
};

// A failure for want of a resource the workers share with the program: room
// on the disk (61), open files (67), memory (14). The one list.
bool isShortage(int runTimeError);
// The run-time error number a failure is or stands for (a failure to get
// memory of the library's own is 14); 0 for anything else.
int runTimeErrorOf(const std::exception_ptr& failure);

// What the pass writes before a directory's turn, which work ahead must not
// read, by file key (Disk::fileKey): the files that the directories before it write (the
// error log, their listings as they are before being replaced), and every
// file of the directories into which the pass writes (the ProDoor
// directory, the log's).
struct WrittenBefore {
  std::vector<std::string> files;
  std::vector<std::string> directories;
};

// Whether work ahead may read a file (its file key) of a directory (its file
// key): the one rule for a files.bbs, the uploads of DZ and the file
// list of CF. A file that is not there may be looked for; one that cannot be
// told, or a directory that cannot, is read in turn.
bool mayReadAhead(const WrittenBefore& written, const std::string& file,
                  const std::string& directory);

struct DirectoryConversion {
  std::string inputFile;  // the names of its files.bbs and listing
  std::string listingName;
  bool listingRefused = false;  // its name would lead out of the ProDoor directory: 64
  bool opened = false;          // both files open (openConversion)
  TextFile input;
  TextFile listing;          // a replacement
  std::string directory;     // the directory's path in capitals, as the log names it
  std::string reportPrefix;  // "NO Description Found For:  " and the directory
  std::string noDescriptionText;
  bool uploadDescriptions = false;  // DZ
  bool logging = false;             // the error log is written
  bool checkFiles = false;          // CF: filesOnDisk holds the directory's files
  DirectoryFiles filesOnDisk;
  // Ahead of its turn, an upload that cannot be read for a reason of the
  // moment (a shortage, the time) fails the conversion, which is done again
  // in turn; in turn, while work is done ahead, a shortage does, which gives
  // that work up.
  bool ahead = false;
  bool shortagesFail = false;
  // Ahead of its turn: what it must not read, and its directory's file key.
  WrittenBefore writtenBefore;
  std::string directoryKey;
  ListingEntry entry;  // reused for every line

  bool ended = false;  // every line converted, the listing made durable
  // The work is given up: a conversion stops at its next line, unfinished.
  std::atomic<bool> stopRequested{false};
  // Marked converted once ended, unless a signal that ends the run came first
  // (held_exit.h).
  OrderPlace place = 0;
};

// Up to a few thousand lines converted into the listing, what they give
// added to part; the files opened first when they are not. At the input's end the files no entry
// named follow (CF), the listing is made durable, and ended is set. A failure leaves the conversion
// as it stands, never to be resumed, and part with what the lines before it gave.
void convertPart(DirectoryConversion& conversion, ConvertedPart& part);

// The text of a report that follows the directory's report prefix: the file
// name without its trailing blanks, in small letters.
void appendReportedName(const std::string& fileName, std::string& text);

}  // namespace lumov
