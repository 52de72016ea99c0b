// A missing description taken from the uploaded file itself (DZ=YES).
#pragma once

#include <string>

#include "listing/archive_description.h"
#include "listing/listing_entry.h"

namespace lumov {

// Looks the entry's file up in the directory ("C:\FILES\UTIL"); when it is an
// archive whose description member holds text, that text becomes the entry's
// kept description and no report is due (found). A file that is missing, not
// a regular file, or not named plainly is never opened (none). A failure to
// look the file up raises; a failure to read it is unreadable.
ArchiveSearch describeFromUpload(const std::string& directory, ListingEntry& entry);

}  // namespace lumov
