// Archives made by the tests themselves: libarchive's writer for ZIP, 7z and
// tar, and LHA (which libarchive cannot write) by hand, level-0 headers with
// stored members.
#pragma once

#include <string>
#include <vector>

namespace lumov {

struct ArchiveMember {
  std::string path;  // a path ending in "/" is a directory
  std::string content;
};

enum class ArchiveFormat {
  zip,           // deflated
  storedZip,     // no compression
  encryptedZip,  // traditional PKWARE encryption, passphrase "secret"
  sevenZip,
  tar,
  tarGzip,
  tarBzip2,
  tarGzipBzip2,  // two compression layers
};

std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members);
std::string makeLhaArchive(const std::vector<ArchiveMember>& members);

// A tar.bz2 whose first member holds that many MiB of zeros, followed by the
// member given: a few hundred bytes that unpack to all of it. Made of one
// bzip2 stream per 8 MiB, which libarchive reads as one, so it is made fast.
std::string makeTarBzip2Bomb(int zeroMegabytes, const ArchiveMember& after);

}  // namespace lumov
