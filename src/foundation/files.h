// Sequential text files. A name is as the program forms it ("C:\GT\lv.cnf");
// the host matches it without regard to letter case. Every failure raises a
// run-time error with its number. A file open for input or for replacement may
// be read or written (atEnd, the reading and writing of lines,
// writeAheadOfClose) on another thread, one at a time; everything else is the
// program's own thread's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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
TextFile openForOutput(const std::string& name);
// Writing starts after the last byte, or at the first byte 26 among the last 128.
TextFile openForAppend(const std::string& name);
// Like openForOutput, but written aside and put in place of the named file only
// by closeFile: until then, and after any failure, the old file is untouched.
TextFile openForReplacement(const std::string& name);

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
char* startLine(TextFile& file, long size);
void endLine(TextFile& file, const char* end);

// Writes what is pending of a replacement ahead of its closeFileLater, which
// raises what failed, and lets the host begin writing it out.
void writeAheadOfClose(TextFile& file) noexcept;

// Writes what is pending and closes; a file that is not open is left alone.
void closeFile(TextFile& file);
// Closes without writing what is pending; a replacement is dropped.
void abandonFile(TextFile& file);

// closeFile for a replacement whose target may stay as it was a little longer,
// so that the host writes it out while the program goes on: it is put in place
// by finishReplacements, or before a file is opened or removed that may be its
// target. The replacements are put in place in the order closed.
void closeFileLater(TextFile& file);
long replacementsClosedLater();
// Puts the replacements closed later in place, oldest first, each as
// closeFile would, all but the keepNewest most recent; when none is kept, the
// renames are made durable too. The first that fails is raised as closeFile
// raises it; those after it are dropped, their targets left as they were.
void finishReplacements(long keepNewest = 0);
// finishReplacements of those handed over by the call before, and then all but
// the keepNewest most recent handed over to the host, to be put in place while
// the program goes on: a later finishReplacements (or this) finishes them and
// raises what failed.
void handOverReplacements(long keepNewest);
long replacementsNotHandedOver();
// The directory entry a name leads to, the same for two names of one entry
// whatever their letter case; "" when that cannot be told for certain.
std::string directoryEntryOf(const std::string& name);
// The entry of a replacement's target.
std::string replacementEntry(const TextFile& file);
// Whether opening or removing a name that leads to this entry puts the
// replacements closed later in place first.
bool finishesReplacements(const std::string& entry);

// Closes every open file as closeFile does (the first failure is raised once
// all are closed).
void closeAll();
void deleteFile(const std::string& name);

}  // namespace lumov
