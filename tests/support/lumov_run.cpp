/*
 * Starts a program as a child process on an area, waits for it and turns the files it leaves into
 * a LumovRun. spawnLumov prepares environment, arguments and streams, then takes posix_spawn, or
 * fork where limits, processors or a user are asked for. awaitLumov polls with hasEnded, kills a
 * run past its deadline and only then reads the output files and parses the screen log. The area
 * must outlive the run, since all results pass through files in it. A child that cannot be set up
 * throws, while a timeout or a malformed log is reported with ADD_FAILURE and the test goes on.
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
#include "support/screen_reader.h"

namespace lumov {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as "", so a run that wrote no screen log simply has no
// events.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Returned by reference where a wanted frame is missing: it has the full 25 rows of 80, so a test
// that goes on after the failure can still look at any row.
const ScreenFrame emptyFrame = [] {
  ScreenFrame frame;
  frame.event = "none";
  frame.rows.assign(25, std::string(80, ' '));
  frame.colours.assign(25, std::string(80, '7'));
  return frame;
}();

}  // namespace

// Rows count from 1. A row outside the frame gives "" here, while trimmedRow and colourRun throw
// through at().
std::string ScreenFrame::text(int row, int column, int count) const {
  if (row < 1 || row > static_cast<int>(rows.size())) return "";
  return utf8Cells(rows[row - 1], column, count);
}

std::string ScreenFrame::trimmedRow(int row) const {
  std::string r = rows.at(row - 1);
  // In a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

std::string ScreenFrame::colourRun(int row, int column, int count) const {
  // Colour digits take one byte each, so substr will do where text needs utf8Cells.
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

const ScreenFrame& LumovRun::frame(const std::string& event, int n) const {
  int seen = 0;
  for (const ScreenFrame& f : frames) {
    // seen goes up only on frames of this event: for n = 1 the first match compares 0 and is
    // passed over, the second compares 1 and is returned.
    if (f.event == event && seen++ == n) return f;
  }
  ADD_FAILURE() << "no frame '" << event << "' number " << n;
  return emptyFrame;
}

const ScreenFrame& LumovRun::beforeExit() const {
  if (frames.size() < 2) {
    ADD_FAILURE() << "fewer than two frames";
    return emptyFrame;
  }
  return frames[frames.size() - 2];
}

// A frame is a header "=== event row column" followed by 50 lines. It is added to the run only
// once complete; at the first bad line parsing stops and keeps what came before.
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
    if (frame.colours.size() != 25) {
      ADD_FAILURE() << "screen log: frame '" << frame.event << "' cut short";
      return;
    }
    // The event is copied before the frame is moved from on the next line.
    run.events.push_back(frame.event);
    run.frames.push_back(std::move(frame));
  }
}

std::string copyForEveryone(const std::string& program) {
  static std::mutex guard;
  static TempDir copies;
  static std::map<std::string, std::string> made;
  // Held through the copying, so that threads asking for the same program at once share one
  // finished copy.
  std::lock_guard<std::mutex> lock(guard);
  auto found = made.find(program);
  if (found != made.end()) return found->second;
  const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
  // Other users need the execute right on the folder itself to reach a copy inside it.
  fs::permissions(copies.path(), readAndRun);
  // The number keeps programs of the same file name apart: "0-lumov", then "1-lumov" for one from
  // another folder.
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

namespace {

// The environment of a run: drive C and the screen log, then the invocation's.
std::vector<std::string> environmentOf(const TempDir& area, const LumovInvocation& invocation) {
  std::vector<std::string> environment = {"LUMOV_DRIVE_C=" + area.at(driveFolder),
                                          "LUMOV_SCREEN_LOG=" + area.at("screen.log")};
  for (const auto& [name, value] : invocation.environment)
    environment.push_back(name + "=" + value);
  return environment;
}

// The texts as the null-ended array that exec takes; they must outlive it.
std::vector<char*> execArray(std::vector<std::string>& texts) {
  // The pointers lead into the strings themselves, so texts must not be changed or added to
  // afterwards.
  std::vector<char*> array;
  for (std::string& text : texts) array.push_back(text.data());
  array.push_back(nullptr);
  return array;
}

// Where the child's standard input, output and error come from. Every
// descriptor is close-on-exec, so that runs started at once from several
// threads never hold each other's.
struct ChildStreams {
  int input = -1, output = -1, errors = -1;
};

// Small inputs only: the whole input fits into the pipe before the child starts.
ChildStreams openStreams(const std::string& input, const std::string& outputFile,
                         const std::string& errorFile) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (!input.empty() &&
      write(pipeEnds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write standard input");
  }
  // With the writing end closed, the child meets end of file after the last keystroke instead of
  // waiting for more.
  close(pipeEnds[1]);
  ChildStreams streams;
  streams.input = pipeEnds[0];
  streams.output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  streams.errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (streams.output < 0 || streams.errors < 0)
    throw std::runtime_error("cannot create the run's output files");
  return streams;
}

void closeStreams(const ChildStreams& streams) {
  close(streams.input);
  close(streams.output);
  close(streams.errors);
}

// The first count processors of the test, chosen before fork; none for 0.
cpu_set_t firstProcessors(int count) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (count <= 0) return processors;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    throw std::runtime_error("cannot read the test's processors");
  // Counts only processors the test is allowed: with 2, 3, 6 and 7 allowed, a count of 2 gives 2
  // and 3. A count above the number allowed gives them all.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &processors);
      ++taken;
    }
  }
  return processors;
}

// SIGINT, SIGTERM and SIGHUP, which the run starts with at their defaults.
sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  return signals;
}

// Whether the run needs set-up that only a copy of this process can make.
bool needsFork(const LumovInvocation& invocation) {
  // A new field that setUpChild acts on must be named here too, or spawnChild would start the run
  // without it.
  return invocation.fileSizeLimit != 0 || invocation.user != 0 || invocation.processors != 0 ||
         invocation.openFileLimit != 0 || invocation.addressSpaceLimit != 0;
}

// Spawned without copying this process, which under the sanitizers is large:
// the fault sweep starts thousands of runs.
pid_t spawnChild(const TempDir& area, const ChildStreams& streams, char** argv, char** envp) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates made by dup2 are not close-on-exec, so they stay open in the program while the
  // originals close.
  posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, streams.errors, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, area.path().c_str());
  const sigset_t defaults = endingSignals();
  sigset_t noSignals;
  sigemptyset(&noSignals);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Without these flags the two signal sets given below would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  pid_t child = -1;
  const int failure = posix_spawn(&child, argv[0], &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) throw std::runtime_error(std::string("cannot start ") + argv[0]);
  return child;
}

// In the child: a limit of the invocation (0: none); false when it cannot be set.
bool limitTo(int resource, unsigned long value) {
  if (value == 0) return true;
  // Soft and hard limit are the same, so an unprivileged run cannot raise its own limit again.
  const rlimit limit{value, value};
  return setrlimit(resource, &limit) == 0;
}

// In the child, after fork: the limits, processors and user of the invocation;
// false when one cannot be set.
bool setUpChild(const LumovInvocation& invocation, const cpu_set_t& processors) {
  if (!limitTo(RLIMIT_FSIZE, invocation.fileSizeLimit) ||
      !limitTo(RLIMIT_NOFILE, invocation.openFileLimit) ||
      !limitTo(RLIMIT_AS, invocation.addressSpaceLimit)) {
    return false;
  }
  if (invocation.processors > 0 && sched_setaffinity(0, sizeof processors, &processors) != 0)
    return false;
  // The user comes last: once root is given up, setgroups and setgid would be refused.
  return invocation.user == 0 || (setgroups(0, nullptr) == 0 && setgid(invocation.user) == 0 &&
                                  setuid(invocation.user) == 0);
}

// Started as a copy of this process that sets itself up, then runs the program.
pid_t forkChild(const TempDir& area, const LumovInvocation& invocation, const ChildStreams& streams,
                char** argv, char** envp) {
  // Done before fork because it may throw; an exception in the child would carry on the test in a
  // second process.
  const cpu_set_t processors = firstProcessors(invocation.processors);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child != 0) return child;
  // From here on only the child runs. It leaves by execve or _exit, which skips the test's exit
  // handlers and buffered output. Status 126 means that the set-up failed, 127 that the program
  // could not be started.
  if (chdir(area.path().c_str()) != 0) _exit(126);
  // Ignored signals and the signal mask survive exec, so both are reset here.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigprocmask(SIG_SETMASK, &noSignals, nullptr);
  dup2(streams.input, STDIN_FILENO);
  dup2(streams.output, STDOUT_FILENO);
  dup2(streams.errors, STDERR_FILENO);
  // Comes after chdir, which is thus done with the test's own rights and not those of the
  // invocation's user.
  if (!setUpChild(invocation, processors)) _exit(126);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

LumovProcess spawnLumov(const TempDir& area, const LumovInvocation& invocation) {
  fs::create_directories(area.at(driveFolder));
  LumovProcess process;
  process.outputFile = area.at("stdout");
  process.errorFile = area.at("stderr");
  // The screen log is not read under a file size limit: see fileSizeLimit.
  if (invocation.fileSizeLimit == 0) process.screenLog = area.at("screen.log");
  process.timeoutSeconds = invocation.timeoutSeconds;

  std::vector<std::string> environment = environmentOf(area, invocation);
  std::string program = invocation.program.empty() ? LUMOV_EXECUTABLE : invocation.program;
  if (invocation.user != 0) program = copyForEveryone(program);
  std::vector<std::string> arguments = {program};
  arguments.insert(arguments.end(), invocation.arguments.begin(), invocation.arguments.end());
  std::vector<char*> argv = execArray(arguments);
  std::vector<char*> envp = execArray(environment);

  const ChildStreams streams = openStreams(invocation.input, process.outputFile, process.errorFile);
  process.pid = needsFork(invocation)
                    ? forkChild(area, invocation, streams, argv.data(), envp.data())
                    : spawnChild(area, streams, argv.data(), envp.data());
  closeStreams(streams);
  // The timeout counts from here, not from awaitLumov: a test that acts for 10 of 60 seconds
  // leaves 50 for the wait.
  process.started = std::chrono::steady_clock::now();
  return process;
}

bool hasEnded(LumovProcess& process) {
  // waitpid gives 0 while the run goes on. Once it has given the pid, the child is gone and the
  // pid may be used again, so ended keeps it from being asked twice.
  if (!process.ended && waitpid(process.pid, &process.status, WNOHANG) == process.pid)
    process.ended = true;
  return process.ended;
}

LumovRun awaitLumov(LumovProcess& process) {
  const auto deadline = process.started + std::chrono::seconds(process.timeoutSeconds);
  // The end is looked for before the deadline, so a run that finished while the test was busy is
  // not failed for a late call.
  while (!hasEnded(process)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(process.pid, SIGKILL);
      // Collects the killed child; its status then shows SIGKILL, so exitStatus stays -1 and
      // signal is set.
      waitpid(process.pid, &process.status, 0);
      process.ended = true;
      ADD_FAILURE() << "lumov did not end within " << process.timeoutSeconds << " seconds";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  LumovRun run;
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

int processorsAvailable() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return CPU_COUNT(&allowed);
}

// The invocation is taken by value because its program and arguments are replaced here; arguments
// set by the caller are dropped.
LumovRun runInMountNamespace(const TempDir& area, LumovInvocation invocation,
                             const std::string& script) {
  area.write("in-namespace.sh", script);
  invocation.program = fs::exists("/usr/bin/unshare") ? "/usr/bin/unshare" : "/bin/unshare";
  invocation.arguments = {"--mount", "--propagation", "private", "/bin/sh",
                          area.at("in-namespace.sh")};
  // Mounting needs root's rights, which an ordinary user gets only inside a user namespace of its
  // own.
  if (geteuid() != 0)
    invocation.arguments.insert(invocation.arguments.begin(), {"--user", "--map-root-user"});
  // The test's environment is not inherited, so the script needs a PATH to find its tools.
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

// Reaches only what exists now, so it is called after the area has been written.
void openToEveryone(const TempDir& area) {
  fs::permissions(area.path(), fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(area.path())) {
    fs::permissions(entry.path(), fs::perms::all);
  }
}

std::map<std::string, std::string> treeContents(const std::string& root) {
  std::map<std::string, std::string> tree;
  // A missing root gives an empty map, the same as an empty folder.
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).string();
    tree[relative] = entry.is_directory() ? "<dir>" : readWhole(entry.path().string());
  }
  return tree;
}

}  // namespace lumov
