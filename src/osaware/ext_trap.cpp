// The trap services: r2 selects the service, r3 onwards carry its arguments, r3 (and r4) its
// result. Every string or buffer argument is checked whole inside one region of the image before
// the service touches it; one that leaves its region is error 7 and the service does nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/help/help.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/mmu.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "link/target.h"
#include "link/emu_state.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/machine.h"
#include "osaware/task.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kRunningBit = 0x80000000u;
constexpr std::uint32_t kBlockMax = 4096;     // bytes a block read or write moves
constexpr std::size_t kNameMax = 200;         // characters of a name argument
constexpr std::uint32_t kSpaceIdMax = 0xFFFF;
constexpr std::uint32_t kFailed = 0xFFFFFFFFu;
constexpr int kSystemUp = 5;

std::uint32_t g_classWord = 0;

const char* const kDefinitionTexts[] = {
    "Command definition", "Function definition", "Analyzer List definition", "Analyzer Statistics definition",
    "Analyzer Task State definition", "Task Id definition", "Task Name definition", "Task List definition",
    "Task Stack definition", "Task StackEx definition", "Current Task definition", "Task Get Context definition",
    "Translation List definition", "Get Magic Information definition", "Space Page List definition",
    "Get Space Id Information definition", "Task Space Id definition", "Get Modules definition",
};
static_assert(sizeof kDefinitionTexts / sizeof kDefinitionTexts[0] == EXT_DEF_LAST - EXT_DEF_FIRST + 1);

std::uint32_t DefaultClass() { return EMU_State().runState ? (ACCESS_D | kRunningBit) : ACCESS_D; }

// A failed target access: -1, and LR 0 so that the caller's next return ends the run.
void Fail(PpcRegisterRecord& c) {
    c.r[3] = kFailed;
    c.lr = 0;
}

std::uint64_t BigEndian(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | p[k];
    return v;
}

// Reads a value of n bytes (target byte order) into r3, or r3 high and r4 low for 8 bytes.
void ReadValue(PpcRegisterRecord& c, std::uint32_t address, int n) {
    std::uint8_t b[8] = {};
    if (EXT_ReadTarget(address, b, static_cast<std::uint32_t>(n)) != 1) return Fail(c);
    const std::uint64_t v = BigEndian(b, n);
    if (n == 8) {
        c.r[3] = static_cast<std::uint32_t>(v >> 32);
        c.r[4] = static_cast<std::uint32_t>(v);
    } else {
        c.r[3] = static_cast<std::uint32_t>(v);
    }
}

int WidthOf(std::uint32_t code, bool quad) {
    return code == 2 ? 2 : code == 3 ? 3 : code == 4 ? 4 : (quad && code == 8) ? 8 : 1;
}

void WriteValue(PpcRegisterRecord& c, std::uint32_t address, std::uint32_t value, int n) {
    std::uint8_t b[4];
    for (int k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(value >> (8 * (n - 1 - k)));
    c.r[3] = EXT_WriteTarget(address, b, static_cast<std::uint32_t>(n)) == 1 ? 0 : kFailed;
}

void ReadBlock(PpcRegisterRecord& c, std::uint32_t buffer, std::uint32_t address, std::uint32_t count) {
    if (count > kBlockMax) return Fail(c);
    std::uint8_t* p = PPCSIM_HostPointer(&c, buffer, count);
    if (!p) return;
    if (count && EXT_ReadTarget(address, p, count) != 1) return Fail(c);
    c.r[3] = count;
}

// 0xA31 and 0xA32: the span of the running routine's data region and the persistent image.
void CopyPersistent(PpcRegisterRecord& c, bool toPersistent) {
    const PpcImage& m = c.image;
    const std::uint32_t address = c.r[3], count = c.r[4];
    std::uint8_t* persistent = EXT_PersistentData();
    if (address < m.dataStart || count > m.dataEnd - m.dataStart || address - m.dataStart > m.dataEnd - m.dataStart - count ||
        !persistent || m.dataEnd - m.dataStart != EXT_Image().dataEnd - EXT_Image().dataStart) {
        c.r[3] = kFailed;
        return;
    }
    std::uint8_t* running = m.data + (address - m.dataStart);
    std::uint8_t* kept = persistent + (address - m.dataStart);
    if (running != kept) std::memmove(toPersistent ? kept : running, toPersistent ? running : kept, count);
}

// 0x340: a register of the register block by index, -1 the PC and -2 the SP.
void ReadRegister(PpcRegisterRecord& c) {
    const RegisterBlock& b = LINK_Registers(0);
    if (!b.w[REG_VALID]) return Fail(c);
    const std::int32_t index = static_cast<std::int32_t>(c.r[3]);
    if (index == -1) c.r[3] = b.w[REG_PC];
    else if (index == -2) c.r[3] = b.w[REG_SP];
    else c.r[3] = index >= 0 && index < REG_VALID ? b.w[index] : kFailed;
}

void Definition(PpcRegisterRecord& c, std::uint32_t trap) {
    if (EXT_DebugLevel()) WIN_PrintInfo((std::string("Extension: ") + kDefinitionTexts[trap - EXT_DEF_FIRST]).c_str());
    if (trap == EXT_DEF_COMMAND) return EXT_DefineCommand(&c);
    if (trap == EXT_DEF_FUNCTION) {
        c.r[3] = EXT_DefineFunction(&c);
        return;
    }
    // The analyzer definitions are records whose second word is their start routine.
    const bool record = trap >= EXT_DEF_ANALYZER_LIST && trap <= EXT_DEF_ANALYZER_TASK_STATE;
    EXT_SetDefinition(trap, record ? PPCSIM_ReadWord(&c, c.r[3] + 4) : c.r[3]);
}

void Unknown(std::uint32_t trap) {
    char line[32];
    std::snprintf(line, sizeof line, "PPCSIM: Trap #%04X", static_cast<unsigned>(trap & 0xFFFF));
    WIN_PrintInfo(line);
}

}  // namespace

std::string EXT_FormatCommand(PpcRegisterRecord& c, const char* format, unsigned next) {
    std::string out;
    const auto arg = [&]() -> std::uint32_t { return next < 32 ? c.r[next++] : 0; };
    char number[24];
    for (const char* f = format; *f; ++f) {
        if (*f != '%' || !f[1]) {
            out += *f;
            continue;
        }
        ++f;
        if (*f == 'd') {
            std::snprintf(number, sizeof number, "%d", static_cast<int>(arg()));
        } else if (*f == 'x') {
            std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(arg()));
        } else if (*f == 's') {
            const char* s = PPCSIM_HostString(&c, arg());
            out += s ? s : "";
            continue;
        } else if ((f[0] == '2' || f[0] == '4' || f[0] == '8') && f[1] == 'x') {
            std::snprintf(number, sizeof number, "%0*X", f[0] - '0', static_cast<unsigned>(arg()));
            ++f;
        } else if (f[0] == '1' && f[1] == '6' && f[2] == 'x') {
            if (!(next & 1)) ++next;
            const std::uint64_t high = arg();
            std::snprintf(number, sizeof number, "%016llX", static_cast<unsigned long long>(high << 32 | arg()));
            f += 2;
        } else {
            out += *f;
            continue;
        }
        out += number;
    }
    return out;
}

int EXT_ReadTarget(std::uint32_t address, std::uint8_t* bytes, std::uint32_t count) {
    const int status = EMU_ReadMemoryAnyWidth(AddressValue{address, EXT_DataAccessClass()}, bytes, count);
    EXT_MarkWindowAccess(status == 1);
    return status;
}

int EXT_WriteTarget(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count) {
    const int status = EMU_WriteMemoryBlock(AddressValue{address, EXT_DataAccessClass()}, count, 0, bytes, 0);
    EXT_MarkWindowAccess(status == 1);
    return status;
}

const char* EXT_NameArgument(PpcRegisterRecord& c, std::uint32_t address) {
    const char* s = PPCSIM_HostString(&c, address);
    return s && strnlen(s, kNameMax + 1) <= kNameMax ? s : nullptr;
}

std::uint32_t EXT_DataAccessClass() { return g_classWord ? g_classWord : DefaultClass(); }
void EXT_RestoreAccessClass() { g_classWord = TASK_ProgramAccessClass(); }

void EXT_Trap(PpcRegisterRecord* record) {
    PpcRegisterRecord& c = *record;
    std::uint32_t* r = c.r;
    const std::uint32_t trap = r[2];
    if (trap >= EXT_DEF_FIRST && trap <= EXT_DEF_LAST) return Definition(c, trap);
    if (EXT_Output(c, trap)) return;
    switch (trap) {
    case 0x201: case 0x202: case 0x203: case 0x204: case 0x205: case 0x206: case 0x207: case 0x208:
        return EXT_SymbolService(c, trap);
    case 0x301: return ReadValue(c, r[3], 1);
    case 0x302: return ReadValue(c, r[3], 2);
    case 0x303: return ReadValue(c, r[3], 4);
    case 0x307: return ReadValue(c, r[3], WidthOf(r[4], false));
    case 0x351: return ReadValue(c, r[4], 1);
    case 0x352: return ReadValue(c, r[4], 2);
    case 0x353: return ReadValue(c, r[4], 4);
    case 0x354: return ReadValue(c, r[4], 8);
    case 0x355: return ReadValue(c, r[4], WidthOf(r[5], true));
    case 0x304: return WriteValue(c, r[3], r[4], 1);
    case 0x305: return WriteValue(c, r[3], r[4], 2);
    case 0x306: return WriteValue(c, r[3], r[4], 4);
    case 0x311: return ReadBlock(c, r[3], r[4], r[5]);
    case 0x313: return ReadBlock(c, r[3], r[5], r[6]);
    case 0x312: {
        const std::uint8_t* p = r[5] <= kBlockMax ? PPCSIM_HostPointer(&c, r[3], r[5]) : nullptr;
        if (!p && r[5] <= kBlockMax) return;
        const bool ok = p && (!r[5] || EXT_WriteTarget(r[4], p, r[5]) == 1);
        r[3] = ok ? r[5] : kFailed;
        return;
    }
    case 0x321: {
        const std::uint32_t running = DefaultClass() & kRunningBit;
        if (r[3] == 0) g_classWord = TASK_ProgramAccessClass();
        else if (r[3] == 1) g_classWord = 0x61000000u | running;
        else if (r[3] == 8) g_classWord = 0x11000000u | running;
        else if (r[3] == 9) g_classWord = 0x51000000u | running;
        return;
    }
    case 0x322: {
        const char* name = EXT_NameArgument(c, r[3]);
        const std::int64_t found = name ? PAR_LookupAccessClass(name) : -1;
        if (found < 0) r[3] = kFailed;
        else g_classWord = static_cast<std::uint32_t>(found);
        return;
    }
    case 0x323:
        if (r[3] > kSpaceIdMax) r[3] = kFailed;
        else g_classWord = DefaultClass() | r[3];
        return;
    case 0x331: r[3] = LINK_RunTargetCall(0, r[3]) == 1 ? 0 : kFailed; return;
    case 0x340: return ReadRegister(c);
    case 0x501: r[3] = EXT_Parameter(r[3]); return;
    case 0x511: case 0x512: case 0x513: case 0x514: return EXT_ReadArgument(c, trap);
    case 0x521: {
        const char* text = PPCSIM_HostString(&c, r[3]);
        HELP_SetInsertedString(HELP_PARAMETER_STRING, text ? text : "");
        CBF_RaiseError("#task_usrferr");
    }
    case 0x601: case 0x604: return;
    case 0x602: r[3] &= 0xFFFF; return;
    case 0x605: {
        std::uint32_t access = EXT_DataAccessClass(), remaining = 0;
        EMU_LogicalToPhysical(&r[3], &access, &remaining);
        return;
    }
    case 0x603: {
        const int n = r[4] == 2 || r[4] == 3 || r[4] == 4 ? static_cast<int>(r[4]) : 1;
        if (const std::uint8_t* p = PPCSIM_HostPointer(&c, r[3], static_cast<std::uint32_t>(n)))
            r[3] = static_cast<std::uint32_t>(BigEndian(p, n));
        return;
    }
    case 0xA01:
        if (EXT_DebugLevel())
            if (const char* f = PPCSIM_HostString(&c, r[3])) WIN_PrintInfo(EXT_FormatCommand(c, f, 4).c_str());
        return;
    case 0x701: case 0x702: case 0x703: case 0x704: case 0x705: return;   // items outside a redraw
    case 0x711: case 0x712: case 0x713: return EXT_WindowRoutine(c, trap);
    case 0x801: case 0x802: return EXT_TraceService(c, trap);
    case 0x901: case 0x902: {
        if (!r[4]) return;
        const AddressValue first{r[3], 0}, last{r[3] + r[4] - 1, 0};
        const std::uint32_t types = r[5] & 0xFF;
        if (trap == 0x901) EMU_AddBreakpointSimple(first, &last, types);
        else EMU_DeleteBreakpoint(first, &last, types);
        return;
    }
    case 0xA11:
        // A syntax check of the extension's own command runs its routine too: it runs nothing.
        if (EXT_Context() == EXT_CTX_COMMAND && !CBF_ExecuteMode()) return;
        if (const char* f = PPCSIM_HostString(&c, r[3])) {
            const std::string line = EXT_FormatCommand(c, f, 4);
            if (EXT_DebugLevel()) WIN_PrintInfo(line.c_str());
            CBF_ExecuteCommand(line.c_str());
        }
        return;
    case 0xA21: PAR_SetEvalValue(static_cast<std::int32_t>(r[3]), PAR_BIT_HEX); return;
    case 0xA22: r[3] = static_cast<std::uint32_t>(PAR_GetEvalValue()); return;
    case 0xA12: {
        const EmulatorState& s = EMU_State();
        r[3] = s.systemState < kSystemUp ? 0 : s.runState ? 3 : 2;
        return;
    }
    case 0xA31: return CopyPersistent(c, true);
    case 0xA32: return CopyPersistent(c, false);
    case 0xB01: {
        const std::string name = TASK_TaskName(r[4]);
        if (std::uint8_t* p = PPCSIM_HostPointer(&c, r[3], static_cast<std::uint32_t>(name.size()) + 1)) {
            std::memcpy(p, name.c_str(), name.size() + 1);
            r[3] = static_cast<std::uint32_t>(name.size());
        }
        return;
    }
    case 0xB02: {
        const std::uint32_t wanted = r[3];
        for (const std::uint32_t id : EXT_GetTaskList())
            if (id == wanted && id != TASK_Other()) r[3] = 1;
        return;
    }
    case 0xB03: return EXT_TrackTaskState(c);
    default: return Unknown(trap);
    }
}
