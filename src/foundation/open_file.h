// The state of an open text file, shared by the sources of the text files
// (files.cpp, line_reading.cpp, line_writing.cpp, replacement_files.cpp) and
// by nothing else.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/run_time_error.h"

namespace lumov {

// Large enough that a huge file costs few system calls.
constexpr std::int64_t bufferSize = 32 * 1024;
// Output is kept with room for a line built in place after a full buffer, so
// that building one seldom needs a larger buffer.
constexpr std::int64_t outputRoom = bufferSize + 8 * 1024;

enum class FileMode { input, output, append, replacement };

// Output not yet written: the first size bytes of a buffer that grows as
// needed and is kept for the file's life.
struct PendingOutput {
  std::unique_ptr<char[]> bytes;
  std::int64_t size = 0;
  std::int64_t capacity = 0;

  bool empty() const { return size == 0; }
  // Room for more bytes after what is pending.
  char* room(std::int64_t more) {
    if (size + more > capacity) {
      std::int64_t grown = std::max({size + more, 2 * capacity, outputRoom});
      std::unique_ptr<char[]> larger(new char[static_cast<size_t>(grown)]);
      if (size > 0) std::memcpy(larger.get(), bytes.get(), static_cast<size_t>(size));
      bytes = std::move(larger);
      capacity = grown;
    }
    return bytes.get() + size;
  }
  void append(const char* data, std::int64_t count) {
    if (count == 0) return;  // the buffer may not be there yet
    std::memcpy(room(count), data, static_cast<size_t>(count));
    size += count;
  }
};

// Input's own state.
struct InputState {
  // buffer[next, filled) is read but not yet taken.
  std::vector<char> buffer;
  std::int64_t next = 0;
  std::int64_t filled = 0;
  std::int64_t nextNul = -1;  // the first byte 0 from next on (or filled); -1: not yet sought
  bool textEnded = false;     // the physical end or a byte 26 was met
  bool mayWait = false;       // no regular file: reading it may wait
  std::string line;           // a line that did not lie whole in the buffer
};

// The state of every mode that writes: output, append and replacement.
struct OutputState {
  PendingOutput pending;
  std::int64_t lineStart = 0;  // where the line built in place begins
};

// Append's own state: where a failed write cuts the file back to.
struct AppendState {
  std::int64_t end = 0;          // the position after the last byte written
  std::int64_t lastLineEnd = 0;  // the end of the last whole line in the file
};

// Replacement's own state.
struct ReplacementState {
  Replacement onDisk;    // the file written aside and the one it replaces
  bool durable = false;  // written out, made durable and closed
  int writeFailure = 0;  // a replacement whose write failed is never put in place
};

// One open text file. The first members are each mode's own state, used in
// that mode only; the descriptor is every mode's but a replacement's, which has
// its own; the rest belong to every mode.
struct OpenFile {
  FileMode mode = FileMode::input;
  InputState input;              // input
  OutputState output;            // output, append and replacement
  AppendState append;            // append
  ReplacementState replacement;  // replacement
  Descriptor descriptor;         // input, output and append: a replacement has its own

  std::string name;         // as the program formed it, for the failure report
  std::string keyAsOpened;  // its file key as opened: tells two names of one file apart
  std::string hostPath;     // where the host opened it, for the failure report
  bool open = true;
  bool registered = true;  // among the program's open files (openFiles)
};

// Taken out of the program's open files and marked closed.
void forget(OpenFile& file);
// Fills in what a failure the host left bare concerns: the operation, the
// file's name as the program formed it and, when known, its host path.
void nameFailedOperation(RunTimeError& error, const char* operation, const std::string& name,
                         const std::string& hostPath = std::string());
void nameFailedOperation(RunTimeError& error, const char* operation, const OpenFile& file);
[[noreturn]] void raiseFor(int number, const char* operation, const OpenFile& file);
OpenFile& openState(TextFile& file, const char* operation);
bool isWriting(const OpenFile& file);
// All of it written, or raised; an append cut back to its last whole line.
void writeOut(OpenFile& file, const char* data, std::int64_t size);
// What is pending written, and taken whether or not the write succeeds.
void flushPending(OpenFile& file);
// Never raises: what is pending is written if it can be, a replacement is dropped.
void closeQuietly(OpenFile& file) noexcept;

}  // namespace lumov
