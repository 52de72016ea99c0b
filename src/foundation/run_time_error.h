// The one failure of an operation: a run-time error with its number and, for a
// file operation, the file it concerns.
#pragma once

#include <exception>
#include <string>

namespace lumov {

struct RunTimeError : std::exception {
  RunTimeError(int number, std::string where) : number(number), where(std::move(where)) {}
  const char* what() const noexcept override { return where.c_str(); }

  int number;         // 5, 14, 52 to 76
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
