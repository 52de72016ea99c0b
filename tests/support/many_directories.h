// An area of many download directories on drive C, for whole runs whose
// effects must come in the order of the directories:
//   C:\GT         lv.cnf (ND, PD=C:\PD and more settings), gt.cnf, gtdir.bbs
//   C:\FILES\Dn   (folder FILES/Dn) with files.bbs, for n from 1 to count
//   C:\PD         the old listing of each directory that has one
// Tests change single files afterwards with TempDir::write(areaFile(...), ...).
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumov {

struct ManyDirectories {
  int count = 100;
  int entries = 4;           // file entries in each files.bbs
  int reportEvery = 0;       // every that many-th entry has no description; 0: none
  int descriptionSize = 30;  // characters of each description
  std::string settings;      // more lv.cnf lines, each ended by CR LF
  // Directories whose old listing is in place before the run: every that
  // many-th, as "DIRn" when n is odd and "dirn" when even; 0: none.
  int oldListingEvery = 1;
};

void writeManyDirectories(const TempDir& area, const ManyDirectories& shape);

// Directory n's folder on drive C ("FILES/D7") and its files.bbs.
std::string directoryFolder(int n);
std::string inputFile(int n);
bool hasOldListing(const ManyDirectories& shape, int n);
// Where directory n's listing is on drive C: its old listing's file, which the
// run replaces under that name, or else "PD/dirn".
std::string listingFile(const ManyDirectories& shape, int n);
std::string oldListing(int n);
// The file entries of directory n's files.bbs, as written.
std::string entriesOf(const ManyDirectories& shape, int n);
// "C:\FILES\D7\": how the log names a file of directory n.
std::string loggedPrefix(int n);

// The error log's lines (ended by CR LF), in order.
std::vector<std::string> logLines(const std::string& log);
// The directory a log line is about (from the file it names); 0 for none.
int directoryOfLogLine(const std::string& line);

}  // namespace lumov
