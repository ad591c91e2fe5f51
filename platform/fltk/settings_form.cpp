#include "platform/fltk/settings_form.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/fltk/twips.h"

namespace platform::fltk {
namespace {

using settings::ControlKind;
using settings::ControlLayout;

Fl_Font FontOf(bool bold) { return bold ? FL_HELVETICA_BOLD : FL_HELVETICA; }

/// Line1: a line between two points, drawn in the default foreground colour, one pixel wide.
class LineWidget : public Fl_Widget {
 public:
  LineWidget(int x1, int y1, int x2, int y2)
      : Fl_Widget(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1),
        x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

 protected:
  void draw() override {
    fl_color(FL_FOREGROUND_COLOR);
    fl_line(x1_, y1_, x2_, y2_);
  }

 private:
  int x1_, y1_, x2_, y2_;
};

// Fixed size without minimise and maximise buttons, where the window manager honours the hints.
// FLTK maps the window in show(); the properties are written right behind the map request, so
// they are on the window before the window manager, a round trip away, reads them.
void AskForFixedDialog(Fl_Window& window) {
  Display* display = fl_display;
  const Window xid = fl_xid(&window);
  // Motif hints: functions and decorations, each "all except" the bits listed after MWM_*_ALL.
  constexpr long FunctionsAndDecorations = 1 | 2;
  constexpr long AllButResizeMinimizeMaximize = 1 | 2 | 8 | 16;
  constexpr long AllButResizeHandlesMinimizeMaximize = 1 | 4 | 32 | 64;
  const long hints[5] = {FunctionsAndDecorations, AllButResizeMinimizeMaximize,
                         AllButResizeHandlesMinimizeMaximize, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xid, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, xid, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
}

void CloseUnlessEscape(Fl_Widget* window, void*) {
  // FLTK turns an unused Escape into the window's callback, which would close the dialog; the
  // dialog has no cancel button, so only the window manager's close box closes it.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  window->hide();
}

}  // namespace

SettingsForm::SettingsForm() {
  // A window made while some other group is open would become its child.
  Fl_Group* const previousGroup = Fl_Group::current();
  Fl_Group::current(nullptr);
  window_ = std::make_unique<Fl_Double_Window>(TwipsToPixels(settings::DialogWidthTwips),
                                               TwipsToPixels(settings::DialogHeightTwips));
  window_->copy_label(std::string(settings::DialogCaption).c_str());
  window_->begin();
  for (const ControlLayout* c : settings::DialogTabOrder()) {
    const int x = TwipsToPixels(c->Left);
    const int y = TwipsToPixels(c->Top);
    const int w = TwipsToPixels(c->Width);
    const int h = TwipsToPixels(c->Height);
    Fl_Widget* widget = nullptr;
    switch (c->Kind) {
      case ControlKind::Label: {
        auto* label = new Fl_Box(x, y, w, h);
        // The title is centred. The other labels size themselves to their text, in a font this
        // system does not have: they are kept ending where the layout ends them, next to their
        // boxes, whatever width the stand-in font gives the text.
        label->align(c->Name == "Label2" ? FL_ALIGN_CENTER | FL_ALIGN_INSIDE
                                         : FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
        widget = label;
        break;
      }
      case ControlKind::TextBox: {
        auto* input = new Fl_Input(x, y, w, h);
        input->textfont(FontOf(c->Bold));
        // Limits typing and pasting only; a longer value set from the model is shown whole.
        if (c->MaxLength > 0) input->maximum_size(c->MaxLength);
        if (c->Name == "txtNP") txtNP_ = input;
        if (c->Name == "txtLT") txtLT_ = input;
        if (c->Name == "txtPhC") txtPhC_ = input;
        if (c->Name == "txtPhG") txtPhG_ = input;
        widget = input;
        break;
      }
      case ControlKind::CheckBox: {
        auto* check = new RightBoxButton(x, y, w, h, RightBoxButton::Shape::Check);
        const int n = settings::ControlNumber(c->Name, "Check");
        assert(n >= 1 && n <= 3);
        check_[static_cast<std::size_t>(n - 1)] = check;
        widget = check;
        break;
      }
      case ControlKind::OptionButton: {
        auto* option = new RightBoxButton(x, y, w, h, RightBoxButton::Shape::Option);
        const int n = settings::ControlNumber(c->Name, "Option1(");
        assert(n >= 0 && n <= 4);
        option_[static_cast<std::size_t>(n)] = option;
        widget = option;
        break;
      }
      case ControlKind::CommandButton: {
        // A plain button, neither default nor cancel: Return and Escape do not press it (space
        // does while it has the focus, as for any button).
        auto* button = new Fl_Button(x, y, w, h);
        button->callback([](Fl_Widget*, void* self) { static_cast<SettingsForm*>(self)->SaveClicked(); },
                         this);
        widget = button;
        break;
      }
      case ControlKind::Line:
        // Left, Top, Width, Height hold the two end points for the line.
        widget = new LineWidget(x, y, w, h);
        break;
    }
    if (!c->Caption.empty()) widget->copy_label(std::string(c->Caption).c_str());
    widget->labelfont(FontOf(c->Bold));
    entries_.push_back(Entry{std::string(c->Name), c->Kind, widget});
    order_.push_back(widget);
  }
  window_->end();
  assert(txtNP_ && txtLT_ && txtPhC_ && txtPhG_);
  SetFontSize(NominalFontSize);
  // No resizable child: FLTK then gives the window manager a minimum size equal to the maximum.
  window_->set_modal();
  window_->callback(CloseUnlessEscape);
  Fl_Group::current(previousGroup);
}

SettingsForm::~SettingsForm() = default;

void SettingsForm::Fill(const settings::DialogModel& model) {
  txtNP_->value(model.txtNP.c_str());
  txtLT_->value(model.txtLT.c_str());
  txtPhC_->value(model.txtPhC.c_str());
  txtPhG_->value(model.txtPhG.c_str());
  // A grayed box (2) has no look of its own here: it shows ticked (see Store).
  const std::array<int, 3> checks{model.Check1, model.Check2, model.Check3};
  for (std::size_t i = 0; i < check_.size(); ++i) check_[i]->value(checks[i] != 0);
  for (std::size_t i = 0; i < option_.size(); ++i) option_[i]->value(model.Option1[i] != 0);
}

void SettingsForm::Store(settings::DialogModel& model) const {
  model.txtNP = txtNP_->value();
  model.txtLT = txtLT_->value();
  model.txtPhC = txtPhC_->value();
  model.txtPhG = txtPhG_->value();
  // FLTK's check box has two states. A grayed value (2) from the model is shown ticked and kept
  // as long as the box stays ticked, so a save without touching the box keeps what the file
  // held ("Line Up:" stores the box's value as it is); clearing it gives 0, ticking it anew 1.
  const auto store = [](const RightBoxButton* box, int& value) {
    if (!box->value()) value = 0;
    else if (value == 0) value = 1;
  };
  store(check_[0], model.Check1);
  store(check_[1], model.Check2);
  store(check_[2], model.Check3);
  for (std::size_t i = 0; i < option_.size(); ++i) model.Option1[i] = option_[i]->value() ? -1 : 0;
}

void SettingsForm::SaveClicked() {
  assert(model_ && onSave_ && showMessage_);
  Store(*model_);
  if (const std::optional<std::string> message = (*onSave_)()) {
    (*showMessage_)(*message);
    return;
  }
  window_->hide();
}

void SettingsForm::Attach(settings::DialogModel& model, const SaveHandler& onSave,
                          const std::function<void(const std::string&)>& showMessage) {
  model_ = &model;
  onSave_ = &onSave;
  showMessage_ = &showMessage;
}

void SettingsForm::RunModal(settings::DialogModel& model, const SaveHandler& onSave,
                            const std::function<void(const std::string&)>& showMessage) {
  Attach(model, onSave, showMessage);
  Fill(model);
  // The layout is for "MS Sans Serif" at 11 pixels; the system's sans-serif face that stands
  // in for it is usually wider, so the size is the largest at which every caption still fits.
  fl_open_display();
  SetFontSize(FittingFontSize());
  window_->show();
  AskForFixedDialog(*window_);
  // Labels take no focus, so the first stop is txtNP; its text is selected, as when tabbing in.
  txtNP_->take_focus();
  txtNP_->position(txtNP_->size(), 0);
  while (window_->shown()) Fl::wait();
  model_ = nullptr;
  onSave_ = nullptr;
  showMessage_ = nullptr;
}

Fl_Widget* SettingsForm::Control(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (e.Name == name) return e.Widget;
  }
  return nullptr;
}

void SettingsForm::SetFontSize(int pixels) {
  for (const Entry& e : entries_) {
    e.Widget->labelsize(pixels);
    if (e.Kind == ControlKind::TextBox) static_cast<Fl_Input*>(e.Widget)->textsize(pixels);
  }
}

bool SettingsForm::CaptionsFit(int pixels) const {
  for (const Entry& e : entries_) {
    const Fl_Widget& w = *e.Widget;
    if (w.label() == nullptr) continue;
    fl_font(w.labelfont(), pixels);
    int width = 0, height = 0;
    switch (e.Kind) {
      case ControlKind::Label:
        fl_measure(w.label(), width, height);
        // A label ends where the layout ends it, FLTK keeping 3 pixels inside: it must not
        // start left of the window. The centred title only has to fit its own width.
        if (w.align() & FL_ALIGN_RIGHT ? width > w.x() + w.w() - 3 : width > w.w()) return false;
        break;
      case ControlKind::CheckBox:
      case ControlKind::OptionButton:
        // Wrapped to the room beside the box, as RightBoxButton draws it.
        width = RightBoxButton::CaptionWidth(w.w(), w.h());
        fl_measure(w.label(), width, height);
        if (width > RightBoxButton::CaptionWidth(w.w(), w.h()) || height > w.h()) return false;
        break;
      case ControlKind::CommandButton:
        fl_measure(w.label(), width, height);
        if (width > w.w() - 6 || height > w.h()) return false;
        break;
      case ControlKind::TextBox:
      case ControlKind::Line:
        break;
    }
  }
  return true;
}

int SettingsForm::FittingFontSize() const {
  int pixels = NominalFontSize;
  while (pixels > SmallestFontSize && !CaptionsFit(pixels)) --pixels;
  return pixels;
}

}  // namespace platform::fltk
