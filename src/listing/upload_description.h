// A missing description taken from the uploaded file itself (DZ=YES).
#pragma once

#include <string>

#include "listing/archive_description.h"
#include "listing/listing_entry.h"

namespace lumov {

// What looking into an entry's upload came to.
struct UploadDescriptionSearch {
  DescriptionSearch outcome = DescriptionSearch::none;
  std::string unreadableReason;  // unreadable: why, as ArchiveDescription gives it
  int diskError = 0;             // as ArchiveDescription gives them
  bool outOfTime = false;
};

// Looks the entry's file up in the directory ("C:\FILES\UTIL"); when it is an
// archive whose description member holds text, that text, cleaned
// (descriptionLine), becomes the entry's kept description and no report is
// due (found). A file that is missing, not a regular file, or not named
// plainly is never opened (none). A failure to look the file up raises; a
// failure to read it is unreadable, with its reason.
// Touches nothing but the entry and the disk, and logs nothing: safe on any
// thread where the disk is.
UploadDescriptionSearch takeUploadDescription(const std::string& directory, ListingEntry& entry);

// The log line of an unreadable upload: "NO Readable FILE_ID.DIZ In:  ", the
// directory, "\", the entry's name in small letters without its trailing
// blanks, then the reason in parentheses.
std::string unreadableUploadLine(const std::string& directory, const std::string& fileName,
                                 const std::string& reason);

}  // namespace lumov
