// The on-chip flash of the H8S parts, programmed by the built-in routine in the CPU's internal RAM:
// its fixed layout there, the save of that RAM, the calibration of the routine's delay loop and the
// operations of the FZTAT row.
#include "load/flash/fztat.h"

#include <vector>

#include "core/error.h"
#include "debug/access.h"
#include "debug/runtime.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "load/flash/flash_target.h"

namespace {

constexpr std::uint8_t kRoutine[] = {
#include "load/flash/fztat/fztat_image.inc"
};
static_assert(sizeof kRoutine <= 2526, "the routine must end below its stack");

// Internal RAM: block, 4 KB of data, the delay counts, the routine and the stack below 0xFFFADC.
constexpr AddressValue kBlock{0xFFDC00, ACCESS_D}, kCode{0xFFF000, ACCESS_D}, kCounts{0xFFEC20, ACCESS_D};
constexpr std::uint32_t kBuffer = 4096, kSaved = kBuffer + 3806;
constexpr std::uint32_t kStackTop = (kBlock.offset + kSaved) & ~3u;
constexpr std::uint32_t kCcrMasked = 0xF0;
// The calibration call: the delay loop turned 50,000 times, timed by the run-time counter.
constexpr std::uint32_t kCalibrationTurns = 50000, kCalibrationLength = 4096;
constexpr std::int64_t kRunTimePerMicrosecond = 12800;
constexpr std::uint32_t kFastest = 1000, kSlowest = 200000;
constexpr std::uint32_t kDelays[FLASH_FZTAT_DELAYS] = {1, 50, 9, 27, 180, 5, 5, 4, 2, 2, 100, 100, 9000, 10, 10, 20, 4};

std::vector<std::uint8_t> g_ramSave;
std::int64_t (*g_reading)() = EMU_RunTimeElapsed;

void RaiseStatus(int status) {
    EMU_SetError(status);
    EMU_RaiseError();
}

// Byte accesses, the first 4 KB and then the rest.
void SaveRam() {
    g_ramSave.resize(kSaved);
    for (std::uint32_t done = 0; done < kSaved; done += kBuffer) {
        const std::uint32_t n = std::min(kBuffer, kSaved - done);
        const int status =
            EMU_ReadMemoryBlock(AddressValue{kBlock.offset + done, kBlock.access}, n, 1, g_ramSave.data() + done);
        if (status != 1) RaiseStatus(status);
    }
}
void RestoreRam() {
    for (std::uint32_t done = 0; done < kSaved; done += kBuffer)
        EMU_WriteMemoryChecked(AddressValue{kBlock.offset + done, kBlock.access}, std::min(kBuffer, kSaved - done), 1,
                               g_ramSave.data() + done, 0);
    g_ramSave.clear();
}

void LoadRoutine() {
    std::vector<std::uint8_t> image(kRoutine, kRoutine + sizeof kRoutine);
    const CpuProperties& cpu = EMU_CpuProperties();
    for (std::size_t i = 0; i < 4; ++i) image[image.size() - 4 + i] = cpu.breakOpcode[i % 2];
    EMU_CompleteOrRaise(EMU_WriteMemoryRaw(kCode, static_cast<std::uint32_t>(image.size()), 1, image.data()));
    std::uint32_t set[40] = {};
    set[REG_ER0 + 7] = set[REG_SP] = kStackTop;
    set[REG_CCR] = kCcrMasked;
    const int status = LINK_WriteRegisterSet(0, set);
    if (status != 1) RaiseStatus(status);
}

void Calibrate(FlashSector* s) {
    EMU_CompleteOrRaise(FLASH_TargetProgram(s, AddressValue{kCounts.offset, kCounts.access}, nullptr,
                                            kCalibrationLength, static_cast<int>(kCalibrationTurns), s->parameter[0]));
    const std::uint32_t t = FLASH_FztatCalibration(g_reading());
    std::uint8_t bytes[4 * FLASH_FZTAT_DELAYS];
    const std::vector<std::uint32_t> counts = FLASH_FztatCounts(t);
    for (std::size_t i = 0; i < counts.size(); ++i)
        for (int k = 0; k < 4; ++k) bytes[4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(counts[i] >> (24 - 8 * k));
    EMU_CompleteOrRaise(EMU_WriteMemoryRaw(kCounts, sizeof bytes, 4, bytes));
}

}  // namespace

std::uint32_t FLASH_FztatCalibration(std::int64_t reading) {
    const std::int64_t t = -(reading / kRunTimePerMicrosecond);
    if (t <= kFastest || t >= kSlowest) {
        FLASH_CalibrationWord() = 0;
        CBF_RaiseError("#emu_errfltim");
    }
    FLASH_CalibrationWord() = static_cast<std::uint32_t>(t);
    return static_cast<std::uint32_t>(t);
}

std::vector<std::uint32_t> FLASH_FztatCounts(std::uint32_t t) {
    std::vector<std::uint32_t> counts;
    for (std::uint32_t d : kDelays) counts.push_back((d * kCalibrationTurns + t / 2) / t);
    return counts;
}

void FLASH_FztatBegin(FlashSector* s, int mode, std::uint32_t flags) {
    if (!EMU_CpuProperties().flashDevice) CBF_RaiseError("#emu_noflash");
    if ((flags & FLASH_BEGIN_AUTO) || FLASH_TargetRegisterSave()) return;
    const FlashFixedAreas areas(kCode, kBlock, kBuffer);
    FLASH_TargetBegin(s, mode, flags);
    if (g_ramSave.empty()) SaveRam();
    LoadRoutine();
    Calibrate(s);
}

void FLASH_FztatEnd(FlashSector* s, int mode, std::uint32_t flags) {
    if (!FLASH_TargetRegisterSave()) return;
    FLASH_TargetEnd(s, mode, flags);
    if (!g_ramSave.empty()) RestoreRam();
}

LinkMessage* FLASH_FztatProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                                int width, std::uint32_t) {
    const FlashFixedAreas areas(kCode, kBlock, kBuffer);
    return FLASH_TargetProgramPieces(s, address, data, length, width, s->parameter[0]);
}

void FLASH_FztatErase(FlashSector* s, AddressValue start, std::uint32_t length, int, std::uint32_t flags) {
    const FlashFixedAreas areas(kCode, kBlock, kBuffer);
    FLASH_FztatBegin(s, 0, 0);
    length = std::min(length, s->end.offset - start.offset + 1);
    const std::uint32_t result = FLASH_TargetCommand(s, start, length, 0, s->parameter[0], FLASH_CMD_ERASE);
    if (!FLASH_Updating()) FLASH_FztatEnd(s, -1, flags);
    if (result != 0) CBF_RaiseError("#emu_errflera");
}

void FLASH_SetRunTimeReadingForTests(std::int64_t (*reading)()) { g_reading = reading ? reading : EMU_RunTimeElapsed; }

void FLASH_FztatReset() { g_ramSave.clear(); }
