#pragma once
// Writes the canvas as an 8-bit RGB PNG, and an image with alpha as an 8-bit RGBA one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace tools {

/// Writes the canvas to path (through a temporary file renamed into place, so a failure leaves
/// no half-written image). Returns an error message on failure.
std::optional<std::string> WritePng(const render::Canvas& canvas, const std::string& path);

/// Writes width x height pixels, rows top down, 4 bytes each (red, green, blue, alpha), the same
/// way.
std::optional<std::string> WriteRgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba,
                                        const std::string& path);

}  // namespace tools
