#include "settings/option_parser.h"

#include <cstdint>
#include <string>

#include "settings/dialog.h"

namespace settings {
namespace {

using K = OptionKind;

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += "\"";
  return out;
}

// The two-dash spelling of an argument that names one of the program's options, with either
// spelling and with or without "=value"; nothing for anything else.
std::optional<std::string> LongName(std::string_view arg) {
  std::string_view name = arg.substr(0, arg.find('='));
  if (name.size() < 2 || name[0] != '-') return std::nullopt;
  // XScreenSaver's hacks take their options with one dash; each has one meaning either way.
  // (Appended rather than inserted in front: GCC 12 at -O3 warns falsely of an overlap there.)
  std::string spelled;
  if (name[1] != '-') spelled += '-';
  spelled += name;
  if (FindOption(spelled) != nullptr) return spelled;
  for (const std::string_view other : {"--root", "--window-id", "--help", "--version"}) {
    if (spelled == other) return spelled;
  }
  return std::nullopt;
}

}  // namespace

bool IsProgramOption(std::string_view arg) { return LongName(arg).has_value(); }

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  ParsedCommandLine result;
  auto fail = [&result](std::string message) {
    result.Error = std::move(message);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::optional<std::string> known = LongName(arg);
    // The host's options and --help and --version take no "=value"; with one, they are told so
    // below.
    const bool bare = arg.find('=') == std::string::npos;
    // The host's own options (XScreenSaver's hacks take both spellings); the window id is read
    // by the backend, so only its place is kept here.
    if (known == "--window-id" && bare) {
      // Checked here, not only where the window is looked up: a host that passes a bad id must
      // hear of it, not find a full-screen window of the saver's own over its desktop.
      if (i + 1 >= args.size()) return fail(arg + " needs a window id");
      if (!ParseWindowId(args[i + 1])) {
        return fail(arg + " needs a window id (0x and hexadecimal digits, or decimal), not " + Quoted(args[i + 1]));
      }
      ++i;
      continue;
    }
    if ((known == "--help" || known == "--version") && bare) {
      (known == "--help" ? result.Help : result.Version) = true;
      return result;
    }
    if (known == "--root" && bare) continue;
    // Anything else with one dash that is not ours ("-geometry", "/s", a preview's text) may be
    // a host's and is passed over; with two dashes it can only be a mistake.
    const bool twoDashes = arg.size() >= 2 && arg[0] == '-' && arg[1] == '-';
    if (!known && !twoDashes) continue;

    std::string_view name = arg;
    std::optional<std::string> inlineValue;
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    const OptionSpec* o = known ? FindOption(*known) : nullptr;
    if (o == nullptr) {
      // The backend reads the window id only as the next argument.
      if (known == "--window-id") return fail(std::string(name) + " needs a window id as the next argument");
      if (known) return fail(std::string(name) + " takes no value");
      return fail("unknown option " + Quoted(arg));
    }

    if (!TakesNumber(o->Kind)) {
      if (inlineValue) return fail(std::string(name) + " takes no value");
      if (o->Kind == K::Switch) result.Options.Assignments.emplace_back(o->Target, o->SwitchValue);
      if (o->Kind == K::EdgeMode) AppendEdgeAssignments(o->Mode, result.Options.Assignments);
      if (o->Kind == K::FrameRate) result.Options.ShowFps = true;
      continue;
    }

    std::string text;
    if (inlineValue) {
      text = *inlineValue;
    } else if (i + 1 < args.size()) {
      text = args[++i];
    } else {
      return fail(std::string(name) + " needs a number");
    }
    const bool isCount = o->Kind == K::Count;
    const auto value = isCount ? CountFromText(text) : PhasesFromText(text);
    // The number as the user means it: a count field holds one less. Outside the panel's range
    // a run is useless (an endless pulse below 2 particles, a slide show far above 2000), and
    // whoever typed it is there to hear so; the settings file still takes every value.
    const int typed = value ? *value + (isCount ? 1 : 0) : 0;
    if (!value || typed < o->Low || typed > o->High) {
      return fail(std::string(name) + " needs a whole number from " + std::to_string(o->Low) + " to " +
                  std::to_string(o->High) + ", not " + Quoted(text));
    }
    result.Options.Assignments.emplace_back(o->Target, *value);
  }
  return result;
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  unsigned base = 10;
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return std::nullopt;
  // By hand rather than strtoul: it would take a sign, leading blanks and a 64-bit value.
  std::uint64_t value = 0;
  for (const char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value * base + digit;
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string_view VersionText() { return VORNEL_VERSION; }

std::string UsageText(std::string_view settingsPlaces) {
  std::string text =
      "usage: vornel [/s | /c | /p TEXT] [-root | -window-id ID] [OPTIONS]\n"
      "\n"
      "Modes (the second character of the arguments, joined with blanks, decides, unless the\n"
      "first argument is one of the options below):\n"
      "  /s, no argument, options    the saver; in a window of its own a click ends it\n"
      "  /c, -c                      the settings dialog\n"
      "  /p TEXT                     a message box showing TEXT\n"
      "\n"
      "Where the saver draws (XSCREENSAVER_WINDOW wins over both):\n"
      "  -root, --root               on the root window\n"
      "  -window-id ID               in the window ID (0x and hexadecimal, or decimal)\n"
      "\n"
      "Settings (each wins over the settings file for its field; the last one given counts; one\n"
      "dash or two, -particles 800 as --particles 800; a number outside its range is refused):\n";
  auto row = [&text](std::string left, std::string_view right) {
    left.insert(0, "  ");
    if (left.size() < 30) left.resize(30, ' ');
    else left += "\n" + std::string(30, ' ');
    text += left;
    text += right;
    text += "\n";
  };
  std::string_view lastGroup;
  for (const OptionSpec& o : OptionTable()) {
    switch (o.Kind) {
      case K::Count:
      case K::Number:
        row(std::string(o.Name) + " N", std::string(o.Label) + ", " + std::to_string(o.Low) + " to " +
                                            std::to_string(o.High) + " (default " + std::to_string(o.DefaultNumber) + ")");
        break;
      case K::Switch: {
        if (o.Group == lastGroup) break;
        lastGroup = o.Group;
        std::string names;
        std::string_view onByDefault;
        for (const OptionSpec& p : OptionTable()) {
          if (p.Group != o.Group) continue;
          if (!names.empty()) names += ", ";
          names += p.Name;
          if (p.IsDefault) onByDefault = p.Name;
        }
        row(names, std::string(o.Label) + " on or off (default " + std::string(onByDefault) + ")");
        break;
      }
      case K::EdgeMode:
        row(std::string(o.Name), std::string(o.Label) + (o.IsDefault ? " (default)" : ""));
        break;
      case K::FrameRate:
        row(std::string(o.Name), o.Label);
        break;
    }
  }
  row("--help", "this text");
  row("--version", "the version");
  text += "\n";
  text += settingsPlaces;
  if (!settingsPlaces.empty() && !settingsPlaces.ends_with('\n')) text += "\n";
  text +=
      "\nExit status: 0 when it ends normally (a second copy too), 1 when the display, the settings\n"
      "file or the machine cannot be used, 2 for a command line it cannot use; SIGTERM, SIGINT and\n"
      "SIGHUP end it by that signal.\n";
  return text;
}

void ApplyCommandLine(const CommandLineSettings& options, bool panelDefaults, Settings& s) {
  if (panelDefaults) s = DefaultSettings();
  for (const auto& [field, value] : options.Assignments) s.*field = value;
}

}  // namespace settings
