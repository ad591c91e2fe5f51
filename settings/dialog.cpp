#include "settings/dialog.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "settings/settings_file.h"
#include "sim/numeric.h"

namespace settings {

namespace {

// Captions shared by the layout and by the messages that name a box by its label.
constexpr std::string_view CaptionNP = "Number of Particles:";
constexpr std::string_view CaptionLT = "Tail Length:";
constexpr std::string_view CaptionPhG = "Gravity Phases:";
constexpr std::string_view CaptionPhC = "Collision Phases:";

constexpr int OptionWrap = 0;
constexpr int OptionBounce = 1;
constexpr int OptionNone = 2;
constexpr int OptionCenter = 3;
constexpr int OptionStretch = 4;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A check box holds 0, 1 or 2. A flag edited by hand to any other value (the dialog itself
// writes only -1 and 0) is shown ticked: it is non-zero, which is how every consumer reads a
// flag, and a save without touching the box then writes it back as -1. Abs is taken in int, so
// -32768 is 32768 here rather than an overflow.
int CheckValue(std::int16_t flag) {
  const int magnitude = std::abs(static_cast<int>(flag));
  return magnitude <= 2 ? magnitude : 1;
}

// A count box shows the stored highest index plus one. The addition is done in int, so a
// hand-edited 32767 is shown as "32768" instead of failing; saving that text gives 32767 back.
std::string CountText(std::int16_t highestIndex) { return std::to_string(static_cast<int>(highestIndex) + 1); }

std::int16_t FlagFromCheck(int value) { return value != 0 ? sim::True : sim::False; }

// One text box of SaveSettings: its control name, its label and whether it holds a count (the
// number typed is one more than the stored value).
struct TextBoxRule {
  std::string_view Box;
  std::string_view Label;
  bool IsCount;
};

constexpr TextBoxRule RuleNP{"txtNP", CaptionNP, true};
constexpr TextBoxRule RuleLT{"txtLT", CaptionLT, true};
constexpr TextBoxRule RulePhC{"txtPhC", CaptionPhC, false};
constexpr TextBoxRule RulePhG{"txtPhG", CaptionPhG, false};

std::optional<std::int16_t> ConvertBox(const TextBoxRule& rule, const std::string& text) {
  return rule.IsCount ? CountFromText(text) : PhasesFromText(text);
}

SaveError BoxError(const TextBoxRule& rule) {
  std::string message(rule.Label);
  message += " enter a whole number from ";
  message += BoxRangeText(rule.IsCount);
  message += ".";
  return SaveError{std::string(rule.Box), std::move(message)};
}

}  // namespace

void DialogModel::SetOption(int index, bool selected) {
  assert(index >= 0 && index < static_cast<int>(Option1.size()));
  if (selected) {
    for (int& value : Option1) value = 0;
    Option1.at(static_cast<std::size_t>(index)) = -1;
  } else {
    Option1.at(static_cast<std::size_t>(index)) = 0;
  }
}

void Form_Load(DialogModel& model, const Settings& s) {
  model.txtNP = CountText(s.ParticleMax);
  model.Check1 = CheckValue(s.TailTrail);
  model.txtLT = CountText(s.TailMax);
  model.Check2 = CheckValue(s.Collisions);
  // The group's order matters: each selection clears the others, so the last button set here
  // wins. StretchToFit is not part of the "None Above" test, so with it alone "None Above" is
  // selected first and then replaced.
  model.SetOption(OptionWrap, s.WrapScreen != 0);
  model.SetOption(OptionBounce, s.Bounce != 0);
  model.SetOption(OptionNone, s.CenterCamera == 0 && s.Bounce == 0 && s.WrapScreen == 0);
  model.SetOption(OptionCenter, s.CenterCamera != 0);
  model.SetOption(OptionStretch, s.StretchToFit != 0);
  model.txtPhC = std::to_string(s.CollisionPhases);
  model.txtPhG = std::to_string(s.GravityPhases);
  model.Check3 = CheckValue(s.LineUp);
}

// Grammar, the same in every locale ("." is the only decimal separator):
//   blanks* [ "+" | "-" ] ( digits+ [ "." digits* ] | "." digits+ ) blanks*
// where blanks are spaces and tabs. No exponent, no hexadecimal, no thousands separator, no
// "inf" or "nan": a four-character count box or a phase box has no use for them, and each is a
// way to type a value by accident. std::from_chars alone would accept "inf", "nan" and, in
// general format, exponents, so the grammar is checked first.
std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);  // from_chars takes no "+", so the sign is applied here
  }

  std::size_t at = 0;
  std::size_t digits = 0;
  bool wholePartNonZero = false;
  while (at < text.size() && IsDigit(text[at])) {
    wholePartNonZero = wholePartNonZero || text[at] != '0';
    ++at;
    ++digits;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) {
      ++at;
      ++digits;
    }
  }
  if (digits == 0 || at != text.size()) return std::nullopt;

  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Hundreds of digits: beyond the double range when the whole part is not zero (then out of
    // every box's range too), else a value too small to be anything but 0 after rounding.
    value = wholePartNonZero ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || ptr != end) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int16_t> CountFromText(std::string_view text) {
  const std::optional<double> number = ParseNumber(text);
  if (!number) return std::nullopt;
  // The subtraction is done in double, before the rounding, as the dialog's Save does it.
  return sim::TryCInt(*number - 1.0);
}

std::optional<std::int16_t> PhasesFromText(std::string_view text) {
  const std::optional<double> number = ParseNumber(text);
  if (!number) return std::nullopt;
  return sim::TryCInt(*number);
}

std::string_view BoxRangeText(bool isCount) {
  // The whole numbers that a box can take; a fraction is accepted too, and rounded.
  return isCount ? "-32767 to 32768" : "-32768 to 32767";
}

Converted ConvertControls(const DialogModel& model) {
  // Every box is converted before anything is stored, in the order txtNP, txtLT, txtPhC,
  // txtPhG, so the first box that cannot be saved is the one reported and nothing is changed.
  const auto np = ConvertBox(RuleNP, model.txtNP);
  if (!np) return Converted{std::nullopt, BoxError(RuleNP)};
  const auto lt = ConvertBox(RuleLT, model.txtLT);
  if (!lt) return Converted{std::nullopt, BoxError(RuleLT)};
  const auto phC = ConvertBox(RulePhC, model.txtPhC);
  if (!phC) return Converted{std::nullopt, BoxError(RulePhC)};
  const auto phG = ConvertBox(RulePhG, model.txtPhG);
  if (!phG) return Converted{std::nullopt, BoxError(RulePhG)};

  Settings s;
  s.ParticleMax = *np;
  s.TailTrail = FlagFromCheck(model.Check1);
  s.TailMax = *lt;
  s.Collisions = FlagFromCheck(model.Check2);
  // "None Above" has no setting: when it is selected the four mode flags are all 0.
  s.WrapScreen = static_cast<std::int16_t>(model.Option1[OptionWrap]);
  s.Bounce = static_cast<std::int16_t>(model.Option1[OptionBounce]);
  s.CenterCamera = static_cast<std::int16_t>(model.Option1[OptionCenter]);
  s.StretchToFit = static_cast<std::int16_t>(model.Option1[OptionStretch]);
  s.CollisionPhases = *phC;
  s.GravityPhases = *phG;
  // Line Up keeps the check box's own value (0, 1 or 2), not a -1/0 flag.
  s.LineUp = static_cast<std::int16_t>(model.Check3);
  return Converted{s, std::nullopt};
}

std::optional<SaveError> SaveSettings(const DialogModel& model, Settings& globals, const std::string& path) {
  const Converted converted = ConvertControls(model);
  if (converted.Error) return converted.Error;
  globals = *converted.Values;
  if (const auto failed = WriteSettings(path, globals)) return SaveError{std::string(), failed->Message};
  return std::nullopt;
}

const std::array<ControlLayout, 19>& DialogLayout() {
  using K = ControlKind;
  // Tab order; the line takes no focus and comes last.
  static constexpr std::array<ControlLayout, 19> layout{{
      {"Label1(0)", K::Label, CaptionNP, 240, 840, 1425, 195, 0, false, 0},
      {"txtNP", K::TextBox, "", 1800, 840, 615, 285, 1, false, 4},
      {"Label2", K::Label, "Vornel", 1080, 120, 2895, 495, 2, true, 0},
      {"Check1", K::CheckBox, "Tail Trail:", 720, 1800, 1215, 255, 3, true, 0},
      {"Label1(1)", K::Label, CaptionLT, 825, 1320, 840, 195, 4, false, 0},
      {"txtLT", K::TextBox, "", 1800, 1320, 615, 285, 5, false, 4},
      {"Check2", K::CheckBox, "Collisions:", 720, 2160, 1215, 255, 6, true, 0},
      {"Option1(0)", K::OptionButton, "Wrap Screen", 2880, 840, 1575, 255, 7, false, 0},
      {"Option1(1)", K::OptionButton, "Bounce", 2880, 1200, 1575, 255, 8, false, 0},
      {"Option1(2)", K::OptionButton, "None Above", 2880, 2400, 1575, 255, 9, false, 0},
      {"Command1", K::CommandButton, "Save", 3120, 3000, 975, 375, 10, false, 0},
      {"Option1(3)", K::OptionButton, "Center Camera by Average Weight", 2880, 1560, 1575, 375, 11, false, 0},
      {"Option1(4)", K::OptionButton, "Stretch To Fit", 2880, 2040, 1575, 255, 12, false, 0},
      {"txtPhC", K::TextBox, "", 1800, 2520, 615, 285, 13, false, 0},
      {"Label1(2)", K::Label, CaptionPhG, 555, 2880, 1110, 195, 14, false, 0},
      {"Label1(3)", K::Label, CaptionPhC, 480, 2520, 1185, 195, 15, false, 0},
      {"txtPhG", K::TextBox, "", 1800, 2880, 615, 285, 16, false, 0},
      {"Check3", K::CheckBox, "Line Up:", 720, 3240, 1215, 255, 17, false, 0},
      {"Line1", K::Line, "", 2640, 840, 2640, 2760, -1, false, 0},
  }};
  return layout;
}

std::vector<const ControlLayout*> DialogTabOrder() {
  std::vector<const ControlLayout*> order;
  for (const ControlLayout& c : DialogLayout()) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const ControlLayout* a, const ControlLayout* b) {
    const int ta = a->TabIndex < 0 ? 1 << 30 : a->TabIndex;
    const int tb = b->TabIndex < 0 ? 1 << 30 : b->TabIndex;
    return ta < tb;
  });
  return order;
}

int ControlNumber(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  const char c = name[prefix.size()];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace settings
