#pragma once
// The saver's command line: the settings options of the table, the host options, --help and
// --version.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/option_table.h"
#include "settings/settings.h"

namespace settings {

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

/// True when arg names one of the program's own options, with two dashes or one and with or
/// without "=value": a table option ("-particles", "--trails=1"), "--root", "--window-id",
/// "--help" or "--version". Not the host's switches ("/s", "-c", "/p") nor other words.
bool IsProgramOption(std::string_view arg);

/// Reads the program's arguments (without its name). Every option is taken with two dashes or
/// one ("--particles 800", "-particles 800"). Besides the table's options it knows the host
/// options "--root" and "--window-id ID", which it passes over once the id is one (a missing
/// or bad id is an error), and "--help" and "--version", which end the parse. Any other
/// argument that does not start with "--" ("/s", "-geometry", a preview's text) is passed over
/// too. An unknown "--" option, a missing value, a value that does not convert or one outside
/// the option's range (OptionSpec Low to High, as the user types it) is an error. A value may
/// follow as the next argument or after "=".
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

/// The settings a run starts from: the file's (or, when panelDefaults, the table's defaults),
/// then every option given.
void ApplyCommandLine(const CommandLineSettings& options, bool panelDefaults, Settings& s);

}  // namespace settings
