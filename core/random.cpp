/*
 * Spreads the seed and the extra word over the engine's whole state.
 */
#include "core/random.h"

#include <bit>

namespace core {

void UniformRandom::Seed(float seed, std::uint64_t extra) {
  // Converting the value instead would turn 0.25 and 0.75 both into 0.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(seed);
  std::seed_seq seq{bits, static_cast<std::uint32_t>(extra), static_cast<std::uint32_t>(extra >> 32)};
  engine_.seed(seq);
}

}  // namespace core
