#pragma once
// The settings dialog Form2 as portable code: a model of its controls, the rules that fill it
// (Form_Load) and read it back (SaveSettings), and its layout. A backend's form only mirrors
// this model, so the rules are tested without a display.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace settings {

/// The values of Form2's controls.
struct DialogModel {
  std::string txtNP;   ///< number of particles (ParticleMax + 1), at most 4 characters typed
  std::string txtLT;   ///< tail length (TailMax + 1), at most 4 characters typed
  std::string txtPhC;  ///< collision phases
  std::string txtPhG;  ///< gravity phases
  int Check1 = 0;      ///< "Tail Trail:"  0 clear, 1 ticked, 2 grayed
  int Check2 = 0;      ///< "Collisions:"
  int Check3 = 0;      ///< "Line Up:"
  /// The option group, by control index: 0 "Wrap Screen", 1 "Bounce", 2 "None Above",
  /// 3 "Center Camera by Average Weight", 4 "Stretch To Fit". -1 selected, 0 clear.
  std::array<int, 5> Option1{};

  /// Sets one button's value: selecting it clears the rest of the group, clearing it touches
  /// only that button.
  void SetOption(int index, bool selected);

  bool operator==(const DialogModel&) const = default;
};

/// Form_Load after its LoadSettings: fills the controls from the settings globals.
void Form_Load(DialogModel& model, const Settings& s);

/// Text-to-number conversion of the dialog: a decimal number with optional sign and fraction,
/// surrounding blanks ignored. Nothing when the text is not such a number.
std::optional<double> ParseNumber(std::string_view text);

/// A count box's text (number of particles, tail length) as the value stored: the number
/// typed minus 1, rounded to 16 bits; nothing when it is not a number or does not fit.
std::optional<std::int16_t> CountFromText(std::string_view text);

/// A phase box's text as the value stored: the number typed, rounded to 16 bits.
std::optional<std::int16_t> PhasesFromText(std::string_view text);

/// The whole numbers that a count box (isCount) or a phase box accepts, as text for messages:
/// "-32767 to 32768" or "-32768 to 32767".
std::string_view BoxRangeText(bool isCount);

/// Why a dialog save failed: which box, and a message for the user.
struct SaveError {
  std::string Box;      ///< control name, e.g. "txtPhC"
  std::string Message;  ///< e.g. "Collision Phases: enter a whole number from -32768 to 32767."
};

/// SaveSettings's conversions: the eleven settings from the controls, or the first box that
/// cannot be saved (in the order txtNP, txtLT, txtPhC, txtPhG).
struct Converted {
  std::optional<Settings> Values;
  std::optional<SaveError> Error;
};
Converted ConvertControls(const DialogModel& model);

/// Layout of one control, in twips from the client area's top left corner.
enum class ControlKind { Label, TextBox, CheckBox, OptionButton, CommandButton, Line };
struct ControlLayout {
  std::string_view Name;     ///< e.g. "txtNP", "Option1(3)"
  ControlKind Kind;
  std::string_view Caption;  ///< text shown; empty for text boxes and the line
  int Left, Top, Width, Height;  ///< for the line: x1, y1, x2, y2
  int TabIndex;              ///< keyboard order; -1 for the line
  bool Bold;
  int MaxLength;             ///< text boxes: at most this many characters, 0 no limit
};

/// Form2's client area in twips, and its caption.
inline constexpr int DialogWidthTwips = 4815;
inline constexpr int DialogHeightTwips = 3615;
inline constexpr std::string_view DialogCaption = "Vornel";
inline constexpr int TwipsPerPixel = 15;

/// Every control of Form2, in tab order (the line last).
const std::array<ControlLayout, 19>& DialogLayout();

/// The layout sorted into keyboard order, the line (no tab stop) last. Both toolkits take the
/// order of creation as the order of Tab, so a reordered table cannot break Tab.
std::vector<const ControlLayout*> DialogTabOrder();

/// The index of a member of a control array or a numbered control: "Option1(3)" after
/// "Option1(" is 3, "Check2" after "Check" is 2; -1 when name does not go on so.
int ControlNumber(std::string_view name, std::string_view prefix);

/// SaveSettings: converts the controls, sets the eleven globals and writes the file at path.
/// On a box that cannot be saved, or a failed write, nothing is changed on disk and the error
/// is returned (the globals are set only when every box converted).
std::optional<SaveError> SaveSettings(const DialogModel& model, Settings& globals, const std::string& path);

}  // namespace settings
