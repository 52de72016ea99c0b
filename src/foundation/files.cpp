#include "foundation/files.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/console.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/disk.h"
#include "foundation/program_thread.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// Large enough that a huge file costs few system calls.
constexpr long bufferSize = 32 * 1024;
// Output is kept with room for a line built in place after a full buffer, so
// that building one seldom needs a larger buffer.
constexpr long outputRoom = bufferSize + 8 * 1024;

enum class FileMode { input, output, append, replacement };

// Output not yet written: the first size bytes of a buffer that grows as
// needed and is kept for the file's life.
struct PendingOutput {
  std::unique_ptr<char[]> bytes;
  long size = 0;
  long capacity = 0;

  bool empty() const { return size == 0; }
  // Room for more bytes after what is pending.
  char* room(long more) {
    if (size + more > capacity) {
      long grown = std::max({size + more, 2 * capacity, outputRoom});
      std::unique_ptr<char[]> larger(new char[static_cast<size_t>(grown)]);
      if (size > 0) std::memcpy(larger.get(), bytes.get(), static_cast<size_t>(size));
      bytes = std::move(larger);
      capacity = grown;
    }
    return bytes.get() + size;
  }
  void append(const char* data, long count) {
    if (count == 0) return;  // the buffer may not be there yet
    std::memcpy(room(count), data, static_cast<size_t>(count));
    size += count;
  }
};

}  // namespace

struct OpenFile {
  FileMode mode = FileMode::input;
  std::string name;      // as the program formed it, for the failure report
  std::string hostPath;  // tells two names of one file apart
  bool open = true;
  bool registered = true;   // among the program's open files (openFiles)
  bool mayWait = false;     // input that is no regular file: reading it may wait
  bool durable = false;     // replacement: written out, made durable and closed
  Descriptor descriptor;    // input, output, append
  Replacement replacement;  // replacement
  int writeFailure = 0;     // a replacement whose write failed is never put in place
  long appended = 0;        // append: the position after the last byte written
  long appendEnd = 0;       // append: the end of the last whole line in the file

  // Input: buffer[next, filled) is read but not yet taken.
  std::vector<char> buffer;
  long next = 0;
  long filled = 0;
  bool textEnded = false;  // the physical end or a byte 26 was met
  long nextNul = -1;       // the first byte 0 from next on (or filled); -1: not yet sought

  std::string line;  // input: a line that did not lie whole in the buffer

  PendingOutput pending;
  long lineStart = 0;  // output: where the line built in place begins
};

namespace {

// Every open file, for closeAll and for finding a file open for writing twice.
std::vector<OpenFile*>& openFiles() {
  static std::vector<OpenFile*> files;
  return files;
}

// Taken out of the program's open files; a file of work done ahead never
// was among them.
void unregister(OpenFile& file) {
  if (!file.registered) return;
  checkProgramThread();
  std::vector<OpenFile*>& files = openFiles();
  files.erase(std::remove(files.begin(), files.end(), &file), files.end());
  file.registered = false;
}

void forget(OpenFile& file) {
  unregister(file);
  file.open = false;
}

// Fills in what a failure the host left bare concerns: the operation, the
// file's name as the program formed it and, when known, its host path.
void nameFailure(RunTimeError& error, const char* operation, const std::string& name,
                 const std::string& hostPath = std::string()) {
  if (error.where.empty()) error.where = std::string(operation) + " " + name;
  if (error.name.empty()) error.name = name;
  if (error.hostPath.empty() && error.name == name) error.hostPath = hostPath;
}

void nameFailure(RunTimeError& error, const char* operation, const OpenFile& file) {
  nameFailure(error, operation, file.name, file.hostPath);
}

[[noreturn]] void raiseFor(int number, const char* operation, const OpenFile& file) {
  RunTimeError error(number, "");
  nameFailure(error, operation, file);
  throw error;
}

OpenFile& openState(TextFile& file, const char* operation) {
  if (!file.isOpen()) raiseRunTimeError(52, operation);
  return *file.state();
}

bool isWriting(const OpenFile& file) {
  return file.mode != FileMode::input;
}

int descriptorOf(const OpenFile& file) {
  return file.mode == FileMode::replacement ? file.replacement.descriptor.number()
                                            : file.descriptor.number();
}

// An append that fails part-way is cut back to the end of the last whole line,
// so the file never holds half a line; the cut is best effort, the failure is
// what is reported.
void writeOut(OpenFile& file, const char* data, long size) {
  try {
    disk().write(descriptorOf(file), data, size);
  } catch (RunTimeError& error) {
    if (file.mode == FileMode::replacement) file.writeFailure = error.number;
    if (file.mode == FileMode::append) {
      try {
        disk().setLength(file.descriptor.number(), file.appendEnd);
      } catch (const RunTimeError&) {
      }
    }
    throw;
  }
  if (file.mode == FileMode::append) {
    file.appended += size;
    if (size >= 2 && data[size - 2] == '\r' && data[size - 1] == '\n') {
      file.appendEnd = file.appended;
    }
  }
}

// What is pending is taken whether or not the write succeeds, so that nothing
// is written twice.
void flushPending(OpenFile& file) {
  if (file.pending.empty()) return;
  const long size = file.pending.size;
  file.pending.size = 0;
  writeOut(file, file.pending.bytes.get(), size);
}

// Never raises: what is pending is written if it can be, a replacement is dropped.
void closeQuietly(OpenFile& file) noexcept {
  forget(file);
  if (file.mode == FileMode::replacement) {
    disk().abandonReplacement(file.replacement);
    return;
  }
  try {
    flushPending(file);
  } catch (...) {
  }
  file.descriptor = Descriptor();
}

// Closed afterwards in every case; raises the first failure.
void closeState(OpenFile& file) {
  try {
    if (file.writeFailure != 0) raiseRunTimeError(file.writeFailure, "");
    flushPending(file);
  } catch (...) {
    closeQuietly(file);
    throw;
  }
  forget(file);
  if (file.mode != FileMode::replacement) {
    file.descriptor.close();  // closed whether or not this raises
    return;
  }
  Disk& d = disk();
  if (!file.durable) {
    try {
      d.makeDurable(file.replacement);
    } catch (...) {
      d.abandonReplacement(file.replacement);
      throw;
    }
  }
  d.putInPlace(file.replacement);  // removes the file written aside when it fails
  d.syncDirectory(file.replacement.directory);
}

void closeState(OpenFile& file, const char* operation) {
  try {
    closeState(file);
  } catch (RunTimeError& error) {
    nameFailure(error, operation, file);
    throw;
  }
}

// The next bytes of the text; false at its end. A byte 26 ends the text, so
// nothing after it is ever read.
bool fill(OpenFile& file) {
  if (file.textEnded) return false;
  file.next = 0;
  file.nextNul = -1;
  if (file.buffer.empty()) file.buffer.resize(bufferSize);
  if (file.mayWait) settleScreen();
  file.filled = disk().read(file.descriptor.number(), file.buffer.data(), bufferSize);
  if (file.filled <= 0) {
    file.filled = 0;
    file.textEnded = true;
    // Many files open at once take memory only while they are being read.
    std::vector<char>().swap(file.buffer);
    return false;
  }
  const char* start = file.buffer.data();
  if (const void* stop = std::memchr(start, 26, static_cast<size_t>(file.filled))) {
    file.filled = static_cast<const char*>(stop) - start;
    file.textEnded = true;
  }
  return file.filled > 0;
}

bool hasMore(OpenFile& file) {
  return file.next < file.filled || fill(file);
}

void appendWithoutNuls(std::string& line, const char* from, const char* to) {
  while (from != to) {
    const void* nul = std::memchr(from, 0, static_cast<size_t>(to - from));
    const char* stop = nul ? static_cast<const char*>(nul) : to;
    line.append(from, stop);
    from = nul ? stop + 1 : to;
  }
}

// The bytes of a word that are equal to b, each as its high bit; exact, with
// no carry from one byte into the next.
std::uint64_t bytesEqual(std::uint64_t word, unsigned char b) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (0x0101010101010101ull * b);
  return ~(((x & low7) + low7) | x | low7);
}

// The first carriage return or line feed in [from, to), or to. One pass, a word
// at a time: whichever ends the line, the search stops at the line's end.
const char* lineEndIn(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (; to - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int ends = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)));
    if (ends != 0) return from + std::countr_zero(static_cast<unsigned>(ends));
  }
#endif
  for (; to - from >= 8; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    if (const std::uint64_t ends = bytesEqual(word, '\r') | bytesEqual(word, '\n')) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(ends)
                                                                 : std::countl_zero(ends);
      return from + bit / 8;
    }
  }
  while (from != to && *from != '\r' && *from != '\n') ++from;
  return from;
}

// A line ends at a carriage return and the line feed right after it, at a
// carriage return alone, or at a line feed alone (as the host's own tools write
// them); bytes 0 are dropped from it, but still stand between a carriage return
// and a line feed.
void readLineFrom(OpenFile& file, std::string& line) {
  line.clear();
  while (hasMore(file)) {
    const char* data = file.buffer.data();
    const char* start = data + file.next;
    const char* end = lineEndIn(start, data + file.filled);
    appendWithoutNuls(line, start, end);
    file.next = end - data;
    if (file.next == file.filled) continue;
    ++file.next;
    if (*end == '\r' && hasMore(file) && file.buffer[file.next] == '\n') ++file.next;
    return;
  }
}

// The usual line lies whole in the buffer with its line end (and, after a
// carriage return, the byte that tells whether a line feed belongs to it) and
// holds no byte 0: it is taken where it lies. Any other goes the general way,
// into the file's own copy.
std::string_view readLineViewFrom(OpenFile& file) {
  const char* data = file.buffer.data();
  const char* start = data + file.next;
  const char* stop = data + file.filled;
  // Sought once for many lines, rather than within every line.
  if (file.nextNul < file.next) {
    const void* nul = std::memchr(start, 0, static_cast<size_t>(stop - start));
    file.nextNul = nul ? static_cast<const char*>(nul) - data : file.filled;
  }
  const char* end = lineEndIn(start, stop);
  if (end - data < file.nextNul && (*end == '\n' || end + 1 < stop)) {
    file.next = end + 1 - data;
    if (*end == '\r' && end[1] == '\n') ++file.next;
    return std::string_view(start, static_cast<size_t>(end - start));
  }
  // A huge line's copy is not kept for the lines after it.
  if (file.line.capacity() > static_cast<size_t>(bufferSize)) std::string().swap(file.line);
  readLineFrom(file, file.line);
  return file.line;
}

void checkNotOpenForWriting(const std::string& hostPath) {
  for (const OpenFile* file : openFiles()) {
    if (file->open && isWriting(*file) && file->hostPath == hostPath) {
      RunTimeError error(55, "");
      error.hostPath = hostPath;
      throw error;
    }
  }
}

// A file of work done ahead never joins the program's open files: it may be
// opened on any thread, and it is never the program's error log or listing in
// turn (the pass makes sure), so no check of files open twice needs it.
TextFile startFile(FileMode mode, const std::string& name, std::string hostPath,
                   bool registered = true) {
  auto state = std::make_unique<OpenFile>();
  state->mode = mode;
  state->name = name;
  state->hostPath = std::move(hostPath);
  state->registered = registered;
  if (registered) {
    checkProgramThread();
    openFiles().push_back(state.get());
  }
  return TextFile(std::move(state));
}

// Writing starts after the last byte, or at the first byte 26 among the last
// 128, which is cut off with all that follows it.
void positionForAppend(OpenFile& file) {
  Disk& d = disk();
  const int descriptor = file.descriptor.number();
  const long length = d.length(descriptor);
  const long tail = std::min(length, 128L);
  long position = length;
  if (tail > 0) {
    char bytes[128];
    d.seek(descriptor, length - tail);
    const long got = d.read(descriptor, bytes, tail);
    if (const void* eof = std::memchr(bytes, 26, static_cast<size_t>(got))) {
      position = length - tail + (static_cast<const char*>(eof) - bytes);
      d.setLength(descriptor, position);
    }
  }
  d.seek(descriptor, position);
  file.appended = position;
  file.appendEnd = position;
}

// Opening for append or replacement changes no file, so the check that the file
// is not open for writing already comes after it, on the path the host opened:
// a log appended line by line has its name resolved once a line.
TextFile openForWriting(FileMode mode, const char* operation, const std::string& name,
                        bool ahead = false) {
  try {
    Disk& d = disk();
    if (mode == FileMode::replacement) {
      Replacement replacement = d.beginReplacement(name);
      try {
        if (!ahead) checkNotOpenForWriting(replacement.target);
        TextFile file = startFile(mode, name, replacement.target, !ahead);
        file.state()->replacement = std::move(replacement);
        return file;
      } catch (...) {
        d.abandonReplacement(replacement);
        throw;
      }
    }
    // Emptying comes with the opening: the check must come first.
    if (mode == FileMode::output) {
      checkNotOpenForWriting(d.identityOf(name));
    }
    OpenedFile opened =
        d.open(name, mode == FileMode::output ? DiskAccess::write : DiskAccess::readWrite);
    if (mode == FileMode::append) checkNotOpenForWriting(opened.identity);
    TextFile file = startFile(mode, name, opened.identity);
    file.state()->descriptor = std::move(opened.descriptor);
    if (mode == FileMode::append) positionForAppend(*file.state());
    return file;
  } catch (RunTimeError& error) {
    nameFailure(error, operation, name);
    throw;
  }
}

}  // namespace

TextFile::TextFile() = default;
TextFile::TextFile(std::unique_ptr<OpenFile> state) : state_(std::move(state)) {}
TextFile::TextFile(TextFile&& other) noexcept = default;

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    if (isOpen()) closeQuietly(*state_);
    state_ = std::move(other.state_);
  }
  return *this;
}

TextFile::~TextFile() {
  if (isOpen()) closeQuietly(*state_);
}

bool TextFile::isOpen() const {
  return state_ != nullptr && state_->open;
}

namespace {

TextFile openInput(const std::string& name, DiskAccess access) {
  try {
    // A named pipe may hold the program in its opening: the screen shows
    // first what it waits for.
    if (access == DiskAccess::read && disk().mayWaitToOpen(name)) settleScreen();
    OpenedFile opened = disk().open(name, access);
    TextFile file = startFile(FileMode::input, name, std::move(opened.identity),
                              access != DiskAccess::readRegular);
    file.state()->descriptor = std::move(opened.descriptor);
    file.state()->mayWait = opened.mayWait;
    return file;
  } catch (RunTimeError& error) {
    nameFailure(error, "openForInput", name);
    throw;
  }
}

}  // namespace

TextFile openForInput(const std::string& name) {
  return openInput(name, DiskAccess::read);
}

TextFile openRegularForInput(const std::string& name) {
  return openInput(name, DiskAccess::readRegular);
}

TextFile openForOutput(const std::string& name) {
  return openForWriting(FileMode::output, "openForOutput", name);
}

TextFile openForAppend(const std::string& name) {
  return openForWriting(FileMode::append, "openForAppend", name);
}

TextFile openForReplacement(const std::string& name) {
  return openForWriting(FileMode::replacement, "openForReplacement", name);
}

TextFile openAheadForReplacement(const std::string& name) {
  return openForWriting(FileMode::replacement, "openForReplacement", name, true);
}

bool atEnd(TextFile& file) {
  OpenFile& state = openState(file, "atEnd");
  if (state.mode != FileMode::input) raiseFor(54, "atEnd", state);
  try {
    return !hasMore(state);
  } catch (RunTimeError& error) {
    nameFailure(error, "atEnd", state);
    throw;
  }
}

std::string readLine(TextFile& file) {
  OpenFile& state = openState(file, "readLine");
  if (state.mode != FileMode::input) raiseFor(54, "readLine", state);
  try {
    if (!hasMore(state)) raiseRunTimeError(62, "");
    std::string line;
    readLineFrom(state, line);
    return line;
  } catch (RunTimeError& error) {
    nameFailure(error, "readLine", state);
    throw;
  }
}

std::string_view readLineView(TextFile& file) {
  OpenFile& state = openState(file, "readLine");
  if (state.mode != FileMode::input) raiseFor(54, "readLine", state);
  try {
    if (!hasMore(state)) raiseRunTimeError(62, "");
    return readLineViewFrom(state);
  } catch (RunTimeError& error) {
    nameFailure(error, "readLine", state);
    throw;
  }
}

namespace {

void writeTo(TextFile& file, const char* operation, std::string_view text, bool lineEnd) {
  OpenFile& state = openState(file, operation);
  if (!isWriting(state)) raiseFor(54, operation, state);
  try {
    const long extra = lineEnd ? 2 : 0;
    const long size = static_cast<long>(text.size());
    if (state.pending.size + size + extra > bufferSize) {
      flushPending(state);
      if (size >= bufferSize) writeOut(state, text.data(), size);
    }
    if (size < bufferSize) state.pending.append(text.data(), size);
    if (lineEnd) state.pending.append("\r\n", 2);
  } catch (RunTimeError& error) {
    nameFailure(error, operation, state);
    throw;
  }
}

}  // namespace

void writeText(TextFile& file, std::string_view text) {
  writeTo(file, "writeText", text, false);
}

void writeLine(TextFile& file, std::string_view text) {
  writeTo(file, "writeLine", text, true);
}

char* startLine(TextFile& file, long size) {
  OpenFile& state = openState(file, "writeLine");
  if (!isWriting(state)) raiseFor(54, "writeLine", state);
  state.lineStart = state.pending.size;
  return state.pending.room(size + 2);
}

// What writeLine does with a line of that size: what was pending before it is
// written first when the line does not fit after it.
void endLine(TextFile& file, const char* end) {
  OpenFile& state = *file.state();
  PendingOutput& pending = state.pending;
  char* line = pending.bytes.get() + state.lineStart;
  const long size = (end - line) + 2;
  line[size - 2] = '\r';
  line[size - 1] = '\n';
  const long before = state.lineStart;
  if (before == 0 || before + size <= bufferSize) {
    pending.size = before + size;
    return;
  }
  // Taken whether or not the write succeeds, as flushPending takes it.
  pending.size = 0;
  try {
    writeOut(state, pending.bytes.get(), before);
  } catch (RunTimeError& error) {
    nameFailure(error, "writeLine", state);
    throw;
  }
  std::memmove(pending.bytes.get(), line, static_cast<size_t>(size));
  pending.size = size;
}

void flushFile(TextFile& file) {
  OpenFile& state = openState(file, "closeFile");
  try {
    flushPending(state);
  } catch (RunTimeError& error) {
    nameFailure(error, "closeFile", state);
    throw;
  }
}

void closeFile(TextFile& file) {
  TextFile closing = std::move(file);
  if (closing.isOpen()) closeState(*closing.state(), "closeFile");
}

void abandonFile(TextFile& file) {
  TextFile closing = std::move(file);
  if (!closing.isOpen()) return;
  closing.state()->pending.size = 0;
  closeQuietly(*closing.state());
}

namespace {

// Directories with listings renamed into them since they were last synced,
// with the name of the first such listing, which a failure to sync names.
struct UnsyncedDirectory {
  std::string directory;
  std::string firstListing;
  std::string firstTarget;  // its host path
};

std::vector<UnsyncedDirectory>& unsyncedDirectories() {
  static std::vector<UnsyncedDirectory> directories;
  return directories;
}

void noteRenameIn(const Replacement& replacement, const std::string& listing) {
  for (const UnsyncedDirectory& unsynced : unsyncedDirectories()) {
    if (unsynced.directory == replacement.directory) return;
  }
  unsyncedDirectories().push_back(
      UnsyncedDirectory{replacement.directory, listing, replacement.target});
}

}  // namespace

void makeDurable(TextFile& file) {
  OpenFile& state = openState(file, "closeFile");
  if (state.mode != FileMode::replacement) raiseFor(54, "closeFile", state);
  if (state.durable) return;
  try {
    if (state.writeFailure != 0) raiseRunTimeError(state.writeFailure, "");
    flushPending(state);
    // Nothing more is written: the memory goes while the file waits for its turn.
    state.pending.bytes.reset();
    state.pending.capacity = 0;
    disk().makeDurable(state.replacement);
    state.durable = true;
  } catch (RunTimeError& error) {
    if (state.writeFailure == 0) state.writeFailure = error.number;
    nameFailure(error, "closeFile", state);
    throw;
  }
}

void putInPlace(TextFile& file) {
  checkProgramThread();
  TextFile closing = std::move(file);
  OpenFile& state = openState(closing, "closeFile");
  if (state.mode != FileMode::replacement) raiseFor(54, "closeFile", state);
  makeDurable(closing);
  forget(state);
  try {
    disk().putInPlace(state.replacement);
  } catch (RunTimeError& error) {
    nameFailure(error, "closeFile", state);
    throw;
  }
  noteRenameIn(state.replacement, state.name);
}

void syncPlacedListings() {
  checkProgramThread();
  std::vector<UnsyncedDirectory> directories;
  directories.swap(unsyncedDirectories());
  for (const UnsyncedDirectory& unsynced : directories) {
    try {
      disk().syncDirectory(unsynced.directory);
    } catch (RunTimeError& error) {
      nameFailure(error, "closeFile", unsynced.firstListing, unsynced.firstTarget);
      throw;
    }
  }
}

std::string placeOf(const std::string& name) {
  return disk().placeOf(name);
}

std::string replacementPlace(const TextFile& file) {
  return file.isOpen() ? file.state()->replacement.place : std::string();
}

void closeAll() {
  checkProgramThread();
  std::vector<OpenFile*> files = openFiles();
  bool failed = false;
  RunTimeError first(0, "");
  for (OpenFile* file : files) {
    try {
      closeState(*file, "closeAll");
    } catch (RunTimeError& error) {
      if (!failed) first = error;
      failed = true;
    }
  }
  if (failed) throw first;
}

void deleteFile(const std::string& name) {
  try {
    disk().remove(name);
  } catch (RunTimeError& error) {
    nameFailure(error, "deleteFile", name);
    throw;
  }
}

}  // namespace lumov
