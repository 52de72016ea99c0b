// What any program must do at the least to put new listings in place of old
// ones without ever tearing one: the bytes of SOURCE/dirN written to a file
// beside TARGET/dirN, made durable, renamed over it, and the directory synced
// at the end. No conversion: the floor lumov's own time stands on. THREADS
// threads share the files out.
//
//   replace-listings SOURCE TARGET COUNT THREADS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> failed{false};

void fail(const std::string& what) {
  std::perror(("replace-listings: " + what).c_str());
  failed = true;
}

std::vector<char> contents(const std::string& path) {
  std::vector<char> bytes;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    fail(path);
    return bytes;
  }
  char buffer[65536];
  for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  close(descriptor);
  return bytes;
}

void replace(const std::string& source, const std::string& target, int n) {
  const std::vector<char> bytes = contents(source + "/dir" + std::to_string(n));
  std::string temporary = target + "/.replace-XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return fail(temporary);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return fail(temporary);
    done += static_cast<std::size_t>(written);
  }
  if (fsync(descriptor) != 0 || fchmod(descriptor, 0644) != 0 || close(descriptor) != 0) {
    return fail(temporary);
  }
  const std::string listing = target + "/dir" + std::to_string(n);
  if (rename(temporary.c_str(), listing.c_str()) != 0) fail(listing);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: replace-listings SOURCE TARGET COUNT THREADS\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string target = argv[2];
  const int count = std::atoi(argv[3]);
  const int threads = std::atoi(argv[4]);
  std::atomic<int> next{1};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int n; (n = next++) <= count;) replace(source, target, n);
    });
  }
  for (std::thread& worker : workers) worker.join();
  const int directory = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) fail(target);
  if (directory >= 0) close(directory);
  return failed ? 1 : 0;
}
