// The common output body of the script's PRINT, STOP, TITLE and WRITE, area text output, and the
// script file numbers.
#pragma once

#include <cstdint>
#include <string>

// Targets of VLQ_FormatAndOutput besides the file numbers 0-19.
inline constexpr int VLQ_OUT_PRINT = -1;
inline constexpr int VLQ_OUT_STOP = -2;
inline constexpr int VLQ_OUT_TITLE = -3;

// Reads up to 64 values with their options and delivers the text: the message line and area 0 (or
// the selected area, value by value with their attributes) for PRINT and STOP, the frame caption
// for TITLE, a line of the file number (plain characters when the first value has %CONTinue).
// STOP without a value does nothing.
void VLQ_FormatAndOutput(int target);
// Prints a text into the selected output area: '\n' starts a new line, other control characters
// end a run of text.
void VLQ_AreaPrintText(const char* text, std::uint32_t attributeWord);
// '#' with one or two decimal digits (an optional trailing '.') or '#0x' and one digit, 0-19; any
// other form is a syntax error at the argument.
int VLQ_ReadFileNumber();
// "#vlq_filenopen" when the number is not open; a write failure raises the file layer's key.
// Numbers from VLQ_PIPE_NUMBERS on are the pipe channels of the general commands.
void VLQ_WriteFileNumber(int number, const std::string& text, bool asLine);
// How PRINT shows address values and address ranges: the debugger installs its own printer
// (`range` false: the address at `start`); without one the offsets are shown in hexadecimal.
using VlqAddressFormatter = int (*)(char* buffer, std::uint32_t start, std::uint32_t end, std::uint32_t access, bool range);
void VLQ_SetAddressFormatter(VlqAddressFormatter formatter);
inline constexpr int VLQ_PIPE_NUMBERS = 1000;
inline constexpr int VLQ_PIPE_CHANNELS = 5;
// The writer of the pipe channels (channel, text with its line end); none: "#vlq_filenopen".
void VLQ_SetPipeWriter(void (*writer)(int channel, const std::string& text));
