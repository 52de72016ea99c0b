// A temporary directory tree for one test, removed with everything in it.
#pragma once

#include <string>

namespace lumov {

// A path as the host writes it in its reports: Windows separates with "\\".
std::string hostWritten(std::string path);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string at(const std::string& relative) const;
  // Writes bytes to a file, creating the directories on the way.
  void write(const std::string& relative, const std::string& bytes) const;
  void makeDirectory(const std::string& relative) const;
  // The whole file; "" when it is missing (see exists).
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // Removes everything in it, read-only entries too; the directory stays.
  void clear() const;

 private:
  std::string path_;
};

}  // namespace lumov
