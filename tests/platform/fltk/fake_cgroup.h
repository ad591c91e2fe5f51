#pragma once
// The files of a cgroup hierarchy as the kernel shows them, made in a temporary folder for the
// tests of what the FLTK backend reads from /proc and /sys.

#include <filesystem>
#include <fstream>
#include <vector>

namespace platform::test_support {

/// One file below the hierarchy's root. A file whose text is null is made a folder: it opens
/// but cannot be read, as a file the namespace hides or the kernel refuses.
struct CgroupFile {
  const char* path;
  const char* text;
};

/// Makes the files below root, with the folders they need.
inline void WriteCgroupFiles(const std::filesystem::path& root, const std::vector<CgroupFile>& files) {
  for (const CgroupFile& f : files) {
    const std::filesystem::path path = root / f.path;
    std::filesystem::create_directories(path.parent_path());
    if (f.text == nullptr) {
      std::filesystem::create_directory(path);
    } else {
      std::ofstream(path) << f.text;
    }
  }
}

}  // namespace platform::test_support
