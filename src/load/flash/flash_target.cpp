// The target-resident flash routine: FLASH.TARGET, the parameter-block protocol and the save and
// restore of the RAM the routine occupies.
#include "load/flash/flash_target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/go.h"
#include "debug/regcmds.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "load/load.h"

namespace {

// Parameter block: eight big-endian 32-bit words at the data address.
enum : std::uint32_t {
    kUnitStart = 0,
    kBusWidth = 4,
    kWidth = 8,
    kParameter = 12,
    kAddress = 16,
    kLength = 20,
    kExtra = 24,
    kResult = 28,
    kBlockSize = 32,
};
constexpr std::uint32_t kChunk = 4096;
constexpr std::uint32_t kDefaultBuffer = 4096, kMaxBuffer = 0x4000, kLargestBufferArg = 0x100000, kSmallestBuffer = 16;
constexpr std::uint32_t kStackArea = 256, kTrapArea = 16;
// The data save covers block, buffer and stack: buffer + 291 rounded down to whole words.
constexpr std::uint32_t kDataSaveExtra = 291;
constexpr std::uint32_t kProgramWaitMs = 60000, kLockWaitMs = 10000, kCommandWaitMs = 240000, kPollMs = 100;
// Flash routines start without running the FLASH update; kind 8 also installs no breakpoints.
constexpr RunRequest kStartRoutine = EMU_RunRequest(RunKind::Routine);
constexpr RunRequest kStartRoutineInUpdate = EMU_RunRequest(RunKind::RoutineInUpdate);
// The results with which a routine declines a bulk erase.
constexpr std::uint32_t kBulkRefusals[] = {5, 0x8D, 0x141};

struct TargetSettings {
    AddressValue code{0, 0}, data{0, 0};
    bool codeSet = false, dataSet = false;
    std::uint32_t codeSize = 0, bufferSize = 0;
    std::vector<std::uint8_t> image;   // padded to its rounded length
    bool managed = false, explicitAreas = false;
    std::vector<std::uint8_t> codeSave, dataSave;
    std::uint32_t savedCount = 0;
    bool registerSave = false;
    std::uint32_t elapsed = 0;
    bool bulkNote = false;
    std::uint32_t calibration = 0;
};
TargetSettings g_t;

std::uint32_t Buffer() { return g_t.bufferSize ? g_t.bufferSize : kDefaultBuffer; }
std::uint32_t Round8(std::uint32_t n) { return (n + 7) & ~7u; }
AddressValue Plus(AddressValue a, std::uint32_t n) { return AddressValue{a.offset + n, a.access}; }

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Whole areas in chunks of 4 KB with 4-byte accesses; a failure raises.
void ReadArea(AddressValue a, std::uint32_t n, std::uint8_t* out) {
    for (std::uint32_t done = 0; done < n; done += kChunk)
        EMU_CompleteOrRaise(EMU_ReadMemoryRaw(Plus(a, done), std::min(kChunk, n - done), 4, out + done));
}
void WriteArea(AddressValue a, std::uint32_t n, const std::uint8_t* in) {
    for (std::uint32_t done = 0; done < n; done += kChunk)
        EMU_CompleteOrRaise(EMU_WriteMemoryRaw(Plus(a, done), std::min(kChunk, n - done), 4, in + done));
}

// A write of the RAM the host saved, when the pass is being abandoned: its own failure must not
// hide the one that ended the pass.
void PutBackQuietly(AddressValue a, const std::vector<std::uint8_t>& save, std::uint32_t n) {
    for (std::uint32_t done = 0; done < n; done += kChunk)
        EMU_WriteMemoryRaw(Plus(a, done), std::min(kChunk, n - done), 4, save.data() + done);
}

struct Block {
    std::uint8_t bytes[kBlockSize] = {};
    void Set(std::uint32_t offset, std::uint32_t v) { Put32(bytes + offset, v); }
};

// Every call needs the areas that FLASH.TARGET (or an on-chip routine) set.
void RequireAreas() {
    if (!g_t.codeSet && !g_t.dataSet) CBF_RaiseError("#flash_notset");
}

Block Fill(FlashSector* s, AddressValue address, std::uint32_t length, int width, std::uint32_t parameter,
           std::uint32_t extra, std::uint32_t command) {
    RequireAreas();
    Block b;
    b.Set(kUnitStart, FLASH_GetUnitStart(s));
    b.Set(kBusWidth, s->busWidth);
    b.Set(kWidth, static_cast<std::uint32_t>(width));
    b.Set(kParameter, parameter);
    b.Set(kAddress, address.offset);
    b.Set(kLength, length);
    b.Set(kExtra, extra);
    b.Set(kResult, command);
    return b;
}

void LoadRegistersAndStart() {
    if (g_t.managed) EMU_LoadCallRegisters();
    else LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, g_t.code.offset, 0);
    EMU_StartTarget(FLASH_Updating() ? kStartRoutineInUpdate : kStartRoutine);
}

LinkMessage* ReadWord(std::uint32_t offset, std::uint32_t* out) {
    std::uint8_t b[4];
    if (LinkMessage* m = EMU_ReadMemoryRaw(Plus(g_t.data, offset), 4, 4, b)) return m;
    *out = Get32(b);
    return nullptr;
}
std::uint32_t ReadWordOrRaise(std::uint32_t offset) {
    std::uint32_t v = 0;
    EMU_CompleteOrRaise(ReadWord(offset, &v));
    return v;
}

// Runs a call whose block is written: the failed reply at the routine's address, or null.
LinkMessage* RunAndCheck(AddressValue address, std::uint32_t command, std::uint32_t waitMs) {
    const std::uint32_t begin = HOST_GetTickCount();
    LoadRegistersAndStart();
    if (EMU_WaitForStop(waitMs)) return FLASH_FailReply(address, 20);
    g_t.elapsed = HOST_GetTickCount() - begin;
    std::uint32_t result = 0, failedAt = 0;
    if (LinkMessage* m = ReadWord(kResult, &result)) return m;
    if (result == command) CBF_RaiseError("#emu_errflstop");
    if (result == 0) return nullptr;
    if (LinkMessage* m = ReadWord(kAddress, &failedAt)) return m;
    return FLASH_FailReply(AddressValue{failedAt, address.access}, 20);
}

}  // namespace

bool& FLASH_BulkNote() { return g_t.bulkNote; }
std::uint32_t& FLASH_CalibrationWord() { return g_t.calibration; }
std::uint32_t FLASH_TargetElapsed() { return g_t.elapsed; }
bool FLASH_TargetExplicit() { return g_t.explicitAreas; }
bool FLASH_TargetRegisterSave() { return g_t.registerSave; }

bool FLASH_TargetCodeArea(AddressValue* start, std::uint32_t* size) {
    if (!g_t.codeSet || !g_t.codeSize) return false;
    *start = g_t.code;
    *size = g_t.codeSize;
    return true;
}

AddressValue FLASH_TargetDataArea() { return g_t.data; }

void FLASH_TargetSetAreas(AddressValue code, AddressValue data, std::uint32_t bufferSize) {
    g_t.code = code;
    g_t.data = data;
    g_t.codeSet = g_t.dataSet = true;
    g_t.bufferSize = bufferSize;
    g_t.managed = false;   // the caller keeps the RAM and loads the routine itself
}

FlashFixedAreas::FlashFixedAreas(AddressValue code, AddressValue data, std::uint32_t bufferSize)
    : code_(g_t.code), data_(g_t.data), codeSet_(g_t.codeSet), dataSet_(g_t.dataSet), managed_(g_t.managed),
      bufferSize_(g_t.bufferSize) {
    FLASH_TargetSetAreas(code, data, bufferSize);
}

FlashFixedAreas::~FlashFixedAreas() {
    g_t.code = code_;
    g_t.data = data_;
    g_t.codeSet = codeSet_;
    g_t.dataSet = dataSet_;
    g_t.managed = managed_;
    g_t.bufferSize = bufferSize_;
}

// ---- Preparation and restore --------------------------------------------------------------------

void FLASH_TargetPrepare() {
    if (!g_t.managed || g_t.savedCount) return;
    g_t.codeSave.resize(g_t.codeSize);
    ReadArea(g_t.code, g_t.codeSize, g_t.codeSave.data());
    const std::uint32_t saveCount = (Buffer() + kDataSaveExtra) & ~3u;
    bool dataSaved = false;
    // Everything written from here on is undone when a later step fails, so that a failed
    // preparation leaves the user's RAM as it found it.
    try {
        if (!g_t.image.empty()) WriteArea(g_t.code, static_cast<std::uint32_t>(g_t.image.size()), g_t.image.data());
        const CpuProperties& cpu = EMU_CpuProperties();
        std::uint8_t trap[4];
        for (int i = 0; i < 4; ++i) trap[i] = cpu.breakOpcode[i % 2];
        WriteArea(Plus(g_t.code, g_t.codeSize - kTrapArea), 4, trap);
        g_t.dataSave.resize(saveCount);
        ReadArea(g_t.data, saveCount, g_t.dataSave.data());
        dataSaved = true;
        EMU_BeginTargetCall(TargetCall{g_t.code.offset, g_t.code.offset + g_t.codeSize - kTrapArea, g_t.data.offset,
                                       Buffer(), kStackArea});
    } catch (...) {
        PutBackQuietly(g_t.code, g_t.codeSave, g_t.codeSize);
        if (dataSaved) PutBackQuietly(g_t.data, g_t.dataSave, saveCount);
        throw;
    }
    g_t.savedCount = saveCount;
}

void FLASH_TargetRestore() {
    if (!g_t.managed || !g_t.savedCount) return;
    const std::uint32_t count = g_t.savedCount;
    g_t.savedCount = 0;
    WriteArea(g_t.code, g_t.codeSize, g_t.codeSave.data());
    WriteArea(g_t.data, count, g_t.dataSave.data());
    EMU_EndTargetCall();
}

// ---- FLASH.TARGET --------------------------------------------------------------------------------

namespace {

struct Range {
    AddressValue start{0, 0};
    std::uint32_t size = 0;
    bool given = false;
};

// A routine's file, also one that is missing (the file layer then tells so when it is read).
bool FileNext() {
    if (LOAD_NextArgumentIsFile()) return true;
    const char* p = CBF_Cursor();
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\n') ++end;
    static const char kExtension[] = ".bnk";
    const std::size_t n = sizeof kExtension - 1;
    return static_cast<std::size_t>(end - p) > n && std::strncmp(end - n, kExtension, n) == 0;
}

// An address range argument, or nothing (the cursor stays) when the next argument is something else.
Range TryRange() {
    Range r;
    if (FileNext()) return r;
    const char* at = CBF_Cursor();
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRRANGE | PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER |
                                                CBF_ARG_EMPTY | CBF_ARG_SIMPLE);
    if (type != PAR_BIT_ADDRRANGE) {
        CBF_SetCursor(at);
        return r;
    }
    const ExprValue& v = CBF_Result();
    r.start = AddressValue{static_cast<std::uint32_t>(v.value.adrr.elemente[0].address), v.value.adrr.elemente[0].access};
    r.size = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address - r.start.offset + 1) & ~7u;
    r.given = true;
    return r;
}

// An address (or a plain number) argument; false for an empty one or a file name.
bool TryAddress(AddressValue* out) {
    if (FileNext()) return false;
    const std::uint32_t type =
        CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER | CBF_ARG_EMPTY | CBF_ARG_SIMPLE);
    if (type == PAR_BIT_EMPTY) return false;
    const ExprValue& v = CBF_Result();
    if (type == PAR_BIT_ADDRESS) *out = AddressValue{static_cast<std::uint32_t>(v.value.adr.address), v.value.adr.access};
    else *out = AddressValue{static_cast<std::uint32_t>(v.value.u), 0};
    return true;
}

const CommandEntry kBufferPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int FLASH_CmdTarget(CommandValue) {
    Range codeRange = TryRange(), dataRange;
    AddressValue code = g_t.code, data = g_t.data;
    bool codeSet = g_t.codeSet, dataSet = g_t.dataSet;
    bool explicitAreas = g_t.explicitAreas;
    std::uint32_t bufferArg = 0;
    if (codeRange.given) {
        dataRange = TryRange();
        explicitAreas = codeSet = true;
        code = codeRange.start;
        if (dataRange.given) data = dataRange.start, dataSet = true;
    } else {
        if (TryAddress(&code)) explicitAreas = codeSet = true;
        if (TryAddress(&data)) explicitAreas = dataSet = true;
        if (!FileNext()) {
            const char* at = CBF_Cursor();
            if (CBF_ReadNumberArg(kBufferPrompt) != PAR_BIT_EMPTY) {
                const std::uint64_t v = CBF_Result().value.u;
                if (v < kSmallestBuffer || v > kLargestBufferArg) {
                    CBF_SetCursor(at);
                    CBF_RaiseError(v < kSmallestBuffer ? "##cbf_valtoosmall" : "##cbf_valtoolarge");
                }
                bufferArg = static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxBuffer));
            }
        }
    }
    char name[256] = {};
    CBF_ReadFileArg(name, 12 | CBF_FILE_OPTIONAL);
    if (!CBF_EndOfArguments() || !CBF_ExecuteMode()) return 0;

    FLASH_TargetRestore();
    g_t.codeSave.clear();
    g_t.dataSave.clear();
    g_t.bufferSize = 0;
    std::uint8_t* file = nullptr;
    const std::uint32_t fileSize = name[0] ? LOAD_ReadFileToBuffer(name, &file) : 0;
    g_t.image.assign(file, file + (file ? Round8(fileSize) : 0));
    std::free(file);
    std::uint32_t codeSize = g_t.image.empty() ? g_t.codeSize : Round8(fileSize) + kTrapArea;
    std::uint32_t dataSize = dataRange.size;
    g_t.managed = codeRange.given || !g_t.image.empty();
    if (g_t.managed) {
        if (codeRange.given && g_t.image.empty()) codeSize = codeRange.size;
        if (codeRange.given && !dataRange.given) {
            data = Plus(code, codeSize);
            dataSet = true;
            dataSize = codeRange.size - std::min(codeRange.size, codeSize);
        }
    }
    if (codeRange.given) {
        // A data area without room for the block, a word of buffer and the stack cannot be used.
        if (dataSize < kStackArea + kBlockSize + kSmallestBuffer) CBF_RaiseError("##cbf_valtoosmall");
        bufferArg = std::min(dataSize - kStackArea - kBlockSize, kMaxBuffer);
    }
    if (dataSet) EMU_ApplyDataClass(&data);
    if (codeSet) EMU_ApplyProgramClass(&code);
    g_t.code = code;
    g_t.data = data;
    g_t.codeSet = codeSet;
    g_t.dataSet = dataSet;
    g_t.codeSize = codeSize;
    g_t.bufferSize = bufferArg;
    g_t.explicitAreas = explicitAreas;
    return 0;
}

// ---- The TARGET row -----------------------------------------------------------------------------

void FLASH_TargetBegin(FlashSector*, int, std::uint32_t) {
    RequireAreas();
    if (g_t.registerSave) return;
    EMU_CopyRegistersToSpare();
    g_t.registerSave = true;
}

void FLASH_TargetEnd(FlashSector*, int, std::uint32_t) {
    if (g_t.registerSave) {
        EMU_SwapRegisterSets();
        g_t.registerSave = false;
    }
    FLASH_SetMode(0);
}

LinkMessage* FLASH_TargetProgram(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                 std::uint32_t length, int width, std::uint32_t parameter) {
    const std::uint32_t command = data ? FLASH_CMD_PROGRAM : FLASH_CMD_PROGRAM_EMPTY;
    Block b = Fill(s, address, length, width, parameter, data ? g_t.calibration : 0, command);
    if (LinkMessage* m = EMU_WriteMemoryRaw(g_t.data, kBlockSize, 4, b.bytes)) return m;
    if (data) {
        std::vector<std::uint8_t> padded(data, data + length);
        padded.resize((length + 3) & ~3u, 0xFF);
        if (LinkMessage* m =
                EMU_WriteMemoryRaw(Plus(g_t.data, kBlockSize), static_cast<std::uint32_t>(padded.size()), 4, padded.data()))
            return m;
    }
    return RunAndCheck(address, command, kProgramWaitMs);
}

LinkMessage* FLASH_TargetProgramPieces(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                       std::uint32_t length, int width, std::uint32_t parameter) {
    // A piece longer than the routine's buffer goes in calls of the buffer's size.
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min(Buffer(), length - done);
        if (LinkMessage* m = FLASH_TargetProgram(s, Plus(address, done), data + done, n, width, parameter)) return m;
        done += n;
    }
    return nullptr;
}

LinkMessage* FLASH_TargetProgramOp(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                   std::uint32_t length, int width, std::uint32_t) {
    return FLASH_TargetProgramPieces(s, address, data, length, width, 0);
}

std::uint32_t FLASH_TargetCommand(FlashSector* s, AddressValue address, std::uint32_t length, int width,
                                  std::uint32_t parameter, std::uint32_t command) {
    Block b = Fill(s, address, length, width, parameter, s->parameter[0], command);
    EMU_CompleteOrRaise(EMU_WriteMemoryRaw(g_t.data, kBlockSize, 4, b.bytes));
    LoadRegistersAndStart();
    const std::uint32_t begin = HOST_GetTickCount();
    while (EMU_WaitForStop(kPollMs))
        if (HOST_GetTickCount() - begin > kCommandWaitMs || HOST_CheckBreak(0)) CBF_RaiseError("#emu_errflera");
    ReadWordOrRaise(kAddress);
    const std::uint32_t result = ReadWordOrRaise(kResult);
    if (result == command && !(s->deviceType == 0 && command == FLASH_CMD_BULK)) CBF_RaiseError("#emu_errflstop");
    return result;
}

void FLASH_TargetErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags) {
    const std::uint32_t command = (flags & 0x40000) ? FLASH_CMD_BULK : FLASH_CMD_ERASE;
    const std::uint32_t result = FLASH_TargetCommand(s, start, length, width, 0, command);
    if (command == FLASH_CMD_BULK && std::find(std::begin(kBulkRefusals), std::end(kBulkRefusals), result) !=
                                         std::end(kBulkRefusals)) {
        g_t.bulkNote = true;
        return;
    }
    if (result != 0) CBF_RaiseError("#emu_errflera");
}

LinkMessage* FLASH_TargetLock(FlashSector* s, AddressValue address, int width, std::uint32_t, int lock) {
    const std::uint32_t command = lock ? FLASH_CMD_LOCK : FLASH_CMD_UNLOCK;
    Block b = Fill(s, address, 0, width, 0, g_t.calibration, command);
    EMU_CompleteOrRaise(EMU_WriteMemoryRaw(g_t.data, kBlockSize, 4, b.bytes));
    return RunAndCheck(address, command, kLockWaitMs);
}

void FLASH_TargetReset() { g_t = TargetSettings{}; }
