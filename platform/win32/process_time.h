#pragma once
// The processor time of the process, for the frame-rate counter.

namespace platform::win32 {

/// Processor time that the process has used, kernel and user, every thread together, in
/// seconds (0 if the system cannot tell).
double ProcessorSeconds();

}  // namespace platform::win32
