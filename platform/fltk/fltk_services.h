#pragma once
// The FLTK backend of the run-time services: the saver window, the message box and the settings
// dialog on X11, with the per-user instance lock and the local timer. No FLTK header here.

#include <memory>

#include "platform/services.h"

namespace platform {

/// The run time of the real program. It decides App.PrevInstance at once (taking the instance
/// lock for the life of the process; in a host's window the lock is that window's, and it waits
/// up to a second for a saver that the host is ending there) and makes SIGTERM and SIGINT end
/// the process; the display is opened only when a window, the screen or the pointer is first
/// needed, or at once when a host's window has to be named.
std::unique_ptr<Services> MakeFltkServices(int argc, char** argv);

}  // namespace platform
