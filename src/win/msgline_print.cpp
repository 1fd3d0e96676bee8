// Status lines naming the options and settings of a command table.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "win/msgline.h"

namespace {

constexpr std::size_t kBuffer = 280;

const char* NameOf(const CommandEntry& e) {
    if (e.alias && *e.alias) return e.alias;
    return e.keyword ? e.keyword : "";
}

const CommandEntry* FindSetting(const CommandEntry* table, int value) {
    for (const CommandEntry* e = table; e && e->flags; ++e) {
        const std::uint32_t kind = e->flags & CMD_KIND_MASK;
        if (kind == 7) {
            if (const CommandEntry* found = FindSetting(CBF_ValueTable(e->value), value)) return found;
        } else if ((kind == 1 || kind == 2 || kind == 16 || kind == 17) && (e->value & 0xFF) == (value & 0xFF)) {
            return e;
        }
    }
    return nullptr;
}

void Append(char* buffer, const char* text) {
    const std::size_t used = std::strlen(buffer);
    if (used + 1 >= kBuffer) return;
    std::snprintf(buffer + used, kBuffer - used, "%s", text);
}

}  // namespace

int WIN_PrintOptionsList(const char* text, const CommandEntry* table) {
    char buffer[kBuffer] = {};
    Append(buffer, text);
    bool any = false;
    for (const CommandEntry* e = table; e && e->flags; ++e) {
        if (e->flags & CMD_DISABLED || !e->label || !*e->label || !e->value) continue;
        if (!*reinterpret_cast<const std::uint8_t*>(e->value)) continue;
        if (any) Append(buffer, " ");
        Append(buffer, NameOf(*e));
        any = true;
    }
    if (!any) Append(buffer, "nothing");
    return WIN_PrintStatus(buffer);
}

int WIN_FormatSettingKeyword(char* buffer, const char* text, const CommandEntry* table, int value) {
    buffer[0] = 0;
    Append(buffer, text);
    const CommandEntry* e = FindSetting(table, value);
    if (!e) return 0;
    Append(buffer, NameOf(*e));
    return 1;
}

int WIN_PrintSettingKeyword(const char* text, const CommandEntry* table, int value) {
    char buffer[kBuffer];
    WIN_FormatSettingKeyword(buffer, text, table, value);
    return WIN_PrintStatus(buffer);
}
