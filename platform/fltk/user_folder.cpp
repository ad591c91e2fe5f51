#include "platform/fltk/user_folder.h"

namespace platform::fltk {
namespace {

// The XDG base directory rules: a relative value is invalid and is ignored.
bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string Join(std::string folder, const char* name) {
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

}  // namespace

std::string UserSettingsFolder(const char* xdgConfigHome, const char* home) {
  if (Absolute(xdgConfigHome)) return Join(xdgConfigHome, "vornel");
  if (Absolute(home)) return Join(home, ".config/vornel");
  return {};
}

}  // namespace platform::fltk
