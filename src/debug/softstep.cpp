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

void WriteDataWord(std::uint32_t address, std::uint32_t byte) {
    std::uint16_t w = static_cast<std::uint16_t>((byte & 0xFF) << 8 | (byte & 0xFF));
    ReadOrRaise(EMU_WriteWordBigEndian(AddressValue{address & ~1u, ACCESS_D}, &w) == 1);
}

// The operand address of a store form of the CCR and EXR moves to memory (the second word of
// the instruction and what follows), or -1 for the other forms (the loads).
std::int64_t StoreOperandAddress(const std::uint8_t* code, const RegisterBlock& r) {
    const std::uint32_t op2 = static_cast<std::uint32_t>(code[2]) << 8 | code[3];
    const std::uint32_t n = (op2 >> 4) & 7, b45 = static_cast<std::uint32_t>(code[4]) << 8 | code[5];
    const std::uint32_t d32 = static_cast<std::uint32_t>(code[6]) << 24 | code[7] << 16 | code[8] << 8 | code[9];
    const std::uint32_t d16 = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(b45)));
    std::uint32_t at = 0;
    if ((op2 & 0xFB80) == 0x6980) at = r.w[n];
    else if (op2 == 0x6B80) at = d16;
    else if (op2 == 0x6BA0) at = b45 << 16 | (static_cast<std::uint32_t>(code[6]) << 8 | code[7]);
    else if ((op2 & 0xFF80) == 0x6F80) at = r.w[n] + d16;
    else if ((op2 & 0xFF80) == 0x7800 && b45 == 0x6BA0) at = r.w[n] + d32;
    else return -1;
    return at & ~1u;
}

// A step with the interrupts masked leaves the masks of the go in CCR and EXR, and in what the
// stepped instruction stored of them: the program's own masks go back in their place.
void RepairMasks(const std::uint8_t* code, std::uint32_t ccr0, std::uint32_t exr0, std::uint32_t sp0) {
    RegisterBlock& r = LINK_Registers(0);
    const std::uint32_t op = static_cast<std::uint32_t>(code[0]) << 8 | code[1];
    const std::uint32_t ccr = r.w[REG_CCR], exr = r.w[REG_EXR];
    const std::uint32_t exrf = (exr & ~7u) | (exr0 & 7);
    const std::uint32_t x = code[1];
    std::uint32_t newCcr = (ccr & ~0xC0u) | (ccr0 & 0xC0), newExr = exrf;
    if ((op & 0xFFCF) == 0x5700) {
        // The trap stacked the masked CCR (and EXR): the handler must return to the program's.
        std::uint32_t at = r.w[REG_SP];
        if (sp0 - 6 == r.w[REG_SP]) {
            WriteDataWord(at, exrf);
            at += 2;
        }
        std::uint8_t byte = static_cast<std::uint8_t>(ccr0);
        ReadOrRaise(EMU_WriteMemoryBlock(AddressValue{at, ACCESS_D}, 1, 1, &byte, 0) == 1);
        newCcr = ccr;
    } else if (op == 0x5670) {
        newCcr = ccr, newExr = exr;
    } else if ((op & 0xFF00) == 0x0400) {
        newCcr = ccr0 | x;
    } else if ((op & 0xFF00) == 0x0500) {
        newCcr = ccr0 ^ x;
    } else if ((op & 0xFF00) == 0x0600) {
        newCcr = ccr0 & x;
    } else if ((op & 0xFF00) == 0x0700) {
        newCcr = ccr;
    } else if ((op & 0xFF00) == 0x0300) {
        if (x & 0x10) newCcr = ccr0, newExr = exr;
        else newCcr = ccr;
    } else if ((op & 0xFF00) == 0x0200) {
        const std::uint32_t reg = x & 0xF;
        const int index = reg < 8 ? 41 + 2 * static_cast<int>(reg) : 40 + 2 * static_cast<int>(reg - 8);
        ReadOrRaise(LINK_WriteRegisterValue(0, index, 0xFFFFFFFFu, (x & 0x10) ? exrf : ccr0) == 1);
        newCcr = ccr0;
    } else if (op == 0x0140 || op == 0x0141) {
        const bool isExr = op == 0x0141;
        const std::uint32_t op2 = static_cast<std::uint32_t>(code[2]) << 8 | code[3];
        const std::int64_t at = StoreOperandAddress(code, r);
        if (at >= 0) {
            WriteDataWord(static_cast<std::uint32_t>(at), isExr ? exrf : ccr0);
            newCcr = ccr0;
        } else if (isExr && ((op2 & 0xFF00) == 0x0400 || (op2 & 0xFF00) == 0x0500 || (op2 & 0xFF00) == 0x0600)) {
            const std::uint32_t y = code[3];
            newExr = (op2 & 0xFF00) == 0x0400 ? (y | exrf) : (op2 & 0xFF00) == 0x0500 ? (y ^ exrf) : (y & exrf);
            newCcr = ccr0;
        } else if (isExr) {
            newCcr = ccr0, newExr = exr;
        } else {
            newCcr = ccr;
        }
    }
    // The block keeps them; the next register synchronisation takes them to the target.
    r.w[REG_CCR] = newCcr & 0xFF;
    r.w[REG_EXR] = newExr & 0xFF;
    LINK_DeriveRegisterViews(r);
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

void EMU_SoftwareStep(RunRequest request) {
    if (LINK_SystemKind() & (SK_SIMULATOR | SK_CONTROLLER)) {
        EMU_Go(request);
        return;
    }
    RestorePendingBreak();
    EMU_ReadRegistersNow();
    RegisterBlock& r = LINK_Registers(0);
    const std::uint32_t ccr0 = r.w[REG_CCR], exr0 = r.w[REG_EXR], sp0 = r.w[REG_SP];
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
    EMU_Go(EMU_RunRequest(RunKind::SoftwareStep));
    if (EMU_WaitForStop(100)) {
        EMU_SetError(EMU_ERR_RUN);
        EMU_RaiseError();
    }
    RestorePendingBreak();
    EMU_ReadRegistersNow();
    if (LINK_Registers(0).w[REG_XPC] - 2 == at.offset) LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, at.offset, 0);
    if (!EMU_Settings().imaskAsm) return;
    EMU_SetInterruptRestoreWord(0x700C0);
    if (EMU_WaitForStop(100)) {
        EMU_SetError(EMU_ERR_RUN);
        EMU_RaiseError();
    }
    EMU_ReadRegistersNow();
    RepairMasks(code, ccr0, exr0, sp0);
}

// The target stopped. A break instruction a timed-out step left is removed first, with the PC
// taken back when the target stopped on it. Then the interrupt masks a go set are put back, the
// on-chip unit is disarmed, and the stop is matched against the breakpoints: on the simulator by
// the unit whose access matched, otherwise by the break instruction just behind the PC (which is
// then taken back onto the breakpoint). 1 when the stop was a program breakpoint.
int EMU_ClassifyStop(int) {
    RegisterBlock& r = LINK_Registers(0);
    if (g_ss.pending && EMU_State().runState == 0) {
        AddressValue at = g_ss.pendingAt;
        RestorePendingBreak();
        if (r.w[REG_XPC] - 2 == at.offset) {
            r.w[REG_PC] = at.offset;
            LINK_DeriveRegisterViews(r);
            LINK_WriteRegisterValue(0, REG_XPC, 0xFFFFFFFFu, at.offset);
        }
    }
    const std::uint32_t w = EMU_InterruptRestoreWord();
    if ((w & 0xFFFF) != 0xC0 && (r.w[REG_CCR] & 0xC0) == 0xC0)
        r.w[REG_CCR] = (r.w[REG_CCR] & ~0xC0u) | (w & 0xC0);
    if ((w & 0xFFFF0000u) != 0x70000 && (r.w[REG_EXR] & 7) == 7)
        r.w[REG_EXR] = (r.w[REG_EXR] & ~7u) | ((w >> 16) & 7);
    // The unit that matched: disarming the unit forgets it.
    const std::uint32_t hitUnit = EMU_OnchipLastHitUnit();
    if (OnchipRoutine routine = EMU_OnchipRoutine()) {
        int inOut = 1;
        routine(EMU_MainBreakpointList().sorted.data(), 2, &inOut);
    }
    EMU_SetHitBreakpoint(nullptr);
    if (g_ss.stopKind) {
        EMU_State().hitKind = g_ss.stopKind;
        return 0;
    }
    const std::uint32_t kind = LINK_SystemKind();
    if ((kind & SK_SIMULATOR) && LINK_ClassifyStopByRange(hitUnit, 0)) return 0;
    if ((kind & SK_RING) && !EMU_State().monitorMode) return LINK_ClassifyStopAtAddress(0, 0) ? 1 : 0;
    if (!LINK_ClassifyStopAtAddress(-2, 0)) return 0;
    const std::uint32_t back = r.w[REG_XPC] - 2;
    LINK_WriteRegisterValue(0, REG_XPC, 0xFFFFFFFFu, back);
    return 1;
}

int EMU_OnchipStepMoved() { return 0; }
std::uint32_t EMU_PendingStepBreak() { return g_ss.pending ? g_ss.pendingAt.offset : 0; }
void EMU_SetStopKindForTests(int hitKind) { g_ss.stopKind = hitKind; }
void EMU_ResetSoftStepForTests() { g_ss = SoftStepState{}; }
