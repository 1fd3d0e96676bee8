// Commands an extension defines: their records become entries of the EXTension group's included
// table; running one runs its routine, then its set-up routine, and shows the text display the
// descriptor asks for on the message line. Also the output services that print that text.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/machine.h"
#include "osaware/task.h"
#include "sym/sym.h"
#include "win/msgline.h"
#include "win/output.h"

namespace {

constexpr std::size_t kTextField = 10, kHelpField = 20;
constexpr int kTextDisplayWidth = 257;
constexpr std::size_t kPromptMax = 10;
enum : std::uint32_t { kDisplayWindow = 1, kDisplayText = 2, kDisplayColumns = 3 };

std::deque<std::string> g_texts;          // the entries' strings, at stable addresses
std::vector<CommandEntry> g_commands;     // ended by a zero record

const char* Keep(PpcRegisterRecord& c, std::uint32_t address, std::size_t field) {
    const char* s = address ? PPCSIM_HostString(&c, address) : nullptr;
    g_texts.emplace_back(s ? std::string(s, strnlen(s, field)) : std::string());
    return g_texts.back().c_str();
}

std::string Hex(std::uint64_t v, int digits) {
    char b[24];
    std::snprintf(b, sizeof b, "%0*llX", digits, static_cast<unsigned long long>(v));
    return b;
}

std::uint32_t g_attribute = 0;   // set by 0x452 for the next output only

// Printed with the tag of the item it belongs to (none outside items) and the output attribute.
void Put(const std::string& text) {
    WIN_SetAttribute(EXT_ItemTag() | g_attribute);
    WIN_PutChars(text.data(), static_cast<int>(text.size()));
    WIN_SetAttribute(0);
    g_attribute = 0;
}

// The name of the variable at a target address.
std::string VariableAt(std::uint32_t address) {
    char name[4096] = {};
    SYM_FormatAddressSymbol(name, address);
    return name;
}

// Copies a text with its terminator into the routine's memory, the span checked first.
void Store(PpcRegisterRecord& c, std::uint32_t buffer, const std::string& text) {
    if (std::uint8_t* p = PPCSIM_HostPointer(&c, buffer, static_cast<std::uint32_t>(text.size()) + 1))
        std::memcpy(p, text.c_str(), text.size() + 1);
}

// Cut or padded to exactly width columns.
std::string Fit(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

}  // namespace

void EXT_DefineCommand(PpcRegisterRecord* record) {
    PpcRegisterRecord& c = *record;
    const std::uint32_t d = c.r[3];
    const std::uint32_t alias = PPCSIM_ReadWord(&c, d), keyword = PPCSIM_ReadWord(&c, d + 4),
                        label = PPCSIM_ReadWord(&c, d + 8), help = PPCSIM_ReadWord(&c, d + 12),
                        routine = PPCSIM_ReadWord(&c, d + 16);
    if (!g_commands.empty()) g_commands.pop_back();
    const char* a = Keep(c, alias, kTextField);
    g_commands.push_back(CommandEntry{CMD_COMMAND, Keep(c, keyword, kTextField), *a ? a : nullptr,
                                      Keep(c, label, kTextField), static_cast<CommandValue>(routine),
                                      EXT_CommandHandler, Keep(c, help, kHelpField)});
    g_commands.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    EXT_EnableCommands(g_commands.data());
}

void EXT_ResetCommands() {
    g_commands.clear();
    g_texts.clear();
}

int EXT_CommandHandler(CommandValue value) {
    ExtCall call;
    EXT_Run(call, static_cast<std::uint32_t>(value), EXT_CTX_COMMAND, nullptr);
    if (call.record.runResult) return 1;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (call.result == 0 || call.result == EXT_NONE) {
        WIN_PrintWarning("Warning: missing initialization routine.");
        return 1;
    }
    EXT_RestoreAccessClass();
    EXT_BeginWindowSetup();
    // The set-up and display routines go on in the command's data.
    EXT_RunOn(call, call.data.data(), call.result, EXT_CTX_SETUP, nullptr);
    if (!call.Answered()) return 1;
    const std::uint32_t descriptor = call.result;
    const std::uint32_t type = call.Word(descriptor), text = call.Word(descriptor + 8),
                        routine = call.Word(descriptor + 12);
    if (type == kDisplayText) {
        char line[kTextDisplayWidth + 1] = {};
        std::memset(line, ' ', kTextDisplayWidth);
        {
            const WinKeptOutput kept(line, kTextDisplayWidth);
            if (routine) {
                EXT_RunOn(call, call.data.data(), routine, EXT_CTX_TEXT, nullptr);
            } else if (const char* s = PPCSIM_HostString(&call.record, text)) {
                WIN_PutText(s);
            }
        }
        std::string shown(line, kTextDisplayWidth);
        shown.erase(shown.find_last_not_of(' ') + 1);
        WIN_ShowMessageText(shown.c_str());
        return 1;
    }
    if (type == kDisplayWindow || type == kDisplayColumns) {
        EXT_OpenWindow(call, type, call.Word(descriptor + 4), text, routine);
        return 1;
    }
    WIN_ShowMessageText(("PPCSIM: Unknown display type " + Hex(type, 8)).c_str());
    return 1;
}

std::string EXT_FormatOutput(PpcRegisterRecord& c, const char* format, unsigned next) {
    std::string out;
    const auto arg = [&]() -> std::uint32_t { return next < 32 ? c.r[next++] : 0; };
    for (const char* f = format; *f; ++f) {
        if (*f != '%' || !f[1]) {
            out += *f;
            continue;
        }
        ++f;
        int width = 0;
        if (f[0] == '1' && f[1] == '6' && f[2] == 'x') {
            if (!(next & 1)) ++next;
            const std::uint64_t high = arg();
            out += Hex(high << 32 | arg(), 16);
            f += 2;
            continue;
        }
        while (*f >= '0' && *f <= '9' && width < 10) width = width * 10 + (*f++ - '0');
        std::string item;
        bool right = false;
        switch (*f) {
        case 'c': item = std::string(1, static_cast<char>(arg())); break;
        case 'd': item = std::to_string(static_cast<std::int32_t>(arg())); right = true; break;
        case 'x': item = Hex(arg(), 1); right = true; break;
        case 's': {
            const char* s = PPCSIM_HostString(&c, arg());
            item = s ? s : "";
            break;
        }
        case 'S': {
            const std::uint32_t at = arg();
            for (std::uint32_t k = 0; k < 4096; k += 2) {
                const std::uint8_t* p = PPCSIM_HostPointer(&c, at + k, 2);
                if (!p || (!p[0] && !p[1])) break;
                item += static_cast<char>(p[1]);
            }
            break;
        }
        case 0: return out;
        default: out += *f; continue;
        }
        if (width) {
            const auto w = static_cast<std::size_t>(width);
            // Hexadecimal keeps its low digits, a decimal number wider than its field its leading
            // ones, text is cut at the end.
            if (item.size() > w && *f == 'x') item.erase(0, item.size() - w);
            else if (item.size() > w) item.resize(w);
            else if (right) item = (*f == 'x' ? std::string(w - item.size(), '0') : std::string(w - item.size(), ' ')) + item;
            else item.resize(w, ' ');
        }
        out += item;
    }
    return out;
}

bool EXT_Output(PpcRegisterRecord& c, std::uint32_t trap) {
    const int context = EXT_Context();
    if (context == EXT_CTX_REDRAW && EXT_WindowOutput(c, trap)) return true;
    // The trace list's switch lines print too, into the list's output.
    if (context != EXT_CTX_TEXT && context != EXT_CTX_REDRAW && context != EXT_CTX_LIST_ENTRY)
        return trap >= 0x400 && trap <= 0x453;
    std::uint32_t* r = c.r;
    char b[24];
    switch (trap) {
    case 0x400:
        if (const char* f = PPCSIM_HostString(&c, r[3])) Put(EXT_FormatOutput(c, f, 4));
        EXT_CloseMarker();
        return true;
    case 0x401:
        if (const char* s = PPCSIM_HostString(&c, r[3])) Put(s);
        return true;
    case 0x403:
        if (const char* s = PPCSIM_HostString(&c, r[3])) Put(Fit(s, r[4]));
        return true;
    case 0x411: Put(Hex(r[3], 8)); return true;
    case 0x412: Put(Hex(r[3] & 0xFFFF, 4)); return true;
    case 0x413: Put(Hex(r[3] & 0xFF, 2)); return true;
    case 0x421:
    case 0x422:
        std::snprintf(b, sizeof b, "%*u.", trap == 0x421 ? 5 : 3, static_cast<unsigned>(r[3]));
        Put(b);
        return true;
    case 0x40F:
        if (const char* f = PPCSIM_HostString(&c, r[4])) Store(c, r[3], EXT_FormatCommand(c, f, 5));
        return true;
    case 0x431: Put(Fit(VariableAt(r[3]), r[4])); return true;
    case 0x432: {
        // At most 78 bytes up to a zero; an empty string when the target cannot be read.
        constexpr std::uint32_t kTargetStringMax = 78;
        char text[kTargetStringMax + 1] = {};
        if (EXT_ReadTarget(r[3], reinterpret_cast<std::uint8_t*>(text), kTargetStringMax) != 1) text[0] = 0;
        Put(Fit(text, r[4]));
        return true;
    }
    case 0x433: {
        constexpr std::uint32_t kCountMax = 256;
        const std::uint32_t n = std::min(r[4], kCountMax);
        if (const std::uint8_t* p = PPCSIM_HostPointer(&c, r[3], n)) {
            Put(std::string(reinterpret_cast<const char*>(p), n));
            r[3] = n;
        }
        return true;
    }
    case 0x434: {
        const std::string name = VariableAt(r[4]).substr(0, r[5]);
        Store(c, r[3], name);
        r[3] = static_cast<std::uint32_t>(name.size());
        return true;
    }
    case 0x441: Put(Fit(TASK_TaskName(r[3]), r[4])); return true;
    case 0x452: g_attribute = r[3] << 8; return true;
    default: return trap >= 0x400 && trap <= 0x453;
    }
}

namespace {

// A prompt record from an extension text: one longer than the prompt field reads "<toolong>".
struct ExtPrompt {
    std::string label;
    CommandEntry entries[2];
    ExtPrompt(PpcRegisterRecord& c, std::uint32_t address) {
        const char* text = PPCSIM_HostString(&c, address);
        label = text && strnlen(text, kPromptMax + 1) <= kPromptMax ? text : "<toolong>";
        entries[0] = {CMD_REMEMBER, nullptr, nullptr, label.c_str(), 0, nullptr, nullptr};
        entries[1] = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    }
};

// Copies a string argument into the routine's buffer of `size` bytes: its length. The buffer is
// checked whole before anything is read.
void CopyString(PpcRegisterRecord& c, std::uint32_t buffer, std::uint32_t size, const char* text) {
    const std::size_t n = std::strlen(text);
    if (n >= size) CBF_RaiseValueTooLarge();
    if (std::uint8_t* p = PPCSIM_HostPointer(&c, buffer, static_cast<std::uint32_t>(n) + 1)) std::memcpy(p, text, n + 1);
}

// The {name, value} table of a keyword argument: the value of the entry named `word`.
bool FindKeyword(PpcRegisterRecord& c, std::uint32_t table, const char* word, std::uint32_t* value) {
    constexpr std::uint32_t kEntriesMax = 4096;
    for (std::uint32_t k = 0; k < kEntriesMax; ++k) {
        const std::uint8_t* e = PPCSIM_HostPointer(&c, table + 8 * k, 8);
        if (!e) return false;
        const std::uint32_t name = static_cast<std::uint32_t>(e[0] << 24 | e[1] << 16 | e[2] << 8 | e[3]);
        if (!name) return false;
        const char* text = PPCSIM_HostString(&c, name);
        if (text && std::strcmp(text, word) == 0) {
            *value = static_cast<std::uint32_t>(e[4] << 24 | e[5] << 16 | e[6] << 8 | e[7]);
            return true;
        }
    }
    return false;
}

}  // namespace

void EXT_ReadArgument(PpcRegisterRecord& c, std::uint32_t trap) {
    std::uint32_t* r = c.r;
    if (EXT_Context() != EXT_CTX_COMMAND) return;
    if (trap == 0x511) {
        const ExtPrompt p(c, r[3]);
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, p.entries);
        r[3] = type == PAR_BIT_EMPTY ? 0 : static_cast<std::uint32_t>(PAR_Result().value.u);
    } else if (trap == 0x512 || trap == 0x513) {
        const ExtPrompt p(c, r[5]);
        const std::uint32_t types = PAR_BIT_STRING | (trap == 0x513 ? PAR_BITS_INTCLASS | PAR_BIT_ADDRESS : 0);
        const std::uint32_t type = CBF_ReadOptionalValue(types, p.entries);
        const ExprValue& v = PAR_Result();
        const std::uint32_t buffer = r[3], size = r[4];
        if (type == PAR_BIT_STRING) {
            CopyString(c, buffer, size, v.value.s);
            r[3] = trap == 0x512 ? static_cast<std::uint32_t>(std::strlen(v.value.s)) : 0;
            return;
        }
        if (size) CopyString(c, buffer, size, "");
        r[3] = type == PAR_BIT_EMPTY || trap == 0x512 ? 0
               : static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
    } else if (trap == 0x514) {
        // A keyword of at most 9 characters, compared upper-cased with the table's names.
        constexpr int kWordMax = 9;
        const ExtPrompt p(c, r[4]);
        char word[kWordMax + 7] = {};
        CBF_ReadWordArg(kWordMax, p.entries, word);
        for (char* k = word; *k; ++k) *k = static_cast<char>(std::toupper(static_cast<unsigned char>(*k)));
        std::uint32_t value = 0;
        if (*word && !FindKeyword(c, r[3], word, &value)) CBF_RaiseAtArgument("##task_unenum");
        r[3] = value;
    }
}
