#include "debug/softstep.h"

#include "core/error.h"
#include "cpu/dis.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/go.h"
#include "debug/onchip.h"
#include "debug/system.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/msgline.h"

namespace {

struct SoftStepState {
    int stopKind = 0;
    // A break instruction still in target memory: its address, class and the program's word.
    int pending = 0;
    AddressValue pendingAt{};
    std::uint16_t pendingWord = 0;
};
SoftStepState g_ss;

bool ConditionHolds(int c, std::uint32_t ccr) {
    bool C = ccr & 1, V = ccr & 2, Z = ccr & 4, N = ccr & 8;
    bool g = false;
    switch (c & 0xE) {
        case 2: g = Z || C; break;
        case 4: g = C; break;
        case 6: g = Z; break;
        case 8: g = V; break;
        case 10: g = N; break;
        case 12: g = N != V; break;
        case 14: g = Z || (N != V); break;
        default: g = false; break;
    }
    return (c & 1) ? g : !g;
}

int ReadData(std::uint32_t address, int width, std::uint32_t* value) {
    if (width == 2) {
        std::uint16_t w = 0;
        if (EMU_ReadWord(AddressValue{address, ACCESS_D}, &w) != 1) return 0;
        *value = w;
        return 1;
    }
    return EMU_ReadLong(AddressValue{address, ACCESS_D}, value) == 1;
}

// Puts the program's word back where a step left its break instruction.
void RestorePendingBreak() {
    if (!g_ss.pending) return;
    g_ss.pending = 0;
    std::uint16_t word = g_ss.pendingWord;
    EMU_WriteWordBigEndian(g_ss.pendingAt, &word);
}

void ReadOrRaise(int ok) {
    if (!ok) EMU_RaiseError();
}

// An enabled program breakpoint whose break instruction is in target memory at the address.
bool WrittenSoftBreakAt(std::uint32_t offset) {
    for (const BreakpointRecord* b : EMU_MainBreakpointList().sorted) {
        if (!(b->types & BP_PROGRAM) || (b->options & BPO_DISABLED)) continue;
        if ((b->state & BPS_SOFT) && (b->state & BPS_WRITTEN) && b->start.offset == offset) return true;
    }
    return false;
}

}  // namespace

std::int64_t EMU_NextInstructionAddress(const std::uint8_t* code, std::uint32_t pc, const RegisterBlock& regs,
                                        int width, StepMemoryReader read) {
    DisDecodeState& st = DIS_State();
    st = DisDecodeState{};
    st.code = code;
    st.caller_flags = 1;
    DIS_DecodeH8();
    std::uint32_t length = st.length ? st.length : 2;
    std::uint32_t flow = st.invalid ? (st.flow | 0x80) : st.flow;
    std::uint32_t target = DIS_OperandTarget(0, pc);
    std::uint32_t op = static_cast<std::uint32_t>(code[0]) << 8 | code[1];
    std::uint32_t ccr = regs.w[REG_CCR];
    std::uint32_t mask16 = width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    std::uint32_t v = 0;
    if ((op & 0xF000) == 0x4000) return ConditionHolds(static_cast<int>((op >> 8) & 0xF), ccr) ? target : pc + length;
    if ((op & 0xFF00) == 0x5800) return ConditionHolds(static_cast<int>((op >> 4) & 0xF), ccr) ? target : pc + length;
    if ((op & 0xFF00) == 0x5500 || (op & 0xFF00) == 0x5C00) return target;
    if ((op & 0xFB00) == 0x5A00) return (static_cast<std::uint32_t>(code[1]) << 16 | code[2] << 8 | code[3]) & mask16;
    if ((op & 0xFB00) == 0x5B00) {
        if (!read(code[1], width, &v)) return -2;
        return width == 2 ? (v & 0xFFFF) : (v & 0xFFFFFF);
    }
    if ((op & 0xFB8F) == 0x5900) return regs.w[(op >> 4) & 7] & mask16;
    if ((op & 0xFFCF) == 0x5700) {
        std::uint32_t n = 8 + ((op >> 4) & 3);
        if (!read(n * static_cast<std::uint32_t>(width), width, &v)) return -2;
        return width == 2 ? (v & 0xFFFF) : (v & 0xFFFFFF);
    }
    if (op == 0x5470) {
        if (!read(regs.w[7], width, &v)) return -2;
        return width == 2 ? (v & 0xFFFF) : (v & 0xFFFFFF);
    }
    if (op == 0x5670) {
        if (!read(regs.w[7], 4, &v)) return -2;
        return (v & 0xFFFFFF) & mask16;
    }
    if (flow & 0x8F) return -1;
    return pc + length;
}

void EMU_SoftwareStep(std::uint32_t flags) {
    if (LINK_SystemKind() & (SK_SIMULATOR | SK_CONTROLLER)) {
        EMU_Go(flags);
        return;
    }
    RestorePendingBreak();
    EMU_ReadRegistersNow();
    RegisterBlock& r = LINK_Registers(0);
    AddressValue pc{r.w[REG_XPC], r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
    std::uint8_t code[16] = {};
    ReadOrRaise(EMU_ReadMemoryAnyWidth(pc, code, 10) == 1);
    int width = EMU_Settings().addressWidth == 2 ? 2 : 4;
    std::int64_t next = EMU_NextInstructionAddress(code, pc.offset, r, width, ReadData);
    if (next == -2) EMU_RaiseError();
    if (next < 0) WIN_RaiseError("#emu_errnostep");
    AddressValue at{static_cast<std::uint32_t>(next), pc.access};
    std::uint16_t saved = 0;
    ReadOrRaise(EMU_ReadWord(at, &saved) == 1);
    const CpuProperties& p = EMU_CpuProperties();
    std::uint16_t breakWord = static_cast<std::uint16_t>(p.breakOpcode[0] << 8 | p.breakOpcode[1]);
    ReadOrRaise(EMU_WriteWordBigEndian(at, &breakWord) == 1);
    // Until the program's word is back the step keeps track of it: a stop that comes later
    // restores it (and takes the PC back onto it).
    g_ss.pending = 1;
    g_ss.pendingAt = at;
    g_ss.pendingWord = saved;
    EMU_Go(2);
    if (EMU_WaitForStop(100)) {
        EMU_SetError(2);
        EMU_RaiseError();
    }
    RestorePendingBreak();
    EMU_ReadRegistersNow();
    if (LINK_Registers(0).w[REG_XPC] - 2 == at.offset) LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, at.offset, 0);
}

// The target stopped. A break instruction a timed-out step left is removed first, with the PC
// taken back when the target stopped on it.
void EMU_ClassifyStop(int) {
    if (g_ss.pending && EMU_State().runState == 0) {
        AddressValue at = g_ss.pendingAt;
        RestorePendingBreak();
        RegisterBlock& r = LINK_Registers(0);
        if (r.w[REG_XPC] - 2 == at.offset) {
            r.w[REG_PC] = at.offset;
            LINK_DeriveRegisterViews(r);
            LINK_WriteRegisterValue(0, REG_XPC, 0xFFFFFFFFu, at.offset);
        }
    }
    EMU_SetHitBreakpoint(nullptr);
    if (g_ss.stopKind) {
        EMU_State().hitKind = g_ss.stopKind;
        return;
    }
    // A software breakpoint's break instruction runs before the target stops, so the PC is past
    // it: the stop is on the breakpoint, and the PC goes back onto the breakpoint's address.
    RegisterBlock& r = LINK_Registers(0);
    const std::uint32_t pc = r.w[REG_XPC];
    const int length = EMU_BreakOpcodeLength();
    if (length != 0 && WrittenSoftBreakAt(pc - static_cast<std::uint32_t>(length)) &&
        LINK_ClassifyStopAtAddress(pc - static_cast<std::uint32_t>(length), 0)) {
        const std::uint32_t at = pc - static_cast<std::uint32_t>(length);
        r.w[REG_PC] = at;
        LINK_DeriveRegisterViews(r);
        LINK_WriteRegisterValue(0, REG_XPC, 0xFFFFFFFFu, at);
        return;
    }
    // The simulator stops right after an access that met a data breakpoint.
    LINK_ClassifyStopAtAddress(pc, EMU_OnchipAccessHit() ? EMU_OnchipLastHitAddress() : 0);
}

int EMU_OnchipStepMoved() { return 0; }
std::uint32_t EMU_PendingStepBreak() { return g_ss.pending ? g_ss.pendingAt.offset : 0; }
void EMU_SetStopKindForTests(int hitKind) { g_ss.stopKind = hitKind; }
void EMU_ResetSoftStepForTests() { g_ss = SoftStepState{}; }
