#pragma once
// Small fakes and builders shared by the simulation tests.

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iomanip>
#include <vector>

#include "platform/services.h"
#include "sim/particle.h"

namespace sim::test {

/// A random source that hands out a fixed script of values and fails the test if more are
/// asked for. An optional hook runs before each draw is returned (with the draw's index).
class ScriptedRandom : public core::RandomSource {
 public:
  explicit ScriptedRandom(std::vector<float> script) : script_(std::move(script)) {}
  float Rnd() override {
    if (onDraw) onDraw(next_);
    if (next_ >= script_.size()) {
      ADD_FAILURE() << "random script exhausted after " << script_.size() << " draws";
      return 0;
    }
    return script_[next_++];
  }
  std::size_t Draws() const { return next_; }
  std::function<void(std::size_t)> onDraw;

 private:
  std::vector<float> script_;
  std::size_t next_ = 0;
};

/// An event pump that counts its calls and can run a probe inside each one.
class CountingPump : public platform::EventPump {
 public:
  void DoEvents() override {
    ++count;
    if (probe) probe();
  }
  int count = 0;
  std::function<void()> probe;
};

/// One particle as a test writes it: position, velocity, mass, the rest zero or given.
struct P {
  float X = 0, Y = 0, VX = 0, VY = 0, Mass = 0;
  std::int16_t Phase = 1;
};

/// A world whose live particles are the given ones, every trail TailMax + 1 points long.
inline World MakeWorld(std::initializer_list<P> particles, std::int16_t tailMax = 0) {
  World w;
  w.S.TailMax = tailMax;
  w.S.ParticleMax = static_cast<std::int16_t>(particles.size()) - 1;
  for (const P& q : particles) {
    Particle p;
    p.X = q.X;
    p.Y = q.Y;
    p.VX = q.VX;
    p.VY = q.VY;
    p.Mass = q.Mass;
    p.Red = p.Green = p.Blue = 128;
    p.CollisionPhase = p.GravityPhase = q.Phase;
    p.Trail.assign(tailMax < 0 ? 0 : static_cast<std::size_t>(tailMax) + 1, TrailPoint{});
    w.Particles.push_back(p);
  }
  return w;
}

/// The bits of a single, for comparisons that must be exact to the last bit (and tell -0 apart).
inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace sim::test

/// Compares two singles bit for bit, printing both values on failure.
#define EXPECT_SAME_FLOAT(expected, actual)                                              \
  EXPECT_EQ(::sim::test::Bits(expected), ::sim::test::Bits(actual))                      \
      << std::setprecision(9) << "expected " << (expected) << ", got " << (actual)
