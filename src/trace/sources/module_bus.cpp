/*
 * Runs the trace modules on the emulator's module bus, from detection to decoded records, with the
 * shared state kept in g_mb. Detection fills in type and geometry, the first reset then allocates
 * the cache, loads the module image and checks the hardware, and arming, polling and stopping
 * drive a recording. After a recording the state query reads the counter, fixes the record numbers
 * and marks the cached blocks as not fetched; record reads then bring in blocks on demand and
 * decode them. Requests are built in one static link message, so a reply must be used before the
 * next message is begun.
 */
#include "trace/sources/module_bus.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/diag.h"
#include "core/files/gzip.h"
#include "core/timing.h"
#include "debug/target_groups.h"
#include "link/adapter.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/trace_module_wire.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kImageBuffer = 256 * 1024;
constexpr std::uint32_t kClockStep = 2500000;
// Time units per step of the module's time stamp. With 12800000 units to a millisecond, 1280 units
// are 100 ns and 320 are 25 ns, which are the resolutions the first reset shows.
constexpr std::uint32_t kSmallFactor = 1280, kLargeFactor = 320;
constexpr std::uint32_t kSelfCheckBanks[] = {0x11000000u, 0x12000000u, 0x13000000u, 0x16000000u};
constexpr std::uint32_t kPatternUnits = 16, kPatternBytes = kPatternUnits * TM_UNIT_BYTES;
constexpr std::uint32_t kSlotSelectWords = 16;
constexpr std::uint64_t kUnitsPerMs = 12800000;
constexpr int kPcRecords = 10;
constexpr std::uint32_t kRecordClock = 50000000, kIdleClock = 10000000;
constexpr int kAlternativeImage = 2;
constexpr std::uint32_t kResourceBytes = 0x40000;
constexpr std::uint32_t kPloadHead = 5;

ModuleBusTrace g_mb;

bool StackOrLeach() { return ANA_Settings().fifoMode != ANA_FIFO; }
bool Older() { return g_mb.type == TM_TYPE_OLDER; }
int Modules() { return g_mb.second ? 2 : 1; }
// Modules with more records than the low range holds need this bit in their memory addresses,
// counter loads and trigger delay.
std::uint32_t HighRange() { return g_mb.hwRecords > TM_LOW_RANGE_RECORDS ? TM_HIGH_RANGE : 0; }

// Clears the header only. The data area still holds the bytes of the message before, so a caller
// that sends data fills that part itself.
LinkMessage* NewMessage(std::uint8_t code) {
    LinkMessage* m = LINK_GetStaticMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = code;
    return m;
}

// The reply comes back in the same message. Status 1 is success; another value is also kept in
// lastLinkError, which a later success doesn't clear, so the first reset can tell after many
// requests whether one of them failed.
int Send(int module, LinkMessage* m, std::uint32_t dataBytes) {
    LINK_AdapterRequest(ADAPTER_REQ_TRACE, m, LINK_Lengths(LINK_HEADER_SIZE + dataBytes, LINK_HEADER_SIZE + LINK_DATA_SIZE),
                        g_mb.select[module]);
    const int status = m->bytes[LM_STATUS];
    if (status != 1) g_mb.lastLinkError = status;
    return status;
}

// Sends the same word to the first modules of the given number. The status isn't returned; a
// failure shows in lastLinkError only.
void SendWord(std::uint8_t code, std::uint32_t address, std::uint32_t classWord, int modules) {
    for (int k = 0; k < modules; ++k) {
        LinkMessage* m = NewMessage(code);
        LINK_Put32(m, LM_ADDRESS, address);
        LINK_Put32(m, LM_ACCESS, classWord);
        Send(k, m, 0);
    }
}

void LoadWritePointer(std::uint32_t value) {
    SendWord(TM_MSG_WRITE_POINTER, value | HighRange(), TM_EncodeWritePointer(value), Modules());
}

// The counter is loaded in three ways: the older module and the type 19 have messages of their
// own, the others take it as the write pointer.
void LoadCounter(std::uint32_t value) {
    if (Older()) SendWord(TM_MSG_LOAD_COUNTER_OLDER, value, 0, 1);
    else if (g_mb.type == 19) SendWord(TM_MSG_LOAD_COUNTER19, value, 0, Modules());
    else LoadWritePointer(value);
}

// The older module's counter (and resource logic) starts again after programming.
void CounterStart() {
    LinkMessage* m = NewMessage(TM_MSG_COUNTER_START);
    LINK_Put32(m, LM_ACCESS, 1);
    LINK_Put32(m, LM_LENGTH, 1);
    Send(0, m, 0);
}

// Writes the values one after the other, in the order given, to the same register of each module;
// {0, 1, 0} is a pulse that ends low.
void Pulse(int reg, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) ANA_WriteModuleRegister(reg, v);
}

// Trace memory in 5-byte units of one module: the byte address's bank bits stay, the rest counts
// units.
int Transfer(int module, bool write, std::uint32_t address, std::uint32_t bytes, std::uint8_t* buffer) {
    LinkMessage* m = NewMessage(write ? TM_MSG_MEMORY_WRITE : TM_MSG_MEMORY_READ);
    // One call is one message: a longer request is cut to the whole units that fit and the rest
    // isn't transferred.
    bytes = std::min<std::uint32_t>(bytes, LINK_DATA_SIZE / TM_UNIT_BYTES * TM_UNIT_BYTES);
    // For example byte address 0x11000050 has 80 in its low 24 bits, which is unit 16; the bits of
    // TM_UNIT_BANK_MASK are put back unchanged.
    LINK_Put32(m, LM_ADDRESS, (address & TM_UNIT_BANK_MASK) | (address & 0xFFFFFF) / TM_UNIT_BYTES);
    LINK_Put32(m, LM_LENGTH, (bytes + TM_UNIT_BYTES - 1) / TM_UNIT_BYTES);
    if (write) std::memcpy(m->data(), buffer, bytes);
    const int status = Send(module, m, write ? bytes : 0);
    // The buffer is filled whatever the status was, so only the returned status tells whether the
    // bytes were read.
    if (!write) std::memcpy(buffer, m->data(), bytes);
    return status;
}

// The formula gives the bytes of a unit different values: byte 0 is 0xA5, byte 4 is 0x48. Bytes 12
// to 15 are replaced by the unit number, so that in a full comparison a pattern that landed at
// another test position is noticed.
void FillPattern(std::uint8_t* p, std::uint32_t unit) {
    for (std::uint32_t i = 0; i < kPatternBytes; ++i) p[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 0x3B) ^ (i >> 2));
    for (int k = 0; k < 4; ++k) p[12 + k] = static_cast<std::uint8_t>(unit >> (8 * k));
}

// firstOnly: the memory keeps a unit's first byte alone (the older module's second memory).
bool SameUnits(const std::uint8_t* a, const std::uint8_t* b, bool firstOnly) {
    for (std::uint32_t i = 0; i < kPatternBytes; ++i) {
        if (firstOnly && i % TM_UNIT_BYTES) continue;
        // The type 19 keeps only four bits of a unit's last byte.
        const std::uint8_t mask = (g_mb.type == 19 && i % TM_UNIT_BYTES == TM_UNIT_BYTES - 1) ? 0x0F : 0xFF;
        if ((a[i] ^ b[i]) & mask) return false;
    }
    return true;
}

// The pattern at 16, 32, 64, ... units of the n units from base, written first and then read back.
bool CheckBank(int module, std::uint32_t base, std::uint32_t n, bool firstOnly) {
    std::uint8_t pattern[kPatternBytes], back[kPatternBytes];
    // Writing all positions before reading any is what finds a stuck address line: a later write
    // would have overwritten an earlier position, which a read straight after each write can't
    // show.
    for (int pass = 0; pass < 2; ++pass)
        for (std::uint32_t unit = kPatternUnits; unit + kPatternUnits <= n; unit *= 2) {
            FillPattern(pattern, unit);
            const std::uint32_t address = base + unit * TM_UNIT_BYTES;
            if (pass == 0) {
                if (Transfer(module, true, address, kPatternBytes, pattern) != 1) return false;
            } else if (Transfer(module, false, address, kPatternBytes, back) != 1 || !SameUnits(pattern, back, firstOnly)) {
                return false;
            }
        }
    return true;
}

// Overwrites trace memory at the test positions, so it belongs to the set-up, before there is a
// recording to keep.
bool CheckMemory(int module) {
    if (Older())
        return CheckBank(module, 0, g_mb.hwRecords, false) && CheckBank(module, TM_OLDER_SECOND_BANK, TM_OLDER_MEMORY, true);
    for (std::uint32_t bank : kSelfCheckBanks) {
        if (bank == kSelfCheckBanks[3] && g_mb.type == 19) continue;
        if (!CheckBank(module, bank | HighRange(), g_mb.hwRecords, false)) return false;
    }
    return true;
}

// Undoes the module's counting order: raw 1, 6, 7, 4 and 5 stand for 0, 1, 2, 3 and 4.
// ANA_ReadTraceCounter has the same step with signed numbers, since a raw 0 goes below zero.
std::uint32_t DecodeCounter(std::uint32_t raw) { return (raw & 2) ? raw - 5 : raw - 1; }

// The write pointer loaded with 0..15 and the powers of two up to 0x8000 reads back the same.
bool CheckCounter(int module) {
    // 16 small values and the 12 powers of two from 16 to 0x8000 fill the array exactly; a higher
    // limit needs a larger array.
    std::uint32_t values[16 + 12];
    std::uint32_t n = 0;
    for (std::uint32_t v = 0; v < 16; ++v) values[n++] = v;
    for (std::uint32_t v = 16; v <= 0x8000; v *= 2) values[n++] = v;
    for (std::uint32_t i = 0; i < n; ++i) {
        LinkMessage* m = NewMessage(TM_MSG_WRITE_POINTER);
        LINK_Put32(m, LM_ADDRESS, values[i] | HighRange());
        LINK_Put32(m, LM_ACCESS, TM_EncodeWritePointer(values[i]));
        if (Send(module, m, 0) != 1) return false;
        m = NewMessage(TM_MSG_COUNTER);
        if (Send(module, m, 0) != 1) return false;
        // Two bytes are enough here, as the largest value loaded, 0x8000, still fits 16 bits in
        // its raw form 0x8001.
        const std::uint32_t raw = m->data()[TM_CNT_LOW] | m->data()[TM_CNT_LOW + 1] << 8;
        if (DecodeCounter(raw) != values[i]) return false;
    }
    return true;
}

// Gray code to binary for one byte. Index bit 8 is the lowest decoded bit of the byte above, which
// inverts the result when it is set: entry 6 is 6^3^1 = 4, entry 256 is 255.
void BuildGrayTable() {
    for (std::uint32_t i = 0; i < 512; ++i) {
        std::uint32_t v = 0;
        for (std::uint32_t x = i; x; x >>= 1) v ^= x;
        g_mb.gray[i] = static_cast<std::uint8_t>(v);
    }
}

// Switch 0 turns all the diagnostics off, 1 lists them, and 0x1100 to 0x1103 turn on one each.
void DiagSwitches(std::uint32_t a, std::uint32_t, std::uint32_t, std::uint32_t) {
    ModuleBusTrace& t = g_mb;
    if (a == 0) {
        // Remembered before the flags are cleared, because leaving raw memory access means the
        // normal image has to be loaded again, and ANA_ModuleBusProgram looks at the cleared flag
        // to do so.
        const bool wasRaw = t.diagMemoryAccess;
        t.diagCounter = t.diagMemoryAccess = t.diagRawTime = t.diagSelective = false;
        if (wasRaw) ANA_ModuleBusProgram();
    } else if (a == 1 && ANA_ModuleBusPresent()) {
        COM_DiagPrintf("0x1100 Analyzer counter diagnostics ON");
        COM_DiagPrintf("0x1101 Analyzer memory access ON");
        COM_DiagPrintf("0x1102 Analyzer timestamp raw ON");
        COM_DiagPrintf("0x1103 Analyzer selective trace diag ON");
    } else if (a == 0x1100) {
        t.diagCounter = true;
    } else if (a == 0x1101) {
        t.diagMemoryAccess = true;
        ANA_ModuleBusProgram();
    } else if (a == 0x1102) {
        t.diagRawTime = true;
    } else if (a == 0x1103) {
        t.diagSelective = true;
    }
}

std::uint32_t Now() { return HOST_GetTickCount(); }

// Block b of the cache (records 128 b .. 128 b + 127 of the recording) from each module's half.
void FetchBlock(std::uint32_t b) {
    // Marked before the request, so a block that fails isn't asked for again on each read; the
    // next query with new data clears the marks.
    g_mb.blocks[b] = 1;
    const std::uint32_t m = g_mb.hwRecords, s = b * TM_BLOCK_RECORDS;
    // In FIFO mode the oldest record lies taken - 1 places before the write pointer. With m =
    // 65536, pointer 99 and 100 taken, block 0 starts at 0; with 65536 taken it starts at 100,
    // just after the newest. Adding m first keeps the difference from going below zero. In the
    // other modes recording began at 0, so the place is the record number.
    const std::uint32_t position = StackOrLeach() ? s : static_cast<std::uint32_t>((std::uint64_t{g_mb.writePointer} + m + s - g_mb.taken + 1) % m);
    if (Older()) {
        // 128 units from the position (the module wraps at its end).
        Transfer(0, false, position * TM_UNIT_BYTES, TM_BLOCK_RECORDS * TM_UNIT_BYTES, &g_mb.cache[std::size_t{s} * TM_UNIT_BYTES]);
        return;
    }
    // The read request names the last record wanted and the reply runs backwards from it, so reply
    // record 0 goes to the block's slot 127. Each module's part is put at its own offset within
    // the combined record.
    const std::uint32_t last = (position + TM_BLOCK_RECORDS - 1) % m;
    for (int k = 0; k < Modules(); ++k) {
        LinkMessage* msg = NewMessage(TM_MSG_READ_RECORDS);
        LINK_Put32(msg, LM_ADDRESS, last | g_mb.counterWidth << 24 | HighRange());
        LINK_Put32(msg, LM_LENGTH, TM_BLOCK_RECORDS);
        // A module that fails loses only its own part of the block; the other one is still read.
        if (Send(k, msg, 0) != 1) continue;
        for (std::uint32_t r = 0; r < TM_BLOCK_RECORDS; ++r)
            std::memcpy(&g_mb.cache[std::size_t{s + TM_BLOCK_RECORDS - 1 - r} * g_mb.recordSize + std::size_t(k) * TM_RECORD_BYTES],
                        msg->data() + std::size_t{r} * TM_RECORD_BYTES, TM_RECORD_BYTES);
    }
}

// Block b and the ones after it that one request brings along.
void Present(std::uint32_t b) {
    if (g_mb.blocks[b]) return;
    // Rounded up to whole blocks: 300 records are 3 blocks. The limit keeps the read-ahead from
    // asking for blocks past the recording.
    const std::uint32_t taken = (g_mb.taken + TM_BLOCK_RECORDS - 1) / TM_BLOCK_RECORDS;
    for (std::uint32_t k = b; k < b + std::max<std::uint32_t>(g_mb.uploadBlocks, 1) && k < taken; ++k)
        if (!g_mb.blocks[k]) FetchBlock(k);
}

// Record r of the taken ones (0 the oldest): its four units from the cache.
const std::uint8_t* OlderRecord(std::uint32_t r) {
    const std::uint32_t unit = r * TM_OLDER_UNITS;
    Present(unit / TM_BLOCK_RECORDS);
    return &g_mb.cache[std::size_t{unit} * TM_UNIT_BYTES];
}

// The older module's record of four units: units 3, 2 and 1 are the raw bytes 0-14.
void DecodeOlderRecord(const std::uint8_t* rec, TraceRecord* out) {
    for (int u = 0; u < 3; ++u)
        std::memcpy(out->raw + u * TM_UNIT_BYTES, rec + (3 - u) * TM_UNIT_BYTES, TM_UNIT_BYTES);
    if (rec[TMOLD_FLAGS] & 0x04) out->status[1] = 0x68;
    out->rawAddress = rec[TMOLD_ADDRESS] | rec[TMOLD_ADDRESS + 1] << 8 | rec[TMOLD_ADDRESS + 2] << 16 |
                      std::uint32_t{rec[TMOLD_ADDRESS + 3]} << 24;
    std::memcpy(out->rawData, rec + TMOLD_DATA, 4);
    out->status[2] = rec[TMOLD_KIND] & TMREC_KIND_MASK;
    out->status[3] = rec[TMOLD_WIDTH];
    out->status[4] = static_cast<std::uint8_t>(rec[TMOLD_KIND] >> 4);
    out->time = ANA_ModuleBusTime(rec + TMOLD_TIME);
    // Comes last because it completes the record from the address, data and status bytes set
    // above.
    ANA_DecodeSimRecord(out);
}

// The bus cycle of a raw record as the simulator's own trace gives it.
void DecodeRecord(const std::uint8_t* rec, TraceRecord* out) {
    std::memcpy(out->raw, rec, 10);
    // The last time byte is shared: its low three bits belong to the time stamp, the upper five
    // are kept with the raw bytes.
    out->raw[10] = rec[TMREC_TIME + 4] & 0xF8;
    out->raw[11] = rec[TMREC_FLAGS];
    if (g_mb.recordSize == 2 * TM_RECORD_BYTES) {
        const std::uint8_t* two = rec + TM_RECORD_BYTES;
        std::memcpy(out->raw + 16, two, 10);
        out->raw[26] = two[TMREC_TIME + 4] & 0xF8;
        out->raw[27] = two[TMREC_FLAGS];
    }
    // A record without the valid flag shows its raw bytes only; the other fields stay as
    // EmptyRecord left them, without a time.
    if (!(rec[TMREC_FLAGS] & TMREC_VALID)) return;
    out->rawAddress = rec[0] | rec[1] << 8 | rec[2] << 16 | std::uint32_t{rec[3]} << 24;
    std::memcpy(out->rawData, rec + TMREC_DATA, 4);
    out->status[2] = rec[TMREC_KIND] & TMREC_KIND_MASK;
    out->status[3] = rec[TMREC_WIDTH];
    out->status[4] = static_cast<std::uint8_t>(rec[TMREC_KIND] >> 4);
    out->time = ANA_ModuleBusTime(rec + TMREC_TIME);
    ANA_DecodeSimRecord(out);
}

void EmptyRecord(TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->time = TRACE_NO_TIME;
    out->laneMask = -1;
    out->status[0] = 1;
    out->status[1] = 0x6F;
    out->secondAddress = AddressValue{0, 0xFFFFFFFFu};
}

}  // namespace

ModuleBusTrace& ANA_ModuleBus() { return g_mb; }
bool ANA_ModuleBusPresent() { return g_mb.type >= TM_TYPE_OLDER && g_mb.type <= TM_TYPE_LAST; }
bool ANA_OlderModule() { return Older(); }

// A slot is selected by clearing its bit, counted from the top: slot 0 gives 0x7FFF, slot 15 gives
// 0xFFFE. A slot out of range gives 0xFFFF, with no bit cleared.
std::int32_t ANA_SlotSelectWord(int slot) {
    if (slot < 0 || slot >= static_cast<int>(kSlotSelectWords)) return 0xFFFF;
    return static_cast<std::int32_t>(0xFFFFu & ~(1u << (15 - slot)));
}

// Rebuilds what is known of the modules from the adapter's list of type codes, one per slot and
// ended by 0xFF. The previous type and second module are kept aside to see whether the hardware
// changed.
void ANA_DetectModuleBusTrace() {
    ModuleBusTrace& t = g_mb;
    const int type = t.type, second = t.second;
    t.select[0] = t.select[1] = t.integrator = t.probe = -1;
    t.analyzer = t.timeStamps = t.older = t.builtInFamily = false;
    t.type = t.second = 0;
    t.resourceBuffer = 0;
    // The emulators with a trace of their own have no trace module on the module bus.
    if (LINK_SystemKind() & (SK_VOTH | SK_CONTROLLER37)) return;
    std::uint8_t list[17];
    LINK_IdentifyAdapter(list);
    const std::uint32_t slots = LINK_AdapterSlotMask();
    for (int i = 0; i < 16 && list[i] != 0xFF; ++i) {
        if (!(slots >> i & 1)) continue;
        const std::int32_t select = ANA_SlotSelectWord(i);
        const int code = list[i];
        if (code == TM_TYPE_OLDER) {
            t.analyzer = t.timeStamps = t.older = true;
            t.capacity = 0x4000;
            // The older module is counted in units here: 0x10000 units of 5 bytes are the 0x4000
            // records of four units given as capacity.
            t.hwRecords = 0x10000;
            t.recordSize = 5;
            t.resourceBuffer = kResourceBytes;
            t.select[0] = select;
            t.type = code;
        } else if (code >= TM_TYPE_FIRST && code <= TM_TYPE_LAST) {
            // The first module found becomes module 0. A further one becomes module 1 and doubles
            // the record size, as both parts of a record are cached side by side.
            if (t.select[0] == -1) {
                t.select[0] = select;
                t.recordSize = TM_RECORD_BYTES;
            } else {
                t.select[1] = select;
                t.recordSize = 2 * TM_RECORD_BYTES;
                t.second = 2;
            }
            t.analyzer = t.timeStamps = t.builtInFamily = true;
            t.type = code;
            // The size follows from the type alone, which is why comparing type and second below
            // is enough to notice another geometry.
            t.hwRecords = t.capacity = code == 23 ? 0x80000 : code == 22 ? 0x40000 : code == 21 ? 0x20000 : 0x10000;
            t.resourceBuffer = 0;
            t.counterWidth = TM_STATUS_WIDTH;
            t.samplingCode = 3;
        } else if (code == 82) {
            t.integrator = select;
        } else if (code == 80) {
            t.probe = select;
        }
    }
    // Other modules than before are set up anew, with a cache of their geometry.
    if (t.type != type || t.second != second) {
        t.firstResetDone = false;
        t.cache.clear();
        t.blocks.clear();
    }
}

// Does its work once for a given set of modules; detection clears firstResetDone when it finds
// others.
void ANA_ModuleBusFirstReset() {
    ModuleBusTrace& t = g_mb;
    if (!ANA_ModuleBusPresent() || t.firstResetDone) return;
    // No image counts as loaded, so that the loads below are really sent; ANA_LoadModuleImage
    // skips an image it believes is there.
    t.configuredImage = -1;
    BuildGrayTable();
    if (!t.diagRegistered) COM_AddDiagHook(DiagSwitches);
    t.diagRegistered = t.firstResetDone = true;
    if (t.cache.empty()) {
        t.taken = 0;
        // The 127 extra records leave room for a last block that is only partly used, since
        // FetchBlock stores whole blocks.
        t.cache.assign(std::size_t{t.hwRecords + TM_BLOCK_RECORDS - 1} * t.recordSize, 0);
        t.blocks.assign((t.hwRecords + TM_BLOCK_RECORDS - 1) / TM_BLOCK_RECORDS, 0);
    }
    t.uploadBlocks = 2;
    // Cleared so that the test at the end sees only errors of this set-up.
    t.lastLinkError = 0;
    const bool small = t.hwRecords <= TM_LOW_RANGE_RECORDS;
    const std::uint32_t d = small ? kSmallFactor : kLargeFactor;
    // Each further factor is half the one before, for example 1280, 640, 320 and 160.
    for (int k = 0; k < 4; ++k) t.timeFactor[k] = d >> k;
    t.resolution[0] = small ? "       <0.000000100s" : "       <0.000000025s";
    t.resolution[1] = small ? "  <0.100us" : "  <0.025us";
    if (Older()) {
        // The self check runs with the alternative image, the recording with the normal one.
        ANA_LoadModuleImage(kAlternativeImage);
        if (!ANA_ModuleBusSelfCheck()) WIN_ShowMessage("#met_selffail");
        ANA_LoadModuleImage(0);
        ANA_ModuleBusProgram();
        ANA_ModuleBusConfigure();
        ANA_DownloadResources();
    } else {
        ANA_LoadModuleImage(0);
        ANA_ModuleBusProgram();
        if (!ANA_ModuleBusSelfCheck()) WIN_ShowMessage("#met_selffail");
    }
    // A link that failed during the set-up gets smaller requests.
    if (t.lastLinkError >= 1 && t.lastLinkError <= 5 && t.uploadBlocks > 1) t.uploadBlocks /= 2;
}

// The counter check is left out for the older module and the type 19, which don't load their
// counter through the write pointer. Returns 1 when the modules pass, 0 at the first failure.
int ANA_ModuleBusSelfCheck() {
    for (int k = 0; k < Modules(); ++k)
        if (!CheckMemory(k) || (g_mb.type != 19 && !Older() && !CheckCounter(k))) return 0;
    return 1;
}

// Sends the image to each module in blocks, and goes on after a refused block so that the module
// still gets the end message. An image of two and a half blocks makes three data messages and an
// empty one whose address is n.
bool ANA_DownloadTraceData(const std::uint8_t* data, std::size_t n) {
    if (!ANA_ModuleBusPresent()) return false;
    bool refused = false;
    for (int k = 0; k < Modules(); ++k) {
        for (std::size_t offset = 0; offset <= n; offset += TM_IMAGE_BLOCK) {
            // The last message, without data, ends the image.
            const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(TM_IMAGE_BLOCK, n - offset));
            LinkMessage* m = NewMessage(TM_MSG_IMAGE);
            LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(offset));
            LINK_Put32(m, LM_LENGTH, length);
            if (length) std::memcpy(m->data(), data + offset, length);
            if (Send(k, m, length) != 1) refused = true;
            // Reached with no data only when n is 0; the message just sent was then already the
            // end.
            if (length == 0) break;
            if (offset + length == n) {
                LinkMessage* end = NewMessage(TM_MSG_IMAGE);
                LINK_Put32(end, LM_ADDRESS, static_cast<std::uint32_t>(n));
                if (Send(k, end, 0) != 1) refused = true;
                break;
            }
        }
    }
    return !refused;
}

// Brings a module to a known state with the given image: load, reset, time stamp off, depth set,
// resources forgotten. Asking for the image already loaded does nothing at all, so a caller can't
// use it as a plain reset.
void ANA_LoadModuleImage(int image) {
    ModuleBusTrace& t = g_mb;
    if (!ANA_ModuleBusPresent() || image == t.configuredImage) return;
    const ModuleImage packed = ANA_ModuleImage(t.type, image);
    std::vector<std::uint8_t> content(kImageBuffer);
    const std::size_t n = COM_GunzipToMemory(packed.data, packed.length, content.data(), content.size());
    const bool refused = !ANA_DownloadTraceData(content.data(), n);
    if (refused) WIN_ShowMessage("#met_hwerr");
    // A module that refused a block holds no image: the next load sends it again.
    t.configuredImage = refused ? -1 : image;
    if (Older()) {
        ANA_SetTraceClock(kIdleClock);
        ANA_WriteModuleRegister(TM_REG_TRIGGER9, 0);
    }
    Pulse(TM_REG_RESET, {0, 1, 0});
    ANA_WriteModuleRegister(TM_REG_TIMESTAMP, 0);
    // The next arm then starts the time stamp again and takes a new runBase to match it.
    t.timeStampStarted = false;
    Pulse(TM_REG_IMAGE_PULSE, {0, 1});
    if (!Older()) {
        // The depth code has two bits: 0x10000 records give 0, 0x20000 give 1, 0x40000 give 2, and
        // 0x80000 gives 4, which is turned into 3.
        std::uint32_t depth = t.hwRecords >> 17;
        if (depth == 4) depth = 3;
        ANA_WriteModuleRegister(TM_REG_DEPTH0, static_cast<std::uint8_t>(depth & 1));
        ANA_WriteModuleRegister(TM_REG_DEPTH1, static_cast<std::uint8_t>(depth >> 1 & 1));
    }
    ANA_WriteModuleRegister(TM_REG_RESET, 0);
    if (image == 0) ANA_RecordingOff();
    // The module lost its resources with the image.
    std::fill(t.resources.begin(), t.resources.end(), 0);
    // Zeros in resources against 0xFF in shadow differ in each chunk, so the next download doesn't
    // skip one as already sent.
    std::fill(t.shadow.begin(), t.shadow.end(), 0xFF);
    t.downloadPending = true;
}

// The first byte is the frequency in steps of 2.5 MHz, the other two depend on its range. 50 MHz
// gives 20, 0x44, 0xBD and 10 MHz gives 4, 0x42, 0xBF. The limits are exclusive, so exactly 60 MHz
// still takes the lower range.
void ANA_TraceClockBytes(std::uint32_t hertz, std::uint8_t out[3]) {
    out[0] = static_cast<std::uint8_t>((hertz / kClockStep) & 0x7F);
    const bool fast = hertz > 90000000, medium = hertz > 60000000, slow = hertz > 30000000;
    out[1] = fast ? 0x50 : medium ? 0x48 : slow ? 0x44 : 0x42;
    out[2] = fast ? 0xB9 : medium ? 0xBA : slow ? 0xBD : 0xBF;
}

void ANA_SetTraceClock(std::uint32_t hertz) {
    LinkMessage* m = NewMessage(TM_MSG_CLOCK);
    ANA_TraceClockBytes(hertz, m->bytes + LM_ADDRESS);
    Send(0, m, 0);
}

// Goes to both modules when there are two, which keeps their settings alike.
void ANA_WriteModuleRegister(int reg, std::uint8_t value) {
    for (int k = 0; k < Modules(); ++k) {
        LinkMessage* m = NewMessage(TM_MSG_REGISTER);
        m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(reg);
        m->bytes[LM_PARAM1] = value;
        Send(k, m, 0);
    }
}

void ANA_ModuleBusConfigure() {
    ModuleBusTrace& t = g_mb;
    // Stays -1 for the older module, without a module, and when the request fails.
    t.hardwareCode = -1;
    if (!ANA_ModuleBusPresent()) return;
    if (Older()) {
        t.downloadPending = true;
        // Allocated once: a later call keeps resources loaded in the meantime, but still asks for
        // a download.
        if (t.resources.empty()) {
            t.resources.assign(t.resourceBuffer, 0);
            t.shadow.assign(t.resourceBuffer, 0xFF);
        }
        return;
    }
    t.downloadPending = true;
    LinkMessage* m = NewMessage(TM_MSG_HARDWARE_CODE);
    if (Send(0, m, 0) == 1) t.hardwareCode = m->data()[0];
    t.capacity = t.hwRecords;
    t.recordsPerUnit = 1;
    AnalyzerSettings& s = ANA_Settings();
    // One below the capacity, so a full memory of 65536 records is shown as 65535.
    s.size = s.depthLimit = t.capacity - 1;
    // Sampling codes 1, 3 and 7 become 1, 2 and 3, another value 0, and the two bits go to
    // separate registers. The 3 set at detection writes 0 to the first and 1 to the second.
    const std::uint8_t code = t.samplingCode == 1 ? 1 : t.samplingCode == 3 ? 2 : t.samplingCode == 7 ? 3 : 0;
    ANA_WriteModuleRegister(TM_REG_SAMPLING0, code & 1);
    ANA_WriteModuleRegister(TM_REG_SAMPLING1, code >> 1 & 1);
}

void ANA_ModuleBusProgram() {
    ModuleBusTrace& t = g_mb;
    if (!ANA_ModuleBusPresent()) return;
    // Raw memory access: the alternative image and the memory as it stands.
    if (t.diagMemoryAccess) {
        t.rawAccess = true;
        ANA_LoadModuleImage(kAlternativeImage);
        return;
    }
    // The normal image is loaded again only on leaving raw access, and the flag is cleared before
    // that load.
    if (std::exchange(t.rawAccess, false)) ANA_LoadModuleImage(0);
    // No trigger program drives the trigger unit's three bytes yet.
    for (int reg : {TM_REG_TRIGGER9, TM_REG_TRIGGER10, TM_REG_TRIGGER2}) ANA_WriteModuleRegister(reg, 0);
    ANA_WriteModuleRegister(TM_REG_MODE, StackOrLeach() ? 1 : 0);
    if (!Older()) return;
    ANA_SetTraceClock(ANA_Settings().state == ANA_ARM ? kRecordClock : kIdleClock);
    CounterStart();
}

// Reads one module's counter into writePointer and counterValue and gives the number of records,
// or of units for the older module. In the result the high word is all ones after a good read,
// with the status and the overflow bit 0x100 in the low word; after a failed one the high word is
// 0 and the low word is the link status.
std::int64_t ANA_ReadTraceCounter(std::uint32_t* records, int module) {
    ModuleBusTrace& t = g_mb;
    *records = 0;
    LinkMessage* m = NewMessage(Older() ? TM_MSG_COUNTER_OLDER : TM_MSG_COUNTER);
    const int link = Send(module, m, 0);
    if (link != 1) return static_cast<std::uint32_t>(link);   // the high word 0: no counter read
    const std::uint8_t* d = m->data();
    if (Older()) {
        const std::uint32_t e = d[TM_CNT_LOW] | d[TM_CNT_LOW + 1] << 8;
        if (t.diagCounter) COM_DiagPrintf("cnt: %08x, state: %02x", e, d[TM_CNT_STATUS]);
        const std::uint32_t m0 = t.hwRecords;
        t.counterValue = (e & TM_OLDER_COUNT_MASK) * TM_OLDER_UNITS;
        // The write pointer is the place last written: a count of 25 gives counter value 100 and
        // pointer 99, a count of 0 gives the last place of the memory.
        t.writePointer = (m0 + t.counterValue - 1) % m0;
        const bool full = (e & TM_OLDER_FULL) != 0;
        // Once the FIFO has wrapped, the start of the recording is overwritten and the first mark
        // belongs to no record any more.
        if (full && !StackOrLeach()) t.markA = -1;
        *records = full ? m0 : t.counterValue;
        return static_cast<std::int64_t>(~std::uint64_t{0xFFFFFFFF} | (d[TM_CNT_STATUS] + (full ? 256u : 0u)));
    }
    const std::uint8_t high = d[TM_CNT_HIGH];
    std::int64_t e = d[TM_CNT_LOW] | d[TM_CNT_LOW + 1] << 8;
    bool overflow;
    std::uint32_t shown;
    if (t.type >= 21) {
        // The larger types have counter bits above 16 in the high byte: one for type 21, two for
        // 22, three for 23, enough for 0x20000, 0x40000 and 0x80000 records.
        e |= static_cast<std::int64_t>(high & ((1u << (t.type - 20)) - 1)) << 16;
        overflow = (high & TM_COUNTER_OVERFLOW) != 0;
        shown = high & TM_COUNTER_OVERFLOW;
    } else {
        overflow = high != 0;
        shown = high;
    }
    const std::uint32_t status = d[TM_CNT_STATUS] + (overflow ? 256u : 0u);
    // Both corrections reduce the number of records, but w also moves the write pointer back.
    std::int64_t c = 0, w = 0;
    const std::int64_t mm = t.hwRecords;
    const bool fifo = !StackOrLeach();
    // With the counter diagnostics on, the value is printed and used as the module gave it,
    // without the corrections of the other two branches.
    if (t.diagCounter) {
        COM_DiagPrintf("cnt %d: %08x, ovf: %02x", module + 1, static_cast<unsigned>(e), shown);
    } else if (t.type == 19) {
        c = 2;
        if (!fifo || (e & 3)) {
            c = 0;
            w = fifo ? 2 : 4;
        }
    } else {
        e = (e & 2) ? e - 5 : e - 1;
        if (!fifo && overflow && e < 0) c = -e;
    }
    // The remainder of a negative number is negative in C++, so m is added and the remainder taken
    // again to land in 0 to m - 1. Pointer and counter value must be set before an overflow
    // replaces e with the full depth.
    t.writePointer = static_cast<std::uint32_t>(((mm + e - w - 1) % mm + mm) % mm);
    t.counterValue = static_cast<std::uint32_t>(((e + mm) % mm + mm) % mm);
    if (overflow) {
        if (fifo) t.markA = -1;
        e = mm;
    }
    // Subtracted only when something remains: with a correction of 4, a count of 3 stays 3.
    if (c + w < e) e -= c + w;
    const std::int64_t limit = ANA_Settings().depthLimit;
    if (e > limit) {
        e = limit;
        if (fifo) t.markA = -1;
    }
    *records = static_cast<std::uint32_t>(std::max<std::int64_t>(e, 0));
    return static_cast<std::int64_t>(~std::uint64_t{0xFFFFFFFF} | status);
}

void ANA_ModuleBusResetCounters() {
    Pulse(TM_REG_RESET, {1, 0});
    g_mb.counterValue = 0;
    LoadCounter(0);
}

// Stops first, then clears the counter, then programs the module for the next recording. Clearing
// the marks lets the next arm set the first one again.
void ANA_ModuleBusRecordingOff() {
    ANA_StopRecording(0);
    ANA_ModuleBusResetCounters();
    ANA_ModuleBusProgram();
    g_mb.markA = g_mb.markB = -1;
}

// Starts a recording or continues the last one. The record register is written at the end, when
// counter, clock and trigger delay are in place.
void ANA_ModuleBusArm(int fromGo, bool newData) {
    ModuleBusTrace& t = g_mb;
    AnalyzerSettings& s = ANA_Settings();
    TRACE_MarkListsForUpdate();
    // A recording still running is ended before its settings are changed.
    if (s.state != ANA_OFF) ANA_StopRecording(fromGo);
    if (!t.timeStampStarted) {
        ANA_WriteModuleRegister(TM_REG_TIMESTAMP, 1);
        t.timeStampStarted = true;
        // Host time at the start of the time stamp. Start and stop ticks are taken relative to it,
        // so ANA_ModuleBusTimeBases can compare them with the module's counter.
        t.runBase = Now();
    }
    if (Older()) ANA_DownloadResources();
    else SendWord(TM_MSG_TRIGGER_DELAY, EMU_TriggerDelay() / t.recordsPerUnit | HighRange(), 0, Modules());
    // Unless cleared since the last recording, the next one continues where it ended.
    if (!newData) LoadCounter(t.counterValue);
    s.state = ANA_ARM;
    t.startTick = Now() - t.runBase;
    // The recording's first mark: where the debugger's cycle count stood at the arm.
    if (!EMU_State().runState && t.markA == -1) t.markA = EMU_State().cycleCount;
    t.markB = -1;
    if (Older()) ANA_SetTraceClock(kRecordClock);
    // In slave mode the go starts the recording with the target.
    if (!s.slave || t.goInProgress) ANA_WriteModuleRegister(TM_REG_RECORD, 1);
}

// The stop tick is taken after recording was turned off, and the older module's clock is slowed
// only then.
void ANA_ModuleBusStop() {
    ANA_WriteModuleRegister(TM_REG_RECORD, 0);
    g_mb.stopTick = Now() - g_mb.runBase;
    if (Older()) ANA_SetTraceClock(kIdleClock);
}

// Finds out whether an armed recording has ended by itself, and updates the state. In slave mode
// it asks the module only while a go is in progress.
int ANA_ModuleBusPoll() {
    const AnalyzerSettings& s = ANA_Settings();
    if (s.state != ANA_ARM || (!g_mb.goInProgress && s.slave)) return s.state;
    std::uint32_t records = 0;
    const std::int64_t r = ANA_ReadTraceCounter(&records, 0);
    // A failed read tells nothing of the recording, which goes on as it was.
    if ((r >> 32) != -1) return s.state;
    const std::uint32_t status = static_cast<std::uint32_t>(r);
    if (Older()) records /= TM_OLDER_UNITS;
    if ((status & TM_STATUS_MASK) == TM_STATUS_RECORDING || (status & TM_STATUS_MASK) == TM_STATUS_MASK) {
        // While the module reports recording, stack and leach modes are ended here once the wished
        // size is reached; a FIFO just goes on.
        if (StackOrLeach() && records >= s.size) ANA_StopRecording(0);
    } else if (!StackOrLeach() || !(status & 0x100)) {
        ANA_StopOnEnd();
    } else {
        ANA_StopRecording(0);
    }
    // Read again, since the stop calls above may have changed it.
    return ANA_Settings().state;
}

void ANA_ModuleBusPrepareForGo() {
    g_mb.goInProgress = true;
    if (ANA_Settings().state == ANA_ARM) ANA_WriteModuleRegister(TM_REG_RECORD, 1);
}

// The poll must come before goInProgress is cleared: in slave mode it would otherwise return at
// once and miss a recording that ended during the run.
void ANA_ModuleBusTargetStopped() {
    ANA_ModuleBusPoll();
    g_mb.goInProgress = false;
    if (ANA_Settings().slave && ANA_Settings().state != ANA_OFF) ANA_WriteModuleRegister(TM_REG_RECORD, 0);
}

// Interrupts the recording to look for a program cycle among the newest records of module 0.
// Afterwards a new recording is begun whether or not an address was found, so the earlier records
// are given up.
int ANA_ModuleBusSamplePC(AddressValue* out) {
    if (Older()) return 0;
    ANA_StopRecording(0);
    TraceSource* live = ANA_LiveSource();
    bool found = false;
    // The difference must exceed ten, which takes at least twelve records: -12 to -1 pass, -11 to
    // -1 don't.
    if (live->queryState(0) != -1 && *live->lastRecord - *live->firstRecord > kPcRecords) {
        // The newest ten records, newest first.
        LinkMessage* m = NewMessage(TM_MSG_READ_RECORDS);
        LINK_Put32(m, LM_ADDRESS, g_mb.writePointer | g_mb.counterWidth << 24 | HighRange());
        LINK_Put32(m, LM_LENGTH, kPcRecords);
        if (Send(0, m, 0) == 1) {
            for (int k = 0; k < kPcRecords && !found; ++k) {
                TraceRecord r;
                EmptyRecord(&r);
                // Room for two modules' parts, because DecodeRecord reads the second one when the
                // record size is doubled. Only module 0 was asked, so that part stays zero.
                std::uint8_t rec[2 * TM_RECORD_BYTES] = {};
                std::memcpy(rec, m->data() + k * TM_RECORD_BYTES, TM_RECORD_BYTES);
                DecodeRecord(rec, &r);
                if (r.cycleClass & TRACE_CYCLE_PROGRAM) {
                    *out = r.logicalAddress;
                    found = true;
                }
            }
        }
    }
    ANA_RecordingOff();
    ANA_Arm(0, 1);
    TRACE_MarkListsForUpdate();
    return found ? 1 : 0;
}

// Returns -1 while armed, 0 when nothing is new and 1 after a finished recording was taken over.
// While armed only the record numbers are updated, from a count that may still grow.
int ANA_ModuleBusQueryState(TraceSource* live, bool newData) {
    ModuleBusTrace& t = g_mb;
    const AnalyzerSettings& s = ANA_Settings();
    std::uint32_t records = 0;
    if (s.state == ANA_ARM) {
        ANA_ReadTraceCounter(&records, 0);
        records = Older() ? std::min(records / TM_OLDER_UNITS, s.size) : std::min(records * t.recordsPerUnit, s.size);
        *live->firstRecord = -static_cast<std::int32_t>(records);
        *live->lastRecord = -1;
        return -1;
    }
    if (!newData) return 0;
    if (t.second) {
        std::uint32_t other = 0;
        ANA_ReadTraceCounter(&other, 1);
        // Module 1 is read first and its pointer saved, since reading module 0 overwrites
        // writePointer. The blocks are then fetched with module 0's pointer, which is right for
        // both only if they agree.
        const std::uint32_t pointer = t.writePointer;
        ANA_ReadTraceCounter(&records, 0);
        if (other != records || pointer != t.writePointer) WIN_ShowMessage("#ana_cntoffs");
    } else {
        ANA_ReadTraceCounter(&records, 0);
    }
    // The older module counts units, four to a record.
    const std::uint32_t perRecord = Older() ? TM_OLDER_UNITS : 1;
    // Limited in whole records and turned back into units: 103 units of the older module are 25
    // records, so 100 units are taken.
    records = std::min(records / perRecord, s.depthLimit) * perRecord;
    t.taken = records;
    // Cleared together with the new taken, so that no block of the previous recording is shown.
    std::fill(t.blocks.begin(), t.blocks.end(), 0);
    // For the newer modules, stack and leach modes number the records 1 to n unless the state is
    // ANA_BREAK. Otherwise the last one is -1, or the trigger delay after a break: a delay of 100
    // with 1000 records gives -899 to 100.
    std::int32_t n = static_cast<std::int32_t>(records * t.recordsPerUnit);
    if (Older()) {
        n = static_cast<std::int32_t>(records / perRecord);
        t.selective = t.ploadSelective;
        t.selectiveIndex.clear();
        if (t.selective && !t.diagSelective) {
            // Building the index reads records through the cache, so taken and the block marks
            // have to be set before. The recording then shows only as many records as the index
            // has.
            t.selectiveIndex = ANA_SelectiveIndex(static_cast<std::uint32_t>(n), s.posttrace != 0, [](std::uint32_t r) {
                return static_cast<const std::uint8_t*>(OlderRecord(r));
            });
            n = static_cast<std::int32_t>(t.selectiveIndex.size());
        }
        *live->firstRecord = -n;
        *live->lastRecord = -1;
    } else if (StackOrLeach() && s.state != ANA_BREAK) {
        *live->firstRecord = 1;
        *live->lastRecord = n;
    } else {
        *live->lastRecord = s.state == ANA_BREAK ? static_cast<std::int32_t>(EMU_TriggerDelay()) : -1;
        *live->firstRecord = *live->lastRecord - n + 1;
    }
    if (*live->lastRecord >= *live->firstRecord) ANA_ModuleBusTimeBases();
    ANA_InvalidateTraceData();
    return 1;
}

// A number outside the recording gives the empty record, not an error.
void ANA_ModuleBusReadRecord(TraceSource* live, std::int32_t n, TraceRecord* out) {
    EmptyRecord(out);
    const ModuleBusTrace& t = g_mb;
    // The distance from the first record is computed in 64 bits so that extreme record numbers
    // can't overflow.
    const std::int64_t x = std::int64_t{n} - *live->firstRecord;
    if (n > *live->lastRecord || x < 0 || t.blocks.empty()) return;
    if (Older()) {
        const bool indexed = t.selective && !t.diagSelective;
        // The bound depends on the numbering: the length of the index with selective tracing,
        // otherwise the taken units divided by four.
        if (indexed ? x >= static_cast<std::int64_t>(t.selectiveIndex.size()) : x >= t.taken / TM_OLDER_UNITS) return;
        DecodeOlderRecord(OlderRecord(indexed ? t.selectiveIndex[static_cast<std::size_t>(x)] : static_cast<std::uint32_t>(x)), out);
        return;
    }
    if (x >= t.taken) return;
    const std::uint32_t index = static_cast<std::uint32_t>(x);
    Present(index / TM_BLOCK_RECORDS);
    DecodeRecord(&g_mb.cache[std::size_t{index} * g_mb.recordSize], out);
}

// Turns the 35-bit stamp (four bytes and three bits) into time units. It is Gray code, so decoding
// runs from the top byte down, each byte needing the lowest decoded bit of the one above. Bytes 0,
// 1, 0, 0, 0 give b1 = 1 and b0 = 255, that is 511.
std::uint64_t ANA_ModuleBusTime(const std::uint8_t* stamp) {
    const std::uint64_t raw = stamp[0] | std::uint64_t{stamp[1]} << 8 | std::uint64_t{stamp[2]} << 16 |
                              std::uint64_t{stamp[3]} << 24 | std::uint64_t{stamp[4] & 7u} << 32;
    const std::uint64_t d = g_mb.timeFactor[0];
    if (g_mb.diagRawTime) return raw * d;
    const std::uint8_t* table = g_mb.gray;
    const std::uint32_t t2 = table[stamp[4] & 7u];
    const std::uint32_t b3 = table[stamp[3] + 256 * (t2 & 1)];
    const std::uint32_t b2 = table[stamp[2] + 256 * (b3 & 1)];
    const std::uint32_t b1 = table[stamp[1] + 256 * (b2 & 1)];
    const std::uint32_t b0 = table[stamp[0] + 256 * (b1 & 1)];
    const std::uint64_t value = b0 | b1 << 8 | b2 << 16 | std::uint64_t{b3} << 24 | std::uint64_t{t2 & 7u} << 32;
    // The top bit tells which half of the counter's range the stamp lies in. The two halves have
    // separate bases because the counter may wrap during a recording.
    const std::uint64_t base = (value >> 34 & 1) ? g_mb.baseHigh : g_mb.baseLow;
    return base + value * d;
}

// The stamp counter wraps, so the host's ticks at start and stop have to tell how many rounds have
// passed. An eighth of a round is allowed on both sides for the difference between the two clocks.
void ANA_ModuleBusTimeBases() {
    ModuleBusTrace& t = g_mb;
    const std::uint64_t p = std::uint64_t{t.timeFactor[0]} << TM_TIME_BITS;
    const std::uint64_t period = p / kUnitsPerMs;
    // Without a time factor there is nothing to compute, and the divisions below would be by zero.
    if (p == 0 || period == 0) return;
    const std::uint64_t e = t.startTick >= period / 8 ? (t.startTick - period / 8) * kUnitsPerMs / p : 0;
    std::uint64_t f = (period / 8 + t.stopTick) * kUnitsPerMs / p;
    // One wrap lies between start and stop: stamps in the upper half belong to the earlier round,
    // those in the lower half to the later. With a round of 1000 ms, start 900 and stop 1000, e is
    // 0 and f is 1.
    if (f == e + 1) {
        t.baseHigh = e * p;
        t.baseLow = f * p;
        return;
    }
    // Over a longer time one base must do. Stack and leach modes keep the records from the start,
    // so they take its round; a FIFO keeps the newest and takes the round of the stop.
    if (StackOrLeach() && e != f) f = e;
    t.baseHigh = t.baseLow = f * p;
}

// Changes the host's copy only; the module gets it with the next ANA_DownloadResources.
void ANA_ResetResourceBuffer() {
    std::fill(g_mb.resources.begin(), g_mb.resources.end(), 0);
    g_mb.downloadPending = true;
    g_mb.ploadSelective = 0;
}

void ANA_DownloadResources() {
    ModuleBusTrace& t = g_mb;
    // Both buffers have their full size only after ANA_ModuleBusConfigure, so a call before that
    // does nothing and leaves the download pending.
    if (!Older() || !t.downloadPending || t.resources.size() != kResourceBytes || t.shadow.size() != kResourceBytes) return;
    t.selective = t.ploadSelective;
    ANA_WriteModuleRegister(TM_REG_SAMPLING1, t.selective);
    constexpr std::uint32_t kWordBytes = 4, kChunkBytes = TM_RESOURCE_CHUNK * kWordBytes;
    for (std::uint32_t first = 0; first < TM_RESOURCE_WORDS; first += TM_RESOURCE_CHUNK) {
        const std::uint32_t words = std::min(TM_RESOURCE_CHUNK, TM_RESOURCE_WORDS - first);
        const std::size_t at = std::size_t{first} * kWordBytes, bytes = std::size_t{words} * kWordBytes;
        // Chunks equal to what was last sent are skipped, which makes a repeated arm with few
        // changes quick.
        if (std::equal(t.resources.begin() + static_cast<std::ptrdiff_t>(at), t.resources.begin() + static_cast<std::ptrdiff_t>(at + bytes),
                       t.shadow.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        std::memcpy(&t.shadow[at], &t.resources[at], bytes);
        LinkMessage* m = NewMessage(TM_MSG_RESOURCES);
        LINK_Put32(m, LM_ADDRESS, first);
        LINK_Put32(m, LM_LENGTH, words);
        // Each word's low three bytes, then two zero bytes.
        std::uint8_t* d = m->data();
        std::memset(d, 0, std::size_t{words} * TM_UNIT_BYTES);
        for (std::uint32_t k = 0; k < words; ++k) std::memcpy(d + std::size_t{k} * TM_UNIT_BYTES, &t.resources[at + k * kWordBytes], 3);
        Send(0, m, words * TM_UNIT_BYTES);
        static_assert(kChunkBytes / kWordBytes * TM_UNIT_BYTES <= LINK_DATA_SIZE);
    }
    // Needed even when all chunks were skipped, as the selective register was written above.
    CounterStart();
    t.downloadPending = false;
}

// The file is five head bytes, of which the first three are used, and 0x40000 bytes of resources.
// A shorter one is refused before anything is changed; bytes beyond that size aren't read.
bool ANA_ModuleBusLoadResourceFile(std::istream& in) {
    ModuleBusTrace& t = g_mb;
    std::vector<char> file(kPloadHead + kResourceBytes);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    if (in.gcount() != static_cast<std::streamsize>(file.size())) return false;
    t.ploadSelective = static_cast<std::uint8_t>(file[0]);
    ANA_WriteModuleRegister(TM_REG_START4, static_cast<std::uint8_t>(file[1]));
    ANA_WriteModuleRegister(TM_REG_MODE, static_cast<std::uint8_t>(file[2]));
    // Copied only when the buffer exists, which ANA_ModuleBusConfigure sees to for the older
    // module.
    if (t.resources.size() == kResourceBytes) std::memcpy(t.resources.data(), file.data() + kPloadHead, kResourceBytes);
    t.downloadPending = true;
    return true;
}

void ANA_ResetModuleBusForTests() {
    // The diagnostic facility keeps its hooks.
    const bool registered = g_mb.diagRegistered;
    // With the flag lost too, the next first reset would add DiagSwitches a second time.
    g_mb = ModuleBusTrace{};
    g_mb.diagRegistered = registered;
}
