#pragma once
// How much memory a run's population takes, and whether the machine can give it: a hand-edited
// settings file may ask for 32768 particles with trails of 32768 points, about 8.6 GB.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "sim/particle.h"

namespace app {

/// Bytes that spawning the population of these settings allocates: every record, and every
/// trail as one heap block with the allocator's bookkeeping.
std::uint64_t PopulationBytes(const settings::Settings& s);

/// Bytes that a population now holds (what freeing it gives back).
std::uint64_t HeldBytes(const std::vector<sim::Particle>& particles);

/// Memory kept free for the rest of the program (the window's image, the toolkit, the stack)
/// when the population is sized against what the machine can give.
inline constexpr std::uint64_t MemoryReserve = 64ull << 20;

/// True when a population of `needed` bytes and the reserve fit in `available` bytes.
bool PopulationFits(std::uint64_t needed, std::uint64_t available);

/// The message that refuses a population. With figures (needed, available) when they are
/// known; an allocation that failed outright has none.
std::string NotEnoughMemoryMessage(const settings::Settings& s, std::uint64_t needed = 0,
                                   std::uint64_t available = 0);

}  // namespace app
