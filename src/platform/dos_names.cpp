/*
 * Cuts a path at each "/" and resolves ".." on the resulting list alone, without asking the file
 * system.
 */
#include "platform/dos_names.h"

namespace lumov {

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  // An end at path.size() leaves start one past it, which stops the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (!component.empty() && component != ".") components.push_back(std::move(component));
  }
  return components;
}

std::vector<std::string> splitComponents(const std::string& path, bool rooted) {
  std::vector<std::string> components;
  for (std::string& component : pathComponents(path)) {
    if (component == "..") {
      // A kept ".." is not popped by the next: "a/../../b" gives "..", "b" unrooted, but "b"
      // rooted.
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    components.push_back(std::move(component));
  }
  return components;
}

}  // namespace lumov
