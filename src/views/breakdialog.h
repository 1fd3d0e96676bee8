// The breakpoint dialog: a form holding every property a breakpoint can have, whose Ok, Set and
// Delete buttons turn it into a Break command line and run it like a typed one.
#pragma once
#include <cstdint>
#include <string>

#include "debug/address.h"

struct BreakpointRecord;
struct WindowRecord;

inline constexpr int BREAK_DIALOG_SET = 0, BREAK_DIALOG_DELETE = 1, BREAK_DIALOG_OK = 2;
// Actions: 0 stop, 1 Spot, 2-9 the trace and bus actions, 100-104 the markers Alpha to Echo.
inline constexpr int BREAK_ACTION_MARKER = 100;

struct BreakDialogState {
    std::string address;
    std::uint8_t addressHll = 0;
    std::uint32_t type = 0;   // 0 any, 0x1, 0x8, 0x10, 0x18 or one access type of 0x3C00
    std::string access;
    std::uint8_t accessHll = 1;
    std::uint8_t temporary = 0, disable = 0, disableHit = 0, exclude = 0, nomark = 0;
    std::uint8_t implementation = 0;   // 0 auto, 1 SOFT, 2 HARD, 3 Onchip
    int action = 0;
    std::string data;
    std::uint8_t dataWidth = 0;   // 0 automatic, 1 Byte, 2 Word, 3 TByte, 4 Long, 6 TWord, 8 Quad
    std::uint8_t advanced = 0;
    std::uint32_t count = 1;
    std::uint8_t countRadix = 10;
    std::string task;
    std::string condition;
    std::uint8_t vcond = 1;
    std::string command;
    std::uint8_t resume = 1;
    std::uint8_t editing = 0;
};

// Appends " /" and the letter of every type bit from 0x1 to 0x200 ("PHSRWABCDE"); 0 appends nothing.
int EMU_FormatTypeLetters(char* buffer, std::uint32_t type);
// The command line a button builds from the state ("" for an empty address).
std::string EMU_BreakDialogText(const BreakDialogState& s, int button, std::uint32_t capabilities);

BreakDialogState& EMU_BreakDialogState();
// Opens the dialog on a breakpoint to change (or the one covering the address) or a new one.
WindowRecord* EMU_OpenBreakDialog(int hll, const char* addressText, const AddressValue* address, std::uint32_t type,
                                  std::uint32_t options, BreakpointRecord* record);
// Ok, Set or Delete: 1 when the command ran (or nothing was to run), 0 when it failed.
int EMU_BreakDialogCommand(int button);
void EMU_ResetBreakDialogForTests();
