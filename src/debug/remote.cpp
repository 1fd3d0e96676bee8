#include "debug/remote.h"

#include <cstring>
#include <vector>

#include "core/services.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/go.h"
#include "debug/linestep.h"
#include "debug/runcmds.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"

namespace {

constexpr int kClients = 8;
constexpr int kTraceState = 16, kTraceRecord = 128;
constexpr std::uint8_t kPassCommand = 111, kPassCompleteCommand = 110;

struct RemoteState {
    std::uint8_t eventMask = 0;
    LinkMessage* pendingWrite = nullptr;
    void (*notify)(int) = nullptr;
};
RemoteState g_remote;

// The request's parameters: 16-bit words from byte 2, a 32-bit value as two words, low first.
struct Params {
    const std::uint8_t* p;
    int length;
    int at = 2;
    bool Has(int bytes) const { return at + bytes <= length; }
    std::uint32_t Word() {
        if (!Has(2)) return at += 2, 0;
        const std::uint32_t v = p[at] | p[at + 1] << 8;
        at += 2;
        return v;
    }
    std::uint32_t Long() {
        const std::uint32_t low = Word();
        return low | Word() << 16;
    }
};

void Reply(std::uint8_t id, int status, const std::uint8_t* data = nullptr, int length = 0) {
    const int low = status == 1 ? 0 : status;
    HOST_Link().sendRemoteMessage(static_cast<std::uint16_t>(id << 8 | (low & 0xFF)), data, length);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The memory option word: the access class and the background bit.
AddressValue Address(std::uint32_t offset, std::uint32_t options) {
    std::uint32_t access;
    switch (options & 0x0F) {
    case 1: access = ACCESS_P; break;
    case 15: access = ACCESS_USR; break;
    default: access = ACCESS_D; break;
    }
    if (options & 0x40) access |= 0x80000000u;
    return {offset, access};
}
std::uint32_t BreakTypes(std::uint32_t options) { return ((options & 0x30) << 4) | (options >> 8); }

std::uint8_t StateByte() {
    LINK_PollEmulatorState(0);
    const EmulatorState& s = EMU_State();
    if (s.systemState < 5) return 0;
    return s.runState ? 3 : 2;
}

void Registers(std::uint8_t id, Params& in) {
    std::uint32_t masks[4];
    for (std::uint32_t& m : masks) m = in.Word();
    EMU_ReadRegistersNow();
    const RegisterBlock& block = LINK_Registers(0);
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 64; ++i)
        if (masks[i / 16] >> (i % 16) & 1) Put32(out, i < REG_WORDS ? block.w[i] : 0);
    const int status = block.w[REG_VALID] ? 1 : static_cast<int>(block.w[REG_LASTSTATUS]);
    Reply(id, status, out.data(), static_cast<int>(out.size()));
}

void WriteRegisters(std::uint8_t id, Params& in) {
    std::uint32_t masks[4];
    for (std::uint32_t& m : masks) m = in.Word();
    int status = 1;
    for (int i = 0; i < 64 && status == 1; ++i) {
        if (!(masks[i / 16] >> (i % 16) & 1)) continue;
        if (!in.Has(4)) {
            status = REMOTE_REFUSED;
            break;
        }
        status = LINK_WriteRegisterValue(0, i, 0xFFFFFFFFu, in.Long());
    }
    Reply(id, status);
}

void Memory(std::uint8_t code, std::uint8_t id, Params& in) {
    const std::uint32_t offset = in.Long();
    const std::uint32_t options = in.Word();
    const std::uint32_t length = in.Word();
    const AddressValue a = Address(offset, options);
    // A length past the reply's room, or data past the request's end, is refused, never read.
    if (code == REMOTE_READ) {
        if (length > REMOTE_REPLY_ROOM) return Reply(id, REMOTE_REFUSED);
        if (length == 0) return Reply(id, 1);
        std::vector<std::uint8_t> data(length);
        const int status = EMU_ReadMemoryAnyWidth(a, data.data(), length);
        return Reply(id, status, data.data(), static_cast<int>(length));
    }
    const bool withData = in.Has(1);
    // A write's data must all lie in the request (the asynchronous one may come without data).
    if ((withData || code == REMOTE_WRITE) && !in.Has(static_cast<int>(length))) return Reply(id, REMOTE_REFUSED);
    const std::uint8_t* data = in.p + in.at;
    if (code == REMOTE_WRITE) return Reply(id, EMU_WriteMemoryBlock(a, length, 0, data, (options & 0x80) ? 1 : 0));
    // The asynchronous write: this request completes the one before and may start the next.
    int status = 1;
    if (g_remote.pendingWrite) {
        status = LINK_Complete(g_remote.pendingWrite);
        g_remote.pendingWrite = nullptr;
    }
    if (withData && status == 1) g_remote.pendingWrite = EMU_WriteMemory(a, length, 0, data, 0, 1);
    Reply(id, status);
}

void Breakpoints(std::uint8_t code, std::uint8_t id, Params& in) {
    const std::uint32_t offset = in.Long();
    const std::uint32_t options = in.Word();
    std::uint32_t count = in.Word();
    if (count == 0) count = 1;
    const AddressValue a = Address(offset, options);
    if (code == REMOTE_BP_TYPES) {
        if (count * 2 > REMOTE_REPLY_ROOM) return Reply(id, REMOTE_REFUSED);
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t t = EMU_BreakpointTypesAt({offset + i, a.access}, 1);
            out.push_back(static_cast<std::uint8_t>(t));
            out.push_back(static_cast<std::uint8_t>(t >> 8));
        }
        return Reply(id, 1, out.data(), static_cast<int>(out.size()));
    }
    const AddressValue end{offset + count - 1, a.access};
    if (code == REMOTE_BP_SET) EMU_AddBreakpointSimple(a, count > 1 ? &end : nullptr, BreakTypes(options));
    else EMU_DeleteBreakpoint(a, count > 1 ? &end : nullptr, BreakTypes(options));
    Reply(id, 1);
}

void SetMode(std::uint32_t word) {
    switch (word & 3) {
    case 1: EMU_SetDebugMode(2); break;   // HLL
    case 2: EMU_SetDebugMode(1); break;   // MIX
    default: EMU_SetDebugMode(0); break;
    }
}

void Trace(std::uint8_t code, std::uint8_t id, Params& in) {
    // No trace source reaches the debugger here: the state and every record say "no trace".
    int length = kTraceState;
    if (code == REMOTE_TRACE_RECORD) {
        in.Long();
        length = static_cast<int>(in.Word());
        if (length == 0) length = kTraceRecord;
        if (length > REMOTE_REPLY_ROOM) return Reply(id, REMOTE_REFUSED);
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length), 0);
    out[0] = REMOTE_REFUSED;
    Reply(id, 1, out.data(), length);
}

// The pass-through: the client's bytes as a message to the emulator, its answer back. The data
// are the body less four bytes, from the parameters on; a length the body does not hold is
// refused.
void PassThrough(std::uint8_t code, std::uint8_t id, Params& in) {
    const int dataLength = in.length - 4;
    const int at = in.at;
    if (dataLength < 0 || at + dataLength > in.length) return Reply(id, REMOTE_REFUSED);
    LinkMessage* m = LINK_GetMessage();
    LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(dataLength));
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(dataLength >= 255 ? 255 : dataLength);
    m->bytes[LM_PARAM1] = 0;
    const bool complete = code == REMOTE_PASS_COMPLETE || code == REMOTE_PASS_COMPLETE_BURST;
    m->bytes[LM_COMMAND] = complete ? kPassCompleteCommand : kPassCommand;
    std::memcpy(m->data(), in.p + at, static_cast<std::size_t>(dataLength));
    const std::uint32_t lengths = static_cast<std::uint32_t>(dataLength + LINK_HEADER_SIZE) | 0x10A00000u;
    const int parameters = dataLength >= 255 ? 20 : 14;
    int status;
    if (complete) {
        LINK_Transmit(m, lengths, parameters);
        status = LINK_Complete(m);
    } else {
        status = LINK_TransmitDirect(m, lengths, parameters);
    }
    int answer = status == 1 ? LINK_Get16(m, LM_ANSWER) : 0;
    if (answer > LINK_DATA_SIZE) answer = LINK_DATA_SIZE;
    Reply(id, status, m->data(), answer);
}

}  // namespace

int EMU_DispatchRemoteRequest(const std::uint8_t* request, int length) {
    if (length < 2) return 0;
    const std::uint8_t code = request[0], id = request[1];
    Params in{request, length};
    switch (code) {
    case REMOTE_STATE: {
        const std::uint8_t state = StateByte();
        Reply(id, 1, &state, 1);
        break;
    }
    case REMOTE_EVENTS:
        // One client is served here: its number is 0.
        if (in.Word() & 1) g_remote.eventMask |= 1;
        else g_remote.eventMask &= static_cast<std::uint8_t>(~1);
        Reply(id, 1);
        break;
    case REMOTE_CPU: {
        std::uint8_t out[22] = {};
        char name[64] = {};
        EMU_CopyCpuName(name);
        std::memcpy(out, name, 15);
        Reply(id, 1, out, sizeof out);
        break;
    }
    case REMOTE_READ_REGS: Registers(id, in); break;
    case REMOTE_WRITE_REGS: WriteRegisters(id, in); break;
    case REMOTE_PC: {
        std::vector<std::uint8_t> out;
        Put32(out, LINK_Registers(0).w[REG_XPC]);
        Reply(id, 1, out.data(), 4);
        break;
    }
    case REMOTE_READ: case REMOTE_WRITE: case REMOTE_WRITE_ASYNC: Memory(code, id, in); break;
    case REMOTE_BP_TYPES: case REMOTE_BP_SET: case REMOTE_BP_DELETE: Breakpoints(code, id, in); break;
    case REMOTE_STEP: EMU_Step(); Reply(id, 1); break;
    case REMOTE_GO: EMU_StartTarget(0); Reply(id, 1); break;
    case REMOTE_BREAK: EMU_Break(); Reply(id, 1); break;
    case REMOTE_MODE: SetMode(in.Word()); Reply(id, 1); break;
    case REMOTE_MODE_STEP: {
        const std::uint32_t word = in.Word();
        SetMode(word);
        if (!(word & 0x80)) EMU_Step();
        else if ((word & 3) == 1) EMU_GoUntilReturn();
        else EMU_StepOverCall();
        Reply(id, 1);
        break;
    }
    case REMOTE_TRACE_STATE: case REMOTE_TRACE_RECORD: Trace(code, id, in); break;
    case REMOTE_PASS: case REMOTE_PASS_BURST: case REMOTE_PASS_COMPLETE: case REMOTE_PASS_COMPLETE_BURST:
        PassThrough(code, id, in);
        return 1;
    default:
        Reply(id, 1);
        break;
    }
    return 0;
}

void EMU_SendRemoteEvents() {
    for (int client = 0; client < kClients; ++client)
        if (g_remote.eventMask >> client & 1 && g_remote.notify) g_remote.notify(client);
}

void EMU_SetRemoteNotifier(void (*notify)(int client)) { g_remote.notify = notify; }

void EMU_ResetRemoteForTests() {
    void (*notify)(int) = g_remote.notify;
    g_remote = RemoteState{};
    g_remote.notify = notify;
}
