// The offscreen renderer's population loader on any text: it either names the problem
// (InputError, nothing else escapes) or gives particles whose dump reads back bit for bit.

#include <bit>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "tools/population_json.h"

namespace {

// Equal bits, not equal values: 0 and -0 differ here though == calls them equal, and a NaN matches
// a NaN of the same bits though == never does.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool SameBits(const sim::Particle& a, const sim::Particle& b) {
  if (!(SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.AX, b.AX) && SameBits(a.AY, b.AY) &&
        SameBits(a.VX, b.VX) && SameBits(a.VY, b.VY) && SameBits(a.Mass, b.Mass) && a.Red == b.Red &&
        a.Green == b.Green && a.Blue == b.Blue && a.GravityPhase == b.GravityPhase &&
        a.CollisionPhase == b.CollisionPhase && a.Trail.size() == b.Trail.size())) {
    return false;
  }
  // The sizes were found equal above, so k stays within both trails.
  for (std::size_t k = 0; k < a.Trail.size(); ++k) {
    if (!SameBits(a.Trail[k].X, b.Trail[k].X) || !SameBits(a.Trail[k].Y, b.Trail[k].Y)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sim::Particle> particles;
  std::vector<bool> hasTrail;
  try {
    // Only InputError is caught below; an exception of another type leaves this function and ends
    // the run as a failure.
    particles = tools::ParsePopulation(text, hasTrail);
  } catch (const tools::InputError& e) {
    fuzz::Require(!e.Message.empty(), "a refused population has no message");
    return 0;
  }
  fuzz::Require(hasTrail.size() == particles.size(), "one trail mark per particle");
  for (std::size_t i = 0; i < particles.size(); ++i) {
    fuzz::Require(hasTrail[i] || particles[i].Trail.empty(), "a particle without a Trail field has points");
  }

  app::RunState st;
  st.W.Particles = particles;
  // The highest index, not the count: three particles give 2. The size becomes an int before the
  // subtraction, so an empty population gives -1.
  st.W.S.ParticleMax = static_cast<std::int16_t>(static_cast<int>(particles.size()) - 1);
  render::Canvas window(2, 2);
  std::vector<bool> again;
  std::vector<sim::Particle> back;
  try {
    back = tools::ParsePopulation(tools::DumpState(st, window), again);
  } catch (const tools::InputError& e) {
    fuzz::Require(false, "the dump of an accepted population was refused: " + e.Message);
  }
  // This has to come before the loop, which indexes particles by the size of back.
  fuzz::Require(back.size() == particles.size(), "the dump read back another number of particles");
  for (std::size_t i = 0; i < back.size(); ++i) {
    // Required even where hasTrail[i] was false: the dump must write a Trail field for each
    // particle, including one with no points.
    fuzz::Require(again[i], "the dump lost a trail");
    fuzz::Require(SameBits(back[i], particles[i]), "particle " + std::to_string(i) + " did not read back bit for bit");
  }
  return 0;
}
