#pragma once
// XScreenSaver's description of the saver (vornel.xml), made from the table of options so that
// the panel's controls, ranges and defaults are the program's own.

#include <string>

namespace tools {

/// Every option as a control of XScreenSaver's settings panel, each at the table's default,
/// which XScreenSaver leaves off the command line.
std::string XScreenSaverXml();

}  // namespace tools
