#pragma once
// What every fuzz target needs: a folder of its own for the files it writes, whole-file byte
// helpers, and a check that stops the run with a message when a property fails (libFuzzer
// then saves the input that did it).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

/// A folder of its own for one input, under the temporary folder: made when the input starts
/// and removed with everything in it when it ends, so that nothing is left behind however the
/// fuzzer stops between two inputs.
class InputFolder {
 public:
  InputFolder() {
    static const std::string name = [] {
      std::random_device entropy;
      return "vornel-fuzz-" + std::to_string(entropy()) + std::to_string(entropy());
    }();
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~InputFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

/// The whole file (empty when it cannot be read).
inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Replaces the file with exactly these bytes.
inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Stops the fuzzer with the message when a property does not hold.
inline void Require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
