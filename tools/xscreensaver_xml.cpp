#include "tools/xscreensaver_xml.h"

#include <string_view>

#include "settings/option_table.h"

namespace tools {
namespace {

using settings::OptionKind;
using settings::OptionSpec;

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
  line += Attribute("default", std::to_string(o.DefaultNumber));
  line += "/>\n";
  return line;
}

// A check box for a pair of switches, or for --fps alone. XScreenSaver writes no argument for
// a control at its default, so the box carries only the option that leaves the default.
std::string BooleanControl(std::string_view group, std::string_view indent) {
  const OptionSpec* ticked = nullptr;
  const OptionSpec* cleared = nullptr;
  for (const OptionSpec& o : settings::OptionTable()) {
    if (o.Group != group) continue;
    (o.TicksBox ? ticked : cleared) = &o;
  }
  std::string line(indent);
  line += "<boolean";
  line += Attribute("id", group);
  line += Attribute("_label", ticked->Label);
  if (ticked->IsDefault) line += Attribute("arg-unset", cleared->Name);
  else line += Attribute("arg-set", ticked->Name);
  line += "/>\n";
  return line;
}

}  // namespace

std::string XScreenSaverXml() {
  const auto table = settings::OptionTable();
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<!-- Made by vornel-config from the program's table of options; do not edit. -->\n\n"
      "<screensaver name=\"vornel\" _label=\"Vornel\">\n\n"
      "  <command arg=\"--root\"/>\n\n";
  // Counts as sliders on the left, phase counts as spin buttons on the right, then the check
  // boxes in a row, the edge modes' menu, and the frame rate last, as XScreenSaver's hacks do.
  xml += "  <hgroup>\n    <vgroup>\n";
  for (const OptionSpec& o : table) {
    if (settings::TakesNumber(o.Kind) && o.Slider) xml += NumberControl(o, "      ");
  }
  xml += "    </vgroup>\n    <vgroup>\n";
  for (const OptionSpec& o : table) {
    if (settings::TakesNumber(o.Kind) && !o.Slider) xml += NumberControl(o, "      ");
  }
  xml += "    </vgroup>\n  </hgroup>\n\n  <hgroup>\n";
  std::string_view lastGroup;
  for (const OptionSpec& o : table) {
    if (o.Kind != OptionKind::Switch || o.Group == lastGroup) continue;
    lastGroup = o.Group;
    xml += BooleanControl(o.Group, "    ");
  }
  xml += "  </hgroup>\n\n";
  bool selectOpen = false;
  for (const OptionSpec& o : table) {
    if (o.Kind != OptionKind::EdgeMode) continue;
    if (!selectOpen) {
      xml += "  <select" + Attribute("id", o.Group) + ">\n";
      selectOpen = true;
    }
    xml += "    <option" + Attribute("id", o.Name.substr(2)) + Attribute("_label", o.Label);
    if (!o.IsDefault) xml += Attribute("arg-set", o.Name);
    xml += "/>\n";
  }
  if (selectOpen) xml += "  </select>\n\n";
  for (const OptionSpec& o : table) {
    if (o.Kind == OptionKind::FrameRate) xml += BooleanControl(o.Group, "  ");
  }
  xml +=
      "\n  <_description>\n"
      "A two-dimensional particle simulation. Particles with random positions, colours and masses\n"
      "pull on one another (or push, across gravity phases), leave fading trails, wrap round or\n"
      "bounce off the screen edges or are followed by a camera, and merge when they touch. When few\n"
      "are left the screen brightens to white, fades, and a new population is born.\n"
      "With 2 gravity phases give an even number of collision phases: with an odd number a\n"
      "run may never end, its last two particles pushing each other apart.\n"
      "  </_description>\n"
      "</screensaver>\n";
  return xml;
}

}  // namespace tools
