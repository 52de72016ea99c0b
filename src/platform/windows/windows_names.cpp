/*
 * Turns a program file name into an absolute Windows path in two forms, one prefixed for the
 * system calls and one for the operator to read. A name passes through resolve: separators are
 * unified, baseFolder picks the starting folder and removes the drive from the name, and the
 * remaining components are checked and joined on. The prefix comes last, because Windows takes a
 * "\\?\" path literally and would no longer resolve ".." or "/" in it. Refused names raise
 * run-time errors, except through windowsHostPathOf, which returns what had been formed by then.
 */
#include "platform/windows/windows_names.h"

#include <windows.h>

#include <vector>

#include "foundation/host.h"
#include "foundation/run_time_error.h"
#include "platform/dos_names.h"
#include "platform/windows/windows_text.h"

namespace lumov {

namespace {

constexpr std::size_t longestComponent = 255;

[[noreturn]] void fail(int number) {
  raiseRunTimeError(number, "");
}

// The absolute form of a native path ("C:/x", "\\server\share", "x"), "\"
// separated; the path as given when Windows cannot tell.
std::wstring absoluteWide(const std::wstring& path) {
  // Asked with no buffer, Windows returns the size with the closing null; the second call returns
  // the length without it, so a length of size or more means the result did not fit.
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return inSmallLetters(a) == inSmallLetters(b);
}

// Whether a native path lies in a folder or is that folder.
bool isWithin(const std::wstring& path, std::wstring folder) {
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  // The common beginning is compared without regard to case, but it is not enough by itself:
  // "C:\srv\bbs\cd" begins with "C:\srv\bbs\c" and is not inside it.
  if (path.size() < folder.size() || !equalIgnoringCase(path.substr(0, folder.size()), folder)) {
    return false;
  }
  // The next character must be a separator, unless the folder is a root such as "C:\", which keeps
  // its own.
  return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

// The folder a name starts from. A name that already names a place in its
// drive's folder ("C:/srv/bbs/c/GT" with LUMOV_DRIVE_C=C:\srv\bbs\c) is that
// host path, as a name beginning with "/" is on a POSIX host: the path is then
// taken whole, and nothing of it is left.
std::wstring baseFolder(std::string& path, bool& rooted) {
  rooted = true;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    char letter = path[0];
    // The variable's name is built with a capital, so "c:" and "C:" both look up LUMOV_DRIVE_C.
    if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
    const std::string folder = environmentValue(std::string("LUMOV_DRIVE_") + letter);
    if (folder.empty()) {
      // Without a mapping only the drive is cut off: "C:/GT/x" leaves "/GT/x" to be joined to
      // "C:\".
      path.erase(0, 2);
      return std::wstring(1, static_cast<wchar_t>(letter)) + L":\\";
    }
    const std::wstring drive = absoluteWide(wideFromUtf8(folder));
    const std::wstring native = absoluteWide(wideFromCp437(path));
    // The slash is required, so "C:GT" is not taken as a host path. It falls through and starts
    // from the mapped folder, as does "C:/GT" when that lies outside it.
    if (path.size() >= 3 && path[2] == '/' && isWithin(native, drive)) {
      path.clear();
      return native;
    }
    path.erase(0, 2);
    return drive;
  }
  if (!path.empty() && path[0] == '/') return absoluteWide(L"\\");
  rooted = false;
  return absoluteWide(L".");
}

bool refusedCharacter(wchar_t c) {
  return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
         c == L'*';
}

void checkComponent(const std::wstring& component) {
  // Code page 437 gives one UTF-16 unit a byte, so this also limits the component to 255 bytes as
  // the program wrote it.
  if (component.size() > longestComponent) fail(errorNumber::badFileName);
  for (wchar_t c : component) {
    if (refusedCharacter(c)) fail(errorNumber::badFileName);
  }
}

std::wstring joined(std::wstring folder, const std::wstring& component) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder + component;
}

// "\\?\C:\x" for "C:\x", "\\?\UNC\server\share" for "\\server\share".
std::wstring prefixed(const std::wstring& full) {
  // A path that already has the prefix stays as it is, so prefixing twice does no harm.
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

WindowsPath pathOfFull(const std::wstring& full) {
  return WindowsPath{prefixed(full), utf8FromWide(full)};
}

// Gives the finished path and keeps in formed how far it got, which outlives an exception because
// the caller owns the string.
WindowsPath resolve(const std::string& name, std::wstring& formed) {
  if (name.empty()) fail(errorNumber::badFileNameOrNumber);
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  bool rooted = true;
  std::wstring full = baseFolder(path, rooted);
  formed = full;
  for (const std::string& component : splitComponents(path, rooted)) {
    const std::wstring wide = wideFromCp437(component);
    if (component == "..") {  // above the working folder
      // The ".." is resolved at once, since later components must be joined to the folder it leads
      // to: "C:\A\B" with ".." becomes "C:\A".
      full = absoluteWide(joined(full, wide));
      formed = full;
      continue;
    }
    // Added before the check, so that the path reported for a refused name includes the component
    // that was refused.
    formed = joined(formed, wide);
    checkComponent(wide);
    full = joined(full, wide);
  }
  return pathOfFull(full);
}

}  // namespace

WindowsPath windowsPathOf(const std::string& name) {
  std::wstring formed;
  return resolve(name, formed);
}

std::string windowsHostPathOf(const std::string& name) noexcept {
  std::wstring formed;
  try {
    return resolve(name, formed).shown;
  } catch (const RunTimeError&) {
    // For an empty name nothing was formed yet, which gives "".
    return utf8FromWide(formed);
  } catch (...) {
    return "";
  }
}

WindowsPath parentPath(const WindowsPath& path) {
  std::wstring full = path.wide;
  const std::size_t slash = full.rfind(L'\\');
  // The root "\\?\C:\" is its own parent.
  if (slash == std::wstring::npos || slash + 1 == full.size()) return path;
  full.erase(slash);
  // Cutting "\\?\C:\GT" at its last separator leaves six characters, "\\?\C:", which lacks the
  // separator that makes it the root.
  if (full.size() == 6 && full[5] == L':') full += L'\\';  // "\\?\C:" is "\\?\C:\"
  WindowsPath parent{full, path.shown};
  // The shown form has no prefix and is cut separately, with the same repair: "C:\GT" becomes "C:"
  // and then "C:\".
  const std::size_t shownSlash = parent.shown.rfind('\\');
  if (shownSlash != std::string::npos) parent.shown.erase(shownSlash);
  if (parent.shown.size() == 2 && parent.shown[1] == ':') parent.shown += '\\';
  return parent;
}

WindowsPath childPath(const WindowsPath& directory, const std::wstring& name) {
  // The name is joined to both forms unchecked, so it must already be a single valid component.
  return WindowsPath{joined(directory.wide, name),
                     utf8FromWide(joined(wideFromUtf8(directory.shown), name))};
}

std::wstring lastComponent(const WindowsPath& path) {
  const std::size_t slash = path.wide.rfind(L'\\');
  if (slash == std::wstring::npos) return path.wide;
  return path.wide.substr(slash + 1);
}

WindowsPath nativePath(const std::string& path) {
  // Neither the LUMOV_DRIVE_ variables nor the component checks apply here.
  return pathOfFull(absoluteWide(wideFromUtf8(path)));
}

}  // namespace lumov
