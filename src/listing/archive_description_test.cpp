/*
 * Feeds archives, most of them built in memory, to readArchiveDescription and compares the
 * outcome, the bytes and the reason that come back. The fixture puts a disk held in memory in
 * place of the real one. Its search helper stores the archive under one fixed name, clears the
 * read counter, makes the call and checks that no file stayed open. The counter keeps its value
 * afterwards, so a test can ask how much the last search read from the disk. The host's own files
 * serve only for the decoy manifest and programs and for the stored fuzz inputs.
 */
#include "listing/archive_description.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "support/archive_builder.h"
#include "support/memory_disk.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

using namespace std::string_literals;

const std::string uploadName = "A:\\UPLOAD";
// The bytes must come back exactly, CR LF included. Limits also relies on the first six being
// "Widget".
const std::string diz = "Widget 2.0\r\nThe best widget, ever.\r\n";

// Counts what is read, and fails reads past a point when asked to.
struct CountingDisk : MemoryDisk {
  // Bytes delivered since the last search began; a direct call of readArchiveDescription adds to
  // the old count.
  std::int64_t bytesRead = 0;
  std::int64_t failAfter = -1;  // bytes; -1: never
  std::int64_t read(int descriptor, char* buffer, std::int64_t size) override {
    // The test is on the size asked for, not on what the file holds. The archive reader asks for
    // blocks of 16 KiB, so with failAfter at 10 the first read already fails (0 + 16384 > 10),
    // however short the file.
    if (failAfter >= 0 && bytesRead + size > failAfter) raiseRunTimeError(57, "");
    std::int64_t count = MemoryDisk::read(descriptor, buffer, size);
    bytesRead += count;
    return count;
  }
};

class ArchiveDescriptionTest : public testing::Test {
 protected:
  // readArchiveDescription takes no disk as an argument but asks disk() for it, so this one must
  // be in place before the first search.
  void SetUp() override { setDisk(memory); }

  ArchiveDescription search(const std::string& archive, const ArchiveLimits& limits = {}) {
    memory.files[uploadName] = archive;
    // Besides giving each search its own count, this restarts the distance to failAfter, which is
    // measured from the same counter.
    memory.bytesRead = 0;
    ArchiveDescription result = readArchiveDescription(uploadName, limits);
    // Checked after each search, so the failing paths are held to closing the file as well as the
    // successful ones.
    EXPECT_EQ(memory.openCount(), 0);
    return result;
  }

  CountingDisk memory;
};

// The fixed seed gives the same bytes on every run. Random bytes hardly compress, so an archive of
// them stays about as large as its contents.
std::string randomBytes(std::size_t count) {
  std::mt19937 generator(20240601);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

// The names run from FILE0.TXT and never match a description member, so filler(99) puts whatever
// is added next in the 100th place.
std::vector<ArchiveMember> filler(int count) {
  std::vector<ArchiveMember> members;
  for (int i = 0; i < count; ++i) members.push_back({"FILE" + std::to_string(i) + ".TXT", "x"});
  return members;
}

std::vector<ArchiveMember> plus(std::vector<ArchiveMember> members, const ArchiveMember& last) {
  members.push_back(last);
  return members;
}

// Turns the outcome into a word so that a failed comparison prints "found" or "none" instead of a
// bare enum value.
std::string outcomeName(DescriptionSearch outcome) {
  switch (outcome) {
    case DescriptionSearch::found:
      return "found";
    case DescriptionSearch::none:
      return "none";
    case DescriptionSearch::unreadable:
      return "unreadable";
  }
  return "?";
}

// Only leading "./" pairs are dropped and only the letters A to Z are folded. The name with the
// byte 0xC9 has the same 11 characters as the real one, so it is the comparison of letters that
// refuses it, not the length.
TEST(DescriptionMember, Names) {
  const struct {
    std::string path;
    bool taken;
  } cases[] = {
      {"FILE_ID.DIZ", true},
      {"file_id.diz", true},
      {"File_Id.Diz", true},
      {"DESC.SDI", true},
      {"desc.sdi", true},
      {"./FILE_ID.DIZ", true},
      {"././desc.sdi", true},
      {"docs/FILE_ID.DIZ", false},
      {"DOCS\\FILE_ID.DIZ", false},
      {"/FILE_ID.DIZ", false},
      {"FILE_ID.DIZ/", false},
      {"FILE_ID.DIZ ", false},
      {"FILE_ID.DI", false},
      {"XFILE_ID.DIZ", false},
      {"FILE_ID.TXT", false},
      {"", false},
      {"FILE\xc9"
       "ID.DIZ",
       false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    EXPECT_EQ(isDescriptionMember(test.path), test.taken);
  }
}

TEST_F(ArchiveDescriptionTest, FormatsAndMembers) {
  // The default limit of 8192 bytes falls in the second half: 5000 times 'a', then 3192 times 'b'.
  // A cut at the wrong place, or a first piece returned twice, would therefore show.
  const std::string big = std::string(5000, 'a') + std::string(5000, 'b');
  const struct {
    const char* name;
    std::string archive;
    DescriptionSearch outcome;
    std::string bytes;
  } cases[] = {
      {"zip", makeArchive(ArchiveFormat::zip, {{"README.TXT", "read me"}, {"FILE_ID.DIZ", diz}}),
       DescriptionSearch::found, diz},
      {"stored zip", makeArchive(ArchiveFormat::storedZip, {{"file_id.diz", diz}}),
       DescriptionSearch::found, diz},
      {"7z", makeArchive(ArchiveFormat::sevenZip, {{"PROG.EXE", "MZ"}, {"desc.sdi", diz}}),
       DescriptionSearch::found, diz},
      {"tar", makeArchive(ArchiveFormat::tar, {{"./FILE_ID.DIZ", diz}}), DescriptionSearch::found,
       diz},
      {"tar.gz", makeArchive(ArchiveFormat::tarGzip, {{"src/", ""}, {"File_Id.Diz", diz}}),
       DescriptionSearch::found, diz},
      {"tar.bz2", makeArchive(ArchiveFormat::tarBzip2, {{"DESC.SDI", diz}}),
       DescriptionSearch::found, diz},
      {"LHA", makeLhaArchive({{"WIDGET.EXE", "MZ\x90"}, {"desc.sdi", diz}}),
       DescriptionSearch::found, diz},
      {"the first of two",
       makeArchive(ArchiveFormat::zip, {{"DESC.SDI", "one"}, {"FILE_ID.DIZ", "two"}}),
       DescriptionSearch::found, "one"},
      {"an empty member", makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", ""}}),
       DescriptionSearch::found, ""},
      {"over 8 KiB, cut", makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", big}}),
       DescriptionSearch::found, big.substr(0, 8192)},
      {"over 8 KiB in LHA", makeLhaArchive({{"FILE_ID.DIZ", big}}), DescriptionSearch::found,
       big.substr(0, 8192)},
      {"the 100th member", makeArchive(ArchiveFormat::zip, plus(filler(99), {"FILE_ID.DIZ", diz})),
       DescriptionSearch::found, diz},
      {"the 101st member", makeArchive(ArchiveFormat::zip, plus(filler(100), {"FILE_ID.DIZ", diz})),
       DescriptionSearch::none, ""},
      {"no description member", makeArchive(ArchiveFormat::tarGzip, {{"README.TXT", diz}}),
       DescriptionSearch::none, ""},
      {"in a subdirectory only",
       makeArchive(ArchiveFormat::zip, {{"docs/", ""}, {"docs/FILE_ID.DIZ", diz}}),
       DescriptionSearch::none, ""},
      {"a directory of that name", makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ/", ""}}),
       DescriptionSearch::none, ""},
      {"LHA without one", makeLhaArchive({{"README.TXT", diz}}), DescriptionSearch::none, ""},
      {"an empty zip", makeArchive(ArchiveFormat::zip, {}), DescriptionSearch::none, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ArchiveDescription result = search(test.archive);
    // Outcome and bytes are compared apart because an empty description member is "found" with no
    // bytes, while an archive without one is "none" with no bytes. The 101st member also gives
    // "none": running out of members to examine is not an error.
    EXPECT_EQ(outcomeName(result.outcome), outcomeName(test.outcome));
    EXPECT_EQ(result.bytes, test.bytes);
  }
}

// Why: the reason is logged with the file's name.
std::string reasonOf(const ArchiveDescription& description) {
  // These are EXPECT checks because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one.
  EXPECT_EQ(outcomeName(description.outcome), "unreadable");
  EXPECT_EQ(description.bytes, "");
  return description.unreadableReason;
}

TEST_F(ArchiveDescriptionTest, WhatCannotBeRead) {
  const std::string zip = makeArchive(ArchiveFormat::storedZip, {{"FILE_ID.DIZ", diz}});
  // The deflated data starts after the local header, its name and its extra field.
  std::string flipped = makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", randomBytes(2000)}});
  // A zip local header has 30 fixed bytes, then the name (11 here), then an extra field whose
  // length is in bytes 28 and 29, low byte first. With 0x1C and 0x00 there, the data would start
  // at 30 + 11 + 28 = 69. The casts keep a byte above 127 from counting as negative.
  const std::size_t data = 30 + 11 + static_cast<unsigned char>(flipped[28]) +
                           256 * static_cast<unsigned char>(flipped[29]);
  // Inverting every bit makes sure that each of the 20 bytes changes. The headers stay whole, so
  // the file is still taken for a zip and the failure comes from reading the member. The 2000
  // random bytes keep the range well inside the data.
  for (std::size_t i = data + 4; i < data + 24; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  // Bytes 2 and 3 give a header size of 0x29 + 256 * 0 = 41, within the 2600 allowed. The case
  // "header too large" has 0x0B in byte 3, which makes 41 + 256 * 11 = 2857. The explicit length
  // of 11 keeps the zero bytes in the string.
  const std::string arj =
      std::string("\x60\xea\x29\x00\x1e\x07\x01\x00\x10\x00\x02", 11) + std::string(40, '\0');
  // The name fills offsets 2 to 11 and the zero at 12 ends it, as the signature check wants. With
  // the 13 letters of "name too long" the scan reaches offset 15, its bound, and the mark is
  // refused.
  const std::string arc = std::string("\x1a\x08WIDGET.EXE\0\0\0", 15) + std::string(40, 'x');
  // The text is 17 characters; 0x1A and two zeros bring it to 20, the offset where the magic
  // number is looked for.
  const std::string zoo = "ZOO 2.10 Archive.\x1a\0\0\xdc\xa7\xc4\xfd"s + std::string(40, '\0');
  const struct {
    const char* name;
    std::string archive;
    std::string reason;
  } cases[] = {
      {"text, no archive", "Just a text file.\r\n", "not an archive"},
      {"an empty file", "", "empty file"},
      {"one byte 0", std::string(1, '\0'), "not an archive"},
      {"ARJ", arj, "format not read: ARJ"},
      {"ARC", arc, "format not read: ARC"},
      {"PAK", "\x1a\x0bREADME.TXT\0"s + std::string(30, 'x'), "format not read: ARC"},
      {"ZOO", zoo, "format not read: ZOO"},
      {"ARJ mark, no header", "\x60\xea", "not an archive"},
      {"ARJ mark, header too large", "\x60\xea\x29\x0b" + std::string(40, 'x'), "not an archive"},
      {"ARC mark, no name", "\x1a\x02\0"s + std::string(40, 'x'), "not an archive"},
      {"ARC mark, name too long", "\x1a\x02" + std::string(13, 'N') + '\0', "not an archive"},
      {"truncated in the member", zip.substr(0, 50), "damaged"},
      {"truncated in the header", zip.substr(0, 20), "damaged"},
      {"deflated data damaged", flipped, "damaged"},
      {"encrypted", makeArchive(ArchiveFormat::encryptedZip, {{"FILE_ID.DIZ", diz}}), "encrypted"},
      {"two compression layers", makeArchive(ArchiveFormat::tarGzipBzip2, {{"FILE_ID.DIZ", diz}}),
       "beyond the limits"},
      {"LHA truncated", makeLhaArchive({{"FILE_ID.DIZ", diz}}).substr(0, 40), "damaged"},
      {"tar.gz truncated",
       makeArchive(ArchiveFormat::tarGzip, {{"FILE_ID.DIZ", diz}}).substr(0, 30), "damaged"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(reasonOf(search(test.archive)), test.reason);
  }

  // A manifest naming a file of this host is no archive: the file is never read.
  TempDir host;
  // The text is 9 bytes long, as the manifest's size=9 says. A reader that followed contents=
  // would thus have a complete description to return, and reasonOf would report it.
  host.write("secret", "host text");
  ArchiveDescription manifest =
      search("#mtree\n./FILE_ID.DIZ type=file size=9 contents=" + host.at("secret") + "\n");
  EXPECT_EQ(reasonOf(manifest), "not an archive");

  // A file that is not there, or that the disk fails to read.
  memory.files.erase(uploadName);
  // Called directly, since search would store the file again under the name just erased.
  EXPECT_EQ(reasonOf(readArchiveDescription(uploadName)), "not readable: error 53");
  // It stays set for every later search in this test, so the cases of a failing disk come last.
  memory.failAfter = 10;
  EXPECT_EQ(reasonOf(search(zip)), "not readable: error 57");
  // The first read fails before the file's head is kept, and a disk failure is reported ahead of
  // any signature, so the ARJ mark plays no part here.
  EXPECT_EQ(reasonOf(search(arj)), "not readable: error 57");
  EXPECT_EQ(memory.openCount(), 0);
}

// Compressions that libarchive would hand to another program (lrzip, grzip,
// and lzop where it was built without its library) are not enabled: such a
// program, if there is one, never runs, and the file is no archive read here.
#ifndef _WIN32  // the programs are shell scripts
TEST_F(ArchiveDescriptionTest, NoOtherProgramRuns) {
  TempDir programs;
  for (const char* name : {"lrzip", "grzip", "lzop"}) {
    programs.write(name, "#!/bin/sh\ntouch \"" + programs.at("ran") + "\"\ncat >/dev/null\n");
    std::filesystem::permissions(programs.at(name), std::filesystem::perms::owner_all);
  }
  const char* oldPath = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string keptPath = oldPath ? oldPath : "";
  setenv("PATH", programs.path().c_str(), 1);
  // The s suffix keeps the zero bytes of the mark; as a plain C string it would end after "LRZI".
  const std::string lrzip = "LRZI\x00\x06"s + std::string(40, '\x01');
  const std::string grzip = "GRZipII\x00\x02\x04:)"s + std::string(40, '\x01');
  const std::string lrzipReason = reasonOf(search(lrzip));
  const std::string grzipReason = reasonOf(search(grzip));
  setenv("PATH", keptPath.c_str(), 1);
  EXPECT_EQ(lrzipReason, "not an archive");
  EXPECT_EQ(grzipReason, "not an archive");
  EXPECT_FALSE(programs.exists("ran"));
}
#endif

// Members passed are skipped by seeking where the format allows: a large
// first member costs no reading.
TEST_F(ArchiveDescriptionTest, SkipsBySeeking) {
  // At 10 MiB this is more than the 4 MiB one archive may read, so a member read instead of
  // skipped would end in "beyond the limits".
  const std::string large = randomBytes(10 * 1024 * 1024);
  for (ArchiveFormat format : {ArchiveFormat::storedZip, ArchiveFormat::tar}) {
    ArchiveDescription result =
        search(makeArchive(format, {{"DATA.BIN", large}, {"FILE_ID.DIZ", diz}}));
    EXPECT_EQ(outcomeName(result.outcome), "found");
    EXPECT_EQ(result.bytes, diz);
    EXPECT_LT(memory.bytesRead, 256 * 1024);
  }
  ArchiveDescription result = search(makeLhaArchive({{"DATA.BIN", large}, {"FILE_ID.DIZ", diz}}));
  EXPECT_EQ(result.bytes, diz);
  EXPECT_LT(memory.bytesRead, 256 * 1024);
}

TEST_F(ArchiveDescriptionTest, Limits) {
  // Incompressible: reaching the description reads the whole first member.
  const std::string packed = makeArchive(
      ArchiveFormat::tarGzip, {{"DATA.BIN", randomBytes(512 * 1024)}, {"FILE_ID.DIZ", diz}});
  // Highly compressible: little to read, much to unpack.
  const std::string bomb =
      makeArchive(ArchiveFormat::tarGzip,
                  {{"ZEROS.BIN", std::string(16 * 1024 * 1024, '\0')}, {"FILE_ID.DIZ", diz}});

  // A solid 7z unpacks what comes before the description.
  const std::string solid =
      makeArchive(ArchiveFormat::sevenZip,
                  {{"ZEROS.BIN", std::string(2 * 1024 * 1024, '\0')}, {"FILE_ID.DIZ", diz}});

  // With the default limits all three are found, so each refusal below is due to the one limit
  // that was lowered.
  EXPECT_EQ(search(packed).bytes, diz);
  EXPECT_EQ(search(bomb).bytes, diz);
  EXPECT_EQ(search(solid).bytes, diz);

  ArchiveLimits fewBytes;
  fewBytes.archiveBytes = 256 * 1024;
  EXPECT_EQ(reasonOf(search(packed, fewBytes)), "beyond the limits");
  // The count may equal the limit but not pass it: the last block is cut to the room left, and
  // with none left the search stops.
  EXPECT_LE(memory.bytesRead, fewBytes.archiveBytes);

  ArchiveLimits littleUnpacking;
  littleUnpacking.unpackedBytes = 1024 * 1024;
  EXPECT_EQ(reasonOf(search(bomb, littleUnpacking)), "beyond the limits");
  EXPECT_LT(memory.bytesRead, 64 * 1024);
  // A 7z has no compression layer around it that could be counted. Here the limit is reached by
  // reading the first member through: its 2 MiB are added up piece by piece until they pass 1 MiB.
  EXPECT_EQ(reasonOf(search(solid, littleUnpacking)), "beyond the limits");

  ArchiveLimits noTime;
  noTime.time = std::chrono::milliseconds(0);
  // The deadline is then the moment the search starts, and a clock that equals it already counts
  // as late, so the first slice is refused.
  EXPECT_EQ(reasonOf(search(packed, noTime)), "beyond the limits");

  ArchiveLimits fewMembers;
  fewMembers.members = 1;
  // Only the header of DATA.BIN is examined. Reaching the member limit gives "none", not
  // "unreadable".
  EXPECT_EQ(outcomeName(search(packed, fewMembers).outcome), "none");
  ArchiveLimits shortRead;
  shortRead.descriptionBytes = 6;
  EXPECT_EQ(search(packed, shortRead).bytes, "Widget");
}

// A bomb with the limits as they are: the unpacking stops at the limit (some
// 80 MiB, a quarter of a second here), far from the 4 GiB it holds, which take
// many seconds to unpack; the bound leaves room for a slow machine.
TEST_F(ArchiveDescriptionTest, BombCostsNoMoreThanTheLimits) {
  const std::string bomb = makeTarBzip2Bomb(4096, {"FILE_ID.DIZ", diz});
  // Far below the limit on bytes read, so that limit cannot be what ends the search.
  ASSERT_LT(bomb.size(), 64u * 1024);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reasonOf(search(bomb)), "beyond the limits");
  // The default time limit of 2 seconds gives the same reason, so the check above holds whichever
  // of the two limits is reached first.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // The same, small enough for the limits: the description is reached.
  EXPECT_EQ(search(makeTarBzip2Bomb(16, {"FILE_ID.DIZ", diz})).bytes, diz);
}

// The fuzz target's seeds and the inputs it once failed on, read as the
// target reads them; the seeds as their names say.
TEST_F(ArchiveDescriptionTest, FuzzSeedsAndFindings) {
  // Must match the corpus folder exactly: a file not listed here stops the test, and a listed one
  // that is missing leaves the final count short.
  const std::map<std::string, DescriptionSearch> seeds = {
      {"7z-sdi.7z", DescriptionSearch::found},
      {"lha-sdi.lzh", DescriptionSearch::found},
      {"tar-diz.tar", DescriptionSearch::found},
      {"tbz-bomb.tar.bz2", DescriptionSearch::found},
      {"tbz-sdi.tar.bz2", DescriptionSearch::found},
      {"text-typical-diz.txt", DescriptionSearch::unreadable},
      {"tgz-diz.tgz", DescriptionSearch::found},
      {"zip-diz.zip", DescriptionSearch::found},
      {"zip-encrypted.zip", DescriptionSearch::unreadable},
      {"zip-many.zip", DescriptionSearch::found},
      {"zip-stored.zip", DescriptionSearch::found},
      {"zip-subdirectory.zip", DescriptionSearch::none},
      {"zip-truncated.zip", DescriptionSearch::unreadable},
      {"zip-typical-diz.zip", DescriptionSearch::found},
  };
  int seen = 0;
  for (const char* folder :
       {"fuzz/corpus/archive_description_fuzzer", "fuzz/regressions/archive_description_fuzzer"}) {
    const std::string path = std::string(LUMOV_SOURCE_DIR) + "/" + folder;
    if (!std::filesystem::is_directory(path)) continue;  // no regression kept yet
    for (const auto& item : std::filesystem::directory_iterator(path)) {
      const std::string name = item.path().filename().string();
      if (name[0] == '.') continue;
      SCOPED_TRACE(name);
      std::ifstream in(item.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      ArchiveDescription result = search(bytes.str());
      // The default limit on description bytes, held for both folders. A regression input has no
      // expected outcome; it only has to be read within this size and leave no file open.
      EXPECT_LE(result.bytes.size(), 8192u);
      auto expected = seeds.find(name);
      if (std::string(folder).find("corpus") != std::string::npos) {
        ASSERT_NE(expected, seeds.end());
        EXPECT_EQ(outcomeName(result.outcome), outcomeName(expected->second));
        ++seen;
      }
    }
  }
  EXPECT_EQ(seen, static_cast<int>(seeds.size()));
}

}  // namespace

}  // namespace lumov
