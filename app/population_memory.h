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

/// Memory kept free for the rest of the program besides its window (the toolkit and its
/// libraries, the stacks, the gravity step's columns, the merge grid and the drawing's dot
/// lists), when the population is sized against what the machine can give.
// About three times what the saver was measured to hold besides its population, canvas and
// image (docs/performance.md).
inline constexpr std::uint64_t ProgramReserve = 48ull << 20;

/// Bytes that a saver window of this size in pixels takes: its canvas, and the 32-bit image
/// that the backend shows it through (the X image, the Windows bitmap), 4 bytes a pixel each.
/// The canvas's tile bookkeeping, under 1 % of that, is left to the program's reserve.
std::uint64_t WindowBytes(int pixelWidth, int pixelHeight);

/// True when a population of `needed` bytes and `reserve` bytes fit in `available` bytes.
bool PopulationFits(std::uint64_t needed, std::uint64_t available, std::uint64_t reserve);

/// The message that refuses a population. With figures (needed, available) when they are
/// known; an allocation that failed outright has none.
std::string NotEnoughMemoryMessage(const settings::Settings& s, std::uint64_t needed = 0,
                                   std::uint64_t available = 0);

}  // namespace app
