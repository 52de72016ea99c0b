#include "listing/archive_description.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "foundation/disk.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

using Clock = std::chrono::steady_clock;

// The file is read in blocks and handed to libarchive in small slices: a
// compression layer unpacks at most one slice's worth between two of our
// calls, so even a bomb (a bzip2 block unpacks to some 45 MB from a few dozen
// bytes) is stopped soon after it passes a limit.
constexpr long blockSize = 16 * 1024;
constexpr long sliceSize = 64;

// The archive file as libarchive reads it through the callbacks below, which
// libarchive's C interface requires. None of them lets an exception through:
// a failure is kept in `stopped` and reported to libarchive as fatal.
struct ArchiveFile {
  int descriptor = -1;
  long length = 0;
  const ArchiveLimits* limits = nullptr;
  Clock::time_point deadline;
  long position = 0;      // where libarchive reads next
  long diskPosition = 0;  // where the descriptor stands
  std::vector<char> block = std::vector<char>(blockSize);
  long blockStart = 0;  // the file position of block[0]
  long blockFilled = 0;
  long bytesRead = 0;  // from the disk, against limits->archiveBytes
  long unpacked = 0;   // of members read through, against limits->unpackedBytes
  bool stopped = false;
};

bool pastLimits(struct archive* reader, const ArchiveFile& file) {
  if (Clock::now() >= file.deadline) return true;
  // Bytes out of a compression layer cost unpacking; without one they are
  // the file's own, already counted and never unpacked.
  return archive_filter_count(reader) > 1 &&
         archive_filter_bytes(reader, 0) > file.limits->unpackedBytes;
}

la_ssize_t stop(struct archive* reader, ArchiveFile& file) {
  file.stopped = true;
  archive_set_error(reader, EIO, "archive not read");
  return ARCHIVE_FATAL;
}

// Reads the block at the position; false when the byte limit leaves no room.
bool fillBlock(ArchiveFile& file) {
  const long room = file.limits->archiveBytes - file.bytesRead;
  if (room <= 0) return false;
  if (file.diskPosition != file.position) {
    disk().seek(file.descriptor, file.position);
    file.diskPosition = file.position;
  }
  const long count = disk().read(file.descriptor, file.block.data(), std::min(blockSize, room));
  file.bytesRead += count;
  file.diskPosition += count;
  file.blockStart = file.position;
  file.blockFilled = count;
  return true;
}

la_ssize_t readSlice(struct archive* reader, void* data, const void** buffer) {
  ArchiveFile& file = *static_cast<ArchiveFile*>(data);
  try {
    if (file.stopped || pastLimits(reader, file)) return stop(reader, file);
    if (file.position >= file.length) return 0;
    if (file.position < file.blockStart || file.position >= file.blockStart + file.blockFilled) {
      if (!fillBlock(file)) return stop(reader, file);
    }
    const long offset = file.position - file.blockStart;
    const long count = std::min(file.blockFilled - offset, sliceSize);
    if (count <= 0) return 0;  // the file ended early
    *buffer = file.block.data() + offset;
    file.position += count;
    return count;
  } catch (...) {
    return stop(reader, file);
  }
}

// Skipping moves the position only: the bytes passed are never read.
la_int64_t skipAhead(struct archive*, void* data, la_int64_t request) {
  ArchiveFile& file = *static_cast<ArchiveFile*>(data);
  if (file.stopped || request <= 0 || file.position >= file.length) return 0;
  const long step = static_cast<long>(std::min<la_int64_t>(request, file.length - file.position));
  file.position += step;
  return step;
}

la_int64_t seekTo(struct archive* reader, void* data, la_int64_t offset, int whence) {
  ArchiveFile& file = *static_cast<ArchiveFile*>(data);
  if (file.stopped) return ARCHIVE_FATAL;
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : file.length;
  long target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    archive_set_error(reader, EINVAL, "seek outside the file");
    return ARCHIVE_FATAL;
  }
  file.position = target;
  return target;
}

struct ReaderFree {
  void operator()(struct archive* reader) const { archive_read_free(reader); }
};

// Every format and compression libarchive reads, but two kinds of reader:
// mtree, a manifest naming files of this host, which some libarchive versions
// and options read from the host itself (an upload is never one), and the
// compressions that libarchive hands to another program (lrzip, lzop, grzip),
// which an upload must never start.
void supportFormats(struct archive* reader) {
  archive_read_support_format_7zip(reader);
  archive_read_support_format_ar(reader);
  archive_read_support_format_cab(reader);
  archive_read_support_format_cpio(reader);
  archive_read_support_format_empty(reader);
  archive_read_support_format_iso9660(reader);
  archive_read_support_format_lha(reader);
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_warc(reader);
  archive_read_support_format_xar(reader);
  archive_read_support_format_zip(reader);

  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_compress(reader);
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_lz4(reader);
  archive_read_support_filter_lzip(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_rpm(reader);
  archive_read_support_filter_uu(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_zstd(reader);
}

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return foldCase(x) == foldCase(y);
         });
}

// The member's first bytes; false when reading them fails.
bool readMember(struct archive* reader, const ArchiveFile& file, long limit, std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(limit), '\0');
  long filled = 0;
  while (filled < limit) {
    la_ssize_t count =
        archive_read_data(reader, bytes.data() + filled, static_cast<std::size_t>(limit - filled));
    if (count < 0 || file.stopped) return false;
    if (count == 0) break;
    filled += static_cast<long>(count);
  }
  bytes.resize(static_cast<std::size_t>(filled));
  return true;
}

// Reads a member to its end, within the unpacking limit.
bool readThrough(struct archive* reader, ArchiveFile& file) {
  static char scratch[64 * 1024];
  for (;;) {
    la_ssize_t count = archive_read_data(reader, scratch, sizeof scratch);
    if (count < 0 || file.stopped) return false;
    if (count == 0) return true;
    file.unpacked += static_cast<long>(count);
    if (file.unpacked > file.limits->unpackedBytes || pastLimits(reader, file)) return false;
  }
}

ArchiveDescription searchArchive(struct archive* reader, ArchiveFile& file) {
  const ArchiveDescription unreadable{ArchiveSearch::unreadable, {}};
  if (archive_read_open1(reader) != ARCHIVE_OK || file.stopped) return unreadable;
  // One compression layer at most (tar.gz, not tar.gz.bz2): layers multiply
  // what one slice unpacks.
  if (archive_filter_count(reader) > 2) return unreadable;
  for (int examined = 0; examined < file.limits->members; ++examined) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (file.stopped) return unreadable;
    if (status == ARCHIVE_EOF) return {};
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return unreadable;
    if (pastLimits(reader, file)) return unreadable;
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr || archive_entry_filetype(entry) != AE_IFREG ||
        !isDescriptionMember(path)) {
      // libarchive (3.6) loses its place in a solid 7z block when a large
      // member is skipped unread. Reading it keeps the place, and counts the
      // unpacking that reaching a later member costs anyway.
      if (archive_format(reader) == ARCHIVE_FORMAT_7ZIP && !readThrough(reader, file)) {
        return unreadable;
      }
      continue;
    }
    ArchiveDescription description{ArchiveSearch::found, {}};
    if (!readMember(reader, file, file.limits->descriptionBytes, description.bytes)) {
      return unreadable;
    }
    return description;
  }
  return {};
}

}  // namespace

bool isDescriptionMember(const std::string& path) {
  std::string::size_type start = 0;
  while (path.compare(start, 2, "./") == 0) start += 2;
  const std::string name = path.substr(start);
  return equalIgnoringCase(name, "FILE_ID.DIZ") || equalIgnoringCase(name, "DESC.SDI");
}

ArchiveDescription readArchiveDescription(const std::string& name, const ArchiveLimits& limits) {
  ArchiveFile file;
  file.limits = &limits;
  OpenedFile opened;
  try {
    opened = disk().open(name, DiskAccess::read);
    file.descriptor = opened.descriptor.number();
    file.length = disk().length(file.descriptor);
  } catch (const RunTimeError&) {
    return {ArchiveSearch::unreadable, {}};
  }
  file.deadline = Clock::now() + limits.time;

  std::unique_ptr<struct archive, ReaderFree> reader(archive_read_new());
  if (!reader) throw std::bad_alloc();
  supportFormats(reader.get());
  archive_read_set_callback_data(reader.get(), &file);
  archive_read_set_read_callback(reader.get(), readSlice);
  archive_read_set_skip_callback(reader.get(), skipAhead);
  archive_read_set_seek_callback(reader.get(), seekTo);
  return searchArchive(reader.get(), file);
}

}  // namespace lumov
