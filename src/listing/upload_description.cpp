#include "listing/upload_description.h"

#include <algorithm>

#include "foundation/disk.h"
#include "foundation/text.h"
#include "listing/description_text.h"
#include "listing/directory_files.h"

namespace lumov {

ArchiveSearch describeFromUpload(const std::string& directory, ListingEntry& entry) {
  const std::string name = trimTrailing(entry.fileName);
  if (!namesFileInDirectory(name)) return ArchiveSearch::none;
  const std::string path = directory + "\\" + name;
  if (disk().kindOf(path) != FileKind::file) return ArchiveSearch::none;

  const ArchiveDescription found = readArchiveDescription(path);
  if (found.outcome != ArchiveSearch::found) return found.outcome;
  std::string text = descriptionLine(found.bytes);
  if (text.empty()) return ArchiveSearch::none;
  std::replace(text.begin(), text.end(), ',', ' ');  // as in every kept description
  entry.description = std::move(text);
  entry.descriptionReplaced = false;
  entry.reportMissing = false;
  return ArchiveSearch::found;
}

}  // namespace lumov
