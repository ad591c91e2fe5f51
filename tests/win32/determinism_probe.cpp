// vornel-probe: the whole program (Main, the run cycle, the renderer, the canvas) on the
// headless backend from a fixed seed, printing hashes of the canvas and of the simulation's
// state as it goes. Built for Linux and for Windows: the two builds must print the same lines.
//
// usage: vornel-probe SETTINGS_FILE FRAMES WIDTH HEIGHT SEED V0 ... V10
// The eleven values are written to SETTINGS_FILE first, in the settings file's field order.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fnv_hash.h"
#include "app/main.h"
#include "platform/headless/headless_services.h"
#include "settings/settings_file.h"

namespace {

using testsupport::Hash;

long Number(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 17) {
    std::fprintf(stderr, "usage: vornel-probe SETTINGS_FILE FRAMES WIDTH HEIGHT SEED V0 ... V10\n");
    return 2;
  }
  const std::string path = argv[1];
  const long frames = Number(argv[2]);
  settings::Settings s;
  std::int16_t* fields[] = {&s.ParticleMax,  &s.TailMax,      &s.WrapScreen,      &s.Collisions,
                            &s.Bounce,       &s.TailTrail,    &s.CenterCamera,    &s.StretchToFit,
                            &s.CollisionPhases, &s.GravityPhases, &s.LineUp};
  for (int i = 0; i < 11; ++i) *fields[i] = static_cast<std::int16_t>(Number(argv[6 + i]));
  if (auto error = settings::WriteSettings(path, s)) {
    std::fprintf(stderr, "%s\n", error->Message.c_str());
    return 1;
  }

  platform::HeadlessServices::Options ho;
  ho.Width = static_cast<int>(Number(argv[3]));
  ho.Height = static_cast<int>(Number(argv[4]));
  ho.Seed = static_cast<std::uint64_t>(Number(argv[5]));
  ho.Command = "/s";
  platform::HeadlessServices rt(ho);

  app::MainOptions mo;
  mo.SettingsPath = path;
  long frame = 0;
  int runs = 0;
  Hash state;
  mo.AfterSpawn = [&](app::RunState&) { ++runs; };
  mo.AfterFrame = [&](app::RunState& st, render::Canvas& window) {
    ++frame;
    Hash canvas;
    for (const render::Colour c : window.Pixels()) canvas.Add(c, 4);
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
    if (frame % 100 == 0 || frame == frames) {
      std::printf("frame %ld run %d particles %d canvas %016llx state %016llx\n", frame, runs,
                  st.W.S.ParticleMax + 1, static_cast<unsigned long long>(canvas.Value()),
                  static_cast<unsigned long long>(state.Value()));
    }
    if (frame >= frames) rt.End(0);
  };
  try {
    app::Main(rt, mo);
  } catch (const platform::ProgramEnded& ended) {
    std::fflush(stdout);
    return ended.Status;
  }
}
