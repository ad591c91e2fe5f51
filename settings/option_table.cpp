#include "settings/option_table.h"

#include <array>
#include <string>

#include "settings/dialog.h"
#include "sim/numeric.h"

namespace settings {
namespace {

using K = OptionKind;

// Defaults: chosen by scripts/measure-lively, bench/cpu_settings.sh and 1920x1080 pictures ("The
// defaults" in docs/design.md says why each). Ten collision phases end a run while ten particles
// are still moving; two gravity phases, which ten divides, keep each collision class within one
// gravity phase, so that its last particles pull each other together and the run ends; bouncing
// keeps the two swarms in view (with wrapping, runs of these settings hardly ended in ten
// minutes). 350 particles are the fewest whose runs all ended within six minutes over eighteen
// seeds; trails of 35 look much like 50 at about 70 % of their cost in a run's first seconds.
// Ranges: what the panel, the manual page and the command line offer (the settings file and the
// dialog take every 16-bit value). A one-point tail is no trail and 0 collision phases never end
// a run; past ten collision phases runs hardly end, past four gravity phases the picture changes
// little.
constexpr std::array<OptionSpec, 16> Table{{
    {.Name = "--particles", .Kind = K::Count, .Group = "particles", .Label = "Number of particles",
     .Target = &Settings::ParticleMax, .Low = 2, .High = 2000, .DefaultNumber = 350, .Slider = true,
     .LowLabel = "Few", .HighLabel = "Many"},
    {.Name = "--tail-length", .Kind = K::Count, .Group = "tail", .Label = "Tail length",
     .Target = &Settings::TailMax, .Low = 2, .High = 200, .DefaultNumber = 35, .Slider = true,
     .LowLabel = "Short", .HighLabel = "Long"},
    {.Name = "--collision-phases", .Kind = K::Number, .Group = "collisionphases", .Label = "Collision phases",
     .Target = &Settings::CollisionPhases, .Low = 1, .High = 10, .DefaultNumber = 10},
    {.Name = "--gravity-phases", .Kind = K::Number, .Group = "gravityphases", .Label = "Gravity phases",
     .Target = &Settings::GravityPhases, .Low = 1, .High = 4, .DefaultNumber = 2},
    {.Name = "--trails", .Kind = K::Switch, .Group = "trails", .Label = "Trails",
     .Target = &Settings::TailTrail, .SwitchValue = sim::True, .TicksBox = true, .IsDefault = true},
    {.Name = "--no-trails", .Kind = K::Switch, .Group = "trails", .Label = "Trails",
     .Target = &Settings::TailTrail, .SwitchValue = sim::False},
    {.Name = "--collisions", .Kind = K::Switch, .Group = "collisions", .Label = "Collisions",
     .Target = &Settings::Collisions, .SwitchValue = sim::True, .TicksBox = true, .IsDefault = true},
    {.Name = "--no-collisions", .Kind = K::Switch, .Group = "collisions", .Label = "Collisions",
     .Target = &Settings::Collisions, .SwitchValue = sim::False},
    // Line Up holds the check box's value, 1, not a -1 flag.
    {.Name = "--line-up", .Kind = K::Switch, .Group = "lineup", .Label = "Line up",
     .Target = &Settings::LineUp, .SwitchValue = 1, .TicksBox = true},
    {.Name = "--no-line-up", .Kind = K::Switch, .Group = "lineup", .Label = "Line up",
     .Target = &Settings::LineUp, .SwitchValue = 0, .IsDefault = true},
    {.Name = "--wrap", .Kind = K::EdgeMode, .Group = "edges", .Label = "Wrap round the edges",
     .Mode = Edge::Wrap},
    {.Name = "--bounce", .Kind = K::EdgeMode, .Group = "edges", .Label = "Bounce off the edges",
     .Mode = Edge::Bounce, .IsDefault = true},
    {.Name = "--center-camera", .Kind = K::EdgeMode, .Group = "edges",
     .Label = "Center camera by average weight", .Mode = Edge::CenterCamera},
    {.Name = "--stretch-to-fit", .Kind = K::EdgeMode, .Group = "edges", .Label = "Stretch to fit",
     .Mode = Edge::StretchToFit},
    {.Name = "--free-edges", .Kind = K::EdgeMode, .Group = "edges", .Label = "Free edges (none of these)",
     .Mode = Edge::Free},
    {.Name = "--fps", .Kind = K::FrameRate, .Group = "showfps", .Label = "Show frame rate", .TicksBox = true},
}};

}  // namespace

std::span<const OptionSpec> OptionTable() { return Table; }

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& o : Table) {
    if (o.Name == name) return &o;
  }
  return nullptr;
}

// "None Above", here --free-edges, clears all four.
void AppendEdgeAssignments(Edge mode, std::vector<std::pair<Field, std::int16_t>>& out) {
  auto flag = [mode](Edge m) { return mode == m ? sim::True : sim::False; };
  out.emplace_back(&Settings::WrapScreen, flag(Edge::Wrap));
  out.emplace_back(&Settings::Bounce, flag(Edge::Bounce));
  out.emplace_back(&Settings::CenterCamera, flag(Edge::CenterCamera));
  out.emplace_back(&Settings::StretchToFit, flag(Edge::StretchToFit));
}

Settings DefaultSettings() {
  std::vector<std::pair<Field, std::int16_t>> assignments;
  for (const OptionSpec& o : Table) {
    switch (o.Kind) {
      case K::Count:
      case K::Number: {
        // Stored as the dialog stores the typed number; the defaults are small whole numbers,
        // which always convert.
        const std::string text = std::to_string(o.DefaultNumber);
        const auto value = o.Kind == K::Count ? CountFromText(text) : PhasesFromText(text);
        assignments.emplace_back(o.Target, *value);
        break;
      }
      case K::Switch:
        if (o.IsDefault) assignments.emplace_back(o.Target, o.SwitchValue);
        break;
      case K::EdgeMode:
        if (o.IsDefault) AppendEdgeAssignments(o.Mode, assignments);
        break;
      case K::FrameRate:
        break;
    }
  }
  Settings s;
  for (const auto& [field, value] : assignments) s.*field = value;
  return s;
}

}  // namespace settings
