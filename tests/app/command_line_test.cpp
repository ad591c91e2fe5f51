// The saver's settings options on the program's entry, without a window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "settings/dialog.h"
#include "settings/option_parser.h"
#include "settings/option_table.h"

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

// The saver's own options with one dash choose the saver even where their second character is
// the preview's or the dialog's; the host's switches and other words keep the dispatch on the
// second character. What the start did is told apart by what it showed.
TEST(MainCommandLine, TheSaversOptionsWithOneDashRunTheSaverWhateverTheirSecondCharacter) {
  enum class Shown { Saver, Dialog, Preview, Refusal };
  struct Case {
    std::vector<std::string> Args;
    Shown Expected;
    std::int16_t ParticleMax;  // Saver: the count the run spawned
  } const cases[] = {
      {{"-particles", "800"}, Shown::Saver, 799},
      {{"-particles=800"}, Shown::Saver, 799},
      {{"-collisions", "-particles", "30"}, Shown::Saver, 29},
      {{"-collision-phases", "2"}, Shown::Saver, 9},
      {{"-center-camera"}, Shown::Saver, 9},
      {{"-particles", "0"}, Shown::Refusal, 0},
      {{"-count", "5"}, Shown::Dialog, 0},  // not one of the saver's options
      {{"-c"}, Shown::Dialog, 0},
      {{"/c:1234"}, Shown::Dialog, 0},
      {{"/p", "42"}, Shown::Preview, 0},
      {{"-p", "42", "-particles", "5"}, Shown::Preview, 0},
      {{"-particle", "800"}, Shown::Preview, 0},  // a misspelling is no option of the saver's
      {{"/s", "-particles", "12"}, Shown::Saver, 11},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& a : c.Args) command += (command.empty() ? "" : " ") + a;
    SCOPED_TRACE(command);
    TempFolder dir;
    settings::Settings file;
    file.ParticleMax = 9;
    apptest::WriteSettings(dir.SettingsFile(), file);
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Command = command;
    bool dialog = false;
    o.Dialog = [&](settings::DialogModel&, const platform::SaveHandler&) { dialog = true; };
    HeadlessServices rt(o);
    app::MainOptions mo;
    mo.Arguments = c.Args;
    std::optional<std::int16_t> spawned;
    mo.AfterSpawn = [&](app::RunState& st) {
      spawned = st.W.S.ParticleMax;
      rt.End(0);
    };
    const int status = RunMain(rt, mo);
    EXPECT_EQ(status, c.Expected == Shown::Refusal ? 2 : 0);
    EXPECT_EQ(dialog, c.Expected == Shown::Dialog);
    EXPECT_EQ(spawned.has_value(), c.Expected == Shown::Saver);
    if (c.Expected == Shown::Saver && spawned) {
      EXPECT_EQ(*spawned, c.ParticleMax);
    }
    if (c.Expected == Shown::Preview) {
      ASSERT_EQ(rt.Messages().size(), 1u);
      EXPECT_EQ(rt.Messages()[0], command.substr(2));
    }
    if (c.Expected == Shown::Refusal) {
      ASSERT_EQ(rt.Messages().size(), 1u);
      EXPECT_EQ(rt.Messages()[0], "-particles needs a whole number from 2 to 2000, not \"0\"");
    }
  }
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

// Under XScreenSaver the file's values would all be replaced, so the saver neither reads it nor
// makes it (nor its folder): a file that cannot be used must not stop the hack with a box. The
// same set-ups without the panel's defaults still fail as before, or make the file.
TEST(MainCommandLine, UnderXScreenSaverTheSaverNeitherReadsNorMakesTheSettingsFile) {
  enum class SetUp { DirectoryBeside, InstalledUnmakeableHome, NothingYet };
  struct Case {
    const char* name;
    SetUp setUp;
    int statusWithoutPanel;  // what the same start gives when the file is used
  } const cases[] = {
      {"a folder named Vornel.ini beside the program", SetUp::DirectoryBeside, 1},
      {"an installed copy whose per-user folder cannot be made", SetUp::InstalledUnmakeableHome, 1},
      {"an unpacked copy without a file", SetUp::NothingYet, 0},
  };
  for (const Case& c : cases) {
    for (const bool panel : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (panel ? ", panel defaults" : ", the file's settings"));
      TempFolder dir;
      HeadlessServices::Options o;
      o.AppPath = dir.Path();
      o.Command = "--root";
      // A home that is a regular file: nothing can be made inside it, even by root.
      const std::string home = dir.Path() + "/home";
      const std::string user = home + "/.config/vornel";
      switch (c.setUp) {
        case SetUp::DirectoryBeside:
          std::filesystem::create_directory(dir.SettingsFile());
          o.UserSettingsFolder = user;
          break;
        case SetUp::InstalledUnmakeableHome:
          std::ofstream(home) << "x";
          o.Installed = true;
          o.UserSettingsFolder = user;
          break;
        case SetUp::NothingYet:
          std::filesystem::create_directory(home);
          o.UserSettingsFolder = user;
          break;
      }
      HeadlessServices rt(o);
      app::MainOptions mo;
      mo.Arguments = {"--root", "--particles", "7"};
      mo.PanelDefaults = panel;
      settings::Settings ran;
      bool spawned = false;
      mo.AfterSpawn = [&](app::RunState& st) {
        spawned = true;
        ran = st.W.S;
        rt.End(0);
      };
      const int status = RunMain(rt, mo);
      if (panel) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(rt.Messages(), std::vector<std::string>{});
        ASSERT_TRUE(spawned);
        settings::Settings expected = settings::DefaultSettings();
        expected.ParticleMax = 6;
        EXPECT_EQ(ran, expected);
        if (c.setUp == SetUp::DirectoryBeside) {
          EXPECT_TRUE(std::filesystem::is_directory(dir.SettingsFile()));
          EXPECT_TRUE(std::filesystem::is_empty(dir.SettingsFile()));
        } else {
          EXPECT_FALSE(std::filesystem::exists(dir.SettingsFile()));
        }
        EXPECT_FALSE(std::filesystem::exists(user));
      } else {
        EXPECT_EQ(status, c.statusWithoutPanel);
        EXPECT_EQ(spawned, c.statusWithoutPanel == 0);
        EXPECT_EQ(rt.Messages().size(), c.statusWithoutPanel == 0 ? 0u : 1u);
        if (c.setUp == SetUp::NothingYet) {
          EXPECT_EQ(std::filesystem::file_size(dir.SettingsFile()), 0u);
        }
      }
    }
  }
}

// The dialog started with XScreenSaver's variable set still shows and saves the file: the
// panel's defaults are the saver's only.
TEST(MainCommandLine, TheDialogReadsTheFileWhateverTheHost) {
  TempFolder dir;
  settings::Settings file;
  file.ParticleMax = 41;
  apptest::WriteSettings(dir.SettingsFile(), file);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "-c";
  std::string shown;
  o.Dialog = [&](settings::DialogModel& m, const platform::SaveHandler&) { shown = m.txtNP; };
  HeadlessServices rt(o);
  app::MainOptions mo;
  mo.Arguments = {"-c"};
  mo.PanelDefaults = true;
  EXPECT_EQ(RunMain(rt, mo), 0);
  EXPECT_EQ(shown, "42");
}
