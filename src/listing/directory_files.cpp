/*
 * Matches the entries of a files.bbs against the files on disk, in both directions. A directory is
 * first read into a DirectoryFiles, markNamed then sets flags in it as entries are met, and
 * unnamedFiles gives its full answer only after the last of them. The two line builders word the
 * log for either kind of mismatch.
 */
#include "listing/directory_files.h"

#include <algorithm>

#include "foundation/disk.h"
#include "foundation/text.h"

namespace lumov {

namespace {

// The lists themselves, folded to small letters.
const char* const listFiles[] = {"files.bbs", "files.bak", "descript.ion"};

}  // namespace

bool namesFileInDirectory(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return false;
  return name.find_first_not_of('.') != std::string::npos;
}

DirectoryFiles readDirectoryFiles(const std::string& directory) {
  DirectoryFiles files;
  files.names = disk().fileNames(directory);
  if (!std::is_sorted(files.names.begin(), files.names.end())) {
    std::sort(files.names.begin(), files.names.end());
  }
  // Runs parallel to names, so names must be in its final order before the flags and the positions
  // in index are laid down.
  files.named.assign(files.names.size(), false);
  files.index.reserve(files.names.size());
  for (std::size_t i = 0; i < files.names.size(); ++i) {
    files.index.emplace_back(lowerCase(files.names[i]), i);
  }
  // Pairs sort by folded name, then by position, so spellings that differ only in case lie side by
  // side: DEMO.ZIP and demo.zip both stand under demo.zip, and markNamed can take them as one run.
  std::sort(files.index.begin(), files.index.end());
  return files;
}

bool markNamed(DirectoryFiles& files, const std::string& name) {
  if (!namesFileInDirectory(name)) return false;
  const std::string folded = lowerCase(name);
  auto first = std::lower_bound(files.index.begin(), files.index.end(), folded,
                                [](const std::pair<std::string, std::size_t>& entry,
                                   const std::string& key) { return entry.first < key; });
  bool found = false;
  for (auto it = first; it != files.index.end() && it->first == folded; ++it) {
    files.named[it->second] = true;
    found = true;
  }
  return found;
}

std::vector<std::string> unnamedFiles(const DirectoryFiles& files) {
  std::vector<std::string> unnamed;
  for (std::size_t i = 0; i < files.names.size(); ++i) {
    if (files.named[i] || files.names[i][0] == '.') continue;
    const std::string folded = lowerCase(files.names[i]);
    if (std::find(std::begin(listFiles), std::end(listFiles), folded) != std::end(listFiles)) {
      continue;
    }
    unnamed.push_back(files.names[i]);
  }
  return unnamed;
}

std::string fileNotFoundLine(const std::string& directory, const std::string& fileName) {
  return "NO File Found For:  " + directory + "\\" + lowerCase(trimTrailing(fileName));
}

std::string notListedLine(const std::string& directory, const std::string& name) {
  return "NOT Listed In files.bbs:  " + directory + "\\" + name;
}

}  // namespace lumov
