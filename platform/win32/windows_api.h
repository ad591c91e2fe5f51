#pragma once
// <windows.h> for the Win32 backend, less its RGB macro: the program's own RGB (the canvas's
// colour rule, which counts components above 255 as 255) has that name, and the macro would
// rewrite every mention of it.

#include <windows.h>

#undef RGB
