// vornel-soak: at least a million headless frames of the real program over random settings
// from the whole 16-bit range, checking after every frame that no stored float is NaN or
// infinite, and between rounds that memory stays flat (Linux: /proc, and glibc's allocator
// where there is one).
// One run at a time: the cases share one set of worker threads, so two runs at once would race.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fltk/processors.h"
#include "tools/soak_memory.h"
#include "tools/soak_run.h"

namespace {

// --plant-leak checks the memory check: it leaks that many bytes in every round, which the
// soak must then report.
constexpr const char* Usage =
    "usage: vornel-soak [--frames N] [--seed N] [--case-frames N] [--rounds N] [--plant-leak BYTES]\n";

struct Options {
  long long Frames = 1000000;
  std::uint64_t Seed = 1;
  long long CaseFrames = 2000;
  int Rounds = 10;
  long long PlantLeak = 0;  // bytes a round
};

bool ParseValue(std::string_view text, long long& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string SettledText(const tools::SettledMemory& m) {
  std::string text = Megabytes(m.Resident) + " resident";
  if (m.HeapInUse) text += ", " + Megabytes(*m.HeapInUse) + " heap in use";
  return text;
}

const char* ChangeName(tools::FileChange c) {
  switch (c) {
    case tools::FileChange::None: return "none";
    case tools::FileChange::Rewrite: return "rewritten";
    case tools::FileChange::Truncate: return "truncated";
    case tools::FileChange::Delete: return "deleted";
    case tools::FileChange::Lengthen: return "lengthened";
  }
  return "?";
}

std::string SettingsLine(const settings::Settings& s) {
  return "ParticleMax " + std::to_string(s.ParticleMax) + " TailMax " + std::to_string(s.TailMax) +
         " WrapScreen " + std::to_string(s.WrapScreen) + " Collisions " + std::to_string(s.Collisions) +
         " Bounce " + std::to_string(s.Bounce) + " TailTrail " + std::to_string(s.TailTrail) +
         " CenterCamera " + std::to_string(s.CenterCamera) + " StretchToFit " +
         std::to_string(s.StretchToFit) + " CollisionPhases " + std::to_string(s.CollisionPhases) +
         " GravityPhases " + std::to_string(s.GravityPhases) + " LineUp " + std::to_string(s.LineUp);
}

// What the settings of the runs covered: one counter per class of each field.
class Coverage {
 public:
  void Add(const settings::Settings& s) {
    Count("ParticleMax " + CountClass(s.ParticleMax));
    Count("TailMax " + CountClass(s.TailMax));
    const std::pair<const char*, std::int16_t> flags[] = {
        {"WrapScreen", s.WrapScreen},     {"Collisions", s.Collisions},
        {"Bounce", s.Bounce},             {"TailTrail", s.TailTrail},
        {"CenterCamera", s.CenterCamera}, {"StretchToFit", s.StretchToFit},
        {"LineUp", s.LineUp}};
    for (const auto& [name, v] : flags) Count(std::string(name) + " " + FlagClass(v));
    Count("CollisionPhases " + PhaseClass(s.CollisionPhases));
    Count("GravityPhases " + PhaseClass(s.GravityPhases));
    if (s.LineUp != 0 && s.WrapScreen != 0) Count("combination LineUp and WrapScreen");
    if (s.StretchToFit != 0 && s.CenterCamera != 0) Count("combination StretchToFit and CenterCamera");
    if (s.WrapScreen != 0 && s.Bounce != 0) Count("combination WrapScreen and Bounce");
    if (s.StretchToFit == -1 && s.WrapScreen != 0) Count("combination StretchToFit -1 and WrapScreen");
    if (s.Collisions != 0 && s.CollisionPhases == -32768) Count("combination Collisions and CollisionPhases -32768");
  }
  void Count(const std::string& key, long long n = 1) { counts_[key] += n; }
  void Merge(const Coverage& other) {
    for (const auto& [k, v] : other.counts_) counts_[k] += v;
  }
  void Print() const {
    for (const auto& [k, v] : counts_) std::printf("  %-52s %lld\n", k.c_str(), v);
  }

 private:
  static std::string CountClass(std::int16_t v) {
    if (v == -32768) return "-32768";
    if (v < 0) return "negative";
    if (v == 0) return "0";
    if (v < 64) return "1..63";
    if (v < 512) return "64..511";
    if (v < 4096) return "512..4095";
    if (v == 32767) return "32767";
    return "4096..32766";
  }
  static std::string FlagClass(std::int16_t v) {
    if (v == -1 || v == 0 || v == 1 || v == 2) return std::to_string(v);
    return "other";
  }
  static std::string PhaseClass(std::int16_t v) {
    if (v == 0 || v == 32767 || v == -32768 || v == 1) return std::to_string(v);
    if (v < 0) return "negative";
    return "2..32766";
  }
  std::map<std::string, long long> counts_;
};

struct Totals {
  long long Frames = 0;
  long long Cases = 0;
  long long Runs = 0;
  long long Refused = 0;
  long long Poisoned = 0;
  Coverage Seen;
};

void RunCases(const Options& o, Totals& totals, long long frameGoal, long long& nextCase,
              const std::filesystem::path& folder, core::ThreadPool& workers) {
  while (totals.Frames < frameGoal) {
    const long long index = nextCase++;
    // Each case is a function of the seed and its number, so a failure is replayed exactly.
    std::mt19937_64 rng(o.Seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(index));
    tools::SoakCase c = tools::RandomSoakCase(rng, o.CaseFrames);
    // The frames as fast as the pool makes them: the same bits as the saver's paced ones, whose
    // own path the unit tests' soak and the fuzz targets keep running.
    c.Threads = core::ThreadUse::Fastest;
    const tools::SoakResult r = tools::RunSoakCase(c, folder.string(), workers);
    totals.Frames += r.Frames;
    totals.Cases += 1;
    totals.Runs += r.Runs;
    Coverage& seen = totals.Seen;
    for (const settings::Settings& s : r.RunSettings) seen.Add(s);
    seen.Count(std::string("settings file after each spawn: ") + ChangeName(c.Change));
    seen.Count("window " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
    if (c.StartTime < 30) seen.Count("start in the first 30 s after midnight");
    if (c.StartTime > 86395) seen.Count("start in the last 5 s before midnight");
    if (r.Runs > 1) seen.Count("cases with a restart");
    if (r.Status == 1) {
      totals.Refused += 1;
      seen.Count("cases ended by the memory check");
    }
    if (r.Poisoned) {
      totals.Poisoned += 1;
      std::printf("POISONED case %lld (seed %llu): %s\n  settings %s\n  window %dx%d, seed %llu, start %.3f, file %s\n",
                  index, static_cast<unsigned long long>(o.Seed), r.Poisoned->c_str(), SettingsLine(c.S).c_str(),
                  c.Width, c.Height, static_cast<unsigned long long>(c.Seed), c.StartTime, ChangeName(c.Change));
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    long long v = 0;
    if (i + 1 >= argc || !ParseValue(argv[i + 1], v)) {
      std::fprintf(stderr, "%s", Usage);
      return 2;
    }
    ++i;
    if (arg == "--frames") o.Frames = v;
    else if (arg == "--seed") o.Seed = static_cast<std::uint64_t>(v);
    else if (arg == "--case-frames") o.CaseFrames = v;
    else if (arg == "--rounds") o.Rounds = static_cast<int>(v);
    else if (arg == "--plant-leak") o.PlantLeak = v;
    else {
      std::fprintf(stderr, "%s", Usage);
      return 2;
    }
  }

  std::random_device entropy;
  const auto folder = std::filesystem::temp_directory_path() / ("vornel-soak-" + std::to_string(entropy()));
  std::filesystem::create_directories(folder);
  // One set of threads for every case, as the saver keeps one for its runs: one for each
  // processor that the process may use, as the saver counts them (taskset, a cgroup's quota).
  core::ThreadPool workers(core::ThreadsForProcessors(platform::fltk::Processors()));
  Totals totals;
  long long nextCase = 0;
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t startRss = tools::StatusBytes("VmRSS");
  std::vector<std::uint64_t> idleRss;
  // Settled sizes, after the same reference case, before the first round and after each one.
  std::vector<tools::SettledMemory> settled{tools::Settle(folder.string(), workers)};
  // Held, so that only the memory check sees the planted leak, not LeakSanitizer.
  std::vector<std::vector<char>> planted;

  for (int round = 1; round <= o.Rounds; ++round) {
    RunCases(o, totals, o.Frames * round / o.Rounds, nextCase, folder, workers);
    // Written, so that every page of it is resident.
    if (o.PlantLeak > 0) planted.emplace_back(static_cast<std::size_t>(o.PlantLeak), '\1');
    idleRss.push_back(tools::StatusBytes("VmRSS"));
    settled.push_back(tools::Settle(folder.string(), workers));
    std::printf("round %d: %lld frames, %lld cases, resident %s, settled %s\n", round, totals.Frames,
                totals.Cases, Megabytes(idleRss.back()).c_str(), SettledText(settled.back()).c_str());
    std::fflush(stdout);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("\nframes %lld in %.1f s, cases %lld, runs %lld, refused by the memory check %lld\n",
              totals.Frames, seconds, totals.Cases, totals.Runs, totals.Refused);
  std::printf("cases with a NaN or infinite stored value: %lld\n", totals.Poisoned);
  std::printf("resident at start %s, peak %s, between rounds %s (first) .. %s (last), largest %s\n",
              Megabytes(startRss).c_str(), Megabytes(tools::StatusBytes("VmHWM")).c_str(), Megabytes(idleRss.front()).c_str(),
              Megabytes(idleRss.back()).c_str(), Megabytes(*std::max_element(idleRss.begin(), idleRss.end())).c_str());
  std::printf("settings of the runs:\n");
  totals.Seen.Print();

  // The resident size between rounds is shown but not judged: it holds whatever the allocator
  // kept after the largest case so far, and when it gives that back differs between C
  // libraries and their releases. The settled figures are judged, start against end: a leak is
  // still held at the end, whatever came and went in between (tools/soak_memory.h).
  const bool flat = !tools::MemoryGrows(settled.front(), settled.back());
  std::printf("memory %s (settled %s before the first round, %s after the last, %s allowed on each)\n",
              flat ? "flat" : "GROWS between rounds", SettledText(settled.front()).c_str(), SettledText(settled.back()).c_str(),
              Megabytes(tools::SettledGrowthTolerance).c_str());
  const bool enough = totals.Frames >= o.Frames;
  return totals.Poisoned == 0 && flat && enough ? 0 : 1;
}
