// A driver library whose target is the H8 simulator, answering as a target monitor does: the
// registers travel with the run messages and in the monitor's CPU-state block, a run goes on
// during the status polls, and it stops before a break code (TRAPA #0, the one the debugger writes
// for a monitor) with PC at its address, as a monitor's break handler reports it.
#include <cstring>

#include "cpu/iss.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "sim/memmap.h"

namespace {

constexpr std::uint8_t kBreakCode[2] = {0x57, 0x00};
constexpr int kSliceInstructions = 20000;
constexpr int kRunning = 145, kStopped = 150, kTerminal = 152;

// The run messages' registers: CCR and PC, EXR, ER0-ER6.
void TakeRunRegisters(const LinkMessage* m) {
    if (LINK_Get32(m, LM_ADDRESS) < 36) return;
    IssContext& c = ISS_Context();
    const std::uint8_t* d = m->data();
    c.reg[ISS_CCR] = d[0];
    c.reg[ISS_PC] = LINK_GetBE32(d) & 0xFFFFFF;
    if (d[4] != 0xFF) c.reg[ISS_EXR] = d[6];
    for (int n = 0; n < 7; ++n) c.reg[n] = LINK_GetBE32(d + 8 + 4 * n);
    for (int w : {0, 1, 2, 3, 4, 5, 6, static_cast<int>(ISS_PC), static_cast<int>(ISS_CCR), static_cast<int>(ISS_EXR)})
        c.known[w] = 0xFFFFFFFFu;
}

bool AtBreakCode() {
    std::uint8_t code[2] = {};
    SIM_IssRead(code, 0, ISS_Context().reg[ISS_PC] & ISS_Context().address_mask, 2, 1);
    return std::memcmp(code, kBreakCode, 2) == 0;
}

void RunSlice() {
    IssContext& c = ISS_Context();
    for (int i = 0; i < kSliceInstructions && c.run; ++i) {
        if (AtBreakCode()) {
            c.run = 0;
            break;
        }
        ISS_StepOne();
    }
}

int CpuState(LinkMessage* m) {
    const IssContext& c = ISS_Context();
    std::uint8_t* d = m->data();
    std::memset(d, 0, 36);
    for (int i = 0; i < 6; ++i) LINK_PutBE32(d + 4 * i, c.reg[6 - i]);
    LINK_PutBE32(d + 24, c.reg[0]);
    d[30] = static_cast<std::uint8_t>(c.reg[ISS_EXR]);
    LINK_PutBE32(d + 32, c.reg[ISS_PC] & 0xFFFFFF);
    d[32] = static_cast<std::uint8_t>(c.reg[ISS_CCR]);
    return LINK_HEADER_SIZE + 36;
}

int Registers(LinkMessage* m) {
    const IssContext& c = ISS_Context();
    LINK_PutBE32(m->data(), c.reg[ISS_SP]);
    LINK_PutBE32(m->data() + 4, c.reg[ISS_MACH]);
    LINK_PutBE32(m->data() + 8, c.reg[ISS_MACL]);
    return LINK_HEADER_SIZE + 12;
}

// The monitor's register writes: ER7 at 0, MACH at 1, MACL at 2, each with 4 bytes; the others
// go with the next run.
void WriteRegister(const LinkMessage* m) {
    if (LINK_Get32(m, LM_LENGTH) != 4) return;
    static const int kWords[3] = {ISS_SP, ISS_MACH, ISS_MACL};
    const std::uint32_t at = LINK_Get32(m, LM_ADDRESS);
    if (at > 2) return;
    ISS_Context().reg[kWords[at]] = LINK_GetBE32(m->data());
    ISS_Context().known[kWords[at]] = 0xFFFFFFFFu;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int QUARNEX_Link(LinkMessage* m, std::uint32_t lengths) {
    IssContext& c = ISS_Context();
    m->bytes[LM_STATUS] = 1;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE:
        if (m->bytes[LM_SUBCODE] != 0) ISS_HandleMessage(m, lengths, -1);
        return 16;
    case LINK_CMD_READ: case LINK_CMD_WRITE: return ISS_HandleMessage(m, lengths, -1);
    case LINK_CMD_READ_CPU_STATE: return CpuState(m);
    case LINK_CMD_READ_REGISTERS: return Registers(m);
    case LINK_CMD_WRITE_REGISTER: WriteRegister(m); return 16;
    case LINK_CMD_GO:
        TakeRunRegisters(m);
        c.run = 1;
        return 16;
    case LINK_CMD_STEP:
        TakeRunRegisters(m);
        c.run = 0;
        ISS_StepOne();
        return 16;
    case LINK_CMD_BREAK: c.run = 0; return 16;
    case LINK_CMD_STATUS:
        RunSlice();
        if (c.run) {
            m->data()[0] = 1;
            return kRunning;
        }
        for (const int i : {0, 1, 4, 5}) m->data()[i] = 0;
        return kStopped;
    case LINK_CMD_CHANNEL:
        std::memset(m->data(), 0, 8);
        m->data()[0] = 1;
        return kTerminal;
    case LINK_CMD_OUT_OF_RESET: case LINK_CMD_CONFIG_ALT: case LINK_CMD_MODULE_DATA: return 16;
    default:
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
}
