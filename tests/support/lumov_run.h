// Runs the lumov executable on a file area in a temporary directory and reads
// back what it did: exit status, standard output and error, the screen log.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumov {

// One frame of the screen log.
struct ScreenFrame {
  std::string event;  // "clear", "key" or "exit"
  int row = 0;
  int column = 0;
  std::vector<std::string> rows;     // 25 rows of 80 characters, UTF-8
  std::vector<std::string> colours;  // 25 rows of 80 colour digits, 0-9 then A-V

  // count characters of a row from column on (UTF-8).
  std::string text(int row, int column, int count) const;
  // The whole row without its trailing blanks.
  std::string trimmedRow(int row) const;
  // count colour digits of a row from column on.
  std::string colourRun(int row, int column, int count) const;
  bool blank() const;  // every row of blanks
  // The rows that hold more than blanks, without their trailing blanks.
  std::map<int, std::string> nonBlankRows() const;
};

struct LumovRun {
  int exitStatus = -1;  // -1: killed or ended by a signal
  int signal = 0;       // the signal that ended it, when one did
  std::string output;
  std::string errors;
  std::string screenLog;            // the whole screen log, as written
  std::vector<std::string> events;  // "clear", "key", "beep", "exit" in order
  std::vector<ScreenFrame> frames;  // all but the beeps, in order

  int count(const std::string& event) const;
  // The n-th frame (from 0) of an event; fails the test when there is none.
  const ScreenFrame& frame(const std::string& event, int n = 0) const;
  const ScreenFrame& exitFrame() const { return frame("exit"); }
  // The last frame before the exit frame.
  const ScreenFrame& beforeExit() const;
};

struct LumovInvocation {
  std::vector<std::string> arguments;
  std::string input;  // standard input, one keystroke a byte
  // Besides LUMOV_DRIVE_C and LUMOV_SCREEN_LOG; nothing else is inherited.
  std::map<std::string, std::string> environment = {{"GTPATH", "C:\\GT"}};
  unsigned user = 0;  // run as this user and group (a test run by root); 0: as is
  // The largest file the run may write (RLIMIT_FSIZE), in bytes; 0: no limit.
  // Standard output is a file of the run too, and the screen log is not read.
  std::uint64_t fileSizeLimit = 0;
  std::string program = "";  // the executable; "": lumov
  // Held to this many of the processors the test may use (sched_setaffinity on
  // the child before it starts); 0: all of them.
  int processors = 0;
  // Killed, and the test failed, when it has not ended by then.
  int timeoutSeconds = 60;
  // The most descriptors the run may have open (RLIMIT_NOFILE); 0: no limit.
  std::uint64_t openFileLimit = 0;
  // The most memory the run may map (RLIMIT_AS), in bytes; 0: no limit.
  std::uint64_t addressSpaceLimit = 0;
};

// How many processors the test may use (its own affinity).
int processorsAvailable();

// A user and group with no rights of their own, for runs as another user.
inline constexpr unsigned nobody = 65534;
// Every file and folder of the area readable and writable by everyone, so that
// another user can run in it.
void openToEveryone(const TempDir& area);

// A copy of the program that every user may run, for runs as another user: the
// build directory may lie where only its owner can reach it (a clone in
// root's home). One copy per program, kept until this process ends.
std::string copyForEveryone(const std::string& program);

// Drive C is the folder "c" of the area (driveFolder); the screen log, standard
// output and standard error are kept beside it. Runs in the area's folder.
inline constexpr const char* driveFolder = "c";
LumovRun runLumov(const TempDir& area, const LumovInvocation& invocation);

// The same in two steps, for a test that acts while the run goes on. The run
// starts with SIGINT, SIGTERM and SIGHUP at their defaults and no signal
// blocked, as from a shell.
struct LumovProcess {
  int pid = -1;
  std::string outputFile, errorFile, screenLog;  // screenLog "": not read
  int timeoutSeconds = 60;
  std::chrono::steady_clock::time_point started;
  bool ended = false;
  int status = 0;  // as waitpid gives it, once ended
};
LumovProcess spawnLumov(const TempDir& area, const LumovInvocation& invocation);
// True once the run has ended; never waits.
bool hasEnded(LumovProcess& process);
// Waits for the end: past the run's timeout it is killed and the test fails.
LumovRun awaitLumov(LumovProcess& process);

// Runs the script (sh) in a mount namespace of its own, where it may mount a
// file system over the area's ProDoor directory and run lumov: besides the
// invocation's environment it has PD (that directory), AFTER (the area's
// folder "pd-after", for what the script copies out) and LUMOV (the program).
// exitStatus 99: the machine allows no such mount, or no namespace.
LumovRun runInMountNamespace(const TempDir& area, LumovInvocation invocation,
                             const std::string& script);

// Every file below root with its content ("<dir>" for a folder), by relative path.
std::map<std::string, std::string> treeContents(const std::string& root);

// Splits a screen log into events and frames.
void parseScreenLog(const std::string& log, LumovRun& run);

}  // namespace lumov
