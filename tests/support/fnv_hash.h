#pragma once
// FNV-1a over the bit patterns of the values fed to it: the fingerprint that the determinism
// checks compare across runs, optimisation levels and platforms.

#include <bit>
#include <cstdint>

namespace testsupport {

class Hash {
 public:
  void Add(std::uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      value_ ^= (v >> (8 * k)) & 0xff;
      value_ *= 0x100000001b3ULL;
    }
  }
  void Add(float f) { Add(std::bit_cast<std::uint32_t>(f), 4); }
  void Add(std::int16_t i) { Add(static_cast<std::uint16_t>(i), 2); }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace testsupport
