// The description file inside an uploaded archive: FILE_ID.DIZ or DESC.SDI at
// the archive's root, read through the disk with libarchive. An archive is
// outside input, so the work is bounded (see ArchiveLimits).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace lumov {

enum class DescriptionSearch {
  found,       // the first description member among the first members
  none,        // no description member there
  unreadable,  // see unreadableReason
};

struct ArchiveDescription {
  DescriptionSearch outcome = DescriptionSearch::none;
  std::string bytes;  // found: the member's first bytes, as stored
  // unreadable: why, as the log gives it: "damaged", "encrypted", "format not
  // read: ARJ" (or ARC, ZOO), "beyond the limits", "not an archive", "empty
  // file", or "not readable: error N" with the run-time error of the disk.
  std::string unreadableReason;
  int diskError = 0;       // unreadable as the disk failed: its run-time error number
  bool outOfTime = false;  // unreadable as its time ran out
};

// How much one archive may cost. Headers and bytes bound what the formats
// read; the time bounds what a format unpacks inside itself (a solid block,
// a streamed entry) where no count can be seen.
struct ArchiveLimits {
  int members = 100;                                          // member headers examined
  std::int64_t descriptionBytes = 8 * 1024;                   // read of the description member
  std::int64_t archiveBytes = std::int64_t{4} * 1024 * 1024;  // read from the file; seeking is free
  std::int64_t unpackedBytes =
      std::int64_t{64} * 1024 * 1024;    // through a compression layer (tar.gz)
  std::chrono::milliseconds time{2000};  // spent on the archive
};

// The description member of the archive file of that name. Never raises for
// the archive's sake: a failure to open or read it is "unreadable". Safe to
// call from several threads at once where the disk is.
ArchiveDescription readArchiveDescription(const std::string& name,
                                          const ArchiveLimits& limits = {});

// FILE_ID.DIZ or DESC.SDI in any letter case, at the root ("./" allowed).
bool isDescriptionMember(const std::string& path);

}  // namespace lumov
