#include "platform/host_names.h"

#include <unistd.h>

#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <algorithm>
#include <cerrno>

#include "foundation/cp437.h"
#include "foundation/host.h"
#include "foundation/run_time_error.h"
#include "platform/dos_names.h"
#include "platform/host_errors.h"
#include "platform/portable_calls.h"
#include "platform/system_calls.h"

namespace lumov {

namespace {

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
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
  timespec modified{};
  DirectoryNames names;
};

// Names are looked up by the program's thread and by the workers that look
// into uploads.
std::mutex scannedLock;

// By the directory's device and inode.
std::map<std::pair<dev_t, ino_t>, ScannedDirectory>& scannedDirectories() {
  static std::map<std::pair<dev_t, ino_t>, ScannedDirectory> scanned;
  return scanned;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The first entry of the directory equal to the component but for letter case,
// in byte order of the names; "" when there is none.
std::string findIgnoringCase(int directory, const std::string& component) {
  const DirectoryNames names = directoryNames(directory);
  for (const std::string& name : *names) {
    if (equalIgnoringCase(name, component)) return name;
  }
  return "";
}

// The directory named for drive X; a drive without one is 76.
std::string driveDirectory(char letter) {
  if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
  std::string directory = environmentValue(std::string("LUMOV_DRIVE_") + letter);
  if (directory.empty()) fail(errorNumber::pathNotFound);
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// Where a walk starts: a drive's directory (one that is missing or not a
// directory is 76) or the root, as the operator named them, links and all.
HeldDirectory openStart(const std::string& directory) {
  const int number = hostOpen(directory.c_str(), lookupDirectoryFlags(), 0);
  if (number < 0)
    fail(errno == ENOENT || errno == ENOTDIR ? errorNumber::pathNotFound : errorForLookup(errno));
  return HeldDirectory(number);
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
std::string findOtherSpelling(int directory, const std::string& component) {
  std::string match = findIgnoringCase(directory, component);
  if (!match.empty()) return match;
  const std::string form = utf8Form(component);
  if (form.empty() || form.size() > NAME_MAX) return "";
  struct stat info;
  if (hostStatusAt(directory, form.c_str(), info)) return form;
  if (errno != ENOENT) fail(errorForLookup(errno));
  return findIgnoringCase(directory, form);
}

// A component of the name itself, or of a link's target.
struct Step {
  std::string text;
  bool named = false;  // of the name: it shows in the path as named
};

// A walk down a name, component by component, holding the directory reached.
struct Walk {
  HeldDirectory at;
  std::string named;        // the host path as named so far; "": the working directory
  std::string followed;     // the same, every link replaced by where it leads
  std::vector<Step> ahead;  // the components still to take, the next one last
  Step current;             // the one being taken; named until it shows in `named`
  int links = 0;
  bool keepLastLink = false;
};

// As many links as Linux follows in one lookup: more is a loop.
constexpr int mostLinks = 40;

// The path one level up from a path with links followed.
std::string pathAbove(const std::string& path) {
  if (path == "/") return path;
  if (path.empty() || path == ".." || path.ends_with("/..")) return joinPath(path, "..");
  const std::string above = parentOf(path);
  return above == "." ? "" : above;
}

void noteNamed(Walk& walk, const std::string& spelling) {
  if (!walk.current.named) return;
  walk.named = joinPath(walk.named, spelling);
  walk.current.named = false;
}

// A ".." that the name keeps (a relative host path) or a link's target holds:
// the directory above the one reached, as the host has it.
void climb(Walk& walk) {
  const int number = hostOpenAt(walk.at.number(), "..", lookupDirectoryFlags(), 0);
  if (number < 0) fail(errorForLookup(errno));
  walk.at = HeldDirectory(number);
  walk.followed = pathAbove(walk.followed);
  noteNamed(walk, "..");
}

// Only a link of this user or of root is followed (or kept); another user's is
// 75, and what it leads to is never looked at.
void checkOwner(const struct stat& info) {
  if (info.st_uid != geteuid() && info.st_uid != 0) fail(errorNumber::pathFileAccessError);
}

// A link met in the walk: its target's components are taken next, from the
// root for an absolute one, each under the same rule.
void followLink(Walk& walk, const std::string& spelling, const struct stat& info) {
  noteNamed(walk, spelling);  // the link's own name, which a failure shows
  checkOwner(info);
  if (++walk.links > mostLinks) fail(errorForLookup(ELOOP));
  std::string target;
  if (!hostReadLink(walk.at.number(), spelling.c_str(), target)) fail(errorForLookup(errno));
  if (target.empty()) fail(errorForLookup(ENOENT));
  if (target[0] == '/') {
    walk.at = openStart("/");
    walk.followed.assign(1, '/');  // not = "/": GCC 12 at -O3 warns falsely (-Wrestrict)
  }
  std::vector<std::string> components = pathComponents(target);
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    walk.ahead.push_back(Step{std::move(*component)});
  }
}

// A component before the last: a directory to enter, or a link to follow.
// One not there in any spelling is a missing directory part (76), and so is
// one that is not a directory.
void takeDirectory(Walk& walk) {
  std::string spelling = walk.current.text;
  const int flags = lookupDirectoryFlags() | O_NOFOLLOW;
  int number = hostOpenAt(walk.at.number(), spelling.c_str(), flags, 0);
  if (number < 0 && errno == ENOENT) {
    spelling = findOtherSpelling(walk.at.number(), walk.current.text);
    if (spelling.empty()) fail(errorNumber::pathNotFound);
    number = hostOpenAt(walk.at.number(), spelling.c_str(), flags, 0);
  }
  if (number >= 0) {
    walk.at = HeldDirectory(number);
    walk.followed = joinPath(walk.followed, spelling);
    noteNamed(walk, spelling);
    return;
  }
  // O_NOFOLLOW refuses a link (ELOOP; EMLINK on some hosts), O_DIRECTORY a file.
  if (errno != ELOOP && errno != EMLINK && errno != ENOTDIR) fail(errorForLookup(errno));
  struct stat info;
  if (!hostStatusAt(walk.at.number(), spelling.c_str(), info)) fail(errorForLookup(errno));
  if (!S_ISLNK(info.st_mode)) {
    noteNamed(walk, spelling);  // found, but no directory
    fail(errorNumber::pathNotFound);
  }
  followLink(walk, spelling, info);
}

// The last component: the entry it names, in the spelling found ("" when it is
// a link, followed instead). One not there keeps the spelling it was given.
std::string takeLast(Walk& walk) {
  std::string spelling = walk.current.text;
  struct stat info;
  bool there = hostStatusAt(walk.at.number(), spelling.c_str(), info);
  if (!there) {
    // Only a name that is not there is looked for in other spellings; a name
    // that could not be examined is a failure, never "absent".
    if (errno != ENOENT) fail(errorForLookup(errno));
    const std::string match = findOtherSpelling(walk.at.number(), spelling);
    if (!match.empty()) {
      // Found in the listing: its spelling is kept even if it is gone now.
      spelling = match;
      there = hostStatusAt(walk.at.number(), match.c_str(), info);
      if (!there && errno != ENOENT) fail(errorForLookup(errno));
    }
  }
  if (there && S_ISLNK(info.st_mode) && !walk.keepLastLink) {
    followLink(walk, spelling, info);
    return "";
  }
  walk.followed = joinPath(walk.followed, spelling);
  noteNamed(walk, spelling);
  if (there && S_ISLNK(info.st_mode)) checkOwner(info);  // kept, but only this user's
  return spelling;
}

// The components taken one by one until the last names an entry.
std::string walkDown(Walk& walk) {
  while (!walk.ahead.empty()) {
    walk.current = std::move(walk.ahead.back());
    walk.ahead.pop_back();
    const std::string& component = walk.current.text;
    if (component.size() > NAME_MAX || component.find('\0') != std::string::npos)
      fail(errorNumber::badFileName);
    if (component == "..") {
      climb(walk);
    } else if (!walk.ahead.empty()) {
      takeDirectory(walk);
    } else if (std::string leaf = takeLast(walk); !leaf.empty()) {
      return leaf;
    }
  }
  walk.current = Step{};
  return ".";  // the name is a directory reached
}

// The host path formed so far, followed by the components of the name not
// yet taken, as the name gave them.
std::string formedPath(const Walk& walk) {
  std::string path = walk.named;
  if (walk.current.named) path = joinPath(path, walk.current.text);
  for (auto step = walk.ahead.rbegin(); step != walk.ahead.rend(); ++step) {
    if (step->named) path = joinPath(path, step->text);
  }
  return path.empty() ? "." : path;
}

// findHostName; when it fails, formed is the host path as far as the name
// could be followed, with the rest as given ("" without a drive directory).
FoundName resolve(const std::string& name, std::string& formed, bool keepLastLink = false) {
  if (name.empty()) fail(errorNumber::badFileNameOrNumber);
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }

  Walk walk;
  walk.keepLastLink = keepLastLink;
  std::string start;  // "": the working directory
  bool rooted = true;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    start = driveDirectory(path[0]);
    path.erase(0, 2);
  } else if (path[0] == '/') {
    start.assign(1, '/');  // not = "/": GCC 12 at -O3 warns falsely (-Wrestrict)
  } else {
    rooted = false;
  }
  walk.named = start;
  walk.followed = start;
  std::vector<std::string> components = splitComponents(path, rooted);
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    walk.ahead.push_back(Step{std::move(*component), true});
  }

  FoundName found;
  try {
    if (!start.empty()) walk.at = openStart(start);
    found.leaf = walkDown(walk);
  } catch (const RunTimeError&) {
    formed = formedPath(walk);
    throw;
  }
  found.path = walk.named.empty() ? "." : walk.named;
  found.followed = walk.followed.empty() ? "." : walk.followed;
  found.directory = std::move(walk.at);
  return found;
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

HeldDirectory& HeldDirectory::operator=(HeldDirectory&& other) noexcept {
  if (this != &other) {
    if (number_ >= 0) ::close(number_);
    number_ = std::exchange(other.number_, AT_FDCWD);
  }
  return *this;
}

// Closed outside the fault seam: nothing was written through it.
HeldDirectory::~HeldDirectory() {
  if (number_ >= 0) ::close(number_);
}

DirectoryNames directoryNames(int directory) {
  struct stat info;
  if (!hostStatusAt(directory, ".", info)) fail(errorForLookup(errno));
  const std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
  {
    std::lock_guard<std::mutex> locked(scannedLock);
    auto& scanned = scannedDirectories();
    auto known = scanned.find(key);
    if (known != scanned.end() && sameTime(known->second.modified, modificationTime(info))) {
      return known->second.names;
    }
    if (known != scanned.end()) scanned.erase(known);
  }
  std::vector<std::string> names;
  if (!hostListDirectory(directory, names)) fail(errorForLookup(errno));
  std::sort(names.begin(), names.end());
  DirectoryNames sorted = std::make_shared<const std::vector<std::string>>(std::move(names));
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Read too soon after a change to be kept.
  if (now.tv_sec <= modificationTime(info).tv_sec + 1) return sorted;
  std::lock_guard<std::mutex> locked(scannedLock);
  auto& scanned = scannedDirectories();
  if (scanned.size() >= 64) scanned.clear();
  scanned[key] = ScannedDirectory{modificationTime(info), sorted};
  return sorted;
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

FoundName findHostName(const std::string& name, bool keepLastLink) {
  std::string formed;
  return resolve(name, formed, keepLastLink);
}

std::string resolveHostPath(const std::string& name) {
  return findHostName(name).path;
}

std::string hostPathOf(const std::string& name) noexcept {
  std::string path;
  try {
    std::string formed;
    try {
      path = resolve(name, formed).path;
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
