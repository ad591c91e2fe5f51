#include "app/population_memory.h"

#include <algorithm>
#include <cstdio>

#include "render/canvas.h"
#include "sim/spawn.h"

namespace app {
namespace {

// What the allocator adds to each heap block (its header and alignment), about two words.
constexpr std::uint64_t BlockOverhead = 16;

// Decimal units, as a machine's memory is usually quoted; one decimal from a gigabyte on.
std::string FormatBytes(std::uint64_t bytes) {
  char text[32];
  const double value = static_cast<double>(bytes);
  if (value >= 1e9) std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
  else std::snprintf(text, sizeof text, "%.0f MB", value / 1e6);
  return text;
}

}  // namespace

std::uint64_t PopulationBytes(const settings::Settings& s) {
  // At most 32768 x (32768 x 8 + a record), far inside 64 bits.
  const std::uint64_t count = sim::PopulationSize(s.ParticleMax);
  const std::uint64_t points = sim::TrailLength(s.TailMax);
  const std::uint64_t trail = points == 0 ? 0 : points * sizeof(sim::TrailPoint) + BlockOverhead;
  return count * sizeof(sim::Particle) + BlockOverhead + count * trail;
}

std::uint64_t HeldBytes(const std::vector<sim::Particle>& particles) {
  std::uint64_t bytes = particles.capacity() * sizeof(sim::Particle);
  for (const sim::Particle& p : particles) {
    if (p.Trail.capacity() != 0) bytes += p.Trail.capacity() * sizeof(sim::TrailPoint) + BlockOverhead;
  }
  return bytes;
}

std::uint64_t WindowBytes(int pixelWidth, int pixelHeight) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(pixelWidth, 0)) *
                               static_cast<std::uint64_t>(std::max(pixelHeight, 0));
  return pixels * (sizeof(render::Colour) + 4);
}

bool PopulationFits(std::uint64_t needed, std::uint64_t available, std::uint64_t reserve) {
  // Written as a subtraction: "the largest value" (a backend that cannot tell) must not wrap.
  return available >= reserve && needed <= available - reserve;
}

std::string NotEnoughMemoryMessage(const settings::Settings& s, std::uint64_t needed,
                                   std::uint64_t available) {
  // Short lines: a message box is as wide as its longest line.
  std::string text = "Not enough memory for " + std::to_string(sim::PopulationSize(s.ParticleMax)) +
                     " particles with trails of " + std::to_string(sim::TrailLength(s.TailMax)) +
                     " points";
  if (needed != 0) {
    text += ":\nthey need " + FormatBytes(needed) + " and the computer can give " +
            FormatBytes(available);
  }
  text += ".\nLower the number of particles or the tail length in the settings.";
  return text;
}

}  // namespace app
