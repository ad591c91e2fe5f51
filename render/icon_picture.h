#pragma once
// Vornel's application icon: two particles whose trails spiral into one bright merged dot, and a
// third on its own orbit, on a dark rounded square. The scene is a description in code, painted
// with the saver's own canvas at a multiple of the icon's size and reduced to it, so that the
// dots, the trails and the square's edge come out smooth; the square's edge becomes the alpha
// channel. Standard C++ only: a build-time generator draws it on the build machine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

/// The sizes the icon is made in: the small and large icons of both desktops, the size of
/// Explorer's large views and of a dock.
inline constexpr std::array<int, 4> AppIconSides{16, 32, 48, 256};

/// A square image, rows top down, 4 bytes a pixel: red, green, blue and alpha (0 transparent,
/// 255 opaque), the colour not multiplied by the alpha.
struct IconImage {
  int Side = 0;
  std::vector<std::uint8_t> Rgba;
};

/// The icon drawn at side x side pixels (1 to 1024; other sizes than the four for a desktop
/// that asks for them).
IconImage DrawAppIcon(int side);

}  // namespace render
