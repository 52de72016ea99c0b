/*
 * Replaces an entry's missing description with text from its own uploaded archive. The entry is
 * written only after the last check has passed, so with any outcome but found it keeps its old
 * values.
 */
#include "listing/upload_description.h"

#include "foundation/disk.h"
#include "foundation/text.h"
#include "listing/description_text.h"
#include "listing/directory_files.h"

namespace lumov {

UploadDescriptionSearch takeUploadDescription(const std::string& directory, ListingEntry& entry) {
  const std::string name = trimTrailing(entry.fileName);
  // Checked before the path is built, so a name such as "..\OUT.ZIP" causes no disk lookup.
  if (!namesFileInDirectory(name)) return {};
  const std::string path = directory + "\\" + name;
  if (disk().kindOf(path) != FileKind::file) return {};

  ArchiveDescription found = readArchiveDescription(path);
  if (found.outcome != DescriptionSearch::found) {
    return {found.outcome, std::move(found.unreadableReason), found.diskError, found.outOfTime};
  }
  std::string text = descriptionLine(found.bytes);
  // A member that cleans to nothing counts as none, not as unreadable.
  if (text.empty()) return {};
  entry.description = std::move(text);
  entry.descriptionReplaced = false;
  entry.reportMissing = false;
  return {DescriptionSearch::found, {}, 0, false};
}

std::string unreadableUploadLine(const std::string& directory, const std::string& fileName,
                                 const std::string& reason) {
  return "NO Readable FILE_ID.DIZ In:  " + directory + "\\" + lowerCase(trimTrailing(fileName)) +
         " (" + reason + ")";
}

}  // namespace lumov
