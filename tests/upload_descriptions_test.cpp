// A whole run with DZ and CF on uploads as they come to a BBS: archives of
// each common kind made by the test, with FILE_ID.DIZ texts of the kind real
// uploads carry, files that cannot be read for each reason, and files on disk
// that no entry names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/diz_samples.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

using namespace std::string_literals;

// What the listing shows for an entry that has no description of its own and for which no usable
// text was found in the upload.
const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";
// A continuation line starts where the description does: name and size fill 21 columns, then two
// blanks, eight for the date and two more blanks, which makes 33.
const std::string indent(33, ' ');

// A frame with shading inside, in code page 437 and without a single letter. It can be read, yet
// leaves no text, so the run expects the "not found" line for ART.7Z but no "NO Readable" line in
// the log.
const std::string boxArtDiz = "\xda\xc4\xc4\xbf\r\n\xb3\xb0\xb1\xb2\xb3\r\n\xc0\xc4\xc4\xd9\r\n";
// Besides the colour and cursor sequences there is ESC ( B, which has no bracket. Dropping only
// the ESC [ kind would leave "(BANSI" in the listing instead of "ANSI".
const std::string ansiDiz =
    "\x1b[2J\x1b[1;1H\x1b[0;1;33;44mCOLOURS\x1b[K\x1b[0m by \x1b(BANSI\x1b[5m!\x1b[0m\r\n";
// The literal is split before "ber" because b and e are hex digits and would be taken into the
// \x9c escape. The frame and the check mark are expected to vanish, while the umlauts and the half
// sign come out as their code page 437 bytes.
const std::string utf8Diz =
    "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n\xc3\x9c"
    "ber-Tool f\xc3\xbcr K\xc3\xa4se "
    "\xe2\x9c\x93 \xc2\xbd price\r\n";
// A text with a SAUCE trailer: a COMNT block of one 64-byte line, then the 128-byte record, whose
// byte at offset 104 holds the number of comment lines. No byte 26 stands before the trailer, so
// the text has to be cut by recognising the trailer itself.
const std::string sauceDiz = [] {
  std::string record = "SAUCE00Title of the art";
  record.resize(104, ' ');
  record += '\x01';
  record.resize(128, '\0');
  return "Art pack, March 1995\r\nCOMNT" + std::string(64, 'c') + record;
}();
// The phrase is 28 bytes long, so 293 copies give 8204, the first multiple to reach the 8192 bytes
// kept here.
const std::string bigDiz = repeated("lorem ipsum dolor sit amet, ", 293).substr(0, 8192);
// 120 letters without a blank, so there is no place to wrap and the word has to be split.
const std::string longWordDiz = repeated("Supercalifragilistic", 6) + " and more";

// Builds the area both whole-run tests share. Every entry but the last lacks a description, and
// the uploads differ in what reading them gives: text, no text, or one particular reason for
// failure. A new entry here also needs its line in the expected listing and in both expected logs.
void writeUploadArea(const TempDir& area, const std::string& settings) {
  writeOneDirectorySetUp(area, "1 C:\\FILES\\NEW New uploads", settings);
  area.write(areaFile("files/new/files.bbs"),
             "TYPICAL.ZIP   10 01-14-90\r\n"
             "ART.7Z         2 01-14-90\r\n"
             "ANSI.LZH       1 01-14-90\r\n"
             "UNICODE.TGZ    3 01-14-90\r\n"
             "SAUCE.ZIP      1 01-14-90\r\n"
             "BIG.ZIP        9 01-14-90\r\n"
             "WORD.ZIP       1 01-14-90\r\n"
             "OLD.ARJ        4 01-14-90\r\n"
             "EMPTY.ZIP      0 01-14-90\r\n"
             "NOTARC.ZIP     1 01-14-90\r\n"
             "SECRET.ZIP     1 01-14-90\r\n"
             "BROKEN.ZIP     1 01-14-90\r\n"
             "HUGE.TGZ      66 01-14-90\r\n"
             "LOCKED.ZIP     1 01-14-90\r\n"
             "LISTED.ZIP     1 01-14-90 Listed with its own description\r\n");
  // Most uploads are written in small letters while files.bbs has capitals, so finding them
  // depends on ignoring letter case.
  const std::string folder = "files/new/";
  area.write(areaFile(folder + "typical.zip"),
             makeArchive(ArchiveFormat::zip, {{"WIDGET.EXE", "MZ"}, {"FILE_ID.DIZ", typicalDiz}}));
  area.write(areaFile(folder + "art.7z"),
             makeArchive(ArchiveFormat::sevenZip, {{"FILE_ID.DIZ", boxArtDiz}}));
  area.write(areaFile(folder + "ansi.lzh"), makeLhaArchive({{"FILE_ID.DIZ", ansiDiz}}));
  area.write(areaFile(folder + "unicode.tgz"),
             makeArchive(ArchiveFormat::tarGzip, {{"file_id.diz", utf8Diz}}));
  area.write(areaFile(folder + "sauce.zip"),
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", sauceDiz}}));
  area.write(areaFile(folder + "big.zip"),
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", bigDiz}}));
  area.write(areaFile(folder + "word.zip"),
             makeArchive(ArchiveFormat::storedZip, {{"FILE_ID.DIZ", longWordDiz}}));
  // The s suffix keeps the zero bytes; as a plain C string the header would end before the first
  // of them, after three bytes.
  area.write(areaFile(folder + "old.arj"),
             "\x60\xea\x29\x00\x1e\x07\x01\x00\x10\x00\x02"s + std::string(40, '\0'));
  area.write(areaFile(folder + "empty.zip"), "");
  area.write(areaFile(folder + "notarc.zip"), "Just a text file.\r\n");
  area.write(areaFile(folder + "secret.zip"),
             makeArchive(ArchiveFormat::encryptedZip, {{"FILE_ID.DIZ", "Hidden"}}));
  // The cut keeps the start of the zip, so it is still recognised as an archive and logged as
  // damaged, not as "not an archive".
  area.write(areaFile(folder + "broken.zip"),
             makeArchive(ArchiveFormat::storedZip, {{"FILE_ID.DIZ", "Cut short"}}).substr(0, 50));
  // Its first member unpacks past the 64 MiB allowed for reaching the DIZ.
  area.write(areaFile(folder + "huge.tgz"),
             makeArchive(ArchiveFormat::tarGzip, {{"ZEROS.BIN", std::string(65L << 20, '\0')},
                                                  {"FILE_ID.DIZ", "Never reached"}}));
  area.write(areaFile(folder + "locked.zip"),
             makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "Not to be read"}}));
  // By default permissions() replaces the whole mode, so only writing remains and an ordinary
  // user's read is refused. The log expects that as error 75.
  std::filesystem::permissions(area.at(areaFile(folder + "locked.zip")),
                               std::filesystem::perms::owner_write);
  // On disk, not listed: reported as spelled, in byte order; a host's hidden
  // file is not.
  area.write(areaFile(folder + "Z.ZIP"), "z");
  // Sorts after Z.ZIP because capitals come before small letters in byte order (0x5A before 0x61).
  area.write(areaFile(folder + "a.zip"), "a");
  // Matches the entry LISTED.ZIP apart from letter case, so it must not be reported as unlisted.
  // Its content is no archive, but nothing is logged about that since the entry has its own
  // description.
  area.write(areaFile(folder + "Listed.Zip"), "l");
  area.write(areaFile(folder + ".hidden"), "h");
}

TEST(UploadDescriptions, AsASysopWouldWriteThem) {
  TempDir area;
  writeUploadArea(area, "DZ=YES\r\nCF=YES\r\n");
  LumovRun run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  // Sizes are the K-bytes of files.bbs times 1024, with 0 shown as 1024. The long word fills 45
  // columns on its first line and 46 on the second, ending at columns 78 and 79; its letters from
  // the 92nd on, and "and more", are dropped.
  const std::vector<std::string> listing = {
      "TYPICAL.ZIP     10240  01-14-90  WIDGET 2.1 - the best widget ever ANSI",
      indent + "colour line in yellow Free for all no strings",
      "ART.7Z           2048  01-14-90  " + noDescription,
      "ANSI.LZH         1024  01-14-90  COLOURS by ANSI!",
      "UNICODE.TGZ      3072  01-14-90  \x9a"
      "ber-Tool f\x81r K\x84se \xab price",
      "SAUCE.ZIP        1024  01-14-90  Art pack March 1995",
      "BIG.ZIP          9216  01-14-90  lorem ipsum dolor sit amet lorem ipsum",
      indent + "dolor sit amet lorem ipsum dolor sit amet",
      "WORD.ZIP         1024  01-14-90  " + repeated("Supercalifragilistic", 3).substr(0, 45),
      indent + repeated("Supercalifragilistic", 6).substr(45, 46),
      "OLD.ARJ          4096  01-14-90  " + noDescription,
      "EMPTY.ZIP        1024  01-14-90  " + noDescription,
      "NOTARC.ZIP       1024  01-14-90  " + noDescription,
      "SECRET.ZIP       1024  01-14-90  " + noDescription,
      "BROKEN.ZIP       1024  01-14-90  " + noDescription,
      "HUGE.TGZ        67584  01-14-90  " + noDescription,
      "LOCKED.ZIP       1024  01-14-90  " + noDescription,
      "LISTED.ZIP       1024  01-14-90  Listed with its own description",
  };
  std::string expected;
  for (const std::string& line : listing) {
    // Checks the expected lines themselves; the comparison below then carries the 79-column limit
    // over to the real listing.
    EXPECT_LE(line.size(), 79u) << line;
    expected += line + "\r\n";
  }
  EXPECT_EQ(area.read(areaFile("PD/dir1")), expected);
  const std::string in = "NO Readable FILE_ID.DIZ In:  C:\\FILES\\NEW\\";
  const std::string none = "NO Description Found For:  C:\\FILES\\NEW\\";
  // Entries come first, in files.bbs order, then the unlisted files. An upload that cannot be read
  // gets two lines, the reason and then the missing description, whereas art.7z gets only the
  // second.
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")),
            none + "art.7z\r\n" + in + "old.arj (format not read: ARJ)\r\n" + none + "old.arj\r\n" +
                in + "empty.zip (empty file)\r\n" + none + "empty.zip\r\n" + in +
                "notarc.zip (not an archive)\r\n" + none + "notarc.zip\r\n" + in +
                "secret.zip (encrypted)\r\n" + none + "secret.zip\r\n" + in +
                "broken.zip (damaged)\r\n" + none + "broken.zip\r\n" + in +
                "huge.tgz (beyond the limits)\r\n" + none + "huge.tgz\r\n" + in +
                "locked.zip (not readable: error 75)\r\n" + none + "locked.zip\r\n" +
                "NOT Listed In files.bbs:  C:\\FILES\\NEW\\Z.ZIP\r\n"
                "NOT Listed In files.bbs:  C:\\FILES\\NEW\\a.zip\r\n");
}

// Without the keys the same uploads give what they always gave.
TEST(UploadDescriptions, WithoutTheKeysAsBefore) {
  TempDir area;
  writeUploadArea(area, "");
  LumovRun run = runLumov(area, {});
  EXPECT_EQ(run.exitStatus, 0);
  std::string log;
  // Every entry except LISTED.ZIP, in list order and in the small letters the log uses. The exact
  // comparison also shows that no reason for an unreadable upload and no unlisted file is
  // reported.
  for (const char* name : {"typical.zip", "art.7z", "ansi.lzh", "unicode.tgz", "sauce.zip",
                           "big.zip", "word.zip", "old.arj", "empty.zip", "notarc.zip",
                           "secret.zip", "broken.zip", "huge.tgz", "locked.zip"}) {
    log += "NO Description Found For:  C:\\FILES\\NEW\\"s + name + "\r\n";
  }
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), log);
  const std::string listing = area.read(areaFile("PD/dir1"));
  // Compares just the first line: 33 columns before the description, the description, and two
  // bytes for CR LF.
  EXPECT_EQ(listing.substr(0, 33 + noDescription.size() + 2),
            "TYPICAL.ZIP     10240  01-14-90  " + noDescription + "\r\n");
}

// A sysop writes the keys with a trailing blank or in small letters; only YES
// (blanks around it and letter case aside) turns them on.
TEST(UploadDescriptions, KeysAsASysopTypesThem) {
  // Each case switches both keys the same way. Blanks after the equals sign or after the value do
  // no harm, but "DZ = YES", with a blank before the equals sign, stays off.
  const struct {
    const char* settings;
    bool on;
  } cases[] = {
      {"DZ=YES \r\nCF=YES  \r\n", true}, {"dz=yes\r\ncf=  Yes\r\n", true},
      {"DZ=YES\r\nCF=YES\r\n", true},    {"DZ=ON\r\nCF=TRUE\r\n", false},
      {"DZ = YES\r\nCF=Y\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    TempDir area;
    area.write(areaFile("GT/lv.cnf"), "ND=1\r\nPD=C:\\PD\r\n"s + c.settings);
    area.write(areaFile("GT/gt.cnf"), standardColours);
    area.write(areaFile("GT/gtdir.bbs"), "1 C:\\FILES\\NEW New uploads\r\n");
    area.makeDirectory(areaFile("PD"));
    area.write(areaFile("files/new/files.bbs"), "TYPICAL.ZIP   10 01-14-90\r\n");
    area.write(areaFile("files/new/typical.zip"),
               makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "The widget"}}));
    area.write(areaFile("files/new/extra.zip"), "x");
    LumovRun run = runLumov(area, {});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(area.read(areaFile("PD/dir1")), "TYPICAL.ZIP     10240  01-14-90  "s +
                                                  (c.on ? "The widget" : noDescription) + "\r\n");
    // Either state leaves exactly one line. With the keys on, typical.zip has its description and
    // only extra.zip is reported; with them off, only the missing description is.
    EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")),
              c.on ? "NOT Listed In files.bbs:  C:\\FILES\\NEW\\extra.zip\r\n"
                   : "NO Description Found For:  C:\\FILES\\NEW\\typical.zip\r\n");
  }
}

}  // namespace

}  // namespace lumov
