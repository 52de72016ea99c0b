/*
 * Builds archives in memory and returns their bytes as strings. For ZIP, 7z and tar a libarchive
 * writer gets its format, is opened on a fixed-size buffer, takes the members and is closed; only
 * then is the buffer cut to the bytes used. The tar bomb joins bzip2 streams compressed
 * separately, and LHA archives are put together byte by byte. A failing libarchive call ends in an
 * exception through check().
 */
#include "support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace lumov {

namespace {

// Throws for results below ARCHIVE_WARN, so a mere warning passes. The error text belongs to the
// writer and may be null, hence the fallback.
void check(int status, struct archive* writer, const char* what) {
  if (status < ARCHIVE_WARN) {
    const char* message = archive_error_string(writer);
    throw std::runtime_error(std::string(what) + ": " + (message ? message : "failed"));
  }
}

struct WriterFree {
  void operator()(struct archive* writer) const { archive_write_free(writer); }
};
struct EntryFree {
  void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

// Must run before the writer is opened, because libarchive takes formats, filters and options only
// on a new writer. Within a case the format comes first: an option such as "zip:compression=store"
// is addressed to a format already set.
void chooseFormat(struct archive* writer, ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::zip:
      check(archive_write_set_format_zip(writer), writer, "zip");
      break;
    case ArchiveFormat::storedZip:
      check(archive_write_set_format_zip(writer), writer, "zip");
      check(archive_write_set_options(writer, "zip:compression=store"), writer, "store");
      break;
    case ArchiveFormat::encryptedZip:
      check(archive_write_set_format_zip(writer), writer, "zip");
      check(archive_write_set_options(writer, "zip:encryption=zipcrypt"), writer, "zipcrypt");
      check(archive_write_set_passphrase(writer, "secret"), writer, "passphrase");
      break;
    case ArchiveFormat::sevenZip:
      check(archive_write_set_format_7zip(writer), writer, "7z");
      break;
    case ArchiveFormat::tar:
      check(archive_write_set_format_ustar(writer), writer, "tar");
      break;
    case ArchiveFormat::tarGzip:
      check(archive_write_set_format_ustar(writer), writer, "tar");
      check(archive_write_add_filter_gzip(writer), writer, "gzip");
      break;
    case ArchiveFormat::tarBzip2:
      check(archive_write_set_format_ustar(writer), writer, "tar");
      check(archive_write_add_filter_bzip2(writer), writer, "bzip2");
      break;
    case ArchiveFormat::tarGzipBzip2:
      // Data passes through the filters in the order they are added, so the tar is gzipped first
      // and bzip2 is the outer layer.
      check(archive_write_set_format_ustar(writer), writer, "tar");
      check(archive_write_add_filter_gzip(writer), writer, "gzip");
      check(archive_write_add_filter_bzip2(writer), writer, "bzip2");
      break;
  }
}

// Lowest byte first: 0x14210000 with count 4 gives 00 00 21 14. A count above 4 would shift past
// the 32 bits of the value.
void putLittleEndian(std::string& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// CRC-16 as LHA uses it (polynomial 0x8005, reflected, starting at 0).
std::uint16_t crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0xA001 is 0x8005 with its bits reversed, because the register shifts towards its low end.
    // Empty input leaves the result 0.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// One stream of the bytes through a compression filter.
std::string compressed(const std::string& bytes, int (*addFilter)(struct archive*)) {
  // The memory target cannot grow, so the 64 KiB on top leave room for filter overhead on short or
  // incompressible input. The buffer is declared before the writer so that it outlives it: freeing
  // an open writer after an exception may still write into it.
  std::string buffer(bytes.size() + 64 * 1024, '\0');
  std::size_t used = 0;
  std::unique_ptr<struct archive, WriterFree> writer(archive_write_new());
  check(archive_write_set_format_raw(writer.get()), writer.get(), "raw");
  check(addFilter(writer.get()), writer.get(), "filter");
  // No padding of the last block; otherwise extra bytes would lie between the streams that
  // makeTarBzip2Bomb joins.
  check(archive_write_set_bytes_in_last_block(writer.get(), 1), writer.get(), "block");
  check(archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used), writer.get(),
        "open");
  std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), "raw");
  // The raw format takes a single entry, which must be a regular file; its name is not stored in
  // the format's output.
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  check(archive_write_header(writer.get(), entry.get()), writer.get(), "header");
  if (archive_write_data(writer.get(), bytes.data(), bytes.size()) !=
      static_cast<la_ssize_t>(bytes.size())) {
    // A short write need not have set a failing status, so a value below ARCHIVE_WARN is passed to
    // make check() throw.
    check(-30, writer.get(), "data");
  }
  check(archive_write_close(writer.get()), writer.get(), "close");
  // Closing flushes what the filter still holds, so the used size is final only now.
  buffer.resize(used);
  return buffer;
}

// A ustar header of a regular file.
std::string tarHeader(const std::string& name, unsigned long long size) {
  std::string header(512, '\0');
  // Replaces as many bytes as it inserts, so the header stays 512 bytes long and the zeros around
  // a text end its field.
  auto put = [&](std::size_t at, const std::string& text) {
    header.replace(at, text.size(), text);
  };
  // Pads with zeros on the left, as in "0000644" for 0644. Digits beyond the width are dropped, so
  // the 11 digits of the size field hold sizes below 8 GiB.
  auto octal = [](unsigned long long value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 8) {
      text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 8);
    }
    return text;
  };
  put(0, name);
  put(100, octal(0644, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  put(124, octal(size, 11));
  put(136, octal(631152000, 11));
  // The checksum is summed with its own field filled with spaces, so they must be in place before
  // the loop and the digits go in after it.
  put(148, "        ");
  header[156] = '0';
  put(257, "ustar");
  put(263, "00");
  unsigned sum = 0;
  for (unsigned char byte : header) sum += byte;
  put(148, octal(sum, 6));
  header[155] = ' ';
  return header;
}

}  // namespace

std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members) {
  std::size_t capacity = 64 * 1024;
  // Twice the content plus 1 KiB for each member covers headers, padding and data that does not
  // shrink; the buffer cannot grow later.
  for (const ArchiveMember& member : members) capacity += 2 * member.content.size() + 1024;
  std::string buffer(capacity, '\0');
  std::size_t used = 0;

  std::unique_ptr<struct archive, WriterFree> writer(archive_write_new());
  chooseFormat(writer.get(), format);
  check(archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used), writer.get(),
        "open");
  for (const ArchiveMember& member : members) {
    std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
    const bool directory = !member.path.empty() && member.path.back() == '/';
    archive_entry_set_pathname(entry.get(), member.path.c_str());
    archive_entry_set_filetype(entry.get(), directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), directory ? 0755 : 0644);
    // The size must be known before the header is written. A directory gets 0 and its content is
    // ignored.
    archive_entry_set_size(entry.get(),
                           directory ? 0 : static_cast<la_int64_t>(member.content.size()));
    archive_entry_set_mtime(entry.get(), 631152000, 0);  // 01-01-90
    check(archive_write_header(writer.get(), entry.get()), writer.get(), "header");
    if (!directory && !member.content.empty()) {
      la_ssize_t written =
          archive_write_data(writer.get(), member.content.data(), member.content.size());
      if (written != static_cast<la_ssize_t>(member.content.size()))
        check(-30, writer.get(), "data");
    }
  }
  check(archive_write_close(writer.get()), writer.get(), "close");
  buffer.resize(used);
  return buffer;
}

std::string makeTarBzip2Bomb(int zeroMegabytes, const ArchiveMember& after) {
  // Rounds up to whole chunks of 8 MiB: 20 gives 27 / 8 = 3 chunks, thus 24 MiB of zeros.
  const int chunks = (zeroMegabytes + 7) / 8;
  const std::string zeros =
      compressed(std::string(8 * 1024 * 1024, '\0'), archive_write_add_filter_bzip2);
  std::string bomb = compressed(tarHeader("ZEROS.BIN", 8ULL * 1024 * 1024 * chunks),
                                archive_write_add_filter_bzip2);
  // The same compressed chunk is appended again and again. 8 MiB is a multiple of the 512-byte tar
  // block, so no padding is needed before the next header.
  for (int i = 0; i < chunks; ++i) bomb += zeros;
  // The tar of the last member alone: its header, its data, the end of the tar.
  bomb += compressed(makeArchive(ArchiveFormat::tar, {after}), archive_write_add_filter_bzip2);
  return bomb;
}

std::string makeLhaArchive(const std::vector<ArchiveMember>& members) {
  std::string archive;
  for (const ArchiveMember& member : members) {
    // The header size must fit into one byte: it is 22 plus the path length, at most 222 with this
    // limit.
    if (member.path.size() > 200) throw std::runtime_error("LHA name too long");
    std::string header;  // from the method on; size and checksum go before it
    // The method for stored data, which is why the packed and original sizes are equal.
    header += "-lh0-";
    putLittleEndian(header, static_cast<std::uint32_t>(member.content.size()), 4);  // packed
    putLittleEndian(header, static_cast<std::uint32_t>(member.content.size()), 4);  // original
    // The low half is the time, 0, and the high half the date: 0x1421 is 10 years after 1980,
    // month 1, day 1.
    putLittleEndian(header, 0x14210000, 4);  // MS-DOS time: 01-01-90 00:00
    header.push_back(0x20);                  // attribute: archive
    header.push_back(0);                     // header level 0
    header.push_back(static_cast<char>(member.path.size()));
    header += member.path;
    putLittleEndian(header, crc16(member.content), 2);
    unsigned checksum = 0;
    for (unsigned char byte : header) checksum += byte;
    // Neither the size nor the checksum counts these two leading bytes; "DEMO.ZIP" as path gives a
    // size of 30.
    archive.push_back(static_cast<char>(header.size()));
    archive.push_back(static_cast<char>(checksum & 0xff));
    archive += header;
    archive += member.content;
  }
  archive.push_back(0);  // the end of the archive
  return archive;
}

}  // namespace lumov
