#pragma once
// Form2 on FLTK: the settings dialog's window and controls, built from the portable layout and
// mirroring the portable model of the controls (the rules live with the model).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>

#include "platform/fltk/right_box_button.h"
#include "platform/services.h"
#include "settings/dialog.h"

namespace platform::fltk {

class SettingsForm {
 public:
  /// The font size of the layout's 8-point text at 96 dots per inch, in pixels.
  static constexpr int NominalFontSize = 11;
  /// The smallest size FittingFontSize goes down to.
  static constexpr int SmallestFontSize = 8;

  /// Builds the window and every control of DialogLayout, hidden, with the nominal font size.
  /// Needs no display.
  SettingsForm();
  ~SettingsForm();
  SettingsForm(const SettingsForm&) = delete;
  SettingsForm& operator=(const SettingsForm&) = delete;

  /// Shows the controls' values of the model.
  void Fill(const settings::DialogModel& model);
  /// Copies the controls into the model. A ticked check box keeps a non-zero value the model
  /// already holds (a grayed 2 stays 2); a newly ticked one is 1, a clear one 0.
  void Store(settings::DialogModel& model) const;

  /// Shows the dialog modally, filled from the model, and returns once it is hidden. Save
  /// copies the controls into the model and calls onSave: a message back is shown with
  /// showMessage and the dialog stays open; nothing back hides it. The close box hides it
  /// without calling onSave; Escape and Return do nothing.
  void RunModal(settings::DialogModel& model, const SaveHandler& onSave,
                const std::function<void(const std::string&)>& showMessage);

  /// Connects Save to the model and the handlers (RunModal does this first): Save copies the
  /// controls into the model, calls onSave and shows its message or hides the window.
  void Attach(settings::DialogModel& model, const SaveHandler& onSave,
              const std::function<void(const std::string&)>& showMessage);
  /// What the Save button does, once attached.
  void SaveClicked();

  /// Sets the size of every caption and every text box's text.
  void SetFontSize(int pixels);
  /// True when every caption, at the given size in its font, fits the control that shows it:
  /// a label inside the window, a check box's or option button's caption (wrapped) beside its
  /// box within the control's height, a button's inside the button. Needs the display.
  bool CaptionsFit(int pixels) const;
  /// The largest size from NominalFontSize down to SmallestFontSize at which CaptionsFit.
  int FittingFontSize() const;

  Fl_Double_Window& Window() { return *window_; }
  /// A control by its name in the layout ("txtNP", "Option1(3)", "Line1"); null if none.
  Fl_Widget* Control(std::string_view name) const;
  /// The controls in the order they were created (the keyboard order, the line last).
  const std::vector<Fl_Widget*>& ControlsInOrder() const { return order_; }

 private:
  struct Entry {
    std::string Name;
    settings::ControlKind Kind;
    Fl_Widget* Widget;
  };

  std::unique_ptr<Fl_Double_Window> window_;
  std::vector<Entry> entries_;
  std::vector<Fl_Widget*> order_;
  Fl_Input* txtNP_ = nullptr;
  Fl_Input* txtLT_ = nullptr;
  Fl_Input* txtPhC_ = nullptr;
  Fl_Input* txtPhG_ = nullptr;
  std::array<RightBoxButton*, 3> check_{};   // Check1, Check2, Check3
  std::array<RightBoxButton*, 5> option_{};  // Option1(0) .. Option1(4)

  settings::DialogModel* model_ = nullptr;
  const SaveHandler* onSave_ = nullptr;
  const std::function<void(const std::string&)>* showMessage_ = nullptr;
};

}  // namespace platform::fltk
