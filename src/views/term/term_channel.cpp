// Moving a terminal's data: the target-memory handshake of the SINGLE and BUFFER methods, the
// emulator's channel, the serial port behind the host gate and the simulation model's slots; the
// servicing of a channel with its files and pipes, and the background poll.
#include <algorithm>
#include <cstring>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "debug/access.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/services.h"
#include "link/target.h"
#include "sim/models.h"
#include "views/term/term.h"
#include "views/term/term_internal.h"
#include "win/msgline.h"

namespace {

// The time budget in milliseconds for one background pass, used both as the limit for each
// terminal and for the pass as a whole.
constexpr std::uint32_t kPollSlice = 50;
constexpr std::uint8_t kGateCode = 17;
enum : std::uint8_t { kGateTransfer = 0, kGateOpen = 1, kGateClose = 2 };
constexpr int kGateReplyMax = 4096;
// A transfer's reply: the port index, 0, the transfer mark 0x1000, then the bytes read.
constexpr int kGateTransferHeader = 4;
// Read statuses that still count as a failure but bring up no error message; see ReadFailed.
constexpr int kIgnoredReadStatus[] = {4, 6};
constexpr std::uint32_t kRuntimeClass = 0x80000000u;
constexpr std::uint8_t kCr = 13, kLf = 10;

bool Buffered(const TermChannel& t) { return (t.method & TERM_M_BUFFERED) != 0; }
bool TextFiles(const TermChannel& t) { return t.mode != TERM_RAW && t.mode != TERM_HEX; }

// The address is taken by value, so the channel's own in and out stay as they were given. With the
// RUNTIME bit in the method, the access class gets the run-time mark on each use.
AddressValue At(const TermChannel& t, AddressValue a, int offset) {
    if (t.method & TERM_M_RUNTIME) a.access |= kRuntimeClass;
    a.offset += static_cast<std::uint32_t>(offset);
    return a;
}

// The memory handshake calls this before it touches the target, so that the emulator's state is
// fresh where the system or the method needs it.
void PollStateFirst(const TermChannel& t) {
    if (LINK_IsSimulatorKind() || (t.method & TERM_M_POLL_STATE)) LINK_PollEmulatorState(0);
}

// Status 1 is the one success. The result is true for every other status, and a message appears
// unless the status is in kIgnoredReadStatus.
bool ReadFailed(int status) {
    if (status == 1) return false;
    if (std::find(std::begin(kIgnoredReadStatus), std::end(kIgnoredReadStatus), status) == std::end(kIgnoredReadStatus))
        EMU_ShowError();
    return true;
}

// ---- The host gate -------------------------------------------------------------------------------

// A request to the Host driver's serial gate; the reply's payload length (0: no reply).
int GateRequest(const std::uint8_t* body, int n, std::uint8_t* reply, int max) {
    std::uint8_t* r = HOST_GetRequestBuffer();
    // The length field counts the slot and code bytes as well as the body: a body of 15 bytes
    // gives 17.
    HOST_PutU16(r, static_cast<std::uint32_t>(n + 2));
    r[2] = HOST_SLOT_HOST;
    r[3] = kGateCode;
    std::memcpy(r + 4, body, static_cast<std::size_t>(n));
    const int length = std::min(HOST_SendDriverRequest(r), max);
    const std::uint8_t* answer = HOST_GetReplyBuffer();
    // The payload starts behind the reply's first two bytes and is cut to max, which must not
    // exceed the caller's buffer.
    std::memcpy(reply, answer + 2, static_cast<std::size_t>(length));
    return length;
}

// Serves both opening and closing, told apart by code. The body is the code, the handle, four
// bytes of baud rate, four single-byte settings and the device name with its terminator. The
// handle is taken over from the reply in either case.
bool GateOpen(TermChannel& t, std::uint8_t code) {
    std::uint8_t body[64] = {code, t.handle};
    HOST_PutU32(body + 2, static_cast<std::uint32_t>(t.com.baud));
    body[6] = static_cast<std::uint8_t>(t.com.dataBits);
    body[7] = static_cast<std::uint8_t>(t.com.stopBits);
    body[8] = static_cast<std::uint8_t>(t.com.parity);
    body[9] = static_cast<std::uint8_t>(t.com.handshake);
    // At most 31 characters of the name go out; with the terminator the body then ends at offset
    // 41, inside its 64 bytes.
    const std::size_t name = std::min<std::size_t>(t.com.device.size(), 31);
    std::memcpy(body + 10, t.com.device.data(), name);
    body[10 + name] = 0;
    std::uint8_t reply[8];
    if (GateRequest(body, static_cast<int>(11 + name), reply, sizeof reply) < 1) return false;
    t.handle = reply[0];
    return true;
}

// One gate transfer: sends n bytes, takes what came; the received count.
int GateTransfer(TermChannel& t, const std::uint8_t* data, int n, std::uint8_t* received, int max) {
    // Header of ten bytes: code, handle, method (4), send count (2), receive limit (2); the data
    // follows at offset 10. The body has room for TERM_CHANNEL_INPUT bytes of data, the most that
    // TERM_CanSend ever grants.
    std::uint8_t body[16 + TERM_CHANNEL_INPUT] = {kGateTransfer, t.handle};
    HOST_PutU32(body + 2, t.method);
    HOST_PutU16(body + 6, static_cast<std::uint32_t>(n));
    HOST_PutU16(body + 8, static_cast<std::uint32_t>(max));
    if (n > 0) std::memcpy(body + 10, data, static_cast<std::size_t>(n));   // a poll sends nothing
    static std::uint8_t reply[kGateTransferHeader + kGateReplyMax];
    const int length = GateRequest(body, 10 + n, reply, static_cast<int>(sizeof reply));
    if (length < kGateTransferHeader) {
        // A reply too short for its header leaves no room on record, so TERM_CanSend asks the gate
        // again at its next call.
        t.pending = 0;
        return 0;
    }
    // The port's own queue takes what is written, so the far end always has room.
    t.pending = TERM_CHANNEL_INPUT;
    // A reply of 9 bytes with max 256 yields 5 received bytes; with max 0, as in a pure send,
    // nothing is copied.
    const int got = std::min(length - kGateTransferHeader, max);
    std::memcpy(received, reply + kGateTransferHeader, static_cast<std::size_t>(got));
    return got;
}

// ---- The emulator's channel -----------------------------------------------------------------------

int ChannelTransfer(TermChannel& t, const std::uint8_t* data, int n, std::uint8_t* received, int max) {
    // Returns -1 when the link fails and leaves t.pending alone then. On success t.pending becomes
    // the room that TERM_CanSend reports.
    std::uint32_t got = 0, pending = 0;
    const int s = LINK_ChannelTransfer(received, static_cast<std::uint32_t>(max), &got, data,
                                       static_cast<std::uint32_t>(n), &pending, t.handle, t.method);
    if (s != 1) return -1;
    t.pending = static_cast<int>(pending);
    return static_cast<int>(std::min<std::uint32_t>(got, static_cast<std::uint32_t>(max)));
}

// ---- Receive and send ------------------------------------------------------------------------------

int Receive(TermChannel& t, std::uint8_t* buffer) {
    // Bounds the emulator and gate transfers only; in target memory the amount comes from the
    // count byte, so it is 255 at most.
    const int max = std::min(t.bufferSize, TERM_READ_MAX);
    switch (t.transport) {
    case TERM_T_SIM:
        // A negative slot is empty. Taking the character empties it again, which lets
        // TERM_SimPutOutput accept the next one.
        if (t.simOutput < 0) return 0;
        buffer[0] = static_cast<std::uint8_t>(t.simOutput);
        t.simOutput = -1;
        return 1;
    // A failed transfer is turned into "nothing received" here.
    case TERM_T_EMULATOR: return std::max(0, ChannelTransfer(t, nullptr, 0, buffer, max));
    case TERM_T_GATE: return GateTransfer(t, nullptr, 0, buffer, max);
    case TERM_T_NONE: return 0;
    default: break;
    }
    PollStateFirst(t);
    std::uint8_t count = 0;
    // The first byte at the output address is the handshake: zero means no data. In the buffered
    // methods it is the number of bytes, in the single ones the character itself, so a zero
    // character cannot be passed that way.
    if (ReadFailed(EMU_ReadByte(At(t, t.out, 0), &count)) || count == 0) return 0;
    int n = 1;
    if (Buffered(t)) {
        n = count;
        if (ReadFailed(EMU_ReadMemoryAnyWidth(At(t, t.out, TERM_DATA_OFFSET), buffer, static_cast<std::uint32_t>(n))))
            return 0;
    } else {
        buffer[0] = count;
    }
    const std::uint8_t zero = 0;
    // Zero gives the place back to the target, so it is written only after the data has been read;
    // earlier, the target could overwrite bytes not yet fetched. If this write fails the bytes
    // count as not received, because the byte still set would deliver them again.
    if (EMU_WriteByte(At(t, t.out, 0), &zero) != 1) {
        EMU_ShowError();
        return 0;
    }
    return n;
}

}  // namespace

// Gives the number of bytes TERM_Send may take now, 0 when the far side is still busy, and -1 when
// the access failed. Callers ask before each send and stay within the answer.
int TERM_CanSend(TermChannel& t) {
    switch (t.transport) {
    case TERM_T_SIM: return t.simInput < 0 ? 1 : 0;
    case TERM_T_NONE: return TERM_CHANNEL_INPUT;
    case TERM_T_EMULATOR:
    case TERM_T_GATE:
        // The room known from the last transfer is used up first; only at zero does an empty
        // transfer, sending and taking nothing, fetch a new figure.
        if (t.pending == 0) {
            std::uint8_t none[1];
            if (t.transport == TERM_T_EMULATOR ? ChannelTransfer(t, nullptr, 0, none, 0) < 0
                                               : GateTransfer(t, nullptr, 0, none, 0) < 0)
                return -1;
        }
        return std::min(t.pending, TERM_CHANNEL_INPUT);
    default: break;
    }
    PollStateFirst(t);
    std::uint8_t busy = 0;
    const int s = EMU_ReadByte(At(t, t.in, 0), &busy);
    if (s != 1) {
        // Called for its message alone; the failure itself is already known.
        ReadFailed(s);
        return -1;
    }
    // A nonzero byte at the input address means the target has not yet taken the previous input.
    if (busy) return 0;
    return Buffered(t) ? TERM_BUFFERED_INPUT : 1;
}

// Sends the first n bytes of t.transfer, which the caller has filled after TERM_CanSend allowed
// that many. Returns 1, or -1 on failure; without a transport the bytes are dropped and count as
// sent.
int TERM_Send(TermChannel& t, int n) {
    const std::uint8_t* data = t.transfer.data();
    switch (t.transport) {
    case TERM_T_SIM:
        // The slot holds one character, matching the 1 that TERM_CanSend answers for an empty
        // slot, so n is not looked at.
        t.simInput = data[0];
        SIM_TerminalWrite(static_cast<int>(t.in.offset), data[0]);
        return 1;
    case TERM_T_NONE: return 1;
    case TERM_T_EMULATOR:
    case TERM_T_GATE: {
        // The receive limit of 0 keeps a send from taking target output; that is left for Receive.
        static std::uint8_t ignored[TERM_READ_MAX];
        const int got = t.transport == TERM_T_EMULATOR ? ChannelTransfer(t, data, n, ignored, 0)
                                                       : GateTransfer(t, data, n, ignored, 0);
        return got < 0 ? -1 : 1;
    }
    default: break;
    }
    PollStateFirst(t);
    if (Buffered(t)) {
        const std::uint8_t count = static_cast<std::uint8_t>(n);
        // The data goes first and the count last, since a nonzero count hands the buffer to the
        // target. If the block write fails, the count is not written and the target sees nothing
        // new.
        if (EMU_WriteMemoryBlock(At(t, t.in, TERM_DATA_OFFSET), static_cast<std::uint32_t>(n), 1, data, 0) != 1 ||
            EMU_WriteByte(At(t, t.in, 0), &count) != 1) {
            EMU_ShowError();
            return -1;
        }
    } else if (EMU_WriteByte(At(t, t.in, 0), data) != 1) {
        EMU_ShowError();
        return -1;
    }
    return 1;
}

// Closes either direction or both. Names, files and handles are cleared, so a second call finds
// nothing to close. With pipe 3 in both directions, closing only the reading side leaves it open;
// closing the writing side later finds readPipe at -1 and closes it.
void TERM_CloseFiles(TermChannel& t, bool reading, bool writing) {
    if (reading) {
        if (t.readFile) FILE_Close(t.readFile);
        t.readFile = nullptr;
        t.readName.clear();
        if (t.readPipe >= 0 && t.readPipe != t.writePipe) FILE_PipeClose(t.readPipe, 0);
    }
    if (writing) {
        if (t.writeFile) FILE_Close(t.writeFile);
        t.writeFile = nullptr;
        t.writeName.clear();
        if (t.writePipe >= 0 && t.writePipe != t.readPipe) FILE_PipeClose(t.writePipe, 0);
    }
    // A pipe used both ways is closed once, when both directions let it go.
    if (reading && writing && t.readPipe >= 0 && t.readPipe == t.writePipe) FILE_PipeClose(t.readPipe, 0);
    // Cleared last, because the tests above compare the two handles.
    if (reading) t.readPipe = -1;
    if (writing) t.writePipe = -1;
}

namespace {

// Closes just the direction that failed, so the next poll does not run into the same error again.
void FileFailed(TermChannel& t, bool reading) {
    WIN_ShowMessageKey(FILE_LastErrorKey());
    TERM_CloseFiles(t, reading, !reading);
}

// Target output into the WRITE file: in the text modes split at carriage returns into lines,
// the line feed after a carriage return dropped.
bool WriteOutput(TermChannel& t, const std::uint8_t* bytes, int n) {
    // In a text mode "ab", CR, LF, "cd" gives the line "ab", skips the line feed and writes "cd"
    // without a line end, to be continued by the next call. The file comes before the pipe, and a
    // failed file write skips the pipe.
    if (t.writeFile) {
        bool ok = true;
        if (!TextFiles(t)) {
            ok = FILE_Write(t.writeFile, bytes, n) == n;
        } else {
            int start = 0;
            // Runs one step past the last byte, where the unfinished rest of the line is written.
            for (int i = 0; i <= n && ok; ++i) {
                // The flag lives in the channel, so a line feed is also recognised when its
                // carriage return ended the previous batch.
                if (i < n && start == i && t.dropLineFeed) {
                    t.dropLineFeed = false;
                    if (bytes[i] == kLf) {
                        start = i + 1;
                        continue;
                    }
                }
                if (i == n) {
                    if (i > start) ok = FILE_Write(t.writeFile, bytes + start, i - start) == i - start;
                } else if (bytes[i] == kCr) {
                    ok = FILE_WriteLineN(t.writeFile, reinterpret_cast<const char*>(bytes + start), i - start) >= 0;
                    start = i + 1;
                    t.dropLineFeed = true;
                }
            }
        }
        if (!ok) {
            FileFailed(t, false);
            return false;
        }
    }
    // The pipe gets the bytes unchanged in every mode, without the splitting into lines.
    if (t.writePipe >= 0 && FILE_PipeWrite(t.writePipe, bytes, n) != n) {
        FileFailed(t, false);
        return false;
    }
    return true;
}

// The next input for the target, at most max bytes into the transfer buffer: the pending reply,
// else the READ file, else the read pipe. -1 when a file or pipe failed.
int NextInput(TermChannel& t, int max, bool* reply) {
    *reply = false;
    std::uint8_t* out = t.transfer.data();
    // A reply goes before file and pipe data. It is only copied here; the caller moves replySent
    // on once the send has worked, so a failed send loses none of it.
    if (t.replySent < t.replyLength) {
        const int n = std::min(max, t.replyLength - t.replySent);
        std::memcpy(out, t.reply + t.replySent, static_cast<std::size_t>(n));
        *reply = true;
        return n;
    }
    if (t.readFile) {
        int n = 0;
        if (TextFiles(t)) {
            n = FILE_ReadText(t.readFile, reinterpret_cast<char*>(out), max);
            // The line end the text reader turned into a terminator goes out as a carriage return.
            if (n > 0 && out[n - 1] == 0) out[n - 1] = kCr;
        } else {
            n = FILE_Read(t.readFile, out, max);
        }
        if (n < 0) {
            FileFailed(t, true);
            return -1;
        }
        // Zero bytes mean the end of the file, which closes the reading side. A pipe that returns
        // zero stays open, as it may merely have nothing at the moment.
        if (n == 0) TERM_CloseFiles(t, true, false);
        return n;
    }
    if (t.readPipe >= 0) {
        const int n = FILE_PipeRead(t.readPipe, out, max);
        if (n < 0) {
            FileFailed(t, true);
            return -1;
        }
        return n;
    }
    return 0;
}

}  // namespace

// Runs receive and send rounds until one moves nothing or ms have passed; with ms at 0 there is
// exactly one round. The result is nonzero when data moved, and also when a file, pipe or send
// failed, which makes the window's check redraw.
int TERM_ServiceChannel(TermChannel& t, std::uint32_t ms) {
    const std::uint32_t deadline = HOST_GetTickCount() + ms;
    int moved = 0;
    std::uint8_t received[TERM_READ_MAX];
    for (;;) {
        bool active = false;
        const int n = Receive(t, received);
        if (n > 0) {
            active = true;
            TERM_ProcessData(t, received, n, true);
            if (!WriteOutput(t, received, n)) return 1;
        }
        // Asking for room may cost a target access, so it is done only when something is waiting
        // to go out.
        if (t.replySent < t.replyLength || t.readFile || t.readPipe >= 0) {
            const int can = TERM_CanSend(t);
            if (can < 0) return moved | active;
            bool reply = false;
            const int k = can > 0 ? NextInput(t, can, &reply) : 0;
            if (k < 0) return 1;
            if (k > 0) {
                if (TERM_Send(t, k) < 0) return 1;
                if (reply) t.replySent += k;
                active = true;
            }
        }
        moved |= active;
        // The signed difference survives the wrap of the tick counter: with the deadline at 0x22
        // and the clock at 0xFFFFFFF8 it is -42, so the time is not up yet.
        if (!active || static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0) break;
    }
    return moved;
}

// The time applies to each terminal, not to the whole round.
void TERM_ServiceAll(std::uint32_t ms) {
    for (int i = 0; i < TERM_HighWater(); ++i)
        if (TermChannel* t = TERM_At(i)) TERM_ServiceChannel(*t, ms);
}

namespace {

// Starts at slot 0 in each pass and leaves out the remaining slots once 50 ms are used up. When no
// terminal is open it takes itself off the poll list; opening one puts it back through
// TERM_EnsureBackgroundPoll.
int BackgroundPoll(int) {
    bool any = false;
    const std::uint32_t start = HOST_GetTickCount();
    for (int i = 0; i < TERM_HighWater(); ++i) {
        TermChannel* t = TERM_At(i);
        if (!t) continue;
        any = true;
        TERM_ServiceChannel(*t, kPollSlice);
        if (HOST_GetTickCount() - start >= kPollSlice) break;
    }
    if (!any) HOST_RemoveCurrentPollCallback();
    return 0;
}

}  // namespace

void TERM_StopBackgroundPoll() { HOST_RemovePollCallback(HOST_FindPollCallback(BackgroundPoll)); }

// Registers the poll unless it is already listed, then runs it once at once, so data starts to
// move without waiting for the next poll.
void TERM_EnsureBackgroundPoll() {
    int slot = HOST_FindPollCallback(BackgroundPoll);
    if (slot < 0) slot = HOST_AddPollCallback(BackgroundPoll);
    HOST_CallPollCallback(slot);
}

bool TERM_SendTyped(TermChannel& t, int character) {
    // A key must not land in the middle of a reply that is only partly sent.
    if (t.replySent < t.replyLength) return false;
    const std::uint32_t deadline = HOST_GetTickCount() + 500;
    for (;;) {
        const int can = TERM_CanSend(t);
        if (can < 0) return false;
        if (can > 0) {
            t.transfer[0] = static_cast<std::uint8_t>(character);
            return TERM_Send(t, 1) == 1;
        }
        // Output is still taken while waiting for room, so a target held up by its own output can
        // go on to read its input. After 500 ms the key is given up.
        TERM_ServiceChannel(t, 5);
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0) return false;
    }
}

// Only the emulator's channel and the gate need opening; the other transports succeed without any
// action. The handle obtained here is used by every later transfer.
bool TERM_OpenTransport(TermChannel& t) {
    if (t.transport == TERM_T_EMULATOR) {
        AddressValue out = At(t, t.out, 0), in = At(t, t.in, 0);
        const int s = LINK_SendTermGate(out.offset, out.access, in.offset, in.access, t.method, 1, &t.handle);
        if (s != 1) {
            EMU_ShowError();
            return false;
        }
    } else if (t.transport == TERM_T_GATE && !GateOpen(t, kGateOpen)) {
        WIN_ShowMessageKey("!!terminal failed");
        return false;
    }
    return true;
}

void TERM_CloseTransport(TermChannel& t) {
    if (t.transport == TERM_T_EMULATOR)
        LINK_SendTermGate(t.out.offset, t.out.access, t.in.offset, t.in.access, t.method, 2, &t.handle);
    else if (t.transport == TERM_T_GATE)
        GateOpen(t, kGateClose);
}

// ---- Services of the simulation models and of run control ------------------------------------------

namespace {

// Either address of the terminal will do; the lowest slot wins.
TermChannel* SimTerminal(std::uint32_t address) {
    for (int i = 0; i < TERM_HighWater(); ++i)
        if (TermChannel* t = TERM_At(i); t && t->transport == TERM_T_SIM && (t->out.offset == address || t->in.offset == address))
            return t;
    return nullptr;
}

}  // namespace

int TERM_SimPutOutput(std::uint32_t address, int character) {
    TermChannel* t = SimTerminal(address);
    if (!t || t->simOutput >= 0) return -1;
    // The mask keeps the stored value from being negative, which would read as an empty slot.
    t->simOutput = character & 0xFF;
    TERM_ServiceChannel(*t, 0);
    return character & 0xFF;
}

int TERM_SimGetInput(std::uint32_t address) {
    TermChannel* t = SimTerminal(address);
    if (!t) return -1;
    // One service round first, so that a waiting reply, file or pipe can fill the slot before it
    // is read.
    TERM_ServiceChannel(*t, 0);
    // Reading empties the slot, and TERM_CanSend then allows the next character.
    const int c = t->simInput;
    t->simInput = -1;
    return c;
}

int TERM_SimChannelStatus(std::uint32_t address) {
    TermChannel* t = SimTerminal(address);
    if (!t) return 16;
    TERM_ServiceChannel(*t, 0);
    return (t->simOutput < 0 ? 2 : 0) | (t->simInput >= 0 ? 1 : 0);
}

int TERM_GetMappedChannels(std::uint32_t* words, int max) {
    int n = 0;
    for (int i = 0; i < TERM_HighWater(); ++i) {
        const TermChannel* t = TERM_At(i);
        // A pair is written whole or not at all: with max 5 two pairs fit and the result is 4.
        if (!t || !(t->method & TERM_M_MAPPED) || n + 2 > max) continue;
        words[n++] = t->in.offset;
        words[n++] = t->out.offset;
    }
    return n;
}

void TERM_ServiceAtStop(int atStop) {
    if (!atStop) return TERM_ServiceAll(0);
    // The program counter is needed for the comparison below; if the registers cannot be read, no
    // terminal is served.
    if (LINK_ReadRegisters(0, LINK_Registers(0), 0) != 1) return;
    const std::uint32_t pc = LINK_Registers(0).w[REG_PC];
    for (int i = 0; i < TERM_HighWater(); ++i) {
        TermChannel* t = TERM_At(i);
        if (!t || !(t->method & (TERM_M_AT_STOP | TERM_M_CHORUS))) continue;
        // CHORUS terminals are served at any stop, the others only when the target stands at their
        // own stop address.
        if ((t->method & TERM_M_CHORUS) || t->stopAddress == pc) TERM_ServiceChannel(*t, 2);
    }
}

int TERM_ReadDccValue() { return 255; }
