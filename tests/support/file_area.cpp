/*
 * Lays out small file areas as plain files in the folder that stands for drive C. Both set-up
 * functions build their paths with areaFile, so the files land where spawnLumov points
 * LUMOV_DRIVE_C, and they have to be called before the run starts.
 */
#include "support/file_area.h"

#include "support/lumov_run.h"

namespace lumov {

std::string areaFile(const std::string& onDrive) {
  return std::string(driveFolder) + "/" + onDrive;
}

void writeStandardArea(const TempDir& area) {
  area.write(areaFile("GT/lv.cnf"), standardSettings);
  area.write(areaFile("GT/gt.cnf"), standardColours);
  area.write(areaFile("GT/gtdir.bbs"),
             "; GT Power download directories\r\n"
             "1 C:\\FILES\\ONE Utilities\r\n"
             "2 C:\\FILES\\TWO Games\r\n");
  // The sizes are in units of 1024 bytes: 10 is listed as 10240 in standardDir1, 2.5 as 2560 in
  // standardDir2, and together they make the 12.5 of standardTotal.
  area.write(areaFile("files/one/files.bbs"),
             " --- Utilities ---\r\n"
             "DEMO.ZIP      10 01-14-90 A demo program\r\n");
  area.write(areaFile("files/two/files.bbs"), "NODESC.ARC   2.5 02-03-91*\r\n");
  area.makeDirectory(areaFile("PD"));
}

void writeOneDirectorySetUp(const TempDir& area, const std::string& tableLine,
                            const std::string& extraSettings) {
  // extraSettings goes in as it is, so its lines need their own CR LF ends.
  area.write(areaFile("GT/lv.cnf"), "ND=1\r\nPD=C:\\PD\r\n" + extraSettings);
  area.write(areaFile("GT/gt.cnf"), standardColours);
  area.write(areaFile("GT/gtdir.bbs"), tableLine + "\r\n");
  area.makeDirectory(areaFile("PD"));
}

}  // namespace lumov
