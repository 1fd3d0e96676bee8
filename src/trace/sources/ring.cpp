/*
 * Drives the ring-buffer Analyzer over the link: configures it, loads its trigger PLD, follows its
 * record counter and reads records back. ANA_RingConfigure comes first and fills in the hardware
 * data the rest relies on. Once recording has stopped, ANA_RingQueryState takes over the new data,
 * sets the record range and empties the upload cache. ANA_RingReadRecord then pulls blocks on
 * demand through two levels, a pool of replies as received and a set of decoded slots, and
 * converts single records for display.
 */
#include "trace/sources/ring.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/timing.h"
#include "debug/target_groups.h"
#include "link/analyzer_wire.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/ring_code.h"
#include "link/transport/udp.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "trace/sources/upload.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kBlocks = ANA_RING_CAPACITY / LINK_RING_BLOCK;
constexpr std::uint32_t kSlots = 256;
constexpr std::size_t kPoolSize = std::size_t{1} << 20;
constexpr std::uint32_t kStreamBlocks = 16, kPlainBlockCount = 4;
constexpr std::int32_t kCodeUnknown = 256;
// At least 11 records must exist before the last 10 are sampled.
constexpr std::uint32_t kShortLength = 16, kSampleRecords = 10, kFewestSampled = 11;
// The trigger-PLD file: a 256-byte head with, for image b (1-9), its offset at 96 + 16 b and its
// length at 100 + 16 b; the images go out in pieces.
constexpr int kPldHead = 256, kPldEntries = 96, kPldEntry = 16, kPldImages = 9;
constexpr std::uint32_t kPldPiece = 15360;
constexpr const char* kPldError = "!!PLD code error, contact technical support";
constexpr const char* kDecodeError = "!!internal decompression error";
// BlockRecords tests for kPresent alone, so a block in either of the other two states is uploaded.
enum : std::uint8_t { kAbsent = 0, kPresent = 1, kRequested = 2 };

// A length of 0 stands for a block without data, which is also what a failed upload leaves behind.
struct Block {
    std::uint32_t at = 0, length = 0;   // in the pool
};
struct Slot {
    // Signed and wider than a block number, so that -1 can never match one.
    std::int64_t tag = -1;   // the block it holds
    std::vector<std::uint8_t> records;
};

struct Ring {
    AnaRingHardware hw;
    std::string pldFile = "analyzer.pld";
    // The upload cache: allocated at the first take-over, kept to the end of the run.
    std::vector<Block> blocks;
    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> pool;
    std::size_t poolUsed = 0;
    std::vector<Slot> slots;
};
Ring g_ring;

// Shows any link error itself; callers need only compare the status with 1 and must not report it
// again.
int Exchange(LinkMessage* m, std::uint32_t send, std::uint32_t answer) {
    const int status = ANA_ExchangeMessage(m, send, answer);
    if (status != 1) EMU_ShowError();
    return status;
}

LinkMessage* ConfigMessage(std::uint8_t sub) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_ANALYZER;
    m->bytes[LM_SUBCODE] = sub;
    return m;
}

// The answer arrives in the same message that was sent, so reply may be read only after a status
// of 1 and before the message is used again.
int SendConfigRecord(std::uint8_t sub, LinkMessage** reply = nullptr) {
    LinkMessage* m = ConfigMessage(sub);
    const int length = ANA_FillConfigRecord(m);
    if (reply) *reply = m;
    return Exchange(m, static_cast<std::uint32_t>(length), kShortLength);
}

// Runs once; a non-empty block list means that all four parts exist. ANA_RingReadRecord relies on
// this and treats an empty list as no data.
void AllocateCache() {
    if (!g_ring.blocks.empty()) return;
    g_ring.blocks.assign(kBlocks, Block{});
    g_ring.state.assign(kBlocks, kAbsent);
    g_ring.pool.assign(kPoolSize, 0);
    g_ring.slots.assign(kSlots, Slot{});
    for (Slot& s : g_ring.slots) s.records.assign(std::size_t{LINK_RING_BLOCK} * LINK_RING_RECORD, 0);
}

// Every block becomes absent; the decoded slots go with them.
void RenewPool() {
    // States, slot tags and pool position must be reset together: a tag left standing would show
    // old records, and a state left at kPresent would point at pool bytes that are about to be
    // overwritten.
    std::fill(g_ring.state.begin(), g_ring.state.end(), kAbsent);
    for (Slot& s : g_ring.slots) s.tag = -1;
    g_ring.poolUsed = 0;
    ++g_ring.hw.poolRenewals;
}

// One upload request: `blocks` blocks from `first` (class word 512), or with per 0 that many
// records; the link status.
int Upload(LinkMessage* m, std::uint32_t first, std::uint32_t per, std::uint32_t length) {
    m->bytes[LM_COMMAND] = LINK_CMD_TRACE_UPLOAD;
    m->bytes[LM_SUBCODE] = g_ring.hw.compression;
    LINK_Put32(m, LM_ADDRESS, first);
    LINK_Put32(m, LM_ACCESS, per);
    LINK_Put32(m, LM_LENGTH, length);
    return Exchange(m, kShortLength, static_cast<std::uint32_t>(LINK_DATA_SIZE));
}

// The length the answer states is capped at the size of the message data, which bounds the copies
// made from it.
std::size_t AnswerLength(const LinkMessage* m) { return std::min<std::size_t>(LINK_Get16(m, LM_ANSWER), LINK_DATA_SIZE); }

// Decodes n records of the reply into out (n x 20 bytes, zeroed first): coded ones through the
// upload decoder, which must end with them, raw ones as they came.
void DecodeInto(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::uint32_t n) {
    // Clearing first means that an answer with too few bytes leaves zero records at the end and
    // not those of the slot's former block.
    std::memset(out, 0, std::size_t{n} * LINK_RING_RECORD);
    if (g_ring.hw.compression == RING_UPLOAD_CODED) {
        if (!LINK_RingUnpackBlock(in, length, out, n).exact) WIN_ShowMessageText(kDecodeError);
        return;
    }
    std::memcpy(out, in, std::min<std::size_t>(length, std::size_t{n} * LINK_RING_RECORD));
}

// Without streaming: the wanted block alone, its reply kept in the pool (renewed when full).
void Fetch(std::uint32_t block) {
    g_ring.state[block] = kRequested;
    LinkMessage* m = LINK_GetMessage();
    if (Upload(m, block * LINK_RING_BLOCK, LINK_RING_BLOCK, 1) != 1) {
        g_ring.blocks[block] = Block{};
        // Marking the failed block present keeps each redraw from repeating the request and its
        // error message; RenewPool makes it absent again.
        g_ring.state[block] = kPresent;   // as empty: not asked again before new data
        return;
    }
    const std::size_t length = AnswerLength(m);
    // Replies are only ever appended, so a full pool is emptied as a whole. That also marks this
    // block absent, hence its state is set again; the reply itself is still in the message and is
    // copied to the start of the pool.
    if (g_ring.poolUsed + length > g_ring.pool.size()) {
        RenewPool();
        g_ring.state[block] = kRequested;
    }
    std::memcpy(g_ring.pool.data() + g_ring.poolUsed, m->data(), length);
    g_ring.blocks[block] = Block{static_cast<std::uint32_t>(g_ring.poolUsed), static_cast<std::uint32_t>(length)};
    g_ring.poolUsed += length;
    g_ring.state[block] = kPresent;
}

// Each block has one possible slot, its number modulo 256: blocks 44 and 300 share slot 44 and
// displace each other. A displaced block is decoded again from the pool without a new upload. The
// returned pointer holds until another block takes the slot or the cache is renewed.
const std::uint8_t* BlockRecords(std::uint32_t block) {
    Slot& slot = g_ring.slots[block % kSlots];
    if (slot.tag != block) {
        if (g_ring.state[block] != kPresent) Fetch(block);
        // A block whose fetch failed holds no records (its link error was shown).
        const Block& b = g_ring.blocks[block];
        // The pool is read only after Fetch, which may have moved its write position back to the
        // start.
        if (b.length) DecodeInto(g_ring.pool.data() + b.at, b.length, slot.records.data(), LINK_RING_BLOCK);
        else std::fill(slot.records.begin(), slot.records.end(), std::uint8_t{0});
        slot.tag = block;
    }
    return slot.records.data();
}

// Assembles a little-endian value byte by byte, so neither the host's byte order nor the alignment
// of p matters.
std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

// A 20-byte record: words 0-2 raw, the bus cycle the trace hardware coded into them, the time.
void Convert(const std::uint8_t* p, TraceRecord* out) {
    std::memcpy(out->raw, p, 12);
    out->rawAddress = static_cast<std::uint32_t>(Le(p, 4));
    std::memcpy(out->rawData, p + 4, 4);
    // The RING_Z constants are bit positions within the third word, which starts at byte 8;
    // dividing by 8 gives the byte.
    out->status[2] = p[8 + RING_Z_KIND / 8];
    out->status[3] = p[8 + RING_Z_SIZE / 8];
    out->status[4] = p[8 + RING_Z_LANES / 8];
    out->time = Le(p + LINK_RING_TIME, 8);
    // The decoder works on the fields filled above and supplies the cycle class and address that
    // the breakpoint lookup needs, so the order matters.
    ANA_DecodeSimRecord(out);
    if (out->cycleClass & TRACE_CYCLE_PROGRAM) out->status[TRACE_FLAG_BYTE] = ANA_BreakpointMarks(out->address, 1);
}

// What a reader gets for a record outside the range: no cycle class, no time and an invalid second
// address. Convert also starts from this state.
void Blank(TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->status[0] = 1;
    out->status[1] = 0x6F;
    out->laneMask = -1;
    out->time = TRACE_NO_TIME;
    out->secondAddress = AddressValue{0, 0xFFFFFFFFu};
}

// Multiplies in 64 bits so that a large count cannot wrap before it is limited to the size set by
// the user.
std::uint32_t Shown(std::uint32_t records) {
    const std::uint64_t n = std::uint64_t{records} * g_ring.hw.recordsPerUnit;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, ANA_Settings().size));
}

}  // namespace

const AnaRingHardware& ANA_RingHardware() { return g_ring.hw; }

bool ANA_RingKind() { return (LINK_SystemKind() & SK_CONTROLLER37) != 0; }

// Returns the capacity in records. Failed exchanges do not stop the set-up: without a PLD number
// nothing is loaded, and the hardware code keeps its default.
std::uint32_t ANA_RingConfigure() {
    AnaRingHardware& hw = g_ring.hw;
    hw.hardwareRecords = ANA_RING_CAPACITY;
    hw.downloadPending = true;
    // The configuration read: the trigger PLD the emulator wants.
    // Streamed blocks need a socket receive buffer that holds them all, so only the Ethernet debug
    // interface streams; every other link uploads block by block.
    hw.streaming = LINK_UdpEnsureReceiveBuffer(kStreamBlocks) ? kStreamBlocks : 0;
    hw.blockCount = hw.streaming ? hw.streaming : kPlainBlockCount;
    LinkMessage* reply = nullptr;
    if (SendConfigRecord(RING_CFG_READ, &reply) == 1 && reply->data()[0] != 0) {
        hw.pldWanted = hw.pldLoaded = reply->data()[0];
        ANA_LoadTriggerPld(hw.pldWanted);
    }
    // The hardware code; without an answer the default stands.
    hw.hardwareCode = kCodeUnknown;
    // The default of 256 lies outside the range of the one-byte answer, so it cannot be confused
    // with a real code.
    LinkMessage* m = ConfigMessage(RING_CFG_CODE);
    if (Exchange(m, kShortLength, kShortLength) == 1) hw.hardwareCode = m->data()[0];
    hw.compression = RING_UPLOAD_CODED;
    hw.recordsPerUnit = 1;
    return hw.hardwareRecords * hw.recordsPerUnit;
}

int ANA_RingProgram(std::uint32_t* prepFlags) {
    *prepFlags = 1;
    return SendConfigRecord(RING_CFG_TRIGGER);
}

// Does work only once after downloadPending was set. The PLD goes first, if another one is wanted,
// and then the trigger configuration.
void ANA_RingRefreshResources() {
    AnaRingHardware& hw = g_ring.hw;
    if (!hw.downloadPending) return;
    if (hw.pldWanted != hw.pldLoaded) ANA_LoadTriggerPld(hw.pldWanted);
    SendConfigRecord(RING_CFG_TRIGGER);
    hw.downloadPending = false;
}

// Returns the state byte of the answer. A failed read gives state 0 and no records, which the
// callers turn into an empty range. When the full flag is set, the whole ring counts as filled and
// the counter value is not used.
int ANA_RingReadCounter(std::uint32_t* records) {
    *records = 0;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_TRACE_COUNT;
    if (Exchange(m, kShortLength, kShortLength) != 1) return 0;
    *records = m->data()[TRCOUNT_FULL] ? g_ring.hw.hardwareRecords : LINK_Get32(m, LM_DATA);
    return m->data()[TRCOUNT_STATE];
}

// Returns -1 while recording, 0 when nothing is new and 1 when a finished recording was taken
// over. In the first case the range follows the counter but the cache is left alone.
int ANA_RingQueryState(TraceSource* live, bool* newData) {
    const AnalyzerSettings& s = ANA_Settings();
    std::uint32_t count = 0;
    if (s.state == ANA_ARM || s.state == ANA_TRIGGER) {
        ANA_RingReadCounter(&count);
        // Counts back from the newest record: 100 records give -100 to -1, and none give 0 to -1,
        // which is empty.
        const std::int32_t n = static_cast<std::int32_t>(Shown(count));
        *live->firstRecord = -n;
        *live->lastRecord = -1;
        return -1;
    }
    if (!*newData) return 0;
    *newData = false;
    ANA_RingReadCounter(&count);
    AllocateCache();
    // The cached blocks belong to the previous recording and must go before any record of the new
    // range is read.
    RenewPool();
    const std::int32_t n = static_cast<std::int32_t>(Shown(count));
    // After a trigger stop the last record lies the trigger delay behind record 0: a delay of 50
    // with 200 records gives -149 to 50. Otherwise FIFO mode counts back to -1, and the other
    // modes count up from 1.
    if (s.state == ANA_BREAK) {
        *live->lastRecord = static_cast<std::int32_t>(EMU_TriggerDelay());
        *live->firstRecord = *live->lastRecord - n + 1;
    } else if (s.fifoMode != ANA_FIFO) {
        *live->firstRecord = 1;
        *live->lastRecord = n;
    } else {
        *live->firstRecord = -n;
        *live->lastRecord = -1;
    }
    ANA_InvalidateTraceData();
    return 1;
}

void ANA_RingReadRecord(const TraceSource* live, std::int32_t n, TraceRecord* out) {
    Blank(out);
    // Record numbers can be negative, so they are turned into an offset from the first record;
    // with first at -100, record -98 is index 2. The 64-bit difference cannot overflow, and the
    // capacity check keeps the block number inside the cache arrays.
    const std::int64_t index = std::int64_t{n} - *live->firstRecord;
    if (g_ring.blocks.empty() || n > *live->lastRecord || index < 0 || index >= ANA_RING_CAPACITY) return;
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    Convert(BlockRecords(i / LINK_RING_BLOCK) + std::size_t{i % LINK_RING_BLOCK} * LINK_RING_RECORD, out);
}

// Bypasses the cache, so it can be used while the ring is still recording and the cached blocks
// are not valid.
bool ANA_RingSampleFetch(std::uint32_t records, AddressValue* out) {
    if (records < kFewestSampled) return false;
    LinkMessage* m = LINK_GetMessage();
    if (Upload(m, records - kSampleRecords, 0, kSampleRecords) != 1) return false;
    std::uint8_t last[kSampleRecords * LINK_RING_RECORD];
    DecodeInto(m->data(), AnswerLength(m), last, kSampleRecords);
    // Goes from the newest record to the oldest and stops at the first program access; false when
    // none of the ten is one.
    for (std::uint32_t k = kSampleRecords; k-- > 0;) {
        TraceRecord r;
        Blank(&r);
        Convert(last + k * LINK_RING_RECORD, &r);
        if (r.cycleClass & TRACE_CYCLE_PROGRAM) {
            *out = r.logicalAddress;
            return true;
        }
    }
    return false;
}

// Times upload and decoding together, in host ticks, without touching the cache. Blocks that fail
// are skipped but their time still counts.
std::uint32_t ANA_RingUploadTest() {
    const std::uint32_t start = HOST_GetTickCount();
    std::vector<std::uint8_t> scratch(std::size_t{LINK_RING_BLOCK} * LINK_RING_RECORD);
    for (std::uint32_t first = 0; first < ANA_UPLOAD_TEST_RECORDS; first += LINK_RING_BLOCK) {
        LinkMessage* m = LINK_GetMessage();
        if (Upload(m, first, LINK_RING_BLOCK, 1) == 1) DecodeInto(m->data(), AnswerLength(m), scratch.data(), LINK_RING_BLOCK);
    }
    return HOST_GetTickCount() - start;
}

// Number 0 means no PLD and is ignored. On a file error pldLoaded keeps its value.
void ANA_LoadTriggerPld(int number) {
    if (number == 0) return;
    FileObject* f = FILE_OpenInSystemDir(g_ring.pldFile.c_str(), FILE_FLAG_READ);
    if (!f) {
        WIN_ShowMessageText(FILE_LastErrorKey());
        return;
    }
    std::uint8_t head[kPldHead] = {};
    if (FILE_Read(f, head, kPldHead) != kPldHead) {
        WIN_ShowMessageText(FILE_LastErrorKey());
        FILE_Close(f);
        return;
    }
    const int entry = kPldEntries + kPldEntry * number;
    // The range test comes before the read, so a number above 9 never reaches beyond the head;
    // image 9 has its entry at byte 240. An offset or length of 0 marks an image the file does not
    // hold.
    const std::uint32_t offset = number >= 1 && number <= kPldImages ? static_cast<std::uint32_t>(Le(head + entry, 4)) : 0;
    const std::uint32_t length = offset ? static_cast<std::uint32_t>(Le(head + entry + 4, 4)) : 0;
    if (!offset || !length) {
        WIN_ShowMessageText(kPldError);
        FILE_Close(f);
        return;
    }
    FILE_Seek(f, offset);
    bool whole = true;
    // Each piece carries its position, the total length and its own size; an image of 40,000 bytes
    // goes out as 15,360, 15,360 and 9,280.
    for (std::uint32_t sent = 0; sent < length && whole;) {
        const std::uint32_t piece = std::min(kPldPiece, length - sent);
        LinkMessage* m = ConfigMessage(RING_CFG_PLD);
        // Reads straight into the message data, and a short read ends the loop before the
        // incomplete piece is sent.
        whole = FILE_Read(f, m->data(), static_cast<int>(piece)) == static_cast<int>(piece);
        if (!whole) {
            WIN_ShowMessageText(FILE_LastErrorKey());
            break;
        }
        LINK_Put32(m, LM_ADDRESS, sent);
        LINK_Put32(m, LM_ACCESS, length);
        LINK_Put32(m, LM_LENGTH, piece);
        Exchange(m, static_cast<std::uint32_t>(LINK_HEADER_SIZE) + piece, kShortLength);
        sent += piece;
    }
    FILE_Close(f);
    if (!whole) return;
    // A message without data ends the transfer; it is sent only when the whole image could be
    // read.
    LinkMessage* end = ConfigMessage(RING_CFG_PLD);
    LINK_Put32(end, LM_ACCESS, length);
    Exchange(end, kShortLength, kShortLength);
    g_ring.hw.pldLoaded = static_cast<std::uint8_t>(number);
}

void ANA_SetTriggerPldFile(const char* name) { g_ring.pldFile = name; }

void ANA_RingStartHeadReprogram() { Exchange(ConfigMessage(RING_CFG_HEAD), kShortLength, kShortLength); }

// The caller has already put length bytes into the message data. When an answer is wanted it is
// expected to be as long as the request, and it replaces the data in the same message.
int ANA_RingSendHeadJtag(LinkMessage* m, std::uint32_t length, int answerWanted) {
    m->bytes[LM_COMMAND] = LINK_CMD_ANALYZER;
    m->bytes[LM_SUBCODE] = answerWanted ? RING_CFG_JTAG_READ : RING_CFG_JTAG;
    LINK_Put32(m, LM_LENGTH, length);
    const std::uint32_t size = static_cast<std::uint32_t>(LINK_HEADER_SIZE) + length;
    return Exchange(m, size, answerWanted ? size : kShortLength);
}

// Also frees the cache, so records read as blank until the next take-over allocates it again.
void ANA_ResetRingForTests() { g_ring = Ring{}; }
