#pragma once
// Who the process runs as, for the tools that write a user's own files.

namespace platform::fltk {

/// Whether the process runs with root's rights (its effective user is 0).
bool RunsAsRoot();

}  // namespace platform::fltk
