#pragma once
// Command and App.Path from what Windows reports: the raw command line and the module's path.
// Plain string work, kept apart from the calls that fetch the strings so that it can be tested.

#include <span>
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

/// True when folder is one of the system's folders (the Windows folder, System32, SysWOW64),
/// compared as Windows compares file names: without regard to case, to trailing separators or
/// to the long-path prefix. A copy there was installed for every user of the machine.
bool InSystemFolder(std::wstring_view folder, std::span<const std::wstring> systemFolders);

}  // namespace platform::win32
