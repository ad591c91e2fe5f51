#pragma once
// The 22-byte settings file: eleven little-endian 16-bit fields, no header.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace settings {

/// The file's name, joined directly to the executable's folder.
inline constexpr const char* SettingsFileName = "Vornel.ini";

/// appPath joined with the separator and "Vornel.ini"; nothing is tested or stripped, so a root
/// folder gives two separators in a row, which still names the file in that folder.
std::string SettingsPath(const std::string& appPath);

/// How a copy of the program came to where it is.
enum class CopyKind {
  /// A build folder, or a folder a user unpacked: the folder is the copy's own.
  Unpacked,
  /// Put in place by an install step (a package, `cmake --install`, the Windows folder): the
  /// folder is shared by every user of the machine.
  Installed,
};

/// A failure of the file system, with the system's own error text.
struct FileError {
  std::string Message;
};

/// The settings file that loads and saves use: the one beside the executable when it is there;
/// else one made there by an unpacked copy that can (never by an installed one: its file would
/// override every user's); else "Vornel.ini" in the per-user folder, made when missing. Without
/// a per-user folder: beside the executable for an unpacked copy, empty for an installed one.
/// When the per-user folder is chosen but cannot be made, folderError (if given) gets why, as
/// MakeFolders tells it, and the path is still returned.
std::string ChooseSettingsPath(const std::string& appPath, const std::string& userFolder,
                               CopyKind copy = CopyKind::Unpacked, std::optional<FileError>* folderError = nullptr);

/// For an installed copy whose user has no settings file, and with none beside the program:
/// "Vornel.ini" in the first of systemFolders that holds one (the desktop's rule for
/// system-wide defaults, the package's being /etc/xdg/vornel). A run reads it and never writes
/// it, and neither the user's folder nor their file is made for it. Empty otherwise.
std::string SystemSettingsPath(const std::string& appPath, const std::string& userFolder,
                               const std::vector<std::string>& systemFolders);

/// Where a run reads its settings and where Save writes them, and why the user's folder could
/// not be made when that is the place chosen.
struct SettingsPlace {
  std::string ReadPath;
  std::string SavePath;
  std::optional<FileError> FolderError;
};

/// The whole rule of where the settings live: a file named on the command line (given) is read
/// and saved as it is; else, for an installed copy, the first system-wide file as
/// SystemSettingsPath finds it, read but never written (saves go to the user's own file, or
/// nowhere without a user folder); else ChooseSettingsPath's file for both.
SettingsPlace ChooseSettingsPlace(const std::string& given, const std::string& appPath, const std::string& userFolder,
                                  const std::vector<std::string>& systemFolders, CopyKind copy);

/// Makes folder with its missing parents, one at a time, so that a failure names the folder
/// that could not be made and the system's reason ("cannot make the folder /home/u/.config:
/// Permission denied"); nothing when the folder is there afterwards.
std::optional<FileError> MakeFolders(const std::string& folder);

/// Makes the folder that is to hold the file at path, with its parents, when missing. A
/// failure comes back as "PATH: cannot make the folder F: reason", rather than as the bare "No
/// such file or directory" of the file's open that would follow.
std::optional<FileError> MakeFolderOf(const std::string& path);

/// The record as bytes, and back (fields beyond `size` bytes read as 0).
std::array<std::uint8_t, SettingsFileSize> Encode(const Settings& s);
Settings Decode(const std::uint8_t* bytes, std::size_t size);

/// LoadSettings: fills all eleven settings from the file, creating it empty when it is missing.
/// A file that can be read but not written is still loaded. Fields wholly or partly beyond the
/// end of the file read as 0. Fails only when the file can be neither opened nor created.
std::optional<FileError> LoadSettings(const std::string& path, Settings& s);

/// Writes the first 22 bytes of the file in place (created when missing, never truncated).
/// Any failure is reported; a failed write leaves no partial record behind where it can help it.
std::optional<FileError> WriteSettings(const std::string& path, const Settings& s);

}  // namespace settings
