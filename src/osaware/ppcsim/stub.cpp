// The debug stub: an outside PowerPC debugger attaches, reads and writes the image and the
// registers of the current call, and resumes or steps it. Requests carry their command at byte 8
// and get their status at byte 12; a reply is the request buffer itself.
#include <cstring>

#include "osaware/ppcsim/ppcsim.h"
#include "win/msgline.h"

namespace {

int g_state = PPC_STUB_DETACHED;
volatile std::uint32_t g_waiting = 0;
PpcStubPump g_pump = nullptr;

constexpr int kPumpWaitMs = 2000;
constexpr int kCommandAt = 8, kAttachModeAt = 9, kStatusAt = 12, kArgumentAt = 16, kCountAt = 24;
constexpr int kWriteDataAt = 32, kRegisterValueAt = 144;
constexpr int kHeader = 16, kStatusReply = 18, kWriteReply = 32, kRegistersReply = 176;
constexpr std::uint8_t kReplyClass = 16, kReplyCode = 4;
constexpr std::uint8_t kOk = 1, kAddressError = 16, kUnknownCommand = 255;
constexpr std::uint8_t kAttachStopOnly = 4;

enum StubCommand : std::uint8_t {
    STUB_ATTACH = 1,
    STUB_STATUS = 2,
    STUB_READ_MEMORY = 10,
    STUB_WRITE_MEMORY = 11,
    STUB_READ_REGISTERS = 30,
    STUB_WRITE_REGISTER = 31,
    STUB_RESUME_STEPPING = 41,
    STUB_RESUME = 44,
    STUB_SET_STEPPING = 45,
};

// Register numbers (times 4) of a register write beside r0 to r31.
constexpr int kRegPc = 132, kRegCr = 136, kRegMsr = 140, kRegLr = 144, kRegCtr = 148, kRegXer = 152;
// Where a register read puts the special registers.
constexpr int kReadPc = 148, kReadCr = 152, kReadMsr = 156, kReadLr = 160, kReadCtr = 164, kReadXer = 168;

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// The image bytes of [address, address + count) inside one region of the current call; null when
// there is no call or the span leaves its region.
std::uint8_t* Span(std::uint32_t address, std::uint32_t count) {
    PpcRegisterRecord* c = PPCSIM_CurrentRecord();
    if (!c) return nullptr;
    const PpcImage& m = c->image;
    const std::uint64_t end = static_cast<std::uint64_t>(address) + count;
    if (address >= m.dataStart && end <= m.dataEnd) return m.data + (address - m.dataStart);
    if (address >= m.textStart && end <= m.textEnd) return m.text + (address - m.textStart);
    return nullptr;
}

std::uint32_t* RegisterOf(PpcRegisterRecord& c, int number) {
    if (number < 128) return &c.r[number / 4];
    switch (number) {
    case kRegPc: return &c.pc;
    case kRegCr: return &c.cr;
    case kRegMsr: return &c.msr;
    case kRegLr: return &c.lr;
    case kRegCtr: return &c.ctr;
    case kRegXer: return &c.xer;
    default: return nullptr;
    }
}

}  // namespace

int PPCSIM_StubState() { return g_state; }
bool PPCSIM_StubWaiting() { return g_waiting != 0; }
void PPCSIM_SetStubPump(PpcStubPump pump) { g_pump = pump; }

void PPCSIM_StubReset() {
    g_state = PPC_STUB_DETACHED;
    g_waiting = 0;
}

void PPCSIM_StubWait(PpcRegisterRecord*) {
    // Without a pump no request could ever resume the run.
    if (!g_pump) return;
    if (g_state == PPC_STUB_DETACHED) g_state = PPC_STUB_ATTACHED;
    g_waiting = 1;
    while (g_waiting && g_state != PPC_STUB_DETACHED) g_pump(&g_waiting, kPumpWaitMs);
    g_waiting = 0;
}

int PPCSIM_StubRequest(std::uint8_t* b, int length, int capacity) {
    if (length < kHeader || capacity < kRegistersReply) return 0;
    b[0] = kReplyClass;
    b[1] = kReplyCode;
    b[kStatusAt] = kOk;
    PpcRegisterRecord* c = PPCSIM_CurrentRecord();
    switch (b[kCommandAt]) {
    case STUB_ATTACH:
        if (b[kAttachModeAt]) g_state = b[kAttachModeAt] == kAttachStopOnly ? PPC_STUB_ATTACHED : PPC_STUB_STEPPING;
        WIN_PrintInfo("Hyperprocessor Debugger Attached.");
        return kHeader;
    case STUB_STATUS:
        b[kArgumentAt] = g_waiting ? 0 : 1;
        b[kArgumentAt + 1] = 0;
        return kStatusReply;
    case STUB_READ_MEMORY:
    case STUB_WRITE_MEMORY: {
        if (length < kCountAt + 2) return 0;
        const std::uint32_t address = Le32(b + kArgumentAt);
        const std::uint32_t count = static_cast<std::uint32_t>(b[kCountAt] | b[kCountAt + 1] << 8);
        const bool read = b[kCommandAt] == STUB_READ_MEMORY;
        std::uint8_t* p = Span(address, count);
        const std::uint32_t room = static_cast<std::uint32_t>(capacity - (read ? kArgumentAt : kWriteDataAt));
        if (!p || count > room || (!read && static_cast<std::uint32_t>(length) < kWriteDataAt + count)) {
            b[kStatusAt] = kAddressError;
            return read ? kHeader : kWriteReply;
        }
        if (read) {
            std::memcpy(b + kArgumentAt, p, count);
            return kHeader + static_cast<int>(count);
        }
        // The text is the routine's own code: a debugger may patch it like any memory.
        std::memcpy(p, b + kWriteDataAt, count);
        return kWriteReply;
    }
    case STUB_READ_REGISTERS: {
        std::memset(b + kArgumentAt, 0, kRegistersReply - kArgumentAt);
        if (!c) return kRegistersReply;
        for (int k = 0; k < 32; ++k) PutBe32(b + kArgumentAt + 4 * k, c->r[k]);
        PutBe32(b + kReadPc, c->pc);
        PutBe32(b + kReadCr, c->cr);
        PutBe32(b + kReadMsr, c->msr);
        PutBe32(b + kReadLr, c->lr);
        PutBe32(b + kReadCtr, c->ctr);
        PutBe32(b + kReadXer, c->xer);
        return kRegistersReply;
    }
    case STUB_WRITE_REGISTER:
        if (length >= kRegisterValueAt + 4 && c && (b[kCountAt] | b[kCountAt + 1])) {
            if (std::uint32_t* reg = RegisterOf(*c, b[kArgumentAt])) *reg = Be32(b + kRegisterValueAt);
        }
        return kHeader;
    case STUB_RESUME_STEPPING:
        g_state = PPC_STUB_STEPPING;
        g_waiting = 0;
        return kHeader;
    case STUB_RESUME:
        if (g_state == PPC_STUB_STEPPING) g_state = PPC_STUB_ATTACHED;
        g_waiting = 0;
        return kHeader;
    case STUB_SET_STEPPING:
        g_state = PPC_STUB_STEPPING;
        return kHeader;
    default:
        b[kStatusAt] = kUnknownCommand;
        return kHeader;
    }
}
