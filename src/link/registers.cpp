// Register transfers between the emulator and the RegisterBlock.
#include <cstring>

#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"

namespace {

// The registers as the debugger sees them, and what is known of the emulator's copy. lastCcr and
// lastExr hold the values last read or written, so that LINK_SyncRegistersBeforeGo can notice a
// change made directly in the block.
struct RegisterState {
    RegisterBlock current{};
    RegisterBlock spare{};
    int synchronised = 0;
    std::uint32_t lastCcr = 0, lastExr = 0;
    int inFullWrite = 0;   // the full-set write is the synchronisation itself
};
RegisterState g_rs;

// The full answer form: ring kinds outside monitor mode, and the simulator.
bool FullForm() {
    return (LINK_IsRingKind() && !EMU_State().monitorMode) || (LINK_SystemKind() & SK_SIMULATOR);
}

// Only the valid flag and the status change; the register values stay readable.
void Invalidate(RegisterBlock& block, int status) {
    block.w[REG_VALID] = 0;
    block.w[REG_LASTSTATUS] = static_cast<std::uint32_t>(status);
}

// The register whose word a write index changes (-1: not a transferred register).
int TargetWord(int index) {
    if (index >= 0 && index <= 7) return index;
    if (index >= 8 && index <= 15) return index - 8;
    if (index >= 16 && index <= 23) return index - 16;
    if (index == REG_SP) return 7;
    if (index == REG_XPC) return REG_PC;
    if (index >= 40 && index <= 55) return (index - 40) / 2;
    return index;
}

// Despite its name, keepMask marks the bits that are replaced. Merge(0x12345678, 0xAB, 0xFF00, 8)
// gives 0x1234AB78.
std::uint32_t Merge(std::uint32_t old, std::uint32_t value, std::uint32_t keepMask, int shift) {
    return (old & ~keepMask) | ((value << shift) & keepMask);
}

// A write to a view changes the full register word behind it; the views themselves are stale until
// LINK_DeriveRegisterViews runs.
void ApplyWrite(RegisterBlock& b, int index, std::uint32_t value) {
    if (index >= 8 && index <= 15)
        b.w[index - 8] = Merge(b.w[index - 8], value, 0xFFFF, 0);
    else if (index >= 16 && index <= 23)
        b.w[index - 16] = Merge(b.w[index - 16], value, 0xFFFF0000u, 16);
    else if (index == REG_SP)
        b.w[7] = value;
    else if (index == REG_XPC)
        b.w[REG_PC] = value;
    else if (index >= 40 && index <= 55) {
        // Two byte views share a register, the even index being the low byte: index 43 is bits
        // 8-15 of word 1.
        int n = (index - 40) / 2;
        b.w[n] = (index & 1) ? Merge(b.w[n], value, 0xFF00, 8) : Merge(b.w[n], value, 0xFF, 0);
    } else if (index >= 0 && index < REG_WORDS)
        b.w[index] = value;
}

// Address and length of a command-31 write.
void WriteTarget(int index, bool spare, std::uint32_t* address, std::uint32_t* length) {
    int word = TargetWord(index);
    *address = 0;
    *length = 0;
    if (spare) return;
    if (LINK_IsRingKind() && !EMU_State().monitorMode) {
        *length = 4;
        // These offsets match the full reply that LINK_ParseRegisterReply reads; change both
        // together.
        if (word <= 7) *address = static_cast<std::uint32_t>(word) * 4;
        else if (word == REG_PC) *address = 32;
        else if (word == REG_CCR) *address = 36;
        else if (word == REG_EXR) *address = 40;
        else if (word == REG_MACH) *address = 44;
        else if (word == REG_MACL) *address = 48;
    } else if (LINK_SystemKind() & SK_SIMULATOR) {
        *address = static_cast<std::uint32_t>(index) * 4;
        *length = 4;
    } else {
        // Length 0 is the normal case here: the message carries no data, and the value goes out
        // later in the go data of LINK_FillGoMessage.
        bool exr = LINK_DebuggerHooks().cpuHasExr() != 0;
        if (word == REG_MACH) *address = 1;
        if (word == REG_MACL) *address = 2;
        // The go data carry ER0-ER6 only: every view of ER7 (ER7, R7, E7, SP) goes out at once.
        if (word == 7 || (exr && (word == REG_MACH || word == REG_MACL))) *length = 4;
    }
}

}  // namespace

RegisterBlock& LINK_Registers(int selector) { return selector == -2 ? g_rs.spare : g_rs.current; }
void LINK_SetRegistersSynchronised(int on) { g_rs.synchronised = on; }
int LINK_RegistersSynchronised() { return g_rs.synchronised; }

std::uint32_t LINK_DeriveRegisterViews(RegisterBlock& b) {
    for (int n = 0; n < 8; ++n) {
        b.w[REG_R0 + n] = b.w[n] & 0xFFFF;
        b.w[REG_E0 + n] = b.w[n] >> 16;
    }
    b.w[REG_SP] = b.w[7];
    // Page 2 with PC 0x1234 gives 0x21234.
    b.w[REG_XPC] = b.w[REG_PC] + 65536u * b.w[REG_PCPAGE];
    b.w[REG_PCLASS] = 0x11000000u;
    b.w[REG_DCLASS] = 0x21000000u;
    return b.w[REG_XPC];
}

// The reverse of LINK_DeriveRegisterViews: the halves win, so a change made only to a full word is
// lost here.
void LINK_WidenRegisterHalves(RegisterBlock& b) {
    for (int n = 0; n < 8; ++n) b.w[n] = (b.w[REG_E0 + n] << 16) | (b.w[REG_R0 + n] & 0xFFFF);
}

void LINK_ParseRegisterReply(RegisterBlock& b, const std::uint8_t* d, int fullForm) {
    if (fullForm) {
        for (int n = 0; n < 8; ++n) b.w[n] = LINK_GetBE32(d + 4 * n);
        b.w[REG_PC] = LINK_GetBE32(d + 32);
        b.w[REG_CCR] = LINK_GetBE32(d + 36);
        b.w[REG_EXR] = LINK_GetBE32(d + 40);
        b.w[REG_MACH] = LINK_GetBE32(d + 44);
        b.w[REG_MACL] = LINK_GetBE32(d + 48);
    } else {
        // The short reply has just three words. The other registers keep their values, which
        // LINK_ReadCpuState supplies.
        b.w[7] = LINK_GetBE32(d);
        b.w[REG_MACH] = LINK_GetBE32(d + 4);
        b.w[REG_MACL] = LINK_GetBE32(d + 8);
    }
}

// Returns 1 on success, and also when the block is left alone because it is still valid or the CTS
// or VM check applies. A running target gives 6 and system state 0 gives 4, both marking the block
// invalid without a message.
int LINK_ReadRegisters(int, RegisterBlock& block, int force) {
    if (EMU_CtsActive()) return 1;
    EmulatorState& st = EMU_State();
    if (st.runState != 0 || st.systemState == 0) {
        int status = st.runState != 0 ? 6 : 4;
        Invalidate(block, status);
        return status;
    }
    if ((block.w[REG_VALID] && !force) || EMU_VmActive()) return 1;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_READ_REGISTERS;
    LINK_Put32(m, LM_ADDRESS, 0);
    LINK_Put32(m, LM_LENGTH, 12);
    int status = LINK_Transmit(m, LINK_Lengths(28, 512), 28);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        Invalidate(block, status);
        return status;
    }
    LINK_ParseRegisterReply(block, m->data(), FullForm());
    block.w[REG_PCPAGE] = 0;
    g_rs.lastCcr = block.w[REG_CCR];
    g_rs.lastExr = block.w[REG_EXR];
    LINK_DeriveRegisterViews(block);
    block.w[REG_VALID] = 1;
    block.w[REG_LASTSTATUS] = 1;
    // The hook is told only about the current block; reading into the spare or a caller's own
    // block stays silent.
    if (&block == &LINK_Registers(0)) LINK_DebuggerHooks().registersRead();
    return 1;
}

int LINK_ReadCpuState() {
    EmulatorState& st = EMU_State();
    RegisterBlock& b = g_rs.current;
    if (st.systemState == 0) return Invalidate(b, 4), 4;
    if (st.runState != 0) return Invalidate(b, 6), 6;
    bool once = (LINK_SystemKind() & (0x80 | SK_INTERFACE | 0x1000)) != 0;
    int status = 0;
    LinkMessage* m = nullptr;
    // Up to four attempts, each failure being shown, except for the kinds in once, which get a
    // single one.
    for (int attempt = 0; attempt < 4; ++attempt) {
        m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_READ_CPU_STATE;
        LINK_Put32(m, LM_ADDRESS, 0);
        LINK_Put32(m, LM_LENGTH, 36);
        int parlen = LINK_DebuggerHooks().buildInterfaceOptions(m);
        status = LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(parlen), 512), parlen);
        if (status == 1) break;
        Invalidate(b, status);
        EMU_ShowError();
        if (once) break;
    }
    const std::uint8_t* d = m->data();
    // The reply lists the registers downwards: ER6 at offset 0 to ER1 at 20, with ER0 following at
    // 24. ER7 is not in it.
    for (int i = 0; i < 6; ++i) b.w[6 - i] = LINK_GetBE32(d + 4 * i);
    b.w[0] = LINK_GetBE32(d + 24);
    b.w[REG_EXR] = d[30];
    b.w[REG_CCR] = d[32];
    std::uint32_t pc = std::uint32_t{d[33]} << 16 | std::uint32_t{d[34]} << 8 | d[35];
    b.w[REG_PC] = LINK_DebuggerHooks().cpuNormalMode() ? (pc & 0xFFFF) : pc;
    LINK_DeriveRegisterViews(b);
    if (status == 1) b.w[REG_LASTSTATUS] = 1;
    return status;
}

// Returns the number of data bytes: 0 for the full form, where registers are written singly,
// otherwise 4 for CCR and PC, 4 for EXR and 28 for ER0-ER6, together 36.
int LINK_FillGoMessage(LinkMessage* m) {
    if ((LINK_IsRingKind() && !EMU_State().monitorMode) || (LINK_SystemKind() & SK_SIMULATOR)) return 0;
    const RegisterBlock& b = g_rs.current;
    std::uint8_t* d = m->data();
    // The PC is stored first as four bytes, then CCR replaces its top byte, and in normal mode the
    // second one too. The reverse order would wipe out CCR.
    LINK_PutBE32(d, b.w[REG_PC]);
    d[0] = static_cast<std::uint8_t>(b.w[REG_CCR]);
    if (LINK_DebuggerHooks().cpuNormalMode()) d[1] = static_cast<std::uint8_t>(b.w[REG_CCR]);
    if (LINK_DebuggerHooks().cpuHasExr()) {
        d[4] = 0, d[5] = 0, d[6] = static_cast<std::uint8_t>(b.w[REG_EXR]), d[7] = 0;
    } else {
        std::memset(d + 4, 255, 4);
    }
    for (int n = 0; n < 7; ++n) LINK_PutBE32(d + 8 + 4 * n, b.w[n]);
    return 36;
}

int LINK_SyncRegistersBeforeGo() {
    RegisterBlock& b = g_rs.current;
    // The writes below must not synchronise again.
    ++g_rs.inFullWrite;
    // The destructor lowers the counter on every return path; a count left raised would switch off
    // synchronisation for good.
    struct Leave {
        ~Leave() { --g_rs.inFullWrite; }
    } leave;
    if (!g_rs.synchronised) {
        // Set before the transfer and taken back if it fails, so the next write or go tries the
        // full set again.
        g_rs.synchronised = 1;
        std::uint32_t set[40];
        // The copy is needed because LINK_WriteRegisterSet copies its argument into this same
        // block and then changes the block while still reading the set.
        std::memcpy(set, b.w, sizeof set);
        int status = LINK_WriteRegisterSet(0, set);
        if (status != 1) g_rs.synchronised = 0;
        return status;
    }
    int status = 1;
    if (b.w[REG_CCR] != g_rs.lastCcr) status = LINK_WriteRegisterRaw(0, REG_CCR, 0xFFFFFFFFu, b.w[REG_CCR]);
    if (status == 1 && b.w[REG_EXR] != g_rs.lastExr)
        status = LINK_WriteRegisterRaw(0, REG_EXR, 0xFFFFFFFFu, b.w[REG_EXR]);
    return status;
}

int LINK_WriteRegisterRaw(int selector, int index, std::uint32_t mask, std::uint32_t value) {
    bool spare = selector == -2;
    // The first write to the current block after synchronisation was lost sends the whole set
    // first. Inside that set inFullWrite is above 0, which stops the recursion.
    if (!spare && !g_rs.inFullWrite) LINK_SyncRegistersBeforeGo();
    RegisterBlock& b = LINK_Registers(selector);
    if (mask != 0xFFFFFFFFu) {
        int word = index >= 40 ? -1 : index;
        std::uint32_t current = word >= 0 && word < REG_WORDS ? b.w[word] : 0;
        // Bits outside the mask come from the block: current 0x5A, mask 0xF0 and value 0x33 give
        // 0x3A. Byte views, from index 40 on, start from 0 instead.
        value = (current & ~mask) | (value & mask);
    }
    EmulatorState& st = EMU_State();
    if (EMU_CtsActive()) return EMU_SetError(EMU_ERR_CTSACT);
    if (st.systemState == 0) return EMU_SetError(EMU_ERR_RESET);
    if (st.runState != 0) return EMU_SetError(EMU_ERR_TIME);
    // The block changes only after the checks above, so a refused write leaves it as it was.
    ApplyWrite(b, index, value);
    int word = TargetWord(index);
    if (word == REG_CCR) g_rs.lastCcr = value;
    if (word == REG_EXR) g_rs.lastExr = value;
    std::uint32_t address = 0, length = 0;
    WriteTarget(index, spare, &address, &length);
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_WRITE_REGISTER;
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_LENGTH, length);
    // The whole register word is sent, not the value passed in: a write to one byte of ER1
    // transmits all of ER1.
    LINK_PutBE32(m->data(), word >= 0 && word < REG_WORDS ? b.w[word] : value);
    int status = LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + length, 32), 32);
    if (status == 0) status = LINK_WaitResult(m);
    LINK_DeriveRegisterViews(b);
    return status;
}

int LINK_WriteRegisterValue(int selector, int index, std::uint32_t mask, std::uint32_t value) {
    return LINK_WriteRegisterRaw(selector, index, mask, value);
}

void LINK_WriteRegister(int selector, int index, std::uint32_t mask, std::uint32_t value, int) {
    int status = LINK_WriteRegisterRaw(selector, index, mask, value);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
}

// The set must hold 40 words and must not overlap the block, since memcpy does not allow that.
// Only the registers in kIndexes are sent; the halves are views of them.
int LINK_WriteRegisterSet(int selector, const std::uint32_t* set) {
    RegisterBlock& b = LINK_Registers(selector);
    std::memcpy(b.w, set, 40 * sizeof(std::uint32_t));
    static const int kIndexes[] = {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 29, 30, 31};
    for (int index : kIndexes) {
        ++g_rs.inFullWrite;
        // SP is taken from word 7, so an outdated SP view in the set cannot overwrite ER7.
        int status = LINK_WriteRegisterRaw(selector, index, 0xFFFFFFFFu, set[index == REG_SP ? 7 : index]);
        --g_rs.inFullWrite;
        if (status != 1) {
            b.w[REG_VALID] = 0;
            return status;
        }
    }
    LINK_DeriveRegisterViews(b);
    // Marked invalid even after success, so the next LINK_ReadRegisters asks the emulator instead
    // of trusting the block.
    b.w[REG_VALID] = 0;
    return 1;
}

void LINK_ResetRegistersForTests() { g_rs = RegisterState{}; }
