#include "platform/win32/command_line.h"

#include <cwctype>

namespace platform::win32 {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The form in which two names of one folder compare equal.
std::wstring FolderKey(std::wstring_view folder) {
  if (folder.starts_with(LR"(\\?\)")) folder.remove_prefix(4);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
  std::wstring key;
  key.reserve(folder.size());
  for (const wchar_t c : folder) key += c == L'/' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
  return key;
}

}  // namespace

std::wstring ArgumentsAfterProgram(std::wstring_view commandLine) {
  std::size_t at = 0;
  bool quoted = false;
  while (at < commandLine.size()) {
    const wchar_t c = commandLine[at];
    if (c == L'"') quoted = !quoted;
    else if (!quoted && IsBlank(c)) break;
    ++at;
  }
  // The host writes one blank between the path and the switch ("...\Vornel.scr" /p 1234), and
  // the mode is the second character of what follows: the separating blanks are not part of the
  // argument string. Everything after them, trailing blanks included, is.
  while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
  return std::wstring(commandLine.substr(at));
}

std::wstring FolderOfModule(std::wstring_view modulePath) {
  const std::size_t last = modulePath.find_last_of(L"\\/");
  if (last == std::wstring_view::npos) return L".";
  std::wstring folder(modulePath.substr(0, last));
  // "C:" alone names the drive's current folder, not its root: the root keeps its separator,
  // and so does the same root behind the long-path prefix ("\\?\C:\").
  const std::size_t n = folder.size();
  if (n >= 2 && folder[n - 1] == L':' && (n == 2 || folder[n - 3] == L'\\')) folder += L'\\';
  return folder;
}

bool InSystemFolder(std::wstring_view folder, std::span<const std::wstring> systemFolders) {
  const std::wstring key = FolderKey(folder);
  for (const std::wstring& system : systemFolders) {
    if (!system.empty() && FolderKey(system) == key) return true;
  }
  return false;
}

}  // namespace platform::win32
