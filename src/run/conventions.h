// The usual command-line conventions, answered before any run: "--help",
// "--version" and "--check", each as the whole command line.
#pragma once

#include <optional>
#include <string>

namespace lumov {

// The version the title screen shows, without its blank and "v": "4.4".
std::string programVersion();
// What --version prints, as the GNU standards describe it: "lumov 4.4", the
// copyright line and the licence, each with its line end.
std::string versionText();
// Synopsis, switches, environment variables and where the manual is.
std::string usageText();

// The text a conventional command line asks for; nothing for every other
// command line, which is the program's own.
std::optional<std::string> conventionalAnswer(int argc, const char* const* argv);

// "--check" as the whole command line: the set-up is checked, and no run made.
bool asksForCheck(int argc, const char* const* argv);
// The check on the disk and host installed: its findings and summary on
// standard output; 0 without errors, 1 with (or when the output cannot be
// written).
int runSetUpCheck();

// Writes the answer to standard output. 0, or 1 with a line on standard error
// when it cannot be written (a closed or full output).
int printConventionalAnswer(const std::string& answer);

}  // namespace lumov
