#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace settings {

namespace {

// The record's fields in file order, so that encoding and decoding cannot disagree on it.
constexpr std::int16_t Settings::* FieldOrder[] = {
    &Settings::ParticleMax,  &Settings::TailMax,         &Settings::WrapScreen,
    &Settings::Collisions,   &Settings::Bounce,          &Settings::TailTrail,
    &Settings::CenterCamera, &Settings::StretchToFit,    &Settings::CollisionPhases,
    &Settings::GravityPhases, &Settings::LineUp,
};
static_assert(std::size(FieldOrder) * 2 == SettingsFileSize);

FileError ErrorFor(const std::string& path, int error) {
  return FileError{path + ": " + std::strerror(error)};
}

// An open file that is closed on every path out of a load or a write.
class File {
 public:
  explicit File(std::FILE* f) : f_(f) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (f_ != nullptr) std::fclose(f_);
  }
  std::FILE* get() const { return f_; }
  // Closes now and hands back fclose's result, for the writer, which must see a failed close.
  int Close() {
    const int rc = std::fclose(f_);
    f_ = nullptr;
    return rc;
  }

 private:
  std::FILE* f_;
};

// Opens for reading and writing at offset 0, creating the file empty when missing and never
// truncating it: no C mode does that ("w+" truncates, "a+" appends), so a missing file is made
// by an append open first, which leaves one made meanwhile untouched. errno tells a failure.
std::FILE* OpenReadWrite(const std::string& path) {
  errno = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "r+b")) return f;
  if (errno != ENOENT) return nullptr;
  std::FILE* created = std::fopen(path.c_str(), "ab");
  if (created == nullptr) return nullptr;
  if (std::fclose(created) != 0) return nullptr;
  return std::fopen(path.c_str(), "r+b");
}

// Paths are UTF-8 text everywhere in the program. A std::filesystem::path made from a plain
// string would decode it in the C library's narrow encoding, which on Windows need not be UTF-8.
std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::string SettingsPath(const std::string& appPath) {
  // The platform's own separator (a backslash on Windows), joined without looking at appPath.
  return appPath + static_cast<char>(std::filesystem::path::preferred_separator) + SettingsFileName;
}

std::string ChooseSettingsPath(const std::string& appPath, const std::string& userFolder, CopyKind copy,
                               std::optional<FileError>* folderError) {
  const std::string beside = SettingsPath(appPath);
  std::error_code ec;
  // A file that stands beside an installed copy was put there by an administrator, on purpose.
  if (copy == CopyKind::Installed && std::filesystem::exists(Utf8Path(beside), ec)) return beside;
  if (userFolder.empty()) return copy == CopyKind::Installed ? std::string() : beside;
  if (copy == CopyKind::Unpacked) {
    if (std::filesystem::exists(Utf8Path(beside), ec)) return beside;
    // The load would create the file beside the executable anyway; doing it here tells whether
    // that folder can be written.
    if (std::FILE* f = OpenReadWrite(beside)) {
      std::fclose(f);
      return beside;
    }
  }
  const std::string path = SettingsPath(userFolder);
  std::optional<FileError> error = MakeFolders(userFolder);
  if (error && folderError != nullptr) *folderError = FileError{path + ": " + error->Message};
  return path;
}

std::string SystemSettingsPath(const std::string& appPath, const std::string& userFolder,
                               const std::vector<std::string>& systemFolders) {
  std::error_code ec;
  if (std::filesystem::exists(Utf8Path(SettingsPath(appPath)), ec)) return {};
  if (!userFolder.empty() && std::filesystem::exists(Utf8Path(SettingsPath(userFolder)), ec)) return {};
  for (const std::string& folder : systemFolders) {
    const std::string path = SettingsPath(folder);
    if (std::filesystem::is_regular_file(Utf8Path(path), ec)) return path;
  }
  return {};
}

SettingsPlace ChooseSettingsPlace(const std::string& given, const std::string& appPath, const std::string& userFolder,
                                  const std::vector<std::string>& systemFolders, CopyKind copy) {
  if (!given.empty()) return {given, given, std::nullopt};
  const std::string system =
      copy == CopyKind::Installed ? SystemSettingsPath(appPath, userFolder, systemFolders) : std::string();
  if (!system.empty()) return {system, userFolder.empty() ? std::string() : SettingsPath(userFolder), std::nullopt};
  SettingsPlace place;
  place.ReadPath = place.SavePath = ChooseSettingsPath(appPath, userFolder, copy, &place.FolderError);
  return place;
}

std::optional<FileError> MakeFolders(const std::string& folder) {
  const std::filesystem::path whole = Utf8Path(folder);
  // From the root on (here "/", on Windows a drive or a network share): a root is no folder to make.
  std::filesystem::path made = whole.root_path();
  for (const std::filesystem::path& part : whole.relative_path()) {
    made /= part;
    std::error_code ec;
    if (std::filesystem::is_directory(made, ec)) continue;
    ec.clear();
    std::filesystem::create_directory(made, ec);
    // Made meanwhile by another copy is as good as made here.
    std::error_code again;
    if (std::filesystem::is_directory(made, again)) continue;
    // A file in the folder's place: mkdir's EEXIST, which the library may not pass on.
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    const std::u8string name = made.u8string();
    return FileError{"cannot make the folder " + std::string(name.begin(), name.end()) + ": " + ec.message()};
  }
  return std::nullopt;
}

std::optional<FileError> MakeFolderOf(const std::string& path) {
  const std::u8string folder = Utf8Path(path).parent_path().u8string();
  if (folder.empty()) return std::nullopt;
  if (auto error = MakeFolders(std::string(folder.begin(), folder.end()))) {
    return FileError{path + ": " + error->Message};
  }
  return std::nullopt;
}

std::array<std::uint8_t, SettingsFileSize> Encode(const Settings& s) {
  std::array<std::uint8_t, SettingsFileSize> bytes{};
  std::size_t at = 0;
  for (const auto field : FieldOrder) {
    // Two's complement by way of the unsigned conversion, which is defined for every value.
    const auto bits = static_cast<std::uint16_t>(s.*field);
    bytes[at++] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[at++] = static_cast<std::uint8_t>(bits >> 8);
  }
  return bytes;
}

Settings Decode(const std::uint8_t* bytes, std::size_t size) {
  // A field that does not lie wholly inside the bytes keeps the record's 0, so a load replaces
  // every global: a short or emptied file gives 0 there, whatever an earlier load left.
  Settings s;
  std::size_t at = 0;
  for (const auto field : FieldOrder) {
    if (at + 2 <= size) {
      const auto bits = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
      s.*field = static_cast<std::int16_t>(bits);
    }
    at += 2;
  }
  return s;
}

std::optional<FileError> LoadSettings(const std::string& path, Settings& s) {
  std::FILE* f = OpenReadWrite(path);
  const int openError = errno;
  // The load never writes; a file that can be read but not written (a read-only install, a
  // file owned by another user) is still loaded rather than ending the program.
  if (f == nullptr) f = std::fopen(path.c_str(), "rb");
  // The reason reported is that of the read/write open, which is the one that says why the file
  // could not be created (the read-only retry only adds "No such file or directory").
  if (f == nullptr) return ErrorFor(path, openError != 0 ? openError : EIO);
  File file(f);

  std::array<std::uint8_t, SettingsFileSize> bytes{};
  errno = 0;
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  // A short read at the end of the file is the ordinary case of a short file; a read that
  // fails (a folder opened in place of the file, an I/O error) is reported and changes nothing.
  if (std::ferror(file.get())) return ErrorFor(path, errno != 0 ? errno : EIO);
  s = Decode(bytes.data(), got);
  return std::nullopt;
}

std::optional<FileError> WriteSettings(const std::string& path, const Settings& s) {
  std::FILE* f = OpenReadWrite(path);
  if (f == nullptr) return ErrorFor(path, errno != 0 ? errno : EIO);
  File file(f);

  const auto bytes = Encode(s);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return ErrorFor(path, errno != 0 ? errno : EIO);
  // The stream buffers the record: a full disk or a lost device shows only at the flush or the
  // close, and neither may pass for a saved file.
  if (std::fflush(file.get()) != 0) return ErrorFor(path, errno != 0 ? errno : EIO);
  errno = 0;
  if (file.Close() != 0) return ErrorFor(path, errno != 0 ? errno : EIO);
  return std::nullopt;
}

}  // namespace settings
