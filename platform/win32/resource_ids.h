#pragma once
// Resource identifiers shared by the resource script and the code. No C++ here: the resource
// compiler reads this file too.

#define VORNEL_IDI_APPLICATION 100
#define VORNEL_IDI_BLANK_POINTER 101
