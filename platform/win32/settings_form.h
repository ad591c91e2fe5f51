#pragma once
// Form2 on Win32: the settings dialog as native controls, laid out from the portable layout
// (twips to pixels at the system's dots per inch) in the "MS Sans Serif" 8.25-point font.

#include "platform/win32/windows_api.h"

#include <functional>
#include <string>

#include "platform/services.h"
#include "platform/win32/pointers.h"
#include "settings/dialog.h"

namespace platform::win32 {

/// Shows a message for the user over an owner window (the dialog while it is open).
using ShowMessage = std::function<void(HWND owner, const std::string& text)>;

/// Shows the dialog over the model and returns when it has closed. Save copies the controls
/// into the model and calls onSave: a message back is shown and the dialog stays open, nothing
/// back closes it. The close box closes it without saving; Enter and Escape do nothing. Throws
/// WindowError, having shown nothing, when the dialog or one of its controls cannot be made.
void RunSettingsForm(HINSTANCE instance, int dpi, settings::DialogModel& model, const SaveHandler& onSave,
                     const Pointers& pointers, const ShowMessage& showMessage);

}  // namespace platform::win32
