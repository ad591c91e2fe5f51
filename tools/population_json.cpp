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

std::int16_t ReadInt16(const json& v, const std::string& where) {
  if (!v.is_number_integer()) Fail(where + " must be a whole number");
  const auto i = v.get<std::int64_t>();
  if (i < -32768 || i > 32767) Fail(where + " must lie within -32768..32767");
  return static_cast<std::int16_t>(i);
}

sim::Particle ReadParticle(const json& j, std::size_t index, bool& hasTrail) {
  const std::string at = "particle " + std::to_string(index);
  if (!j.is_object()) Fail(at + " must be an object");
  sim::Particle p;
  hasTrail = false;
  for (const auto& [key, value] : j.items()) {
    const std::string where = at + " field " + key;
    if (key == "X") p.X = ReadSingle(value, where);
    else if (key == "Y") p.Y = ReadSingle(value, where);
    else if (key == "AX") p.AX = ReadSingle(value, where);
    else if (key == "AY") p.AY = ReadSingle(value, where);
    else if (key == "VX") p.VX = ReadSingle(value, where);
    else if (key == "VY") p.VY = ReadSingle(value, where);
    else if (key == "Mass") p.Mass = ReadSingle(value, where);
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

std::string DumpState(const app::RunState& st, const platform::Canvas& window) {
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
  } catch (const json::parse_error& e) {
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
  for (std::size_t i = 0; i < list->size(); ++i) {
    bool has = false;
    out.push_back(ReadParticle((*list)[i], i, has));
    hasTrail[i] = has;
  }
  return out;
}

}  // namespace tools
