#pragma once
// Where run mode draws: in a window of its own, or in a window that a screen-saver host (such as
// XScreenSaver) names on the command line or in the environment. No X header here.

#include <cstdint>
#include <optional>

namespace platform::fltk {

/// The window to draw into when a host gives one.
struct HostTarget {
  enum class Kind { OwnWindow, Window, Root };
  Kind What = Kind::OwnWindow;
  std::uint32_t Id = 0;  ///< the X window for Kind::Window (X ids are 29-bit numbers)
};

/// A window id as hosts write it: "0x" or "0X" and hexadecimal digits, or decimal digits, and
/// nothing else. Nothing for anything else, for 0 (no window in X) and beyond 32 bits.
std::optional<std::uint32_t> ParseWindowId(const char* text);

/// The host's window, first found of: XSCREENSAVER_WINDOW's value (xscreensaverWindow, may be
/// null), "-window-id ID" anywhere among the arguments, "-root" anywhere among them. A value
/// that is not a window id is passed over, so the next rule decides.
HostTarget ChooseHostTarget(const char* xscreensaverWindow, int argc, const char* const* argv);

}  // namespace platform::fltk
