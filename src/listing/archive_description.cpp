#include "listing/archive_description.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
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
constexpr std::int64_t blockSize = 16 * 1024;
constexpr std::int64_t sliceSize = 64;

const char* const beyondTheLimits = "beyond the limits";

// libarchive's error number for data of no format it reads, which its header
// does not export.
#ifdef EFTYPE
constexpr int notOfAFormat = EFTYPE;
#else
constexpr int notOfAFormat = EILSEQ;
#endif

// The first bytes of the file, for the signatures of the formats not read.
constexpr std::int64_t headSize = 32;

// The archive file as libarchive reads it through the callbacks below, which
// libarchive's C interface requires. None of them lets an exception through:
// a failure is kept in `stopped` and reported to libarchive as fatal.
struct ArchiveFile {
  int descriptor = -1;
  std::int64_t length = 0;
  const ArchiveLimits* limits = nullptr;
  Clock::time_point deadline;
  std::int64_t position = 0;      // where libarchive reads next
  std::int64_t diskPosition = 0;  // where the descriptor stands
  std::vector<char> block = std::vector<char>(blockSize);
  std::int64_t blockStart = 0;  // the file position of block[0]
  std::int64_t blockFilled = 0;
  std::int64_t bytesRead = 0;  // from the disk, against limits->archiveBytes
  std::int64_t unpacked = 0;   // of members read through, against limits->unpackedBytes
  std::string head;            // the file's first bytes
  bool stopped = false;
  int diskError = 0;               // a failure of the disk stopped it
  bool outOfTime = false;          // its time ran out
  std::string stopReason;          // why it stopped, as unreadableReason gives it
  std::exception_ptr stopFailure;  // a failure that is no disk's, raised once out
};

bool pastLimits(struct archive* reader, ArchiveFile& file) {
  if (Clock::now() >= file.deadline) {
    file.outOfTime = true;
    return true;
  }
  // Bytes out of a compression layer cost unpacking; without one they are
  // the file's own, already counted and never unpacked.
  return archive_filter_count(reader) > 1 &&
         archive_filter_bytes(reader, 0) > file.limits->unpackedBytes;
}

std::string notReadable(int number) {
  return "not readable: error " + std::to_string(number);
}

la_ssize_t stop(struct archive* reader, ArchiveFile& file, const std::string& reason) {
  file.stopped = true;
  file.stopReason = reason;
  archive_set_error(reader, EIO, "archive not read");
  return ARCHIVE_FATAL;
}

// Reads the block at the position; false when the byte limit leaves no room.
bool fillBlock(ArchiveFile& file) {
  const std::int64_t room = file.limits->archiveBytes - file.bytesRead;
  if (room <= 0) return false;
  if (file.diskPosition != file.position) {
    disk().seek(file.descriptor, file.position);
    file.diskPosition = file.position;
  }
  const std::int64_t count =
      disk().read(file.descriptor, file.block.data(), std::min(blockSize, room));
  file.bytesRead += count;
  file.diskPosition += count;
  file.blockStart = file.position;
  file.blockFilled = count;
  if (file.blockStart == 0 && file.head.empty()) {
    file.head.assign(file.block.data(), static_cast<std::size_t>(std::min(count, headSize)));
  }
  return true;
}

la_ssize_t readSlice(struct archive* reader, void* data, const void** buffer) {
  ArchiveFile& file = *static_cast<ArchiveFile*>(data);
  try {
    if (file.stopped) return ARCHIVE_FATAL;
    if (pastLimits(reader, file)) return stop(reader, file, beyondTheLimits);
    if (file.position >= file.length) return 0;
    if (file.position < file.blockStart || file.position >= file.blockStart + file.blockFilled) {
      if (!fillBlock(file)) return stop(reader, file, beyondTheLimits);
    }
    const std::int64_t offset = file.position - file.blockStart;
    const std::int64_t count = std::min(file.blockFilled - offset, sliceSize);
    if (count <= 0) return 0;  // the file ended early
    *buffer = file.block.data() + offset;
    file.position += count;
    return count;
  } catch (const RunTimeError& error) {
    file.diskError = error.number;
    return stop(reader, file, notReadable(error.number));
  } catch (...) {
    file.stopFailure = std::current_exception();
    return stop(reader, file, "");
  }
}

// Skipping moves the position only: the bytes passed are never read.
la_int64_t skipAhead(struct archive*, void* data, la_int64_t request) {
  ArchiveFile& file = *static_cast<ArchiveFile*>(data);
  if (file.stopped || request <= 0 || file.position >= file.length) return 0;
  const std::int64_t step =
      static_cast<std::int64_t>(std::min<la_int64_t>(request, file.length - file.position));
  file.position += step;
  return step;
}

la_int64_t seekTo(struct archive* reader, void* data, la_int64_t offset, int whence) {
  ArchiveFile& file = *static_cast<ArchiveFile*>(data);
  if (file.stopped) return ARCHIVE_FATAL;
  std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : file.length;
  std::int64_t target = 0;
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

// Every format libarchive reads but mtree, a manifest naming files of this
// host, which some libarchive versions and options read from the host itself
// (an upload is never one).
void supportFormats(struct archive* reader) {
  archive_read_support_format_7zip(reader);
  archive_read_support_format_ar(reader);
  archive_read_support_format_cab(reader);
  archive_read_support_format_cpio(reader);
  archive_read_support_format_iso9660(reader);
  archive_read_support_format_lha(reader);
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_warc(reader);
  archive_read_support_format_xar(reader);
  archive_read_support_format_zip(reader);
}

using FilterSupport = int (*)(struct archive*);

// Every compression libarchive knows of.
constexpr FilterSupport allFilters[] = {
    archive_read_support_filter_bzip2, archive_read_support_filter_compress,
    archive_read_support_filter_grzip, archive_read_support_filter_gzip,
    archive_read_support_filter_lrzip, archive_read_support_filter_lz4,
    archive_read_support_filter_lzip,  archive_read_support_filter_lzma,
    archive_read_support_filter_lzop,  archive_read_support_filter_rpm,
    archive_read_support_filter_uu,    archive_read_support_filter_xz,
    archive_read_support_filter_zstd,
};

// The compressions this libarchive unpacks itself. For one whose library it
// was built without, its support call answers ARCHIVE_WARN and it would hand
// the data to another program, which an upload must never start. Asked once
// of a reader of no use otherwise; never changed after.
const std::vector<FilterSupport>& ownFilters() {
  static const std::vector<FilterSupport> filters = [] {
    std::vector<FilterSupport> found;
    std::unique_ptr<struct archive, ReaderFree> scratch(archive_read_new());
    if (!scratch) throw std::bad_alloc();
    for (FilterSupport support : allFilters) {
      if (support(scratch.get()) == ARCHIVE_OK) found.push_back(support);
    }
    return found;
  }();
  return filters;
}

void supportFilters(struct archive* reader) {
  for (FilterSupport support : ownFilters()) support(reader);
}

// The formats common on BBSes that libarchive does not read, by their
// signatures at the start of the file; nullptr for any other.
const char* formatNotRead(const std::string& head) {
  auto byte = [&](std::size_t at) {
    return at < head.size() ? static_cast<unsigned char>(head[at]) : -1;
  };
  // ARJ: the header mark, then a basic header of at most 2600 bytes.
  const int arjHeader = byte(2) + 256 * byte(3);
  if (byte(0) == 0x60 && byte(1) == 0xEA && byte(3) >= 0 && arjHeader > 0 && arjHeader <= 2600) {
    return "ARJ";
  }
  // ZOO: its magic number at offset 20, after the text of its header.
  if (byte(20) == 0xDC && byte(21) == 0xA7 && byte(22) == 0xC4 && byte(23) == 0xFD) return "ZOO";
  // ARC (and PAK, which adds methods 10 and 11): the mark, a method, and the
  // first member's name of at most 12 characters, ended by a byte 0.
  if (byte(0) == 0x1A && byte(1) >= 1 && byte(1) <= 11) {
    std::size_t end = 2;
    while (end < 15 && byte(end) > 32 && byte(end) < 127) ++end;
    if (end > 2 && end < 15 && byte(end) == 0) return "ARC";
  }
  return nullptr;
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
bool readMember(struct archive* reader, const ArchiveFile& file, std::int64_t limit,
                std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(limit), '\0');
  std::int64_t filled = 0;
  while (filled < limit) {
    la_ssize_t count =
        archive_read_data(reader, bytes.data() + filled, static_cast<std::size_t>(limit - filled));
    if (count < 0 || file.stopped) return false;
    if (count == 0) break;
    filled += static_cast<std::int64_t>(count);
  }
  bytes.resize(static_cast<std::size_t>(filled));
  return true;
}

// Reads a member to its end, within the unpacking limit.
bool readThrough(struct archive* reader, ArchiveFile& file) {
  std::vector<char> scratch(64 * 1024);
  for (;;) {
    la_ssize_t count = archive_read_data(reader, scratch.data(), scratch.size());
    if (count < 0 || file.stopped) return false;
    if (count == 0) return true;
    file.unpacked += static_cast<std::int64_t>(count);
    if (file.unpacked > file.limits->unpackedBytes || pastLimits(reader, file)) {
      stop(reader, file, beyondTheLimits);
      return false;
    }
  }
}

// Why the archive could not be read, once libarchive or a limit stopped it;
// entry is the member last reached, if any.
std::string unreadableReason(struct archive* reader, const ArchiveFile& file,
                             struct archive_entry* entry) {
  if (file.stopped && file.stopReason != beyondTheLimits) return file.stopReason;
  if (const char* format = formatNotRead(file.head)) {
    return std::string("format not read: ") + format;
  }
  if (file.stopped) return file.stopReason;
  if (entry != nullptr && archive_entry_is_encrypted(entry)) return "encrypted";
  // Asked only once a format read the archive: libarchive (3.6) may call
  // through a stale pointer otherwise.
  const bool formatChosen = archive_format(reader) != 0;
  if (formatChosen && archive_read_has_encrypted_entries(reader) == 1) return "encrypted";
  if (!formatChosen && archive_errno(reader) == notOfAFormat) return "not an archive";
  return "damaged";
}

ArchiveDescription unreadable(std::string reason) {
  return {DescriptionSearch::unreadable, {}, std::move(reason)};
}

// Kept whole: one loop over the members, each stop beside the others.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
ArchiveDescription searchArchive(struct archive* reader, ArchiveFile& file) {
  if (archive_read_open1(reader) != ARCHIVE_OK || file.stopped) {
    return unreadable(unreadableReason(reader, file, nullptr));
  }
  // One compression layer at most (tar.gz, not tar.gz.bz2): layers multiply
  // what one slice unpacks.
  if (archive_filter_count(reader) > 2) return unreadable(beyondTheLimits);
  for (int examined = 0; examined < file.limits->members; ++examined) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF && !file.stopped) return {};
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) entry = nullptr;
    if (file.stopped || entry == nullptr) return unreadable(unreadableReason(reader, file, entry));
    if (pastLimits(reader, file)) return unreadable(beyondTheLimits);
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr || archive_entry_filetype(entry) != AE_IFREG ||
        !isDescriptionMember(path)) {
      // libarchive (3.6) loses its place in a solid 7z block when a large
      // member is skipped unread. Reading it keeps the place, and counts the
      // unpacking that reaching a later member costs anyway.
      if (archive_format(reader) == ARCHIVE_FORMAT_7ZIP && !readThrough(reader, file)) {
        return unreadable(unreadableReason(reader, file, entry));
      }
      continue;
    }
    if (archive_entry_is_encrypted(entry)) return unreadable("encrypted");
    ArchiveDescription description{DescriptionSearch::found, {}, {}};
    if (!readMember(reader, file, file.limits->descriptionBytes, description.bytes)) {
      return unreadable(unreadableReason(reader, file, entry));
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
    opened = disk().open(name, DiskAccess::readRegular);
    file.descriptor = opened.descriptor.number();
    file.length = disk().length(file.descriptor);
  } catch (const RunTimeError& error) {
    ArchiveDescription failed = unreadable(notReadable(error.number));
    failed.diskError = error.number;
    return failed;
  }
  if (file.length == 0) return unreadable("empty file");
  file.deadline = Clock::now() + limits.time;

  std::unique_ptr<struct archive, ReaderFree> reader(archive_read_new());
  if (!reader) throw std::bad_alloc();
  supportFormats(reader.get());
  supportFilters(reader.get());
  archive_read_set_callback_data(reader.get(), &file);
  archive_read_set_read_callback(reader.get(), readSlice);
  archive_read_set_skip_callback(reader.get(), skipAhead);
  archive_read_set_seek_callback(reader.get(), seekTo);
  ArchiveDescription description = searchArchive(reader.get(), file);
  if (file.stopFailure) std::rethrow_exception(file.stopFailure);
  if (description.outcome == DescriptionSearch::unreadable) {
    description.diskError = file.diskError;
    description.outOfTime = file.outOfTime;
  }
  return description;
}

}  // namespace lumov
