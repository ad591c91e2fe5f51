// The soak in short: the real program on the headless backend over settings from the whole
// 16-bit range, every stored float checked after every spawn and frame. The long version is
// the vornel-soak tool (a million frames and more).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "app/population_memory.h"
#include "core/thread_pool.h"
#include "tools/soak_memory.h"
#include "tools/soak_run.h"

namespace {

class SoakFolder {
 public:
  SoakFolder() {
    std::random_device entropy;
    path_ = std::filesystem::temp_directory_path() / ("vornel-soak-test-" + std::to_string(entropy()));
    std::filesystem::create_directories(path_);
  }
  ~SoakFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

settings::Settings Make(std::initializer_list<std::int16_t> fields) {
  settings::Settings s;
  std::int16_t* out[] = {&s.ParticleMax, &s.TailMax,      &s.WrapScreen,      &s.Collisions,
                         &s.Bounce,      &s.TailTrail,    &s.CenterCamera,    &s.StretchToFit,
                         &s.CollisionPhases, &s.GravityPhases, &s.LineUp};
  std::size_t i = 0;
  for (std::int16_t v : fields) *out[i++] = v;
  return s;
}

TEST(FirstNonFinite, NamesTheFirstPoisonedValue) {
  app::RunState st;
  st.W.S.ParticleMax = 1;
  st.W.Particles.resize(2);
  st.W.Particles[1].Trail.resize(3);
  render::Canvas window(4, 4);
  EXPECT_EQ(tools::FirstNonFinite(st, window), std::nullopt);
  st.W.Particles[1].Trail[2].Y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(tools::FirstNonFinite(st, window).value_or("").rfind("particle 1 trail point 2", 0), 0u);
  st.W.Particles[0].VX = std::numeric_limits<float>::infinity();
  EXPECT_EQ(tools::FirstNonFinite(st, window).value_or("").rfind("particle 0 VX", 0), 0u);
  st.W.Particles[0].VX = 0;
  st.W.Particles[1].Trail[2].Y = 0;
  window.SetScaleHeight(-std::numeric_limits<float>::infinity());
  EXPECT_EQ(tools::FirstNonFinite(st, window).value_or("").rfind("ScaleHeight", 0), 0u);
  window.SetScaleMode(3);
  st.Cam.MinX = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(tools::FirstNonFinite(st, window).value_or("").rfind("MinX", 0), 0u);
  st.Cam.MinX = 0;
  st.W.S.ParticleMax = 2;  // a live bound beyond the array
  EXPECT_TRUE(tools::FirstNonFinite(st, window).has_value());
}

struct Corner {
  const char* name;
  settings::Settings s;
  int width, height;
  long long frames;
  int runs;  // populations spawned in that many frames
};

void PrintTo(const Corner& c, std::ostream* os) { *os << c.name; }

class SoakCorners : public ::testing::TestWithParam<Corner> {};

TEST_P(SoakCorners, RunWithoutAPoisonedValue) {
  const Corner& c = GetParam();
  SoakFolder folder;
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  tools::SoakCase k;
  k.S = c.s;
  k.Width = c.width;
  k.Height = c.height;
  k.Frames = c.frames;
  k.Seed = 11;
  const tools::SoakResult r = tools::RunSoakCase(k, folder.Path(), workers);
  EXPECT_FALSE(r.Poisoned.has_value()) << *r.Poisoned;
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Frames, c.frames);
  EXPECT_EQ(r.Runs, c.runs);
}

//                ParticleMax TailMax Wrap Coll Bounce Trail Centre Stretch PhC PhG LineUp
INSTANTIATE_TEST_SUITE_P(
    Table, SoakCorners,
    ::testing::Values(
        // CollisionPhases - 1 leaves the 16-bit range: compared wider, the run never ends.
        Corner{"LowestCollisionPhases", Make({30, 5, 0, -1, -1, -1, 0, 0, -32768, 2, 0}), 320, 240, 600, 1},
        // At least as many phases as particles: the run ends at once and restarts after 500.
        Corner{"HighestPhaseCounts", Make({30, 5, 0, -1, 0, -1, 0, -1, 32767, 32767, 0}), 320, 240, 600, 2},
        Corner{"NoParticles", Make({-1, 5, -1, -1, -1, -1, -1, -1, 0, 0, 1}), 320, 240, 600, 2},
        Corner{"LowestParticleMax", Make({-32768, -32768, 0, -1, 0, -1, -1, -1, -5, -5, 0}), 320, 240, 100, 1},
        Corner{"NegativeTailWithTrailsOn", Make({20, -1, 0, 0, 0, -1, 0, 0, 1, 2, 0}), 320, 240, 300, 1},
        Corner{"LowestTailWithOddTrailFlag", Make({20, -32768, 0, 0, 0, 1, 0, 0, 1, 2, 0}), 320, 240, 300, 1},
        Corner{"OneTrailPoint", Make({20, 0, 0, -1, -1, -1, 0, 0, 3, 2, 0}), 320, 240, 300, 1},
        Corner{"OddFlagValues", Make({40, 8, 1, 2, 32767, -32768, 255, 1, 3, 3, 2}), 320, 240, 600, 1},
        Corner{"LineUpWithWrap", Make({40, 8, -1, 0, 0, -1, 0, 0, 1, 3, 1}), 320, 240, 600, 1},
        Corner{"StretchAndCentre", Make({40, 8, 0, 0, 0, -1, -1, -1, 1, 2, 0}), 320, 240, 600, 1},
        Corner{"StretchWithWrap", Make({40, 8, -1, -1, 0, -1, 0, -1, 4, 2, 1}), 320, 240, 600, 1},
        Corner{"StretchRepelledLineUp", Make({40, 8, 0, 0, 0, -1, 0, -1, 1, 40, 1}), 320, 240, 2000, 1},
        // On a window this small every particle starts on top of the others: they merge at
        // once, and the run ends and starts again.
        Corner{"BounceNarrowerThanItsMargins", Make({40, 8, 0, -1, -1, -1, 0, 0, 2, 2, 0}), 7, 5, 600, 2},
        Corner{"OnePixelWindowStretched", Make({40, 8, 0, -1, 0, -1, 0, -1, 2, 2, 0}), 1, 1, 600, 2},
        Corner{"CentreWithEveryOtherMode", Make({40, 8, -1, -1, -1, -1, -1, -1, 2, 2, 1}), 320, 240, 600, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoakCorners, ARunThroughMidnightEndsEveryWait) {
  // The virtual clock starts a second before midnight: a wait that would aim past the last
  // timer value of the day must still end, and the frames go on after the wrap.
  SoakFolder folder;
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  tools::SoakCase k;
  k.S = Make({20, 4, 0, -1, -1, -1, 0, 0, 2, 2, 0});
  k.StartTime = 86399.0;
  k.Frames = 300;
  const tools::SoakResult r = tools::RunSoakCase(k, folder.Path(), workers);
  EXPECT_FALSE(r.Poisoned.has_value()) << *r.Poisoned;
  EXPECT_EQ(r.Frames, 300);
}

TEST(Soak, TwentyThousandFramesOverRandomSettings) {
  SoakFolder folder;
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  std::mt19937_64 rng(20240601);
  long long frames = 0, cases = 0, refused = 0;
  // Populations up to a few hundred particles keep this within seconds; the tool goes to 32768.
  const double maxCost = tools::FrameCost(Make({399, 255, 0, -1, 0, -1}), 320, 240);
  while (frames < 20000) {
    const tools::SoakCase c = tools::RandomSoakCase(rng, 400, maxCost);
    const tools::SoakResult r = tools::RunSoakCase(c, folder.Path(), workers);
    ASSERT_FALSE(r.Poisoned.has_value()) << "case " << cases << ": " << *r.Poisoned;
    if (r.Status == 1) {
      // Only the memory check ends a case early.
      ASSERT_FALSE(r.Messages.empty()) << "case " << cases;
      EXPECT_EQ(r.Messages.back().rfind("Not enough memory", 0), 0u) << r.Messages.back();
      ++refused;
    } else {
      ASSERT_EQ(r.Status, 0) << "case " << cases;
    }
    frames += r.Frames;
    ++cases;
  }
  RecordProperty("frames", std::to_string(frames));
  RecordProperty("cases", std::to_string(cases));
  RecordProperty("refused", std::to_string(refused));
}

// The sanitizers' allocators keep freed memory in quarantine and their own pools, which
// malloc_trim does not reach: there the resident size says nothing about leaks, and
// LeakSanitizer is the check.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderASanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool UnderASanitizer = true;
#else
constexpr bool UnderASanitizer = false;
#endif
#else
constexpr bool UnderASanitizer = false;
#endif

// The planted leaks, where the measurement could read them, so that no compiler drops an
// allocation that nothing reads.
std::vector<std::vector<char>> WrittenLeak;
std::unique_ptr<char[]> UnwrittenLeak;

TEST(SoakMemory, AKeptHighWaterMarkIsNoGrowthButALeakIs) {
  if (UnderASanitizer) GTEST_SKIP() << "resident sizes mean nothing under a sanitizer's allocator";
  SoakFolder folder;
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  const tools::SettledMemory first = tools::Settle(folder.Path(), workers);

  // 3000 particles with trails of 8000 points, about 190 MB.
  tools::SoakCase huge;
  huge.S = Make({2999, 7999, 0, 0, 0, -1});
  huge.Frames = 2;
  huge.AvailableMemory = 2ull << 30;
  const tools::SoakResult r = tools::RunSoakCase(huge, folder.Path(), workers);
  ASSERT_EQ(r.Status, 0) << (r.Messages.empty() ? "" : r.Messages.back());
  ASSERT_EQ(r.Frames, 2);
  // Whether the allocator keeps that population resident once it is freed is its own affair
  // (glibc 2.36 did, below a block that one of its caches held; 2.41 gives it back at once), so
  // the kept heap is made here: blocks of a trail's size (64 KB, below the size that glibc maps
  // on its own), each followed by a small one that stays, as anything the process keeps may.
  // Freed, they lie between live blocks, where no trim of the heap's top reaches them: the
  // allocator keeps them resident, as in the soak's rounds after its largest case, and the
  // small cases after it do not bring them back.
  std::vector<std::unique_ptr<char[]>> heap, kept;
  for (int i = 0; i < 3000; ++i) {
    heap.push_back(std::make_unique<char[]>(64000));
    kept.push_back(std::make_unique<char[]>(64));
  }
  heap.clear();
  tools::SoakCase small;
  small.S = Make({40, 8, 0, -1, 0, -1, 0, 0, 2, 2, 0});
  small.Frames = 50;
  for (int i = 0; i < 5; ++i) tools::RunSoakCase(small, folder.Path(), workers);
  EXPECT_GT(tools::StatusBytes("VmRSS"), first.Resident + (100ull << 20))
      << "the allocator gave the freed heap back by itself: this no longer shows a kept heap";

  const tools::SettledMemory afterKept = tools::Settle(folder.Path(), workers);
  EXPECT_FALSE(tools::MemoryGrows(first, afterKept)) << first.Resident << " then " << afterKept.Resident;

  // Leaks as a population never freed would be: blocks still in use, written or not.
  struct Leak {
    const char* name;
    bool written;
  };
  std::vector<Leak> leaks{{"blocks of trail size, written", true}};
  // Without a heap figure (a C library other than glibc) only a resident leak can be seen.
  if (tools::HeapInUseBytes()) leaks.push_back({"a block never written", false});
  for (const Leak& leak : leaks) {
    SCOPED_TRACE(leak.name);
    const std::uint64_t bytes = 2 * tools::SettledGrowthTolerance;
    const tools::SettledMemory before = tools::Settle(folder.Path(), workers);
    if (leak.written) {
      for (std::uint64_t held = 0; held < bytes; held += 32768) WrittenLeak.emplace_back(32768, '\1');
    } else {
      UnwrittenLeak.reset(new char[bytes]);
    }
    const tools::SettledMemory after = tools::Settle(folder.Path(), workers);
    EXPECT_TRUE(tools::MemoryGrows(before, after)) << before.Resident << " then " << after.Resident;
    // The page the allocator writes its header to is all of it that is resident: the heap in
    // use is the figure that has to see it.
    if (!leak.written) {
      EXPECT_LT(after.Resident, before.Resident + tools::SettledGrowthTolerance);
    }
    WrittenLeak.clear();
    UnwrittenLeak.reset();
  }
}

// The figures in MiB, against a tolerance of 16.
tools::SettledMemory Settled(std::uint64_t residentMiB, std::optional<std::uint64_t> heapMiB) {
  tools::SettledMemory m;
  m.Resident = residentMiB << 20;
  if (heapMiB) m.HeapInUse = *heapMiB << 20;
  return m;
}

TEST(SoakMemory, GrowthIsARiseOfEitherFigureBeyondTheTolerance) {
  struct Row {
    const char* name;
    tools::SettledMemory first, last;
    bool grows;
  };
  const Row rows[] = {
      {"both flat", Settled(40, 10), Settled(40, 10), false},
      {"resident up by the tolerance", Settled(40, 10), Settled(56, 10), false},
      {"resident up by more", Settled(40, 10), Settled(57, 10), true},
      {"heap up by the tolerance", Settled(40, 10), Settled(40, 26), false},
      // A leak paged out or never written: only the heap figure rises.
      {"heap up by more", Settled(40, 10), Settled(40, 27), true},
      {"both fall", Settled(200, 150), Settled(40, 10), false},
      // With no heap figure at one end the resident size alone decides; read as 0, a figure
      // that appears at the end would be a rise of all the heap.
      {"no heap figure at the start", Settled(40, std::nullopt), Settled(40, 100), false},
      {"no heap figure at all, resident up", Settled(40, std::nullopt), Settled(57, std::nullopt), true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(tools::MemoryGrows(row.first, row.last), row.grows) << row.name;
  }
}

}  // namespace
