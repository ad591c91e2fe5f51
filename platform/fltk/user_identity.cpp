/*
 * Tests the effective user id, so a setuid-root program also counts.
 */
#include "platform/fltk/user_identity.h"

#include <unistd.h>

namespace platform::fltk {

bool RunsAsRoot() { return geteuid() == 0; }

}  // namespace platform::fltk
