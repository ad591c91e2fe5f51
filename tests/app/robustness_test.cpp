// What no settings file may do to the saver: ask for more memory than the machine has (a clear
// message and a failure status instead of a crash or an out-of-memory kill), or trip a run up
// by being truncated or deleted while it goes on; and a system that refuses threads, which the
// saver runs on without.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/population_memory.h"
#include "app_fixture.h"
#include "core/thread_pool.h"
#include "sim/spawn.h"
#include "tests/support/refusing_starter.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using platform::HeadlessServices;

settings::Settings Counts(std::int16_t particleMax, std::int16_t tailMax) {
  settings::Settings s;
  s.ParticleMax = particleMax;
  s.TailMax = tailMax;
  s.TailTrail = -1;
  return s;
}

// A machine whose free memory is set by the test, so a run can use it up as a real one would.
class MeteredServices : public HeadlessServices {
 public:
  using HeadlessServices::HeadlessServices;
  std::uint64_t AvailableMemory() override { return Free; }
  std::uint64_t Free = 0;
};

TEST(PopulationMemory, CountsEveryRecordAndTrail) {
  // 32768 particles with trails of 32768 points: the 8.6 GB that a hand-edited file can ask.
  const std::uint64_t largest = app::PopulationBytes(Counts(32767, 32767));
  EXPECT_GT(largest, 32768ull * 32768 * sizeof(sim::TrailPoint));
  EXPECT_LT(largest, 32768ull * (32768 * sizeof(sim::TrailPoint) + 256));
  // Negative highest indices: no particle, or particles without trails.
  EXPECT_LT(app::PopulationBytes(Counts(-1, 32767)), 64u);
  EXPECT_LT(app::PopulationBytes(Counts(32767, -32768)), 32768ull * (sizeof(sim::Particle) + 1));
  // What a spawned population holds is no more than the estimate.
  sim::World w;
  w.S = Counts(99, 999);
  sim::CreatePopulation(w);
  struct HalfDraws : core::RandomSource {
    float Rnd() override { return 0.5f; }
  } rnd;
  sim::Spawn(w, 100.0f, 100.0f, rnd);
  EXPECT_LE(app::HeldBytes(w.Particles), app::PopulationBytes(w.S));
  EXPECT_GE(app::HeldBytes(w.Particles), 100u * 1000 * sizeof(sim::TrailPoint));
}

TEST(MemoryCheck, RefusesWhatTheMachineCannotGiveBeforeAnythingIsShown) {
  TempFolder dir;
  apptest::WriteSettings(dir.SettingsFile(), Counts(32767, 32767));
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.AvailableMemory = 4'000'000'000;
  HeadlessServices rt(o);
  bool spawned = false;
  app::MainOptions mo;
  mo.AfterSpawn = [&](app::RunState&) { spawned = true; };
  EXPECT_EQ(RunMain(rt, mo), 1);
  EXPECT_FALSE(spawned);
  EXPECT_EQ(rt.Window(), nullptr);
  ASSERT_EQ(rt.Messages().size(), 1u);
  EXPECT_EQ(rt.Messages()[0],
            "Not enough memory for 32768 particles with trails of 32768 points:\n"
            "they need 8.6 GB and the computer can give 4.0 GB.\n"
            "Lower the number of particles or the tail length in the settings.");
}

TEST(MemoryCheck, DecidesByTheBytesNeededNotByTheCounts) {
  struct Case {
    const char* name;
    settings::Settings s;
    std::int64_t spare;  // bytes beyond the population and the reserve
    bool runs;
  } const cases[] = {
      {"exactly enough", Counts(99, 999), 0, true},
      {"one byte short", Counts(99, 999), -1, false},
      // The largest particle count runs where its trails are short...
      {"32768 particles, no trails", Counts(32767, -1), 0, true},
      // ...and the longest trails where there are few particles.
      {"one particle, 32768 points", Counts(0, 32767), 0, true},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    apptest::WriteSettings(dir.SettingsFile(), c.s);
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    // The headless window is 1024 x 768.
    const std::uint64_t reserve = app::ProgramReserve + app::WindowBytes(1024, 768);
    o.AvailableMemory =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(app::PopulationBytes(c.s) + reserve) + c.spare);
    HeadlessServices rt(o);
    bool spawned = false;
    app::MainOptions mo;
    mo.AfterSpawn = [&](app::RunState&) {
      spawned = true;
      rt.End(0);
    };
    EXPECT_EQ(RunMain(rt, mo), c.runs ? 0 : 1) << c.name;
    EXPECT_EQ(spawned, c.runs) << c.name;
    EXPECT_EQ(rt.Messages().size(), c.runs ? 0u : 1u) << c.name;
  }
}

TEST(MemoryCheck, TheWindowsCanvasAndImageAreReservedAtItsSize) {
  // A 3840 x 2160 window's canvas and image alone take 66 MB, a 640 x 480 one's 2.5 MB: with
  // 80 MB free beyond the population the small window runs and the large one is refused.
  const settings::Settings s = Counts(99, 999);
  struct Case {
    int width, height;
    bool runs;
  } const cases[] = {{640, 480, true}, {3840, 2160, false}};
  for (const Case& c : cases) {
    TempFolder dir;
    apptest::WriteSettings(dir.SettingsFile(), s);
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Width = c.width;
    o.Height = c.height;
    o.AvailableMemory = app::PopulationBytes(s) + 80'000'000;
    HeadlessServices rt(o);
    bool spawned = false;
    app::MainOptions mo;
    mo.AfterSpawn = [&](app::RunState&) {
      spawned = true;
      rt.End(0);
    };
    EXPECT_EQ(RunMain(rt, mo), c.runs ? 0 : 1) << c.width << "x" << c.height;
    EXPECT_EQ(spawned, c.runs) << c.width << "x" << c.height;
    if (!c.runs) {
      ASSERT_EQ(rt.Messages().size(), 1u);
      EXPECT_EQ(rt.Messages()[0].rfind("Not enough memory for 100 particles with trails of 1000 points", 0), 0u)
          << rt.Messages()[0];
      EXPECT_EQ(rt.Window(), nullptr);
    }
  }
}

TEST(MemoryCheck, AFileGrownDuringARunIsRefusedAtTheRestartWithTheWindowTakenAway) {
  TempFolder dir;
  settings::Settings first = Counts(1, 3);
  first.Collisions = -1;
  first.CollisionPhases = 2;  // as many as particles: the run ends after 500 frames
  apptest::WriteSettings(dir.SettingsFile(), first);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.AvailableMemory = 1'000'000'000;
  HeadlessServices rt(o);
  int runs = 0;
  app::MainOptions mo;
  mo.AfterSpawn = [&](app::RunState&) {
    if (++runs == 1) apptest::WriteSettings(dir.SettingsFile(), Counts(32767, 32767));
  };
  EXPECT_EQ(RunMain(rt, mo), 1);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(rt.Messages().size(), 1u);
  EXPECT_EQ(rt.Messages()[0].rfind("Not enough memory for 32768 particles with trails of 32768 points", 0), 0u);
  // The message is not hidden behind a full-screen window, nor under an invisible pointer.
  EXPECT_FALSE(rt.WindowShown());
  ASSERT_FALSE(rt.Pointers().empty());
  EXPECT_EQ(rt.Pointers().back(), platform::MousePointer::Default);
}

TEST(MemoryCheck, ThePreviousPopulationsMemoryCountsAtARestart) {
  // The machine has room for either population but not for both at once: the first run's is
  // freed before the second is made, so the second must be let through. The window's canvas
  // and image, taken since the first run, are not reserved a second time.
  TempFolder dir;
  settings::Settings first = Counts(99, 9999);
  first.TailTrail = 0;  // the trails only take memory here
  first.Collisions = -1;
  first.CollisionPhases = 100;
  settings::Settings second = first;
  second.ParticleMax = 119;
  apptest::WriteSettings(dir.SettingsFile(), first);
  const std::uint64_t window = app::WindowBytes(1024, 768);  // the headless window's
  const std::uint64_t total = app::ProgramReserve + window + app::PopulationBytes(second) + 1024;
  ASSERT_LT(total, app::ProgramReserve + window + app::PopulationBytes(first) + app::PopulationBytes(second));
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  MeteredServices rt(o);
  rt.Free = total;
  int runs = 0;
  app::MainOptions mo;
  mo.AfterSpawn = [&](app::RunState& st) {
    rt.Free = total - window - app::HeldBytes(st.W.Particles);
    if (++runs == 1) apptest::WriteSettings(dir.SettingsFile(), second);
    if (runs == 2) rt.End(0);
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(rt.Messages().empty());
}

TEST(MemoryCheck, AnAllocationThatFailsAnywayEndsWithTheSameMessage) {
  // The estimate can fit while the allocator still says no (an address-space limit, memory
  // taken by another program meanwhile): the failure is thrown where the population is made,
  // or later, by an allocation of a frame (a resized window's canvas, the painter's buffers).
  for (const bool inAFrame : {false, true}) {
    SCOPED_TRACE(inAFrame ? "thrown in a frame" : "thrown where the population is made");
    TempFolder dir;
    apptest::WriteSettings(dir.SettingsFile(), Counts(9, 4));
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    HeadlessServices rt(o);
    app::MainOptions mo;
    if (inAFrame) {
      mo.AfterFrame = [](app::RunState&, render::Canvas&) { throw std::bad_alloc(); };
    } else {
      mo.AfterSpawn = [](app::RunState&) { throw std::bad_alloc(); };
    }
    EXPECT_EQ(RunMain(rt, mo), 1);
    ASSERT_EQ(rt.Messages().size(), 1u);
    EXPECT_EQ(rt.Messages()[0],
              "Not enough memory for 10 particles with trails of 5 points.\n"
              "Lower the number of particles or the tail length in the settings.");
    EXPECT_FALSE(rt.WindowShown());
  }
}

class ThreadsRefused : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::vector<sim::Particle> particles;
    std::vector<render::Colour> pixels;
    std::vector<std::string> warnings;
  };

  // Sixty frames of a population large enough for the gravity workers, merging included, on
  // eight processors counted, with the workers' threads started by start.
  static Outcome Run(const core::ThreadStarter& start = {}) {
    TempFolder dir;
    settings::Settings s = Counts(999, 3);
    s.Collisions = -1;
    s.Bounce = -1;
    s.CollisionPhases = 2;
    s.GravityPhases = 2;
    apptest::WriteSettings(dir.SettingsFile(), s);
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Seed = 11;
    o.Width = 320;
    o.Height = 240;
    o.Processors = 8;
    HeadlessServices rt(o);
    Outcome out;
    app::MainOptions mo;
    mo.StartThread = start;
    long long seen = 0;
    mo.AfterFrame = [&](app::RunState& st, render::Canvas& w) {
      if (++seen < 60) return;
      out.particles.assign(st.W.Particles.begin(), st.W.Particles.begin() + (st.W.S.ParticleMax + 1));
      out.pixels = w.Pixels();
      rt.End(0);
    };
    out.status = RunMain(rt, mo);
    out.warnings = rt.Warnings();
    return out;
  }
};

// The system refuses a thread after k workers (a process limit): the run goes on with the
// threads it has, frame for frame the same as with all of them, and says so once.
TEST_F(ThreadsRefused, TheRunGoesOnWithTheThreadsItHasAndSaysSoOnce) {
  const Outcome whole = Run();
  ASSERT_EQ(whole.status, 0);
  EXPECT_TRUE(whole.warnings.empty());
  for (int workers : {0, 1, 4}) {
    SCOPED_TRACE("workers started " + std::to_string(workers));
    const Outcome refused = Run(testsupport::RefusingStarter(workers));
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.particles == whole.particles);
    EXPECT_TRUE(refused.pixels == whole.pixels);
    ASSERT_EQ(refused.warnings.size(), 1u);
    EXPECT_EQ(refused.warnings[0], "the system refused a thread (" +
                                       std::make_error_code(std::errc::resource_unavailable_try_again).message() +
                                       "); gravity runs on " + std::to_string(workers + 1) +
                                       " of 8 threads, more slowly but with the same results");
  }
}

TEST(SettingsFileDuringARun, TheNextRunReadsWhatIsLeftOfItAndZeroForTheRest) {
  settings::Settings running = Counts(4, 6);
  running.Collisions = -1;
  running.CollisionPhases = 5;  // the run ends after 500 frames and the file is read again
  settings::Settings edited;
  edited.ParticleMax = 2;
  edited.TailMax = 3;
  edited.WrapScreen = -1;
  edited.Collisions = -1;
  edited.StretchToFit = 1;
  edited.CollisionPhases = 9;
  edited.GravityPhases = 4;
  edited.LineUp = 1;
  struct Case {
    const char* name;
    int keep;  // bytes left in the file; -1: the file is deleted
    settings::Settings next;
  } cases[] = {
      {"deleted", -1, settings::Settings{}},
      {"emptied", 0, settings::Settings{}},
      {"cut inside the third field", 5, [&] {
         settings::Settings s;
         s.ParticleMax = edited.ParticleMax;
         s.TailMax = edited.TailMax;
         return s;
       }()},
      {"one byte short", 21, [&] {
         settings::Settings s = edited;
         s.LineUp = 0;
         return s;
       }()},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    apptest::WriteSettings(dir.SettingsFile(), running);
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    HeadlessServices rt(o);
    std::vector<settings::Settings> loaded;
    std::vector<int> spawned;
    app::MainOptions mo;
    mo.AfterSpawn = [&](app::RunState& st) {
      loaded.push_back(st.Loaded);
      spawned.push_back(static_cast<int>(st.W.Particles.size()));
      if (loaded.size() == 2) rt.End(0);
      if (c.keep < 0) {
        std::filesystem::remove(dir.SettingsFile());
        return;
      }
      const auto bytes = settings::Encode(edited);
      std::ofstream out(dir.SettingsFile(), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), c.keep);
    };
    EXPECT_EQ(RunMain(rt, mo), 0) << c.name;
    ASSERT_EQ(loaded.size(), 2u) << c.name;
    EXPECT_EQ(loaded[1], c.next) << c.name;
    EXPECT_EQ(spawned[1], c.next.ParticleMax + 1) << c.name;
    if (c.keep < 0) {
      // The restart's load made the file again, empty, as the first start does.
      ASSERT_TRUE(std::filesystem::exists(dir.SettingsFile())) << c.name;
      EXPECT_EQ(std::filesystem::file_size(dir.SettingsFile()), 0u) << c.name;
    }
  }
}

TEST(PhaseCounters, ReturnToOneAfter32767InARealStart) {
  // The largest population with the largest phase counts: the 32768th particle would take the
  // 16-bit counter past 32767; it takes phase 1 instead, and the counters carry on from there.
  TempFolder dir;
  settings::Settings s = Counts(32767, -1);
  s.CollisionPhases = 32767;
  s.GravityPhases = 32767;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  HeadlessServices rt(o);
  app::MainOptions mo;
  mo.AfterSpawn = [&](app::RunState& st) {
    ASSERT_EQ(st.W.Particles.size(), 32768u);
    EXPECT_EQ(st.W.Particles[0].CollisionPhase, 1);
    EXPECT_EQ(st.W.Particles[32766].CollisionPhase, 32767);
    EXPECT_EQ(st.W.Particles[32767].CollisionPhase, 1);
    EXPECT_EQ(st.W.Particles[32766].GravityPhase, 32767);
    EXPECT_EQ(st.W.Particles[32767].GravityPhase, 1);
    EXPECT_EQ(st.W.CollisionPhaseCounter, 1);
    EXPECT_EQ(st.W.GravityPhaseCounter, 1);
    rt.End(0);
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
}

}  // namespace
