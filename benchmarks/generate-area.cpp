// Writes a synthetic GT Power file area for the benchmark: the GT Power
// directory with lv.cnf, gt.cnf and gtdir.bbs, the download directories with
// their files.bbs, and an empty ProDoor directory.
//
//   generate-area AREA DIRECTORIES ENTRIES [--messy] [--seed N]
//
// AREA becomes drive C: GT Power in C:\GT, the download directories in
// C:\FILES\Dnnn, ProDoor in C:\PD. Every files.bbs holds ENTRIES file entries
// in the fixed columns GT Power writes, with about one free line (heading,
// separator, empty line) for every nine entries. The same seed gives the same
// bytes.
//
// Clean profile: every entry has a description; about 30 % of them are longer
// than 45 characters, a tenth of those without a blank among their first 39
// characters. Sizes are mostly whole numbers, some fractional or zero; some
// dates lack their leading zero; some entries carry the new-file mark;
// descriptions hold commas and code page 437 letters. Every fourth files.bbs
// ends with the end-of-file byte 26.
//
// Messy profile (--messy): the same, and also about 10 % of the entries have
// no description (nothing, or a text that begins with a blank, "(" or "-"),
// 1 % begin with "." (replaced without a report), and headings of 2 % of the
// entries happen to have a blank in column 17, so they count as entries
// without a description too: about 12 reports for every 100 entries.
//
// Prints what it wrote, one "key value" a line: directories, entries, lines,
// bytes, reports (the missing-description reports a conversion must log).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumov {

namespace {

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to bound - 1.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  // true in percent of the calls, on average.
  bool chance(double percent) { return static_cast<double>(next() % 1000000) < percent * 10000; }

 private:
  std::uint64_t state_;
};

// Words of descriptions, separated by blanks; the octal escapes are code page
// 437 letters and signs.
const char* const wordList =
    "archiver utility shareware freeware version for the DOS game adventure terminal program "
    "with Zmodem support editor text files of and a disk tools viewer GIF pictures BBS door "
    "mailer FidoNet nodelist update new fast small checker virus scanner compiler Pascal BASIC "
    "C library fonts printer driver VGA EGA sound Blaster music MOD player chess puzzle space "
    "strategy 2.0 3.1a v1.23 1994 (c) by John Smith registered demo docs included source "
    "Gr\224\341e \232bersicht caf\202 na\213ve Se\244or Espa\244ol \253K 100\370 \2345 "
    "\315\315\315 \260\261\262 \204rger \216hnlich Fran\207ais \340-test \346m \373x";

const std::string& anyWord(Random& random) {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list;
    std::string word;
    for (const char* c = wordList;; ++c) {
      if (*c == ' ' || *c == 0) {
        list.push_back(word);
        word.clear();
        if (*c == 0) break;
      } else {
        word += *c;
      }
    }
    return list;
  }();
  return words[random.below(static_cast<int>(words.size()))];
}

// Long tokens without a blank: split hard when they open a description.
std::string longToken(Random& random) {
  switch (random.below(5)) {
    case 0:
      return "http://ftp.simtel.example/pub/msdos/archivers/pkz204g.exe";
    case 1:
      return "C:\\BBS\\DOORS\\PRODOOR\\CONFIG\\SAMPLES\\PRODOOR.CNF";
    case 2:
      return std::string(55, '=');
    case 3:
      return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123";
    default:
      return "\311" + std::string(40, '\315') + "\273";  // a box top
  }
}

const char* const extensions[] = {"ZIP", "ARJ", "LZH", "EXE", "ARC", "PAK", "ZOO", "GIF", "TXT"};
constexpr int extensionCount = sizeof extensions / sizeof extensions[0];

struct Totals {
  long entries = 0;
  long lines = 0;
  long bytes = 0;
  long reports = 0;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "generate-area: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail(path);
}

void writeFile(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) fail(path);
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    fail(path);
  }
}

// Words joined by blanks, some followed by a comma, until the text is at
// least minimum characters long; never longer than maximum.
void appendWords(Random& random, std::string& text, std::size_t minimum, std::size_t maximum) {
  while (text.size() < minimum) {
    std::string word = anyWord(random);
    if (text.empty() && word[0] == '(') continue;  // would mark no description
    if (random.chance(15)) word += ',';
    std::size_t added = word.size() + (text.empty() ? 0 : 1);
    if (text.size() + added > maximum) {
      if (text.empty()) text = word.substr(0, maximum);
      break;
    }
    if (!text.empty()) text += ' ';
    text += word;
  }
}

std::string description(Random& random) {
  std::string text;
  int kind = random.below(100);
  if (kind < 70) {
    appendWords(random, text, 6 + random.below(30), 45);  // one line
  } else if (kind < 97) {
    appendWords(random, text, 46 + random.below(35), 400);  // split at a blank
  } else {
    text = longToken(random);  // split hard
    if (text.size() < 46 || random.chance(50)) {
      appendWords(random, text, 60, 400);
    }
  }
  if (random.chance(2)) text += ' ';  // a trailing blank stays
  return text;
}

// What an entry without a description holds from column 27 on.
std::string missingDescription(Random& random) {
  switch (random.below(4)) {
    case 0:
      return "";
    case 1:
      return " (not described)";
    case 2:
      return "(no description)";
    default:
      return "-";
  }
}

std::string fileName(Random& random) {
  std::string name(1, static_cast<char>('A' + random.below(26)));
  int length = 1 + random.below(8);
  while (static_cast<int>(name.size()) < length) {
    int pick = random.below(36);
    name += static_cast<char>(pick < 26 ? 'A' + pick : '0' + pick - 26);
  }
  name += '.';
  name += extensions[random.below(extensionCount)];
  return name;
}

// Columns 14 to 16, right-aligned.
std::string sizeColumns(Random& random) {
  int kind = random.below(100);
  char text[8];
  if (kind < 85) {
    int size = random.chance(70) ? 1 + random.below(99) : 100 + random.below(900);
    std::snprintf(text, sizeof text, "%3d", size);
  } else if (kind < 93) {
    static const char* const fractions[] = {"1.5", "2.5", "9.5", " .5", ".25", "4.5"};
    std::snprintf(text, sizeof text, "%3s", fractions[random.below(6)]);
  } else {
    std::snprintf(text, sizeof text, "  0");
  }
  return text;
}

// Columns 18 to 25; sometimes the month lacks its leading zero.
std::string date(Random& random) {
  int month = 1 + random.below(12), day = 1 + random.below(28), year = 85 + random.below(15);
  char text[16];
  if (month < 10 && random.chance(20)) {
    std::snprintf(text, sizeof text, " %d-%02d-%02d", month, day, year);
  } else {
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year);
  }
  return text;
}

// Lines that are not entries: they begin with a blank, are empty, are shorter
// than 17 characters, or have no blank in column 17.
std::string freeLine(Random& random) {
  switch (random.below(6)) {
    case 0:
      return "";
    case 1:
      return " ---- " + anyWord(random) + " ----";
    case 2:
      return " " + std::string(40 + random.below(30), '-');
    case 3: {
      std::string heading = anyWord(random);
      return heading.substr(0, 14) + ":";
    }
    case 4:
      return std::string(60, '=');
    default: {
      std::string text = " ";
      appendWords(random, text, 30, 70);
      return text;
    }
  }
}

// A heading whose column 17 happens to be a blank and which ends before
// column 27: read as an entry without a description.
std::string headingLikeAnEntry(Random& random) {
  static const char* const headings[] = {
      "Uploads of March 1994",
      "Files on CD-ROM  disc 2",
      "New this week!!! (sorted)",
      "Sysop's choice   of the",
  };
  return headings[random.below(4)];
}

void addLine(std::string& text, const std::string& line, Totals& totals) {
  text += line;
  text += "\r\n";
  totals.lines += 1;
}

std::string filesBbs(Random& random, long entries, bool messy, bool endOfFileByte, Totals& totals) {
  std::string text;
  addLine(text, " " + anyWord(random) + " - files of this area", totals);
  for (long n = 0; n < entries; ++n) {
    if (random.chance(11.1)) addLine(text, freeLine(random), totals);
    if (messy && random.chance(2)) {
      addLine(text, headingLikeAnEntry(random), totals);
      totals.reports += 1;
    }
    std::string line = fileName(random);
    line.resize(13, ' ');
    line += sizeColumns(random);
    line += ' ';
    line += date(random);
    line += random.chance(10) ? '*' : ' ';
    if (messy && random.chance(10)) {
      line += missingDescription(random);
      totals.reports += 1;
    } else if (messy && random.chance(1.1)) {
      line += ". see the archive";
    } else {
      line += description(random);
    }
    addLine(text, line, totals);
    totals.entries += 1;
  }
  if (endOfFileByte) text += '\x1a';
  totals.bytes += static_cast<long>(text.size());
  return text;
}

}  // namespace

}  // namespace lumov

int main(int argc, char** argv) {
  using namespace lumov;
  std::vector<std::string> positional;
  bool messy = false;
  std::uint64_t seed = 1994;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--messy") == 0) {
      messy = true;
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() != 3) {
    std::fprintf(stderr, "usage: generate-area AREA DIRECTORIES ENTRIES [--messy] [--seed N]\n");
    return 2;
  }
  const std::string area = positional[0];
  const long directories = std::atol(positional[1].c_str());
  const long entries = std::atol(positional[2].c_str());
  if (directories < 1 || entries < 0) {
    std::fprintf(stderr, "generate-area: DIRECTORIES must be 1 or more, ENTRIES 0 or more\n");
    return 2;
  }

  makeDirectory(area);
  makeDirectory(area + "/GT");
  makeDirectory(area + "/PD");
  makeDirectory(area + "/FILES");
  writeFile(area + "/GT/lv.cnf", "ND=" + std::to_string(directories) +
                                     "\r\nPD=C:\\PD\r\nEP=C:\\GT\r\nHM=NO\r\nKF=YES\r\nMF=YES\r\n");
  writeFile(area + "/GT/gt.cnf", "BD=2400\r\nFG=14\r\nHF=15\r\nWR=9\r\nWF=11\r\nDU=10\r\n");

  // D001 ... D200: the width keeps the names in the order of their numbers.
  const std::size_t width = std::max<std::size_t>(3, std::to_string(directories).size());
  std::string table = "; GT Power download directories\r\n";
  Random random(seed * 2 + (messy ? 1 : 0));
  Totals totals;
  for (long d = 1; d <= directories; ++d) {
    std::string number = std::to_string(d);
    std::string name = "D" + std::string(width - number.size(), '0') + number;
    table += std::to_string(d) + " C:\\FILES\\" + name + "  Area " + std::to_string(d) + "\r\n";
    std::string directory = area + "/FILES/" + name;
    makeDirectory(directory);
    writeFile(directory + "/files.bbs", filesBbs(random, entries, messy, d % 4 == 0, totals));
  }
  writeFile(area + "/GT/gtdir.bbs", table);

  std::printf("directories %ld\nentries %ld\nlines %ld\nbytes %ld\nreports %ld\n", directories,
              totals.entries, totals.lines, totals.bytes, totals.reports);
  return 0;
}
