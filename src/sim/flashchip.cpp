// The simulated status-register flash chip and its place on the simulator's bus.
#include "sim/flashchip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/memmap.h"

namespace {

// Commands as the chip decodes them from the low byte of a bus unit.
enum : std::uint8_t {
    kReadArray = 0xFF,
    kClearStatus = 0x50,
    kReadStatus = 0x70,
    kReadExtStatus = 0x71,
    kReadIdent = 0x90,
    kProgram = 0x40,
    kProgramAlt = 0x10,
    // The swapped codes are the plain ones with their two hex digits exchanged: 0x40 and 0x04,
    // 0x20 and 0x02, 0xD0 and 0x0D.
    kProgramSwapped = 0x04,
    kEraseSetup = 0x20,
    kEraseSwapped = 0x02,
    kChipErase = 0x30,
    kConfirm = 0xD0,
    kConfirmSwapped = 0x0D,
    kLockSetup = 0x60,
    kLock = 0x01,
    kWriteBuffer = 0xE8,
    kSequentialLoad = 0xE0,
    kPageWrite = 0x0C,
    kPage256 = 0x41,
};
// Status bits.
constexpr std::uint8_t kReady = 0x80, kEraseFail = 0x20, kProgramFail = 0x10, kLocked = 0x02;
// Extended status: the global status's buffer available, the block status's page errors (its
// queue never fills, since a page programs at once).
constexpr std::uint8_t kBufferAvailable = 0x04, kPageErrors = 0x34;
constexpr std::uint8_t kManufacturer = 0x89, kDevice = 0x18;

// Owns the attached chips. The bus registrations hold plain pointers to them, so a chip must be
// unregistered before it is removed here.
std::vector<std::unique_ptr<SimFlashChip>> g_chips;

// Stores the value with its most significant byte first, as the cells are ordered: 0x1234 with
// width 2 gives 0x12, 0x34. The callers' buffers hold four bytes, which bounds the width.
void ToBytes(std::uint32_t v, int width, std::uint8_t* out) {
    for (int i = width - 1; i >= 0; --i, v >>= 8) out[i] = static_cast<std::uint8_t>(v);
}

}  // namespace

SimFlashChip::SimFlashChip(std::uint32_t base, std::uint32_t size, int busWidth, bool pageVariant2)
    : cells(size, 0xFF), locked((size + kBlock - 1) / kBlock, 0), base_(base), w_(busWidth), v2_(pageVariant2) {}

std::unique_ptr<SimFlashChip> SimFlashChip::Jedec(std::uint32_t base, std::uint32_t size, int busWidth,
                                                  std::uint32_t sector) {
    auto chip = std::make_unique<SimFlashChip>(base, size, busWidth);
    chip->jedec_ = true;
    chip->sector_ = sector;
    return chip;
}

// The JEDEC command cycles: AA and 55 at the two command addresses (0x5555 and 0x2AAA units from
// the chip's start, or 0xAAAA and 0x5554 for a chip run narrower than its own width), then A0 and
// the data, or 80, AA, 55 and 30 at a sector or 10 for the whole chip; 20 enters unlock-bypass
// mode, in which A0 and the data program and 90 then 00 leave; F0 resets.
void SimFlashChip::JedecWrite(std::uint32_t offset, std::uint32_t value, int width) {
    const std::uint8_t c = static_cast<std::uint8_t>(value);
    // Command addresses are compared in bus units: on a 2-byte bus, byte offset 0xAAAA is unit
    // 0x5555.
    const std::uint32_t unit = offset / static_cast<std::uint32_t>(w_);
    const bool a1 = unit == 0x5555 || unit == 0xAAAA, a2 = unit == 0x2AAA || unit == 0x5554;
    std::uint8_t bytes[4];
    ToBytes(value, width, bytes);
    // The data cycle is handled before any command is decoded; otherwise data with a low byte of
    // 0xF0 would be taken for a reset and never programmed.
    if (jstate_ == JedecState::Program) {
        Program(offset, bytes, static_cast<std::uint32_t>(width));
        jstate_ = JedecState::Idle;
        return;
    }
    if (c == 0xF0) {
        jstate_ = JedecState::Idle;
        return;
    }
    // Bypass mode needs no unlock cycles and returns before the switch, so it can borrow the Setup
    // state to remember the 90 of its exit. The flag outlasts each programmed unit, which lets the
    // next A0 follow directly.
    if (bypass_) {
        if (c == 0xA0) jstate_ = JedecState::Program;
        else if (c == 0x90) jstate_ = JedecState::Setup;   // the exit's first cycle
        else if (jstate_ == JedecState::Setup && c == 0x00) bypass_ = false, jstate_ = JedecState::Idle;
        return;
    }
    // Each step accepts exactly one address and byte; anything else drops the sequence to Idle,
    // and it has to start again from AA.
    switch (jstate_) {
    case JedecState::Idle: jstate_ = a1 && c == 0xAA ? JedecState::Unlocked1 : JedecState::Idle; break;
    case JedecState::Unlocked1: jstate_ = a2 && c == 0x55 ? JedecState::Unlocked2 : JedecState::Idle; break;
    case JedecState::Unlocked2:
        jstate_ = JedecState::Idle;
        if (a1 && c == 0xA0) jstate_ = JedecState::Program;
        else if (a1 && c == 0x80) jstate_ = JedecState::Setup;
        else if (a1 && c == 0x20) bypass_ = true;
        break;
    case JedecState::Setup: jstate_ = a1 && c == 0xAA ? JedecState::Setup1 : JedecState::Idle; break;
    case JedecState::Setup1: jstate_ = a2 && c == 0x55 ? JedecState::Setup2 : JedecState::Idle; break;
    case JedecState::Setup2:
        // A sector erase takes its sector from the address of this last cycle, so no command
        // address is required, unlike for the chip erase. With 0x10000-byte sectors, offset
        // 0x12345 erases 0x10000 to 0x1FFFF.
        if (c == 0x30) {
            const std::uint32_t start = offset / sector_ * sector_;
            std::fill(cells.begin() + start, cells.begin() + std::min<std::size_t>(start + sector_, cells.size()), 0xFF);
            ++erases;
        } else if (a1 && c == 0x10) {
            std::fill(cells.begin(), cells.end(), 0xFF);
            ++erases;
        }
        jstate_ = JedecState::Idle;
        break;
    case JedecState::Program: break;
    }
}

// Puts the byte into the lowest lane of every bus unit and zeros into the others, so a wide read
// shows one status per unit: 0x80 read with width 4 on a 2-byte bus gives 0x00800080.
std::uint32_t SimFlashChip::Lanes(std::uint8_t byte, int width) const {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | ((i % w_) == w_ - 1 ? byte : 0);
    return v;
}

void SimFlashChip::Program(std::uint32_t offset, const std::uint8_t* bytes, std::uint32_t n) {
    // The busy count restarts even when the operation is then refused, so a caller polls through
    // the same busy phase before it sees the error bits.
    busyLeft_ = busyReads;
    // The block of the first byte decides for the whole run. Error bits are only ever added here
    // and stay until a clear-status command.
    if (locked[offset / kBlock]) {
        status_ |= kProgramFail | kLocked;
        return;
    }
    if (programError) {
        status_ |= programError;
        // An injected error applies to one operation only; the next one programs normally.
        programError = 0;
        return;
    }
    // Programming can only clear bits: 0x3C written over 0xF0 leaves 0x30, and only an erase
    // brings ones back. Bytes beyond the array's end are dropped.
    for (std::uint32_t i = 0; i < n && offset + i < cells.size(); ++i) cells[offset + i] &= bytes[i];
    ++programs;
}

void SimFlashChip::EraseBlock(std::uint32_t offset) {
    busyLeft_ = busyReads;
    if (locked[offset / kBlock]) {
        status_ |= kEraseFail | kLocked;
        return;
    }
    if (eraseError) {
        status_ |= eraseError;
        eraseError = 0;
        return;
    }
    // Rounds down to the block holding the offset, so any address inside it will do; the end is
    // clipped for a partial last block.
    const std::uint32_t start = offset / kBlock * kBlock;
    std::fill(cells.begin() + start, cells.begin() + std::min<std::size_t>(start + kBlock, cells.size()), 0xFF);
    ++erases;
}

// Reached when no sequence is waiting for its next write. The mode set here decides both what the
// next write means and what reads return.
void SimFlashChip::Command(std::uint32_t offset, std::uint8_t c, std::uint32_t, int) {
    switch (c) {
    case kReadArray: mode_ = Mode::Array; break;
    // Leaves the mode alone, so clearing the status does not by itself bring the array back.
    case kClearStatus: status_ = kReady; break;
    case kReadStatus: mode_ = Mode::Status; break;
    case kReadExtStatus: mode_ = Mode::ExtStatus; break;
    case kReadIdent: mode_ = Mode::Ident; break;
    case kProgram:
    case kProgramAlt:
    case kProgramSwapped: mode_ = Mode::ProgramData; break;
    case kEraseSetup:
    case kEraseSwapped:
        // Remembers the form of the setup code, because Write accepts only the confirm code of the
        // same form.
        eraseSwapped_ = c == kEraseSwapped;
        mode_ = Mode::EraseConfirm;
        break;
    case kChipErase: mode_ = Mode::ChipConfirm; break;
    case kLockSetup: mode_ = Mode::LockConfirm; break;
    case kWriteBuffer:
        pageStart_ = offset;
        mode_ = Mode::BufferCount;
        break;
    case kSequentialLoad: mode_ = Mode::LoadCount; break;
    case kPageWrite:
        pageStart_ = offset;
        mode_ = Mode::PageCount;
        break;
    case kPage256:
        pageStart_ = offset;
        buffer_.clear();
        mode_ = Mode::Page256;
        break;
    default: mode_ = Mode::Status; break;   // a resume or an unknown command: only the status reads
    }
}

void SimFlashChip::Write(std::uint32_t address, std::uint32_t value, int width) {
    const std::uint32_t offset = Offset(address);
    // Recorded before decoding, so the log holds every write cycle, including those the chip
    // ignores.
    if (recordCycles) cycles.push_back({true, offset, value, width});
    if (jedec_) return JedecWrite(offset, value, width);
    std::uint8_t bytes[4];
    ToBytes(value, width, bytes);
    const std::uint8_t c = static_cast<std::uint8_t>(value);
    // The mode says what this write is: data, a count or a confirmation. Modes without a pending
    // sequence fall to the default, where the low byte is a new command.
    switch (mode_) {
    case Mode::ProgramData:
        Program(offset, bytes, static_cast<std::uint32_t>(width));
        mode_ = Mode::Status;
        return;
    case Mode::EraseConfirm:
        if (c == (eraseSwapped_ ? kConfirmSwapped : kConfirm)) EraseBlock(offset);
        else status_ |= kEraseFail | kProgramFail;
        mode_ = Mode::Status;
        return;
    case Mode::ChipConfirm:
        // Goes block by block, so locked blocks keep their contents and set the failure bits while
        // the others are still erased. An injected erase error is used up by the first unlocked
        // block.
        if (c == kConfirm)
            for (std::uint32_t b = 0; b < cells.size(); b += kBlock) EraseBlock(b);
        mode_ = Mode::Status;
        return;
    case Mode::LockConfirm:
        // 0x01 locks the addressed block and 0xD0 unlocks it; any other byte leaves the flag
        // unchanged.
        if (c == kLock || c == kConfirm) locked[offset / kBlock] = c == kLock;
        mode_ = Mode::Status;
        return;
    case Mode::BufferCount:
        // The count byte is the number of bus units minus one: 0x0F on a 2-byte bus means 16
        // units, or 32 bytes.
        remaining_ = (c + 1u) * static_cast<std::uint32_t>(w_);
        buffer_.clear();
        mode_ = Mode::BufferData;
        return;
    case Mode::BufferData:
        // The first data write sets the target address, replacing the one noted with the command.
        // Later addresses are not looked at, so the data is taken as consecutive.
        if (buffer_.empty()) pageStart_ = offset;
        buffer_.insert(buffer_.end(), bytes, bytes + width);
        if (buffer_.size() >= remaining_) mode_ = Mode::BufferConfirm;
        return;
    case Mode::BufferConfirm:
        if (c == kConfirm) {
            Program(pageStart_, buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
            mode_ = Mode::Status;
        } else {
            mode_ = Mode::Array;   // an aborted buffer programs nothing
        }
        return;
    case Mode::LoadCount:
        remaining_ = (c + 1u) * static_cast<std::uint32_t>(w_);
        mode_ = Mode::LoadZero;
        return;
    case Mode::LoadZero:
        // The value of this write is ignored; it only empties the page buffer before the data
        // arrives.
        loaded_.clear();
        mode_ = Mode::LoadData;
        return;
    case Mode::LoadData:
        loaded_.insert(loaded_.end(), bytes, bytes + width);
        if (loaded_.size() >= remaining_) {
            // The loaded bytes and their count survive the return to status mode, since a separate
            // page-write command programs them later.
            loadedCount_ = remaining_;
            mode_ = Mode::Status;
        }
        return;
    case Mode::PageCount:
        mode_ = Mode::PageZero;
        return;
    case Mode::PageZero:
        // The second write after the page-write command starts programming, at the address given
        // with that command; the values of both writes are ignored. The smaller of count and
        // stored bytes keeps the read inside the buffer.
        Program(pageStart_, loaded_.data(), std::min<std::uint32_t>(loadedCount_, static_cast<std::uint32_t>(loaded_.size())));
        mode_ = Mode::Status;
        return;
    case Mode::Page256:
        buffer_.insert(buffer_.end(), bytes, bytes + width);
        // Counts bytes, not writes, so a 2-byte bus needs 128 writes before the page is programmed
        // in one go.
        if (buffer_.size() >= 256) {
            Program(pageStart_, buffer_.data(), 256);
            mode_ = Mode::Status;
        }
        return;
    default: Command(offset, c, value, width); return;
    }
}

std::uint32_t SimFlashChip::Read(std::uint32_t address, int width) {
    const std::uint32_t offset = Offset(address);
    std::uint32_t v = 0;
    switch (jedec_ ? Mode::Array : mode_) {   // a JEDEC chip's operations end at once: its array reads
    case Mode::Array:
        for (int i = 0; i < width; ++i)
            v = (v << 8) | (offset + static_cast<std::uint32_t>(i) < cells.size() ? cells[offset + static_cast<std::uint32_t>(i)] : 0xFF);
        break;
    case Mode::Ident: {
        const std::uint32_t inBlock = offset % kBlock, w = static_cast<std::uint32_t>(w_);
        // On a 2-byte bus, block offset 0 gives the manufacturer code, offset 2 the device code
        // and offset 4 the lock flag of that block.
        v = Lanes(inBlock == 0 ? kManufacturer : inBlock < 2 * w ? kDevice : locked[offset / kBlock], width);
        break;
    }
    case Mode::ExtStatus: {
        const std::uint32_t inBlock = offset % kBlock, w = static_cast<std::uint32_t>(w_);
        // The global status sits at the block's fifth bus unit, or at the third for the page
        // variant: byte offset 8 or 4 on a 2-byte bus.
        const std::uint32_t global = v2_ ? 2 * w : 4 * w;
        // The global status shows a free buffer, the block status only its page errors.
        v = Lanes(static_cast<std::uint8_t>(inBlock == global ? status_ | kBufferAvailable : status_ & kPageErrors), width);
        break;
    }
    default:
        // The operation still runs: the ready bit is clear until it ends.
        if (busyLeft_ > 0) {
            --busyLeft_;
            v = Lanes(static_cast<std::uint8_t>(status_ & ~kReady), width);
        } else {
            v = Lanes(status_, width);
        }
        break;
    }
    if (recordCycles) cycles.push_back({false, offset, v, width});
    return v;
}

// ---- The on-chip flash -------------------------------------------------------------------------

SimOnchipFlash::SimOnchipFlash(std::uint32_t size) : cells(size, 0xFF) {}

// The layout is eight 4 KB blocks, one of 32 KB, then 64 KB blocks: 0x2345 belongs to 0x2000,
// 0x9000 to 0x8000 and 0x12345 to 0x10000. BlockSize uses the same limits, and the two must change
// together.
std::uint32_t SimOnchipFlash::BlockStart(std::uint32_t address) {
    return address < 0x8000 ? address & ~0xFFFu : address < 0x10000 ? 0x8000 : address & ~0xFFFFu;
}
std::uint32_t SimOnchipFlash::BlockSize(std::uint32_t address) {
    return address < 0x8000 ? 0x1000 : address < 0x10000 ? 0x8000 : 0x10000;
}

void SimOnchipFlash::Write(std::uint32_t address, std::uint32_t value, int width) {
    std::uint8_t bytes[4];
    ToBytes(value, width, bytes);
    // Every byte is routed by its own address, so one wide write can fill several registers.
    for (int i = 0; i < width; ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        if (a < cells.size()) {
            // The two control registers are combined, so the enable and program bits may come from
            // either. Without both bits, a write to the array has no effect.
            const bool programming = ((control_[0] | control_[1]) & (kWriteEnable | kProgram)) == (kWriteEnable | kProgram);
            if (programming) {
                cells[a] &= bytes[i];
                ++programmedBytes;
            }
        } else if (a >= kEraseAddress && a <= kRegistersEnd) {
            eraseAddress_[a - kEraseAddress] = bytes[i];
        } else if (a == kControl1 || a == kControl2) {
            std::uint8_t& c = control_[a - kControl1];
            // An erase starts only when the erase bit goes from 0 to 1 with write enable in the
            // same byte; writing the same value again does not repeat it. The test needs the old
            // register value, so it comes before the assignment.
            const bool erase = (bytes[i] & (kWriteEnable | kErase)) == (kWriteEnable | kErase) && !(c & kErase);
            c = bytes[i];
            if (erase) {
                // Uses the erase address as it stands now, most significant byte first, so it must
                // be written before the control register.
                const std::uint32_t at = std::uint32_t{eraseAddress_[0]} << 24 | std::uint32_t{eraseAddress_[1]} << 16 |
                                         std::uint32_t{eraseAddress_[2]} << 8 | eraseAddress_[3];
                if (at < cells.size()) {
                    const std::uint32_t start = BlockStart(at);
                    std::fill(cells.begin() + start, cells.begin() + std::min<std::size_t>(start + BlockSize(at), cells.size()),
                              0xFF);
                    ++erases;
                }
            }
        }
    }
}

std::uint32_t SimOnchipFlash::Read(std::uint32_t address, int width) const {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        // Addresses that are neither array nor register read as 0.
        std::uint8_t b = 0;
        if (a < cells.size()) b = cells[a];
        else if (a >= kEraseAddress && a <= kRegistersEnd) b = eraseAddress_[a - kEraseAddress];
        else if (a == kControl1 || a == kControl2) b = control_[a - kControl1];
        v = (v << 8) | b;
    }
    return v;
}

// ---- The simulator's bus -------------------------------------------------------------------------

namespace {

struct ChipName {
    const char* name;
    std::uint32_t size;
    bool pageVariant2;
};
// The chips whose layout differs from the plain one by the page-buffer status addresses.
constexpr ChipName kPageVariant2[] = {{"I28F016", 0x200000, true}};
constexpr std::uint32_t kOnchipSize = 0x80000, kDefaultSize = 0x40000;

std::unique_ptr<SimOnchipFlash> g_onchip;

template <typename Model>
int ModelRead(simulProcessor*, void* record, simulPtr privateWord) {
    auto* r = static_cast<simulBusRecord32*>(record);
    // The record gives the width in bits while the models count bytes. The private word is the
    // model pointer that OnBus registered, so Model must be the same type there.
    r->data = static_cast<Model*>(privateWord)->Read(r->address, static_cast<int>(r->width / 8));
    return 1;
}
template <typename Model>
int ModelWrite(simulProcessor*, void* record, simulPtr privateWord) {
    auto* r = static_cast<simulBusRecord32*>(record);
    static_cast<Model*>(privateWord)->Write(r->address, r->data, static_cast<int>(r->width / 8));
    return 1;
}
template <typename Model>
void OnBus(Model* m, std::uint32_t start, std::uint32_t end) {
    // Registers the read callback as kind 1 and the write callback as kind 2. The model is passed
    // both as the owner, by which the reset finds its registrations, and as the callbacks' private
    // word.
    SIM_AddBusCallback(m, 1, 0, start, end, ModelRead<Model>, m, 0);
    SIM_AddBusCallback(m, 2, 0, start, end, ModelWrite<Model>, m, 0);
}

}  // namespace

std::vector<std::unique_ptr<SimFlashChip>>& SIM_FlashChips() { return g_chips; }
SimOnchipFlash* SIM_OnchipFlash() { return g_onchip.get(); }

SimOnchipFlash* SIM_AttachOnchipFlash(std::uint32_t size) {
    g_onchip = std::make_unique<SimOnchipFlash>(size);
    // The array starts at address 0 and the registers form a separate range, so both are
    // registered for the same model. The map is rebuilt only once both are in.
    OnBus(g_onchip.get(), 0, size - 1);
    OnBus(g_onchip.get(), SimOnchipFlash::kControl1, SimOnchipFlash::kRegistersEnd);
    SIM_RebuildAccessMap();
    return g_onchip.get();
}

SimFlashChip* SIM_AttachFlashChip(std::unique_ptr<SimFlashChip> made) {
    g_chips.push_back(std::move(made));
    // The pointer refers to the chip itself, not to the vector's element, so it stays valid when
    // the vector grows.
    SimFlashChip* chip = g_chips.back().get();
    OnBus(chip, chip->base(), chip->base() + static_cast<std::uint32_t>(chip->cells.size()) - 1);
    SIM_RebuildAccessMap();
    return chip;
}

// Returns 0 only for a line with another key; a line with this key counts as handled even if no
// chip comes of it. The form is name, base, width, size and sector: "SIMFLASH=I28F016 0x1000000
// WORD" attaches a 2-byte chip of 0x200000 bytes, the size coming from the table.
int SIM_FlashConfigLine(const char* line) {
    static const char kKey[] = "SIMFLASH=";
    if (std::strncmp(line, kKey, sizeof kKey - 1) != 0) return 0;
    const char* p = line + sizeof kKey - 1;
    static const char kOnchip[] = "ONCHIP";
    if (!std::strncmp(p, kOnchip, sizeof kOnchip - 1)) {
        const std::uint32_t size = static_cast<std::uint32_t>(std::strtoul(p + sizeof kOnchip - 1, nullptr, 0));
        SIM_AttachOnchipFlash(size ? size : kOnchipSize);
        return 1;
    }
    const char* nameEnd = std::strchr(p, ' ');
    if (!nameEnd) return 1;
    const std::string name(p, nameEnd);
    char* end = nullptr;
    const std::uint32_t base = static_cast<std::uint32_t>(std::strtoul(nameEnd, &end, 0));
    while (*end == ' ') ++end;
    // Any width word other than WORD or LONG means a one-byte bus.
    int width = 1;
    if (!std::strncmp(end, "WORD", 4)) width = 2;
    else if (!std::strncmp(end, "LONG", 4)) width = 4;
    while (*end && *end != ' ') ++end;
    // A missing number converts to 0, which the code below takes as "use the default"; a size
    // given in the line wins over the table's.
    std::uint32_t size = static_cast<std::uint32_t>(std::strtoul(end, &end, 0));
    const std::uint32_t sector = static_cast<std::uint32_t>(std::strtoul(end, nullptr, 0));
    bool v2 = false;
    for (const ChipName& c : kPageVariant2)
        if (name == c.name) {
            v2 = c.pageVariant2;
            if (!size) size = c.size;
        }
    if (!size) size = kDefaultSize;
    // The name's prefix selects the command set; only JEDEC chips use the sector size.
    const bool jedec = name.rfind("AM29", 0) == 0 || name.rfind("M29F0", 0) == 0;
    SIM_AttachFlashChip(jedec ? SimFlashChip::Jedec(base, size, width, sector ? sector : SimFlashChip::kBlock)
                              : std::make_unique<SimFlashChip>(base, size, width, v2));
    return 1;
}

void SIM_ResetFlashChipsForTests() {
    // Registrations go first, while the chips they are compared with still exist; clearing the
    // owners first would leave dangling pointers on the bus.
    for (const auto& chip : g_chips)
        SIM_BusRegistrations().remove_if([&](const SimBusRegistration& r) { return r.model == chip.get(); });
    SIM_BusRegistrations().remove_if([](const SimBusRegistration& r) { return r.model == g_onchip.get(); });
    g_chips.clear();
    g_onchip.reset();
}
