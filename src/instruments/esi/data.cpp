// The EPROM simulator's Data group (its memory window in dump.cpp) and its memory path: block reads and writes through the
// translation (unmapped memory reads DE AD and takes writes without effect, a running simulator
// refuses every transfer), LOAD and SAVE on the load framework's context of another memory,
// Set and COPY.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "instruments/esi/esi.h"
#include "link/message.h"
#include "load/load.h"

namespace {

constexpr std::uint32_t kChunk = 4096;
// Both reach ESI_SetErrorState through Failed. They lie below 128, so neither takes the simulator
// down.
constexpr std::uint8_t kStatusRunning = 6, kStatusVerify = 15;
constexpr std::uint8_t kUnmapped[2] = {0xDE, 0xAD};

// The end is inclusive. LOAD leaves base alone and adds each block's offset to it, while SAVE
// moves base forward as it reads.
struct DataState {
    // The address words of LOAD and SAVE.
    std::uint32_t base = 0, baseClass = 0, end = 0xFFFFFFFFu, endClass = 0;
    bool done = false;   // SAVE reached the top of the address space
    std::uint8_t loadVerify = 0, setVerify = 0;
};
DataState g_d;

// One read or write message over the translated address: its status.
std::uint8_t Process(LinkMessage* m) {
    // Checked before the mapping, so that unmapped memory is refused as well while the simulator
    // runs.
    if (ESI_Running()) return kStatusRunning;
    const std::uint32_t access = LINK_Get32(m, LM_ACCESS);
    if (!ESI_IsLaneClass(access)) {
        // Nothing is sent for unmapped memory. The pattern starts with DE at the first byte of
        // each message, whether the address is even or odd.
        if (m->bytes[LM_COMMAND] == MODMSG_READ)
            for (std::uint32_t i = 0; i < LINK_Get32(m, LM_LENGTH); ++i) m->data()[i] = kUnmapped[i & 1];
        return 1;
    }
    ESI_SendMemoryToModules(m);
    return m->bytes[LM_STATUS];
}

// The message for the next piece at the address: its length is what the translation holds.
LinkMessage* Piece(std::uint8_t command, AddressValue address, std::uint32_t rest) {
    AddressValue to{};
    std::uint32_t available = 0;
    ESI_TranslateAddress(address, &to, &available);
    std::uint32_t n = std::min(rest, kChunk);
    // A length of 0 from the translation is ignored, so the piece is not empty while bytes remain
    // and the callers' loops move on.
    if (available && available < n) n = available;
    LinkMessage* m = LINK_GetModuleMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = command;
    LINK_Put32(m, LM_ADDRESS, to.offset);
    LINK_Put32(m, LM_ACCESS, to.access);
    LINK_Put32(m, LM_LENGTH, n);
    LINK_Put32(m, LM_WIDTH, 1);
    // Bytes one after the other: width 1 and stride 1.
    LINK_Put32(m, LM_PWORD1, 1);
    return m;
}

// Records the status as the error state, so a caller needs only ESI_RaiseState or ESI_StateKey to
// report it. A status from 128 up also deselects the simulator.
int Failed(std::uint8_t status) {
    ESI_SetErrorState(status);
    return status;
}

// Returns 1, or the status of the piece that failed. Pieces before it are already in the buffer.
// Each round translates anew, so one read may cross regions and 64 KB boundaries.
int ReadMemory(AddressValue a, std::uint8_t* out, std::uint32_t length) {
    while (length) {
        LinkMessage* m = Piece(MODMSG_READ, a, length);
        const std::uint32_t n = LINK_Get32(m, LM_LENGTH);
        const std::uint8_t status = Process(m);
        if (status != 1) return Failed(status);
        std::memcpy(out, m->data(), n);
        out += n;
        a.offset += n;
        length -= n;
    }
    return 1;
}

// Pieces written before a failure stay written. With verify each piece is read back before the
// next one goes out.
int WriteMemory(AddressValue a, std::uint32_t length, const std::uint8_t* data, bool verify) {
    while (length) {
        LinkMessage* m = Piece(MODMSG_WRITE, a, length);
        const std::uint32_t n = LINK_Get32(m, LM_LENGTH);
        std::memcpy(m->data(), data, n);
        std::uint8_t status = Process(m);
        if (status == 1 && verify) {
            // A piece is never longer than kChunk, so it fits.
            std::uint8_t back[kChunk];
            status = static_cast<std::uint8_t>(ReadMemory(a, back, n));
            // Compared with the caller's data, since the read back uses a module message of its
            // own. Unmapped memory accepts the write but reads DE AD, so verifying there fails
            // unless the data is that very pattern.
            if (status == 1 && std::memcmp(back, data, n) != 0) status = kStatusVerify;
        }
        if (status != 1) return Failed(status);
        data += n;
        a.offset += n;
        length -= n;
    }
    return 1;
}

// Set and COPY stop at the first failure through this. LOAD calls WriteMemory itself, because it
// reports only at its end.
void WriteAndCheck(AddressValue a, std::uint32_t length, const std::uint8_t* data, bool verify) {
    if (WriteMemory(a, length, data, verify) != 1) ESI_RaiseState();
}

// ---- The load framework's context ---------------------------------------------------------------

int ParseAddressArg(int) {
    const std::uint32_t type = ESI_ReadAddressArg(CBF_ARG_EMPTY | CBF_ARG_SIMPLE | PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    const ExprValue& r = PAR_Result();
    // Opened to the top first, so a single address leaves no limit from an earlier range.
    g_d.end = 0xFFFFFFFFu;
    g_d.endClass = 0;
    if (type == PAR_BIT_ADDRESS) {
        g_d.base = static_cast<std::uint32_t>(r.value.adr.address);
        g_d.baseClass = r.value.adr.access;
    } else if (type == PAR_BIT_ADDRRANGE) {
        g_d.base = static_cast<std::uint32_t>(r.value.adrr.elemente[0].address);
        g_d.baseClass = r.value.adrr.elemente[0].access;
        g_d.end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        g_d.endClass = r.value.adrr.elemente[1].access;
    } else {
        // Without an address the base is 0, but the class that ESI_ReadAddressArg stamped on the
        // empty result still counts.
        g_d.base = 0;
        g_d.baseClass = r.value.adr.access;
    }
    LOAD_Context().position = g_d.base;
    return 0;
}

// WriteBlock and ReadBlock answer 0 to a kind with any of these bits and touch no memory.
constexpr std::uint32_t kRequestBits = 0xFF00;

int WriteBlock(std::uint32_t kind, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
    if (kind & kRequestBits) return 0;
    // The base shifts the whole load: a block at 0x200 with base 0x1000 goes to 0x1200.
    const std::uint32_t at = g_d.base + offset;
    if (at > g_d.end) return 0;
    int result = 1;
    // Summed in 64 bits so that a block near the top does not wrap. A block of 0x20 bytes at
    // 0xFFF0 with end 0xFFFF is cut to 0x10 and written, and the result is 0 as for a block wholly
    // outside.
    if (std::uint64_t{at} + length - 1 > g_d.end) {
        length = g_d.end - at + 1;
        result = 0;
    }
    // A failed block does not end the load; it leaves the error state, which the load reports.
    if (WriteMemory({at, g_d.baseClass}, length, data, g_d.loadVerify) != 1) LOAD_Writer().writeError = 1;
    return result;
}

// Delivers the next part of the range in order. The length comes in as the most the caller takes
// and goes out as what was read; 0 means that nothing is left.
int ReadBlock(std::uint32_t kind, std::uint32_t* address, std::uint8_t* data, std::uint32_t* length) {
    if ((kind & kRequestBits) || g_d.done || g_d.base > g_d.end) return 0;
    std::uint32_t n = *length;
    if (std::uint64_t{g_d.base} + n - 1 > g_d.end) n = g_d.end - g_d.base + 1;
    if (ReadMemory({g_d.base, g_d.baseClass}, data, n) != 1) LOAD_Error(ESI_StateKey());
    *address = g_d.base;
    *length = n;
    // At the top the base wraps to 0 and would no longer exceed the end, so SAVE would start over.
    // From 0xFFFFF000 a block of 0x1000 sums to 0x100000000 and sets the flag.
    g_d.done = std::uint64_t{g_d.base} + n > 0xFFFFFFFFu;
    g_d.base += n;
    return 1;
}

// The value comes from the option's table entry, 1 for VERIFY and 0 for NOVERIFY.
int VerifyOption(CommandValue on) {
    g_d.loadVerify = static_cast<std::uint8_t>(on);
    return 0;
}
const CommandEntry kLoadOptions[] = {
    {CMD_KEYWORD, "V", "VERIFY", " Verify  ", 1, VerifyOption, "emu:d.load.verify"},
    {CMD_KEYWORD, "NV", "NOVERIFY", "NoVerify ", 0, VerifyOption, "emu:d.load.noverify"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// LOAD and SAVE share this set: the address parser fills g_d, and the block functions then work
// from it.
const LoadMemory kMemory{ParseAddressArg, WriteBlock, ReadBlock, kLoadOptions};

void UseLoadContext() {
    g_d.base = g_d.baseClass = g_d.endClass = 0;
    g_d.end = 0xFFFFFFFFu;
    // A SAVE that ran to the top leaves this set, and the next one would read nothing.
    g_d.done = false;
}

int LoadCommand(CommandValue) {
    // Cleared for each LOAD, so verifying lasts only for the command that asks for it.
    g_d.loadVerify = 0;
    UseLoadContext();
    const int loaded = LOAD_LoadIntoMemory(kMemory);
    // The blocks that failed end the load with the error state's message.
    if (loaded && LOAD_Writer().writeError) ESI_RaiseState();
    return 1;
}

int SaveCommand(CommandValue) {
    UseLoadContext();
    LOAD_SaveFromMemory(kMemory);
    return 1;
}

// ---- Set and COPY ----------------------------------------------------------------------------------

int SetVerifyOption(CommandValue) {
    g_d.setVerify = 1;
    return 0;
}
const CommandEntry kSetOptions[] = {
    {CMD_KEYWORD, "V", "VERIFY", " Verify  ", 0, SetVerifyOption, "emu:d.s.verify"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The range filled with the pattern repeated from its first byte, in chunks of whole patterns.
void Fill(AddressValue a, std::uint32_t end, const std::vector<std::uint8_t>& pattern) {
    const std::uint32_t p = static_cast<std::uint32_t>(pattern.size());
    std::uint8_t buffer[kChunk];
    // The end is inclusive, and 64 bits hold the 0x100000000 bytes of a full range.
    std::uint64_t rest = std::uint64_t{end} - a.offset + 1;
    while (rest) {
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(rest, kChunk));
        // Each chunk must end on a whole pattern, because the next one starts again at its first
        // byte. Three bytes give chunks of 4095. With 10 bytes left, 9 are written and then 1, the
        // pattern's first. The pattern must not be empty, which SetCommand ensures.
        if (n > p) n -= n % p;
        for (std::uint32_t i = 0; i < n; ++i) buffer[i] = pattern[i % p];
        WriteAndCheck(a, n, buffer, g_d.setVerify);
        a.offset += n;
        rest -= n;
        // Asked after the write, so an interrupted fill leaves whole chunks behind.
        if (HOST_CheckBreak(1)) {
            HOST_ReportInterrupted();
            return;
        }
    }
}

int SetCommand(CommandValue) {
    g_d.setVerify = 0;
    const std::uint32_t type = ESI_ReadAddressArg(CBF_ARG_EMPTY | PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    // Copied, because later argument reads fill the same result again.
    const ExprValue where = PAR_Result();
    const int n = CBF_ReadDataValues(1);
    const std::vector<std::uint8_t> values(CBF_DataBuffer(), CBF_DataBuffer() + n);
    CBF_ReadOptions(kSetOptions);
    CBF_EndOfArguments();
    // Reached only after all arguments are read, so their errors show even when the command is not
    // to be executed.
    if (!CBF_ExecuteMode() || values.empty()) return 1;
    // A single address takes the values once, however many there are. A range repeats them up to
    // its end.
    if (type == PAR_BIT_ADDRESS) {
        WriteAndCheck({static_cast<std::uint32_t>(where.value.adr.address), where.value.adr.access},
                      static_cast<std::uint32_t>(n), values.data(), g_d.setVerify);
    } else if (type == PAR_BIT_ADDRRANGE) {
        // The elements are start and end pairs. The condition also passes over a last element
        // without a partner.
        for (std::uint32_t i = 0; i + 1 < where.value.adrr.elnumber; i += 2) {
            const ParAddress& s = where.value.adrr.elemente[i];
            Fill({static_cast<std::uint32_t>(s.address), s.access},
                 static_cast<std::uint32_t>(where.value.adrr.elemente[i + 1].address), values);
        }
    }
    return 1;
}

int CopyCommand(CommandValue) {
    const std::uint32_t type = ESI_ReadAddressArg(CBF_ARG_EMPTY | CBF_ARG_SIMPLE | PAR_BIT_ADDRRANGE);
    if (type != PAR_BIT_ADDRRANGE) return 1;
    // Both ends are copied before the destination is read into the same result.
    const ParAddress from = PAR_Result().value.adrr.elemente[0], to = PAR_Result().value.adrr.elemente[1];
    const std::uint32_t destinationType = ESI_ReadAddressArg(CBF_ARG_EMPTY | CBF_ARG_OPTIONS | PAR_BIT_ADDRESS);
    // Without a destination address the source's offsets are kept, and only the class read with
    // the empty argument replaces the source's.
    AddressValue destination{static_cast<std::uint32_t>(from.address), from.access};
    if (destinationType == PAR_BIT_ADDRESS) {
        destination = {static_cast<std::uint32_t>(PAR_Result().value.adr.address), PAR_Result().value.adr.access};
    } else if (PAR_Result().value.adr.access) {
        destination.access = PAR_Result().value.adr.access;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    HOST_ShowBusy();
    const std::uint32_t start = static_cast<std::uint32_t>(from.address), end = static_cast<std::uint32_t>(to.address);
    std::uint64_t rest = std::uint64_t{end} - start + 1;
    // Upwards unless the destination lies above the source, so that overlaps copy as they were.
    const bool down = destination.offset > start;
    std::uint8_t buffer[kChunk];
    while (rest) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(rest, kChunk));
        // Copying 0x1000--0x2FFF to 0x1800 goes down: offset 0x1000 first, then 0, so the upper
        // source half is read before it is overwritten. Upwards the same length takes 0 first,
        // then 0x1000.
        const std::uint32_t offset = down ? static_cast<std::uint32_t>(rest - n) : static_cast<std::uint32_t>(end - start + 1 - rest);
        // Raised before the write, so a chunk that could not be read is not passed on.
        if (ReadMemory({start + offset, from.access}, buffer, n) != 1) ESI_RaiseState();
        WriteAndCheck({destination.offset + offset, destination.access}, n, buffer, false);
        rest -= n;
        if (HOST_CheckBreak(1)) {
            HOST_ReportInterrupted();
            return 1;
        }
    }
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
const CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "DUMP", "  dump   ", 0, ESI_DumpCommand, "emu:d."},
    {S, "S", "SET", "   Set   ", 0, SetCommand, "emu:d.s"},
    {S, "LOAD", nullptr, "  LOAD   ", 0, LoadCommand, "emu:d.load"},
    {S, "SAVE", nullptr, "  SAVE   ", 0, SaveCommand, "emu:d.save"},
    {S, "COPY", nullptr, "  COPY   ", 0, CopyCommand, "emu:d.copy"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// For callers outside this file: 1, or the failing status with the error state already set.
int ESI_ReadMemory(AddressValue address, std::uint8_t* buffer, std::uint32_t length) {
    return ReadMemory(address, buffer, length);
}

int ESI_DataGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kTable)); }

void ESI_ResetDataForTests() { g_d = DataState{}; }
