// The saver's settings options on the program's entry, without a window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "settings/dialog.h"
#include "settings/options.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using platform::HeadlessServices;

// Each case gets its own temporary folder and services, so a message or file can only come from
// that run. The cases cover text that is no number, a missing value, an unknown option and a list
// where one number belongs. 40000 particles would need a highest index of 39999, above the 32767
// that a 16-bit ParticleMax holds.
TEST(MainCommandLine, ABadOptionEndsWithStatusTwoAndOneLineBeforeAnythingElse) {
  const std::vector<std::vector<std::string>> cases = {
      {"--particles", "abc"}, {"--particles", "40000"}, {"--tail-length"},
      {"--root", "--frobnicate"}, {"--wrap", "--gravity-phases", "1,5"},
  };
  for (const auto& args : cases) {
    TempFolder dir;
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Command = args[0];
    HeadlessServices rt(o);
    app::MainOptions mo;
    mo.Arguments = args;
    // RunMain gives back the status carried by ProgramEnded, or -1 if Main simply returned, so 2
    // can only come from End.
    EXPECT_EQ(RunMain(rt, mo), 2) << args[0];
    ASSERT_EQ(rt.Messages().size(), 1u) << args[0];
    EXPECT_EQ(rt.Messages()[0].find('\n'), std::string::npos);
    EXPECT_EQ(rt.Window(), nullptr) << args[0];
    // The folder starts empty, so a settings file here would have been written by the run.
    EXPECT_FALSE(std::filesystem::exists(dir.SettingsFile())) << args[0];
  }
}

TEST(MainCommandLine, ConfigureAndPreviewKeepTheirMeaningWhateverFollows) {
  TempFolder dir;
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "/c --frobnicate";
  bool dialogShown = false;
  o.Dialog = [&](settings::DialogModel&, const platform::SaveHandler&) { dialogShown = true; };
  HeadlessServices configure(o);
  app::MainOptions mo;
  mo.Arguments = {"/c", "--frobnicate"};
  EXPECT_EQ(RunMain(configure, mo), 0);
  EXPECT_TRUE(dialogShown);

  // The same options object serves again, still holding the folder and the dialog handler; only
  // the command changes.
  o.Command = "/p --particles x";
  HeadlessServices preview(o);
  mo.Arguments = {"/p", "--particles", "x"};
  EXPECT_EQ(RunMain(preview, mo), 0);
  ASSERT_EQ(preview.Messages().size(), 1u);
  // The expected text is the command after its first two characters, leading space included.
  EXPECT_EQ(preview.Messages()[0], " --particles x");
}

// A run that ends at once (no more particles than collision phases) fades out and starts again,
// so the second run shows what a restart reads.
TEST(MainCommandLine, AnOptionWinsOverTheFileAtTheFirstStartAndAtEveryRestart) {
  TempFolder dir;
  settings::Settings file;
  file.ParticleMax = 49;
  file.TailMax = 2;
  file.Collisions = -1;
  apptest::WriteSettings(dir.SettingsFile(), file);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "--particles";
  HeadlessServices rt(o);
  app::MainOptions mo;
  mo.Arguments = {"--particles", "4", "--collision-phases", "10", "--fps"};
  std::vector<settings::Settings> runs;
  // The hook is called once per run, so the size of runs tells the first start from the restart.
  mo.AfterSpawn = [&](app::RunState& st) {
    runs.push_back(st.W.S);
    EXPECT_EQ(st.Loaded, st.W.S);
    EXPECT_TRUE(st.ShowFps);
    if (runs.size() == 1) {
      // The file changes between the runs: its fields without an option follow it.
      file.TailMax = 7;
      // 99 differs from both the old 49 and the option's 3, so a restart that took the file's
      // count would show.
      file.ParticleMax = 99;
      apptest::WriteSettings(dir.SettingsFile(), file);
    } else {
      // End leaves Main by an exception that RunMain catches, so the second run stops here.
      rt.End(0);
    }
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
  ASSERT_EQ(runs.size(), 2u);
  for (const settings::Settings& s : runs) {
    // The option counts particles while the setting holds the highest index: 4 becomes 3.
    EXPECT_EQ(s.ParticleMax, 3);
    EXPECT_EQ(s.CollisionPhases, 10);
    EXPECT_EQ(s.Collisions, -1);
  }
  EXPECT_EQ(runs[0].TailMax, 2);
  EXPECT_EQ(runs[1].TailMax, 7);
  // The saver still never writes the file.
  settings::Settings after;
  // LoadSettings returns something false on success. The file must still hold 99 and 7, not the 3
  // that the runs used.
  ASSERT_FALSE(settings::LoadSettings(dir.SettingsFile(), after));
  EXPECT_EQ(after, file);
}

TEST(MainCommandLine, UnderXScreenSaverTheFieldsWithoutAnOptionTakeThePanelsDefaults) {
  TempFolder dir;
  settings::Settings file;
  file.ParticleMax = 9;
  file.LineUp = 1;
  file.CenterCamera = -1;
  apptest::WriteSettings(dir.SettingsFile(), file);
  // The option is laid over the defaults: a length of 5 points is a TailMax of 4.
  settings::Settings expected = settings::DefaultSettings();
  expected.TailMax = 4;
  for (const bool panel : {false, true}) {
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Command = "--tail-length";
    HeadlessServices rt(o);
    app::MainOptions mo;
    mo.Arguments = {"--tail-length", "5"};
    mo.PanelDefaults = panel;
    settings::Settings ran;
    mo.AfterSpawn = [&](app::RunState& st) {
      ran = st.W.S;
      rt.End(0);
    };
    EXPECT_EQ(RunMain(rt, mo), 0);
    // A copy is changed, so that file stays as written for the next pass.
    settings::Settings fromFile = file;
    fromFile.TailMax = 4;
    // Comparing whole records also catches a LineUp or CenterCamera taken from the wrong source.
    EXPECT_EQ(ran, panel ? expected : fromFile) << "panel defaults " << panel;
  }
}

}  // namespace
