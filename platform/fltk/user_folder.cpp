/*
 * Turns environment values, passed in as strings, into settings folders, dropping relative paths
 * and never touching the disk.
 */
#include "platform/fltk/user_folder.h"

#include <algorithm>

namespace platform::fltk {
namespace {

// The XDG base directory rules: a relative value is invalid and is ignored.
bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string Join(std::string folder, const char* name) {
  // back() needs a non-empty string, which Absolute guarantees; "/" gives "/vornel", not
  // "//vornel".
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

}  // namespace

std::string UserSettingsFolder(const char* xdgConfigHome, const char* home) {
  if (Absolute(xdgConfigHome)) return Join(xdgConfigHome, "vornel");
  if (Absolute(home)) return Join(home, ".config/vornel");
  return {};
}

std::vector<std::string> SystemSettingsFolders(const char* xdgConfigDirs) {
  std::vector<std::string> folders;
  const std::string dirs = xdgConfigDirs != nullptr ? xdgConfigDirs : "";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    // Without a further colon, npos is clamped to the size, so the last entry ends the loop:
    // "/a:b" gives "/a/vornel", drops "b" and stops at 5.
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string entry = dirs.substr(at, colon - at);
    if (Absolute(entry.c_str())) folders.push_back(Join(entry, "vornel"));
    at = colon + 1;
  }
  if (folders.empty()) folders.push_back("/etc/xdg/vornel");
  return folders;
}

}  // namespace platform::fltk
