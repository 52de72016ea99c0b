// Every host call of a run failed in turn. A clean run of a small area counts
// the calls of each operation; then the area is run again, fresh each time, for
// every operation, every call n of it, and every way of failing: each host error
// a run can meet, an interrupted call, a short transfer, and a disk that stays
// full from the n-th call on. Each time:
//   - every listing is its old content or the clean run's, and nothing else is
//     in the ProDoor directory (no temporary, no second spelling);
//   - the error log holds whole lines only, each a known kind;
//   - an interrupted call or a short transfer changes nothing: status 0 and the
//     clean run's files. Any other fault is either reported, with a number the
//     host error can give for that operation (or a later failure's when the
//     report fails again) and a line on standard error for each report begun,
//     each naming the file on drive C it concerns, or absorbed, leaving
//     exactly the clean run's files (a directory sync the user may not open, a
//     status that says "absent" of a name the directory listing then finds);
//   - a clean run afterwards succeeds with the clean listings.
// The counts come from the clean run, so the sweep follows the program as its
// host calls change. After every fault the effects also come in the
// directories' order: the new listings are those of directories 1 to m, and
// the log holds the lines of 1 to m, a prefix of m + 1's and nothing of a later
// directory. A third area has 32 directories, so that faults reach the work
// done ahead of the directory in turn and the listings put in place behind it;
// its calls are too many to fail each: an even sample of 12 of each
// operation's calls, from the first to the last, each failed with ENOSPC, EIO
// and ENOENT (the other host errors take the same paths) and in the other
// ways, without the clean run after it, in three parts that run as tests of
// their own.
// LUMOV_SWEEP_CALLS=N fails at most N calls of each operation in every sweep
// (an even sample), so that a slow build (ThreadSanitizer) sweeps in minutes.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/host_errors.h"
#include "platform/system_calls.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/many_directories.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

using Tree = std::map<std::string, std::string>;

struct SweepArea {
  const char* name;
  std::string gtFolder;       // on drive C, as the host spells it
  std::string proDoorFolder;  // the same
  bool keepsOldLog;           // false with KF=NO
  Tree files;                 // path on drive C, content
  // In the directories' order: each one's name as the log writes it
  // ("C:\FILES\ONE") and its listing's path on drive C.
  std::vector<std::string> directories;
  std::vector<std::string> listings;
  std::int64_t mostCalls = 0;  // the most calls of each operation failed; 0: all
  // Every host error at each call, not only ENOSPC, EIO and ENOENT (the others
  // take the same paths, with other numbers).
  bool everyError = true;
  bool checksNextRun = true;  // a clean run after each faulted one
};

const SweepArea programSpelling = {
    "program's spelling",
    "GT",
    "PD",
    true,
    {
        {"GT/lv.cnf", "ND=2\r\nPD=C:\\PD\r\n"},
        {"GT/gt.cnf", standardColours},
        {"GT/gtdir.bbs", "1 C:\\FILES\\ONE Utilities\r\n2 C:\\FILES\\TWO Games\r\n"},
        {"GT/Lumov.Err", "NO Description Found For:  C:\\OLD\\old.zip\r\n"},
        {"FILES/ONE/files.bbs",
         " --- Utilities ---\r\nDEMO.ZIP      10 01-14-90 A demo program\r\n"},
        {"FILES/TWO/files.bbs",
         "NODESC.ARC   2.5 02-03-91*\r\n"
         "LONG.ZIP       3 03-04-92 A description, long enough to go on to a second line\r\n"},
        {"PD/dir1", "old listing one\r\n"},
    },
    {"C:\\FILES\\ONE", "C:\\FILES\\TWO"},
    {"PD/dir1", "PD/dir2"},
};

const SweepArea otherSpelling = {
    "letter case differs, KF=NO",
    "gt",
    "pd",
    false,
    {
        {"gt/lv.cnf", "ND=3\r\nPD=C:\\PD\r\nKF=NO\r\n"},
        {"gt/gt.cnf", standardColours},
        {"gt/gtdir.bbs", "1 C:\\FILES\\ONE\r\n2 C:\\FILES\\TWO\r\n3 C:\\FILES\\THREE\r\n"},
        {"gt/LUMOV.ERR", "NO Description Found For:  C:\\OLD\\old.zip\r\n"},
        {"files/one/files.bbs", "DEMO.ZIP      10 01-14-90 A demo program\r\n"},
        {"files/two/files.bbs", "NODESC.ARC   2.5 02-03-91*\r\n"},
        {"files/three/files.bbs", "-- free line --\r\n"},
        {"pd/DIR1", "old DIR1\r\n"},
        {"pd/Dir3", "old Dir3\r\n"},
    },
    {"C:\\FILES\\ONE", "C:\\FILES\\TWO", "C:\\FILES\\THREE"},
    {"pd/DIR1", "pd/dir2", "pd/Dir3"},
};

// 32 directories, each with a log line and an entry whose description goes on
// to a second line; every third has an old listing, in either letter case.
const SweepArea& manyDirectories() {
  static const SweepArea area = [] {
    ManyDirectories shape;
    shape.count = 32;
    shape.entries = 2;
    shape.reportEvery = 2;
    shape.descriptionSize = 60;
    shape.oldListingEvery = 3;
    TempDir scratch;
    writeManyDirectories(scratch, shape);
    SweepArea swept{"32 directories", "GT", "PD", true, {}, {}, {}, 12, false, false};
    for (const auto& [path, content] : treeContents(scratch.at(driveFolder))) {
      if (content != "<dir>") swept.files[path] = content;
    }
    swept.files["GT/Lumov.Err"] = "NO Description Found For:  C:\\OLD\\old.zip\r\n";
    for (int n = 1; n <= shape.count; ++n) {
      std::string name = loggedPrefix(n);
      name.pop_back();
      swept.directories.push_back(name);
      swept.listings.push_back(listingFile(shape, n));
    }
    return swept;
  }();
  return area;
}

struct Failure {
  const char* name;  // as lumov_with_faults reads it
  int error;         // 0: a short transfer
  bool fromThenOn;
  bool partWritten;
};

constexpr Failure hostErrors[] = {
    {"ENOSPC", ENOSPC, false, false}, {"EDQUOT", EDQUOT, false, false},
    {"EIO", EIO, false, false},       {"EACCES", EACCES, false, false},
    {"EROFS", EROFS, false, false},   {"ENOENT", ENOENT, false, false},
};
constexpr Failure interrupted = {"EINTR", EINTR, false, false};
constexpr Failure shortTransfer = {"short", 0, false, false};
constexpr Failure staysFull = {"ENOSPC", ENOSPC, true, false};
constexpr Failure fillsMidWrite = {"ENOSPC", ENOSPC, true, true};

struct FaultCase {
  HostOperation operation;
  std::int64_t call;
  Failure failure;

  std::string description() const {
    std::string text =
        std::string(hostOperationName(operation)) + " " + std::to_string(call) + " " + failure.name;
    if (failure.fromThenOn) text += " thenon";
    if (failure.partWritten) text += " part";
    return text;
  }
};

std::string drive(const TempDir& area) {
  return area.at(driveFolder);
}

// Old listings are not readable by everyone, so that a replacement that widens
// them shows.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

constexpr mode_t oldListingMode = 0640;

void writeArea(const TempDir& area, const SweepArea& swept) {
  for (const auto& [path, content] : swept.files) {
    area.write(areaFile(path), content);
    if (folderOf(path) == swept.proDoorFolder)
      chmod(area.at(areaFile(path)).c_str(), oldListingMode);
  }
}

// The old listings' permission bits, as they were. A status that says a listing
// is gone just after the lookup found it is believed, as when another program
// removed it: the new listing then has the bits of a new file.
// The mode of a file made anew, read while the test is still one thread: a
// umask changed for a moment, even to read it, would be inherited by a run
// started meanwhile on another thread.
const mode_t newFile = [] {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}();

void checkModes(const SweepArea& swept, const TempDir& area, bool toldGone,
                std::ostringstream& problems) {
  for (const auto& entry : swept.files) {
    const std::string& path = entry.first;
    struct stat info;
    if (folderOf(path) != swept.proDoorFolder || stat(area.at(areaFile(path)).c_str(), &info) != 0)
      continue;
    const mode_t mode = info.st_mode & 07777;
    if (mode != oldListingMode && !(toldGone && mode == newFile)) {
      problems << path << " has mode " << std::oct << mode << std::dec << "\n";
    }
  }
}

bool isTemporary(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, 7, ".lumov-") == 0;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isLog(const SweepArea& swept, const std::string& path) {
  return folderOf(path) == swept.gtFolder &&
         lowered(path.substr(path.rfind('/') + 1)) == "lumov.err";
}

bool isListing(const SweepArea& swept, const std::string& path) {
  return folderOf(path) == swept.proDoorFolder && !isTemporary(path);
}

// The log lines a run may write for a host failure: the messages of the
// numbers that have a row of their own.
const std::set<std::string>& failureMessages() {
  static const std::set<std::string> messages = [] {
    const std::pair<int, const char*> rows[] = {
        {53, "File NOT Found !"}, {57, "Device I/O Error !"},       {61, "Disk is FULL !"},
        {64, "Bad File Name!"},   {75, "Path/File access Error !"}, {76, "Path NOT Found !"},
    };
    std::set<std::string> all;
    for (const auto& [number, text] : rows) {
      all.insert(std::string(text) + "...........[Dos Error= " + std::to_string(number) + "]");
    }
    return all;
  }();
  return messages;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Everything a run of the area may write: the clean run's files, the old ones.
struct Baseline {
  Tree before;
  Tree clean;
  std::string cleanLog;      // "" when there is none
  std::string cleanLogTail;  // what the clean run appended to an old log it kept
  std::int64_t counts[hostOperationCount] = {};
};

// Kept whole: the checks of the log, one after the other.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void checkLog(const SweepArea& swept, const Baseline& base, const Tree& after,
              std::ostringstream& problems) {
  std::set<std::string> known = failureMessages();
  for (const Tree* tree : {&base.before, &base.clean}) {
    for (const auto& [path, content] : *tree) {
      if (!isLog(swept, path)) continue;
      for (const std::string& line : linesOf(content)) known.insert(line);
    }
  }
  int logs = 0;
  std::string oldLog;
  for (const auto& [path, content] : base.before) {
    if (isLog(swept, path)) oldLog = content;
  }
  for (const auto& [path, content] : after) {
    if (!isLog(swept, path)) continue;
    ++logs;
    if (!content.empty() && content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n")) {
      problems << "log " << path << " ends in half a line\n";
    }
    for (const std::string& line : linesOf(content)) {
      if (!known.count(line)) problems << "log " << path << " holds \"" << line << "\"\n";
    }
    if (swept.keepsOldLog && content.compare(0, oldLog.size(), oldLog) != 0) {
      problems << "log " << path << " lost lines of earlier runs\n";
    }
  }
  if (logs > 1) problems << "two error logs\n";
  if (swept.keepsOldLog && !oldLog.empty() && logs == 0) problems << "the old log is gone\n";
}

// Listings old or clean, nothing new beside them, every other file as it was.
void checkTree(const SweepArea& swept, const Baseline& base, const Tree& after,
               std::ostringstream& problems) {
  std::set<std::string> paths;
  for (const Tree* tree : {&base.before, &base.clean, &after}) {
    for (const auto& entry : *tree) paths.insert(entry.first);
  }
  for (const std::string& path : paths) {
    if (isLog(swept, path)) continue;
    auto was = base.before.find(path);
    auto clean = base.clean.find(path);
    auto now = after.find(path);
    const bool listing = isListing(swept, path);
    if (now == after.end()) {
      if (was != base.before.end()) problems << "lost " << path << "\n";
      continue;
    }
    bool asBefore = was != base.before.end() && now->second == was->second;
    bool asClean = listing && clean != base.clean.end() && now->second == clean->second;
    if (!asBefore && !asClean) {
      problems << (was == base.before.end() && clean == base.clean.end() ? "made " : "changed ")
               << path << "\n";
    }
  }
  checkLog(swept, base, after, problems);
}

// The directory (from 1) a log line is about, by the name it gives; 0 for none.
int directoryOfLine(const SweepArea& swept, const std::string& line) {
  for (std::size_t i = 0; i < swept.directories.size(); ++i) {
    if (line.find(swept.directories[i] + "\\") != std::string::npos) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The effects in the directories' order: new listings for 1 to m, the old ones
// (or none) for the rest; the log the old one, then the clean run's lines of 1
// to m and a prefix of m + 1's, then failure reports only.
// Kept whole: the checks of the order, one after the other.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void checkOrder(const SweepArea& swept, const Baseline& base, const Tree& after,
                std::ostringstream& problems) {
  if (swept.listings.empty()) return;
  auto isNew = [&](const std::string& path) {
    auto now = after.find(path);
    auto clean = base.clean.find(path);
    auto was = base.before.find(path);
    return now != after.end() && clean != base.clean.end() && now->second == clean->second &&
           (was == base.before.end() || was->second != now->second);
  };
  const int count = static_cast<int>(swept.listings.size());
  int m = 0;
  while (m < count && isNew(swept.listings[m])) ++m;
  for (int n = m + 1; n <= count; ++n) {
    if (isNew(swept.listings[n - 1])) {
      problems << swept.listings[n - 1] << " is new, " << swept.listings[m] << " is not\n";
      break;
    }
  }
  std::string oldLog, log;
  for (const auto& [path, content] : base.before) {
    if (isLog(swept, path)) oldLog = content;
  }
  for (const auto& [path, content] : after) {
    if (isLog(swept, path)) log = content;
  }
  // With KF=NO the run begins a new log, unless it fails before that and
  // reports its failure after the old log's lines.
  if (!swept.keepsOldLog && log.compare(0, oldLog.size(), oldLog) != 0) oldLog.clear();
  if (log.compare(0, oldLog.size(), oldLog) != 0) return;  // checkLog tells
  const std::vector<std::string> lines = linesOf(log.substr(oldLog.size()));
  const std::vector<std::string> cleanLines =
      linesOf(swept.keepsOldLog ? base.cleanLogTail : base.cleanLog);
  std::size_t held = 0;
  while (held < lines.size() && held < cleanLines.size() && lines[held] == cleanLines[held]) ++held;
  for (std::size_t i = held; i < lines.size(); ++i) {
    if (!failureMessages().count(lines[i])) {
      problems << "log line \"" << lines[i] << "\" out of the directories' order\n";
      break;
    }
  }
  for (std::size_t i = held; i < cleanLines.size(); ++i) {
    if (directoryOfLine(swept, cleanLines[i]) <= m && directoryOfLine(swept, cleanLines[i]) > 0) {
      problems << "the log lacks \"" << cleanLines[i] << "\", though " << swept.listings[m - 1]
               << " is new\n";
      break;
    }
  }
  const int lastLogged = held == 0 ? 0 : directoryOfLine(swept, lines[held - 1]);
  if (lastLogged > m + 1) {
    problems << "the log holds lines up to directory " << lastLogged << ", the new listings end at "
             << m << "\n";
  }
}

// The run-time error numbers the mapping can give when this operation fails
// with this error, and with fromThenOn those of every operation (the report
// fails again later).
std::set<int> possibleNumbers(HostOperation operation, int error, bool fromThenOn) {
  auto of = [error](HostOperation op) {
    std::set<int> numbers;
    switch (op) {
      case HostOperation::open:
        numbers = {errorForOpen(error, DiskAccess::read), errorForOpen(error, DiskAccess::write),
                   errorForOpen(error, DiskAccess::readWrite), errorForFault(error)};
        if (error == ENOENT) numbers.insert({53, 76});
        break;
      case HostOperation::createTemporary:
      case HostOperation::rename:
        numbers = {errorForOpen(error, DiskAccess::write)};
        break;
      case HostOperation::remove:
        numbers = {errorForOpen(error, DiskAccess::read)};
        if (error == ENOENT) numbers.insert({53, 76});
        break;
      case HostOperation::status:
        numbers = {errorForLookup(error), errorForOpen(error, DiskAccess::write)};
        if (error == ENOENT) numbers.insert({53, 76});
        break;
      case HostOperation::listDirectory:
        numbers = {errorForLookup(error)};
        break;
      default:
        numbers = {errorForFault(error)};
    }
    return numbers;
  };
  std::set<int> numbers = of(operation);
  if (fromThenOn) {
    for (int i = 0; i < hostOperationCount; ++i) {
      std::set<int> more = of(static_cast<HostOperation>(i));
      numbers.insert(more.begin(), more.end());
    }
  }
  return numbers;
}

// The number a standard-error line names: "... [Dos Error= N]" or "Lumov
// stopped: run-time error N in ...".
int numberNamed(const std::string& line) {
  const std::string stopped = "Lumov stopped: run-time error ";
  if (line.rfind(stopped, 0) == 0) return std::atoi(line.c_str() + stopped.size());
  std::size_t at = line.rfind("[Dos Error= ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 12);
}

// Kept whole: the checks of an outcome, one after the other.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void checkOutcome(const FaultCase& c, const Baseline& base, const LumovRun& run, const Tree& after,
                  std::ostringstream& problems) {
  const bool harmless = c.failure.error == EINTR || c.failure.error == 0;
  if (run.exitStatus == 0) {
    if (!run.errors.empty()) problems << "status 0 with standard error \"" << run.errors << "\"\n";
    if (after != base.clean) {
      problems << "status 0, but not the clean run's files:";
      for (const auto& [path, content] : after) {
        if (!base.clean.count(path) || base.clean.at(path) != content) problems << " " << path;
      }
      for (const auto& [path, content] : base.clean) {
        if (!after.count(path)) problems << " (missing) " << path;
      }
      problems << "\n";
    }
    return;
  }
  if (harmless) problems << "status " << run.exitStatus << " for a fault that is no failure\n";
  std::set<int> numbers = possibleNumbers(c.operation, c.failure.error, c.failure.fromThenOn);
  if (!numbers.count(run.exitStatus)) problems << "status " << run.exitStatus << " unexpected\n";
  const std::string prefix = "lumov: ";
  std::vector<std::string> lines;
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);) lines.push_back(line);
  if (lines.empty() || lines.size() > 2 || run.errors.back() != '\n') {
    problems << "standard error is not one or two lines: \"" << run.errors << "\"\n";
    return;
  }
  for (const std::string& line : lines) {
    // "... [Dos Error= N] (C:\... = /...)" or "Lumov stopped: ... in OPERATION C:\...".
    const bool stopped = line.rfind(prefix + "Lumov stopped: ", 0) == 0;
    const bool named = stopped ? line.find(" C:\\") != std::string::npos
                               : line.find("] (C:\\") != std::string::npos && line.back() == ')';
    if (line.rfind(prefix, 0) != 0 || !named) {
      problems << "a standard-error line names no file: " << line << "\n";
    }
  }
  if (numberNamed(lines.back().substr(prefix.size())) != run.exitStatus) {
    problems << "standard error ends with another failure: " << run.errors;
  }
}

LumovInvocation faultedInvocation(const std::string& fault, const std::string& countsFile) {
  LumovInvocation invocation;
  invocation.program = LUMOV_WITH_FAULTS_EXECUTABLE;
  if (!fault.empty()) invocation.environment["LUMOV_FAULT"] = fault;
  if (!countsFile.empty()) invocation.environment["LUMOV_FAULT_COUNTS"] = countsFile;
  return invocation;
}

struct SweepOutcome {
  int exitStatus = -1;
  std::string problems;  // "" when the case holds
};

SweepOutcome finished(const FaultCase& c, const LumovRun& run, const std::ostringstream& problems) {
  if (problems.str().empty()) return {run.exitStatus, ""};
  std::string errors = run.errors;
  if (!errors.empty() && errors.back() == '\n') errors.pop_back();
  return {run.exitStatus, c.description() + " (status " + std::to_string(run.exitStatus) + ", \"" +
                              errors + "\"):\n" + problems.str()};
}

SweepOutcome sweepOne(const SweepArea& swept, const Baseline& base, const FaultCase& c) {
  TempDir area;
  writeArea(area, swept);
  LumovRun run = runLumov(area, faultedInvocation(c.description(), ""));
  Tree after = treeContents(drive(area));
  std::ostringstream problems;
  if (run.exitStatus == 125) problems << "fault not understood\n";
  checkTree(swept, base, after, problems);
  if (run.exitStatus != 0 && c.failure.error != 0 && c.failure.error != EINTR)
    checkOrder(swept, base, after, problems);
  checkOutcome(c, base, run, after, problems);
  const bool toldGone = c.operation == HostOperation::status && c.failure.error == ENOENT;
  checkModes(swept, area, toldGone, problems);

  if (!swept.checksNextRun) return finished(c, run, problems);

  // And the next night's run puts everything right.
  LumovRun again = runLumov(area, LumovInvocation{});
  Tree fixed = treeContents(drive(area));
  std::ostringstream later;
  if (again.exitStatus != 0 || !again.errors.empty()) {
    later << "status " << again.exitStatus << " " << again.errors << "\n";
  }
  for (const auto& [path, content] : base.clean) {
    if (isListing(swept, path) && (!fixed.count(path) || fixed.at(path) != content)) {
      later << "listing " << path << " is not the clean run's\n";
    }
  }
  checkTree(swept, Baseline{base.before, base.clean, "", "", {}}, fixed, later);
  checkModes(swept, area, toldGone, later);
  for (const auto& [path, content] : fixed) {
    if (!isLog(swept, path)) continue;
    bool expected = swept.keepsOldLog
                        ? content.size() >= base.cleanLogTail.size() &&
                              content.compare(content.size() - base.cleanLogTail.size(),
                                              std::string::npos, base.cleanLogTail) == 0
                        : content == base.cleanLog;
    if (!expected) later << "log " << path << " is not what a clean run writes\n";
  }
  if (!later.str().empty()) problems << "the clean run after it: " << later.str();
  return finished(c, run, problems);
}

Baseline cleanRun(const SweepArea& swept) {
  TempDir area;
  writeArea(area, swept);
  Baseline base;
  base.before = treeContents(drive(area));
  const std::string counts = area.at("counts");
  LumovRun run = runLumov(area, faultedInvocation("", counts));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  base.clean = treeContents(drive(area));
  std::istringstream in(area.read("counts"));
  std::string operation;
  std::int64_t count = 0;
  while (in >> operation >> count) {
    for (int i = 0; i < hostOperationCount; ++i) {
      if (operation == hostOperationName(static_cast<HostOperation>(i))) base.counts[i] = count;
    }
  }
  std::string oldLog;
  for (const auto& [path, content] : base.before) {
    if (isLog(swept, path)) oldLog = content;
  }
  for (const auto& [path, content] : base.clean) {
    if (!isLog(swept, path)) continue;
    base.cleanLog = content;
    if (swept.keepsOldLog && content.rfind(oldLog, 0) == 0)
      base.cleanLogTail = content.substr(oldLog.size());
  }
  return base;
}

// The most calls of each operation a sweep of this area fails: the area's own
// bound, lowered by LUMOV_SWEEP_CALLS; 0: all.
std::int64_t mostCalls(const SweepArea& swept) {
  const char* variable = std::getenv("LUMOV_SWEEP_CALLS");
  const std::int64_t cap = variable == nullptr ? 0 : std::atoll(variable);
  if (cap <= 0) return swept.mostCalls;
  return swept.mostCalls <= 0 ? cap : std::min(cap, swept.mostCalls);
}

// Calls 1 to count, or, when they are more than most, that many spread evenly
// from the first to the last.
std::vector<std::int64_t> sweptCalls(std::int64_t count, std::int64_t most) {
  std::vector<std::int64_t> calls;
  if (most <= 0 || count <= most) {
    for (std::int64_t n = 1; n <= count; ++n) calls.push_back(n);
  } else if (most == 1) {
    calls.push_back((count + 1) / 2);
  } else {
    for (std::int64_t i = 0; i < most; ++i) calls.push_back(1 + i * (count - 1) / (most - 1));
  }
  return calls;
}

std::vector<FaultCase> casesFor(const SweepArea& swept, const Baseline& base) {
  const std::int64_t most = mostCalls(swept);
  std::vector<FaultCase> cases;
  for (int i = 0; i < hostOperationCount; ++i) {
    const HostOperation operation = static_cast<HostOperation>(i);
    const bool transfers = operation == HostOperation::read || operation == HostOperation::write;
    for (std::int64_t n : sweptCalls(base.counts[i], most)) {
      for (const Failure& failure : hostErrors) {
        if (swept.everyError || failure.error == ENOSPC || failure.error == EIO ||
            failure.error == ENOENT)
          cases.push_back({operation, n, failure});
      }
      cases.push_back({operation, n, interrupted});
      cases.push_back({operation, n, staysFull});
      if (transfers) cases.push_back({operation, n, shortTransfer});
      if (operation == HostOperation::write) cases.push_back({operation, n, fillsMidWrite});
    }
  }
  return cases;
}

// The cases numbered part, part + parts, ... of the sweep; parts 1: all.
void sweep(const SweepArea& swept, int part = 0, int parts = 1) {
  Baseline base = cleanRun(swept);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the clean run failed";
  // The clean run changes listings and the log only.
  for (const auto& [path, content] : base.clean) {
    if (!isListing(swept, path) && !isLog(swept, path)) {
      ASSERT_TRUE(base.before.count(path) && base.before.at(path) == content) << path;
    }
  }
  std::ostringstream counted;
  std::int64_t total = 0;
  for (int i = 0; i < hostOperationCount; ++i) {
    counted << " " << hostOperationName(static_cast<HostOperation>(i)) << "=" << base.counts[i];
    total += base.counts[i];
  }
  ASSERT_GT(total, 0) << "no host call counted";

  std::vector<FaultCase> cases;
  {
    const std::vector<FaultCase> all = casesFor(swept, base);
    for (std::size_t i = part; i < all.size(); i += parts) cases.push_back(all[i]);
  }
  std::vector<SweepOutcome> outcomes(cases.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < cases.size(); i = next++) {
        outcomes[i] = sweepOne(swept, base, cases[i]);
      }
    });
  }
  for (std::thread& worker : pool) worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "fault sweep, " << swept.name;
  if (parts > 1) std::cout << ", part " << part + 1 << " of " << parts;
  std::cout << ": " << cases.size() << " faulted runs"
            << (swept.checksNextRun ? " (each with a clean run after it)" : "") << " in " << seconds
            << " s; calls of the clean run:" << counted.str() << "\n";

  // How the faults ended: which statuses, and how many that were not harmless
  // left no trace.
  std::map<int, int> statuses;
  int absorbed = 0;
  int failed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ++statuses[outcomes[i].exitStatus];
    const int error = cases[i].failure.error;
    if (outcomes[i].exitStatus == 0 && error != 0 && error != EINTR) ++absorbed;
    if (outcomes[i].problems.empty()) continue;
    if (++failed <= 40) ADD_FAILURE() << outcomes[i].problems;
  }
  std::cout << "  exit statuses:";
  for (const auto& [status, count] : statuses) std::cout << " " << status << " x" << count;
  std::cout << "; host errors absorbed without a trace: " << absorbed << "\n";
  EXPECT_EQ(failed, 0) << "of " << cases.size() << " faulted runs";
}

TEST(FaultSweep, AreaInTheProgramsSpelling) {
  sweep(programSpelling);
}

TEST(FaultSweep, AreaWhoseLetterCaseDiffers) {
  sweep(otherSpelling);
}

TEST(FaultSweep, ManyDirectoriesFirstPart) {
  sweep(manyDirectories(), 0, 3);
}

TEST(FaultSweep, ManyDirectoriesSecondPart) {
  sweep(manyDirectories(), 1, 3);
}

TEST(FaultSweep, ManyDirectoriesThirdPart) {
  sweep(manyDirectories(), 2, 3);
}

}  // namespace

}  // namespace lumov
