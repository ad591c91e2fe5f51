#pragma once
// The uniform generator behind Randomize and Rnd, shared by every backend so that a seed gives
// the same population everywhere.

#include <cstdint>
#include <random>

namespace core {

/// A uniform random sequence: the run time's Rnd.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  /// Next value of a uniform sequence, 0 <= r < 1, single precision.
  virtual float Rnd() = 0;
};

/// Mersenne Twister (bit-exact across standard libraries) seeded from the seed's bits.
class UniformRandom {
 public:
  UniformRandom() { Seed(0.0f); }
  /// Seeds from a single-precision value (Randomize Timer) and an optional extra word.
  void Seed(float seed, std::uint64_t extra = 0);
  /// Next value in [0, 1) with 24 random bits: every value is an exact single.
  float Next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

 private:
  std::mt19937 engine_;
};

/// Rnd from a fixed seed, for the simulation's tests and benchmarks.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(float seed) { generator_.Seed(seed); }
  float Rnd() override { return generator_.Next(); }

 private:
  UniformRandom generator_;
};

}  // namespace core
