#pragma once
// The eleven settings: the record that the settings file holds and that every part of the
// saver reads, passed down from the state its owner keeps. Flags hold -1 (True) or 0 (False), but any 16-bit value
// read from the file reaches the consumers unchanged.

#include <cstdint>

namespace settings {

/// The settings record, in file order (offset 0, 2, ..., 20).
struct Settings {
  std::int16_t ParticleMax = 0;      ///< highest particle index; a run spawns ParticleMax + 1
  std::int16_t TailMax = 0;          ///< highest trail index; trails hold TailMax + 1 points
  std::int16_t WrapScreen = 0;       ///< flag: leave one edge, re-enter at the opposite one
  std::int16_t Collisions = 0;       ///< flag: merging and the end-of-run check run
  std::int16_t Bounce = 0;           ///< flag: bounce off the edges
  std::int16_t TailTrail = 0;        ///< flag: trails are recorded (only when -1) and drawn
  std::int16_t CenterCamera = 0;     ///< flag: the view follows the mass-weighted centre
  std::int16_t StretchToFit = 0;     ///< flag: the view is stretched to hold every particle
  std::int16_t CollisionPhases = 0;  ///< number of collision classes
  std::int16_t GravityPhases = 0;    ///< number of gravity classes
  std::int16_t LineUp = 0;           ///< line-up rule of gravity when non-zero

  friend bool operator==(const Settings&, const Settings&) = default;
};

/// Size of the settings file's record in bytes.
inline constexpr int SettingsFileSize = 22;

}  // namespace settings
