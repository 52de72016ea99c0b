// A small complete file area on drive C for whole runs of lumov:
//   C:\GT     lv.cnf (ND=2, PD=C:\PD), gt.cnf (the palette of palette.h),
//             gtdir.bbs with two directories
//   C:\FILES\ONE, C:\FILES\TWO  (folders files/one and files/two) with files.bbs
//   C:\PD     empty
// Tests replace single files with TempDir::write(areaFile(...), ...).
#pragma once

#include <string>

#include "support/palette.h"
#include "support/temp_dir.h"

namespace lumov {

void writeStandardArea(const TempDir& area);
// The set-up files of an area of one directory: lv.cnf (ND=1, PD=C:\PD, then
// extraSettings), the palette's gt.cnf, gtdir.bbs of the one line tableLine
// (without its CR LF), and C:\PD empty.
void writeOneDirectorySetUp(const TempDir& area, const std::string& tableLine,
                            const std::string& extraSettings);
// The area-relative path of a file on drive C ("GT/lv.cnf" gives "c/GT/lv.cnf").
std::string areaFile(const std::string& onDrive);

inline constexpr const char* standardSettings = "ND=2\r\nPD=C:\\PD\r\n";
// The palette's colours (palette.h), as the standard area's gt.cnf holds them.
inline constexpr const char* standardColours = paletteGtCnf;

// What the standard run writes: the two listings, the log line of the entry
// without a description, and the total.
inline constexpr const char* standardDir1 =
    " --- Utilities ---\r\nDEMO.ZIP        10240  01-14-90  A demo program\r\n";
inline constexpr const char* standardDir2 =
    "NODESC.ARC       2560  02-03-91 *--} Lumov v4.4 Reports: - DESC Not Found -\r\n";
inline constexpr const char* standardLogLine =
    "NO Description Found For:  C:\\FILES\\TWO\\nodesc.arc";
inline constexpr const char* standardTotal = " 12.5";

}  // namespace lumov
