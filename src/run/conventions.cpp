/*
 * Compares a sole argument with fixed spellings and turns a match into text for standard output.
 * The texts are built as whole strings and go out through one writing function, which turns a
 * failed write into the exit status; the set-up check sends its findings the same way. No state is
 * kept between calls.
 */
#include "run/conventions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/text.h"
#include "run/setup_check.h"
#include "settings/run_settings.h"

namespace lumov {

// A default RunSettings holds the title screen's text, so the number is kept in one place: " v4.4"
// loses its blank, then its "v". The test for an empty string comes first because front() on one
// is undefined.
std::string programVersion() {
  std::string version = trimLeading(RunSettings{}.versionText);
  if (!version.empty() && version.front() == 'v') version.erase(0, 1);
  return version;
}

std::string versionText() {
  return "lumov " + programVersion() +
         "\n"
         "Copyright (C) 2026 Lumov Developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string usageText() {
  return "Usage: lumov [/Qn[/n...]] [/H]\n"
         "       lumov --check\n"
         "       lumov --help | --version\n"
         "\n"
         "Converts the files.bbs list of each GT Power download directory into the\n"
         "ProDoor listing dirN, on a full-screen 80x25 text display.\n"
         "\n"
         "  (no switch)  convert directories 1 to ND of gtdir.bbs (ND is set in lv.cnf)\n"
         "  /Qn[/n...]   convert only the directories numbered n, each into its dirn\n"
         "  /H           show the title screen and the help pages\n"
         "  --check      read the set-up as a full run would, write nothing, and list\n"
         "               each error (a run fails there) and warning; exit status 1\n"
         "               with errors\n"
         "  --help       show this text and exit\n"
         "  --version    show the version, copyright and licence and exit\n"
         "\n"
         "Environment:\n"
         "  GTPATH            the GT Power directory: lv.cnf, gt.cnf, gtdir.bbs\n"
         "  LUMOV_DRIVE_X     the host directory of drive X: (X is a letter A to Z)\n"
         "  NO_COLOR          not empty: no colours on the terminal\n"
         "  TERM              dumb: plain text output, as without a terminal\n"
         "  LUMOV_SCREEN_LOG  a file that records every screen\n"
         "\n"
         "Files are read with lines ended by CR LF, CR or LF alone; listings and the\n"
         "error log are written with CR LF.\n"
         "\n"
         "After a failure the exit status is its number, and standard error has a line\n"
         "for each report begun: its message and, for a file, (NAME = HOST PATH).\n"
         "\n"
         "The manual: man lumov\n"
         "Reporting a problem: the README's section of that name\n";
}

// argc counts the program's name, so 2 means one argument; testing it first also keeps argv[1]
// from being read when there is none. The comparison is exact, case included.
std::optional<std::string> conventionalAnswer(int argc, const char* const* argv) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) return usageText();
  if (std::strcmp(argv[1], "--version") == 0) return versionText();
  return std::nullopt;
}

// conventionalAnswer gives nothing for "--check", so a caller has to ask here too before taking
// the line as the program's own.
bool asksForCheck(int argc, const char* const* argv) {
  return argc == 2 && std::strcmp(argv[1], "--check") == 0;
}

// A failed write outranks the verdict: with no errors found but an output that cannot be written,
// the result is still 1.
int runSetUpCheck() {
  const std::vector<Finding> findings = checkSetUp();
  const int written = printConventionalAnswer(checkOutput(findings));
  return written != 0 ? written : checkStatus(findings);
}

int printConventionalAnswer(const std::string& answer) {
  // fwrite may only have filled the stream's buffer, so a full disk can first show in fflush. The
  // flush stands first in the condition below so that it runs even after a short write.
  bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  std::fputs("lumov: cannot write standard output\n", stderr);
  return 1;
}

}  // namespace lumov
