// Settings scripts: STOre, AutoSTOre and ClipSTOre write the named store items as command lines
// into a ".cmm" script (or the clipboard) through the line writers below, so that every line has
// the same form: one leading blank, decimal numbers as "n.".
#pragma once
#include <cstdint>
#include <string>

#include "core/cmd.h"

// ---- Commands ------------------------------------------------------------------------------
// The handler of STO (value 0), ASTO (1) and CSTO (2) of the general device.
int COM_StoreCommand(CommandValue mode);
// The common worker: a store-item table starting with the form header, mode 0 file, 1 AutoSTOre,
// 2 clipboard. Table entries are locked while named, so it must be writable.
int COM_StoreModules(CommandEntry* table, int mode);
// The general device's store-item table (W/WIN, WPAGE/WINPAGE, HIST/HISTORY).
CommandEntry* COM_GeneralStoreTable();
// Adds an item to the general device's STOre items; items are kept in ascending order (equal
// orders in the order of registration).
void COM_RegisterStoreItem(int order, const CommandEntry& item);

struct StoreItem {
    CommandHandler handler;
    CommandValue value;
};
// Writes a settings file (name) or the clipboard text (null name).
void COM_WriteStoreFile(const char* name, const StoreItem* items, int count);
// At program end: writes the armed AutoSTOre file, when there is one.
void COM_WriteArmedAutoStore();
const char* COM_ArmedAutoStoreName();   // "" when none
// The default AutoSTOre file: the temporary directory, the instance identifier, "store.cmm".
std::string COM_DefaultAutoStoreName();

// ---- Option items --------------------------------------------------------------------------
bool COM_StoreSymbolic();    // addresses written symbolically (default at the start of every STOre)
int COM_StoreItemSymbolic(CommandValue);
int COM_StoreItemHex(CommandValue);
int COM_StoreItemNoDate(CommandValue);

// ---- Line writers --------------------------------------------------------------------------
void COM_StoreLine(const char* text);
void COM_StoreBlankLine();
void COM_StoreOnOff(const char* keyword, int flag);
void COM_StoreDecimal(const char* keyword, std::int64_t number);
void COM_StoreHexText(const char* keyword, std::uint32_t number, const char* text);
void COM_StoreHex64Text(const char* keyword, std::uint64_t number, const char* text);
void COM_StoreTime(const char* keyword, std::int64_t time);
void COM_StoreLongTime(const char* keyword, std::int64_t time);
// text + the long keyword of the first entry of kind 1, 2, 16 or 17 whose value's low byte equals
// value (includes searched first); 0 and nothing written when none matches.
int COM_StoreOption(const char* text, const CommandEntry* table, int value);
int COM_FormatOption(char* buffer, const char* text, const CommandEntry* table, int value);
void COM_StoreSwitchTable(const char* prefix, const CommandEntry* table);
void COM_StoreWinPan(int x, int y);
// The tool bar and status bar switches (both on at start; TOOLBAR and STATUSBAR set them) and
// their lines "TOOLBAR ON|OFF", "STATUSBAR ON|OFF".
struct BarSwitches {
    std::uint8_t toolbar = 1, statusBar = 1;
};
BarSwitches& COM_BarSwitches();
void COM_StoreBars();
// A string literal of the command language: in double quotes, a quote inside doubled.
std::string COM_QuoteString(const char* text);
// "n." for a decimal number.
std::string COM_DecimalText(std::int64_t number);

// Tests: nothing armed, no output, flags at their start values; the last clipboard text.
void COM_ResetStore();
const std::string& COM_StoreClipboardText();
