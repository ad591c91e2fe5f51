#pragma once
// MsgBox on FLTK: a modal box titled "Vornel" with one OK button and no icon.

#include <string>
#include <string_view>

namespace platform::fltk {

/// The text as an FLTK label shows it literally: '@' starts a symbol there, so it is doubled.
std::string LiteralLabel(std::string_view text);

/// Shows the box and returns once it is closed (OK clicked, Return, Escape or the close box).
void ShowMessageBox(const std::string& text);

}  // namespace platform::fltk
