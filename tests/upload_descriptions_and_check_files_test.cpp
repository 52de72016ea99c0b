// Whole runs with DZ (upload descriptions: a missing description from the
// upload's FILE_ID.DIZ) and CF (check files: the files on the disk against
// the entries) on an area of uploads made by the test, and the same area
// without the keys, which must give exactly what the program gave before they
// existed.
#include <gtest/gtest.h>

#include <string>

#include "screens/notices.h"
#include "support/archive_builder.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// C:\FILES\ARC, directory 1; the folder is in small letters, as are some of
// the uploads, so every lookup goes through the letter-case rule.
// Several lines with CR LF, a TAB, commas, and junk after a byte 26 and a byte 0.
constexpr char widgetDescription[] =
    "  Super Widget v2.0\r\n\tThe best widget, for all\r\n"
    "your widget needs,   really.\r\n\x1a\x00"
    "junk, after the end\r\n";

void writeArchiveArea(const TempDir& area, const std::string& extraSettings) {
  writeOneDirectorySetUp(area, "1 C:\\FILES\\ARC Archives", extraSettings);
  area.write(areaFile("files/arc/files.bbs"),
             " --- Uploads ---\r\n"
             "DIZ.ZIP       12 01-14-90\r\n"
             "SDI.LZH        3 02-03-91*(none)\r\n"
             "PLAIN.7Z       5 03-04-92 -\r\n"
             "SOURCE.TGZ     8 04-05-93  \r\n"
             "BROKEN.ZIP     1 05-06-94\r\n"
             "GONE.ZIP       2 06-07-95\r\n"
             "LOST.ARC       2 06-07-95 Lost, but still listed\r\n"
             "DOTTED.ZIP     4 07-08-96 .\r\n"
             "KEPT.ZIP       6 08-09-97 Its own description, kept\r\n"
             "..\\OUT.ZIP     1 09-10-98\r\n");
  area.write(
      areaFile("files/arc/diz.zip"),
      makeArchive(ArchiveFormat::zip,
                  {{"WIDGET.EXE", "MZ"},
                   {"FILE_ID.DIZ", std::string(widgetDescription, sizeof widgetDescription - 1)}}));
  area.write(areaFile("files/arc/SDI.LZH"),
             makeLhaArchive({{"SERIAL.COM", "\xcd\x20"}, {"desc.sdi", "Serial tools\r\n"}}));
  area.write(areaFile("files/arc/plain.7z"),
             makeArchive(ArchiveFormat::sevenZip, {{"README.TXT", "No description here."}}));
  area.write(areaFile("files/arc/Source.Tgz"),
             makeArchive(ArchiveFormat::tarGzip, {{"source/", ""},
                                                  {"source/FILE_ID.DIZ", "Not this one"},
                                                  {"./file_id.diz", "Source of the widget"}}));
  area.write(areaFile("files/arc/broken.zip"),
             makeArchive(ArchiveFormat::storedZip, {{"FILE_ID.DIZ", "Cut short"}}).substr(0, 36));
  area.write(areaFile("files/arc/dotted.zip"),
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "Never taken"}}));
  area.write(areaFile("files/arc/KEPT.ZIP"),
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "Never taken either"}}));
  // On disk but not listed; the lists themselves and a folder are no uploads.
  area.write(areaFile("files/arc/EXTRA.ARJ"), "\x60\xea");
  area.write(areaFile("files/arc/ZETA.TXT"), "z");
  area.write(areaFile("files/arc/notes.txt"), "n");
  area.write(areaFile("files/arc/FILES.BAK"), "old list");
  area.write(areaFile("files/arc/descript.ion"), "list");
  area.write(areaFile("files/arc/sub/inner.zip"), "");
  // Beside the directory: what "..\OUT.ZIP" would name if it were looked up.
  area.write(areaFile("files/OUT.ZIP"),
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "From outside"}}));
}

// What the program wrote before DZ and CF existed (generated with it and
// checked line by line).
const std::string listingWithoutKeys =
    " --- Uploads ---\r\n"
    "DIZ.ZIP         12288  01-14-90  " +
    noDescription +
    "\r\n"
    "SDI.LZH          3072  02-03-91 *" +
    noDescription +
    "\r\n"
    "PLAIN.7Z         5120  03-04-92  " +
    noDescription +
    "\r\n"
    "SOURCE.TGZ       8192  04-05-93  " +
    noDescription +
    "\r\n"
    "BROKEN.ZIP       1024  05-06-94  " +
    noDescription +
    "\r\n"
    "GONE.ZIP         2048  06-07-95  " +
    noDescription +
    "\r\n"
    "LOST.ARC         2048  06-07-95  Lost  but still listed\r\n"
    "DOTTED.ZIP       4096  07-08-96  " +
    noDescription +
    "\r\n"
    "KEPT.ZIP         6144  08-09-97  Its own description  kept\r\n"
    "..\\OUT.ZIP       1024  09-10-98  " +
    noDescription + "\r\n";
const std::string logWithoutKeys =
    "NO Description Found For:  C:\\FILES\\ARC\\diz.zip\r\n"
    "NO Description Found For:  C:\\FILES\\ARC\\sdi.lzh\r\n"
    "NO Description Found For:  C:\\FILES\\ARC\\plain.7z\r\n"
    "NO Description Found For:  C:\\FILES\\ARC\\source.tgz\r\n"
    "NO Description Found For:  C:\\FILES\\ARC\\broken.zip\r\n"
    "NO Description Found For:  C:\\FILES\\ARC\\gone.zip\r\n"
    "NO Description Found For:  C:\\FILES\\ARC\\..\\out.zip\r\n";
// The final screen as plain text: the thanks block and the total.
const std::string screenWithoutKeys = [] {
  std::string rule = "  ";
  for (int i = 0; i < 74; ++i) rule += "\u2500";
  std::string support(thanksSupportLine);
  support.erase(support.find_last_not_of(' ') + 1);
  return std::string(6, '\n') + rule + "\n                Thanks  For Using LUMOV  v4.4\n\n" +
         support + "\n" + rule + "\n\n\n\n                     Total K-Bytes Processed was : 44\n";
}();

TEST(UploadDescriptionsAndCheckFiles, DescriptionsAndFilesAgainstTheDisk) {
  TempDir area;
  writeArchiveArea(area, "DZ=YES\r\nCF=yes\r\n");
  LumovRun run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(area.read(areaFile("PD/dir1")),
            " --- Uploads ---\r\n"
            "DIZ.ZIP         12288  01-14-90  Super Widget v2.0 The best widget for\r\n"
            "                                 all your widget needs really.\r\n"
            "SDI.LZH          3072  02-03-91 *Serial tools\r\n"
            "PLAIN.7Z         5120  03-04-92  " +
                noDescription +
                "\r\n"
                "SOURCE.TGZ       8192  04-05-93  Source of the widget\r\n"
                "BROKEN.ZIP       1024  05-06-94  " +
                noDescription +
                "\r\n"
                "GONE.ZIP         2048  06-07-95  " +
                noDescription +
                "\r\n"
                "LOST.ARC         2048  06-07-95  Lost  but still listed\r\n"
                "DOTTED.ZIP       4096  07-08-96  " +
                noDescription +
                "\r\n"
                "KEPT.ZIP         6144  08-09-97  Its own description  kept\r\n"
                "..\\OUT.ZIP       1024  09-10-98  " +
                noDescription + "\r\n");
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")),
            "NO Description Found For:  C:\\FILES\\ARC\\plain.7z\r\n"
            "NO Readable FILE_ID.DIZ In:  C:\\FILES\\ARC\\broken.zip (damaged)\r\n"
            "NO Description Found For:  C:\\FILES\\ARC\\broken.zip\r\n"
            "NO Description Found For:  C:\\FILES\\ARC\\gone.zip\r\n"
            "NO File Found For:  C:\\FILES\\ARC\\gone.zip\r\n"
            "NO File Found For:  C:\\FILES\\ARC\\lost.arc\r\n"
            "NO Description Found For:  C:\\FILES\\ARC\\..\\out.zip\r\n"
            "NO File Found For:  C:\\FILES\\ARC\\..\\out.zip\r\n"
            "NOT Listed In files.bbs:  C:\\FILES\\ARC\\EXTRA.ARJ\r\n"
            "NOT Listed In files.bbs:  C:\\FILES\\ARC\\ZETA.TXT\r\n"
            "NOT Listed In files.bbs:  C:\\FILES\\ARC\\notes.txt\r\n");
  EXPECT_EQ(run.output, screenWithoutKeys);
  // Nothing is left beside the uploads or the listing.
  EXPECT_EQ(treeContents(area.at(areaFile("PD"))).size(), 1u);
}

// The error log off: descriptions are still taken, nothing is logged or listed.
TEST(UploadDescriptionsAndCheckFiles, LogOff) {
  TempDir area;
  writeArchiveArea(area, "DZ=YES\r\nCF=YES\r\nMF=NO\r\n");
  LumovRun run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_FALSE(area.exists(areaFile("GT/Lumov.Err")));
  const std::string listing = area.read(areaFile("PD/dir1"));
  EXPECT_NE(listing.find("SDI.LZH          3072  02-03-91 *Serial tools\r\n"), std::string::npos);
}

// Without the keys, or with values that do not turn them on, every byte is as
// before.
TEST(UploadDescriptionsAndCheckFiles, WithoutTheKeysAsBefore) {
  for (const std::string settings :
       {"", "DZ=NO\r\nCF=NO\r\n", "DZ=ON\r\nCF=Y\r\n", " DZ=YES\r\n CF=YES\r\n", "DZ\r\nCF=\r\n"}) {
    SCOPED_TRACE(settings);
    TempDir area;
    writeArchiveArea(area, settings);
    LumovRun run = runLumov(area, {});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(area.read(areaFile("PD/dir1")), listingWithoutKeys);
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), logWithoutKeys);
    EXPECT_EQ(run.output, screenWithoutKeys);
  }
}

}  // namespace

}  // namespace lumov
