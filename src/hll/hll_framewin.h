// Var.Frame and Var.Local: the stack frames of the stopped target at source level, the arguments
// (and locals) of each frame printed through the value printer in the window's display format.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct FormField;
struct WindowRecord;

// Option bits of a frame window.
inline constexpr std::uint8_t HLL_FRAME_ARGS = 0x1;
inline constexpr std::uint8_t HLL_FRAME_LOCALS = 0x2;
inline constexpr std::uint8_t HLL_FRAME_CALLER = 0x4;

// Var.Frame (value 0) and Var.Local (value 1).
int HLL_OpenFrameWindow(CommandValue kind);
// The Var.Frame form bar: Up, Down, the Args, Locals and Caller boxes and the task field.
const FormField* HLL_FrameHeaderForm();
// The option bits of a frame window (0 for any other window).
std::uint8_t HLL_FrameOptions(WindowRecord* window);
