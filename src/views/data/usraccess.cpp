// Data.USRACCESS and the service of USR: accesses by a target routine: per chunk of the buffer
// size a request block, a run of the routine (a target call with its own stack, or a start at
// its address) and the answer read back. The routine's return lands on a break pattern at the
// bottom of its stack area, which neither the request block nor the data of a chunk can cover.
#include "views/data/usraccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/access.h"
#include "debug/go.h"
#include "debug/regcmds.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "load/load.h"
#include "sym/sym.h"

namespace {

enum State : int { kOff = 0, kReady = 1, kDisabled = 2 };
constexpr std::uint32_t kBlockSize = 32;
constexpr std::uint32_t kWidthWord = 4, kWidthCopy = 8, kAddressWord = 16, kLengthWord = 20, kCommandWord = 28;
constexpr std::uint32_t kReadRequest = 5, kWriteRequest = 6;
constexpr std::uint32_t kStack = 256;
constexpr std::uint32_t kDefaultBuffer = 4096, kLeastBuffer = 16, kMostBuffer = 16384, kMostRoutine = 4096;
constexpr std::uint32_t kWaitMs = 10000;
constexpr RunRequest kRoutineStart = EMU_RunRequest(RunKind::Routine);   // a routine the debugger calls
constexpr int kStatusOk = 1, kStatusRunning = 2, kStatusNotRunning = 3, kStatusNoAccess = 28, kStatusDisabled = 121;
constexpr int kBnkExtension = 12;

struct UsrAccess {
    int state = kOff;
    AddressValue code{0, 0}, data{0, 0};
    std::uint32_t dataSize = 0;
    std::uint32_t buffer = kDefaultBuffer;
    int callMode = 0;
    std::vector<std::uint8_t> routine;
    bool routineWritten = false;
    int runs = 0;
};
UsrAccess g_usr;

const CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kSizePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr}, kEnd};

void PutBe32(std::uint8_t* b, std::uint32_t v) {
    b[0] = static_cast<std::uint8_t>(v >> 24);
    b[1] = static_cast<std::uint8_t>(v >> 16);
    b[2] = static_cast<std::uint8_t>(v >> 8);
    b[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t Be32(const std::uint8_t* b) {
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

LinkMessage* Answer(AddressValue a, std::uint32_t length, int width, int status, std::uint8_t detail = 0) {
    LinkMessage* m = LINK_GetStaticMessage();
    m->bytes[LM_COMMAND] = 0;
    m->bytes[LM_STATUS] = static_cast<std::uint8_t>(status);
    m->bytes[LM_DETAIL] = detail;
    LINK_Put32(m, LM_ADDRESS, a.offset);
    LINK_Put32(m, LM_ACCESS, a.access);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_WIDTH, static_cast<std::uint32_t>(width));
    return m;
}

std::uint32_t Trap() { return g_usr.data.offset + g_usr.dataSize - kStack; }

// Writes the routine file (once) and the return trap before a run.
int Prepare() {
    if (!g_usr.routine.empty() && !g_usr.routineWritten) {
        const int s = LINK_WriteMemoryDirect(g_usr.code.offset, g_usr.code.access,
                                             static_cast<std::uint32_t>(g_usr.routine.size()), 4, g_usr.routine.data());
        if (s != kStatusOk) return s;
        g_usr.routineWritten = true;
    }
    if (g_usr.callMode != 1) return kStatusOk;
    std::uint8_t trap[4] = {};
    std::memcpy(trap, EMU_CpuProperties().breakOpcode, 2);
    return LINK_WriteMemoryDirect(Trap(), g_usr.data.access, 4, 4, trap);
}

// One run of the routine over one chunk: the status, the chunk's bytes in `bytes` for a read.
int RunChunk(bool write, AddressValue at, std::uint32_t n, int width, std::uint8_t* bytes, std::uint8_t* detail) {
    const std::uint32_t buffer = g_usr.data.offset, cls = g_usr.data.access;
    const std::uint32_t padded = (n + 3) & ~3u;
    std::vector<std::uint8_t> chunk(padded, 0);
    if (write) {
        // The last word is padded with zeros: nothing beyond the caller's bytes is read.
        std::memcpy(chunk.data(), bytes, n);
        const int s = LINK_WriteMemoryDirect(buffer + kBlockSize, cls, padded, 4, chunk.data());
        if (s != kStatusOk) return s;
    }
    std::uint8_t block[kBlockSize] = {};
    PutBe32(block + kWidthWord, static_cast<std::uint32_t>(width));
    PutBe32(block + kWidthCopy, static_cast<std::uint32_t>(width));
    PutBe32(block + kAddressWord, at.offset);
    PutBe32(block + kLengthWord, n);
    PutBe32(block + kCommandWord, write ? kWriteRequest : kReadRequest);
    int s = LINK_WriteMemoryDirect(buffer, cls, kBlockSize, 4, block);
    if (s != kStatusOk) return s;
    ++g_usr.runs;
    if (g_usr.callMode == 1) {
        EMU_BeginTargetCall(TargetCall{g_usr.code.offset, Trap(), buffer, g_usr.dataSize - kStack, kStack});
    } else {
        LINK_WriteRegisterValue(0, REG_XPC, 0xFFFFFFFFu, g_usr.code.offset);
    }
    EMU_StartTarget(kRoutineStart);
    if (EMU_WaitForStop(kWaitMs) != 0) return kStatusRunning;
    if (g_usr.callMode == 1) EMU_EndTargetCall();
    std::uint8_t word[4];
    if ((s = LINK_ReadMemoryDirect(buffer + kCommandWord, cls, 4, 4, word)) != kStatusOk) return s;
    const std::uint32_t result = Be32(word);
    if (result == kReadRequest || result == kWriteRequest) return kStatusNotRunning;
    if (result != 0) {
        if ((s = LINK_ReadMemoryDirect(buffer + kAddressWord, cls, 4, 4, word)) != kStatusOk) return s;
        *detail = static_cast<std::uint8_t>(Be32(word));
        return kStatusNoAccess;
    }
    if (write) return kStatusOk;
    if ((s = LINK_ReadMemoryDirect(buffer + kBlockSize, cls, padded, 4, chunk.data())) != kStatusOk) return s;
    std::memcpy(bytes, chunk.data(), n);
    return kStatusOk;
}

LinkMessage* Serve(bool write, AddressValue a, std::uint32_t length, int width, const std::uint8_t* data) {
    if (g_usr.state == kOff) return nullptr;
    if (g_usr.state == kDisabled) return Answer(a, length, width, kStatusDisabled);
    g_usr.state = kDisabled;   // until the access has succeeded
    g_usr.runs = 0;
    std::vector<std::uint8_t> bytes(length);
    if (write) std::memcpy(bytes.data(), data, length);
    int s = Prepare();
    std::uint8_t detail = 0;
    for (std::uint32_t done = 0; s == kStatusOk && done < length;) {
        const std::uint32_t n = std::min(g_usr.buffer, length - done);
        s = RunChunk(write, AddressValue{a.offset + done, a.access}, n, width, bytes.data() + done, &detail);
        done += n;
    }
    LinkMessage* m = Answer(a, length, width, s, detail);
    if (s != kStatusOk) return m;
    g_usr.state = kReady;
    if (!write) std::memcpy(m->data(), bytes.data(), std::min<std::uint32_t>(length, LINK_DATA_SIZE));
    return m;
}

struct Arg {
    bool range = false, given = false;
    AddressValue start{0, 0};
    std::uint32_t end = 0;
};
Arg ReadArg() {
    Arg a;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_ADDRRANGE) {
        a.start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        a.end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        a.range = a.given = true;
    } else if (type & PAR_BIT_ADDRESS) {
        a.start = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        a.given = true;
    } else if (type & PAR_BITS_INTCLASS) {
        a.start = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
        a.given = true;
    }
    return a;
}
std::uint32_t Size8(const Arg& a) { return (a.end - a.start.offset + 1) & ~7u; }

}  // namespace

int DATA_UsrAccessCommand(std::intptr_t) {
    UsrAccess next = g_usr;
    const Arg code = ReadArg();
    char file[256] = {};
    bool named = false;
    if (code.range) {
        const Arg data = ReadArg();
        CBF_ReadFileArg(file, kBnkExtension | CBF_FILE_OPTIONAL);
        CBF_EndOfArguments();
        if (!CBF_ExecuteMode()) return 0;
        std::uint8_t* contents = nullptr;
        const std::uint32_t size = LOAD_ReadFileToBuffer(file, &contents);
        next.routine.assign(contents, contents + size);
        std::free(contents);
        next.code = code.start;
        std::uint32_t codeSize = Size8(code);
        if (data.range) {
            next.data = data.start;
            next.dataSize = Size8(data);
        } else {
            // The routine keeps the first part of the range, the rest is its buffer.
            std::uint32_t part = *file ? ((size + 7) & ~7u) + 16 : (codeSize / 2) & ~7u;
            part = std::min({part, kMostRoutine, codeSize});
            next.data = AddressValue{code.start.offset + part, code.start.access};
            next.dataSize = codeSize - part;
            codeSize = part;
        }
        next.callMode = codeSize ? 1 : 0;
        if (next.dataSize < kStack + kBlockSize + kLeastBuffer) CBF_RaiseError("##cbf_valtoosmall");
        next.buffer = std::min(next.dataSize - kStack - kBlockSize, kMostBuffer);
        named = true;
    } else {
        const Arg data = ReadArg();
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kSizePrompt);
        const bool sized = !(type & PAR_BIT_EMPTY);
        const std::int64_t size = sized ? PAR_Result().value.i : kDefaultBuffer;
        CBF_ReadFileArg(file, kBnkExtension | CBF_FILE_OPTIONAL);
        CBF_EndOfArguments();
        if (size < kLeastBuffer) CBF_RaiseError("##cbf_valtoosmall");
        if (size > kMostBuffer) CBF_RaiseError("##cbf_valtoolarge");
        if (!CBF_ExecuteMode()) return 0;
        if (code.given) next.code = code.start;
        if (data.given) next.data = data.start;
        if (sized) next.buffer = static_cast<std::uint32_t>(size);
        if (*file) {
            std::uint8_t* contents = nullptr;
            const std::uint32_t n = LOAD_ReadFileToBuffer(file, &contents);
            next.routine.assign(contents, contents + n);
            std::free(contents);
            next.callMode = 1;
        }
        // The buffer, its request block and the routine's stack.
        next.dataSize = std::max(next.dataSize, (next.buffer + kBlockSize + kStack + 7) & ~7u);
        named = code.given || data.given;
    }
    EMU_ApplyProgramClass(&next.code);
    EMU_ApplyDataClass(&next.data);
    next.routineWritten = false;
    next.state = named ? kReady : kOff;
    g_usr = next;
    return 1;
}

LinkMessage* DATA_UsrAccessRead(AddressValue a, std::uint32_t length, int width) { return Serve(false, a, length, width, nullptr); }
LinkMessage* DATA_UsrAccessWrite(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data) {
    return Serve(true, a, length, width, data);
}
void DATA_UsrAccessSystemUp() {
    if (g_usr.state != kOff) g_usr.state = kDisabled;
}
int DATA_UsrAccessRuns() { return g_usr.runs; }
void DATA_ResetUsrAccessForTests() { g_usr = UsrAccess{}; }
