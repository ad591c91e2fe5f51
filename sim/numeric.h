#pragma once
// The number rules that every step of the saver is written in. Each line of the simulation,
// the renderer and the dialog reads like the rule it implements: a value stored as a single is
// Sng(...) of a double expression; a conversion to 16 or 32 bits rounds to nearest, ties to even.
//
// These rely on the default floating-point environment (round to nearest) and on SSE2 double
// arithmetic (FLT_EVAL_METHOD 0), which x86-64 and every other target we build for use.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace sim {

/// Rounds a double to the nearest single (ties to even), as storing into a Single does.
inline float Sng(double x) { return static_cast<float>(x); }

/// Rounds to the nearest whole number with ties to even (2.5 -> 2, 3.5 -> 4); Round(x, 0).
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

/// Conversion to a 16-bit integer, ties to even; nothing when the rounded value does not fit
/// (or x is NaN), where the original run time would raise an overflow.
inline std::optional<std::int16_t> TryCInt(double x) {
  const double r = RoundHalfEven(x);
  if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

/// Conversion to a 16-bit integer, ties to even, saturating at the range ends (NaN gives 0).
/// Used where the value is a mean of 16-bit values and so cannot leave the range in practice,
/// but an unforeseen input must not turn into undefined behaviour.
inline std::int16_t CIntSat(double x) {
  if (std::isnan(x)) return 0;
  const double r = RoundHalfEven(x);
  if (r <= -32768.0) return std::numeric_limits<std::int16_t>::min();
  if (r >= 32767.0) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(r);
}

/// Conversion to a 32-bit integer, ties to even; nothing when it does not fit.
inline std::optional<std::int32_t> TryCLng(double x) {
  const double r = RoundHalfEven(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

/// Conversion to a 32-bit integer, ties to even, saturating at the range ends (NaN gives 0).
/// Used where a value that cannot occur in ordinary runs (a stretched view wider than 2^31
/// units) must not end the saver.
inline std::int32_t CLngSat(double x) {
  if (std::isnan(x)) return 0;
  const double r = RoundHalfEven(x);
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

/// Int: the floor.
inline double Int(double x) { return std::floor(x); }

/// Sgn: -1, 0 or 1 (0 for NaN).
inline int Sgn(double x) { return (x > 0) - (x < 0); }

/// True when x fits in a single: finite after rounding to single precision.
inline bool FitsSingle(double x) { return std::isfinite(static_cast<float>(x)); }

/// The value of pi that the system uses for radii (not the full-precision constant).
inline constexpr double Pi = 3.14159265358979;

/// Flags: True is -1, False is 0.
inline constexpr std::int16_t True = -1;
inline constexpr std::int16_t False = 0;

}  // namespace sim
