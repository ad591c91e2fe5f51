#include "settings/options.h"

#include <array>
#include <cstdint>
#include <string>

#include "settings/dialog.h"
#include "sim/numeric.h"

namespace settings {
namespace {

using K = OptionKind;

// The defaults are what a new user sees first and what XScreenSaver runs until its panel is
// touched, so they were chosen by looking at 1920x1080 pictures rather than at the numbers:
// see "The defaults" in docs/design.md for why each one.
// The panel's ranges are what is worth offering a user, and the manual page's and the documents'
// useful ranges (the build writes the page's from here; a test holds the documents to them). The
// command line itself takes every value that the dialog's boxes take. A one-point tail is no
// trail, 0 collision phases make a run that never ends, and 0 gravity phases act as 1. Past
// ten collision phases runs hardly end (with ten, 12 of 300 particles were left after six
// minutes); past four gravity phases almost every pair pushes and the picture changes little.
constexpr std::array<OptionSpec, 16> Table{{
    {.Name = "--particles", .Kind = K::Count, .Group = "particles", .Label = "Number of particles",
     .Target = &Settings::ParticleMax, .Low = 2, .High = 2000, .Default = 300, .Slider = true,
     .LowLabel = "Few", .HighLabel = "Many"},
    {.Name = "--tail-length", .Kind = K::Count, .Group = "tail", .Label = "Tail length",
     .Target = &Settings::TailMax, .Low = 2, .High = 200, .Default = 50, .Slider = true,
     .LowLabel = "Short", .HighLabel = "Long"},
    {.Name = "--collision-phases", .Kind = K::Number, .Group = "collisionphases", .Label = "Collision phases",
     .Target = &Settings::CollisionPhases, .Low = 1, .High = 10, .Default = 1},
    {.Name = "--gravity-phases", .Kind = K::Number, .Group = "gravityphases", .Label = "Gravity phases",
     .Target = &Settings::GravityPhases, .Low = 1, .High = 4, .Default = 1},
    {.Name = "--trails", .Kind = K::Switch, .Group = "trails", .Label = "Trails",
     .Target = &Settings::TailTrail, .Value = sim::True, .On = true, .Default = 1},
    {.Name = "--no-trails", .Kind = K::Switch, .Group = "trails", .Label = "Trails",
     .Target = &Settings::TailTrail, .Value = sim::False},
    {.Name = "--collisions", .Kind = K::Switch, .Group = "collisions", .Label = "Collisions",
     .Target = &Settings::Collisions, .Value = sim::True, .On = true, .Default = 1},
    {.Name = "--no-collisions", .Kind = K::Switch, .Group = "collisions", .Label = "Collisions",
     .Target = &Settings::Collisions, .Value = sim::False},
    // Line Up holds the check box's value, 1, not a -1 flag.
    {.Name = "--line-up", .Kind = K::Switch, .Group = "lineup", .Label = "Line up",
     .Target = &Settings::LineUp, .Value = 1, .On = true},
    {.Name = "--no-line-up", .Kind = K::Switch, .Group = "lineup", .Label = "Line up",
     .Target = &Settings::LineUp, .Value = 0, .Default = 1},
    {.Name = "--wrap", .Kind = K::EdgeMode, .Group = "edges", .Label = "Wrap round the edges",
     .Mode = Edge::Wrap, .Default = 1},
    {.Name = "--bounce", .Kind = K::EdgeMode, .Group = "edges", .Label = "Bounce off the edges",
     .Mode = Edge::Bounce},
    {.Name = "--center-camera", .Kind = K::EdgeMode, .Group = "edges",
     .Label = "Center camera by average weight", .Mode = Edge::CenterCamera},
    {.Name = "--stretch-to-fit", .Kind = K::EdgeMode, .Group = "edges", .Label = "Stretch to fit",
     .Mode = Edge::StretchToFit},
    {.Name = "--free-edges", .Kind = K::EdgeMode, .Group = "edges", .Label = "Free edges (none of these)",
     .Mode = Edge::Free},
    {.Name = "--fps", .Kind = K::FrameRate, .Group = "showfps", .Label = "Show frame rate", .On = true},
}};

// The four mode flags of an edge mode, as the dialog's Save writes them for its option group
// ("None Above", here --free-edges, clears all four).
void EdgeAssignments(Edge mode, std::vector<std::pair<Field, std::int16_t>>& out) {
  auto flag = [mode](Edge m) { return mode == m ? sim::True : sim::False; };
  out.emplace_back(&Settings::WrapScreen, flag(Edge::Wrap));
  out.emplace_back(&Settings::Bounce, flag(Edge::Bounce));
  out.emplace_back(&Settings::CenterCamera, flag(Edge::CenterCamera));
  out.emplace_back(&Settings::StretchToFit, flag(Edge::StretchToFit));
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += "\"";
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Attribute(std::string_view name, std::string_view value) {
  std::string out = " ";
  out += name;
  out += "=\"";
  out += Escaped(value);
  out += "\"";
  return out;
}

std::string NumberControl(const OptionSpec& o, std::string_view indent) {
  std::string line(indent);
  line += "<number";
  line += Attribute("id", o.Group);
  line += Attribute("type", o.Slider ? "slider" : "spinbutton");
  line += Attribute("arg", std::string(o.Name) + " %");
  line += Attribute("_label", o.Label);
  if (o.Slider) {
    line += Attribute("_low-label", o.LowLabel);
    line += Attribute("_high-label", o.HighLabel);
  }
  line += Attribute("low", std::to_string(o.Low));
  line += Attribute("high", std::to_string(o.High));
  line += Attribute("default", std::to_string(o.Default));
  line += "/>\n";
  return line;
}

// A check box for a pair of switches, or for --fps alone. XScreenSaver writes no argument for
// a control at its default, so the box carries only the option that leaves the default.
std::string BooleanControl(std::string_view group, std::string_view indent) {
  const OptionSpec* on = nullptr;
  const OptionSpec* off = nullptr;
  for (const OptionSpec& o : Table) {
    if (o.Group != group) continue;
    (o.On ? on : off) = &o;
  }
  const bool onByDefault = on->Default == 1;
  std::string line(indent);
  line += "<boolean";
  line += Attribute("id", group);
  line += Attribute("_label", on->Label);
  if (onByDefault) line += Attribute("arg-unset", off->Name);
  else line += Attribute("arg-set", on->Name);
  line += "/>\n";
  return line;
}

}  // namespace

std::span<const OptionSpec> OptionTable() { return Table; }

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& o : Table) {
    if (o.Name == name) return &o;
  }
  return nullptr;
}

Settings DefaultSettings() {
  CommandLineSettings defaults;
  for (const OptionSpec& o : Table) {
    switch (o.Kind) {
      case K::Count:
      case K::Number: {
        // The defaults are small whole numbers, which always convert.
        const std::string text = std::to_string(o.Default);
        const auto value = o.Kind == K::Count ? CountFromText(text) : PhasesFromText(text);
        defaults.Assignments.emplace_back(o.Target, *value);
        break;
      }
      case K::Switch:
        if (o.Default == 1) defaults.Assignments.emplace_back(o.Target, o.Value);
        break;
      case K::EdgeMode:
        if (o.Default == 1) EdgeAssignments(o.Mode, defaults.Assignments);
        break;
      case K::FrameRate:
        break;
    }
  }
  Settings s;
  ApplyCommandLine(defaults, false, s);
  return s;
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  ParsedCommandLine result;
  auto fail = [&result](std::string message) {
    result.Error = std::move(message);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The host's own options (XScreenSaver's hacks take both spellings); the window id is read
    // by the backend, so only its place is kept here.
    if (arg == "--window-id" || arg == "-window-id") {
      // Checked here, not only where the window is looked up: a host that passes a bad id must
      // hear of it, not find a full-screen window of the saver's own over its desktop.
      if (i + 1 >= args.size()) return fail(arg + " needs a window id");
      if (!ParseWindowId(args[i + 1])) {
        return fail(arg + " needs a window id (0x and hexadecimal digits, or decimal), not " + Quoted(args[i + 1]));
      }
      ++i;
      continue;
    }
    if (arg == "--help" || arg == "--version") {
      (arg == "--help" ? result.Help : result.Version) = true;
      return result;
    }
    if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-' || arg == "--root") continue;

    std::string_view name = arg;
    std::optional<std::string> inlineValue;
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    const OptionSpec* o = FindOption(name);
    if (o == nullptr) return fail("unknown option " + Quoted(arg));

    if (o->Kind != K::Count && o->Kind != K::Number) {
      if (inlineValue) return fail(std::string(name) + " takes no value");
      if (o->Kind == K::Switch) result.Options.Assignments.emplace_back(o->Target, o->Value);
      if (o->Kind == K::EdgeMode) EdgeAssignments(o->Mode, result.Options.Assignments);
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
    if (!value) {
      return fail(std::string(name) + " needs a whole number from " + std::string(BoxRangeText(isCount)) +
                  ", not " + Quoted(text));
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
      "Modes (the second character of the arguments, joined with blanks, decides):\n"
      "  /s, no argument, options    the saver; in a window of its own a click ends it\n"
      "  /c, -c                      the settings dialog\n"
      "  /p TEXT                     a message box showing TEXT\n"
      "\n"
      "Where the saver draws (XSCREENSAVER_WINDOW wins over both):\n"
      "  -root, --root               on the root window\n"
      "  -window-id ID               in the window ID (0x and hexadecimal, or decimal)\n"
      "\n"
      "Settings (each wins over the settings file for its field; the last one given counts):\n";
  auto row = [&text](std::string left, std::string_view right) {
    left.insert(0, "  ");
    if (left.size() < 30) left.resize(30, ' ');
    else left += "\n" + std::string(30, ' ');
    text += left;
    text += right;
    text += "\n";
  };
  std::string_view lastGroup;
  for (const OptionSpec& o : Table) {
    switch (o.Kind) {
      case K::Count:
      case K::Number:
        row(std::string(o.Name) + " N", std::string(o.Label) + ", " + std::to_string(o.Low) + " to " +
                                            std::to_string(o.High) + " (default " + std::to_string(o.Default) + ")");
        break;
      case K::Switch: {
        if (o.Group == lastGroup) break;
        lastGroup = o.Group;
        std::string names;
        std::string_view onByDefault;
        for (const OptionSpec& p : Table) {
          if (p.Group != o.Group) continue;
          if (!names.empty()) names += ", ";
          names += p.Name;
          if (p.Default == 1) onByDefault = p.Name;
        }
        row(names, std::string(o.Label) + " on or off (default " + std::string(onByDefault) + ")");
        break;
      }
      case K::EdgeMode:
        row(std::string(o.Name), std::string(o.Label) + (o.Default == 1 ? " (default)" : ""));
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
      "\nExit status: 0 when it ends normally, 1 when the settings file or the machine cannot be\n"
      "used, 2 for a command line it cannot use.\n";
  return text;
}

void ApplyCommandLine(const CommandLineSettings& options, bool panelDefaults, Settings& s) {
  if (panelDefaults) s = DefaultSettings();
  for (const auto& [field, value] : options.Assignments) s.*field = value;
}

std::string XScreenSaverXml() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<!-- Made by vornel-config from the program's table of options; do not edit. -->\n\n"
      "<screensaver name=\"vornel\" _label=\"Vornel\">\n\n"
      "  <command arg=\"--root\"/>\n\n";
  // Counts as sliders on the left, phase counts as spin buttons on the right, then the check
  // boxes in a row, the edge modes' menu, and the frame rate last, as XScreenSaver's hacks do.
  xml += "  <hgroup>\n    <vgroup>\n";
  for (const OptionSpec& o : Table) {
    if ((o.Kind == K::Count || o.Kind == K::Number) && o.Slider) xml += NumberControl(o, "      ");
  }
  xml += "    </vgroup>\n    <vgroup>\n";
  for (const OptionSpec& o : Table) {
    if ((o.Kind == K::Count || o.Kind == K::Number) && !o.Slider) xml += NumberControl(o, "      ");
  }
  xml += "    </vgroup>\n  </hgroup>\n\n  <hgroup>\n";
  std::string_view lastGroup;
  for (const OptionSpec& o : Table) {
    if (o.Kind != K::Switch || o.Group == lastGroup) continue;
    lastGroup = o.Group;
    xml += BooleanControl(o.Group, "    ");
  }
  xml += "  </hgroup>\n\n";
  bool selectOpen = false;
  for (const OptionSpec& o : Table) {
    if (o.Kind != K::EdgeMode) continue;
    if (!selectOpen) {
      xml += "  <select" + Attribute("id", o.Group) + ">\n";
      selectOpen = true;
    }
    xml += "    <option" + Attribute("id", o.Name.substr(2)) + Attribute("_label", o.Label);
    if (o.Default != 1) xml += Attribute("arg-set", o.Name);
    xml += "/>\n";
  }
  if (selectOpen) xml += "  </select>\n\n";
  for (const OptionSpec& o : Table) {
    if (o.Kind == K::FrameRate) xml += BooleanControl(o.Group, "  ");
  }
  xml +=
      "\n  <_description>\n"
      "A two-dimensional particle simulation. Particles with random positions, colours and masses\n"
      "pull on one another (or push, across gravity phases), leave fading trails, wrap round or\n"
      "bounce off the screen edges or are followed by a camera, and merge when they touch. When few\n"
      "are left the screen brightens to white, fades, and a new population is born.\n"
      "  </_description>\n"
      "</screensaver>\n";
  return xml;
}

}  // namespace settings
