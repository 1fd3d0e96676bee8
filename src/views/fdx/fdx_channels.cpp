// The FDX channel table: opening and closing channels with their windows, the redirection to
// files and pipes, the idle poll, and the services of run control, remote control and the
// simulation memory map.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/files/file.h"
#include "core/timing.h"
#include "link/backend.h"
#include "link/target.h"
#include "sim/memmap.h"
#include "views/fdx/fdx.h"
#include "views/fdx/fdx_settings.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

// Owns the table of FDX channels, which other code reaches by slot, by buffer offset or by window.
// Opening takes two steps: FDX_AddChannel creates and stores the channel, and FDX_ChannelOpened,
// called once its window exists, announces it and starts the idle poll. Message data passes
// through the channel's queue, between FDX_Poll on one side and a file, a pipe or remote control
// on the other. The table may have gaps, so loops up to slotsInUse must skip empty slots.
constexpr int kRemoteWait = 50;
constexpr int kAtStopWait = 2;
constexpr int kPollAfterPut = 8192;
// Limits for the emulator-side buffer, which follows the queue size: a queue of 100000 gets
// 262144, one of 4000000 gets 2097152.
constexpr int kEmulatorBufferMin = 262144, kEmulatorBufferMax = 2097152;

// slotsInUse is one past the highest occupied slot, not the number of channels. The settings are
// copied into a channel when it is added.
struct FdxState {
    std::unique_ptr<FdxChannel> channels[FDX_MAX_CHANNELS];
    int slotsInUse = 0;
    FdxSettings settings;
};
FdxState g_fdx;

int IdlePoll(int) {
    if (g_fdx.slotsInUse == 0) {
        // The callback removes itself once no channel is left; FDX_EnsureIdlePoll registers it
        // again.
        HOST_RemoveCurrentPollCallback();
        return 0;
    }
    FDX_Poll(nullptr, 0);
    return 0;
}

// Must run after a slot is filled or emptied. With slots 0 and 2 occupied the result is 3.
void RecountSlots() {
    g_fdx.slotsInUse = 0;
    for (int i = 0; i < FDX_MAX_CHANNELS; ++i)
        if (g_fdx.channels[i]) g_fdx.slotsInUse = i + 1;
}

bool Redirected(const FdxChannel& c) { return c.file || c.pipe >= 0; }

// Closing the file or pipe after a read or write error: the file layer's message, the channel off.
void RedirectionFailed(FdxChannel& c) {
    // The error key is taken before the close, so the message concerns the read or write that
    // failed.
    WIN_ShowMessageKey(FILE_LastErrorKey());
    FDX_CloseRedirection(c);
    c.state = 0;
    c.changed = 1;
}

}  // namespace

FdxSettings& FDX_Settings() { return g_fdx.settings; }
// The slot is not range-checked, and a gap in the table gives null.
FdxChannel* FDX_ChannelAt(int slot) { return g_fdx.channels[slot].get(); }
int FDX_SlotsInUse() { return g_fdx.slotsInUse; }

// Compares the offset alone, not the access class, so two channels cannot share an offset;
// OpenChannel refuses the second.
FdxChannel* FDX_FindChannel(std::uint32_t offset) {
    for (int i = 0; i < g_fdx.slotsInUse; ++i)
        if (FdxChannel* c = g_fdx.channels[i].get(); c && c->buffer.offset == offset) return c;
    return nullptr;
}

FdxChannel* FDX_ChannelOfWindow(const WindowRecord* w) {
    for (int i = 0; i < g_fdx.slotsInUse; ++i)
        if (FdxChannel* c = g_fdx.channels[i].get(); c && c->window == w) return c;
    return nullptr;
}

void FDX_ShowBufferError(FdxChannel&) { WIN_ShowMessageKey("#emu_fdxbuferr"); }

void FDX_EnsureIdlePoll() {
    int slot = HOST_FindPollCallback(IdlePoll);
    if (slot < 0) slot = HOST_AddPollCallback(IdlePoll);
    HOST_CallPollCallback(slot);
}

// Takes the lowest free slot and returns null when the table is full. The caller still has to open
// the window and then call FDX_ChannelOpened, or FDX_RemoveChannel if that fails.
FdxChannel* FDX_AddChannel(int direction, AddressValue buffer, int size) {
    int slot = 0;
    while (slot < FDX_MAX_CHANNELS && g_fdx.channels[slot]) ++slot;
    if (slot == FDX_MAX_CHANNELS) return nullptr;
    const FdxSettings& s = g_fdx.settings;
    auto c = std::make_unique<FdxChannel>();
    c->direction = direction;
    c->slot = slot;
    c->rate = s.rate;
    c->protocol = s.protocol;
    c->stopPc = s.stopPc;
    // Only the host-accessed buffers write their state word: the emulator's modes keep it there.
    c->mode = FDX_ModeFor(s.protocol);
    c->writeState = c->mode == 0 && (s.protocol == FDX_BUFFERC || s.protocol == FDX_BUFFERS);
    c->buffer = buffer;
    c->bufferSize = size;
    // The header is part of the buffer but carries no message data; a channel without a buffer
    // comes with size 0 and gets 0 here.
    c->dataSize = size > FDX_HEADER ? size - FDX_HEADER : 0;
    c->queue.assign(static_cast<std::size_t>(s.queueSize), 0);
    c->mirror.assign(static_cast<std::size_t>(c->dataSize), 0);
    c->emulatorBufferSize = std::clamp(s.queueSize, kEmulatorBufferMin, kEmulatorBufferMax);
    FDX_InitChannel(*c);
    g_fdx.channels[slot] = std::move(c);
    RecountSlots();
    // The local pointer is empty after the move, so the result is read from the table.
    return g_fdx.channels[slot].get();
}

void FDX_ChannelOpened(FdxChannel& c) {
    if (c.mode == 1 && FDX_AnnounceChannel(c, 1)) FDX_InitChannel(c);
    FDX_EnsureIdlePoll();
    // The simulator's map takes in the buffers listed by FDX_GetMappedBuffers, so it is rebuilt
    // after a channel is added or removed.
    if (LINK_SystemKind() & SK_SIMULATOR) SIM_RebuildAccessMap();
}

void FDX_RemoveChannel(FdxChannel& c) {
    FDX_CloseRedirection(c);
    if (c.mode == 1 && c.emulatorChannel) FDX_AnnounceChannel(c, 2);
    // The slot number is copied because the reset destroys the channel; the caller's reference is
    // dead afterwards.
    const int slot = c.slot;
    g_fdx.channels[slot].reset();
    RecountSlots();
    if (LINK_SystemKind() & SK_SIMULATOR) SIM_RebuildAccessMap();
}

// Works on a channel without redirection too. A chunk read from the file but not yet queued is
// dropped.
void FDX_CloseRedirection(FdxChannel& c) {
    if (c.file) FILE_Close(c.file);
    if (c.pipe >= 0) FILE_PipeClose(c.pipe, 0);
    c.file = nullptr;
    c.pipe = -1;
    c.redirectName.clear();
    c.chunkPending = false;
    c.changed = 1;
}

void FDX_CloseAllRedirections() {
    for (int i = 0; i < g_fdx.slotsInUse; ++i)
        if (FdxChannel* c = g_fdx.channels[i].get()) FDX_CloseRedirection(*c);
}

void FDX_FileTransfer(FdxChannel& c) {
    if (c.direction == FDX_IN) {
        while (c.state && Redirected(c)) {
            // A chunk the queue refused stays pending and is offered again on the next call,
            // before more is read, so no input is skipped.
            if (!c.chunkPending) {
                c.pendingChunk.resize(static_cast<std::size_t>(c.chunkSize));
                const int n = c.file ? FILE_Read(c.file, c.pendingChunk.data(), c.chunkSize)
                                     : FILE_PipeRead(c.pipe, c.pendingChunk.data(), c.chunkSize);
                if (n < 0) return RedirectionFailed(c);
                // No data at present ends the loop but leaves the file or pipe attached.
                if (n == 0) break;
                c.pendingChunk.resize(static_cast<std::size_t>(n));
                c.chunkPending = true;
            }
            if (FDX_QueuePut(c, c.pendingChunk.data(), static_cast<int>(c.pendingChunk.size()))) break;
            c.chunkPending = false;
            c.changed = 1;
        }
        FDX_Poll(&c, 0);
        return;
    }
    FDX_Poll(&c, 0);
    std::uint8_t message[FDX_LOOK_MAX];
    // An OutChannel passes on at most one message per call.
    const int n = FDX_QueueTake(c, message, FDX_LOOK_MAX);
    if (n <= 0 || !Redirected(c)) return;
    const int written = c.file ? FILE_Write(c.file, message, n) : FILE_PipeWrite(c.pipe, message, n);
    // A short write counts as a failure, just like an error.
    if (written != n) RedirectionFailed(c);
}

// ---- Services ----------------------------------------------------------------------------------

int FDX_ServiceAtStop() {
    if (LINK_ReadRegisters(0, LINK_Registers(0), 0) != 1) return 0;
    const std::uint32_t pc = LINK_Registers(0).w[REG_PC];
    for (int i = 0; i < g_fdx.slotsInUse; ++i)
        if (FdxChannel* c = g_fdx.channels[i].get(); c && (c->protocol & FDX_P_AT_STOP) && c->stopPc == pc)
            FDX_Poll(c, kAtStopWait);
    // 1 says that the registers were read, even if no channel is served at this PC.
    return 1;
}

// Open channels stay open and keep the settings copied when they were added; they lose just their
// redirection.
void FDX_Reset() {
    g_fdx.settings = FdxSettings{};
    FDX_CloseAllRedirections();
}

int FDX_RemoteRead(std::uint32_t buffer, std::uint8_t* destination, int maxLength, int noWait) {
    FdxChannel* c = FDX_FindChannel(buffer);
    if (!c || c->direction != FDX_OUT || Redirected(*c)) return -1;
    if (c->queuedMessages == 0) FDX_Poll(c, noWait ? 0 : kRemoteWait);
    c->changed = 1;
    // A negative result of the queue becomes 0, because -1 tells the caller that the channel is
    // unsuitable.
    return std::max(0, FDX_QueueTake(*c, destination, std::min(maxLength, FDX_MAX_MESSAGE)));
}

int FDX_RemoteWrite(std::uint32_t buffer, const std::uint8_t* data, int length, int noWait) {
    FdxChannel* c = FDX_FindChannel(buffer);
    if (!c || c->direction != FDX_IN || Redirected(*c)) return -1;
    // The target framing states at most 4,096 bytes: a longer message could only go out cut.
    if (length > FDX_MAX_MESSAGE) return 0;
    // A nonzero result means the queue did not take the message. Unless noWait is set, a poll gets
    // the chance to drain the queue before one second try.
    if (FDX_QueuePut(*c, data, length)) {
        if (noWait) return 0;
        FDX_Poll(c, kRemoteWait);
        if (FDX_QueuePut(*c, data, length)) return 0;
    }
    if (c->putSinceEmpty > kPollAfterPut) FDX_Poll(c, 0);
    c->changed = 1;
    return length;
}

int FDX_GetMappedBuffers(std::uint32_t* words, int max) {
    int n = 0;
    for (int i = 0; i < g_fdx.slotsInUse; ++i) {
        const FdxChannel* c = g_fdx.channels[i].get();
        // Words are written in pairs: max 5 leaves room for two buffers, 4 words.
        if (!c || !(c->protocol & FDX_P_MAPPED) || n + 2 > max) continue;
        words[n++] = c->buffer.offset;
        // The end is inclusive: a buffer at 0x1000 of 0x100 bytes ends at 0x10FF.
        words[n++] = c->buffer.offset + static_cast<std::uint32_t>(c->bufferSize) - 1;
    }
    return n;
}

void FDX_ResetForTests() {
    for (auto& c : g_fdx.channels)
        if (c && c->window) {
            WindowRecord* w = c->window;
            // The links between window and channel are cut first, so destroying the window cannot
            // call back into the table being cleared.
            c->window = nullptr;
            w->destroyNotify = nullptr;
            WIN_DestroyWindow(w);
        }
    for (auto& c : g_fdx.channels)
        if (c) FDX_CloseRedirection(*c);
    for (auto& c : g_fdx.channels) c.reset();
    g_fdx = FdxState{};
    HOST_RemovePollCallback(HOST_FindPollCallback(IdlePoll));
}
