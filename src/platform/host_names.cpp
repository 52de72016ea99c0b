#include "platform/host_names.h"

#include <unistd.h>

#include <climits>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include <algorithm>
#include <cerrno>

#include "foundation/cp437.h"
#include "foundation/host.h"
#include "foundation/run_time_error.h"
#include "platform/host_errors.h"
#include "platform/portable_calls.h"
#include "platform/system_calls.h"

namespace lumov {

namespace {

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
}

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const std::string& entry, const std::string& component) {
  if (entry.size() != component.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (foldCase(entry[i]) != foldCase(component[i])) return false;
  }
  return true;
}

// A directory's names, read when a component is not found in its exact
// spelling. Kept while the directory is unchanged, so that a file looked up time
// after time does not cost a directory read each time. A change within the
// timestamp's granularity cannot be seen, so a listing read within a second of
// the directory's last change is read again next time. Only complete listings
// are kept.
struct ScannedDirectory {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::vector<std::string> names;  // in byte order
};

// Names are looked up by the program's thread and by the workers that look
// into uploads.
std::mutex scannedLock;

std::map<std::string, ScannedDirectory>& scannedDirectories() {
  static std::map<std::string, ScannedDirectory> scanned;
  return scanned;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The first entry of the directory equal to the component but for letter case,
// in byte order of the names; "" when there is none.
std::string findIgnoringCase(const std::string& directory, const std::string& component) {
  for (const std::string& name : directoryNames(directory)) {
    if (equalIgnoringCase(name, component)) return name;
  }
  return "";
}

// The components of a name after "." and ".." are resolved. Without a root
// (a relative host path) a ".." that would climb above the start is kept.
std::vector<std::string> splitComponents(const std::string& path, bool rooted) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    components.push_back(std::move(component));
  }
  return components;
}

// The directory named for drive X; a drive without one is 76.
std::string driveDirectory(char letter) {
  if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
  std::string directory = environmentValue(std::string("LUMOV_DRIVE_") + letter);
  if (directory.empty()) fail(76);
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// A drive's directory that is missing or not a directory is 76.
void checkDriveDirectory(const std::string& directory) {
  struct stat info;
  if (!hostStatus(directory.c_str(), info)) {
    fail(errno == ENOENT || errno == ENOTDIR ? 76 : errorForLookup(errno));
  }
  if (!S_ISDIR(info.st_mode)) fail(76);
}

// The UTF-8 form of a code page 437 component: its bytes of 128 and more as
// the screen shows them ("M\x9aSIK" gives "MÜSIK"); "" when it has none.
std::string utf8Form(const std::string& component) {
  bool beyondAscii = false;
  for (char c : component) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 128;
  if (!beyondAscii) return "";
  std::string form;
  for (char c : component) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 128) {
      form += c;
    } else {
      form += cp437ToUtf8(code);
    }
  }
  return form;
}

// The entry a component that is not there in its exact spelling matches: in
// another letter case, else, for a name beyond ASCII, in its UTF-8 form (its
// exact spelling, then another letter case); "" when none.
std::string findOtherSpelling(const std::string& directory, const std::string& component) {
  std::string match = findIgnoringCase(directory, component);
  if (!match.empty()) return match;
  const std::string form = utf8Form(component);
  if (form.empty() || form.size() > NAME_MAX) return "";
  struct stat info;
  if (hostStatus(joinPath(directory, form).c_str(), info)) return form;
  if (errno != ENOENT) fail(errorForLookup(errno));
  return findIgnoringCase(directory, form);
}

// The host path formed so far, followed by the components from first on as
// the name gave them.
std::string formedPath(std::string current, const std::vector<std::string>& components,
                       std::size_t first) {
  for (std::size_t i = first; i < components.size(); ++i)
    current = joinPath(current, components[i]);
  return current.empty() ? "." : current;
}

// resolveHostPath; when it fails, formed is the host path as far as the name
// could be followed, with the rest as given ("" without a drive directory).
std::string resolve(const std::string& name, std::string& formed) {
  if (name.empty()) fail(52);
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }

  std::string current;  // the directory matched so far; "" is the working directory
  bool rooted = true;
  bool onDrive = false;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    current = driveDirectory(path[0]);
    onDrive = true;
    path.erase(0, 2);
  } else if (path[0] == '/') {
    current = "/";
  } else {
    rooted = false;
  }

  std::vector<std::string> components = splitComponents(path, rooted);
  std::size_t i = 0;
  try {
    if (onDrive) checkDriveDirectory(current);
    for (; i < components.size(); ++i) {
      const std::string& component = components[i];
      const bool last = i + 1 == components.size();
      if (component.size() > NAME_MAX || component.find('\0') != std::string::npos) fail(64);
      std::string exact = joinPath(current, component);
      struct stat info;
      if (hostStatus(exact.c_str(), info)) {
        current = std::move(exact);
        continue;
      }
      // Only a name that is not there is looked for in other spellings; a name
      // that could not be examined is a failure, never "absent".
      if (errno != ENOENT) fail(errorForLookup(errno));
      std::string match = findOtherSpelling(current, component);
      if (!match.empty()) {
        current = joinPath(current, match);
      } else if (last) {
        current = std::move(exact);  // a new file keeps the spelling it was given
      } else {
        fail(76);
      }
    }
  } catch (const RunTimeError&) {
    formed = formedPath(current, components, i);
    throw;
  }
  return current.empty() ? "." : current;
}

// The working directory, "" when it cannot be told.
std::string workingDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

std::vector<std::string> directoryNames(const std::string& directory) {
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat info;
  if (!hostStatus(path, info)) fail(errorForLookup(errno));
  {
    std::lock_guard<std::mutex> held(scannedLock);
    auto& scanned = scannedDirectories();
    auto known = scanned.find(directory);
    if (known != scanned.end() && known->second.device == info.st_dev &&
        known->second.inode == info.st_ino &&
        sameTime(known->second.modified, modificationTime(info))) {
      return known->second.names;
    }
    if (known != scanned.end()) scanned.erase(known);
  }
  std::vector<std::string> names;
  if (!hostListDirectory(path, names)) fail(errorForLookup(errno));
  std::sort(names.begin(), names.end());
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Read too soon after a change to be kept.
  if (now.tv_sec <= modificationTime(info).tv_sec + 1) return names;
  std::lock_guard<std::mutex> held(scannedLock);
  auto& scanned = scannedDirectories();
  if (scanned.size() >= 64) scanned.clear();
  scanned[directory] = ScannedDirectory{info.st_dev, info.st_ino, modificationTime(info), names};
  return names;
}

std::string joinPath(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string resolveHostPath(const std::string& name) {
  std::string formed;
  return resolve(name, formed);
}

std::string hostPathOf(const std::string& name) noexcept {
  std::string path;
  try {
    std::string formed;
    try {
      path = resolve(name, formed);
    } catch (const RunTimeError&) {
      path = formed;
    }
    // Below the working directory, which an operator reading the report (of a
    // run from cron, say) may not know.
    if (path.empty() || path[0] == '/') return path;
    const std::string directory = workingDirectory();
    if (directory.empty()) return path;
    return path == "." ? directory : joinPath(directory, path);
  } catch (...) {
    return path;  // out of memory: what there is
  }
}

}  // namespace lumov
