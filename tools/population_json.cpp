#include "tools/population_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tools {
namespace {

// Insertion order keeps the dump in the order of the records, particles last.
using json = nlohmann::ordered_json;

json SettingsJson(const settings::Settings& s) {
  return json{{"ParticleMax", s.ParticleMax},   {"TailMax", s.TailMax},
              {"WrapScreen", s.WrapScreen},     {"Collisions", s.Collisions},
              {"Bounce", s.Bounce},             {"TailTrail", s.TailTrail},
              {"CenterCamera", s.CenterCamera}, {"StretchToFit", s.StretchToFit},
              {"CollisionPhases", s.CollisionPhases}, {"GravityPhases", s.GravityPhases},
              {"LineUp", s.LineUp}};
}

// A single is written as the shortest decimal that reads back to the same single (at most 9
// significant digits): its double is the one nearest that decimal, which the writer prints as
// that same short text, and rounding it to single on reading gives back the original bits.
json Single(float v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  double d = 0;
  std::from_chars(text, result.ptr, d);
  return d;
}

json ParticleJson(const sim::Particle& p) {
  json trail = json::array();
  for (const sim::TrailPoint& t : p.Trail) trail.push_back(json::array({Single(t.X), Single(t.Y)}));
  return json{{"X", Single(p.X)},     {"Y", Single(p.Y)},       {"AX", Single(p.AX)},
              {"AY", Single(p.AY)},   {"VX", Single(p.VX)},     {"VY", Single(p.VY)},
              {"Red", p.Red},         {"Green", p.Green},       {"Blue", p.Blue},
              {"Mass", Single(p.Mass)}, {"Trail", std::move(trail)},
              {"GravityPhase", p.GravityPhase}, {"CollisionPhase", p.CollisionPhase}};
}

[[noreturn]] void Fail(const std::string& message) { throw InputError{message}; }

float ReadSingle(const json& v, const std::string& where) {
  if (!v.is_number()) Fail(where + " must be a number");
  const double d = v.get<double>();
  const float f = static_cast<float>(d);
  if (!std::isfinite(f)) Fail(where + " is out of the single-precision range");
  return f;
}

// A position far beyond any that a run reaches would overflow the stretch-to-fit viewport,
// whose box spans the particles plus margins (two particles at -3e38 and 3e38 need a width of
// 6e38, beyond the single range). Velocities need no such bound: the first motion step caps
// them at the speed limit.
float ReadCoordinate(const json& v, const std::string& where) {
  const float f = ReadSingle(v, where);
  if (std::fabs(f) > MaxCoordinate) Fail(where + " lies beyond +-1e15");
  return f;
}

std::int16_t ReadInt16(const json& v, const std::string& where) {
  if (!v.is_number_integer()) Fail(where + " must be a whole number");
  // A number above the signed 64-bit range is held unsigned; read as signed it would wrap
  // (18446744073709551615 would pass as -1).
  const bool inRange = v.is_number_unsigned()
                           ? v.get<std::uint64_t>() <= 32767
                           : v.get<std::int64_t>() >= -32768 && v.get<std::int64_t>() <= 32767;
  if (!inRange) Fail(where + " must lie within -32768..32767");
  return static_cast<std::int16_t>(v.get<std::int64_t>());
}

sim::Particle ReadParticle(const json& j, std::size_t index, bool& hasTrail) {
  const std::string at = "particle " + std::to_string(index);
  if (!j.is_object()) Fail(at + " must be an object");
  sim::Particle p;
  hasTrail = false;
  for (const auto& [key, value] : j.items()) {
    const std::string where = at + " field " + key;
    if (key == "X") p.X = ReadCoordinate(value, where);
    else if (key == "Y") p.Y = ReadCoordinate(value, where);
    else if (key == "AX") p.AX = ReadSingle(value, where);
    else if (key == "AY") p.AY = ReadSingle(value, where);
    else if (key == "VX") p.VX = ReadSingle(value, where);
    else if (key == "VY") p.VY = ReadSingle(value, where);
    else if (key == "Mass") {
      p.Mass = ReadSingle(value, where);
      // The collision test and the dot size take the square root of the mass: a negative one
      // has none, its particle then touches every other, and merges whose masses nearly
      // cancel divide the momentum by almost nothing, over and over within one pass.
      if (p.Mass < 0) Fail(where + " must not be negative");
    }
    else if (key == "Red") p.Red = ReadInt16(value, where);
    else if (key == "Green") p.Green = ReadInt16(value, where);
    else if (key == "Blue") p.Blue = ReadInt16(value, where);
    else if (key == "GravityPhase") p.GravityPhase = ReadInt16(value, where);
    else if (key == "CollisionPhase") p.CollisionPhase = ReadInt16(value, where);
    else if (key == "Trail") {
      if (!value.is_array()) Fail(where + " must be an array of [X, Y] points");
      hasTrail = true;
      for (std::size_t k = 0; k < value.size(); ++k) {
        const json& point = value[k];
        const std::string pw = where + " point " + std::to_string(k);
        if (!point.is_array() || point.size() != 2) Fail(pw + " must be an [X, Y] pair");
        p.Trail.push_back({ReadSingle(point[0], pw), ReadSingle(point[1], pw)});
      }
    } else {
      // A misspelt field would otherwise silently read as 0.
      Fail(at + " has an unknown field \"" + key + "\"");
    }
  }
  return p;
}

}  // namespace

std::string DumpState(const app::RunState& st, const render::Canvas& window) {
  json particles = json::array();
  for (int i = 0; i <= st.W.S.ParticleMax; ++i) particles.push_back(ParticleJson(st.W.Particles[i]));
  json j{{"Settings", SettingsJson(st.Loaded)},
         {"ParticleMax", st.W.S.ParticleMax},
         {"FadeLevel", st.FadeLevel},
         {"TotalMass", Single(st.W.TotalMass)},
         {"BackColor", window.BackColor()},
         {"Running", st.Running},
         {"ScaleLeft", Single(window.ScaleLeft())},
         {"ScaleTop", Single(window.ScaleTop())},
         {"ScaleWidth", Single(window.ScaleWidth())},
         {"ScaleHeight", Single(window.ScaleHeight())},
         {"Particles", std::move(particles)}};
  return j.dump(1) + "\n";
}

std::vector<sim::Particle> ParsePopulation(const std::string& text, std::vector<bool>& hasTrail) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    // Not only syntax errors: a number beyond the double range (2E888) is refused by the
    // parser with an out_of_range error, which must not escape as a crash either.
    Fail(std::string("malformed JSON: ") + e.what());
  }
  const json* list = &doc;
  if (doc.is_object()) {
    auto it = doc.find("Particles");
    if (it == doc.end()) Fail("the object has no \"Particles\" array");
    list = &*it;
  }
  if (!list->is_array()) Fail("the population must be an array of particles");
  if (list->size() > 32768) Fail("a population holds at most 32768 particles");
  std::vector<sim::Particle> out;
  hasTrail.assign(list->size(), false);
  out.reserve(list->size());
  double totalMass = 0;
  for (std::size_t i = 0; i < list->size(); ++i) {
    bool has = false;
    out.push_back(ReadParticle((*list)[i], i, has));
    hasTrail[i] = has;
    totalMass += out.back().Mass;
  }
  // A spawned particle weighs less than 5 and merging keeps the sum, so no run holds more than
  // 32768 x 5 in all. Beyond that a merge would pause for Int(M) + 1 event pumps without end
  // (3.4e38 of them for the largest single) and the merged momenta would leave the single range.
  if (totalMass > MaxTotalMass) {
    Fail("the masses add up to " + std::to_string(totalMass) + ", more than the " +
         std::to_string(static_cast<int>(MaxTotalMass)) + " that 32768 spawned particles can weigh");
  }
  return out;
}

}  // namespace tools
