#pragma once
// The FLTK backend of the run-time services: the saver window, the message box and the settings
// dialog on X11, with the per-user instance lock and the local timer. No FLTK header here.

#include <memory>

#include "platform/services.h"

namespace platform {

/// The run time of the real program; SIGTERM and SIGINT end the process. App.PrevInstance is
/// decided at its first call and holds the instance lock for the life of the process (in a
/// host's window, that window's lock). The display is opened only when first needed.
std::unique_ptr<Services> MakeFltkServices(int argc, char** argv);

}  // namespace platform
