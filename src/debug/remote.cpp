/*
 * Serves binary requests from remote clients by running debugger operations, and tells subscribed
 * clients when the target has stopped. The dispatcher takes the code and the id from the first two
 * bytes and hands a cursor over the remaining bytes to a handler, which answers through Reply or
 * ReplyStatus with the same id. The order in which a handler reads from the cursor is the
 * request's layout, so reads must not be reordered. The event mask, an unfinished asynchronous
 * write and the last notification persist between requests in g_remote. Line, symbol and channel
 * requests go through g_hooks, whose entries may be null.
 */
#include "debug/remote.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/driver.h"
#include "core/services.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/go.h"
#include "debug/linestep.h"
#include "debug/mapper.h"
#include "debug/regcmds.h"
#include "debug/runcmds.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "expr/genfunc.h"
#include "win/msgline.h"
#include "win/window_system.h"

namespace {

// Tied to the width of eventMask, which holds one bit per client in eight bits; more clients need
// a wider mask.
constexpr int kClients = 8;
constexpr int kTraceState = 16, kTraceRecord = 128;
constexpr std::uint8_t kPassCommand = 111, kPassCompleteCommand = 110;

struct RemoteState {
    std::uint8_t eventMask = 0;
    // The asynchronous write still to be completed, null when there is none. At most one is held:
    // Memory completes it before it stores the next.
    LinkMessage* pendingWrite = nullptr;
    void (*notify)(int) = nullptr;
    // Needed beside notifiedRun, whose initial 0 could also be a real change count; without the
    // flag a first stop at count 0 would pass for one already reported.
    bool notified = false;
    std::uint32_t notifiedRun = 0;   // the target's change count at the last notification
};
RemoteState g_remote;
// Kept apart from RemoteState, so EMU_ResetRemoteForTests leaves the installed hooks in place.
EmuRemoteHooks g_hooks;
constexpr int kCode63Bytes = 5;
constexpr std::uint32_t kSystemUpMode = 8;

// The request's parameters: 16-bit words from byte 2, a 32-bit value as two words, low first.
struct Params {
    // Points into the caller's request without copying it, so the request must stay in place while
    // a handler runs.
    const std::uint8_t* p;
    int length;
    // Starts behind the code and the id.
    int at = 2;
    bool Has(int bytes) const { return at + bytes <= length; }
    std::uint32_t Word() {
        // A word that does not fit reads as 0 and still moves the cursor, so later reads give 0 as
        // well and the cursor may end beyond the length. A single byte left over is not used.
        // Handlers for which 0 would be a harmful value ask Has first.
        if (!Has(2)) return at += 2, 0;
        const std::uint32_t v = p[at] | p[at + 1] << 8;
        at += 2;
        return v;
    }
    std::uint32_t Long() {
        // The low word is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation. The bytes 78 56 34 12 (hex) give 0x12345678.
        const std::uint32_t low = Word();
        return low | Word() << 16;
    }
};

// The status byte as it stands in the reply.
void ReplyStatus(std::uint8_t id, int low, const std::uint8_t* data = nullptr, int length = 0) {
    // The id goes into the high byte and the status into the low one. The mask keeps a negative
    // status from overwriting the id: id 5 with status -1 gives 0x05FF.
    HOST_Link().sendRemoteMessage(static_cast<std::uint16_t>(id << 8 | (low & 0xFF)), data, length);
}
// A link or memory status: 1 (done) answers 0.
void Reply(std::uint8_t id, int status, const std::uint8_t* data = nullptr, int length = 0) {
    ReplyStatus(id, status == 1 ? 0 : status, data, length);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Low byte first, whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A word, then a text and its terminator, in a buffer sized once.
std::vector<std::uint8_t> WordAndText(std::uint32_t word, const std::string& text) {
    // The zero fill supplies the terminator, so an empty text still gives five bytes.
    std::vector<std::uint8_t> out(4 + text.size() + 1, 0);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    std::copy(text.begin(), text.end(), out.begin() + 4);
    return out;
}

// The memory option word: the access class and the background bit.
AddressValue Address(std::uint32_t offset, std::uint32_t options) {
    std::uint32_t access;
    // Codes other than 1 and 15 fall back to data access. Bit 0x40 is added on top of the class:
    // options 0x41 give ACCESS_P with bit 31 set.
    switch (options & 0x0F) {
    case 1: access = ACCESS_P; break;
    case 15: access = ACCESS_USR; break;
    default: access = ACCESS_D; break;
    }
    if (options & 0x40) access |= 0x80000000u;
    return {offset, access};
}
// The option word's high byte becomes the low eight type bits, and its bits 4 and 5 move up to
// bits 8 and 9: 0x0130 gives 0x300 | 0x01 = 0x301.
std::uint32_t BreakTypes(std::uint32_t options) { return ((options & 0x30) << 4) | (options >> 8); }

std::uint8_t StateByte() {
    // Polls first, so that the answer describes the state now and not the one at the last poll.
    LINK_PollEmulatorState(0);
    const EmulatorState& s = EMU_State();
    // Below state 5 the run state is not considered and the answer is 0; from 5 on it is 3 with
    // runState set and 2 without.
    if (s.systemState < 5) return 0;
    return s.runState ? 3 : 2;
}

void Registers(std::uint8_t id, Params& in) {
    std::uint32_t masks[4];
    // Four words select among 64 registers, bit i % 16 of word i / 16: bit 2 of the second word is
    // register 18. Mask words missing from the request read as 0 and select nothing.
    for (std::uint32_t& m : masks) m = in.Word();
    EMU_ReadRegistersNow();
    const RegisterBlock& block = LINK_Registers(0);
    std::vector<std::uint8_t> out;
    // The values go out in ascending order without their indexes, so the client matches them by
    // its own mask. An index past the block still sends a 0, which keeps the values behind it in
    // their places.
    for (int i = 0; i < 64; ++i)
        if (masks[i / 16] >> (i % 16) & 1) Put32(out, i < REG_WORDS ? block.w[i] : 0);
    const int status = block.w[REG_VALID] ? 1 : static_cast<int>(block.w[REG_LASTSTATUS]);
    Reply(id, status, out.data(), static_cast<int>(out.size()));
}

void WriteRegisters(std::uint8_t id, Params& in) {
    std::uint32_t masks[4];
    for (std::uint32_t& m : masks) m = in.Word();
    int status = 1;
    // The values follow the masks in ascending order of the set bits. The first failure ends the
    // loop, and the registers written before it are not put back.
    for (int i = 0; i < 64 && status == 1; ++i) {
        if (!(masks[i / 16] >> (i % 16) & 1)) continue;
        // Without this check a request that ends early would write zeros, since Long gives 0 past
        // the end.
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
        // An empty read succeeds without reaching the target.
        if (length == 0) return Reply(id, 1);
        std::vector<std::uint8_t> data(length);
        const int status = EMU_ReadMemoryAnyWidth(a, data.data(), length);
        return Reply(id, status, data.data(), static_cast<int>(length));
    }
    // Judged by whether a byte is left, not by the length word. An asynchronous request without
    // data thus serves to wait for the write before it and collect its status.
    const bool withData = in.Has(1);
    // A write's data must all lie in the request (the asynchronous one may come without data).
    if ((withData || code == REMOTE_WRITE) && !in.Has(static_cast<int>(length))) return Reply(id, REMOTE_REFUSED);
    const std::uint8_t* data = in.p + in.at;
    if (code == REMOTE_WRITE) return Reply(id, EMU_WriteMemoryBlock(a, length, 0, data, (options & 0x80) ? 1 : 0));
    // The asynchronous write: this request completes the one before and may start the next.
    int status = 1;
    // The pointer is cleared whatever the outcome, so one message is not completed twice.
    if (g_remote.pendingWrite) {
        status = LINK_Complete(g_remote.pendingWrite);
        g_remote.pendingWrite = nullptr;
    }
    // If the earlier write failed, the new one is not started and the reply carries that failure.
    // A 1 here says nothing yet about the new write, whose result comes with the next asynchronous
    // request.
    if (withData && status == 1) g_remote.pendingWrite = EMU_WriteMemory(a, length, 0, data, 0, 1);
    Reply(id, status);
}

void Breakpoints(std::uint8_t code, std::uint8_t id, Params& in) {
    const std::uint32_t offset = in.Long();
    const std::uint32_t options = in.Word();
    std::uint32_t count = in.Word();
    // A count of 0 means one address; otherwise the end computed below would lie before the start.
    if (count == 0) count = 1;
    const AddressValue a = Address(offset, options);
    if (code == REMOTE_BP_TYPES) {
        // Each address takes two bytes of the reply, hence the doubled count.
        if (count * 2 > REMOTE_REPLY_ROOM) return Reply(id, REMOTE_REFUSED);
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t t = EMU_BreakpointTypesAt({offset + i, a.access}, 1);
            out.push_back(static_cast<std::uint8_t>(t));
            out.push_back(static_cast<std::uint8_t>(t >> 8));
        }
        return Reply(id, 1, out.data(), static_cast<int>(out.size()));
    }
    // The end is inclusive: offset 0x100 with count 4 ends at 0x103. For a single address a null
    // end is passed instead.
    const AddressValue end{offset + count - 1, a.access};
    if (code == REMOTE_BP_SET) EMU_AddBreakpointSimple(a, count > 1 ? &end : nullptr, BreakTypes(options));
    else EMU_DeleteBreakpoint(a, count > 1 ? &end : nullptr, BreakTypes(options));
    Reply(id, 1);
}

void SetMode(std::uint32_t word) {
    // The client's numbers for HLL and MIX are the reverse of the debugger's, while 0 and 3 both
    // select mode 0. Higher bits are ignored, which lets REMOTE_MODE_STEP pass its word with the
    // step flag still in it.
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
        // Read just to move the cursor; without it the length would be taken from the low word of
        // this value.
        in.Long();
        length = static_cast<int>(in.Word());
        if (length == 0) length = kTraceRecord;
        if (length > REMOTE_REPLY_ROOM) return Reply(id, REMOTE_REFUSED);
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length), 0);
    // The request itself is answered as done and the refusal stands in the data. There is a first
    // byte to write because a zero length was replaced above.
    out[0] = REMOTE_REFUSED;
    Reply(id, 1, out.data(), length);
}

// The pass-through: the client's bytes as a message to the emulator, its answer back. The data
// are the body less four bytes, from the parameters on; a length the body does not hold is
// refused.
void PassThrough(std::uint8_t code, std::uint8_t id, Params& in) {
    // The dispatcher has read no parameters, so the data start at byte 2: a request of 20 bytes
    // passes on 16, bytes 2 to 17.
    const int dataLength = in.length - 4;
    const int at = in.at;
    if (dataLength < 0 || at + dataLength > in.length) return Reply(id, REMOTE_REFUSED);
    LinkMessage* m = LINK_GetMessage();
    LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(dataLength));
    // One byte cannot hold longer lengths, so it stays at 255 and the full number stands in
    // LM_ADDRESS. With 300 data bytes the subcode is 255, the address field 300 and the parameter
    // count below 20 instead of 14.
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(dataLength >= 255 ? 255 : dataLength);
    m->bytes[LM_PARAM1] = 0;
    const bool complete = code == REMOTE_PASS_COMPLETE || code == REMOTE_PASS_COMPLETE_BURST;
    m->bytes[LM_COMMAND] = complete ? kPassCompleteCommand : kPassCommand;
    std::memcpy(m->data(), in.p + at, static_cast<std::size_t>(dataLength));
    const std::uint32_t lengths = static_cast<std::uint32_t>(dataLength + LINK_HEADER_SIZE) | 0x10A00000u;
    const int parameters = dataLength >= 255 ? 20 : 14;
    int status;
    // The two complete codes send and then wait in separate calls; the other two get their status
    // from a single call.
    if (complete) {
        LINK_Transmit(m, lengths, parameters);
        status = LINK_Complete(m);
    } else {
        status = LINK_TransmitDirect(m, lengths, parameters);
    }
    // The answer length is taken from the message after success alone; a failed exchange replies
    // with its status and no data.
    int answer = status == 1 ? LINK_Get16(m, LM_ANSWER) : 0;
    // The length comes from the emulator's answer, so it is limited before that many bytes are
    // sent on.
    if (answer > LINK_DATA_SIZE) answer = LINK_DATA_SIZE;
    Reply(id, status, m->data(), answer);
}

// The next run of adjoining POOL regions at or above the address: its start, the first region's
// flags and its end; the address, 0 and 0 when there is none.
void MappedBlock(std::uint8_t id, Params& in) {
    const std::uint32_t from = in.Long();
    std::uint32_t start = from, word = 0, end = 0;
    const std::vector<MapTableRegion>& regions = EMU_MapRegions();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // A region that begins below the address is passed over even if it contains it. The first
        // match in table order is taken.
        if (!(regions[i].flags & MAPF_POOL) || regions[i].start < from) continue;
        start = regions[i].start;
        word = regions[i].flags;
        end = regions[i].end;
        // Joins regions that follow each other in the table without a gap: 0x1000-0x1FFF and then
        // 0x2000-0x2FFF give an end of 0x2FFF. A neighbour stored elsewhere in the table does not
        // join, and the flags stay those of the first region.
        for (std::size_t k = i + 1; k < regions.size() && (regions[k].flags & MAPF_POOL) && regions[k].start == end + 1; ++k)
            end = regions[k].end;
        break;
    }
    std::vector<std::uint8_t> out;
    Put32(out, start);
    Put32(out, word);
    Put32(out, end);
    Reply(id, 1, out.data(), static_cast<int>(out.size()));
}

// The text of a request from its parameters on, up to a zero byte or the request's end.
std::string Text(const Params& in) {
    std::string t;
    // The length bounds the loop, so a name without a terminator is accepted.
    for (int i = in.at; i < in.length && in.p[i]; ++i) t += static_cast<char>(in.p[i]);
    return t;
}

void Line(std::uint8_t id, bool atPc, Params& in) {
    // The PC is taken from the register block as it stands, without the fresh read that Registers
    // makes first.
    const std::uint32_t address = atPc ? LINK_Registers(0).w[REG_XPC] : in.Long();
    std::uint32_t line = 0;
    std::string file;
    if (!g_hooks.lineAt || !g_hooks.lineAt(address, &line, &file)) {
        line = 0;
        file.clear();
    }
    const std::vector<std::uint8_t> out = WordAndText(line, file);
    Reply(id, 1, out.data(), static_cast<int>(out.size()));
}

void Symbol(std::uint8_t code, std::uint8_t id, const Params& in) {
    const std::string name = Text(in);
    // All ones stand for an unknown symbol, and the three values are set back together so that no
    // partial result goes out.
    std::uint32_t start = 0xFFFFFFFFu, size = 0xFFFFFFFFu, word = 0xFFFFFFFFu;
    if (!g_hooks.resolve || name.empty() || !g_hooks.resolve(name.c_str(), &start, &size, &word))
        start = size = word = 0xFFFFFFFFu;
    std::vector<std::uint8_t> out;
    Put32(out, start);
    // REMOTE_ADDRESS is answered with the start alone, 4 bytes; REMOTE_SYMBOL with 12.
    if (code == REMOTE_SYMBOL) {
        Put32(out, size);
        Put32(out, word);
    }
    Reply(id, 1, out.data(), static_cast<int>(out.size()));
}

// The channel number in two words; a read answers its bytes (status bit 0 when the channel
// refused), a write 6 when refused, 1 when nothing was put, else 0.
void Channel(std::uint8_t code, std::uint8_t id, Params& in, int bodyLength) {
    const std::uint32_t channel = in.Long();
    if (code == REMOTE_CHANNEL_READ || code == REMOTE_CHANNEL_READ_AT) {
        std::vector<std::uint8_t> out(REMOTE_REPLY_ROOM);
        const int n = g_hooks.channelRead ? g_hooks.channelRead(channel, out.data(), REMOTE_REPLY_ROOM, 1) : -1;
        // Goes through ReplyStatus because Reply would turn the 1 for a refused channel into 0.
        return ReplyStatus(id, n < 0 ? 1 : 0, out.data(), n < 0 ? 0 : n);
    }
    // The data: the rest of the request.
    const int length = bodyLength - in.at;
    // Negative when the request ends inside the channel number, since the cursor moves on
    // regardless: a request of 4 bytes leaves it at 6, which gives -2. A length of 0 still reaches
    // the hook.
    if (length < 0) return ReplyStatus(id, 6);
    const int put = g_hooks.channelWrite
                        ? g_hooks.channelWrite(channel, in.p + in.at, length, code == REMOTE_CHANNEL_PUT ? 1 : 0)
                        : -1;
    ReplyStatus(id, put < 0 ? 6 : put == 0 ? 1 : 0);
}

}  // namespace

EmuRemoteHooks& EMU_RemoteHooks() { return g_hooks; }

// Returns 1 for channel and pass-through requests and 0 for the others. An unknown code is
// answered as done, without data.
int EMU_DispatchRemoteRequest(const std::uint8_t* request, int length) {
    // Without a second byte there is no id to answer to, so nothing is sent.
    if (length < 2) return 0;
    const std::uint8_t code = request[0], id = request[1];
    Params in{request, length};
    switch (code) {
    case REMOTE_STATE: {
        const std::uint8_t state = StateByte();
        Reply(id, 1, &state, 1);
        break;
    }
    case REMOTE_EVENTS: {
        // The bit of the client being served (the only one, 0, unless clients are merged).
        const int client = HOST_RemoteClient() >= 0 && HOST_RemoteClient() < kClients ? HOST_RemoteClient() : 0;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << client);
        // A request without the word reads as 0 and so ends the subscription.
        if (in.Word() & 1) g_remote.eventMask |= bit;
        else g_remote.eventMask &= static_cast<std::uint8_t>(~bit);
        Reply(id, 1);
        break;
    }
    case REMOTE_CPU: {
        std::uint8_t out[22] = {};
        char name[64] = {};
        EMU_CopyCpuName(name);
        // The name is cut to 15 characters, so byte 15 stays zero and ends it.
        std::memcpy(out, name, 15);
        Reply(id, 1, out, sizeof out);
        break;
    }
    case REMOTE_UP: {
        int status = EMU_SetModeWorker(kSystemUpMode);
        // The registers are reset only once the mode change has succeeded; otherwise its failure
        // is the reply.
        if (status == 1) status = EMU_ResetRegisters(0);
        Reply(id, status);
        break;
    }
    case REMOTE_EVAL: {
        std::vector<std::uint8_t> out;
        Put32(out, static_cast<std::uint32_t>(PAR_GetEvalValue()));
        Reply(id, 1, out.data(), 4);
        break;
    }
    case REMOTE_MESSAGE: {
        const std::vector<std::uint8_t> out = WordAndText(WIN_StateWord(), WIN_MessageLineText());
        Reply(id, 1, out.data(), static_cast<int>(out.size()));
        break;
    }
    case REMOTE_MAPPED: MappedBlock(id, in); break;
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
        // The mode is set first, as it is part of the same word. 0x81 selects HLL and runs until
        // the return, 0x82 selects MIX and steps over a call, and without 0x80 it is a plain step.
        if (!(word & 0x80)) EMU_Step();
        else if ((word & 3) == 1) EMU_GoUntilReturn();
        else EMU_StepOverCall();
        Reply(id, 1);
        break;
    }
    case REMOTE_LINE_AT: case REMOTE_LINE_PC: Line(id, code == REMOTE_LINE_PC, in); break;
    case REMOTE_SYMBOL: case REMOTE_ADDRESS: Symbol(code, id, in); break;
    case REMOTE_CODE63: {
        const std::uint8_t zeros[kCode63Bytes] = {};
        Reply(id, 1, zeros, kCode63Bytes);
        break;
    }
    case REMOTE_CHANNEL_READ: case REMOTE_CHANNEL_READ_AT: case REMOTE_CHANNEL_PUT: case REMOTE_CHANNEL_FLUSH:
        Channel(code, id, in, length);
        return 1;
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
    // A stop is broadcast by the link's poll and again by the debugger's run poll: the clients
    // hear of it once, until the target runs again.
    const std::uint32_t run = EMU_TargetChangeCount();
    // With no subscriber it leaves before recording the stop, so a client that subscribes
    // afterwards can still hear of it at the next broadcast.
    if (!g_remote.eventMask || (g_remote.notified && g_remote.notifiedRun == run)) return;
    g_remote.notified = true;
    g_remote.notifiedRun = run;
    for (int client = 0; client < kClients; ++client)
        if (g_remote.eventMask >> client & 1 && g_remote.notify) g_remote.notify(client);
}

void EMU_SetRemoteNotifier(void (*notify)(int client)) { g_remote.notify = notify; }

void EMU_ResetRemoteForTests() {
    // The notifier is installed from outside and would be lost with the rest of the state, so it
    // is carried over.
    void (*notify)(int) = g_remote.notify;
    g_remote = RemoteState{};
    g_remote.notify = notify;
}
