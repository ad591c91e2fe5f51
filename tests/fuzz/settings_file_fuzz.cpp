// The settings loader on any file: whatever its length and bytes, a load reads the fields that
// lie wholly inside the file and 0 for the rest, a save writes the record in place over the
// first 22 bytes without touching what follows, and the next load reads the record back.

#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::InputFolder folder;
  using namespace settings;
  const std::string path = settings::SettingsPath(folder.Path());
  fuzz::WriteBytes(path, data, size);

  Settings loaded;
  loaded.ParticleMax = 12345;  // a value from an earlier load, which a short file must not keep
  fuzz::Require(!LoadSettings(path, loaded), "a readable file failed to load");
  fuzz::Require(loaded == Decode(data, size), "the load and Decode disagree");

  // Fields wholly inside the file are its bytes, the rest 0.
  const auto encoded = Encode(loaded);
  const std::size_t whole = std::min<std::size_t>(size, SettingsFileSize) / 2 * 2;
  fuzz::Require(std::equal(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(whole), data),
                "a field inside the file was not read as its bytes");
  fuzz::Require(std::all_of(encoded.begin() + static_cast<std::ptrdiff_t>(whole), encoded.end(),
                            [](std::uint8_t b) { return b == 0; }),
                "a field beyond the end of the file was not read as 0");

  // A save rewrites the first 22 bytes only; the file is never shortened.
  Settings saved = loaded;
  saved.TailMax = static_cast<std::int16_t>(saved.TailMax ^ 0x5A5A);
  fuzz::Require(!WriteSettings(path, saved), "a writable file failed to save");
  const fuzz::Bytes after = fuzz::ReadBytes(path);
  const auto record = Encode(saved);
  fuzz::Require(after.size() == std::max<std::size_t>(size, SettingsFileSize), "a save changed the length");
  fuzz::Require(std::equal(record.begin(), record.end(), after.begin()), "a save wrote another record");
  fuzz::Require(size <= SettingsFileSize ||
                    std::equal(after.begin() + SettingsFileSize, after.end(), data + SettingsFileSize),
                "a save touched the bytes after the record");

  Settings back;
  fuzz::Require(!LoadSettings(path, back) && back == saved, "the saved record did not load back");
  return 0;
}
