// The one failure of an operation: a run-time error with its number and, for a
// file operation, the file it concerns.
#pragma once

#include <exception>
#include <string>

namespace lumov {

// The run-time errors by number, each named for its error: those the program
// raises and those the report has a message of its own for. A RunTimeError
// holds the number as an int, as the screen, the log and the exit status give it.
namespace errorNumber {
constexpr int syntaxError = 2;
constexpr int illegalFunctionCall = 5;  // a value out of range; an archive out of time
constexpr int outOfMemory = 7;
constexpr int divisionByZero = 11;
constexpr int outOfStringSpace = 14;  // memory
constexpr int internalError = 51;
constexpr int badFileNameOrNumber = 52;  // an empty name; a file not open
constexpr int fileNotFound = 53;
constexpr int badFileMode = 54;  // a file used in a mode it was not opened for
constexpr int fileAlreadyOpen = 55;
constexpr int deviceIoError = 57;
constexpr int fileAlreadyExists = 58;
constexpr int diskFull = 61;
constexpr int inputPastEnd = 62;
constexpr int badFileName = 64;       // a name the host refuses, or one that leaves its directory
constexpr int tooManyFiles = 67;      // open files, or files written aside
constexpr int permissionDenied = 70;  // locked, or a read-only medium
constexpr int diskNotReady = 71;
constexpr int diskMediaError = 72;
constexpr int renameAcrossDisks = 74;
constexpr int pathFileAccessError = 75;  // refused: a directory, read-only, no permission
constexpr int pathNotFound = 76;         // a directory on the path is missing
}  // namespace errorNumber

struct RunTimeError : std::exception {
  RunTimeError(int number, std::string where) : number(number), where(std::move(where)) {}
  const char* what() const noexcept override { return where.c_str(); }

  int number;         // one of errorNumber
  std::string where;  // the operation and, for a file, its name: for the fatal report
  // For a failure of a file operation: the file's name as the program formed
  // it ("C:\GT\lv.cnf"), and the host path it leads to ("" when there is none,
  // such as on a drive without a directory). Filled where the operation fails,
  // so that the report can tell the operator which file it was.
  std::string name;
  std::string hostPath;
};

[[noreturn]] inline void raiseRunTimeError(int number, std::string where) {
  throw RunTimeError(number, std::move(where));
}

// A failure of a file operation that the program finds itself, before the
// host is asked (a listing name that would leave its directory).
[[noreturn]] inline void raiseFileError(int number, const std::string& operation,
                                        const std::string& name) {
  RunTimeError error(number, operation + " " + name);
  error.name = name;
  throw error;
}

}  // namespace lumov
