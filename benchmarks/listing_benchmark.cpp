// Converts one generated files.bbs of many entries and compares the time with a
// plain copy of the same file.
//
//   listing_benchmark [entries] [--log]
//
// entries defaults to 1000000; --log writes the missing-description reports to
// the error log (one open and close per report, as the program does).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "benchmark_host.h"
#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/host.h"
#include "foundation/run_time_error.h"
#include "listing/conversion_pass.h"
#include "platform/posix_disk.h"
#include "settings/run_settings.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

// Filled while the input is written, so main can check the finished listing against counts that
// owe nothing to the conversion.
struct Generated {
  long lines = 0;
  long listingLines = 0;  // what the listing must hold
  double kilobytes = 0;
};

// A mix of what real lists hold: short and long descriptions, descriptions
// without a blank to break at, missing ones, headings and separators.
Generated generateFilesBbs(const std::string& path, long entries) {
  // Binary mode keeps the CR LF pairs exactly as the format strings spell them.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  Generated g;
  char line[256];
  for (long n = 0; n < entries; ++n) {
    // Both free lines are expected to reach the listing as one line each. Fifty entries thus make
    // 52 input lines and, with two entries in every ten taking a second line, 62 listing lines.
    if (n % 50 == 0) {
      std::fputs(" ---- Uploads, part of the list ----\r\n\r\n", out);
      g.lines += 2;
      g.listingLines += 2;
    }
    // The remainder stays within 0 to 996, so the size never outgrows its three columns and the
    // date keeps its place.
    int size = static_cast<int>(n % 997);
    // Both texts are nine characters, eight of date and one for the mark, so a description starts
    // in column 27 either way.
    const char* date = n % 7 == 0 ? " 1-14-90*" : "12-31-89 ";
    switch (n % 10) {
      case 0:
        // The line ends right after the mark column, so nothing stands where the description would
        // begin.
        std::snprintf(line, sizeof line, "M%07ld.ZIP %3d %s\r\n", n % 10000000, size, date);
        g.listingLines += 1;
        break;
      case 1:
        std::snprintf(line, sizeof line,
                      "L%07ld.ZIP %3d %sA description, with commas, that runs on well past "
                      "the first line of the listing\r\n",
                      n % 10000000, size, date);
        g.listingLines += 2;
        break;
      case 2:
        std::snprintf(line, sizeof line,
                      "H%07ld.ZIP %3d %shttp://example.org/a/very/long/address/without/any/"
                      "blank/in/it\r\n",
                      n % 10000000, size, date);
        g.listingLines += 2;
        break;
      default:
        std::snprintf(line, sizeof line, "F%07ld.ZIP %3d %sShort description %ld\r\n", n % 10000000,
                      size, date, n);
        g.listingLines += 1;
        break;
    }
    std::fputs(line, out);
    g.lines += 1;
    // A size of 0 adds 1 to the expected total.
    g.kilobytes += size < 1 ? 1 : size;
  }
  std::fclose(out);
  return g;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The clock covers opening and closing both files, so the final flush of the output buffer is
// timed too.
double copySeconds(const std::string& from, const std::string& to) {
  auto start = std::chrono::steady_clock::now();
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  static char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, got, out);
  std::fclose(in);
  std::fclose(out);
  return secondsSince(start);
}

// This is a high-water mark for the whole process and never falls, so the pass shows up only where
// it exceeds the earlier peak.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

long countLines(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  static char buffer[1 << 16];
  long lines = 0;
  char previous = 0;
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    // The last byte carries over into the next block, so a CR at the end of one read and the LF
    // opening the next still count as one line end. A lone LF does not count.
    for (std::size_t i = 0; i < got; previous = buffer[i++]) {
      if (buffer[i] == '\n' && previous == '\r') ++lines;
    }
  }
  std::fclose(in);
  return lines;
}

}  // namespace

}  // namespace lumov

int main(int argc, char** argv) {
  using namespace lumov;
  long entries = 1000000;
  bool logReports = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0) {
      logReports = true;
    } else {
      entries = std::atol(argv[i]);
    }
  }

  // mkdtemp writes the final name over the X's in this string, so every later path must be built
  // from it after that call.
  std::string root = (fs::temp_directory_path() / "lumov-benchmark-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::create_directories(root + "/files");
  fs::create_directories(root + "/pd");
  fs::create_directories(root + "/gt");
  Generated generated = generateFilesBbs(root + "/files/files.bbs", entries);

  BenchmarkHost benchmarkHost;
  benchmarkHost.driveC = root;
  PosixDisk posixDisk;
  setHost(benchmarkHost);
  setDisk(posixDisk);
  resetConsole();
  RunSettings run;
  run.proDoorPath = "C:\\PD";
  run.errorLogDir = "C:\\GT";
  // The setting is a text flag with the sense reversed: "FALSE" turns the log on.
  run.errorLogOff = logReports ? "FALSE" : "TRUE";
  run.colourWF = 11;
  run.colourDU = 14;
  run.colourHF = 15;
  run.colourFG = 9;
  // The table holds just directory 1, whose listing is read back below as pd/dir1 under the
  // temporary root.
  setTableEntry(run.directoryTable, 1, "C:\\FILES");
  run.lastDirectory = 1;

  long peakBefore = peakKilobytes();
  auto start = std::chrono::steady_clock::now();
  try {
    runConversionPass(run);
  } catch (const RunTimeError& failure) {
    std::fprintf(stderr, "run-time error %d: %s\n", failure.number, failure.where.c_str());
    return 1;
  }
  double passSeconds = secondsSince(start);
  // Read before the copy and the line count, so their buffers cannot raise the figure.
  long peakAfter = peakKilobytes();

  double copy = copySeconds(root + "/files/files.bbs", root + "/copy.bbs");
  long inputBytes = static_cast<long>(fs::file_size(root + "/files/files.bbs"));
  long outputBytes = static_cast<long>(fs::file_size(root + "/pd/dir1"));
  long outputLines = countLines(root + "/pd/dir1");

  std::printf("entries                 %ld (%ld input lines, %ld bytes)\n", entries,
              generated.lines, inputBytes);
  std::printf(
      "listing                 %ld lines, %ld bytes (%s)\n", outputLines, outputBytes,
      outputLines == generated.listingLines ? "line count as expected" : "LINE COUNT WRONG");
  // The totals are shown but not compared. A float holds every whole number only up to 16777216,
  // while a million entries add up to about 498 million, where neighbouring floats lie 32 apart.
  std::printf("total kilobytes         %.1f (generated %.1f, single precision)\n",
              static_cast<double>(run.totalKBytes), generated.kilobytes);
  std::printf("error log reports       %s\n", logReports ? "on" : "off");
  std::printf("conversion pass         %.3f s\n", passSeconds);
  std::printf("plain copy of the input %.3f s\n", copy);
  std::printf("peak RSS before pass    %ld KB\n", peakBefore);
  std::printf("peak RSS after pass     %ld KB\n", peakAfter);

  std::error_code ignored;
  fs::remove_all(root, ignored);
  // Only the line count decides the status; times, memory and a failed clean-up do not.
  return outputLines == generated.listingLines ? 0 : 1;
}
