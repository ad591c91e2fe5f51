#pragma once
// The settings as command-line options: one table of every option, the field it sets, the
// range a settings panel offers and the default. The parser, the first start's settings and
// XScreenSaver's description of the saver are all made from it, so none can drift.

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.h"

namespace settings {

/// A field of the record, for tables over fields.
using Field = std::int16_t Settings::*;

/// What an option does.
enum class OptionKind {
  Count,      ///< "--particles N": the field holds N - 1, as the dialog's count boxes store it
  Number,     ///< "--gravity-phases N": the field holds N, as the dialog's phase boxes store it
  Switch,     ///< "--trails": sets the field to SwitchValue; a pair of them shares one check box
  EdgeMode,   ///< "--wrap": one of the five edge modes, which sets all four mode flags
  FrameRate,  ///< "--fps": the frame-rate counter, which is no field of the settings file
};

/// True for the kinds that take a number ("--particles N").
constexpr bool TakesNumber(OptionKind kind) { return kind == OptionKind::Count || kind == OptionKind::Number; }

/// The edge modes, as the dialog's option group offers them.
enum class Edge { Wrap, Bounce, CenterCamera, StretchToFit, Free };

/// One option of the table. Which fields count depends on Kind, as each one's comment says; the
/// default is a number for the kinds that take one and a choice of one option for the others.
struct OptionSpec {
  std::string_view Name;   ///< "--particles"
  OptionKind Kind;
  std::string_view Group;  ///< the panel's control (a pair of switches, the edge modes share one)
  std::string_view Label;  ///< the panel's caption of the control, or of the edge mode
  Field Target = nullptr;  ///< Count, Number and Switch
  std::int16_t SwitchValue = 0;  ///< Switch: the value it sets
  bool TicksBox = false;   ///< Switch, FrameRate: the option that the panel's ticked box stands for
  Edge Mode = Edge::Free;  ///< EdgeMode
  int Low = 0;             ///< Count, Number: the panel's range, as the user types the number;
                           ///< the command line refuses a number outside it, the file does not
  int High = 0;
  int DefaultNumber = 0;   ///< Count, Number: the number a first start and the panel begin with
  bool IsDefault = false;  ///< Switch, EdgeMode: the one of its group in force by default
  bool Slider = false;     ///< Count, Number: a slider rather than a spin button in the panel
  std::string_view LowLabel = {};   ///< Slider: the words at its two ends
  std::string_view HighLabel = {};
};

/// Every option, in the panel's order.
std::span<const OptionSpec> OptionTable();

/// The option of that name ("--particles"), or nothing.
const OptionSpec* FindOption(std::string_view name);

/// The field values that an edge mode sets: all four mode flags, as the dialog's Save writes
/// them for its option group.
void AppendEdgeAssignments(Edge mode, std::vector<std::pair<Field, std::int16_t>>& out);

/// The settings that the table's defaults give: what a first start writes, and what runs under
/// XScreenSaver for every field without an option.
Settings DefaultSettings();

}  // namespace settings
