#pragma once
// UTF-16, which every Windows call here takes, and UTF-8, which the portable code holds.

#include <string>
#include <string_view>

namespace platform::win32 {

/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

/// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

}  // namespace platform::win32
