// Hostile input for every reader of a whole run: lv.cnf, gt.cnf, gtdir.bbs,
// files.bbs and the command line each get empty files, a lone byte 26, binary
// garbage, bytes 0 everywhere, a line of 10 MB, a million lines, CR-only and
// LF-only line ends, and numbers at the edges of single precision. Each run ends
// with the result its reader gives such input, within the run's time limit, and
// every listing is either whole or as it was. The keyboard gets bytes that are
// no key and sequences cut short, on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/cp437.h"
#include "foundation/files.h"
#include "listing/listing_entry.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/repeated_text.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

const std::string oldListing = "old listing\r\n";
// Expected listings that are not spelt out: both listings as they were, or
// directory 1 converted as the program's own parts convert it in process.
const std::string unchanged = "<unchanged>";
const std::string converted = "<converted>";
constexpr std::int64_t tenMegabytes = std::int64_t{10} * 1024 * 1024;
constexpr std::int64_t aMillion = 1000000;

// Bytes from a fixed seed, so that every run of the test sees the same garbage.
std::string garbage(std::size_t size, unsigned char lowest, unsigned char highest) {
  std::string bytes;
  std::uint32_t state = 12345;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    unsigned char c = static_cast<unsigned char>(state >> 16);
    if (c < lowest || c > highest || c == 26) continue;
    bytes += static_cast<char>(c);
  }
  return bytes;
}

// High bytes with line ends and bytes 0 among them: no line of it starts with
// a letter, a digit or "=", nor is a key.
std::string highGarbage() {
  std::string bytes = garbage(65536, 128, 255);
  for (std::size_t i = 97; i < bytes.size(); i += 97) bytes[i] = "\r\n\0"[i % 3];
  return bytes;
}

// A byte 0 after every byte of each line, none between CR and LF.
std::string withZeros(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c != '\r' && c != '\n') out += '\0';
  }
  return out;
}

std::string crOnly(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text.compare(i, 2, "\r\n") == 0) ++i;
  }
  return out;
}

std::string lfOnly(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) continue;
    out += text[i];
  }
  return out;
}

// Each CR LF as LF CR.
std::string lfCr(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += "\n\r";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The CR LF line ends as LF, CR LF and CR in turn, as an edited file may hold them.
std::string mixedLineEnds(std::string text) {
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::string out;
  int next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += ends[next++ % 3];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

const std::string standardDirectories =
    "; GT Power download directories\r\n1 C:\\FILES\\ONE Utilities\r\n2 C:\\FILES\\TWO Games\r\n";
const std::string standardFilesOne =
    " --- Utilities ---\r\nDEMO.ZIP      10 01-14-90 A demo program\r\n";

enum class Reader { settings, colours, directories, descriptions, commandLine };

struct BadInput {
  const char* name;
  Reader reader;
  std::string input;  // the file's bytes, or the argument
  int exitStatus;
  std::string failure;  // standard error after "lumov: ", "" for none
  std::string dir1;     // the listings afterwards
  std::string dir2 = standardDir2;
};

BadInput normal(const char* name, Reader reader, std::string input, std::string dir1 = standardDir1,
                std::string dir2 = standardDir2) {
  return {name, reader, std::move(input), 0, "", std::move(dir1), std::move(dir2)};
}

BadInput failing(const char* name, Reader reader, std::string input, int exitStatus,
                 std::string failure) {
  return {name, reader, std::move(input), exitStatus, std::move(failure), unchanged, unchanged};
}

const std::string code249 = "Prodoor Path is missing -----> (  )..........[Error = 249]";
const std::string code254 = "The # of Directories is less than ONE ( ?!? )...[Error = 254]";
// The report begun cannot show its banner, and ends at once.
const std::string colourFailure =
    "Unknown Error !...........[Dos Error= 5]\nlumov: Lumov stopped: run-time error 5 in setColour";

std::string code252(const std::string& passed, const std::string& count) {
  return "Dir's Passed =" + passed + " and GTdir.bbs has " + count + "...[Error = 252]";
}

std::vector<BadInput> badInputs() {
  const std::string settings = standardSettings;
  const std::string colours = standardColours;
  const std::string longLine =
      "BIG.ZIP       10 01-14-90 " + std::string(20, 'x') + " " + std::string(tenMegabytes, 'y');
  const std::string oneLineEntry = "DEMO.ZIP        10240  01-14-90  A demo program\r\n";
  return {
      // lv.cnf
      failing("lv.cnf empty", Reader::settings, "", 249, code249),
      failing("lv.cnf only a byte 26", Reader::settings, "\x1a", 249, code249),
      failing("lv.cnf a byte 26 first", Reader::settings, "\x1a" + settings, 249, code249),
      normal("lv.cnf garbage, then the settings", Reader::settings,
             highGarbage() + "\r\n" + settings),
      normal("lv.cnf with bytes 0", Reader::settings, withZeros(settings)),
      normal("lv.cnf a CP line of 10 MB", Reader::settings,
             settings + "CP=" + std::string(tenMegabytes, 'c') + "\r\n", standardDir1,
             "NODESC.ARC       2560  02-03-91 *" + std::string(45, 'c') + "\r\n"),
      normal("lv.cnf a million lines", Reader::settings, repeated("XX=1\r\n", aMillion) + settings),
      normal("lv.cnf CR only", Reader::settings, crOnly(settings)),
      // As the host's own tools write them.
      normal("lv.cnf LF only", Reader::settings, lfOnly(settings)),
      normal("lv.cnf line ends mixed", Reader::settings, mixedLineEnds(settings)),
      failing("ND=1E99", Reader::settings, "ND=1E99\r\nPD=C:\\PD\r\n", 252,
              code252(" 3.402823E+38", " 2")),
      failing("ND=-0", Reader::settings, "ND=-0\r\nPD=C:\\PD\r\n", 254, code254),
      failing("ND=.5e-50", Reader::settings, "ND=.5e-50\r\nPD=C:\\PD\r\n", 254, code254),
      failing("ND=1D3", Reader::settings, "ND=1D3\r\nPD=C:\\PD\r\n", 252, code252(" 1000", " 2")),
      failing("ND=16777217", Reader::settings, "ND=16777217\r\nPD=C:\\PD\r\n", 252,
              code252(" 1.677722E+07", " 2")),

      // gt.cnf: a colour file without colours draws black on black, and runs.
      normal("gt.cnf empty", Reader::colours, ""),
      normal("gt.cnf only a byte 26", Reader::colours, "\x1a"),
      normal("gt.cnf a byte 26 first", Reader::colours, "\x1a" + colours),
      normal("gt.cnf garbage", Reader::colours, highGarbage()),
      normal("gt.cnf with bytes 0", Reader::colours, withZeros(colours)),
      normal("gt.cnf a line of 10 MB", Reader::colours,
             "; " + std::string(tenMegabytes, 'g') + "\r\n" + colours),
      normal("gt.cnf a million lines", Reader::colours,
             repeated("; colour\r\n", aMillion) + colours),
      normal("gt.cnf CR only", Reader::colours, crOnly(colours)),
      normal("gt.cnf LF only", Reader::colours, lfOnly(colours)),
      failing("FG=1E99", Reader::colours, "FG=1E99\r\n", 5, colourFailure),
      normal("FG=-0", Reader::colours, "FG=-0\r\n"),
      normal("FG=.5e-50", Reader::colours, "FG=.5e-50\r\n"),
      failing("FG=1D3", Reader::colours, "FG=1D3\r\n", 5, colourFailure),
      failing("FG=16777217", Reader::colours, "FG=16777217\r\n", 5, colourFailure),

      // gtdir.bbs
      failing("gtdir.bbs empty", Reader::directories, "", 252, code252(" 2", " 0")),
      failing("gtdir.bbs only a byte 26", Reader::directories, "\x1a", 252, code252(" 2", " 0")),
      failing("gtdir.bbs a byte 26 first", Reader::directories, "\x1a" + standardDirectories, 252,
              code252(" 2", " 0")),
      normal("gtdir.bbs garbage, then the directories", Reader::directories,
             highGarbage() + "\r\n" + standardDirectories),
      normal("gtdir.bbs with bytes 0", Reader::directories, withZeros(standardDirectories)),
      normal("gtdir.bbs a line of 10 MB", Reader::directories,
             "1 C:\\FILES\\ONE " + std::string(tenMegabytes, 'd') + "\r\n2 C:\\FILES\\TWO\r\n"),
      normal("gtdir.bbs a million lines", Reader::directories,
             repeated("; directory\r\n", aMillion) + standardDirectories),
      normal("gtdir.bbs CR only", Reader::directories, crOnly(standardDirectories)),
      normal("gtdir.bbs LF only", Reader::directories, lfOnly(standardDirectories)),
      normal("gtdir.bbs line ends mixed", Reader::directories, mixedLineEnds(standardDirectories)),

      // files.bbs of directory 1
      normal("files.bbs empty", Reader::descriptions, "", ""),
      normal("files.bbs only a byte 26", Reader::descriptions, "\x1a", ""),
      normal("files.bbs a byte 26 first", Reader::descriptions, "\x1a" + standardFilesOne, ""),
      normal("files.bbs garbage", Reader::descriptions, highGarbage(), converted),
      normal("files.bbs printable garbage", Reader::descriptions, garbage(65536, 9, 127),
             converted),
      normal("files.bbs bytes 0 only", Reader::descriptions, std::string(1000, '\0'), "\r\n"),
      normal("files.bbs with bytes 0", Reader::descriptions, withZeros(standardFilesOne)),
      normal("files.bbs a line of 10 MB", Reader::descriptions, longLine,
             "BIG.ZIP         10240  01-14-90  " + std::string(20, 'x') + "\r\n" +
                 std::string(32, ' ') + " " + std::string(tenMegabytes, 'y') + "\r\n"),
      normal("files.bbs a million lines", Reader::descriptions,
             repeated("X\r\n", aMillion) + "DEMO.ZIP      10 01-14-90 A demo program\r\n",
             repeated("X\r\n", aMillion) + oneLineEntry),
      normal("files.bbs CR only", Reader::descriptions, crOnly(standardFilesOne)),
      normal("files.bbs LF only", Reader::descriptions, lfOnly(standardFilesOne)),
      // LF CR is two line ends: each line is followed by an empty one.
      normal("files.bbs LF CR", Reader::descriptions, lfCr(standardFilesOne),
             " --- Utilities ---\r\n\r\nDEMO.ZIP        10240  01-14-90  A demo program\r\n\r\n"),
      normal("files.bbs sizes", Reader::descriptions,
             "ONE.ZIP      1D3 01-14-90 x\r\nTWO.ZIP      -0  01-14-90 x\r\n"
             "TRE.ZIP      1E9 01-14-90 x\r\nFOR.ZIP      .5e 01-14-90 x\r\n",
             "ONE.ZIP       1024000  01-14-90  x\r\nTWO.ZIP          1024  01-14-90  x\r\n"
             "TRE.ZIP      %1.024E+12  01-14-90  x\r\nFOR.ZIP          1024  01-14-90  x\r\n"),

      // The command line
      failing("an argument of 100 KB", Reader::commandLine, "/x" + garbage(100000, 33, 255), 250,
              "<token>"),
      normal("/H with bytes that are no UTF-8", Reader::commandLine, "/H\xff\xfe\xc3", unchanged,
             unchanged),
      failing("/Q1E99", Reader::commandLine, "/Q1E99", 240,
              "QUICK parameter is Greater than Total directories ...[Error = 240]"),
      failing("/Q1D3", Reader::commandLine, "/Q1D3", 240,
              "QUICK parameter is Greater than Total directories ...[Error = 240]"),
      failing("/Q16777217", Reader::commandLine, "/Q16777217", 240,
              "QUICK parameter is Greater than Total directories ...[Error = 240]"),
  };
}

// Directory 1's listing as the program's parts make it in process.
std::string convertedInProcess(const std::string& filesBbs) {
  useTestHost();
  TempDir scratch;
  scratch.write("files.bbs", filesBbs);
  TextFile input = openForInput(scratch.at("files.bbs"));
  TextFile listing = openForReplacement(scratch.at("dir1"));
  ListingEntry entry;
  while (!atEnd(input)) {
    const std::string line = readLine(input);
    if (!isEntryLine(line)) {
      writePassThroughLine(listing, line);
      continue;
    }
    parseEntry(line, "--} Lumov v4.4 Reports: - DESC Not Found -", entry);
    writeListingEntry(listing, entry);
  }
  closeFile(input);
  closeFile(listing);
  return scratch.read("dir1");
}

TEST(BadInput, EachReaderGivesItsResult) {
  for (const BadInput& test : badInputs()) {
    SCOPED_TRACE(test.name);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("files/one/files.bbs"), standardFilesOne);
    area.write(areaFile("PD/DIR1"), oldListing);
    LumovInvocation invocation;
    switch (test.reader) {
      case Reader::settings:
        area.write(areaFile("GT/lv.cnf"), test.input);
        break;
      case Reader::colours:
        area.write(areaFile("GT/gt.cnf"), test.input);
        break;
      case Reader::directories:
        area.write(areaFile("GT/gtdir.bbs"), test.input);
        break;
      case Reader::descriptions:
        area.write(areaFile("files/one/files.bbs"), test.input);
        break;
      case Reader::commandLine:
        invocation.arguments = {test.input};
        break;
    }

    LumovRun run = runLumov(area, invocation);

    EXPECT_EQ(run.exitStatus, test.exitStatus);
    if (test.failure == "<token>") {
      std::string token = test.input;
      for (char& c : token) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      EXPECT_EQ(run.errors, "lumov: " +
                                textToUtf8("Unknown Parameter Passed ------>  (( " + token +
                                           " ))..........[Error = 250]") +
                                " (lumov --help shows the usage)\n");
    } else {
      EXPECT_EQ(run.errors, test.failure.empty() ? "" : "lumov: " + test.failure + "\n");
    }
    const std::string dir1 = area.read(areaFile("PD/DIR1"));
    if (test.dir1 == unchanged) {
      EXPECT_EQ(dir1, oldListing);
      EXPECT_EQ(treeContents(area.at(areaFile("PD"))).size(), 1u);
      continue;
    }
    const std::string expected =
        test.dir1 == converted ? convertedInProcess(test.input) : test.dir1;
    EXPECT_TRUE(dir1 == expected) << "dir1 of " << dir1.size()
                                  << " bytes differs: " << dir1.substr(0, 200);
    EXPECT_EQ(area.read(areaFile("PD/dir2")), test.dir2);
    if (test.reader == Reader::descriptions) {
      EXPECT_TRUE(dir1 == convertedInProcess(test.input)) << "not as converted in process";
    }
  }
}

std::int64_t nowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The terminal sends, at the two key waits of the help screens, a character cut
// off after its first UTF-8 byte and an escape sequence cut off after its
// parameters: each ends its wait as one key, and the run ends normally with the
// terminal given back.
TEST(BadInput, KeysCutShortOnATerminal) {
  TempDir area;
  area.write("GT/lv.cnf", "ND=1\r\nPD=C:\\PD\r\n");
  area.write("GT/gt.cnf", standardColours);
  area.makeDirectory("PD");
  std::vector<std::string> strings = {LUMOV_EXECUTABLE,
                                      "/H",
                                      "TERM=xterm",
                                      "NO_COLOR=1",
                                      "GTPATH=C:\\GT",
                                      "LUMOV_DRIVE_C=" + area.path(),
                                      "LUMOV_SCREEN_LOG=" + area.at("screen.log")};
  std::vector<char*> argv = {strings[0].data(), strings[1].data(), nullptr};
  std::vector<char*> envp;
  for (std::size_t i = 2; i < strings.size(); ++i) envp.push_back(strings[i].data());
  envp.push_back(nullptr);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) signal(s, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  std::string output;
  int status = 0;
  bool ended = false;
  auto pump = [&](int milliseconds) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, milliseconds) > 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
  };
  auto waitFor = [&](const std::string& text) {
    std::int64_t deadline = nowMilliseconds() + 10000;
    while (output.find(text) == std::string::npos && !ended && nowMilliseconds() < deadline) {
      pump(20);
    }
    return output.find(text) != std::string::npos;
  };
  auto send = [&](const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };

  ASSERT_TRUE(waitFor("[ Syntax Guide ]")) << output;
  send("\xe2\x82");  // the first two bytes of a three-byte character
  ASSERT_TRUE(waitFor("an example of the format of the lv.cnf file")) << output;
  std::int64_t quiet = nowMilliseconds() + 300;
  while (nowMilliseconds() < quiet && !ended) pump(20);
  EXPECT_FALSE(ended) << "the cut-off character counted as more than one key";
  send("\x1b[1;5");  // a cursor key's sequence without its final byte
  std::int64_t deadline = nowMilliseconds() + 10000;
  while (!ended && nowMilliseconds() < deadline) pump(20);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the run did not end after its second key";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  close(slave);
  close(master);
}

}  // namespace

}  // namespace lumov
