#pragma once
// The whole program (Main, the run cycle, the camera, the renderer, the canvas) on the headless
// backend from a fixed seed, with hashes of the canvas and of the state as it goes: the
// fingerprint that a build on another processor or system must reproduce bit for bit. Shared
// by the recorded cases of the unit tests and by vornel-probe, which prints the same lines on
// Linux, under Wine and under emulation for the comparison of the three.

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fnv_hash.h"
#include "app/main.h"
#include "platform/headless/headless_services.h"
#include "settings/settings_file.h"

namespace testsupport {

/// One seeded run: its length, the window's size, the seed and the eleven settings fields in
/// the file's order (ParticleMax, TailMax, WrapScreen, Collisions, Bounce, TailTrail,
/// CenterCamera, StretchToFit, CollisionPhases, GravityPhases, LineUp).
struct ProgramCase {
  const char* Name;
  long Frames;
  int Width;
  int Height;
  std::uint64_t Seed;
  std::array<std::int16_t, 11> Fields;
  void (*Reshape)(app::RunState&) = nullptr;  ///< changes each spawned population, if set
};

/// Particles placed far beyond the window, where their pixel positions leave the 32-bit
/// range (a conversion there is undefined in C++, and x86-64 and AArch64 give different
/// integers), with trails reaching back in, and a heavy one whose dot is wider than the
/// canvas's table of rows. TotalMass follows, as spawning would have summed it.
inline void PlaceFarOffAndHeavy(app::RunState& st) {
  sim::World& w = st.W;
  const float places[][2] = {{3e9f, -3e9f}, {-2147483648.0f, 1e9f}, {16777216.0f, 16777218.0f},
                             {-1e15f, 5.0f}, {70000.0f, -65537.0f}};
  for (std::size_t k = 0; k < std::size(places) && 3 * k <= static_cast<std::size_t>(w.S.ParticleMax); ++k) {
    sim::Particle& p = w.Particles[3 * k];
    p.X = places[k][0];
    p.Y = places[k][1];
    p.VX = -127.0f;
    p.VY = 99.0f;
    for (std::size_t t = 0; t < p.Trail.size(); t += 2) p.Trail[t] = {places[k][1], places[k][0]};
  }
  if (w.S.ParticleMax >= 1) w.Particles[1].Mass = 4000.0f;
  w.TotalMass = 0;
  for (int k = 0; k <= w.S.ParticleMax; ++k) {
    w.TotalMass = static_cast<float>(static_cast<double>(w.TotalMass) + w.Particles[static_cast<std::size_t>(k)].Mass);
  }
}

/// The fingerprint after one frame: the canvas's pixels of that frame, and every frame's state
/// up to it.
struct ProgramHashes {
  long Frame = 0;
  int Run = 0;
  int Particles = 0;
  std::uint64_t Canvas = 0;
  std::uint64_t State = 0;
  bool operator==(const ProgramHashes&) const = default;
};

/// The line that vornel-probe prints for one fingerprint.
inline std::string Line(const ProgramHashes& h) {
  char text[160];
  std::snprintf(text, sizeof text, "frame %ld run %d particles %d canvas %016llx state %016llx", h.Frame,
                h.Run, h.Particles, static_cast<unsigned long long>(h.Canvas),
                static_cast<unsigned long long>(h.State));
  return text;
}

/// The cases that every build is compared on. The first merges down to one particle,
/// brightens, fades and starts a second run; the next four keep to the surface in each of its
/// modes; then the flights far beyond it (no edge, the stretched view, the centre camera, each
/// with gravity phases that push apart), the combinations only an edited settings file holds,
/// and fields at the ends of their 16-bit range.
inline constexpr ProgramCase ProgramCases[] = {
    {"MergeToOneAndRestart", 2000, 200, 150, 7, {19, 2, -1, -1, 0, -1, 0, 0, 1, 1, 1}},
    {"WrapTrails", 300, 640, 480, 5, {199, 5, -1, -1, 0, -1, 0, 0, 2, 2, 0}},
    {"BounceLineUp", 300, 640, 480, 11, {149, 3, 0, -1, -1, -1, 0, 0, 1, 1, 1}},
    {"CentreCamera", 300, 800, 600, 13, {99, 0, 0, -1, 0, 0, -1, 0, 3, 3, 0}},
    {"StretchToFit", 300, 640, 480, 17, {79, 7, 0, 0, 0, -1, 0, -1, 1, 2, 0}},
    {"FreeEdgesFarOff", 3000, 320, 240, 23, {39, 4, 0, 0, 0, -1, 0, 0, 1, 3, 0}},
    {"StretchToFitFarOff", 3000, 320, 240, 29, {39, 4, 0, 0, 0, -1, 0, -1, 1, 3, 0}},
    {"CentreCameraFarOff", 2000, 320, 240, 31, {39, 4, 0, -1, 0, -1, -1, 0, 2, 3, 0}},
    {"CentreAndStretchTrailOne", 300, 640, 480, 37, {49, 5, 0, -1, 0, 1, -1, -1, 2, 2, 0}},
    {"FieldEnds", 200, 320, 240, 41, {29, -5, 0, -1, 0, -1, 0, 0, -32768, 32767, 1}},
    {"PlacedFarOffFreeEdges", 300, 320, 240, 43, {29, 6, 0, 0, 0, -1, 0, 0, 1, 2, 0}, PlaceFarOffAndHeavy},
    {"PlacedFarOffStretchToFit", 300, 320, 240, 47, {29, 6, 0, 0, 0, -1, 0, -1, 1, 2, 0}, PlaceFarOffAndHeavy},
    {"PlacedFarOffCentreCamera", 300, 320, 240, 53, {29, 6, 0, 0, 0, -1, -1, 0, 1, 2, 0}, PlaceFarOffAndHeavy},
    {"PlacedFarOffWrapLineUp", 300, 320, 240, 59, {29, 6, -1, 0, 0, -1, 0, 0, 1, 1, -1}, PlaceFarOffAndHeavy},
    {"PlacedFarOffBounce", 300, 320, 240, 61, {29, 6, 0, 0, -1, -1, 0, 0, 1, 1, 0}, PlaceFarOffAndHeavy},
};

/// Runs one case with its settings written to settingsPath (reshape, if set, changes each
/// spawned population); the fingerprint every `every`
/// frames and after the last. Returns false, with the reason in error, when the settings
/// cannot be written or the program ends by itself before the last frame.
inline bool RunProgramCase(const std::string& settingsPath, long frames, int width, int height,
                           std::uint64_t seed, const std::array<std::int16_t, 11>& fields,
                           void (*reshape)(app::RunState&), long every,
                           std::vector<ProgramHashes>& out, std::string& error) {
  settings::Settings s;
  std::int16_t* targets[] = {&s.ParticleMax,     &s.TailMax,       &s.WrapScreen,   &s.Collisions,
                             &s.Bounce,          &s.TailTrail,     &s.CenterCamera, &s.StretchToFit,
                             &s.CollisionPhases, &s.GravityPhases, &s.LineUp};
  for (std::size_t i = 0; i < fields.size(); ++i) *targets[i] = fields[i];
  if (auto failure = settings::WriteSettings(settingsPath, s)) {
    error = failure->Message;
    return false;
  }

  platform::HeadlessServices::Options ho;
  ho.Width = width;
  ho.Height = height;
  ho.Seed = seed;
  ho.Command = "/s";
  platform::HeadlessServices rt(ho);

  app::MainOptions mo;
  mo.SettingsPath = settingsPath;
  long frame = 0;
  int runs = 0;
  Hash state;
  mo.AfterSpawn = [&](app::RunState& st) {
    ++runs;
    if (reshape != nullptr) reshape(st);
  };
  mo.AfterFrame = [&](app::RunState& st, render::Canvas& window) {
    ++frame;
    state.Add(st.W.S.ParticleMax);
    state.Add(st.FadeLevel);
    state.Add(st.W.TotalMass);
    for (float f : {st.Cam.CenterX, st.Cam.CenterY, st.Cam.MinX, st.Cam.MaxX, st.Cam.MinY, st.Cam.MaxY,
                    window.ScaleLeft(), window.ScaleTop(), window.ScaleWidth(), window.ScaleHeight()})
      state.Add(f);
    for (int k = 0; k <= st.W.S.ParticleMax; ++k) {
      const sim::Particle& p = st.W.Particles[static_cast<std::size_t>(k)];
      for (float f : {p.X, p.Y, p.AX, p.AY, p.VX, p.VY, p.Mass}) state.Add(f);
      for (std::int16_t i : {p.Red, p.Green, p.Blue, p.GravityPhase, p.CollisionPhase}) state.Add(i);
      for (const sim::TrailPoint& t : p.Trail) {
        state.Add(t.X);
        state.Add(t.Y);
      }
    }
    if (frame % every == 0 || frame == frames) {
      // Only the frames reported: hashing every pixel of every frame would be most of the time.
      Hash canvas;
      for (const render::Colour c : window.Pixels()) canvas.Add(c, 4);
      out.push_back({frame, runs, st.W.S.ParticleMax + 1, canvas.Value(), state.Value()});
    }
    if (frame >= frames) rt.End(0);
  };
  try {
    app::Main(rt, mo);
  } catch (const platform::ProgramEnded& ended) {
    if (ended.Status == 0 && frame == frames) return true;
    error = "the program ended with status " + std::to_string(ended.Status) + " after frame " +
            std::to_string(frame);
    return false;
  }
  error = "Main returned";
  return false;
}

}  // namespace testsupport
