#pragma once
// Runs the real Main on the headless backend in a temporary folder of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/headless/headless_services.h"
#include "settings/settings_file.h"

namespace apptest {

class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised names hold '/' ("Settings/RunEnd"), which would make a folder of its own
    // that the removal below leaves behind.
    std::string name = "vornel-app-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(this));
    std::replace(name.begin(), name.end(), '/', '-');
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }
  std::string SettingsFile() const { return settings::SettingsPath(Path()); }

 private:
  std::filesystem::path path_;
};

inline void WriteSettings(const std::string& path, const settings::Settings& s) {
  const auto bytes = settings::Encode(s);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Runs Main until it ends and returns the status given to End.
inline int RunMain(platform::Services& rt, const app::MainOptions& options = {}) {
  try {
    app::Main(rt, options);
  } catch (const platform::ProgramEnded& e) {
    return e.Status;
  }
  return -1;  // not reached: Main only ends through End
}

/// Main options whose frame observer ends the program after a number of frames.
struct StopAfter {
  explicit StopAfter(long long frames) : Frames(frames) {}
  long long Frames;
  long long Seen = 0;
  std::function<void(app::RunState&, render::Canvas&)> Each;
  app::FrameObserver Observer(platform::Services& rt) {
    return [this, &rt](app::RunState& st, render::Canvas& w) {
      ++Seen;
      if (Each) Each(st, w);
      if (Seen >= Frames) rt.End(0);
    };
  }
};

}  // namespace apptest
