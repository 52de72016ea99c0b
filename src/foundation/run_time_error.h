// The one failure of an operation: a run-time error with its number.
#pragma once

#include <exception>
#include <string>

namespace lumov {

struct RunTimeError : std::exception {
  RunTimeError(int number, std::string where) : number(number), where(std::move(where)) {}
  const char* what() const noexcept override { return where.c_str(); }

  int number;         // 5, 14, 52 to 76
  std::string where;  // the operation and, for a file, its name: for the fatal report
};

[[noreturn]] inline void raiseRunTimeError(int number, std::string where) {
  throw RunTimeError(number, std::move(where));
}

}  // namespace lumov
