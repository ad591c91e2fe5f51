#pragma once
// The per-user folder for the settings of a copy whose own folder cannot hold them.

#include <string>

namespace platform::fltk {

/// xdgConfigHome + "/vornel" when it is an absolute path, else home + "/.config/vornel" when
/// that is one; empty when neither is (either may be null, as getenv gives them).
std::string UserSettingsFolder(const char* xdgConfigHome, const char* home);

}  // namespace platform::fltk
