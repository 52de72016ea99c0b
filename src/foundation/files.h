// Sequential text files. A name is as the program forms it ("C:\GT\lv.cnf");
// the host matches it without regard to letter case. Every failure raises a
// run-time error with its number. A file open for input or for replacement may
// be read or written (atEnd, the reading and writing of lines, makeDurable) on
// another thread, one at a time; opening, closing and putting in place are the
// program's own thread's, and debug builds check that they stay there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/disk.h"

namespace lumov {

struct OpenFile;  // one open file's state (files.cpp)

// Owns one open file. Destroying it closes the file without raising: what is
// pending is written if it can be, and a replacement not yet closed is dropped,
// leaving the old file as it was.
class TextFile {
 public:
  TextFile();
  explicit TextFile(std::unique_ptr<OpenFile> state);
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  ~TextFile();

  // False once closed, by closeFile or closeAll.
  bool isOpen() const;
  OpenFile* state() const { return state_.get(); }

 private:
  std::unique_ptr<OpenFile> state_;
};

TextFile openForInput(const std::string& name);
// openForInput for work done ahead: only a regular file, and nothing waits
// (anything else fails with 75, and is opened in its turn). Safe on any
// thread: the file never joins the program's open files.
TextFile openRegularForInput(const std::string& name);
TextFile openForOutput(const std::string& name);
// Writing starts after the last byte, or at the first byte 26 among the last 128.
TextFile openForAppend(const std::string& name);
// Like openForOutput, but written aside and put in place of the named file only
// by closeFile: until then, and after any failure, the old file is untouched.
TextFile openForReplacement(const std::string& name);
// openForReplacement for work done ahead, on any thread: the file never joins
// the program's open files.
TextFile openAheadForReplacement(const std::string& name);

// For input: no byte is left before the physical end or a byte 26.
// For output or append: run-time error 54.
bool atEnd(TextFile& file);
// The next line without its line end. At the end: run-time error 62.
std::string readLine(TextFile& file);
// The same line, for a reader of many: valid until the next operation on the
// file, and taken from the file's buffer wherever it lies whole in it.
std::string_view readLineView(TextFile& file);
void writeText(TextFile& file, std::string_view text);
void writeLine(TextFile& file, std::string_view text);  // text, CR, LF

// writeLine for a writer that builds its line in place: startLine gives room
// for size bytes (size below 65536) at the end of what is pending, valid until
// endLine, which takes the bytes up to end and a line end. Failures are those
// of writeLine.
char* startLine(TextFile& file, std::int64_t size);
void endLine(TextFile& file, const char* end);

// Writes what is pending now (for append, all of it or, after a failure,
// none of it).
void flushFile(TextFile& file);
// Writes what is pending and closes; a file that is not open is left alone.
// A replacement is put in place as putInPlace does, and the rename made
// durable with its directory.
void closeFile(TextFile& file);
// Closes without writing what is pending; a replacement is dropped.
void abandonFile(TextFile& file);
// A replacement in three steps, so that its writing out overlaps the next
// directories. makeDurable: everything pending written and the file made
// durable, on the thread that wrote it; nothing more may be written. A write
// that failed before is raised here. putInPlace: (made durable if it is not)
// renamed over its target and closed, on the program's thread; after a
// failure the target is as it was. syncPlacedListings: the renames made
// durable, each directory once.
void makeDurable(TextFile& file);
// The old listing, to let go of on any thread (freeing it is then no part of
// the rename), or an empty one.
OldListing putInPlace(TextFile& file);
void syncPlacedListings();

// The file key of the place a name leads to (Disk::fileKeyOfPlace); "" when
// that cannot be told for certain.
std::string fileKeyOfPlace(const std::string& name);
// The file key of the place of a replacement's target, as fileKeyOfPlace
// gives it; "" for a file that is not open.
std::string replacementKeyOfPlace(const TextFile& file);

// Closes every open file as closeFile does (the first failure is raised once
// all are closed).
void closeAll();
// The file made anew under the name afterwards (the error log begun again)
// takes the old one's permission bits, owner and group where the process may
// set them (Disk::remove).
void deleteFile(const std::string& name);

}  // namespace lumov
