/*
 * Starts lumov as a child process in a temporary area and turns what it leaves behind into a
 * LumovRun that tests can question. spawnLumov prepares files, environment and limits and returns
 * at once; awaitLumov waits, kills a run that takes too long, then reads the output files and
 * parses the screen log into events and frames. The two share the LumovProcess, which carries the
 * process id, the file names and the start time. The remaining helpers query frames, prepare areas
 * for other users or mount namespaces, and take snapshots of directory trees.
 */
#include "support/lumov_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/file_area.h"

namespace lumov {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty, just like an empty one.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Byte offsets of the characters of a UTF-8 row.
std::vector<std::size_t> characterStarts(const std::string& row) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are skipped. With the row's size added
    // at the end, "aé" gives 0, 1, 3, so each character ends where the next entry begins.
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(row.size());
  return starts;
}

// Stands in for a frame that was not found, so that lookups returning a reference can record a
// failure and let the test go on.
const ScreenFrame emptyFrame = [] {
  ScreenFrame frame;
  frame.event = "none";
  frame.rows.assign(25, std::string(80, ' '));
  frame.colours.assign(25, std::string(80, '7'));
  return frame;
}();

}  // namespace

// Rows and columns start at 1 and count characters, not bytes. In "aéb", column 2 and count 1
// select bytes 1 to 3, the whole "é". A range past the end is cut short and an unknown row gives
// an empty text; the count must not be negative.
std::string ScreenFrame::text(int row, int column, int count) const {
  if (row < 1 || row > static_cast<int>(rows.size())) return "";
  const std::string& r = rows[row - 1];
  std::vector<std::size_t> starts = characterStarts(r);
  int characters = static_cast<int>(starts.size()) - 1;
  int first = std::min(std::max(column - 1, 0), characters);
  int last = std::min(first + count, characters);
  return r.substr(starts[first], starts[last] - starts[first]);
}

std::string ScreenFrame::trimmedRow(int row) const {
  std::string r = rows.at(row - 1);
  // In a row of spaces the search returns npos, and npos + 1 is 0, so the whole row is erased.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

// Plain byte offsets suffice here because colours are single digits. Unlike text(), a row outside
// the frame or a column beyond the row's end throws.
std::string ScreenFrame::colourRun(int row, int column, int count) const {
  return colours.at(row - 1).substr(column - 1, count);
}

bool ScreenFrame::blank() const {
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row)
    if (!trimmedRow(row).empty()) return false;
  return true;
}

std::map<int, std::string> ScreenFrame::nonBlankRows() const {
  std::map<int, std::string> shown;
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
    std::string text = trimmedRow(row);
    if (!text.empty()) shown[row] = text;
  }
  return shown;
}

int LumovRun::count(const std::string& event) const {
  int n = 0;
  for (const std::string& e : events) n += e == event;
  return n;
}

// Here n counts from 0, among the frames of this event only: seen goes up just when the name
// matches.
const ScreenFrame& LumovRun::frame(const std::string& event, int n) const {
  int seen = 0;
  for (const ScreenFrame& f : frames) {
    if (f.event == event && seen++ == n) return f;
  }
  ADD_FAILURE() << "no frame '" << event << "' number " << n;
  return emptyFrame;
}

// The last frame is taken to be the one of the exit, so the one before it shows the screen as the
// run left it.
const ScreenFrame& LumovRun::beforeExit() const {
  if (frames.size() < 2) {
    ADD_FAILURE() << "fewer than two frames";
    return emptyFrame;
  }
  return frames[frames.size() - 2];
}

// Reads a log of "=== beep" lines and of frames: a line "=== event row column", then 25 rows of
// text and 25 of colours. Beeps go into the events alone, frames into both lists, so the events
// keep the order of the log. At a malformed part it records a test failure and stops, keeping what
// was read before.
void parseScreenLog(const std::string& log, LumovRun& run) {
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "=== beep") {
      run.events.push_back("beep");
      continue;
    }
    ScreenFrame frame;
    std::istringstream header(line);
    std::string marker;
    header >> marker >> frame.event >> frame.row >> frame.column;
    if (marker != "===" || frame.event.empty()) {
      ADD_FAILURE() << "screen log: unexpected line '" << line << "'";
      return;
    }
    for (int i = 0; i < 50 && std::getline(in, line); ++i) {
      (i < 25 ? frame.rows : frame.colours).push_back(line);
    }
    // Text rows are filled first, so 25 colour rows prove that all 50 lines were there.
    if (frame.colours.size() != 25) {
      ADD_FAILURE() << "screen log: frame '" << frame.event << "' cut short";
      return;
    }
    run.events.push_back(frame.event);
    run.frames.push_back(std::move(frame));
  }
}

// Makes one copy of each program per test process and reuses it. The lock covers the lookup and
// the copying together, so threads starting runs at once cannot both make the same copy.
std::string copyForEveryone(const std::string& program) {
  static std::mutex guard;
  static TempDir copies;
  static std::map<std::string, std::string> made;
  std::lock_guard<std::mutex> lock(guard);
  auto found = made.find(program);
  if (found != made.end()) return found->second;
  const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
  fs::permissions(copies.path(), readAndRun);
  // The running number keeps programs with the same file name in different directories apart.
  const std::string copy =
      copies.at(std::to_string(made.size()) + "-" + fs::path(program).filename().string());
  fs::copy_file(program, copy);
  fs::permissions(copy, readAndRun);
  return made[program] = copy;
}

LumovRun runLumov(const TempDir& area, const LumovInvocation& invocation) {
  LumovProcess process = spawnLumov(area, invocation);
  return awaitLumov(process);
}

// Starts the run and returns without waiting; the caller must pass the result to awaitLumov, which
// collects the child. Output goes to files in the area, so a run that prints much cannot block on
// a full pipe.
LumovProcess spawnLumov(const TempDir& area, const LumovInvocation& invocation) {
  fs::create_directories(area.at(driveFolder));
  const std::string screenLog = area.at("screen.log");
  const std::string outputFile = area.at("stdout");
  const std::string errorFile = area.at("stderr");

  // The child gets just these variables and those of the invocation, nothing inherited from the
  // test.
  std::vector<std::string> environment = {"LUMOV_DRIVE_C=" + area.at(driveFolder),
                                          "LUMOV_SCREEN_LOG=" + screenLog};
  for (const auto& [name, value] : invocation.environment)
    environment.push_back(name + "=" + value);
  // These pointers lead into the strings of the vector above, which must not change until the
  // child has started.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = invocation.program.empty() ? LUMOV_EXECUTABLE : invocation.program;
  // Another user may be unable to reach the directory of the original. The copy's path must be
  // settled before argv takes a pointer to it.
  if (invocation.user != 0) program = copyForEveryone(program);
  std::vector<std::string> arguments = invocation.arguments;
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Small inputs only: the whole input fits into the pipe before the child starts.
  // Every descriptor is close-on-exec, so that runs started at once from
  // several threads never hold each other's.
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (!invocation.input.empty() &&
      write(input[1], invocation.input.data(), invocation.input.size()) !=
          static_cast<ssize_t>(invocation.input.size())) {
    throw std::runtime_error("cannot write standard input");
  }
  // With the writing end closed before the child starts, the run sees the end of its input after
  // the last byte.
  close(input[1]);
  const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) throw std::runtime_error("cannot create the run's output files");

  // The processors of the test to hold the run to, chosen before fork.
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (invocation.processors > 0) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
      throw std::runtime_error("cannot read the test's processors");
    // Takes the first allowed processors: with 2, 3 and 5 allowed and two wanted, 2 and 3. If
    // fewer are allowed than wanted, it takes them all.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < invocation.processors; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &processors);
        ++taken;
      }
    }
  }

  // Ignored and blocked signals are inherited through exec. Both ways of starting reset them, so
  // that a test can end the run by signal whatever its own state is.
  sigset_t endingSignals, noSignals;
  sigemptyset(&noSignals);
  sigemptyset(&endingSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&endingSignals, s);

  pid_t child = -1;
  // Any limit, other user or processor choice needs calls in the child between fork and exec, so
  // such runs take the other branch.
  if (invocation.fileSizeLimit == 0 && invocation.user == 0 && invocation.processors == 0 &&
      invocation.openFileLimit == 0 && invocation.addressSpaceLimit == 0) {
    // Spawned without copying this process, which under the sanitizers is
    // large: the fault sweep starts thousands of runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Duplicating clears close-on-exec on the new descriptor, so the child keeps these three while
    // the originals close.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    // The directory changes before the program is started, so a relative program path would be
    // looked up in the area.
    posix_spawn_file_actions_addchdir_np(&actions, area.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Without these flags the two signal sets below would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigdefault(&attributes, &endingSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    const int failure =
        posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) throw std::runtime_error("cannot start " + program);
  } else {
    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
      // From here on the child leaves only through _exit or exec, so the test's exit handlers and
      // copied output buffers are not run or flushed twice. Status 126 means that the preparation
      // failed, 127 that the program could not be started.
      if (chdir(area.path().c_str()) != 0) _exit(126);
      for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
      sigprocmask(SIG_SETMASK, &noSignals, nullptr);
      dup2(input[0], STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (invocation.fileSizeLimit != 0) {
        rlimit limit{invocation.fileSizeLimit, invocation.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      if (invocation.openFileLimit != 0) {
        rlimit limit{invocation.openFileLimit, invocation.openFileLimit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
      }
      if (invocation.addressSpaceLimit != 0) {
        rlimit limit{invocation.addressSpaceLimit, invocation.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      }
      if (invocation.processors > 0 && sched_setaffinity(0, sizeof processors, &processors) != 0)
        _exit(126);
      // Groups, then group, then user: once the user is changed, the right to change the groups is
      // gone. The user's number serves as the group's too.
      if (invocation.user != 0 && (setgroups(0, nullptr) != 0 || setgid(invocation.user) != 0 ||
                                   setuid(invocation.user) != 0)) {
        _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  close(input[0]);
  close(out);
  close(err);

  LumovProcess process;
  process.pid = child;
  process.outputFile = outputFile;
  process.errorFile = errorFile;
  // A size limit can cut the log short, which the parser would report as a failure. Without a name
  // awaitLumov skips the log, and the run has no events or frames.
  if (invocation.fileSizeLimit == 0) process.screenLog = screenLog;
  process.timeoutSeconds = invocation.timeoutSeconds;
  process.started = std::chrono::steady_clock::now();
  return process;
}

// Never blocks. A child can be collected only once, so the flag keeps later calls from waiting for
// a process id that may no longer be its own.
bool hasEnded(LumovProcess& process) {
  if (!process.ended && waitpid(process.pid, &process.status, WNOHANG) == process.pid)
    process.ended = true;
  return process.ended;
}

// The time allowed counts from the start of the run, not from this call. A run killed for taking
// too long is still collected and its output read, so the failure can be looked into.
LumovRun awaitLumov(LumovProcess& process) {
  const auto deadline = process.started + std::chrono::seconds(process.timeoutSeconds);
  while (!hasEnded(process)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(process.pid, SIGKILL);
      waitpid(process.pid, &process.status, 0);
      process.ended = true;
      ADD_FAILURE() << "lumov did not end within " << process.timeoutSeconds << " seconds";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  LumovRun run;
  // A run either exits or dies by a signal, so one of the two fields is set and the other keeps
  // its initial value.
  if (WIFEXITED(process.status)) run.exitStatus = WEXITSTATUS(process.status);
  if (WIFSIGNALED(process.status)) run.signal = WTERMSIG(process.status);
  run.output = readWhole(process.outputFile);
  run.errors = readWhole(process.errorFile);
  if (!process.screenLog.empty()) {
    run.screenLog = readWhole(process.screenLog);
    parseScreenLog(run.screenLog, run);
  }
  return run;
}

// Counts the processors this process may use, not those of the machine; 1 if they cannot be read.
int processorsAvailable() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return CPU_COUNT(&allowed);
}

// Runs a shell script in a mount namespace of its own, in place of the invocation's program and
// arguments; the script finds lumov and its directories in the variables set here. Exit status 99
// tells the caller that the namespace was refused.
LumovRun runInMountNamespace(const TempDir& area, LumovInvocation invocation,
                             const std::string& script) {
  area.write("in-namespace.sh", script);
  invocation.program = fs::exists("/usr/bin/unshare") ? "/usr/bin/unshare" : "/bin/unshare";
  // Private propagation keeps the script's mounts from reaching the rest of the machine.
  invocation.arguments = {"--mount", "--propagation", "private", "/bin/sh",
                          area.at("in-namespace.sh")};
  // An ordinary user may mount only as root of a user namespace. The options go to the front
  // because unshare takes what follows the shell's name as the shell's arguments.
  if (geteuid() != 0)
    invocation.arguments.insert(invocation.arguments.begin(), {"--user", "--map-root-user"});
  invocation.environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
  invocation.environment["PD"] = area.at(areaFile("PD"));
  invocation.environment["AFTER"] = area.at("pd-after");
  invocation.environment["LUMOV"] = LUMOV_EXECUTABLE;
  LumovRun run = runLumov(area, invocation);
  // unshare itself refused (no user namespaces for this user, as in a chroot
  // or under a policy that forbids them): the machine does not allow the mount.
  if (run.errors.rfind("unshare: ", 0) == 0) run.exitStatus = 99;
  return run;
}

// Lets a run under another user read and change the area. Only what exists now is opened, so call
// it after the files are written.
void openToEveryone(const TempDir& area) {
  fs::permissions(area.path(), fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(area.path())) {
    fs::permissions(entry.path(), fs::perms::all);
  }
}

// Maps each path below the root to its file's bytes, or to a marker for directories, so that two
// snapshots can be compared. A missing root gives the same empty map as an empty one.
std::map<std::string, std::string> treeContents(const std::string& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).string();
    tree[relative] = entry.is_directory() ? "<dir>" : readWhole(entry.path().string());
  }
  return tree;
}

}  // namespace lumov
