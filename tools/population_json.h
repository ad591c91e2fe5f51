#pragma once
// The offscreen renderer's JSON: the dump of a run's state and the population file it reads.

#include <string>
#include <vector>

#include "app/run_cycle.h"
#include "platform/canvas.h"
#include "sim/particle.h"

namespace tools {

/// A problem with an input file, worded for a one-line message.
struct InputError {
  std::string Message;
};

/// The state after a frame as JSON text: the settings as loaded, the run state, the surface's
/// scale and every live particle with its trail. Singles are written so they read back to the
/// same bits.
std::string DumpState(const app::RunState& st, const platform::Canvas& window);

/// Parses a population: an array of particles, or an object whose "Particles" member is one (so
/// a dump can be read back). A missing field is 0 and a missing "Trail" is empty here (the
/// caller fills it to the run's length). Throws InputError naming the problem.
std::vector<sim::Particle> ParsePopulation(const std::string& text, std::vector<bool>& hasTrail);

}  // namespace tools
