// The settings-line writers: every line a store item writes goes through COM_StoreLine.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/store.h"
#include "core/store_internal.h"
#include "core/numformat.h"

namespace {

const char* LongKeyword(const CommandEntry* r) {
    if (r->alias && r->alias[0]) return r->alias;
    return r->keyword ? r->keyword : "";
}

const CommandEntry* FindOption(const CommandEntry* table, int value) {
    for (const CommandEntry* r = table; r && r->flags; ++r) {
        std::uint32_t kind = CBF_Kind(r);
        if (kind == CMD_INCLUDE) {
            if (const CommandEntry* inner = FindOption(CBF_ValueTable(r->value), value)) return inner;
            continue;
        }
        bool option = kind == CMD_COMMAND || kind == CMD_SUBCOMMAND || kind == CMD_CHOICE || kind == CMD_CHOICE2;
        if (option && (r->value & 0xFF) == (value & 0xFF)) return r;
    }
    return nullptr;
}

}  // namespace

std::string COM_DecimalText(std::int64_t number) { return std::to_string(number) + "."; }

std::string COM_QuoteString(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"') out += '"';
        out += *p;
    }
    return out + "\"";
}

void COM_StoreLine(const char* text) { STO_AppendRawLine(std::string(" ") + text); }

void COM_StoreBlankLine() { STO_AppendRawLine(" "); }

void COM_StoreOnOff(const char* keyword, int flag) {
    COM_StoreLine((std::string(keyword) + (flag ? " ON" : " OFF")).c_str());
}

BarSwitches& COM_BarSwitches() {
    static BarSwitches bars;
    return bars;
}
void COM_StoreBars() {
    COM_StoreOnOff("TOOLBAR", COM_BarSwitches().toolbar);
    COM_StoreOnOff("STATUSBAR", COM_BarSwitches().statusBar);
}

void COM_StoreDecimal(const char* keyword, std::int64_t number) {
    COM_StoreLine((std::string(keyword) + " " + COM_DecimalText(number)).c_str());
}

void COM_StoreHexText(const char* keyword, std::uint32_t number, const char* text) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%" PRIX32, number);
    COM_StoreLine((std::string(keyword) + " " + hex + (text ? text : "")).c_str());
}

void COM_StoreHex64Text(const char* keyword, std::uint64_t number, const char* text) {
    char hex[24];
    std::uint32_t high = static_cast<std::uint32_t>(number >> 32), low = static_cast<std::uint32_t>(number);
    if (high)
        std::snprintf(hex, sizeof hex, "0x%" PRIX32 "%08" PRIX32, high, low);
    else
        std::snprintf(hex, sizeof hex, "0x%" PRIX32, low);
    COM_StoreLine((std::string(keyword) + " " + hex + (text ? text : "")).c_str());
}

void COM_StoreTime(const char* keyword, std::int64_t time) {
    char buffer[64] = {};
    WIN_FormatTime(buffer, time);
    COM_StoreLine((std::string(keyword) + " " + buffer).c_str());
}

void COM_StoreLongTime(const char* keyword, std::int64_t time) {
    char buffer[64] = {};
    WIN_FormatTimeLongTrimmed(buffer, time);
    COM_StoreLine((std::string(keyword) + " " + buffer).c_str());
}

int COM_FormatOption(char* buffer, const char* text, const CommandEntry* table, int value) {
    const CommandEntry* r = FindOption(table, value);
    if (!r) return 0;
    std::string out = std::string(text) + LongKeyword(r);
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return 1;
}

int COM_StoreOption(const char* text, const CommandEntry* table, int value) {
    const CommandEntry* r = FindOption(table, value);
    if (!r) return 0;
    COM_StoreLine((std::string(text) + LongKeyword(r)).c_str());
    return 1;
}

void COM_StoreSwitchTable(const char* prefix, const CommandEntry* table) {
    for (const CommandEntry* r = table; r->flags; ++r) {
        if ((r->flags & CMD_DISABLED) || !r->label || !r->label[0] || !r->value) continue;
        std::uint32_t kind = CBF_Kind(r);
        if (kind == CMD_HEADER || kind == CMD_INCLUDE || kind == CMD_GROUP) continue;
        const auto* flag = reinterpret_cast<const std::uint8_t*>(r->value);
        COM_StoreOnOff((std::string(prefix) + LongKeyword(r)).c_str(), *flag);
    }
}

void COM_StoreWinPan(int x, int y) {
    if (x == 0 && y == 0) return;
    COM_StoreLine(("WINPAN " + COM_DecimalText(x) + " " + COM_DecimalText(y)).c_str());
}
