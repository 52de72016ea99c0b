// Readers of the settings file, the command line, the colour file and the
// directory table. Each works on the run settings only.
#pragma once

#include "settings/run_settings.h"

namespace lumov {

// gtPath\lv.cnf: keys ND, PD, EP, CP, HM, KF, MF, DZ, CF; an ND below 1 sets 254.
void readSettingsFile(RunSettings& run);
std::string settingsFileName(const RunSettings& run);
// CP, when given, as the description of an entry without one.
void takeCustomNoDescription(RunSettings& run);
// run.commandLine token by token: /Q list, /H; sets 253, 250 or 240.
void parseCommandLine(RunSettings& run);
void readQuickList(RunSettings& run, const std::string& list);
// gtPath\gt.cnf: keys FG, HF, WR, WF, DU.
void readColourFile(RunSettings& run);
std::string colourFileName(const RunSettings& run);
// gtPath\gtdir.bbs: directory N is the N-th accepted line.
void readDirectoryTable(RunSettings& run);
std::string directoryTableName(const RunSettings& run);
void selectQuickPaths(RunSettings& run);
// The command line as the program sees it: leading blanks skipped, a-z upper-cased.
std::string commandLineForParsing(const std::string& arguments);

// GTPATH, its final backslash dropped, as the GT Power directory and the
// error log's; false, and withoutGtPath set, when it is not set or empty.
bool readGtPath(RunSettings& run);

// Sets commandLine from the host's arguments, reads the settings file, the command
// line unless the settings file set a code, and always the colour file.
void loadConfiguration(RunSettings& run);

}  // namespace lumov
