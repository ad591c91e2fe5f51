// vornel-render: the saver's frames without a window, for previews, bug reports, benchmarks
// and tests. It runs the real program (Main, the run cycle, the renderer) on the headless
// backend, whose virtual clock jumps to each wait's target, so nothing really waits.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main.h"
#include "platform/fltk/process_info.h"
#include "platform/fltk/processors.h"
#include "platform/headless/headless_services.h"
#include "render/draw_frame.h"
#include "settings/option_parser.h"
#include "settings/option_table.h"
#include "settings/settings_file.h"
#include "tools/png_file.h"
#include "tools/population_json.h"

namespace {

constexpr const char* Usage =
    "usage: vornel-render [--settings FILE] [--size WxH] [--seed N] [--frames N]\n"
    "                     [--population FILE] [--dump FILE] [--png FILE|PATTERN%d.png] [--stats]\n"
    "                     [--trace FILE]\n"
    "                     [the saver's settings options: --particles N, --wrap, ...]\n"
    "       vornel-render --help | --version\n"
    "The saver's frames without a window, on a virtual clock; see vornel(6).\n"
    "The settings options take the saver's ranges; a settings file (--settings) takes any value.\n";

struct Options {
  std::string SettingsPath;
  int Width = 1024;
  int Height = 768;
  std::uint64_t Seed = 0;
  long long Frames = 1;
  std::string PopulationPath;
  std::string DumpPath;
  std::string PngPath;
  bool PngPerFrame = false;
  bool Stats = false;
  std::string TracePath;  ///< per frame: virtual time, particles left, on the screen, brightening
  std::vector<std::string> SettingsOptions;  ///< the saver's own options, for Main to read
};

// Everything that ends the tool with status 2: a bad command line or a bad input file.
struct UsageError {
  std::string Message;
};

template <typename T>
T ParseNumber(std::string_view text, T low, T high, const std::string& what) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw UsageError{what + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + std::string(text) + "\""};
  }
  return value;
}

// The frame pattern is given to snprintf, so it may hold exactly one %d conversion (with an
// optional zero flag and width) and %% escapes, nothing else that printf would interpret.
bool IsFramePattern(const std::string& pattern, bool& hasConversion) {
  hasConversion = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    ++i;
    if (i < pattern.size() && pattern[i] == '%') continue;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i;
    if (i >= pattern.size() || pattern[i] != 'd' || hasConversion) return false;
    hasConversion = true;
  }
  return true;
}

std::string FramePath(const Options& o, long long frame) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, o.PngPath.c_str(), static_cast<int>(frame));
  return buffer;
}

Options ParseCommandLine(int argc, char** argv) {
  Options o;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw UsageError{std::string(argv[i]) + " needs a value"};
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--settings") o.SettingsPath = value(i);
    else if (arg == "--size") {
      const std::string v = value(i);
      const auto x = v.find('x');
      if (x == std::string::npos) throw UsageError{"--size must be WxH, not \"" + v + "\""};
      // The canvas holds 4 bytes a pixel; beyond 16384 a side it would take gigabytes.
      o.Width = ParseNumber<int>(std::string_view(v).substr(0, x), 1, 16384, "--size width");
      o.Height = ParseNumber<int>(std::string_view(v).substr(x + 1), 1, 16384, "--size height");
    } else if (arg == "--seed") {
      o.Seed = ParseNumber<std::uint64_t>(value(i), 0, UINT64_MAX, "--seed");
    } else if (arg == "--frames") {
      o.Frames = ParseNumber<long long>(value(i), 0, 1LL << 40, "--frames");
    } else if (arg == "--population") o.PopulationPath = value(i);
    else if (arg == "--dump") o.DumpPath = value(i);
    else if (arg == "--png") {
      o.PngPath = value(i);
      if (!IsFramePattern(o.PngPath, o.PngPerFrame))
        throw UsageError{"--png may hold one %d (e.g. frame%04d.png) and nothing else with %"};
    } else if (arg == "--stats") o.Stats = true;
    else if (arg == "--trace") o.TracePath = value(i);
    else if (const settings::OptionSpec* spec = settings::FindOption(arg.substr(0, arg.find('=')))) {
      // The saver's options go to Main, which checks them as the saver does, ranges and all:
      // an option here means what it means to the saver, and a run beyond the ranges (as the
      // tests want) is a settings file away. A value is taken along here so that it is not read
      // as an option of this tool.
      o.SettingsOptions.push_back(arg);
      if (settings::TakesNumber(spec->Kind) && arg.find('=') == std::string::npos && i + 1 < argc) {
        o.SettingsOptions.push_back(argv[++i]);
      }
    }
    else if (arg == "--help" || arg == "-h") {
      std::cout << Usage;
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << "vornel-render " << settings::VersionText() << "\n";
      std::exit(0);
    } else throw UsageError{"unknown option \"" + arg + "\""};
  }
  return o;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{"cannot read " + path};
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw UsageError{"cannot read " + path};
  return s.str();
}

// Files are written through a temporary renamed into place: never a half-written dump.
void WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    // A device or pipe (/dev/stdout) cannot be replaced by a rename; write it in place.
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.flush();
    if (!out) throw UsageError{"cannot write " + path};
    return;
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      throw UsageError{"cannot write " + path};
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) throw UsageError{"cannot write " + path + ": " + ec.message()};
}

// The population file's particles replace the first run's spawned population.
void ReplacePopulation(app::RunState& st, std::vector<sim::Particle> particles,
                       const std::vector<bool>& hasTrail) {
  const int points = st.W.S.TailMax + 1 > 0 ? st.W.S.TailMax + 1 : 0;
  float total = 0;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    if (!hasTrail[i]) particles[i].Trail.assign(static_cast<std::size_t>(points), sim::TrailPoint{});
    if (particles[i].Trail.size() != static_cast<std::size_t>(points)) {
      throw UsageError{"population particle " + std::to_string(i) + " has a trail of " +
                       std::to_string(particles[i].Trail.size()) + " points; TailMax " +
                       std::to_string(st.W.S.TailMax) + " needs " + std::to_string(points)};
    }
    total = total + particles[i].Mass;
  }
  st.W.Particles = std::move(particles);
  st.W.S.ParticleMax = static_cast<std::int16_t>(static_cast<int>(st.W.Particles.size()) - 1);
  // The centre camera divides by the total mass, which must be the sum of this population.
  st.W.TotalMass = total;
}

// The particles whose centre is in the view: the window's scale, moved as the centre camera
// moves the drawing.
int ParticlesInView(const app::RunState& st, const render::Canvas& window) {
  const render::ViewShift shift = render::CenterCameraShift(window, st.W, st.Cam.CenterX, st.Cam.CenterY);
  const float left = std::min(window.ScaleLeft(), window.ScaleLeft() + window.ScaleWidth());
  const float right = std::max(window.ScaleLeft(), window.ScaleLeft() + window.ScaleWidth());
  const float top = std::min(window.ScaleTop(), window.ScaleTop() + window.ScaleHeight());
  const float bottom = std::max(window.ScaleTop(), window.ScaleTop() + window.ScaleHeight());
  int n = 0;
  for (int i = 0; i <= st.W.S.ParticleMax; ++i) {
    const float x = st.W.Particles[static_cast<std::size_t>(i)].X + shift.X;
    const float y = st.W.Particles[static_cast<std::size_t>(i)].Y + shift.Y;
    if (x >= left && x <= right && y >= top && y <= bottom) ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = ParseCommandLine(argc, argv);
    std::vector<sim::Particle> population;
    std::vector<bool> hasTrail;
    if (!o.PopulationPath.empty()) {
      try {
        population = tools::ParsePopulation(ReadFile(o.PopulationPath), hasTrail);
      } catch (const tools::InputError& e) {
        throw UsageError{o.PopulationPath + ": " + e.Message};
      }
    }

    platform::HeadlessServices::Options ho;
    ho.Width = o.Width;
    ho.Height = o.Height;
    ho.Seed = o.Seed;
    ho.AppPath = platform::fltk::ExecutableFolder(argc > 0 ? argv[0] : nullptr);
    ho.Command = "/s";
    // The user waits for the pictures: every processor the process may use (its affinity, a
    // cgroup's quota, as the saver counts them) and every thread of the pool on each frame,
    // not the saver's "no more than the paced frame needs". The bits are the same.
    ho.Processors = platform::fltk::Processors();
    ho.FrameThreads = core::ThreadUse::Fastest;
    ho.OnWarning = [](const std::string& text) { std::cerr << "vornel-render: " << text << "\n"; };
    platform::HeadlessServices rt(ho);

    app::FrameTimings timings;
    app::MainOptions mo;
    mo.SettingsPath = o.SettingsPath.empty() ? settings::SettingsPath(ho.AppPath) : o.SettingsPath;
    // An installed copy (in /usr/bin, the saver's mark in its libexec folder) has no settings
    // file of its own to make: without --settings it runs the panel's defaults and the options
    // given, as under XScreenSaver, so that a seed gives the same picture on every machine. A
    // file an administrator put beside it still counts.
    std::error_code ec;
    if (o.SettingsPath.empty() && !std::filesystem::exists(mo.SettingsPath, ec) &&
        std::filesystem::exists(ho.AppPath + "/" VORNEL_SAVER_FOLDER "/" VORNEL_INSTALL_MARKER, ec)) {
      mo.PanelDefaults = true;
    }
    if (!o.SettingsPath.empty() && !std::filesystem::exists(o.SettingsPath)) {
      // The saver creates a missing file beside itself; a named file is input and must exist.
      throw UsageError{"cannot read " + o.SettingsPath};
    }
    mo.Timings = &timings;
    mo.Arguments = o.SettingsOptions;
    long long frames = 0;
    bool firstRun = true;
    const auto started = std::chrono::steady_clock::now();

    auto finish = [&](app::RunState& st, render::Canvas& window) {
      if (!o.DumpPath.empty()) WriteText(o.DumpPath, tools::DumpState(st, window));
      if (!o.PngPath.empty() && !o.PngPerFrame) {
        if (auto error = tools::WritePng(window, o.PngPath)) throw UsageError{*error};
      }
      if (o.Stats) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The rate is the whole run's on the wall clock, writing the PNG files included; the
        // stages are the program's own work, without it.
        std::printf("frames %lld\nframes per second %.1f (wall clock, writing the PNG files included)\n"
                    "the stages below leave out writing the PNG files\n%-8s %14s %14s\n",
                    frames, wall > 0 ? frames / wall : 0.0, "stage", "ms per frame", "ms in all");
        // Each stage's time summed over every frame run, and its mean per frame.
        auto stage = [frames](const char* name, std::chrono::nanoseconds t) {
          const double all = std::chrono::duration<double, std::milli>(t).count();
          std::printf("%-8s %14.4f %14.3f\n", name, frames > 0 ? all / static_cast<double>(frames) : 0.0, all);
        };
        stage("gravity", timings.Gravity);
        stage("motion", timings.Motion);
        stage("merging", timings.Merging);
        stage("drawing", timings.Drawing);
      }
      rt.End(0);
    };
    mo.AfterSpawn = [&](app::RunState& st) {
      if (firstRun && !o.PopulationPath.empty()) {
        try {
          ReplacePopulation(st, std::move(population), hasTrail);
        } catch (const UsageError& e) {
          throw UsageError{o.PopulationPath + ": " + e.Message};
        }
      }
      firstRun = false;
      if (o.Frames == 0) finish(st, *rt.Window());
    };
    // The trace is for measuring runs over many frames (scripts/measure-lively): written as it
    // goes, not held.
    std::ofstream trace;
    if (!o.TracePath.empty()) {
      trace.open(o.TracePath, std::ios::binary | std::ios::trunc);
      if (!trace) throw UsageError{"cannot write " + o.TracePath};
    }
    mo.AfterFrame = [&](app::RunState& st, render::Canvas& window) {
      ++frames;
      if (trace.is_open()) {
        // The virtual clock's own seconds, not Timer's float: over minutes its steps would
        // blur the frames' lengths.
        char line[64];
        std::snprintf(line, sizeof line, "%.4f %d %d %d\n", rt.Now() - ho.StartTime, st.W.S.ParticleMax + 1,
                      ParticlesInView(st, window), st.FadeLevel);
        trace << line;
        if (!trace) throw UsageError{"cannot write " + o.TracePath};
      }
      if (o.PngPerFrame) {
        if (auto error = tools::WritePng(window, FramePath(o, frames))) throw UsageError{*error};
      }
      if (frames >= o.Frames) finish(st, window);
    };

    try {
      app::Main(rt, mo);
    } catch (const platform::ProgramEnded& e) {
      if (e.Status != 0) {
        for (const std::string& m : rt.Messages()) std::cerr << "vornel-render: " << m << "\n";
        return 2;
      }
    }
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "vornel-render: " << e.Message << "\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "vornel-render: not enough memory for these settings\n";
    return 2;
  }
}
