// The FLTK form of the settings dialog, built without showing it (no display needed): the
// controls as laid out, the keyboard order, the one option group, and the mirroring of the
// portable model, including the grayed check box and the Save and close rules.

#include "platform/fltk/settings_form.h"

#include <optional>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <gtest/gtest.h>

#include "tests/support/dialog_model_print.h"

namespace platform::fltk {
namespace {

using settings::DialogModel;

Fl_Input* Text(const SettingsForm& form, const char* name) {
  return dynamic_cast<Fl_Input*>(form.Control(name));
}
Fl_Button* Button(const SettingsForm& form, const char* name) {
  return dynamic_cast<Fl_Button*>(form.Control(name));
}

std::string NameOf(const SettingsForm& form, const Fl_Widget* widget) {
  for (const settings::ControlLayout& c : settings::DialogLayout()) {
    if (form.Control(c.Name) == widget) return std::string(c.Name);
  }
  return "?";
}

TEST(SettingsFormTest, EveryControlSitsWhereTheLayoutPutsItInPixels) {
  SettingsForm form;
  Fl_Double_Window& window = form.Window();
  EXPECT_EQ(window.w(), 321);
  EXPECT_EQ(window.h(), 241);
  EXPECT_STREQ(window.label(), "Vornel");
  EXPECT_EQ(window.children(), static_cast<int>(settings::DialogLayout().size()));
  for (const settings::ControlLayout& c : settings::DialogLayout()) {
    SCOPED_TRACE(std::string(c.Name));
    const Fl_Widget* w = form.Control(c.Name);
    ASSERT_NE(w, nullptr);
    if (c.Kind == settings::ControlKind::Line) {
      // The vertical separator from (2640, 840) to (2640, 2760) twips.
      EXPECT_EQ(w->x(), 176);
      EXPECT_EQ(w->y(), 56);
      EXPECT_EQ(w->w(), 1);
      EXPECT_EQ(w->h(), 129);
      continue;
    }
    EXPECT_EQ(w->x(), c.Left / 15);
    EXPECT_EQ(w->y(), c.Top / 15);
    EXPECT_EQ(w->w(), c.Width / 15);
    EXPECT_EQ(w->h(), c.Height / 15);
    if (!c.Caption.empty()) {
      EXPECT_EQ(std::string(w->label()), std::string(c.Caption));
    }
    EXPECT_EQ(w->labelfont(), c.Bold ? FL_HELVETICA_BOLD : FL_HELVETICA);
  }
}

// FLTK's Tab follows the order of the window's children; labels and the line take no focus,
// so the first stop is txtNP.
TEST(SettingsFormTest, TabWalksTheControlsInTheLayoutsKeyboardOrder) {
  SettingsForm form;
  Fl_Double_Window& window = form.Window();
  std::vector<std::string> stops;
  for (int i = 0; i < window.children(); ++i) {
    Fl_Widget* child = window.child(i);
    if (dynamic_cast<Fl_Input*>(child) || dynamic_cast<Fl_Button*>(child)) {
      stops.push_back(NameOf(form, child));
    } else {
      EXPECT_EQ(child->handle(FL_FOCUS), 0) << NameOf(form, child) << " would take the focus";
    }
  }
  const std::vector<std::string> expected{"txtNP",      "Check1",     "txtLT",      "Check2",
                                          "Option1(0)", "Option1(1)", "Option1(2)", "Command1",
                                          "Option1(3)", "Option1(4)", "txtPhC",     "txtPhG",
                                          "Check3"};
  EXPECT_EQ(stops, expected);
}

TEST(SettingsFormTest, OnlyTheTwoCountBoxesAreLimitedToFourCharacters) {
  SettingsForm form;
  EXPECT_EQ(Text(form, "txtNP")->maximum_size(), 4);
  EXPECT_EQ(Text(form, "txtLT")->maximum_size(), 4);
  EXPECT_GT(Text(form, "txtPhC")->maximum_size(), 1000);
  EXPECT_GT(Text(form, "txtPhG")->maximum_size(), 1000);
}

TEST(SettingsFormTest, SaveIsAPlainButtonThatNoKeyPresses) {
  SettingsForm form;
  Fl_Button* save = Button(form, "Command1");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(dynamic_cast<Fl_Return_Button*>(save), nullptr);
  EXPECT_EQ(save->shortcut(), 0);
}

// Selecting an option button clears the other four and no check box.
TEST(SettingsFormTest, TheFiveOptionButtonsFormOneGroupWithoutTheCheckBoxes) {
  SettingsForm form;
  DialogModel model;
  model.Check1 = model.Check2 = model.Check3 = 1;
  model.Option1 = {-1, -1, -1, -1, -1};
  form.Fill(model);
  Button(form, "Option1(3)")->setonly();
  form.Store(model);
  EXPECT_EQ(model.Option1, (std::array<int, 5>{0, 0, 0, -1, 0}));
  EXPECT_EQ(model.Check1, 1);
  EXPECT_EQ(model.Check2, 1);
  EXPECT_EQ(model.Check3, 1);
}

TEST(SettingsFormTest, StoreGivesBackWhatFillShowed) {
  DialogModel plain;
  plain.txtNP = "1";
  plain.txtLT = "1";
  plain.txtPhC = "0";
  plain.txtPhG = "0";
  plain.Option1 = {0, 0, -1, 0, 0};
  DialogModel full;
  full.txtNP = "50";
  full.txtLT = "10";
  full.txtPhC = "3";
  full.txtPhG = "-2";
  full.Check1 = 1;
  full.Check2 = 1;
  full.Check3 = 2;
  full.Option1 = {0, 0, 0, 0, -1};
  DialogModel oversized;  // longer than the typing limit: shown and kept whole
  oversized.txtNP = "123456";
  oversized.txtLT = " 2.5 ";
  oversized.Option1 = {-1, 0, 0, 0, 0};
  for (const DialogModel& m : {plain, full, oversized}) {
    SettingsForm form;
    form.Fill(m);
    DialogModel back = m;
    form.Store(back);
    EXPECT_EQ(back, m);
  }
}

// A grayed check box (2) shows ticked and keeps its 2 while it stays ticked; the user's changes
// give 0 and 1.
TEST(SettingsFormTest, AGrayedCheckBoxKeepsItsValueUntilTheUserChangesIt) {
  struct Case {
    const char* Name;
    int Before;
    std::optional<bool> Set;  // what the user leaves the box at; nothing: untouched
    int After;
  } cases[] = {
      {"grayed, untouched", 2, std::nullopt, 2},
      {"grayed, cleared", 2, false, 0},
      {"grayed, cleared and ticked again", 2, true, 2},
      {"clear, ticked", 0, true, 1},
      {"ticked, cleared", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SettingsForm form;
    DialogModel model;
    model.Check3 = c.Before;
    form.Fill(model);
    EXPECT_EQ(Button(form, "Check3")->value(), c.Before != 0 ? 1 : 0);
    if (c.Set) Button(form, "Check3")->value(*c.Set ? 1 : 0);
    form.Store(model);
    EXPECT_EQ(model.Check3, c.After);
  }
}

class SettingsFormSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built rather than assigned from a literal: GCC 12 at -O3 warns (-Wrestrict) on the
    // inlined copy of a literal into a member string, a known false positive.
    model_.txtNP = std::string(1, '1');
    form_.Fill(model_);
    form_.Window().set_visible();  // as shown, without a display
    form_.Attach(model_, onSave_, showMessage_);
  }

  SettingsForm form_;
  DialogModel model_;
  std::optional<std::string> reply_;
  std::vector<std::string> seenByHandler_;
  std::vector<std::string> messages_;
  SaveHandler onSave_ = [this]() -> std::optional<std::string> {
    seenByHandler_.push_back(model_.txtNP);
    return reply_;
  };
  std::function<void(const std::string&)> showMessage_ = [this](const std::string& text) {
    messages_.push_back(text);
  };
};

TEST_F(SettingsFormSaveTest, AMessageBackIsShownAndTheDialogStaysOpen) {
  Text(form_, "txtNP")->value("abc");
  reply_ = "Number of Particles: enter a whole number.";
  form_.SaveClicked();
  EXPECT_EQ(seenByHandler_, std::vector<std::string>{"abc"});  // the controls were copied first
  EXPECT_EQ(messages_, std::vector<std::string>{*reply_});
  EXPECT_TRUE(form_.Window().visible());

  Text(form_, "txtNP")->value("50");
  reply_.reset();
  form_.SaveClicked();
  EXPECT_EQ(seenByHandler_, (std::vector<std::string>{"abc", "50"}));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(form_.Window().visible());
}

// The window's callback comes from the close box, and from an Escape that nothing took.
TEST_F(SettingsFormSaveTest, EscapeLeavesTheDialogOpenAndTheCloseBoxClosesItWithoutSaving) {
  const int savedEvent = Fl::e_number;
  const int savedKey = Fl::e_keysym;
  Fl::e_number = FL_SHORTCUT;
  Fl::e_keysym = FL_Escape;
  form_.Window().do_callback();
  EXPECT_TRUE(form_.Window().visible());

  Fl::e_number = FL_CLOSE;
  Fl::e_keysym = 0;
  form_.Window().do_callback();
  EXPECT_FALSE(form_.Window().visible());
  EXPECT_TRUE(seenByHandler_.empty());
  Fl::e_number = savedEvent;
  Fl::e_keysym = savedKey;
}

}  // namespace
}  // namespace platform::fltk
