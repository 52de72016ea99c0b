/*
 * Keeps a disk as one sorted map from full file name to content, so directories exist only as the
 * beginnings of file names. An opened file is a number that leads to a name, a position and a
 * write permission in a second map; reading and writing look the content up by that name at each
 * call. A replacement is written to a temporary file beside its target and then moved over it.
 * Failures go out as run-time errors, and the order of the checks decides which error a caller
 * sees.
 */
#include "support/memory_disk.h"

#include <algorithm>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
}

// The part of a name before its last "\" ("" for a bare name).
std::string directoryOf(const std::string& name) {
  // "A:\X\F.TXT" gives "A:\X", and "A:\UPLOAD.ZIP" gives "A:", which isDirectory accepts as a
  // root.
  std::string::size_type at = name.rfind('\\');
  return at == std::string::npos ? "" : name.substr(0, at);
}

}  // namespace

bool MemoryDisk::isDirectory(const std::string& name) const {
  if (name.size() == 2 && name[1] == ':') return true;  // a drive's root is always there
  const std::string prefix = name + "\\";
  // Names that share the prefix lie together in the sorted map, so the first name not below it
  // settles the question. The added "\" keeps "A:\XY" from counting as a directory "A:\X".
  auto next = files.lower_bound(prefix);
  return next != files.end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

void MemoryDisk::requireDirectoryOf(const std::string& name) const {
  const std::string directory = directoryOf(name);
  // A bare name has no directory to miss and passes.
  if (!directory.empty() && !isDirectory(directory)) fail(errorNumber::pathNotFound);
}

// The reference stays good until this descriptor is closed, since adding other entries to a map
// does not move it.
MemoryDisk::OpenState& MemoryDisk::stateOf(int descriptor) {
  auto found = open_.find(descriptor);
  if (found == open_.end()) fail(errorNumber::badFileNameOrNumber);
  return found->second;
}

std::string MemoryDisk::fileKeyAsOpened(const std::string& name) {
  if (name.empty()) fail(errorNumber::badFileNameOrNumber);
  return name;
}

OpenedFile MemoryDisk::open(const std::string& name, DiskAccess access) {
  if (name.empty()) fail(errorNumber::badFileNameOrNumber);
  // This must come before the lookup: a directory has no entry of its own and would otherwise be
  // taken for a missing file.
  if (isDirectory(name)) fail(errorNumber::pathFileAccessError);
  auto found = files.find(name);
  if (found == files.end()) {
    // The directory is checked first, so a missing directory is reported ahead of a missing file.
    // After that, an access that does not read creates an empty file.
    requireDirectoryOf(name);
    if (isReading(access)) fail(errorNumber::fileNotFound);
    files[name];
  } else if (access == DiskAccess::write) {
    // Only DiskAccess::write empties an existing file; other kinds of access leave its content as
    // it is.
    found->second.clear();
  }
  const int number = nextDescriptor_++;
  open_[number] = OpenState{name, 0, !isReading(access)};
  return OpenedFile{Descriptor(*this, number), name, false, name};
}

std::int64_t MemoryDisk::read(int descriptor, char* buffer, std::int64_t size) {
  OpenState& state = stateOf(descriptor);
  const std::string& content = files[state.name];
  // A position past the end gives 0 here instead of a negative count. With 10 bytes, position 8
  // and size 5, 2 bytes are read and the position becomes 10.
  const std::int64_t available =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(content.size()) - state.position);
  const std::int64_t count = std::min(std::max<std::int64_t>(size, 0), available);
  // The position is added only when there is something to copy, because it may lie beyond the
  // content.
  std::copy_n(content.data() + (count > 0 ? state.position : 0), count, buffer);
  state.position += count;
  return count;
}

void MemoryDisk::write(int descriptor, const char* data, std::int64_t size) {
  OpenState& state = stateOf(descriptor);
  if (!state.writable) fail(errorNumber::pathFileAccessError);
  std::string& content = files[state.name];
  const auto end = static_cast<std::size_t>(state.position + size);
  // Writing past the end fills the gap with zero bytes: 3 bytes of content, position 5 and size 2
  // give length 7, with offsets 3 and 4 zero.
  if (content.size() < end) content.resize(end, '\0');
  std::copy_n(data, size, content.begin() + state.position);
  state.position += size;
}

std::int64_t MemoryDisk::length(int descriptor) {
  return static_cast<std::int64_t>(files[stateOf(descriptor).name].size());
}

void MemoryDisk::setLength(int descriptor, std::int64_t length) {
  OpenState& state = stateOf(descriptor);
  if (!state.writable) fail(errorNumber::pathFileAccessError);
  if (length < 0) fail(errorNumber::illegalFunctionCall);
  // Cuts the content or extends it with zero bytes; the position stays, even if it is now past the
  // end.
  files[state.name].resize(static_cast<std::size_t>(length), '\0');
}

void MemoryDisk::seek(int descriptor, std::int64_t position) {
  if (position < 0) fail(63);
  // There is no upper limit: a later read there returns 0, and a later write fills the gap.
  stateOf(descriptor).position = position;
}

void MemoryDisk::close(int descriptor) {
  if (open_.erase(descriptor) == 0) fail(errorNumber::badFileNameOrNumber);
}

void MemoryDisk::remove(const std::string& name) {
  if (isDirectory(name)) fail(errorNumber::pathFileAccessError);
  if (files.erase(name) == 0) {
    // Nothing was erased, so this chooses between the errors for a missing directory and a missing
    // file.
    requireDirectoryOf(name);
    fail(errorNumber::fileNotFound);
  }
}

Replacement MemoryDisk::beginReplacement(const std::string& name) {
  if (name.empty()) fail(errorNumber::badFileNameOrNumber);
  if (isDirectory(name)) fail(errorNumber::pathFileAccessError);
  requireDirectoryOf(name);
  Replacement replacement;
  const std::string directory = directoryOf(name);
  // The running number keeps temporaries of one disk apart. For "A:\X\L.TXT" the first is
  // "A:\X\.lumov-0"; it is an ordinary entry of files until it is moved or erased.
  replacement.temporary =
      (directory.empty() ? "" : directory + "\\") + ".lumov-" + std::to_string(nextTemporary_++);
  replacement.target = name;
  replacement.directory = directory;
  replacement.keyOfPlace = name;
  replacement.keyAsOpened = name;
  replacement.descriptor = open(replacement.temporary, DiskAccess::write).descriptor;
  return replacement;
}

OldListing MemoryDisk::putInPlace(Replacement& replacement) {
  replacement.descriptor.close();
  // The target keeps its earlier content up to this assignment, which replaces it or creates the
  // entry.
  files[replacement.target] = std::move(files[replacement.temporary]);
  files.erase(replacement.temporary);
  return OldListing();
}

void MemoryDisk::abandonReplacement(Replacement& replacement) noexcept {
  replacement.descriptor = Descriptor();
  // Erasing a name that is no longer there does nothing, so this also holds after the temporary
  // has been moved.
  files.erase(replacement.temporary);
}

FileKind MemoryDisk::kindOf(const std::string& name) {
  if (name.empty()) fail(errorNumber::badFileNameOrNumber);
  if (files.count(name) != 0) return FileKind::file;
  if (isDirectory(name)) return FileKind::directory;
  // "Missing" is an answer only where the directory exists; otherwise this raises the path error.
  requireDirectoryOf(name);
  return FileKind::missing;
}

std::vector<std::string> MemoryDisk::fileNames(const std::string& directory) {
  if (!directory.empty() && !isDirectory(directory)) fail(errorNumber::pathNotFound);
  const std::string prefix = directory + "\\";
  std::vector<std::string> names;
  for (auto it = files.lower_bound(prefix);
       it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string rest = it->first.substr(prefix.size());
    // A further "\" means that the file lies in a subdirectory: for "A:", "A:\F" is listed and
    // "A:\X\F" is not.
    if (rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  return names;  // the map's order is byte order
}

}  // namespace lumov
