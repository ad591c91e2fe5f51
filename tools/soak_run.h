#pragma once
// The soak: the real program (Main, the run cycle, the renderer) on the headless backend under
// settings from the whole 16-bit range, with every stored float checked after every frame.
// Shared by the vornel-soak tool, its short unit-test version and the fuzz targets.

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/run_cycle.h"
#include "core/thread_pool.h"
#include "core/thread_use.h"
#include "render/canvas.h"
#include "settings/settings.h"

namespace tools {

/// What a settings file may suffer while the saver runs: at each restart the next run reads it.
enum class FileChange { None, Rewrite, Truncate, Delete, Lengthen };

/// One soak case.
struct SoakCase {
  settings::Settings S;                ///< the settings file's record at the start
  int Width = 320;                     ///< the window's and the screen's pixels
  int Height = 240;
  std::uint64_t Seed = 0;              ///< mixed into every Randomize
  double StartTime = 43200.0;          ///< virtual seconds since midnight
  long long Frames = 1000;             ///< frames to run, over every run of the case
  std::uint64_t AvailableMemory = 512ull << 20;  ///< what the machine "can give"
  FileChange Change = FileChange::None;  ///< done to the file after each spawn
  std::uint64_t ChangeSeed = 0;        ///< drives the changes
  core::ThreadUse Threads = core::ThreadUse::Paced;  ///< how the frames share out the workers
};

/// What a case did.
struct SoakResult {
  long long Frames = 0;                 ///< frames run
  int Runs = 0;                         ///< populations spawned
  int Status = 0;                       ///< End's status (0: stopped after its frames)
  std::vector<std::string> Messages;    ///< message boxes shown
  std::optional<std::string> Poisoned;  ///< the first non-finite value, and where
  std::vector<settings::Settings> RunSettings;  ///< the settings each run was spawned with
};

/// The first stored float that is NaN or infinite: every particle's fields and trail points,
/// TotalMass, the camera values and the window's scale, named ("particle 3 VX"); also a
/// FadeLevel outside 0..500 or a live bound above the array. Nothing when all is well.
std::optional<std::string> FirstNonFinite(const app::RunState& st, const render::Canvas& window);

/// Runs the case in the folder (its settings file is written there) on the threads of workers,
/// checking after every spawn and every frame; stops at the first poisoned value.
SoakResult RunSoakCase(const SoakCase& c, const std::string& folder, core::ThreadPool& workers);

/// Relative cost of one frame of a case (pairs of gravity and collisions, trail points, pixels).
double FrameCost(const settings::Settings& s, int width, int height);

/// A random case over the whole range: flags -1, 0, 1 and odd values, negative and huge counts,
/// phase counts 0, negative and 32767, LineUp with WrapScreen, StretchToFit with CenterCamera.
/// Its frames are chosen so that its cost is about frameBudget frames of 64 particles; settings
/// whose frame costs more than maxFrameCost are drawn again, unless the memory check refuses them.
SoakCase RandomSoakCase(std::mt19937_64& rng, long long frameBudget,
                        double maxFrameCost = std::numeric_limits<double>::infinity());

}  // namespace tools
