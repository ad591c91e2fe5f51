#pragma once
// Writes the canvas as an 8-bit RGB PNG.

#include <optional>
#include <string>

#include "platform/canvas.h"

namespace tools {

/// Writes the canvas to path (through a temporary file renamed into place, so a failure leaves
/// no half-written image). Returns an error message on failure.
std::optional<std::string> WritePng(const platform::Canvas& canvas, const std::string& path);

}  // namespace tools
