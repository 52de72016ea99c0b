// The operations of the conversion pass one at a time, in nanoseconds a call:
// reading a line, parsing an entry, writing it, the number texts, the total
// line and one report to the error log.
//
//   build/operations_benchmark [--benchmark_filter=REGEX]
//
// Files go to a temporary directory that is removed at the end. Built with
// LUMOV_BENCH_BASE defined, it measures the program as it was before the pass
// had line views, the total line at a place and a log held open.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmark_host.h"
#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/host.h"
#include "foundation/numbers.h"
#include "listing/listing_entry.h"
#include "platform/posix_disk.h"
#include "settings/run_settings.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

BenchmarkHost benchmarkHost;
PosixDisk posixDisk;

// A temporary drive C, made once for all benchmarks.
const std::string& drive() {
  static std::string root = [] {
    std::string path = (fs::temp_directory_path() / "lumov-operations-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) std::abort();
    benchmarkHost.driveC = path;
    setHost(benchmarkHost);
    setDisk(posixDisk);
    resetConsole();
    return path;
  }();
  return root;
}

const std::string noDescription = "--} Lumov v4.4 Reports: - DESC Not Found -";

// Entry lines as lists hold them: short and long descriptions, commas, a
// fraction now and then.
std::vector<std::string> sampleLines() {
  std::vector<std::string> lines;
  char line[160];
  for (int n = 0; n < 1000; ++n) {
    const char* size = n % 12 == 0 ? "1.5" : n % 7 == 0 ? " 12" : "347";
    std::snprintf(line, sizeof line, "F%07d.ZIP %s %s%s", n, size,
                  n % 5 == 0 ? " 1-14-90*" : "12-31-89 ",
                  n % 3 == 0 ? "A description, with commas, that runs on past the first line"
                             : "Short description");
    lines.emplace_back(line);
  }
  return lines;
}

void BM_readLine(benchmark::State& state) {
  const std::string name = drive() + "/lines.bbs";
  {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    for (const std::string& line : sampleLines()) std::fprintf(out, "%s\r\n", line.c_str());
    std::fclose(out);
  }
  TextFile file = openForInput("C:\\lines.bbs");
  for (auto _ : state) {
    if (atEnd(file)) {
      state.PauseTiming();
      file = openForInput("C:\\lines.bbs");
      state.ResumeTiming();
    }
#ifdef LUMOV_BENCH_BASE
    benchmark::DoNotOptimize(readLine(file));
#else
    benchmark::DoNotOptimize(readLineView(file));
#endif
  }
}
BENCHMARK(BM_readLine);

void BM_parseEntry(benchmark::State& state) {
  const std::vector<std::string> lines = sampleLines();
  ListingEntry entry;
  std::size_t next = 0;
  for (auto _ : state) {
    parseEntry(lines[next], noDescription, entry);
    benchmark::DoNotOptimize(entry);
    next = next + 1 == lines.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_parseEntry);

void BM_writeListingEntry(benchmark::State& state) {
  drive();
  std::vector<ListingEntry> entries;
  for (const std::string& line : sampleLines()) entries.push_back(parseEntry(line, noDescription));
  TextFile listing = openForOutput("C:\\dir1");
  std::size_t next = 0;
  for (auto _ : state) {
    writeListingEntry(listing, entries[next]);
    next = next + 1 == entries.size() ? 0 : next + 1;
  }
  closeFile(listing);
}
BENCHMARK(BM_writeListingEntry);

void BM_numberToText(benchmark::State& state) {
  float total = 123456789.0f;  // a running total of a large area
  for (auto _ : state) {
    benchmark::DoNotOptimize(numberToText(total));
    total += 347.0f;
  }
}
BENCHMARK(BM_numberToText);

void BM_pictureNumber(benchmark::State& state) {
  float kilobytes = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pictureNumber(kilobytes * 1024.0f));
    kilobytes = kilobytes >= 999 ? 1 : kilobytes + 1;
  }
}
BENCHMARK(BM_pictureNumber);

#ifndef LUMOV_BENCH_BASE
// The picture as the listing writer makes it, straight into its line.
void BM_writePictureNumber(benchmark::State& state) {
  float kilobytes = 1;
  char picture[pictureNumberRoom];
  for (auto _ : state) {
    benchmark::DoNotOptimize(writePictureNumber(picture, kilobytes * 1024.0f));
    benchmark::ClobberMemory();
    kilobytes = kilobytes >= 999 ? 1 : kilobytes + 1;
  }
}
BENCHMARK(BM_writePictureNumber);
#endif

void BM_totalLine(benchmark::State& state) {
  drive();
  resetConsole();
  float total = 123456789.0f;
  for (auto _ : state) {
#ifdef LUMOV_BENCH_BASE
    locate(17, 11);
    setColour(11);
    printText("Total K-bytes on System = ");
    setColour(15);
    printText("[ ");
    setColour(14);
    printText(printedNumber(roundDown(total)));
    setColour(15);
    printLine(" ]");
#else
    char number[printedNumberRoom];
    const char* end = writePrintedNumber(number, roundDown(total));
    const ColouredText parts[] = {
        {11, "Total K-bytes on System = "},
        {15, "[ "},
        {14, std::string_view(number, static_cast<std::size_t>(end - number))},
        {15, " ]"},
    };
    printLineAt(17, 11, parts, 4);
#endif
    total += 347.0f;
  }
}
BENCHMARK(BM_totalLine);

// One report of an entry without a description, a directory of 5000 entries
// at a time.
void BM_errorLogReport(benchmark::State& state) {
  drive();
  RunSettings run;
  run.errorLogDir = "C:";
  const std::string report = "NO Description Found For:  C:\\FILES\\UPLOADS\\nodesc.zip";
#ifndef LUMOV_BENCH_BASE
  std::string lines;
  long reports = 0;
#endif
  for (auto _ : state) {
#ifdef LUMOV_BENCH_BASE
    appendToErrorLog(run, report);
#else
    lines += report;
    lines += "\r\n";
    if (++reports % 5000 == 0 || lines.size() >= 32 * 1024) {
      appendLinesToErrorLog(run, lines);
      lines.clear();
    }
#endif
  }
#ifndef LUMOV_BENCH_BASE
  if (!lines.empty()) appendLinesToErrorLog(run, lines);
#endif
  std::error_code ignored;
  fs::remove(drive() + "/Lumov.Err", ignored);
}
BENCHMARK(BM_errorLogReport);

}  // namespace

}  // namespace lumov

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(lumov::drive(), ignored);
  return 0;
}
