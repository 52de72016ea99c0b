/*
 * Hands open descriptors from owner to owner, leaving -1 behind so that each is closed by its last
 * holder only, and keeps the disk that disk() returns.
 */
#include "foundation/disk.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace lumov {

namespace {

Disk* installedDisk = nullptr;

}  // namespace

Descriptor::Descriptor(Descriptor&& other) noexcept
    : disk_(other.disk_), number_(std::exchange(other.number_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    // Takes the file held until now and closes it at the end of this block, swallowing a failure,
    // as noexcept needs.
    Descriptor old(std::move(*this));
    disk_ = other.disk_;
    number_ = std::exchange(other.number_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (!isOpen()) return;
  try {
    disk_->close(std::exchange(number_, -1));
  } catch (...) {
    // Dropped on a path that already failed or did not need the file.
  }
}

void Descriptor::close() {
  // The number is already -1 when the disk is called, so after a close that raises the destructor
  // does not close again.
  if (isOpen()) disk_->close(std::exchange(number_, -1));
}

OldListing::OldListing(OldListing&& other) noexcept
    : disk_(other.disk_), number_(std::exchange(other.number_, -1)) {}

OldListing& OldListing::operator=(OldListing&& other) noexcept {
  if (this != &other) {
    letGo();
    disk_ = other.disk_;
    number_ = std::exchange(other.number_, -1);
  }
  return *this;
}

void OldListing::letGo() noexcept {
  if (isHeld()) disk_->letGo(std::exchange(number_, -1));
}

Disk& disk() {
  if (installedDisk == nullptr) {
    // A programming fault: every entry point installs its disk first.
    std::fputs("lumov: no disk installed\n", stderr);
    std::abort();
  }
  return *installedDisk;
}

void setDisk(Disk& newDisk) {
  // Only the address is kept: the disk must outlive its use.
  installedDisk = &newDisk;
}

}  // namespace lumov
