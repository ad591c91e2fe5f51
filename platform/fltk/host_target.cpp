/*
 * Turns a host's environment value and the command line into one drawing target, trying the
 * sources in order of precedence and parsing ids strictly, without touching the display.
 */
#include "platform/fltk/host_target.h"

#include <cstring>

namespace platform::fltk {
namespace {

// An option as XScreenSaver's hacks read them: one dash or two ("-root", "--root").
bool IsOption(const char* arg, const char* name) {
  if (arg[0] != '-') return false;
  // At most two dashes are dropped, so "---root" leaves "-root" and does not match.
  const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
  return std::strcmp(rest, name) == 0;
}

}  // namespace

std::optional<std::uint32_t> ParseWindowId(const char* text) {
  if (text == nullptr) return std::nullopt;
  unsigned base = 10;
  const char* p = text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (*p == '\0') return std::nullopt;
  // By hand rather than strtoul: it would take a sign, leading blanks and a 64-bit value.
  std::uint64_t value = 0;
  for (; *p != '\0'; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') digit = static_cast<unsigned>(*p - '0');
    else if (base == 16 && *p >= 'a' && *p <= 'f') digit = static_cast<unsigned>(*p - 'a' + 10);
    else if (base == 16 && *p >= 'A' && *p <= 'F') digit = static_cast<unsigned>(*p - 'A' + 10);
    else return std::nullopt;
    value = value * base + digit;
    // Tested after each digit, so the next step is at most UINT32_MAX * 16 + 15 and cannot
    // overflow 64 bits.
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

HostTarget ChooseHostTarget(const char* xscreensaverWindow, int argc, const char* const* argv) {
  if (const auto id = ParseWindowId(xscreensaverWindow)) {
    return {HostTarget::Kind::Window, *id};
  }
  // The bound keeps argv[i + 1] a real argument; a trailing "-window-id" is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!IsOption(argv[i], "window-id")) continue;
    if (const auto id = ParseWindowId(argv[i + 1])) return {HostTarget::Kind::Window, *id};
  }
  // A separate pass, so "-root -window-id 5" still picks window 5.
  for (int i = 1; i < argc; ++i) {
    if (IsOption(argv[i], "root")) return {HostTarget::Kind::Root, 0};
  }
  return {};
}

}  // namespace platform::fltk
