// The one record of a run's state, filled in the order of the run's steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumov {

// Texts indexed from 1; an entry never filled is the empty text. Grows as needed.
struct TextTable {
  std::vector<std::string> entries;  // entries[0] is entry 1
};
const std::string& tableEntry(const TextTable& table, std::int64_t n);
void setTableEntry(TextTable& table, std::int64_t n, std::string text);

struct RunSettings {
  std::string gtPath;
  // GTPATH missing or empty: there is no GT Power directory, and so no error
  // log. (GTPATH=\ names the root, whose Lumov.Err is the log.)
  bool withoutGtPath = false;
  std::string proDoorPath;
  std::string errorCode;  // "" or the code as numberToText writes it (" 247")
  std::string helpSwitch;
  std::string currentInputFile;
  std::string currentDirectoryPath;
  std::string commandLine;
  std::string offendingParameter;
  std::string proDoorMode = "NO";
  std::string versionText = " v4.4";
  std::string quickMode = "NO";
  std::string helpMode;
  std::string keepErrorLog;
  std::string errorLogOff = "FALSE";
  std::string revisionDate = "01-14-90";
  std::string errorLogDir;
  std::string noDescriptionText = "--} Lumov v4.4 Reports: - DESC Not Found -";
  std::string customNoDescription;
  // The program's own keys, upper-cased, the blanks around them removed; each is
  // on when YES, as settingIsOn says of any value.
  std::string uploadDescriptions;  // DZ: a missing description from the upload's FILE_ID.DIZ
  std::string checkFiles;          // CF: files missing from the disk or from files.bbs
  // KG: a failure in one directory's own files is logged and shown, and the
  // pass goes on with the next directory.
  std::string keepGoing;

  float firstDirectory = 1;
  float lastDirectory = 0;
  float gtDirCount = 0;
  float quickCount = 0;
  float totalKBytes = 0;

  float colourWF = 0;
  float colourDU = 0;
  float colourHF = 0;
  float colourWR = 0;
  float colourFG = 0;

  TextTable quickDirectories;
  TextTable directoryTable;
  TextTable quickPaths;

  // Standard error's lines of the reports begun so far (UTF-8): each report
  // adds its own before it draws anything, so that one that fails still names
  // its cause.
  std::vector<std::string> reportLines;
  // With KG=YES, the number of the first directory failure the pass went
  // past (0: none), which the run ends with.
  int firstDirectoryFailure = 0;
};

// A value of the program's own keys (DZ, CF, KG) is on when, with blanks
// around it removed and letter case ignored, it is YES.
bool settingIsOn(const std::string& value);

// One final backslash removed: "C:\GT\" gives "C:\GT", "\" gives "".
std::string dropFinalBackslash(const std::string& directory);

}  // namespace lumov
