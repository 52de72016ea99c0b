// Sequential text files. A name is as the program forms it ("C:\GT\lv.cnf");
// the host matches it without regard to letter case. Every failure raises a
// run-time error with its number.
#pragma once

#include <memory>
#include <string>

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
void writeText(TextFile& file, const std::string& text);
void writeLine(TextFile& file, const std::string& text);  // text, CR, LF
// Writes what is pending and closes; a file that is not open is left alone.
void closeFile(TextFile& file);
// Closes every open file as closeFile does (the first failure is raised once
// all are closed).
void closeAll();
void deleteFile(const std::string& name);

}  // namespace lumov
