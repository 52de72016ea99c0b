#include "foundation/files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/open_file.h"
#include "foundation/program_thread.h"
#include "foundation/run_time_error.h"

namespace lumov {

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

int descriptorOf(const OpenFile& file) {
  return file.mode == FileMode::replacement ? file.replacement.onDisk.descriptor.number()
                                            : file.descriptor.number();
}

}  // namespace

void forget(OpenFile& file) {
  unregister(file);
  file.open = false;
}

void nameFailedOperation(RunTimeError& error, const char* operation, const std::string& name,
                         const std::string& hostPath) {
  if (error.where.empty()) error.where = std::string(operation) + " " + name;
  if (error.name.empty()) error.name = name;
  if (error.hostPath.empty() && error.name == name) error.hostPath = hostPath;
}

void nameFailedOperation(RunTimeError& error, const char* operation, const OpenFile& file) {
  nameFailedOperation(error, operation, file.name, file.hostPath);
}

[[noreturn]] void raiseFor(int number, const char* operation, const OpenFile& file) {
  RunTimeError error(number, "");
  nameFailedOperation(error, operation, file);
  throw error;
}

OpenFile& openState(TextFile& file, const char* operation) {
  if (!file.isOpen()) raiseRunTimeError(errorNumber::badFileNameOrNumber, operation);
  return *file.state();
}

bool isWriting(const OpenFile& file) {
  return file.mode != FileMode::input;
}

// An append that fails part-way is cut back to the end of the last whole line,
// so the file never holds half a line; the cut is best effort, the failure is
// what is reported.
void writeOut(OpenFile& file, const char* data, std::int64_t size) {
  try {
    disk().write(descriptorOf(file), data, size);
  } catch (RunTimeError& error) {
    if (file.mode == FileMode::replacement) file.replacement.writeFailure = error.number;
    if (file.mode == FileMode::append) {
      try {
        disk().setLength(file.descriptor.number(), file.append.lastLineEnd);
      } catch (const RunTimeError&) {
      }
    }
    throw;
  }
  if (file.mode == FileMode::append) {
    file.append.end += size;
    if (size >= 2 && data[size - 2] == '\r' && data[size - 1] == '\n') {
      file.append.lastLineEnd = file.append.end;
    }
  }
}

// What is pending is taken whether or not the write succeeds, so that nothing
// is written twice.
void flushPending(OpenFile& file) {
  PendingOutput& pending = file.output.pending;
  if (pending.empty()) return;
  const std::int64_t size = pending.size;
  pending.size = 0;
  writeOut(file, pending.bytes.get(), size);
}

// Never raises: what is pending is written if it can be, a replacement is dropped.
void closeQuietly(OpenFile& file) noexcept {
  forget(file);
  if (file.mode == FileMode::replacement) {
    disk().abandonReplacement(file.replacement.onDisk);
    return;
  }
  try {
    flushPending(file);
  } catch (...) {
  }
  file.descriptor = Descriptor();
}

namespace {

// Closed afterwards in every case; raises the first failure.
void closeState(OpenFile& file) {
  try {
    if (file.mode == FileMode::replacement && file.replacement.writeFailure != 0) {
      raiseRunTimeError(file.replacement.writeFailure, "");
    }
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
  Replacement& onDisk = file.replacement.onDisk;
  if (!file.replacement.durable) {
    try {
      d.makeDurable(onDisk);
    } catch (...) {
      d.abandonReplacement(onDisk);
      throw;
    }
  }
  // Removes the file written aside when it fails; the old file is let go of here.
  d.putInPlace(onDisk).letGo();
  d.syncDirectory(onDisk.directory);
}

void closeState(OpenFile& file, const char* operation) {
  try {
    closeState(file);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, operation, file);
    throw;
  }
}

void checkNotOpenForWriting(const std::string& keyAsOpened) {
  for (const OpenFile* file : openFiles()) {
    if (file->open && isWriting(*file) && file->keyAsOpened == keyAsOpened) {
      RunTimeError error(errorNumber::fileAlreadyOpen, "");
      error.hostPath = file->hostPath;
      throw error;
    }
  }
}

// A file of work done ahead never joins the program's open files: it may be
// opened on any thread, and it is never the program's error log or listing in
// turn (the pass makes sure), so no check of files open twice needs it.
TextFile startFile(FileMode mode, const std::string& name, std::string keyAsOpened,
                   std::string hostPath, bool registered = true) {
  auto state = std::make_unique<OpenFile>();
  state->mode = mode;
  state->name = name;
  state->keyAsOpened = std::move(keyAsOpened);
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
  const std::int64_t length = d.length(descriptor);
  const std::int64_t tail = std::min<std::int64_t>(length, 128);
  std::int64_t position = length;
  if (tail > 0) {
    char bytes[128];
    d.seek(descriptor, length - tail);
    const std::int64_t got = d.read(descriptor, bytes, tail);
    if (const void* eof = std::memchr(bytes, 26, static_cast<size_t>(got))) {
      position = length - tail + (static_cast<const char*>(eof) - bytes);
      d.setLength(descriptor, position);
    }
  }
  d.seek(descriptor, position);
  file.append.end = position;
  file.append.lastLineEnd = position;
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
        if (!ahead) checkNotOpenForWriting(replacement.keyAsOpened);
        TextFile file = startFile(mode, name, replacement.keyAsOpened, replacement.target, !ahead);
        file.state()->replacement.onDisk = std::move(replacement);
        return file;
      } catch (...) {
        d.abandonReplacement(replacement);
        throw;
      }
    }
    // Emptying comes with the opening: the check must come first.
    if (mode == FileMode::output) {
      checkNotOpenForWriting(d.fileKeyAsOpened(name));
    }
    OpenedFile opened =
        d.open(name, mode == FileMode::output ? DiskAccess::write : DiskAccess::readWrite);
    if (mode == FileMode::append) checkNotOpenForWriting(opened.keyAsOpened);
    TextFile file = startFile(mode, name, opened.keyAsOpened, opened.hostPath);
    file.state()->descriptor = std::move(opened.descriptor);
    if (mode == FileMode::append) positionForAppend(*file.state());
    return file;
  } catch (RunTimeError& error) {
    nameFailedOperation(error, operation, name);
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
    TextFile file = startFile(FileMode::input, name, std::move(opened.keyAsOpened),
                              std::move(opened.hostPath), access != DiskAccess::readRegular);
    file.state()->descriptor = std::move(opened.descriptor);
    file.state()->input.mayWait = opened.mayWait;
    return file;
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "openForInput", name);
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
void closeFile(TextFile& file) {
  TextFile closing = std::move(file);
  if (closing.isOpen()) closeState(*closing.state(), "closeFile");
}

void abandonFile(TextFile& file) {
  TextFile closing = std::move(file);
  if (!closing.isOpen()) return;
  closing.state()->output.pending.size = 0;
  closeQuietly(*closing.state());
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
    nameFailedOperation(error, "deleteFile", name);
    throw;
  }
}
}  // namespace lumov
