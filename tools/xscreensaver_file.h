#pragma once
// The "programs:" list of XScreenSaver's per-user settings file (~/.xscreensaver), as text: a
// hack added to it, or chosen as the one to run, and every other line kept as it was.

#include <optional>
#include <string>
#include <string_view>

namespace tools {

/// The command every hack line of Vornel runs.
inline constexpr std::string_view XScreenSaverCommand = "vornel --root";

/// What AddToPrograms did.
struct ProgramsEdit {
  std::string Text;      ///< the file's new text (the old one when nothing was to be done)
  bool Changed = false;  ///< false: Vornel was listed already (perhaps disabled with "-")
};

/// Adds "vornel --root" as the first hack of the "programs:" resource of a ~/.xscreensaver
/// text, unless a hack whose program is vornel is there already. A text without the resource
/// gets it, made from the "*programs:" resource of XScreenSaver's own defaults (the
/// app-defaults file's text, defaults); nothing when that text has none either.
std::optional<ProgramsEdit> AddToPrograms(std::string_view text, std::string_view defaults);

/// Where Vornel's entry is in the "programs:" list of a ~/.xscreensaver text, counted from 0 as
/// XScreenSaver counts its "selected:" hack: every entry, the disabled ("-") ones too; nothing
/// when the list is missing or runs no vornel.
std::optional<int> VornelIndex(std::string_view text);

/// Makes Vornel the one hack XScreenSaver runs: "mode: one" and "selected:" its index, each
/// set where the text has it (every time it has it) and otherwise added before the list; every
/// other line kept. Nothing when the list does not run vornel.
std::optional<ProgramsEdit> SelectVornel(std::string_view text);

}  // namespace tools
