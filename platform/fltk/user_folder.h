#pragma once
// The per-user folder for the settings of a copy whose own folder cannot hold them.

#include <string>
#include <vector>

namespace platform::fltk {

/// xdgConfigHome + "/vornel" when it is an absolute path, else home + "/.config/vornel" when
/// that is one; empty when neither is (either may be null, as getenv gives them).
std::string UserSettingsFolder(const char* xdgConfigHome, const char* home);

/// The system-wide folders for the settings, most important first: each absolute entry of
/// xdgConfigDirs (colon-separated) + "/vornel", or "/etc/xdg/vornel" when it is null, empty or
/// holds no absolute entry.
std::vector<std::string> SystemSettingsFolders(const char* xdgConfigDirs);

}  // namespace platform::fltk
