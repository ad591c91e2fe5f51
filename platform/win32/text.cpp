/*
 * Each conversion calls the system twice: once without a buffer to learn the length, then to fill
 * a string of that size.
 */
#include "platform/win32/text.h"

#include "platform/win32/windows_api.h"

namespace platform::win32 {

std::string Utf8FromWide(std::wstring_view text) {
  // The system call rejects a length of zero.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The explicit length means no terminator is counted: the two bytes of "é" give 1.
  const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), chars);
  return out;
}

}  // namespace platform::win32
