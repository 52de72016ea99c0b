// The files of a download directory that the entries of its files.bbs name.
// An entry's name is outside input: only a plain name of a file in the
// directory itself is ever looked up.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumov {

// False for a name that could lead out of the directory or name it: one with
// "\", "/" or ":" (a path, a drive), or one of full stops only ("." and "..").
bool namesFileInDirectory(const std::string& name);

// The regular files of one directory, read once, and which of them entries name.
struct DirectoryFiles {
  std::vector<std::string> names;  // in byte order
  std::vector<bool> named;
  // Each name folded to small letters, with its position in names, sorted.
  std::vector<std::pair<std::string, std::size_t>> index;
};

// The directory as the program names it ("C:\FILES\UTIL"); a failure to list
// it raises. This, markNamed and unnamedFiles touch nothing but their files
// and the disk: safe on any thread where the disk is.
DirectoryFiles readDirectoryFiles(const std::string& directory);
// Marks every file the entry's name names, without regard to letter case (A-Z
// only); false when there is none, or the name is no plain name.
bool markNamed(DirectoryFiles& files, const std::string& name);
// The files no entry named, as spelled on disk and in byte order of those
// spellings, but files.bbs and the other lists a download directory keeps
// (FILES.BAK, DESCRIPT.ION), and the host's hidden files, whose names begin
// with "." (among them the listings this run writes aside).
std::vector<std::string> unnamedFiles(const DirectoryFiles& files);

// The log lines of the check: "NO File Found For:  " with the directory and
// the entry's name in small letters without its trailing blanks; "NOT Listed
// In files.bbs:  " with the directory and the file's name as unnamedFiles
// gives it.
std::string fileNotFoundLine(const std::string& directory, const std::string& fileName);
std::string notListedLine(const std::string& directory, const std::string& name);

}  // namespace lumov
