/*
 * Picks the drawing target from the host's environment value, then from two passes over the
 * arguments, so a valid window id beats "-root" even when "-root" comes first.
 */
#include "platform/fltk/host_target.h"

#include <cstring>

#include "settings/option_parser.h"

namespace platform::fltk {
namespace {

// An option as XScreenSaver's hacks read them: one dash or two ("-root", "--root").
bool IsHostOption(const char* arg, const char* name) {
  if (arg[0] != '-') return false;
  // A lone "-" leaves an empty name and "---root" leaves "-root", so neither matches.
  const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
  return std::strcmp(rest, name) == 0;
}

}  // namespace

std::optional<std::uint32_t> ParseWindowId(const char* text) {
  if (text == nullptr) return std::nullopt;
  return settings::ParseWindowId(text);
}

HostTarget ChooseHostTarget(const char* xscreensaverWindow, int argc, const char* const* argv) {
  if (const auto id = ParseWindowId(xscreensaverWindow)) {
    return {HostTarget::Kind::Window, *id};
  }
  // Stops one short of the end so that argv[i + 1] exists; a trailing "-window-id" is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!IsHostOption(argv[i], "window-id")) continue;
    if (const auto id = ParseWindowId(argv[i + 1])) return {HostTarget::Kind::Window, *id};
  }
  for (int i = 1; i < argc; ++i) {
    if (IsHostOption(argv[i], "root")) return {HostTarget::Kind::Root, 0};
  }
  return {};
}

}  // namespace platform::fltk
