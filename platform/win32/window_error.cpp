#include "platform/win32/window_error.h"

#include "platform/win32/text.h"

namespace platform::win32 {

std::string SystemMessage(DWORD error) {
  // A failure that set no code: "The operation completed successfully" would be the text.
  if (error == ERROR_SUCCESS) return "the system gave no reason";
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  // The system's texts end with a line break, and some have more inside: one line, one blank
  // where each break was.
  std::wstring line;
  for (wchar_t c : wide) {
    if (c == L'\r') continue;
    line += c == L'\n' ? L' ' : c;
  }
  while (!line.empty() && line.back() == L' ') line.pop_back();
  if (line.empty()) return "system error " + std::to_string(error);
  return Utf8FromWide(line);
}

WindowError::WindowError(const std::string& what, DWORD error)
    : std::runtime_error("Cannot create " + what + ": " + SystemMessage(error)) {}

}  // namespace platform::win32
