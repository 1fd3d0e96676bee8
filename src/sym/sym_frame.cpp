// Entry-code analysis of H8 functions and frame unwinding over the debugger core's access layer.
#include "sym/sym_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "sym/sym_internal.h"
#include "sym/sym_target.h"

namespace {

constexpr int kNotAvailable = 37;
constexpr int kMaxLevels = 200;
constexpr int kFrameSearchDepth = 5;

int AbsentRead(std::uint32_t, std::uint32_t, std::uint8_t*, int) { return kNotAvailable; }
SymRegisterBlock g_absentBlock = [] {
    SymRegisterBlock b{};
    b.valid = 0;
    b.lastStatus = kNotAvailable;
    return b;
}();
SymRegisterBlock* AbsentRegisters() { return &g_absentBlock; }
[[noreturn]] void AbsentRaise(int) { CBF_RaiseError("#emu_noframe"); }
int AbsentPointerSize() { return 4; }
int AbsentWrite(std::uint32_t, std::uint32_t, const std::uint8_t*, int) { return kNotAvailable; }
int AbsentRegisterWrite(int, std::uint32_t, std::uint32_t) { return kNotAvailable; }
void NoChange() {}

SymTargetAccess g_access;
FunctionFrameInfo g_default;

std::uint32_t Be(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

int ReadValue(std::uint32_t address, std::uint32_t cls, int n, std::uint32_t* out) {
    std::uint8_t b[4];
    const int r = g_access.readMemory(address, cls, b, n);
    if (r != 1) return r;
    *out = Be(b, n);
    return 1;
}

bool Is32Bit() { return SYM_CpuIs32Bit(); }

FunctionRecord* RecordOf(SymbolItem* item) {
    if (!item || item->kind != SYM_KIND_FUNCTION) return nullptr;
    FunctionRecord* f = SYM_FindFunction(item->start);
    return f && f->start == item->start ? f : nullptr;
}

int EvenAbove(std::uint32_t end) { return static_cast<int>((end + 2) & ~1u); }

bool IsReal4(const HllType* t) { return t && t->typeKind == HK_REAL && t->size == 4; }

void Analyse(FunctionRecord* f, FunctionFrameInfo* d) {
    // 1. Locals and parameters.
    int localExtent = 0, paramExtent = 0, argumentSum = 0;
    bool firstParam = true;
    if (f->scope) {
        for (SymbolItem* l = f->scope->next; l; l = l->next) {
            if (l->kind == SYM_KIND_BLOCK && l->parent && l->parent->kind == SYM_KIND_FUNCTION) break;
            if (l->kind != SYM_KIND_VARIABLE) continue;
            const HllType* type = static_cast<SymbolTyped*>(l)->type;
            if (l->itemClass == 0x24) localExtent = std::max(localExtent, EvenAbove(l->end));
            if (l->itemClass == 0xA4) {
                int e = EvenAbove(l->end);
                if (IsReal4(type) && (d->flags & FRAME_DOUBLE)) e += 4;
                paramExtent = std::max(paramExtent, e);
            }
            if (l->itemClass & SYM_CLASS_PARAMETER) {
                const bool aggregate = type && (type->typeKind == HK_STRUCT || type->typeKind == HK_UNION);
                const std::uint32_t size = type ? type->size : 0;
                if (firstParam) {
                    firstParam = false;
                    if (!aggregate && size <= 4) continue;  // passed in a register
                }
                int add = static_cast<int>(size);
                if (IsReal4(type) && (d->flags & FRAME_DOUBLE)) add *= 2;
                if ((d->flags & FRAME_LONG_ARGS) && size < 4) add = 5;
                if (add < 2) add = 2;
                argumentSum += add;
            }
        }
    }
    // 2. The entry code.
    std::uint8_t code[48];
    const SymRegisterBlock* regs = g_access.currentRegisters();
    if (g_access.readMemoryHidingBreaks(f->start, regs->programClass, code, 48) != 1) return;
    // 3. Scan.
    std::int64_t used = 0;
    std::uint32_t mask = 0;
    int i = 0;
    for (;;) {
        auto have = [&](int n) { return i + n <= 48; };
        if (have(2) && code[i] == 0x6D && (code[i + 1] & 0xF0) == 0xF0) {
            mask |= 0x100u << (code[i + 1] & 0x0F);
            used += 2;
            i += 2;
        } else if (have(4) && code[i] == 0x01 && code[i + 2] == 0x6D && (code[i + 3] & 0xF0) == 0xF0 &&
                   (code[i + 1] == 0x00 || ((code[i + 1] == 0x10 || code[i + 1] == 0x20 || code[i + 1] == 0x30) &&
                                            !(code[i + 3] & 0x08)))) {
            const std::uint32_t r = code[i + 3] & 0x0F;
            switch (code[i + 1]) {
            case 0x00: mask |= 1u << r; used += 4; break;
            case 0x10: mask |= 3u << (r & 6); used += 8; break;
            case 0x20: mask |= 7u << (r & 4); used += 12; break;
            default: mask |= 15u << (r & 4); used += 16; break;
            }
            i += 4;
        } else if (have(4) && code[i] == 0x79 && code[i + 1] == 0x17) {
            used -= static_cast<std::int16_t>(Be(code + i + 2, 2));
            i += 4;
        } else if (have(4) && code[i] == 0x79 && code[i + 1] == 0x37) {
            used += Be(code + i + 2, 2);
            i += 4;
        } else if (have(6) && code[i] == 0x7A && code[i + 1] == 0x17) {
            used -= static_cast<std::int32_t>(Be(code + i + 2, 4));
            i += 6;
        } else if (have(6) && code[i] == 0x7A && code[i + 1] == 0x37) {
            used += Be(code + i + 2, 4);
            i += 6;
        } else if (have(2) && code[i] == 0x1B && code[i + 1] == 0x97) {
            used += 4;
            i += 2;
        } else if (have(2) && code[i] == 0x1B && code[i + 1] == 0x87) {
            used += 2;
            i += 2;
        } else if (have(2) && code[i] == 0x1B && code[i + 1] == 0x07) {
            used += 1;
            i += 2;
        } else {
            break;
        }
    }
    // 4.-6.
    d->pushMask = mask;
    d->useMask &= ~(mask | ((mask & 0xFF) << 8) | ((mask & 0xFF) << 16));
    const std::int64_t frameSize = std::max<std::int64_t>(used, localExtent);
    const int ret = (d->flags & (FRAME_FAR | FRAME_BANKED)) ? 4 : 2;
    const std::int64_t total = std::max<std::int64_t>(paramExtent, ret + argumentSum + frameSize);
    d->sizes = (static_cast<std::uint32_t>(frameSize) & 0xFFFF) | (static_cast<std::uint32_t>(total) << 16);
    d->flags |= FRAME_ANALYSED | FRAME_SIZES_VALID;
}

std::uint32_t FullPC(const SymRegisterBlock* b) { return b->r[SYM_REG_PP]; }

// At the function's first byte and on its final return instruction the entry code has not built
// the frame yet, or the exit code has taken it down: the return address is at SP.
bool FrameNotBuilt(const SymbolItem* function, const FunctionFrameInfo* d, std::uint32_t pc) {
    if (!(d->flags & FRAME_SIZES_VALID)) return false;
    const std::uint32_t lastReturn = function->end - ((d->flags & FRAME_BANKED) ? 3 : 1);
    return pc == function->start || pc == lastReturn;
}

int ReturnAddressSize(const FunctionFrameInfo* d) { return (d->flags & (FRAME_FAR | FRAME_BANKED)) ? 4 : 2; }

}  // namespace

SymTargetAccess& SYM_TargetAccess() { return g_access; }

void SYM_RaiseTargetStatus(int status) {
    g_access.raiseStatus(status);
    CBF_RaiseError("#emu_noframe");
}

void SYM_ResetTargetAccess() {
    g_access.readMemory = AbsentRead;
    g_access.readMemoryHidingBreaks = AbsentRead;
    g_access.currentRegisters = AbsentRegisters;
    g_access.raiseStatus = AbsentRaise;
    g_access.pointerSize = AbsentPointerSize;
    g_access.writeMemory = AbsentWrite;
    g_access.writeRegister = AbsentRegisterWrite;
    g_access.registersChanged = NoChange;
}

namespace {
struct InitAccess {
    InitAccess() { SYM_ResetTargetAccess(); }
} g_initAccess;

// The open read log and the access it passes the calls on to.
SymReadLog* g_readLog = nullptr;
SymTargetAccess g_logged;

int LoggedRead(std::uint32_t address, std::uint32_t cls, std::uint8_t* buffer, int length) {
    g_readLog->reads.push_back(SymTargetRead{address, cls, length, false});
    return g_logged.readMemory(address, cls, buffer, length);
}
int LoggedReadHidingBreaks(std::uint32_t address, std::uint32_t cls, std::uint8_t* buffer, int length) {
    g_readLog->reads.push_back(SymTargetRead{address, cls, length, true});
    return g_logged.readMemoryHidingBreaks(address, cls, buffer, length);
}
int LoggedWrite(std::uint32_t address, std::uint32_t cls, const std::uint8_t* bytes, int length) {
    g_readLog->wrote = true;
    return g_logged.writeMemory(address, cls, bytes, length);
}
int LoggedWriteRegister(int index, std::uint32_t mask, std::uint32_t value) {
    g_readLog->wrote = true;
    return g_logged.writeRegister(index, mask, value);
}
}  // namespace

bool SYM_OpenReadLog(SymReadLog* log) {
    if (g_readLog || !log) return false;
    g_readLog = log;
    g_logged = g_access;
    g_access.readMemory = LoggedRead;
    g_access.readMemoryHidingBreaks = LoggedReadHidingBreaks;
    g_access.writeMemory = LoggedWrite;
    g_access.writeRegister = LoggedWriteRegister;
    return true;
}

void SYM_CloseReadLog() {
    if (!g_readLog) return;
    g_access.readMemory = g_logged.readMemory;
    g_access.readMemoryHidingBreaks = g_logged.readMemoryHidingBreaks;
    g_access.writeMemory = g_logged.writeMemory;
    g_access.writeRegister = g_logged.writeRegister;
    g_readLog = nullptr;
}

std::uint32_t SYM_CurrentPC() {
    const SymRegisterBlock* b = g_access.currentRegisters();
    return b && b->valid ? b->r[SYM_REG_PP] : 0;
}

void SYM_DeriveRegisterViews(SymRegisterBlock* b) {
    for (int n = 0; n < 8; ++n) {
        b->r[SYM_REG_R0 + n] = b->r[n] & 0xFFFF;
        b->r[SYM_REG_E0 + n] = b->r[n] >> 16;
    }
    b->r[SYM_REG_SP] = b->r[SYM_REG_ER7];
    b->r[SYM_REG_PP] = b->r[SYM_REG_PC] + (b->r[SYM_REG_BNK] << 16);
    SYM_ComputeFrameBase(b);
}

FunctionFrameInfo* SYM_GetFrameInfo(SymbolItem* function) {
    FunctionRecord* f = RecordOf(function);
    if (!f || !f->frame) {
        g_default = FunctionFrameInfo{};
        g_default.useMask = 15;
        g_default.flags = 0x3 | (Is32Bit() ? FRAME_FAR : 0);
        return &g_default;
    }
    FunctionFrameInfo* d = f->frame;
    if (!(d->flags & FRAME_ANALYSED)) Analyse(f, d);
    return d;
}

SymbolItem* SYM_FindFrameFunction(std::uint32_t address) {
    if (FunctionRecord* f = SYM_FindFunction(address)) return f;
    if (!SYM_Settings().asmFrame) return nullptr;
    SymbolItem* s = SYM_FindSymbolBelow(address);
    if (s && address - s->start < 0x10000) return s;
    return nullptr;
}

int SYM_ComputeFrameBase(SymRegisterBlock* b) {
    if (!SYM_Settings().xStack) return -1;
    b->r[SYM_REG_XSP] = b->r[SYM_REG_SP];
    StackRecord* r = SYM_FindStackRecord(FullPC(b));
    if (!r) return 0;
    if (r->value & 0xF0000000u) {
        const int n = static_cast<int>((r->value >> 28) & 7);
        b->r[SYM_REG_XSP] = b->r[n] + (r->value & 0x0FFFFFFFu);
    } else {
        b->r[SYM_REG_XSP] = b->r[SYM_REG_SP] + r->value;
    }
    return static_cast<int>(r->value);
}

int SYM_UnwindStep(SymbolItem* function, SymRegisterBlock* b) {
    FunctionFrameInfo* d = SYM_GetFrameInfo(function);
    b->validMask &= ~d->useMask;
    b->validMask &= ~d->pushMask;
    b->validMask &= ~((d->pushMask & 0xFF) * 0x10100u);
    std::uint32_t a = b->r[SYM_REG_SP];
    const std::uint32_t cls = b->dataClass;
    const std::uint32_t frameSize = d->sizes & 0xFFFF;
    const std::int32_t totalSize = static_cast<std::int16_t>(d->sizes >> 16);
    const std::uint32_t pc = FullPC(b);
    const bool built = !FrameNotBuilt(function, d, pc);
    if ((d->flags & FRAME_SIZES_VALID) && built) a += frameSize;
    if (d->flags & FRAME_HITACHI) {
        StackRecord* r = SYM_FindStackRecord(pc);
        if (r && static_cast<std::int32_t>(r->value) >= 0) a = b->r[SYM_REG_XSP];
    }
    if ((d->flags & FRAME_R6) && built) {
        std::uint32_t v;
        if (g_access.pointerSize() == 4) {
            const std::uint32_t old = b->r[SYM_REG_ER6];
            const int r = ReadValue(old, cls, 4, &v);
            if (r != 1) return r;
            b->r[SYM_REG_ER6] = v;
            a = old + 4;
        } else {
            const std::uint32_t old = b->r[SYM_REG_ER6] & 0xFFFF;
            const int r = ReadValue(old, cls, 2, &v);
            if (r != 1) return r;
            b->r[SYM_REG_ER6] = (b->r[SYM_REG_ER6] & 0xFFFF0000u) | v;
            a = old + 2;
        }
    }
    std::uint32_t v;
    if (d->flags & FRAME_FAR) {
        const int r = ReadValue(a, cls, 4, &v);
        if (r != 1) return r;
        b->r[SYM_REG_PC] = v;
    } else if (d->flags & FRAME_BANKED) {
        std::uint32_t bank;
        int r = ReadValue(a, cls, 1, &bank);
        if (r != 1) return r;
        r = ReadValue(a + 1, cls, 2, &v);
        if (r != 1) return r;
        b->r[SYM_REG_BNK] = bank;
        b->r[SYM_REG_PC] = v;
    } else {
        const int r = ReadValue(a, cls, 2, &v);
        if (r != 1) return r;
        if (v == 0) {
            b->r[SYM_REG_PC] = 0;
            b->r[SYM_REG_BNK] = 0;
        } else {
            b->r[SYM_REG_PC] = (b->r[SYM_REG_PC] & 0x00FF0000u) | v;
        }
    }
    if (d->flags & FRAME_HITACHI) {
        b->r[SYM_REG_ER7] = b->r[SYM_REG_XSP] + static_cast<std::uint32_t>(g_access.pointerSize());
    } else if (d->flags & FRAME_R6) {
        // The frame pointer located the return address: the caller's stack pointer is right
        // behind it, whatever sizes the description holds (a loader may give none).
        b->r[SYM_REG_ER7] = a + static_cast<std::uint32_t>(ReturnAddressSize(d));
    } else if (d->flags & FRAME_SIZES_VALID) {
        b->r[SYM_REG_ER7] += static_cast<std::uint32_t>(totalSize) - (built ? 0 : frameSize);
    } else {
        b->r[SYM_REG_ER7] += static_cast<std::uint32_t>(ReturnAddressSize(d));
    }
    SYM_DeriveRegisterViews(b);
    return 1;
}

void SYM_UnwindFrames(int levels, std::uint32_t address, SymUnwindResult* out) {
    SymbolItem* f0 = nullptr;
    if (levels == 0) {
        f0 = SYM_FindFrameFunction(address);
        if (!f0) CBF_RaiseError("#emu_nofunc");
    }
    const SymRegisterBlock* cur = g_access.currentRegisters();
    if (!cur->valid) SYM_RaiseTargetStatus(cur->lastStatus);
    SymRegisterBlock copy = *cur;
    copy.validMask = 0xFFFFFFFFu;
    for (int level = 1;; ++level) {
        if (level > kMaxLevels) CBF_RaiseError("#emu_noframe");
        if (SYM_Hooks().autoLoadEntriesExist()) SYM_Hooks().autoLoadForAddress(FullPC(&copy));
        SymbolItem* f = SYM_FindFrameFunction(FullPC(&copy));
        if (!f) CBF_RaiseError("#emu_noframe");
        if (levels == 0 && f == f0) break;
        const int r = SYM_UnwindStep(f, &copy);
        if (r != 1) SYM_RaiseTargetStatus(r);
        if (FullPC(&copy) == 0) CBF_RaiseError("#emu_noframe");
        if (levels > 0 && level >= levels) break;
    }
    out->pc = FullPC(&copy);
    out->accessClass = copy.programClass;
    out->er6 = copy.r[SYM_REG_ER6];
    out->er7 = copy.r[SYM_REG_ER7];
}

void SYM_RegisterViewUp(int levels) {
    SymRegisterBlock* cur = g_access.currentRegisters();
    if (!cur->valid) SYM_RaiseTargetStatus(cur->lastStatus);
    g_access.registersChanged();
    for (int i = 0; i < levels; ++i) {
        if (SYM_Hooks().autoLoadEntriesExist()) SYM_Hooks().autoLoadForAddress(FullPC(cur));
        SymbolItem* f = SYM_FindFrameFunction(FullPC(cur));
        if (!f) CBF_RaiseError("#emu_noframe");
        cur->validMask = 0xFFFFFFFFu;
        const int r = SYM_UnwindStep(f, cur);
        if (r != 1) SYM_RaiseTargetStatus(r);
        if (FullPC(cur) == 0) CBF_RaiseError("#emu_noframe");
    }
}

int SYM_FindCallerReturn(std::uint32_t* returnAddress, std::uint32_t* stackPointer) {
    const SymRegisterBlock* cur = g_access.currentRegisters();
    *stackPointer = cur->r[SYM_REG_SP];
    SymbolItem* f = SYM_FindFrameFunction(FullPC(cur));
    if (!returnAddress) return 1;
    if (f) {
        SymRegisterBlock copy = *cur;
        const int r = SYM_UnwindStep(f, &copy);
        *returnAddress = FullPC(&copy);
        return r;
    }
    return ReadValue(cur->r[SYM_REG_SP], cur->dataClass, g_access.pointerSize(), returnAddress);
}

std::uint32_t SYM_FrameRegisterValue(const SymRegisterBlock* b, std::uint32_t reg) {
    if (reg >= SYM_REG_WORDS) return 0;
    if (reg != SYM_REG_ER6 && reg != SYM_REG_R6) return b->r[reg];
    SymbolItem* f = SYM_FindFrameFunction(FullPC(b));
    if (!f || f->kind != SYM_KIND_FUNCTION) return b->r[reg];
    const FunctionFrameInfo* d = SYM_GetFrameInfo(f);
    if (!(d->flags & FRAME_R6) || !FrameNotBuilt(f, d, FullPC(b))) return b->r[reg];
    // The entry code pushes the caller's frame pointer right below the return address and points
    // the frame pointer at it; the exit code has just popped it.
    const std::uint32_t own = b->r[SYM_REG_SP] - static_cast<std::uint32_t>(g_access.pointerSize());
    return reg == SYM_REG_R6 ? own & 0xFFFF : own;
}

int SYM_FindFrameRegisters(SymbolItem* variable, const SymRegisterBlock* block, std::uint32_t* address, int* reg) {
    SymRegisterBlock copy = *block;
    copy.validMask = 0xFFFFFFFFu;
    auto* v = static_cast<SymbolLocal*>(variable);
    for (int pass = 0; pass < kFrameSearchDepth; ++pass) {
        SymbolItem* f = SYM_FindFrameFunction(FullPC(&copy));
        if (!f) return 0;
        const std::uint32_t pc = FullPC(&copy);
        if (f->kind == SYM_KIND_FUNCTION && v->liveStart <= pc && pc <= v->liveEnd) {
            if (v->itemClass & SYM_CLASS_REGISTER) {
                if (v->start >= 256) return 0;
                *reg = static_cast<int>(v->start);
                return 1;
            }
            *address = v->start + SYM_FrameRegisterValue(&copy, v->location);
            return 1;
        }
        const int r = SYM_UnwindStep(f, &copy);
        if (r != 1) return -1;
        if (FullPC(&copy) == 0) return 0;
        copy.r[SYM_REG_PP] -= 1;
    }
    return 0;
}

namespace {
std::uint32_t MaskOf(int n) {
    if (n < 32) return 1u << n;
    if (n >= 40 && n <= 55) return 1u << ((n - 40) / 2);
    if (n >= 56 && n <= 62) return (1u << (n - 56)) | (1u << (n - 55));
    if (n == 63) return (1u << 7) | 1u;
    return 0;
}
}  // namespace

int SYM_RegisterValidInFrame(const SymRegisterBlock* b, int reg) {
    if (reg == -1) return 0;
    if (static_cast<std::uint32_t>(reg) >= 0x10000000u) {
        SymLocationPiece pieces[20];
        const int n = SYM_DecodeRegisterLocation(static_cast<std::uint32_t>(reg), pieces, 20);
        for (int i = 0; i < n; ++i)
            if (pieces[i].size == 16) {
                const std::uint32_t m = MaskOf(pieces[i].reg);
                if ((b->validMask & m) != m) return 0;
            }
        return 1;
    }
    const std::uint32_t m = MaskOf(reg & 255);
    return (b->validMask & m) == m ? 1 : 0;
}

int SYM_RegisterLocationName(char* text, std::int64_t reg) {
    static const char* const special[] = {"SP", "PC", "CCR", "PP", "BNK", "EXR", "MACH", "MACL", "XSP"};
    if (reg == -1) return std::sprintf(text, "none");
    if (reg >= 0x10000000) {
        SymLocationPiece pieces[20];
        const int n = SYM_DecodeRegisterLocation(static_cast<std::uint32_t>(reg), pieces, 20);
        if (n > 16) return std::sprintf(text, "???");
        int len = 0;
        text[0] = 0;
        for (int i = n; i-- > 0;) {
            if (len) text[len++] = ':';
            if (pieces[i].size == 16) len += SYM_RegisterLocationName(text + len, pieces[i].reg);
            else len += std::sprintf(text + len, "?");
        }
        text[len] = 0;
        return len;
    }
    if (reg >= 256) {
        const int len = SYM_RegisterLocationName(text, reg & 255);
        return len + std::sprintf(text + len, ".%d", static_cast<int>((reg >> 8) - 1));
    }
    const int n = static_cast<int>(reg);
    if (n < 8) return std::sprintf(text, "ER%d", n);
    if (n < 16) return std::sprintf(text, "R%d", n - 8);
    if (n < 24) return std::sprintf(text, "E%d", n - 16);
    if (n <= 32) return std::sprintf(text, "%s", special[n - 24]);
    if (n < 40) return std::sprintf(text, "RES");
    if (n < 56) return std::sprintf(text, "R%d%c", (n - 40) / 2, (n - 40) % 2 ? 'H' : 'L');
    if (n < 63) return std::sprintf(text, "R%d:R%d", n - 56, n - 55);
    if (n == 63) return std::sprintf(text, "X8");
    return std::sprintf(text, "?");
}
