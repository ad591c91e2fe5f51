#pragma once
// The settings as command-line options: one table of every option, the field it sets, the
// range a settings panel offers and the default, from which the parser, the defaults of a first
// start and XScreenSaver's description of the saver (vornel.xml) are all made, so that none of
// them can drift from the others.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
  Switch,     ///< "--trails": sets the field to Value; On tells the "on" one of a pair
  EdgeMode,   ///< "--wrap": one of the five edge modes, which sets all four mode flags
  FrameRate,  ///< "--fps": the frame-rate counter, which is no field of the settings file
};

/// The edge modes, as the dialog's option group offers them.
enum class Edge { Wrap, Bounce, CenterCamera, StretchToFit, Free };

/// One option of the table.
struct OptionSpec {
  std::string_view Name;   ///< "--particles"
  OptionKind Kind;
  std::string_view Group;  ///< the panel's control (a pair of switches, the edge modes share one)
  std::string_view Label;  ///< the panel's caption of the control, or of the edge mode
  Field Target = nullptr;  ///< Count, Number and Switch
  std::int16_t Value = 0;  ///< Switch: the value it sets
  bool On = false;         ///< Switch, FrameRate: the option that ticks the panel's box
  Edge Mode = Edge::Free;  ///< EdgeMode
  int Low = 0;             ///< Count, Number: the panel's range, as the user types the number
  int High = 0;
  int Default = 0;         ///< Count, Number: the default number; others: 1 for the default one
  bool Slider = false;     ///< Count, Number: a slider rather than a spin button in the panel
  std::string_view LowLabel = {};   ///< Slider: the words at its two ends
  std::string_view HighLabel = {};
};

/// Every option, in the panel's order.
std::span<const OptionSpec> OptionTable();

/// The option of that name ("--particles"), or nothing.
const OptionSpec* FindOption(std::string_view name);

/// The settings that the table's defaults give: what a first start writes, and what runs under
/// XScreenSaver for every field without an option.
Settings DefaultSettings();

/// The settings options of one command line, in the order given.
struct CommandLineSettings {
  std::vector<std::pair<Field, std::int16_t>> Assignments;  ///< applied in order: the last wins
  bool ShowFps = false;  ///< "--fps" was given: the run shows its frame rate
};

/// The parse of a command line: the options, or one line that says what is wrong with it.
struct ParsedCommandLine {
  CommandLineSettings Options;
  std::optional<std::string> Error;
  bool Help = false;     ///< "--help": the usage is wanted, and nothing else
  bool Version = false;  ///< "--version": the version is wanted, and nothing else
};

/// A window id as hosts write it: "0x" or "0X" and hexadecimal digits, or decimal digits, and
/// nothing else. Nothing for anything else, for 0 (no window in X) and beyond 32 bits.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

/// The program's version, as the package names it ("1.0").
std::string_view VersionText();

/// What "--help" prints: the modes, the host options, every option of the table with its
/// panel's range and default, and where the settings live (settingsPlaces, the platform's own
/// words for it).
std::string UsageText(std::string_view settingsPlaces);

/// Reads the program's arguments (without its name). Besides the table's options it knows the
/// host options "--root" and "--window-id ID" (also with one dash), which it passes over once
/// the id is one (a missing or bad id is an error), and "--help" and "--version", which end
/// the parse; any other argument that does not start with "--" ("/s", "-root", a preview's text) is not
/// an option and is passed over too. An unknown "--" option, a missing value or a value that
/// does not convert is an error. A value may follow as the next argument or after "=".
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

/// The settings a run starts from: the file's (or, when panelDefaults, the table's defaults),
/// then every option given.
void ApplyCommandLine(const CommandLineSettings& options, bool panelDefaults, Settings& s);

/// XScreenSaver's description of the saver: every option as a control of its settings panel,
/// each at the table's default, which XScreenSaver leaves off the command line.
std::string XScreenSaverXml();

}  // namespace settings
