#pragma once
// Command and App.Path from what Windows reports: the raw command line and the module's path.
// Plain string work, kept apart from the calls that fetch the strings so that it can be tested.

#include <string>
#include <string_view>

namespace platform::win32 {

/// Command: the command line after the program's own path and the blanks that follow it.
/// The path is taken as the C run time takes a program name: up to the first blank or tab
/// outside double quotes, the quotes themselves dropped. The rest is returned as it stands.
std::wstring ArgumentsAfterProgram(std::wstring_view commandLine);

/// App.Path: the folder part of a module's full path, without a trailing separator except at
/// a drive's root ("C:\Vornel.scr" gives "C:\", "C:\Windows\Vornel.scr" gives "C:\Windows").
std::wstring FolderOfModule(std::wstring_view modulePath);

}  // namespace platform::win32
