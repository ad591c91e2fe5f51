#pragma once
// The offscreen renderer's JSON: the dump of a run's state and the population file it reads.

#include <string>
#include <vector>

#include "app/run_cycle.h"
#include "render/canvas.h"
#include "sim/particle.h"

namespace tools {

/// A problem with an input file, worded for a one-line message.
struct InputError {
  std::string Message;
};

/// The state after a frame as JSON text: the settings as loaded, the run state, the surface's
/// scale and every live particle with its trail. Singles are written so they read back to the
/// same bits.
std::string DumpState(const app::RunState& st, const render::Canvas& window);

/// The most that a population can weigh: 32768 spawned particles of mass below 5 each.
inline constexpr double MaxTotalMass = 32768.0 * 5;

/// The farthest from the origin that a position may lie. A run moves a particle by at most a
/// fifteenth of the view per frame; even a view that follows particles repelled at full
/// strength grows by some 10^4 units a frame, so a year of frames at 100 a second stays below
/// 10^14.
inline constexpr double MaxCoordinate = 1e15;

/// Parses a population: an array of particles, or an object whose "Particles" member is one (so
/// a dump can be read back). A missing field is 0 and a missing "Trail" is empty here (the
/// caller fills it to the run's length). Masses must not be negative and must add up to at
/// most MaxTotalMass, and positions lie within MaxCoordinate, as in every run. Throws
/// InputError naming the problem.
std::vector<sim::Particle> ParsePopulation(const std::string& text, std::vector<bool>& hasTrail);

}  // namespace tools
