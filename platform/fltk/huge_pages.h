#pragma once
// Asks Linux to back a large buffer with huge pages where it can.

#include <cstddef>

#include "render/canvas.h"

namespace platform::fltk {

/// Drawing a frame writes dots all over the canvas: with 4 KB pages that is a translation miss
/// for nearly every dot, with 2 MB pages a handful. Backs the whole 2 MB pages inside the
/// buffer with huge pages now, if the kernel can; otherwise (an older kernel, huge pages
/// switched off, no memory for them) changes nothing. Only speed depends on it.
void AdviseHugePages(const void* data, std::size_t bytes);

/// Resizes the canvas (clearing it) and advises huge pages for its new memory: what every
/// window of this backend does when it takes its size.
void ResizeCanvas(render::Canvas& canvas, int width, int height);

/// Kilobytes of the buffer's memory that are now in huge pages (for the tests), -1 when the
/// process's memory map cannot be read.
long HugePageKilobytes(const void* data, std::size_t bytes);

}  // namespace platform::fltk
