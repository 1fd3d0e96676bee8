// The CMF flash modules of the PowerPC parts: the host side of their built-in routine, which runs
// on the module's CPU out of its RAM. The routine images themselves are PowerPC code this system
// does not carry yet: the images below are placeholders of the routines' sizes, so that the areas,
// the RAM save, the calibration and the register work around them are in place.
#include "load/flash/cmf.h"

#include <vector>

#include "core/error.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "load/flash/flash_target.h"
#include "win/msgline.h"

namespace {

// Placeholders of the two routines (version words below 0x3030 and from 0x3030 on).
constexpr std::uint32_t kRoutineA = 1332, kRoutineB = 3068;
constexpr std::uint32_t kNewerVersion = 0x3030;
constexpr std::uint32_t kSaveA = 0x558, kSaveB = 0xC20;

// The module's words.
constexpr std::uint32_t kConfigWord = 0x9F8, kUnprotectWord = 0x8C0, kUnprotectAll = 0x04000000;
constexpr std::uint32_t kConfigWritten = 0x800;
constexpr std::uint32_t kDataOffset = 0x3FD800, kCodeOffset = 0x3FE820, kBuffer = 4096;
constexpr std::uint32_t kControlOffset = 8, kControlKeep = 0xC480FFFF, kControlEraseBit = 4, kAllBlocks = 0xFF00;
constexpr std::uint32_t kShortestMs = 85, kLongestMs = 535;

struct CmfState {
    std::uint32_t base = 0, version = 0;
    bool calibrated = false;
    CmfTiming timing{};
    std::vector<std::uint8_t> ramSave;
    AddressValue ramAt{0, 0};
};
CmfState g_c;

AddressValue D(std::uint32_t offset) { return AddressValue{offset, ACCESS_D}; }

std::uint32_t ReadLong(std::uint32_t at) {
    std::uint32_t v = 0;
    if (EMU_ReadLong(D(at), &v) != 1) EMU_RaiseError();
    return v;
}
void WriteLong(std::uint32_t at, std::uint32_t v) {
    if (EMU_WriteLong(D(at), &v) != 1) EMU_RaiseError();
}

std::uint32_t Control(const FlashSector* s) { return s->parameter[0] + kControlOffset; }

// The control word with a timing: a program timing clears the erase bit, an erase timing sets it.
void SetTiming(const FlashSector* s, std::uint32_t timing, bool erase) {
    const std::uint32_t ctl = (ReadLong(Control(s)) & kControlKeep) | timing;
    WriteLong(Control(s), erase ? ctl | kControlEraseBit : ctl & ~kControlEraseBit);
}

// The timing, the version read anew and every block selected.
void SelectAll(const FlashSector* s, std::uint32_t timing, bool erase) {
    SetTiming(s, timing, erase);
    g_c.version = ReadLong(kConfigWord) >> 16;
    WriteLong(Control(s), ReadLong(Control(s)) | kAllBlocks);
}

void LoadRoutine() {
    const bool newer = g_c.version >= kNewerVersion;
    AddressValue code{0, 0};
    std::uint32_t size = 0;
    FLASH_TargetCodeArea(&code, &size);
    const AddressValue data = FLASH_TargetDataArea();
    if (g_c.ramSave.empty()) {
        g_c.ramAt = data;
        g_c.ramSave.resize(kBuffer + (newer ? kSaveB : kSaveA));
        const int status = EMU_ReadMemoryBlock(data, static_cast<std::uint32_t>(g_c.ramSave.size()), 4, g_c.ramSave.data());
        if (status != 1) {
            EMU_SetError(status);
            EMU_RaiseError();
        }
    }
    const std::vector<std::uint8_t> image(newer ? kRoutineB : kRoutineA, 0);
    EMU_WriteMemoryChecked(code, static_cast<std::uint32_t>(image.size()), 2, image.data(), 0);
    const std::uint32_t zero[40] = {};
    const int status = LINK_WriteRegisterSet(0, zero);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
}

void Calibrate(FlashSector* s) {
    EMU_CompleteOrRaise(FLASH_TargetProgram(s, s->start, nullptr, kBuffer, 1, 0));
    std::uint32_t t = FLASH_TargetElapsed();
    if (t < kShortestMs || t > kLongestMs) {
        WIN_ShowMessageKey("#emu_errfltim");
        t = t < kShortestMs ? kShortestMs : kLongestMs;
    }
    g_c.timing = FLASH_CmfTimingFor(g_c.version, t, g_c.timing.q);
    g_c.calibrated = true;
}

}  // namespace

CmfTiming FLASH_CmfTimingFor(std::uint32_t version, std::uint32_t t, std::uint32_t q) {
    auto f = [](std::uint32_t x) { return ((((x + 5) / 10) - 1) & 0x7F) << 16; };
    // A division by 384, 192 or 96 is two thirds of the value shifted by 8, 7 or 6.
    auto div = [](std::uint32_t x, std::uint32_t d) {
        switch (d) {
        case 384: return x * 2 / 3 >> 8;
        case 192: return x * 2 / 3 >> 7;
        case 96: return x * 2 / 3 >> 6;
        default: return x / d;
        }
    };
    struct Step {
        std::uint32_t below, base, divisor, eraseBase, eraseNumerator;
    };
    static const Step kOldest[] = {{111, 0x28000000, 512, 0x28000000, 0},
                                   {167, 0x20000000, 384, 0x20000000, 0},
                                   {222, 0x18000000, 256, 0x18000000, 0},
                                   {333, 0x10000000, 192, 0x10000000, 0},
                                   {0, 0x08000000, 128, 0x08000000, 0}};
    static const Step kMiddle[] = {{111, 0x29000000, 256, 0x2B000000, 0x9503},
                                   {167, 0x21000000, 192, 0x23000000, 0xC6AF},
                                   {222, 0x19000000, 128, 0x1B000000, 0x12A06},
                                   {333, 0x11000000, 96, 0x13000000, 0x18D5D},
                                   {0, 0x09000000, 64, 0x0B000000, 0x2540C}};
    static const Step kNewest[] = {{111, 0x29000000, 256, 0x2B000000, 0xEE7},
                                   {167, 0x21000000, 192, 0x23000000, 0x13DE},
                                   {222, 0x19000000, 128, 0x1B000000, 0x1DCD},
                                   {333, 0x11000000, 96, 0x13000000, 0x27BD},
                                   {0, 0x09000000, 64, 0x0B000000, 0x3B9B}};
    const bool oldest = version == 0x400;
    const bool middle = version == 0x3010 || version == 0x3020 || version == 0x3021;
    const Step* steps = oldest ? kOldest : middle ? kMiddle : kNewest;
    const std::uint32_t k = oldest ? 0x7D000 : middle ? 0xFA000 : 0x9C4000;
    const std::uint32_t n = k / t;
    const Step* s = steps;
    while (s->below && t >= s->below) ++s;
    CmfTiming timing{s->base | f(div(n, s->divisor)), s->eraseBase | (s->eraseNumerator ? f(s->eraseNumerator / t) : 0), q};
    if (!oldest && !middle) timing.q = s->base | f(div(0x1E8480 / t, s->divisor));
    return timing;
}

void FLASH_CmfBegin(FlashSector* s, int mode, std::uint32_t flags) {
    const std::uint32_t v = ReadLong(kConfigWord);
    g_c.base = ((v >> 1) & 7) << 22;
    g_c.version = v >> 16;
    WriteLong(kConfigWord, v | kConfigWritten);
    if (flags & FLASH_BEGIN_AUTO) return;
    WriteLong(kUnprotectWord, kUnprotectAll);
    WriteLong(s->parameter[0], ReadLong(s->parameter[0]) & ~0xFFu);
    if (!FLASH_TargetExplicit())
        FLASH_TargetSetAreas(D(g_c.base + kCodeOffset), D(g_c.base + kDataOffset), kBuffer);
    if (!FLASH_TargetRegisterSave()) {
        FLASH_TargetBegin(s, mode, flags);
        LoadRoutine();
    }
    if (!g_c.calibrated) Calibrate(s);
    SetTiming(s, g_c.timing.p, false);
}

LinkMessage* FLASH_CmfProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                              int, std::uint32_t) {
    SelectAll(s, g_c.timing.p, false);
    const std::uint32_t width = g_c.version < kNewerVersion ? g_c.version : g_c.timing.q;
    if (LinkMessage* m = FLASH_TargetProgramPieces(s, address, data, length, static_cast<int>(width), s->parameter[0]))
        return m;
    const std::uint8_t zero = 0;
    if (EMU_WriteByte(D(Control(s) + 2), &zero) != 1) EMU_RaiseError();
    return nullptr;
}

void FLASH_CmfErase(FlashSector* s, AddressValue, std::uint32_t, int, std::uint32_t flags) {
    FLASH_CmfBegin(s, 0, 0);
    SelectAll(s, g_c.timing.e, true);
    const std::uint32_t result =
        FLASH_TargetCommand(s, s->start, s->size, static_cast<int>(g_c.version), s->parameter[0], FLASH_CMD_ERASE);
    if (!FLASH_Updating()) FLASH_CmfEnd(s, -1, flags);
    if (result != 0) CBF_RaiseError("#emu_errflera");
}

void FLASH_CmfEnd(FlashSector* s, int mode, std::uint32_t flags) {
    WriteLong(s->parameter[0], ReadLong(s->parameter[0]) | 0xFFu);
    WriteLong(Control(s), ReadLong(Control(s)) & 0xFFFF00FFu);
    if (!FLASH_TargetRegisterSave()) return;
    FLASH_TargetEnd(s, mode, flags);
    if (!g_c.ramSave.empty()) {
        EMU_WriteMemoryChecked(g_c.ramAt, static_cast<std::uint32_t>(g_c.ramSave.size()), 4, g_c.ramSave.data(), 0);
        g_c.ramSave.clear();
    }
}

void FLASH_CmfResetForTests() { g_c = CmfState{}; }
