// The FDX channel record, its host queue and the transfers between host queue and target, shared
// by the group's files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"

struct FileObject;
struct WindowRecord;

inline constexpr int FDX_MAX_CHANNELS = 16;
inline constexpr int FDX_HEADER = 16;              // index words in front of the data area
inline constexpr int FDX_MIN_BUFFER = 20;
inline constexpr int FDX_MAX_DATA = 65536;
inline constexpr int FDX_MAX_MESSAGE = 4096;       // the longest length the framing states
inline constexpr int FDX_SHORT_MAX = 250;          // longest message with a one-byte code
inline constexpr int FDX_LOOK_MAX = 4352;          // the most taken from a queue at once
inline constexpr std::uint16_t FDX_QUEUE_WRAP = 0xFFFF;

// Length codes of the target buffer.
enum : std::uint8_t { FDX_CODE_END = 0, FDX_CODE_SPECIAL = 0xFD, FDX_CODE_ESCAPE = 0xFE, FDX_CODE_WRAP = 0xFF };

// Protocol words and their bits.
inline constexpr std::uint32_t FDX_BUFFERE = 0x804, FDX_BUFFERC = 0x104, FDX_BUFFERS = 0x204;
inline constexpr std::uint32_t FDX_P_AT_STOP = 0x100, FDX_P_POLL_STATE = 0x200, FDX_P_RUNTIME = 0x800,
                               FDX_P_DCC = 0x400, FDX_P_NO_BUFFER = 0x8, FDX_P_MAPPED = 0xF00;
inline constexpr std::uint32_t FDX_RUNTIME_CLASS = 0x80000000u;

enum : int { FDX_OUT = 0, FDX_IN = 1 };

struct FdxChannel {
    int direction = FDX_OUT;
    int slot = 0;
    WindowRecord* window = nullptr;
    int rate = 0;
    std::uint32_t protocol = FDX_BUFFERE;
    int mode = 0;
    int writeState = 0;
    int wait = 50;
    std::uint32_t stopPc = 0;
    AddressValue buffer{0, 0};
    int bufferSize = 0;
    int state = 1;
    int writtenState = -1;
    int changed = 0;
    // The host queue: a byte ring of entries {u16 length, data}.
    std::vector<std::uint8_t> queue;
    int queueWrite = 0, queueRead = 0;
    int hostActivity = 0, overflow = 0;
    int queuedBytes = 0, queuedMessages = 0;
    std::uint32_t takenBytes = 0, takenMessages = 0;
    int putSinceEmpty = 0;
    int dataSize = 0;
    int writePosition = 0, readPosition = 0, reportedPosition = -1;
    int targetActivity = 0, full = 0;
    int targetUsedBytes = 0, targetUsedMessages = 0;
    int unconfirmedBytes = 0, unconfirmedMessages = 0;
    std::uint32_t targetTotalBytes = 0, targetTotalMessages = 0;
    std::vector<std::uint8_t> mirror;
    // Mode 1: the emulator's number of the channel (0 before it was announced), its buffer, what
    // it holds and the room it has for new data.
    int emulatorChannel = 0;
    int emulatorBufferSize = 0;
    int emulatorHeldBytes = 0, emulatorHeldMessages = 0;
    int emulatorFree = 0;
    FileObject* file = nullptr;
    int pipe = -1;
    std::string redirectName;
    int chunkSize = 1;
    std::uint32_t nextStripTime = 0;
    char strips[4][21] = {};
    std::vector<std::uint8_t> pendingChunk;
    bool chunkPending = false;
    // Mode 2: the stream of the debug communication channel reassembled into messages; the bytes
    // held and the whole length (code included) of the message they begin, -1 between messages.
    std::vector<std::uint8_t> dcc;
    int dccHeld = 0, dccLength = -1;
};

// ---- Host queue ------------------------------------------------------------------------------
// 0 put, 1 full (the overflow flag set). test: only whether it would fit, nothing changes.
int FDX_QueuePut(FdxChannel& c, const std::uint8_t* data, int n);
bool FDX_QueueFits(const FdxChannel& c, int n);
// The next message: at most max bytes copied (null: only its length); its length, -1 when empty.
int FDX_QueueTake(FdxChannel& c, std::uint8_t* destination, int max);
int FDX_QueueNextLength(FdxChannel& c);
void FDX_QueueClear(FdxChannel& c);

// ---- Transfers -------------------------------------------------------------------------------
// OutChannel: 2 data came, 1 empty, 0 disabled or failed. InChannel: 2 a message written, 1 the
// target buffer full, 0 otherwise.
int FDX_ReadTargetOut(FdxChannel& c);
int FDX_WriteTargetIn(FdxChannel& c);
// Mode 2, an OutChannel: the channel's stream read through the emulator, as many messages as came
// queued. 2 a message came, 1 none, 0 the channel stopped.
int FDX_ReadDccOut(FdxChannel& c);
// Poll cycles of every channel, the requesting one first, for up to wait milliseconds.
void FDX_Poll(FdxChannel* requesting, std::uint32_t wait);
void FDX_InitChannel(FdxChannel& c);
// Mode 1: the channel announced to the emulator (operation 1 open, 2 release, 3 init); false when
// it failed (shown). One exchange message for all mode-1 channels, the requesting one first.
bool FDX_AnnounceChannel(FdxChannel& c, int operation);
int FDX_Exchange(FdxChannel* requesting, std::uint32_t wait);

// ---- The channel table -----------------------------------------------------------------------
FdxChannel* FDX_ChannelAt(int slot);
int FDX_SlotsInUse();
FdxChannel* FDX_FindChannel(std::uint32_t offset);
void FDX_ShowBufferError(FdxChannel& c);
