#pragma once
// How many processors this process may use on Windows.

namespace platform::win32 {

/// The processors in the process's affinity mask (start /affinity, a job's limit); 0 when the
/// system cannot tell.
int Processors();

}  // namespace platform::win32
