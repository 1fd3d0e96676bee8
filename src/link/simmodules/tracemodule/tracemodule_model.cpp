/*
 * Simulates the trace modules of the adapter, one Instance per slot, created when the slot is
 * first used. Answer finds the slot from the bus address, first moves the simulator's finished bus
 * cycles from the shared trace ring into the recording modules, and then handles the message. A
 * write to the record register starts or stops that ring through Follow. Cycles go to the place
 * given by the loaded pointer plus the records written since, and the counter reply is computed
 * from the same two numbers. The older module keeps its memory in 5-byte units and has its own
 * paths for cycles, memory and counter.
 */
#include "link/simmodules/tracemodule/tracemodule_model.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "link/adapter.h"
#include "link/message.h"
#include "link/trace_module_wire.h"
#include "sim/trace_rings.h"

namespace {

constexpr std::uint8_t kOk = 1, kFailed = 2;
constexpr int kSlots = 16;
// The unit-memory banks: three 5-byte views of a record (bytes 0-4, 5-9, 10-14) and a bank of its
// own that the type 19 lacks.
constexpr std::uint8_t kBankFirst = 0x11, kBankLast = 0x13, kBankAux = 0x16;
// Time units per time-stamp tick: the 16-bit modules count at 10 MHz, the larger at 40 MHz.
constexpr std::uint64_t kTickSmall = 1280, kTickLarge = 320;
// The least capacity the simulator's ring gets when recording starts, so that many cycles can wait
// between two messages.
constexpr std::uint32_t kRingDepth = 0x20000;
constexpr std::uint32_t kImageMemory = 256 * 1024;

// State of one slot. The write position is not stored: it is derived from loaded and written, so
// the two must change together when a pointer is loaded.
struct Instance {
    TraceModuleSettings s;
    TraceModuleLog log;
    int type = 0;
    std::uint8_t regs[TM_REGISTERS] = {};
    std::vector<std::uint8_t> ram, aux;   // allocated at the first use
    std::vector<std::uint32_t> resources; // the older module's resource RAM
    std::uint32_t loaded = 0;             // the write pointer (or type 19 counter) last loaded
    std::uint64_t written = 0;            // records since the load
    int imageBlock = 0;                   // blocks of the image under way
};
// Keyed by slot. A map keeps references to its elements valid while other slots are added.
std::map<int, Instance> g_modules;

// The counter width also sets the depth: type 23 has 19 bits and 524,288 places, type 21 has 17
// bits and 131,072, and types without an entry have 16 bits and 65,536.
std::uint32_t CounterBits(int type) { return type == 23 ? 19 : type == 22 ? 18 : type == 21 ? 17 : 16; }
// Records of the newer family, 5-byte units of the older module.
std::uint32_t Depth(const Instance& in) { return 1u << CounterBits(in.type); }
bool Older(const Instance& in) { return in.type == TM_TYPE_OLDER; }
// Memory places one bus cycle takes.
std::uint64_t Filled(const Instance& in) { return in.written * (Older(in) ? TM_OLDER_UNITS : 1); }
std::uint64_t Tick(const Instance& in) { return Depth(in) > TM_LOW_RANGE_RECORDS ? kTickLarge : kTickSmall; }
// In stack mode recording ends when the memory is full; otherwise the oldest places are
// overwritten.
bool Stack(const Instance& in) { return in.regs[TM_REG_MODE] != 0; }
// The type 19 counts the two pipeline stages in front of its RAM.
std::uint32_t Pipeline(const Instance& in) { return in.type == 19 ? 2 : 0; }

// Allocates zeroed memory at the first use and wraps the index, so place 65,537 of a 65,536-record
// module is place 1. Record and Unit lay out the same vector with different element sizes, so one
// module must be used through only one of them.
std::uint8_t* Record(Instance& in, std::uint32_t index) {
    if (in.ram.empty()) in.ram.assign(std::size_t{Depth(in)} * TM_RECORD_BYTES, 0);
    return in.ram.data() + std::size_t{index % Depth(in)} * TM_RECORD_BYTES;
}

// The stuck bit is set in the copy only, and the RAM keeps what was written. Bit 10, for example,
// sets 0x04 in byte 1 of the copy.
void ReadRecord(Instance& in, std::uint32_t index, std::uint8_t* out) {
    std::memcpy(out, Record(in, index), TM_RECORD_BYTES);
    if (in.s.stuckBit >= 0 && in.s.stuckBit < TM_RECORD_BYTES * 8)
        out[in.s.stuckBit / 8] = static_cast<std::uint8_t>(out[in.s.stuckBit / 8] | 1u << (in.s.stuckBit % 8));
}

// Hardware indices: the address bits below the bank; above 65,536 records the upper ones count
// only with the range bit.
std::uint32_t IndexOf(const Instance& in, std::uint32_t word) {
    // The top byte holds the bank and range bits and is cut off. On a type 22, 0x12345 without the
    // range bit gives 0x2345, and with it 0x12345.
    std::uint32_t index = word & 0xFFFFFF;
    if (!(word & TM_HIGH_RANGE)) index &= TM_LOW_RANGE_RECORDS - 1;
    return index % Depth(in);
}

bool Recording(const Instance& in) {
    return in.regs[TM_REG_RECORD] && !(Stack(in) && Filled(in) >= Depth(in));
}

std::uint8_t* Unit(Instance& in, std::uint32_t index) {
    if (in.ram.empty()) in.ram.assign(std::size_t{Depth(in)} * TM_UNIT_BYTES, 0);
    return in.ram.data() + std::size_t{index % Depth(in)} * TM_UNIT_BYTES;
}

// Reports the place the next record will take, in the form each type uses. A refusal comes before
// everything else, and a test's override replaces the computed values for the older module too.
void AnswerCounter(Instance& in, LinkMessage* m) {
    if (in.s.refuseCounter) {
        m->bytes[LM_STATUS] = kFailed;
        return;
    }
    std::uint8_t* d = m->data();
    if (Older(in) && !in.s.counterOverride) {
        // The position is kept in 5-byte units, but the older counter counts whole records, hence
        // the division. The full flag is added after the mask so that the mask cannot remove it.
        const std::uint64_t units = in.loaded + Filled(in);
        std::uint32_t raw = static_cast<std::uint32_t>(units / TM_OLDER_UNITS) & TM_OLDER_COUNT_MASK;
        if (Filled(in) >= Depth(in)) raw |= TM_OLDER_FULL;
        d[TM_CNT_STATUS] = Recording(in) ? TM_STATUS_RECORDING : 0;
        d[TM_CNT_LOW] = static_cast<std::uint8_t>(raw);
        d[TM_CNT_LOW + 1] = static_cast<std::uint8_t>(raw >> 8);
        return;
    }
    if (in.s.counterOverride) {
        d[TM_CNT_STATUS] = in.s.counterStatus;
        d[TM_CNT_LOW] = static_cast<std::uint8_t>(in.s.counterLow);
        d[TM_CNT_LOW + 1] = static_cast<std::uint8_t>(in.s.counterLow >> 8);
        d[TM_CNT_HIGH] = in.s.counterHigh;
        return;
    }
    // The pipeline stages count as records here: a type 19 loaded with 0 shows 12 after 10 records
    // and reports overflow after 65,534.
    const std::uint64_t total = in.loaded + in.written + Pipeline(in);
    const bool overflow = in.written + Pipeline(in) >= Depth(in);
    std::uint32_t raw = static_cast<std::uint32_t>(total);
    if (in.type != 19) raw = TM_EncodeWritePointer(raw);
    // The mask follows the encoding, so the reply stays within the width of the counter.
    raw &= Depth(in) - 1;
    d[TM_CNT_STATUS] = Recording(in) ? TM_STATUS_RECORDING : 0;
    d[TM_CNT_LOW] = static_cast<std::uint8_t>(raw);
    d[TM_CNT_LOW + 1] = static_cast<std::uint8_t>(raw >> 8);
    // Up to type 20 the count fits in the two low bytes and the high byte carries only the
    // overflow. The larger types put count bits 16 and up there, beside the overflow flag.
    if (in.type <= 20) d[TM_CNT_HIGH] = overflow ? 1 : 0;
    else d[TM_CNT_HIGH] = static_cast<std::uint8_t>((raw >> 16) | (overflow ? TM_COUNTER_OVERFLOW : 0));
}

// The address names the last record, and the reply runs backwards from it. With address 1 and
// length 4 it holds records 1, 0, depth - 1 and depth - 2.
void AnswerBlock(Instance& in, LinkMessage* m) {
    const std::uint32_t last = IndexOf(in, LINK_Get32(m, LM_ADDRESS));
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE / TM_RECORD_BYTES);
    for (std::uint32_t k = 0; k < n; ++k)
        ReadRecord(in, (last + Depth(in) - k) % Depth(in), m->data() + std::size_t{k} * TM_RECORD_BYTES);
}

// 5-byte units: the bank picks the view of the record (or the auxiliary bank).
// The older module: its trace memory, or the second memory that keeps a unit's first byte.
void AnswerOlderMemory(Instance& in, LinkMessage* m, bool write) {
    const std::uint32_t word = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t bank = word & TM_UNIT_BANK_MASK;
    if (bank != 0 && bank != TM_OLDER_SECOND_BANK) {
        m->bytes[LM_STATUS] = kFailed;
        return;
    }
    // One byte per unit is enough here, because this bank keeps only the first byte and reads the
    // other four as 0. AnswerMemory sizes the same vector at five bytes per place.
    if (bank && in.aux.empty()) in.aux.assign(Depth(in), 0);
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE / TM_UNIT_BYTES);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t index = ((word & 0xFFFFFF) + k) % Depth(in);
        std::uint8_t* unit = m->data() + std::size_t{k} * TM_UNIT_BYTES;
        if (bank) {
            if (write) {
                in.aux[index] = unit[0];
            } else {
                std::memset(unit, 0, TM_UNIT_BYTES);
                unit[0] = in.aux[index];
            }
        } else if (write) {
            std::memcpy(Unit(in, index), unit, TM_UNIT_BYTES);
        } else {
            std::memcpy(unit, Unit(in, index), TM_UNIT_BYTES);
            if (in.s.stuckBit >= 0 && in.s.stuckBit < TM_UNIT_BYTES * 8)
                unit[in.s.stuckBit / 8] = static_cast<std::uint8_t>(unit[in.s.stuckBit / 8] | 1u << (in.s.stuckBit % 8));
        }
    }
}

// Each 5-byte unit carries one 24-bit word, low byte first: 0x34, 0x12, 0x01 becomes 0x011234, and
// the last two bytes are ignored. Words beyond the end of the resource RAM are dropped without a
// failure status.
void AnswerResources(Instance& in, LinkMessage* m) {
    const std::uint32_t first = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), TM_RESOURCE_CHUNK);
    in.log.resourceChunks.push_back(first);
    if (in.resources.empty()) in.resources.assign(TM_RESOURCE_WORDS, 0);
    for (std::uint32_t k = 0; k < n && first + k < TM_RESOURCE_WORDS; ++k) {
        const std::uint8_t* unit = m->data() + std::size_t{k} * TM_UNIT_BYTES;
        in.resources[first + k] = unit[0] | unit[1] << 8 | std::uint32_t{unit[2]} << 16;
    }
}

void AnswerMemory(Instance& in, LinkMessage* m, bool write) {
    if (Older(in)) return AnswerOlderMemory(in, m, write);
    const std::uint32_t word = LINK_Get32(m, LM_ADDRESS);
    // The range bit lies in the same byte as the bank number and is cleared, or a high-range
    // access would match no bank.
    const std::uint8_t bank = static_cast<std::uint8_t>(((word & TM_UNIT_BANK_MASK) >> 24) & ~(TM_HIGH_RANGE >> 24));
    const bool aux = bank == kBankAux && in.type != 19;
    if (!aux && (bank < kBankFirst || bank > kBankLast)) {
        m->bytes[LM_STATUS] = kFailed;
        return;
    }
    if (aux && in.aux.empty()) in.aux.assign(std::size_t{Depth(in)} * TM_UNIT_BYTES, 0);
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE / TM_UNIT_BYTES);
    const std::uint32_t first = IndexOf(in, word);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t index = (first + k) % Depth(in);
        std::uint8_t* unit = m->data() + std::size_t{k} * TM_UNIT_BYTES;
        // Bank 0x12, for example, starts at byte 5 of the record. The auxiliary bank has its own
        // memory with one unit per place.
        std::uint8_t* cell = aux ? in.aux.data() + std::size_t{index} * TM_UNIT_BYTES
                                 : Record(in, index) + (bank - kBankFirst) * TM_UNIT_BYTES;
        if (write) {
            std::memcpy(cell, unit, TM_UNIT_BYTES);
            // The type 19 keeps four bits of a unit's last byte.
            if (in.type == 19) cell[TM_UNIT_BYTES - 1] &= 0x0F;
        } else if (aux) {
            std::memcpy(unit, cell, TM_UNIT_BYTES);
        } else {
            // Reading goes through ReadRecord so that the stuck bit shows in whichever view
            // contains it; the auxiliary bank is not affected.
            std::uint8_t r[TM_RECORD_BYTES];
            ReadRecord(in, index, r);
            std::memcpy(unit, r + (bank - kBankFirst) * TM_UNIT_BYTES, TM_UNIT_BYTES);
        }
    }
}

// A block of length 0 ends an image and resets the block number. The stored image remains until
// the first block of the next one arrives, so a test can still read it. The block log keeps
// growing across images.
void AnswerImage(Instance& in, LinkMessage* m) {
    const std::uint32_t offset = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    in.log.imageBlocks.push_back({offset, n});
    if (n == 0) {
        in.imageBlock = 0;
        return;
    }
    // The number advances for refused blocks as well, so refuseBlock counts from 0 over the blocks
    // received since the last empty one.
    if (in.imageBlock++ == 0) in.log.image.clear();
    // The configuration memory holds 256 KB.
    if (in.imageBlock - 1 == in.s.refuseBlock || std::uint64_t{offset} + n > kImageMemory) {
        m->bytes[LM_STATUS] = kFailed;
        return;
    }
    // The offset decides where a block goes, so blocks may come in another order; a gap reads as
    // 0.
    if (in.log.image.size() < std::size_t{offset} + n) in.log.image.resize(std::size_t{offset} + n);
    std::memcpy(in.log.image.data() + offset, m->data(), n);
}

// The ring is shared by the slots, so it has to run as long as one module records.
bool AnyRecording() {
    for (const auto& [slot, in] : g_modules)
        if (Recording(in)) return true;
    return false;
}

// The simulator's bus cycles reach the modules through its trace ring, which records while a
// module does.
void Follow(bool wasRecording) {
    // Cycles still in the ring are handed over first, because the clear below would lose them.
    LINK_TraceModelTakeSimulatorTrace();
    const bool recording = AnyRecording();
    // If another module was already recording, or still is, the ring must go on undisturbed.
    if (recording == wasRecording) return;
    if (recording && SIM_TraceRingCapacity() < kRingDepth) {
        SIM_SetTraceDepths(kRingDepth, 0);
        SIM_ResizeTraceRing();
    }
    SIM_TraceRingClear();
    SIM_TraceRingSelect(recording ? 1 : 0, 0);
}

// Each write is logged, even to a register number out of range, which is then not stored.
void WriteRegister(Instance& in, int reg, std::uint8_t value) {
    in.log.registers.push_back({static_cast<std::uint8_t>(reg), value});
    if (reg >= TM_REGISTERS) return;
    // Has to be read before the register changes, since Follow compares the state before and
    // after.
    const bool was = AnyRecording();
    // The reset pulse clears the records taken; starting again continues at the write pointer.
    if (reg == TM_REG_RESET && value) in.written = 0;
    in.regs[reg] = value;
    if (reg == TM_REG_RECORD) Follow(was);
}

// A slot is addressed by a single 0 among the low 16 bits, starting at bit 15: slot 0 is 0x7FFF,
// slot 1 is 0xBFFF and slot 15 is 0xFFFE. Other patterns give -1.
int SlotOf(std::int32_t address) {
    for (int i = 0; i < kSlots; ++i)
        if (((0xFFFF7FFFu >> i) & 0xFFFF) == (static_cast<std::uint32_t>(address) & 0xFFFF)) return i;
    return -1;
}

// Returns the slot's instance, brought in line with the adapter's module list; a slot beyond the
// list counts as the last type. A change of type drops the memories, since their size depends on
// it, but keeps settings, log, registers and pointers.
Instance& At(int slot) {
    Instance& in = g_modules[slot];
    const std::vector<int>& types = LINK_SimAdapterModules();
    const int type = slot < static_cast<int>(types.size()) ? types[static_cast<std::size_t>(slot)] : TM_TYPE_LAST;
    if (in.type != type) {
        in.type = type;
        in.ram.clear();
        in.aux.clear();
        in.resources.clear();
    }
    return in;
}

void Answer(LinkMessage* m, std::uint32_t, std::int32_t address) {
    const int slot = SlotOf(address);
    if (slot < 0) {
        m->bytes[LM_STATUS] = kFailed;
        return;
    }
    Instance& in = At(slot);
    const std::uint8_t code = m->bytes[LM_COMMAND];
    in.log.codes.push_back(code);
    // Success is the default, and the handlers replace it when they fail.
    m->bytes[LM_STATUS] = kOk;
    // What the simulator ran since is recorded before the module answers.
    LINK_TraceModelTakeSimulatorTrace();
    switch (code) {
    case TM_MSG_COUNTER: AnswerCounter(in, m); break;
    case TM_MSG_CLOCK:
        in.log.clocks.push_back({m->bytes[LM_ADDRESS], m->bytes[LM_ADDRESS + 1], m->bytes[LM_ADDRESS + 2]});
        break;
    case TM_MSG_REGISTER: WriteRegister(in, m->bytes[LM_SUBCODE], m->bytes[LM_PARAM1]); break;
    case TM_MSG_READ_RECORDS: AnswerBlock(in, m); break;
    case TM_MSG_IMAGE: AnswerImage(in, m); break;
    case TM_MSG_MEMORY_WRITE: AnswerMemory(in, m, true); break;
    case TM_MSG_MEMORY_READ: AnswerMemory(in, m, false); break;
    case TM_MSG_HARDWARE_CODE: m->data()[0] = in.s.hardwareCode; break;
    case TM_MSG_COUNTER_OLDER: AnswerCounter(in, m); break;
    case TM_MSG_RESOURCES: AnswerResources(in, m); break;
    case TM_MSG_COUNTER_START: break;
    // Loading a pointer starts a new count, so the next cycle goes to the loaded place and the
    // overflow is gone. The memory itself is kept.
    case TM_MSG_LOAD_COUNTER_OLDER:
    case TM_MSG_LOAD_COUNTER19:
    case TM_MSG_WRITE_POINTER:
        in.loaded = LINK_Get32(m, LM_ADDRESS) & ~TM_HIGH_RANGE;
        in.written = 0;
        break;
    case TM_MSG_TRIGGER_DELAY: in.log.triggerDelay = LINK_Get32(m, LM_ADDRESS); break;
    default: m->bytes[LM_STATUS] = kFailed; break;
    }
}

void Configure(const char*) {}

void PutOlderCycle(Instance& in, const SimTraceRecord& c) {
    // Taken before written is advanced, since Filled depends on it.
    const std::uint32_t first = static_cast<std::uint32_t>(in.loaded + Filled(in));
    ++in.written;
    std::uint8_t r[TM_OLDER_RECORD] = {};
    for (int k = 0; k < 4; ++k) {
        r[TMOLD_ADDRESS + k] = static_cast<std::uint8_t>(c.address >> (8 * k));
        r[TMOLD_DATA + k] = c.data[k];
    }
    // The lanes are stored inverted: lane mask 0x3 gives 0xC in the upper four bits, so a 1 marks
    // a lane outside the mask.
    r[TMOLD_KIND] = static_cast<std::uint8_t>((c.cycleClass & TMREC_KIND_MASK) | (~c.laneMask & 0x0F) << 4);
    r[TMOLD_WIDTH] = static_cast<std::uint8_t>(c.size);
    const std::uint64_t ticks = (c.timeStamp / kTickSmall) & ((std::uint64_t{1} << TM_TIME_BITS) - 1);
    // Gray code, in which neighbouring ticks differ in one bit: a time stamp of 6400 is 5 ticks
    // and is stored as 7.
    const std::uint64_t gray = ticks ^ (ticks >> 1);
    for (int k = 0; k < 5; ++k) r[TMOLD_TIME + k] = static_cast<std::uint8_t>(gray >> (8 * k));
    // Each unit wraps by itself, so a record can run over the end of the memory and continue at
    // its start.
    for (std::uint32_t u = 0; u < TM_OLDER_UNITS; ++u) std::memcpy(Unit(in, first + u), r + u * TM_UNIT_BYTES, TM_UNIT_BYTES);
}

void PutCycle(Instance& in, const SimTraceRecord& c) {
    if (Older(in)) return PutOlderCycle(in, c);
    // This is the place AnswerCounter reports before encoding. On a type 19 the first cycle after
    // loading 0 lands in place 2.
    std::uint8_t* r = Record(in, static_cast<std::uint32_t>(in.loaded + in.written + Pipeline(in)));
    ++in.written;
    // The place may hold an overwritten record, whose bytes must not remain.
    std::memset(r, 0, TM_RECORD_BYTES);
    for (int k = 0; k < 4; ++k) {
        r[TMREC_ADDRESS + k] = static_cast<std::uint8_t>(c.address >> (8 * k));
        r[TMREC_DATA + k] = c.data[k];
    }
    const std::uint8_t lanes = static_cast<std::uint8_t>(~c.laneMask & 0x0F);
    r[TMREC_KIND] = static_cast<std::uint8_t>((c.cycleClass & TMREC_KIND_MASK) | lanes << 4);
    r[TMREC_WIDTH] = static_cast<std::uint8_t>(c.size);
    // The tick depends on the depth: a time stamp of 1280 is 1 tick on a 16-bit module and 4 on a
    // larger one.
    const std::uint64_t ticks = (c.timeStamp / Tick(in)) & ((std::uint64_t{1} << TM_TIME_BITS) - 1);
    const std::uint64_t gray = ticks ^ (ticks >> 1);
    for (int k = 0; k < 5; ++k) r[TMREC_TIME + k] = static_cast<std::uint8_t>(gray >> (8 * k));
    r[TMREC_FLAGS] = TMREC_VALID;
}

}  // namespace

// A test may set up a slot before its first message, since At creates it. The reference is valid
// until LINK_ResetTraceModel.
TraceModuleSettings& LINK_TraceModel(int slot) { return At(slot).s; }
const TraceModuleLog& LINK_TraceModelLog(int slot) { return At(slot).log; }

// Gives the stored bytes without the stuck bit, unlike a read over the bus.
std::array<std::uint8_t, 16> LINK_TraceModelRecord(int slot, std::uint32_t index) {
    std::array<std::uint8_t, 16> r{};
    std::memcpy(r.data(), Record(At(slot), index), r.size());
    return r;
}

// Places a record directly; the write pointer and the count of records stay as they are.
void LINK_TraceModelWriteRecord(int slot, std::uint32_t index, const std::uint8_t* bytes) {
    std::memcpy(Record(At(slot), index), bytes, TM_RECORD_BYTES);
}

void LINK_TraceModelWriteUnits(int slot, std::uint32_t index, const std::uint8_t* bytes, std::uint32_t units) {
    Instance& in = At(slot);
    for (std::uint32_t k = 0; k < units; ++k) std::memcpy(Unit(in, index + k), bytes + std::size_t{k} * TM_UNIT_BYTES, TM_UNIT_BYTES);
}

std::vector<std::uint8_t> LINK_TraceModelUnits(int slot, std::uint32_t index, std::uint32_t units) {
    Instance& in = At(slot);
    std::vector<std::uint8_t> out(std::size_t{units} * TM_UNIT_BYTES);
    for (std::uint32_t k = 0; k < units; ++k) std::memcpy(&out[std::size_t{k} * TM_UNIT_BYTES], Unit(in, index + k), TM_UNIT_BYTES);
    return out;
}

// Allocates here too, so a test sees the full size in zeros even before the first chunk.
const std::vector<std::uint32_t>& LINK_TraceModelResources(int slot) {
    Instance& in = At(slot);
    if (in.resources.empty()) in.resources.assign(TM_RESOURCE_WORDS, 0);
    return in.resources;
}

// Empties the simulator's ring into the modules. It is called before a message is answered, so
// that counters and memory include what ran up to then.
void LINK_TraceModelTakeSimulatorTrace() {
    std::uint32_t count = 0;
    SIM_TraceRingRange(&count);
    if (count == 0) return;
    SimTraceRecord c;
    // Runs from the highest age down to 0, for a count of 3 as 2, 1, 0, because PutCycle appends
    // and the oldest cycle must go in first.
    for (std::uint32_t age = count; age-- > 0;) {
        if (SIM_TraceReadRecord(age, &c) < 0) continue;
        // Recording is checked again for each cycle, so a module in stack mode stops at the cycle
        // that fills it while the others go on.
        for (auto& [slot, in] : g_modules)
            if (Recording(in)) PutCycle(in, c);
    }
    // Without this the next call would record the same cycles again. Cycles that no module
    // recorded are dropped as well.
    SIM_TraceRingClear();
}

void LINK_RegisterTraceModel() {
    // The types share one handler, which tells the modules apart by slot.
    for (int type = TM_TYPE_OLDER; type <= TM_TYPE_LAST; ++type) LINK_SimAdapterRegisterModel(type, Answer, Configure);
}

void LINK_ResetTraceModel() { g_modules.clear(); }
