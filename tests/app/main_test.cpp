#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "core/thread_pool.h"
#include "settings/dialog.h"
#include "tests/support/refusing_starter.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using platform::HeadlessServices;

TEST(DispatchMode, SecondCharacterSelectsTheModeExactly) {
  struct Case {
    const char* command;
    app::Mode mode;
  } cases[] = {
      {"/p 42", app::Mode::Preview}, {"/p", app::Mode::Preview},    {"-p", app::Mode::Preview},
      {"/c", app::Mode::Configure},  {"/c:42", app::Mode::Configure}, {"xc", app::Mode::Configure},
      {"-c", app::Mode::Configure},  {"/s", app::Mode::Run},        {"", app::Mode::Run},
      {"p", app::Mode::Run},         {"c", app::Mode::Run},         {"/P", app::Mode::Run},
      {"/C", app::Mode::Run},        {"pc", app::Mode::Configure},  {"cp", app::Mode::Preview},
      {"/s /c", app::Mode::Run},
  };
  for (const Case& c : cases) EXPECT_EQ(app::DispatchMode(c.command), c.mode) << '"' << c.command << '"';
}

// Only a first argument that is one of the saver's options overrides the second character; no
// arguments at all (the Windows saver passes none) leaves the command string to decide.
TEST(ChooseMode, TheSaversOwnOptionFirstRunsTheSaverElseTheSecondCharacterDecides) {
  struct Case {
    const char* command;
    std::vector<std::string> arguments;
    app::Mode mode;
  } const cases[] = {
      {"-particles 800", {"-particles", "800"}, app::Mode::Run},
      {"-particles 800", {}, app::Mode::Preview},
      {"-collisions", {"-collisions"}, app::Mode::Run},
      {"-center-camera", {"-center-camera"}, app::Mode::Run},
      {"-count 5", {"-count", "5"}, app::Mode::Configure},
      {"-c", {"-c"}, app::Mode::Configure},
      {"/c -particles 5", {"/c", "-particles", "5"}, app::Mode::Configure},
      {"/p 42", {"/p", "42"}, app::Mode::Preview},
      {"-p 42", {"-p", "42"}, app::Mode::Preview},
      {"-pfoo", {"-pfoo"}, app::Mode::Preview},
      {"--particles 5", {"--particles", "5"}, app::Mode::Run},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::ChooseMode(c.command, c.arguments), c.mode) << '"' << c.command << '"';
  }
}

TEST(PreviewText, IsTheRawRemainderFromTheThirdCharacter) {
  EXPECT_EQ(app::PreviewText("/p 42"), " 42");
  EXPECT_EQ(app::PreviewText("/p"), "");
  EXPECT_EQ(app::PreviewText("p"), "");
  EXPECT_EQ(app::PreviewText("/p:x y"), ":x y");
}

TEST(Main, PreviewShowsTheRemainderAndEndsWithoutAWindow) {
  TempFolder dir;
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "/p 42";
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 0);
  ASSERT_EQ(rt.Messages().size(), 1u);
  EXPECT_EQ(rt.Messages()[0], " 42");
  EXPECT_EQ(rt.Window(), nullptr);
  // The settings are loaded in every mode, so a missing file is created here too.
  EXPECT_TRUE(std::filesystem::exists(dir.SettingsFile()));
}

TEST(Main, SecondInstanceEndsAtOnceInEveryModeWithoutReadingSettings) {
  for (const char* command : {"/s", "/p 42", "/c"}) {
    TempFolder dir;
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Command = command;
    o.PrevInstance = true;
    bool dialogShown = false;
    o.Dialog = [&](settings::DialogModel&, const platform::SaveHandler&) { dialogShown = true; };
    HeadlessServices rt(o);
    EXPECT_EQ(RunMain(rt), 0) << command;
    EXPECT_TRUE(rt.Messages().empty()) << command;
    EXPECT_EQ(rt.Window(), nullptr) << command;
    EXPECT_FALSE(dialogShown) << command;
    EXPECT_FALSE(std::filesystem::exists(dir.SettingsFile())) << command;
  }
}

TEST(Main, UnusableSettingsFolderIsReportedAndEndsWithAFailure) {
  TempFolder dir;
  HeadlessServices::Options o;
  // A folder that cannot exist: its parent is a regular file (works even as root).
  { std::ofstream(dir.Path() + "/file") << "x"; }
  o.AppPath = dir.Path() + "/file";
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 1);
  ASSERT_EQ(rt.Messages().size(), 1u);
  EXPECT_NE(rt.Messages()[0].find("Vornel.ini"), std::string::npos) << rt.Messages()[0];
  EXPECT_EQ(rt.Window(), nullptr);
}

TEST(Main, ConfigureSavesWhatTheNextStartReads) {
  TempFolder dir;
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "/c:42";
  o.Dialog = [](settings::DialogModel& m, const platform::SaveHandler& save) {
    EXPECT_EQ(m.txtNP, "1");  // no file yet: all settings 0
    m.txtNP = "50";
    m.txtLT = "10";
    m.Check1 = 1;
    m.Check2 = 1;
    m.SetOption(1, true);
    m.txtPhC = "3";
    m.txtPhG = "";  // not a number: the save fails and the user corrects it
    EXPECT_TRUE(save().has_value());
    m.txtPhG = "2";
    EXPECT_FALSE(save().has_value());
  };
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 0);
  EXPECT_EQ(rt.DialogErrors().size(), 1u);
  std::ifstream in(dir.SettingsFile(), std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<unsigned char> expected = {0x31, 0, 9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0, 0, 0, 0, 3, 0, 2, 0, 0, 0};
  EXPECT_EQ(bytes, expected);

  // The next start in run mode spawns what was saved.
  HeadlessServices::Options r;
  r.AppPath = dir.Path();
  HeadlessServices run(r);
  int spawned = -1, trail = -1;
  app::MainOptions mo;
  mo.AfterSpawn = [&](app::RunState& st) {
    spawned = st.W.S.ParticleMax + 1;
    trail = static_cast<int>(st.W.Particles[0].Trail.size());
    run.End(0);
  };
  EXPECT_EQ(RunMain(run, mo), 0);
  EXPECT_EQ(spawned, 50);
  EXPECT_EQ(trail, 10);
}

// An installed copy whose folder cannot hold a settings file: the dialog saves into the user's
// folder, the next start in run mode reads it from there, and nothing is made beside the
// program.
TEST(Main, WithoutRoomBesideTheProgramTheDialogSavesWhereTheSaverReads) {
  TempFolder dir;
  // A program folder that cannot exist: its parent is a regular file (works even as root).
  { std::ofstream(dir.Path() + "/file") << "x"; }
  const std::string program = dir.Path() + "/file/bin";
  const std::string user = dir.Path() + "/config/vornel";
  HeadlessServices::Options o;
  o.AppPath = program;
  o.UserSettingsFolder = user;
  o.Command = "/c";
  o.Dialog = [](settings::DialogModel& m, const platform::SaveHandler& save) {
    m.txtNP = "30";
    m.txtLT = "4";
    EXPECT_FALSE(save().has_value());
  };
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 0);
  EXPECT_TRUE(rt.Messages().empty()) << rt.Messages()[0];
  const std::string saved = user + "/Vornel.ini";
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(std::filesystem::file_size(saved), 22u);

  HeadlessServices::Options r;
  r.AppPath = program;
  r.UserSettingsFolder = user;
  HeadlessServices run(r);
  int spawned = -1;
  app::MainOptions mo;
  mo.AfterSpawn = [&](app::RunState& st) {
    spawned = st.W.S.ParticleMax + 1;
    run.End(0);
  };
  EXPECT_EQ(RunMain(run, mo), 0);
  EXPECT_EQ(spawned, 30);
}

// An installed copy in a folder its user can write (root's case): the dialog, Save included, and
// the saver keep to the user's folder in every mode; without a user folder the start is refused
// with a message rather than making the file beside the program.
TEST(Main, AnInstalledCopyKeepsSettingsOutOfItsOwnFolderInEveryMode) {
  TempFolder dir;
  const std::string user = dir.Path() + "/home/.config/vornel";
  for (const char* command : {"/c", "-c", "/s", "", "/p 42"}) {
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.UserSettingsFolder = user;
    o.Installed = true;
    o.Command = command;
    o.Dialog = [](settings::DialogModel& m, const platform::SaveHandler& save) {
      m.txtNP = "12";
      EXPECT_FALSE(save().has_value());
    };
    HeadlessServices rt(o);
    app::MainOptions mo;
    mo.AfterSpawn = [&rt](app::RunState&) { rt.End(0); };
    EXPECT_EQ(RunMain(rt, mo), 0) << command;
    EXPECT_FALSE(std::filesystem::exists(dir.SettingsFile())) << command;
    EXPECT_TRUE(std::filesystem::exists(user + "/Vornel.ini")) << command;
  }
  settings::Settings saved;
  ASSERT_FALSE(settings::LoadSettings(user + "/Vornel.ini", saved));
  EXPECT_EQ(saved.ParticleMax, 11);

  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Installed = true;
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 1);
  ASSERT_EQ(rt.Messages().size(), 1u);
  EXPECT_NE(rt.Messages()[0].find("Vornel.ini"), std::string::npos) << rt.Messages()[0];
  EXPECT_FALSE(std::filesystem::exists(dir.SettingsFile()));
  EXPECT_EQ(rt.Window(), nullptr);
}

TEST(Main, ConfigureClosedWithoutSavingLeavesTheFileAlone) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = 7;
  s.LineUp = 1;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "/c";
  o.Dialog = [](settings::DialogModel& m, const platform::SaveHandler&) {
    EXPECT_EQ(m.txtNP, "8");
    EXPECT_EQ(m.Check3, 1);
    m.txtNP = "99";  // edited, then closed with the close box
  };
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 0);
  settings::Settings back;
  ASSERT_FALSE(settings::LoadSettings(dir.SettingsFile(), back));
  EXPECT_EQ(back, s);
}

TEST(Main, FirstStartWithoutSettingsRunsOneParticleAndLeavesAnEmptyFile) {
  TempFolder dir;
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  HeadlessServices rt(o);
  app::MainOptions mo;
  apptest::StopAfter stop(3);
  mo.AfterFrame = stop.Observer(rt);
  int live = -1;
  mo.AfterSpawn = [&](app::RunState& st) { live = st.W.S.ParticleMax + 1; };
  EXPECT_EQ(RunMain(rt, mo), 0);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(stop.Seen, 3);
  EXPECT_TRUE(std::filesystem::exists(dir.SettingsFile()));
  EXPECT_EQ(std::filesystem::file_size(dir.SettingsFile()), 0u);
}

TEST(Main, ClickShowsTheHourglassAndEndsHalfASecondLater) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = 9;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  HeadlessServices rt(o);
  const double clickAt = o.StartTime + 0.2;
  rt.ClickAt(clickAt);
  long long framesAfterClick = 0;
  app::MainOptions mo;
  mo.AfterFrame = [&](app::RunState&, render::Canvas&) {
    if (rt.Now() > clickAt) ++framesAfterClick;
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
  ASSERT_FALSE(rt.Pointers().empty());
  EXPECT_EQ(rt.Pointers().back(), platform::MousePointer::Hourglass);
  EXPECT_EQ(framesAfterClick, 0);
  // The timer is single precision (about 4 ms steps at noon), so half a second is up to a step.
  EXPECT_NEAR(rt.Now() - clickAt, 0.5, 0.01);
}

TEST(Main, NegativeParticleMaxRunsAnEmptyPopulation) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = -5;
  s.TailMax = -3;
  s.TailTrail = -1;
  s.Collisions = -1;
  s.StretchToFit = -1;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  HeadlessServices rt(o);
  app::MainOptions mo;
  apptest::StopAfter stop(20);
  mo.AfterFrame = stop.Observer(rt);
  EXPECT_EQ(RunMain(rt, mo), 0);
  EXPECT_EQ(stop.Seen, 20);
}

// The saver's workers are as many as the processors the run time counts (an affinity or a
// quota below the machine's), and the machine's when it cannot tell.
TEST(Main, TheSaversThreadsAreTheProcessorsTheRunTimeCounts) {
  const unsigned hardware = std::thread::hardware_concurrency();
  const int machine = hardware == 0 ? 1 : static_cast<int>(hardware);
  for (const int processors : {2, 0}) {
    TempFolder dir;
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Processors = processors;
    HeadlessServices rt(o);
    app::MainOptions mo;
    testsupport::RefusingStarter counting(1 << 20);  // refuses none: it only counts
    mo.StartThread = counting;
    int threads = 0;
    mo.AfterFrame = [&](app::RunState&, render::Canvas&) {
      threads = counting.Started() + 1;  // the workers and the caller
      rt.End(0);
    };
    EXPECT_EQ(RunMain(rt, mo), 0);
    EXPECT_EQ(threads, processors > 0 ? processors : machine) << "processors counted: " << processors;
  }
}

// A host that keeps its own workers for run after run (the soak) has its runs computed on them:
// Main starts none of its own, in any run.
TEST(Main, AHostsOwnWorkersAreUsedAndNoneStarted) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = 4;
  s.Collisions = -1;
  s.CollisionPhases = 9;  // brightening from the start: a run ends after 500 frames
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Processors = 4;
  HeadlessServices rt(o);
  core::ThreadPool workers(3);
  app::MainOptions mo;
  mo.Workers = &workers;
  testsupport::RefusingStarter counting(1 << 20);  // refuses none: it only counts
  mo.StartThread = counting;
  int runs = 0;
  mo.AfterSpawn = [&](app::RunState&) {
    if (++runs == 3) rt.End(0);
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(counting.Started(), 0);
  EXPECT_TRUE(rt.Warnings().empty());
}

}  // namespace
