/*
 * Creates a uniquely named folder under the system's temporary directory and resolves a test's
 * relative file names against it. The constructor differs by platform, while the other methods
 * build on the stored path. Clean-up ignores errors, whereas failing to create the folder or write
 * a file throws.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace lumov {

namespace fs = std::filesystem;

std::string hostWritten(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

#ifdef _WIN32
// No mkdtemp: a name tried until one is free.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "lumov-test-" << std::hex << random() << random();
    const fs::path made = fs::temp_directory_path() / name.str();
    std::error_code error;
    // False also when the name already exists, so a folder made by someone else is not adopted and
    // the next attempt draws a new name.
    if (fs::create_directory(made, error)) {
      path_ = made.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}
#else
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "lumov-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  // The folder must be emptied first, since fs::remove deletes only an empty directory.
  clear();
  std::error_code ignored;
  fs::remove(path_, ignored);
}

void TempDir::clear() const {
  std::error_code ignored;
  // Read-only entries made by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory gets its permissions before the iterator's next step goes down into it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  for (const auto& entry : fs::directory_iterator(path_, ignored)) fs::remove_all(entry, ignored);
}

std::string TempDir::at(const std::string& relative) const {
  return path_ + "/" + relative;
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  fs::path file = at(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened is caught here too, as its stream is already in a failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void TempDir::makeDirectory(const std::string& relative) const {
  fs::create_directories(at(relative));
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(at(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::exists(const std::string& relative) const {
  return fs::exists(at(relative));
}

}  // namespace lumov
