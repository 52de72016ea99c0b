// The program's file names on Windows. "\" and "/" separate, "." and ".."
// resolve on the name; "X:" is the folder in LUMOV_DRIVE_X when that is set,
// otherwise the machine's own drive X:; a name without a drive is on the
// current drive ("\" is its root) or below the working folder. Letter case is
// the file system's own.
#pragma once

#include <string>

namespace lumov {

struct WindowsPath {
  std::wstring wide;  // for the W functions: absolute, with the "\\?\" prefix
  std::string shown;  // the same as the operator writes it, UTF-8: "C:\GT\lv.cnf"
};

// Empty name: 52; a component Windows refuses (too long, a character no name
// may hold): 64.
WindowsPath windowsPathOf(const std::string& name);
// The shown path a name leads to, for telling the operator which file a
// failure concerns; "" for an empty name. Never raises.
std::string windowsHostPathOf(const std::string& name) noexcept;

WindowsPath parentPath(const WindowsPath& path);
WindowsPath childPath(const WindowsPath& directory, const std::wstring& name);
// The last component, "" for a root.
std::wstring lastComponent(const WindowsPath& path);

// A native path (UTF-8) as a WindowsPath: absolute, not read as a DOS name.
WindowsPath nativePath(const std::string& path);

}  // namespace lumov
