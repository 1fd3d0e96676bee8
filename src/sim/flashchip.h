// A simulated flash chip with the status-register command set: plain word programming, the write
// buffer, the two page buffers with their extended status, 256-byte pages, block and chip erase,
// block locking and the identifier mode; or, made so, with the JEDEC command set: the unlock
// cycles, programming (also in unlock-bypass mode), sector and chip erase and the reset. Programming
// only clears bits, erasing sets FF; after each program or erase the status reads busy for
// `busyReads` reads, then ready (a JEDEC chip's operations end at once). Tests inject error bits into the next
// program or erase and read back the bus cycles the chip saw. `SIM_AttachFlashChip` puts a chip on
// the simulator's bus, where the debugger's and the CPU's accesses both reach it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct SimFlashCycle {
    bool write;
    std::uint32_t offset;   // from the chip's base
    std::uint32_t value;    // the bus value, first byte most significant
    int width;
};

class SimFlashChip {
public:
    // `pageVariant2`: the page-buffer status addresses of the 16-bit layout (global 2W, block W).
    SimFlashChip(std::uint32_t base, std::uint32_t size, int busWidth, bool pageVariant2 = false);
    // A JEDEC chip with sectors of the given size.
    static std::unique_ptr<SimFlashChip> Jedec(std::uint32_t base, std::uint32_t size, int busWidth,
                                               std::uint32_t sector);

    void Write(std::uint32_t address, std::uint32_t value, int width);
    std::uint32_t Read(std::uint32_t address, int width);
    bool Covers(std::uint32_t address) const { return address - base_ < cells.size(); }

    std::uint32_t base() const { return base_; }
    static constexpr std::uint32_t kBlock = 0x10000;

    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> locked;          // per 64 KB block
    std::vector<SimFlashCycle> cycles;
    bool recordCycles = true;
    std::uint8_t programError = 0;             // status bits the next program ends with
    std::uint8_t eraseError = 0;               // status bits the next erase ends with
    int programs = 0, erases = 0;
    int busyReads = 2;                         // status reads that show busy after an operation

private:
    enum class Mode { Array, Status, ExtStatus, Ident, ProgramData, EraseConfirm, ChipConfirm, LockConfirm,
                      BufferCount, BufferData, BufferConfirm, LoadCount, LoadZero, LoadData, PageCount, PageZero,
                      Page256 };
    std::uint32_t base_;
    int w_;
    bool v2_;
    Mode mode_ = Mode::Array;
    std::uint8_t status_ = 0x80;
    int busyLeft_ = 0;
    bool eraseSwapped_ = false;
    std::uint32_t remaining_ = 0;              // units still expected by the buffer modes
    std::uint32_t pageStart_ = 0;
    std::vector<std::uint8_t> buffer_;         // write buffer or the loaded page
    std::vector<std::uint8_t> loaded_;         // the page-buffer chip's loaded page
    std::uint32_t loadedCount_ = 0;

    enum class JedecState { Idle, Unlocked1, Unlocked2, Program, Setup, Setup1, Setup2 };
    bool jedec_ = false;
    bool bypass_ = false;
    std::uint32_t sector_ = kBlock;
    JedecState jstate_ = JedecState::Idle;
    void JedecWrite(std::uint32_t offset, std::uint32_t value, int width);

    std::uint32_t Offset(std::uint32_t address) const { return address - base_; }
    void Program(std::uint32_t offset, const std::uint8_t* bytes, std::uint32_t n);
    void EraseBlock(std::uint32_t offset);
    std::uint32_t Lanes(std::uint8_t byte, int width) const;
    void Command(std::uint32_t offset, std::uint8_t c, std::uint32_t value, int width);
};

// The on-chip flash of the flash CPUs from address 0: it reads as memory, and only the CPU's own
// routine changes it, through the control registers. In either control register (0xFFFFC8,
// 0xFFFFC9) bit 0x40 enables writing; with 0x01 beside it each write into the array programs
// (clears bits), and setting 0x02 erases at once the block holding the erase address (the long at
// 0xFFFFCC). Any other write into the array is lost, as on the part itself.
class SimOnchipFlash {
public:
    explicit SimOnchipFlash(std::uint32_t size);
    static constexpr std::uint32_t kControl1 = 0xFFFFC8, kControl2 = 0xFFFFC9, kEraseAddress = 0xFFFFCC,
                                   kRegistersEnd = 0xFFFFCF;
    static constexpr std::uint8_t kWriteEnable = 0x40, kProgram = 0x01, kErase = 0x02;

    void Write(std::uint32_t address, std::uint32_t value, int width);
    std::uint32_t Read(std::uint32_t address, int width) const;
    // The erase block of an address: 4 KB blocks up to 0x8000, one of 32 KB, then 64 KB blocks.
    static std::uint32_t BlockStart(std::uint32_t address);
    static std::uint32_t BlockSize(std::uint32_t address);

    std::vector<std::uint8_t> cells;
    int erases = 0;
    std::uint32_t programmedBytes = 0;

private:
    std::uint8_t control_[2] = {};
    std::uint8_t eraseAddress_[4] = {};
};

// The chips on the simulator's bus in attachment order.
std::vector<std::unique_ptr<SimFlashChip>>& SIM_FlashChips();
SimFlashChip* SIM_AttachFlashChip(std::unique_ptr<SimFlashChip> chip);
SimOnchipFlash* SIM_OnchipFlash();   // null until attached
SimOnchipFlash* SIM_AttachOnchipFlash(std::uint32_t size);
// A "SIMFLASH=" line of the adapter's configuration: "<chip> <base> BYTE|WORD|LONG [size [sector]]"
// (256 KB, 64 KB sectors by default; the AM29... and M29F0... chips speak the JEDEC commands), or
// "ONCHIP [size]" (512 KB by default); 1 when the line was one (a chip the model does not know by
// name gets the common layout).
int SIM_FlashConfigLine(const char* line);
void SIM_ResetFlashChipsForTests();
