#include "tools/soak_run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/main.h"
#include "app/population_memory.h"
#include "platform/headless/headless_services.h"
#include "settings/settings_file.h"

namespace tools {
namespace {

std::optional<std::string> CheckFloat(float v, const char* what) {
  if (std::isfinite(v)) return std::nullopt;
  return std::string(what) + " is " + std::to_string(v);
}

std::optional<std::string> CheckParticle(const sim::Particle& p, std::size_t index) {
  const std::pair<float, const char*> fields[] = {{p.X, "X"},   {p.Y, "Y"},   {p.AX, "AX"},
                                                  {p.AY, "AY"}, {p.VX, "VX"}, {p.VY, "VY"},
                                                  {p.Mass, "Mass"}};
  for (const auto& [v, name] : fields) {
    if (auto bad = CheckFloat(v, name)) return "particle " + std::to_string(index) + " " + *bad;
  }
  for (std::size_t k = 0; k < p.Trail.size(); ++k) {
    if (!std::isfinite(p.Trail[k].X) || !std::isfinite(p.Trail[k].Y)) {
      return "particle " + std::to_string(index) + " trail point " + std::to_string(k) + " is (" +
             std::to_string(p.Trail[k].X) + ", " + std::to_string(p.Trail[k].Y) + ")";
    }
  }
  return std::nullopt;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> RecordBytes(const settings::Settings& s) {
  const auto bytes = settings::Encode(s);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

template <typename T>
T Pick(std::mt19937_64& rng, std::initializer_list<T> values) {
  std::uniform_int_distribution<std::size_t> at(0, values.size() - 1);
  return *(values.begin() + at(rng));
}

int Between(std::mt19937_64& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

bool Chance(std::mt19937_64& rng, double p) { return std::bernoulli_distribution(p)(rng); }

std::int16_t AnyInt16(std::mt19937_64& rng) { return static_cast<std::int16_t>(Between(rng, -32768, 32767)); }

// Mostly the dialog's -1 and 0; otherwise what only an edited file holds.
std::int16_t RandomFlag(std::mt19937_64& rng) {
  if (Chance(rng, 0.6)) return Pick<std::int16_t>(rng, {-1, 0});
  if (Chance(rng, 0.7)) return Pick<std::int16_t>(rng, {1, 2, -2, 255, 256, 32767, -32768});
  return AnyInt16(rng);
}

// Highest indices: negative, zero, small, medium and huge, the huge ones rare (they cost N^2).
std::int16_t RandomParticleMax(std::mt19937_64& rng) {
  const double r = std::uniform_real_distribution<double>(0, 1)(rng);
  if (r < 0.08) return Pick<std::int16_t>(rng, {-1, -2, -32768, static_cast<std::int16_t>(Between(rng, -32768, -1))});
  if (r < 0.13) return 0;
  if (r < 0.75) return static_cast<std::int16_t>(Between(rng, 1, 63));
  if (r < 0.92) return static_cast<std::int16_t>(Between(rng, 64, 511));
  if (r < 0.985) return static_cast<std::int16_t>(Between(rng, 512, 4095));
  return static_cast<std::int16_t>(Between(rng, 4096, 32767));
}

std::int16_t RandomTailMax(std::mt19937_64& rng) {
  const double r = std::uniform_real_distribution<double>(0, 1)(rng);
  if (r < 0.08) return Pick<std::int16_t>(rng, {-1, -2, -32768, static_cast<std::int16_t>(Between(rng, -32768, -1))});
  if (r < 0.18) return 0;
  if (r < 0.65) return static_cast<std::int16_t>(Between(rng, 1, 63));
  if (r < 0.9) return static_cast<std::int16_t>(Between(rng, 64, 1023));
  if (r < 0.97) return static_cast<std::int16_t>(Between(rng, 1024, 8191));
  return static_cast<std::int16_t>(Between(rng, 8192, 32767));
}

std::int16_t RandomPhases(std::mt19937_64& rng) {
  if (Chance(rng, 0.5)) return Pick<std::int16_t>(rng, {0, 1, 2, 3, -1, -32768, 32767, 32766});
  if (Chance(rng, 0.7)) return static_cast<std::int16_t>(Between(rng, 1, 70));
  return AnyInt16(rng);
}

settings::Settings RandomSettings(std::mt19937_64& rng) {
  settings::Settings s;
  s.ParticleMax = RandomParticleMax(rng);
  s.TailMax = RandomTailMax(rng);
  s.WrapScreen = RandomFlag(rng);
  s.Collisions = RandomFlag(rng);
  s.Bounce = RandomFlag(rng);
  s.TailTrail = RandomFlag(rng);
  s.CenterCamera = RandomFlag(rng);
  s.StretchToFit = RandomFlag(rng);
  s.CollisionPhases = RandomPhases(rng);
  s.GravityPhases = RandomPhases(rng);
  s.LineUp = Chance(rng, 0.7) ? Pick<std::int16_t>(rng, {0, 1, 2}) : RandomFlag(rng);
  // The combinations that only an edited file holds, more often than chance would give them.
  if (Chance(rng, 0.1)) {
    s.LineUp = 1;
    s.WrapScreen = -1;
  }
  if (Chance(rng, 0.1)) {
    s.StretchToFit = -1;
    s.CenterCamera = -1;
  }
  // Now and then more than the case's memory: many particles with long trails.
  if (Chance(rng, 0.02)) {
    s.ParticleMax = static_cast<std::int16_t>(Between(rng, 16384, 32767));
    s.TailMax = static_cast<std::int16_t>(Between(rng, 16384, 32767));
  }
  return s;
}

// A case's first run makes the window after the memory check; at a restart it is made already.
enum class RunKind { First, Restart };

// True for settings whose frames cost at most maxCost, or that the memory check refuses (a
// refused run costs nothing).
bool CheapOrRefused(const settings::Settings& s, double maxCost, int width, int height,
                    std::uint64_t availableMemory, RunKind kind) {
  // As the memory check reserves: the window's canvas and image only while they are to be made.
  const std::uint64_t window = kind == RunKind::First ? app::WindowBytes(width, height) : 0;
  const std::uint64_t reserve = app::ProgramReserve + window;
  const bool refused = !app::PopulationFits(app::PopulationBytes(s), availableMemory, reserve);
  return refused || FrameCost(s, width, height) <= maxCost;
}

// Drawn again while not CheapOrRefused, then the counts halved when chance finds none. The
// window's own cost may exceed maxCost whatever the counts, so the halving ends at 0.
settings::Settings RandomSettingsWithin(std::mt19937_64& rng, double maxCost, int width, int height,
                                        std::uint64_t availableMemory, RunKind kind) {
  auto acceptable = [&](const settings::Settings& s) {
    return CheapOrRefused(s, maxCost, width, height, availableMemory, kind);
  };
  settings::Settings s = RandomSettings(rng);
  for (int attempt = 0; attempt < 20 && !acceptable(s); ++attempt) s = RandomSettings(rng);
  while (!acceptable(s) && (s.ParticleMax > 0 || s.TailMax > 0)) {
    s.ParticleMax = static_cast<std::int16_t>(s.ParticleMax / 2);
    s.TailMax = static_cast<std::int16_t>(s.TailMax / 2);
  }
  return s;
}

// What is done to the settings file after a spawn, for the next run to read.
void ChangeFile(const std::string& path, const SoakCase& c, double maxCost, std::mt19937_64& rng) {
  auto fresh = [&] {
    return RecordBytes(RandomSettingsWithin(rng, maxCost, c.Width, c.Height, c.AvailableMemory, RunKind::Restart));
  };
  switch (c.Change) {
    case FileChange::None:
      return;
    case FileChange::Rewrite:
      WriteFile(path, fresh());
      return;
    case FileChange::Truncate: {
      // What the next run reads of the cut record must keep within the cost too: cutting the
      // trail length off a record that the memory check refuses can leave thousands of
      // particles that it lets through. An empty file (one particle) when chance finds none.
      for (int attempt = 0;; ++attempt) {
        auto bytes = fresh();
        bytes.resize(static_cast<std::size_t>(Between(rng, 0, settings::SettingsFileSize - 1)));
        if (attempt == 20) bytes.clear();
        if (bytes.empty() || CheapOrRefused(settings::Decode(bytes.data(), bytes.size()), maxCost, c.Width,
                                            c.Height, c.AvailableMemory, RunKind::Restart)) {
          WriteFile(path, bytes);
          return;
        }
      }
    }
    case FileChange::Delete: {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      return;
    }
    case FileChange::Lengthen: {
      auto bytes = fresh();
      for (int i = Between(rng, 1, 64); i > 0; --i) bytes.push_back(static_cast<std::uint8_t>(Between(rng, 0, 255)));
      WriteFile(path, bytes);
      return;
    }
  }
}

// A frame of 64 particles without trails on the usual small window: the unit of cost.
double UnitCost() {
  settings::Settings s;
  s.ParticleMax = 63;
  return FrameCost(s, 320, 240);
}

}  // namespace

std::optional<std::string> FirstNonFinite(const app::RunState& st, const render::Canvas& window) {
  const std::vector<sim::Particle>& ps = st.W.Particles;
  if (st.W.S.ParticleMax >= static_cast<int>(ps.size())) {
    return "ParticleMax " + std::to_string(st.W.S.ParticleMax) + " beyond " + std::to_string(ps.size()) + " slots";
  }
  if (st.FadeLevel < 0 || st.FadeLevel > 500) return "FadeLevel is " + std::to_string(st.FadeLevel);
  // Stale slots above the live bound are copies of values that were checked when live.
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (auto bad = CheckParticle(ps[i], i)) return bad;
  }
  const std::pair<float, const char*> values[] = {
      {st.W.TotalMass, "TotalMass"},      {st.Cam.CenterX, "CenterX"},
      {st.Cam.CenterY, "CenterY"},        {st.Cam.MinX, "MinX"},
      {st.Cam.MaxX, "MaxX"},              {st.Cam.MinY, "MinY"},
      {st.Cam.MaxY, "MaxY"},              {window.ScaleLeft(), "ScaleLeft"},
      {window.ScaleTop(), "ScaleTop"},    {window.ScaleWidth(), "ScaleWidth"},
      {window.ScaleHeight(), "ScaleHeight"},
  };
  for (const auto& [v, name] : values) {
    if (auto bad = CheckFloat(v, name)) return bad;
  }
  return std::nullopt;
}

SoakResult RunSoakCase(const SoakCase& c, const std::string& folder, core::ThreadPool& workers) {
  SoakResult result;
  const std::string path = settings::SettingsPath(folder);
  WriteFile(path, RecordBytes(c.S));

  platform::HeadlessServices::Options o;
  o.Width = c.Width;
  o.Height = c.Height;
  o.Seed = c.Seed;
  o.StartTime = c.StartTime;
  o.AppPath = folder;
  o.AvailableMemory = c.AvailableMemory;
  o.FrameThreads = c.Threads;
  platform::HeadlessServices rt(o);

  std::mt19937_64 changes(c.ChangeSeed);
  // A run after a change may cost more per frame than the first: the case ends when its work,
  // not its frame count, reaches what its first settings would have done.
  const double firstCost = FrameCost(c.S, c.Width, c.Height);
  const double budget = static_cast<double>(c.Frames) * firstCost;
  const double changeCost = std::max(firstCost, UnitCost());
  double work = 0;
  double frameCost = firstCost;
  app::MainOptions mo;
  mo.SettingsPath = path;
  mo.Workers = &workers;
  auto check = [&](app::RunState& st, const char* when) {
    if (auto bad = FirstNonFinite(st, *rt.Window())) {
      result.Poisoned = *bad + " " + when + " frame " + std::to_string(result.Frames) + " of run " +
                        std::to_string(result.Runs);
      rt.End(3);
    }
  };
  mo.AfterSpawn = [&](app::RunState& st) {
    ++result.Runs;
    result.RunSettings.push_back(st.Loaded);
    check(st, "after the spawn before");
    ChangeFile(path, c, changeCost, changes);
    frameCost = FrameCost(st.Loaded, c.Width, c.Height);
  };
  mo.AfterFrame = [&](app::RunState& st, render::Canvas&) {
    ++result.Frames;
    work += frameCost;
    check(st, "after");
    if (result.Frames >= c.Frames || work >= budget) rt.End(0);
  };
  try {
    app::Main(rt, mo);
  } catch (const platform::ProgramEnded& e) {
    result.Status = e.Status;
  }
  result.Messages = rt.Messages();
  return result;
}

double FrameCost(const settings::Settings& s, int width, int height) {
  const double n = s.ParticleMax < 0 ? 0.0 : s.ParticleMax + 1.0;
  const double points = s.TailMax < 0 ? 0.0 : s.TailMax + 1.0;
  double cost = n * n;                         // gravity's pairs
  if (s.Collisions != 0) cost += n * n / 2;    // the collision tests
  if (s.TailTrail != 0) cost += n * points;    // trail shift and drawing
  cost += static_cast<double>(width) * height / 8;  // the clear of every frame
  return cost;
}

SoakCase RandomSoakCase(std::mt19937_64& rng, long long frameBudget, double maxFrameCost) {
  SoakCase c;
  const std::pair<int, int> sizes[] = {{1, 1},     {3, 2},     {7, 5},     {9, 12},
                                       {64, 48},   {160, 120}, {320, 240}, {320, 240},
                                       {640, 480}, {1024, 768}, {1920, 1080}};
  const auto size = sizes[std::uniform_int_distribution<std::size_t>(0, std::size(sizes) - 1)(rng)];
  c.Width = size.first;
  c.Height = size.second;
  c.S = RandomSettingsWithin(rng, maxFrameCost, c.Width, c.Height, c.AvailableMemory, RunKind::First);
  c.Seed = rng();
  const double r = std::uniform_real_distribution<double>(0, 1)(rng);
  if (r < 0.1) c.StartTime = std::uniform_real_distribution<double>(0, 30)(rng);  // unpaced
  else if (r < 0.2) c.StartTime = std::uniform_real_distribution<double>(86395, 86400)(rng);  // midnight
  else c.StartTime = std::uniform_real_distribution<double>(30, 86395)(rng);
  c.Change = Chance(rng, 0.6) ? FileChange::None
                              : Pick(rng, {FileChange::Rewrite, FileChange::Truncate, FileChange::Delete,
                                           FileChange::Lengthen});
  c.ChangeSeed = rng();
  const double frames = static_cast<double>(frameBudget) * UnitCost() / FrameCost(c.S, c.Width, c.Height);
  c.Frames = std::clamp(static_cast<long long>(frames), 1LL, frameBudget);
  return c;
}

}  // namespace tools
