#include "link/iss_backend.h"

#include <algorithm>
#include <cstring>

#include "core/timing.h"
#include "cpu/iss.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"
#include "sim/memmap.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"

namespace {

constexpr std::uint32_t kRound = 1000;   // instructions between two looks at the clock
// The lengths of the replies: a short acknowledgement, a reply without data, the status reply
// with its status word, the register block of 13 words, and the bus error answer of code 32.
constexpr int kReplyShort = 16, kReplyPlain = 128, kReplyStatus = LINK_HEADER_SIZE + 4;
// The controller identification of the version answer: its text, version byte and pod CPU type.
constexpr std::size_t kVersionLength = 18;
constexpr int kRegisterWords = 13, kReplyRegisters = LINK_HEADER_SIZE + 4 * kRegisterWords, kReplyCode32 = 280;
// The register words of the full register answer, in its order.
constexpr int kAnswerWords[kRegisterWords] = {0, 1, 2, 3, 4, 5, 6, 7, ISS_PC, ISS_CCR, ISS_EXR, ISS_MACH, ISS_MACL};
constexpr std::uint32_t kAll = 0xFFFFFFFF;

struct IssBackEndState {
    std::uint32_t sliceMs = 0;
    IssRoutineOverlay overlay = nullptr;
    IssPcObserver observer = nullptr;
    std::uint64_t instructions = 0;
};
IssBackEndState g_iss;

void ReadData(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t,
              std::uint32_t* known) {
    SIM_AccessRead(0, address, width, SIM_DATA_READ, value);
    *known = kAll;
}

void WriteData(std::uint32_t address, int width, std::uint32_t value, std::uint32_t, std::uint32_t) {
    SIM_AccessWrite(0, address, width, SIM_DATA_WRITE, value);
}

std::int32_t FetchWord() {
    IssContext& c = ISS_Context();
    std::uint32_t w = 0;
    SIM_AccessRead(0, c.reg[ISS_PC] & c.address_mask, 2, SIM_FETCH, &w);
    c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
    return static_cast<std::int32_t>(w & 0xFFFF);
}

// VM mode and the trace context install their own routines, so every message puts these back.
void InstallRoutines() {
    IssContext& c = ISS_Context();
    c.fetch = FetchWord;
    c.read = ReadData;
    c.write = WriteData;
    c.pages = SIM_DirectPages();
    c.recorder = SIM_DirectRecorder();
    SIM_GrantDirectAccesses();
    c.flat = nullptr;
    c.flat_size = 0;
    c.expected_load = 0;
    c.expected_store = 0;
    c.known_unused = true;   // the routines answer fully known values; nothing here reads them
    if (g_iss.overlay) g_iss.overlay(c);
}

void Invalid(IssContext& c) {
    c.reg[ISS_PC] = (c.reg[ISS_PC] - 2) & c.width_mask;
    c.run = 0;
}

void Attach(int subCode) {
    ISS_Reset();   // registers, known words and the masks of the CPU selection; PC 0, stopped
    InstallRoutines();
    IssContext& c = ISS_Context();
    c.exr_frame = c.h8s && LINK_DebuggerHooks().cpuHasExr() != 0;
    SIM_OnSimulatorReset(subCode);
    c.pages = SIM_DirectPages();
    SIM_GrantDirectAccesses();
}

// A round of single instructions, each address shown to the observer first.
int ObservedRound(IssContext& c, std::uint32_t* executed) {
    std::uint32_t n = 0;
    int r = 0;
    for (std::uint32_t i = 0; i < kRound; ++i) {
        g_iss.observer(c.reg[ISS_PC] & c.address_mask);
        std::uint32_t one = 0;
        r = ISS_ExecuteRound(1, &one);
        n += one;
        if (r != 0 || (c.run & c.keep_going) == 0) break;
    }
    *executed = n;
    return r;
}

void Poll(LinkMessage* m) {
    IssContext& c = ISS_Context();
    std::uint8_t* d = m->data();
    d[0] = static_cast<std::uint8_t>(c.run);
    d[1] = d[2] = 0;
    // The models' poll: the slice runs to its deadline (a stopped target gets the stop steps).
    const std::uint32_t deadline = SIM_PollModels(g_iss.sliceMs);
    if (!c.run) return;
    while (c.run && c.keep_going && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) < 0) {
        std::uint32_t done = 0;
        if ((g_iss.observer ? ObservedRound(c, &done) : ISS_ExecuteRound(kRound, &done)) != 0) Invalid(c);
        g_iss.instructions += done;
    }
    SIM_SyncDirectTime();
}

// The register word a write index of the debugger's register block changes, and the bits of it.
bool RegisterTarget(std::uint32_t index, int* word, std::uint32_t* mask) {
    *mask = kAll;
    if (index <= 7) *word = static_cast<int>(index);
    else if (index <= 15) *word = static_cast<int>(index - 8), *mask = 0xFFFF;
    else if (index <= 23) *word = static_cast<int>(index - 16), *mask = 0xFFFF0000u;
    else if (index == REG_SP) *word = ISS_SP;
    else if (index == REG_PC || index == REG_XPC) *word = ISS_PC;
    else if (index == REG_CCR) *word = ISS_CCR;
    else if (index == REG_EXR) *word = ISS_EXR;
    else if (index == REG_MACH) *word = ISS_MACH;
    else if (index == REG_MACL) *word = ISS_MACL;
    else if (index >= 40 && index <= 55) *word = static_cast<int>((index - 40) / 2), *mask = (index & 1) ? 0xFF00u : 0xFFu;
    else return false;
    return true;
}

void WriteRegister(const LinkMessage* m) {
    if (LINK_Get32(m, LM_LENGTH) == 0) return;
    int word = 0;
    std::uint32_t mask = 0;
    if (!RegisterTarget((LINK_Get32(m, LM_ADDRESS) & 0xFFFF) / 4, &word, &mask)) return;
    IssContext& c = ISS_Context();
    const std::uint32_t value = LINK_GetBE32(m->data());
    c.reg[word] = (c.reg[word] & ~mask) | (value & mask);
    c.known[word] |= mask;
}

}  // namespace

void ISS_WriteControllerRegister(const LinkMessage* m) {
    const std::uint32_t n = LINK_Get32(m, LM_ADDRESS) / 4;
    if (LINK_Get32(m, LM_LENGTH) == 0 || n >= std::size(kAnswerWords)) return;
    IssContext& c = ISS_Context();
    c.reg[kAnswerWords[n]] = LINK_GetBE32(m->data());
    c.known[kAnswerWords[n]] = 0xFFFFFFFFu;
}

void ISS_StepOne() {
    ++g_iss.instructions;
    if (g_iss.observer) g_iss.observer(ISS_Context().reg[ISS_PC] & ISS_Context().address_mask);
    if (ISS_Execute() != 0) Invalid(ISS_Context());
    SIM_SyncDirectTime();
}

void ISS_SetRoutineOverlay(IssRoutineOverlay overlay) { g_iss.overlay = overlay; }
void ISS_SetPcObserver(IssPcObserver observer) { g_iss.observer = observer; }
std::uint64_t ISS_InstructionsRun() { return g_iss.instructions; }

void ISS_SetRunSliceMs(std::uint32_t ms) { g_iss.sliceMs = ms; }
std::uint32_t ISS_RunSliceMs() { return g_iss.sliceMs; }

int ISS_HandleMessage(LinkMessage* m, std::uint32_t, std::int32_t) {
    InstallRoutines();
    IssContext& c = ISS_Context();
    m->bytes[LM_STATUS] = 1;
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    int width = m->bytes[LM_WIDTH];
    if (width == 8) width = 4;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE:
        Attach(m->bytes[LM_SUBCODE]);
        return kReplyShort;
    case LINK_CMD_STATUS:
        Poll(m);
        return kReplyStatus;
    case LINK_CMD_READ:
        m->bytes[LM_STATUS] = static_cast<std::uint8_t>(SIM_IssRead(m->data(), 0, address, length, width));
        return static_cast<int>(LINK_HEADER_SIZE + length);
    case LINK_CMD_WRITE:
        m->bytes[LM_STATUS] = static_cast<std::uint8_t>(SIM_IssWrite(m->data(), 0, address, length, width));
        return kReplyShort;
    case LINK_CMD_READ_REGISTERS: {
        for (int i = 0; i < kRegisterWords; ++i) LINK_PutBE32(m->data() + 4 * i, c.reg[kAnswerWords[i]]);
        return kReplyRegisters;
    }
    case LINK_CMD_WRITE_REGISTER:
        WriteRegister(m);
        return kReplyShort;
    case LINK_CMD_STEP:
        SIM_OnTargetStart();
        c.run = 0;
        ISS_StepOne();
        return kReplyPlain;
    case LINK_CMD_GO:
        SIM_OnTargetStart();
        c.run = 1;
        ISS_StepOne();
        return kReplyPlain;
    case LINK_CMD_BREAK:
        c.run = 0;
        return kReplyPlain;
    // A simulated target has no link lock to take: SYStem.LOCK is acknowledged.
    case LINK_CMD_CONFIG_ALT: case LINK_CMD_READ_CPU_STATE: case LINK_CMD_OUT_OF_RESET: case LINK_CMD_LOCK_TRBUS:
        return kReplyShort;
    case LINK_CMD_MODULE_DATA: case LINK_CMD_CODE19:
        return kReplyPlain;
    case LINK_CMD_VERSION:   // no emulator controller to name: an empty identification
        std::memset(m->data(), 0, kVersionLength);
        return kReplyShort;
    case LINK_CMD_CODE32:
        m->bytes[LM_STATUS] = EMU_ERR_BUSERR;
        return kReplyCode32;
    case LINK_CMD_CODE33:
        m->bytes[LM_STATUS] = EMU_ERR_BUSERR;
        return kReplyShort;
    default:
        m->bytes[LM_STATUS] = LINK_STATUS_UNSUPPORTED;
        return kReplyShort;
    }
}

void ISS_ResetBackEndForTests() { g_iss = IssBackEndState{}; }
