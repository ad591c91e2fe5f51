#pragma once
// How a frame shares out the threads of its pool: the saver's frames wait for the clock, an
// offscreen tool's follow one another at once.

namespace core {

/// Which of a pool's threads a frame's stages take.
enum class ThreadUse {
  /// No more threads than the work keeps busy, and the next frame's gravity computed during
  /// the paced wait: the frame waits for the clock anyway, so a faster one only costs more
  /// processor time (the saver).
  Paced,
  /// Every thread of the pool for work worth sharing, and nothing computed ahead, as no wait
  /// hides it: the user waits for the frames, so the wall time is what counts (the offscreen
  /// renderer, the soak).
  Fastest,
};

}  // namespace core
