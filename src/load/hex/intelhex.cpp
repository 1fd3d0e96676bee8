// Intel hex: data records (00), the end record (01), extended segment (02) and extended linear (04)
// addresses. Contiguous data records are combined into one target write.
#include <cstring>

#include "core/args.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "load/hex/hexio.h"
#include "sym/sym.h"

namespace {

enum { kOffset, kSegment, kLinear, kNoCombine, kUnit, kType4, kStarted };

int OptFlag(CommandValue v) {
    LOAD_Context().scratch[v] = 1;
    return 0;
}
// The table entry's own number is the factor: ADDR16 gives 2, so a record address of 0x100 means
// byte 0x200.
int OptUnit(CommandValue v) {
    LOAD_Context().scratch[kUnit] = static_cast<std::uint32_t>(v);
    return 0;
}

CommandEntry g_options[] = {
    {CMD_KEYWORD, "OFFSET", nullptr, " OFFSET  ", kOffset, HEX_OptOffset, "emu:d.load.ih.offset"},
    {CMD_KEYWORD, "NOCOMBINE", nullptr, "NOCOMBINE", kNoCombine, OptFlag, "emu:d.load.ih.nocombine"},
    {CMD_KEYWORD, "ADDR16", nullptr, " ADDR16  ", 2, OptUnit, "emu:d.load.ih.addr16"},
    {CMD_KEYWORD, "ADDR24", nullptr, " ADDR24  ", 3, OptUnit, "emu:d.load.ih.addr24"},
    {CMD_KEYWORD, "ADDR32", nullptr, " ADDR32  ", 4, OptUnit, "emu:d.load.ih.addr32"},
    {CMD_KEYWORD, "TYPE4", nullptr, "  TYPE4  ", kType4, OptFlag, "emu:d.load.ih.type4"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Reset() {
    LoadContext& c = LOAD_Context();
    std::memset(c.scratch, 0, sizeof c.scratch);
    c.scratch[kUnit] = 1;
    LOAD_SetAsyncWrites(0);
    return 0;
}

int Options(const CommandEntry* common) {
    LOAD_Context().parseAddressArg(7);
    // Index 6 is the include entry; an option added before it moves that index.
    LOAD_LinkOptionTable(&g_options[6], common);
    CBF_ReadOptions(g_options);
    return 0;
}
int ReadLoadOptions() { return Options(LOAD_Context().loadOptionTable); }
int SaveOptions() { return Options(LOAD_Context().saveOptionTable); }

// Two hex digits (either case); the end of the file is the file layer's error.
int ReadByte() {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
        int c = LOAD_GetChar();
        if (c < 0) HEX_ErrEnd();
        int d = HEX_DigitAnyCase(c);
        if (d < 0) LOAD_ErrWrongChar(c);
        v = v * 16 + d;
    }
    return v;
}

struct Pending {
    std::uint32_t start = 0, length = 0;
    std::uint8_t data[4098 + 256];
};

// The bases are added at this moment, so a block must be flushed before a type 02 or 04 record
// changes them. The length is cleared ahead of the write, and an empty block writes nothing.
void Flush(Pending& p) {
    const LoadContext& c = LOAD_Context();
    std::uint32_t n = p.length;
    p.length = 0;
    HEX_WriteMerged(c.scratch[kLinear] + c.scratch[kSegment] + c.scratch[kOffset] + p.start, p.data, n);
}

int LoadStep() {
    LoadContext& c = LOAD_Context();
    LoadOptions& o = LOAD_Options();
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    const std::uint32_t limit = c.blockSize < 4098 ? c.blockSize : 4098;
    if (!c.scratch[kStarted]) {
        c.scratch[kStarted] = 1;
        // Another memory's load makes no program.
        if (!c.memoryOnly) SYM_AddGlobalModule();
        LOAD_SetSymbolTotal(FILE_GetSize(c.file));
    }
    static Pending p;
    p.length = 0;
    for (;;) {
        int ch = LOAD_GetChar();
        // The character 0x1A ends the load as the real end of the file does; SaveStep writes one
        // after its end record.
        if (ch < 0 || ch == 0x1A) {
            Flush(p);
            return 0;
        }
        if (ch == '\n' || ch == '\r') continue;
        if (ch == ' ' || ch == '$') {
            while ((ch = LOAD_GetChar()) >= 0 && ch != '\n') {
                if (ch == 0x1A) {
                    Flush(p);
                    return 0;
                }
            }
            continue;
        }
        if (ch != ':') LOAD_ErrWrongChar(ch);
        std::uint32_t count = static_cast<std::uint32_t>(ReadByte());
        if (count > limit) LOAD_ErrWrongChar(ch);
        int hi = ReadByte(), lo = ReadByte();
        std::uint32_t address = static_cast<std::uint32_t>(hi * 256 + lo);
        if (c.scratch[kUnit] > 1) address *= c.scratch[kUnit];
        int type = ReadByte();
        // Summed from the two bytes as read, since address may already be scaled.
        std::uint32_t sum = count + static_cast<std::uint32_t>(hi + lo + type);
        // A record joins the block if it is data, fits and starts just where the block ends: after
        // 0x20 bytes at 0x100, 0x120 joins and 0x130 does not. A record of another type flushes
        // first, which keeps the old bases for the old bytes and frees the buffer for its payload.
        if (p.length && (p.length + count > limit || address != p.start + p.length || address < p.start || type != 0))
            Flush(p);
        if (!p.length) p.start = address;
        std::uint8_t* at = p.data + p.length;
        for (std::uint32_t i = 0; i < count; ++i) {
            at[i] = static_cast<std::uint8_t>(ReadByte());
            sum += at[i];
        }
        int check = ReadByte();
        // The bytes of a good record add up to 0 in the low byte: ":00000001FF" gives 01 + FF =
        // 0x100. A mismatch is a warning, and the record is still used.
        if (((sum + static_cast<std::uint32_t>(check)) & 0xFF) != 0) LOAD_WarnChecksum(sum & 0xFF, 0);
        // Other types leave the length at 0, so their payload does not reach the target. The end
        // record 01 changes nothing here; reading goes on to the end of the file or 0x1A.
        if (type == 0) {
            p.length += count;
        } else if (type == 2 && count >= 2) {
            // Payload 12 34 gives the base 0x12340. The segment and linear bases add up unless
            // NOCOMBINE is set, when a new one clears the other.
            c.scratch[kSegment] = (at[0] * 256u + at[1]) * 16u;
            if (c.scratch[kNoCombine]) c.scratch[kLinear] = 0;
        } else if (type == 4 && count >= 2) {
            c.scratch[kLinear] = (at[0] * 256u + at[1]) * 65536u;
            if (c.scratch[kNoCombine]) c.scratch[kSegment] = 0;
        }
        // Time is checked between records, so the next step starts at a line and not inside one.
        // The block is flushed because it is not carried over.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
            Flush(p);
            o.symbolsDone = LOAD_FilePosition();
            return 1;
        }
    }
}

// count is at most 32 here, which makes 77 characters in the line buffer.
void WriteRecord(std::uint32_t count, std::uint32_t address, int type, const std::uint8_t* data) {
    char line[80];
    char* q = line;
    *q++ = ':';
    std::uint32_t sum = count + (address >> 8) + (address & 0xFF) + static_cast<std::uint32_t>(type);
    q = HEX_Put(q, count, 2);
    q = HEX_Put(q, address, 4);
    q = HEX_Put(q, static_cast<std::uint32_t>(type), 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        q = HEX_Put(q, data[i], 2);
        sum += data[i];
    }
    // The outer mask turns 0x100 into 0 when the sum's low byte is 0; a sum of 1 gives FF.
    q = HEX_Put(q, (0x100 - (sum & 0xFF)) & 0xFF, 2);
    *q++ = '\r';
    *q++ = '\n';
    HEX_Write(line, static_cast<int>(q - line));
}

int SaveStep() {
    LoadContext& c = LOAD_Context();
    static std::uint8_t buffer[16384];
    std::uint32_t address, length;
    if (!HEX_NextSaveBlock(buffer, sizeof buffer, &address, &length)) {
        HEX_Write(":00000001FF\r\n\x1A", 14);
        return 0;
    }
    if (length == 0) return 1;
    c.position = address + length;
    address += c.scratch[kOffset];
    std::uint32_t& base = c.scratch[kSegment];   // the saver's current base
    for (std::uint32_t done = 0; done < length;) {
        std::uint32_t n = length - done < 32 ? length - done : 32;
        // Addresses in a record have 16 bits. With base 0, 32 bytes at 0xFFE0 end exactly at
        // 0x10000 and fit; at 0xFFF0 they do not, and the segment base becomes 0xFFF0. The 64-bit
        // sum also turns an address below the base into a huge difference, which selects a new
        // base.
        if (static_cast<std::uint64_t>(address) + n - base > 0x10000) {
            std::uint8_t value[2];
            if (c.scratch[kType4]) {
                base = address & 0xFFFF0000u;
                value[0] = static_cast<std::uint8_t>(base >> 24);
                value[1] = static_cast<std::uint8_t>(base >> 16);
                WriteRecord(2, 0, 4, value);
            } else {
                base = address & ~0xFu;
                std::uint32_t segment = (base >> 4) & 0xFFFF;
                value[0] = static_cast<std::uint8_t>(segment >> 8);
                value[1] = static_cast<std::uint8_t>(segment);
                WriteRecord(2, 0, 2, value);
            }
        }
        WriteRecord(n, (address - base) & 0xFFFF, 0, buffer + done);
        address += n;
        done += n;
    }
    return 1;
}

}  // namespace

const LoaderDescriptor LOAD_IntelHexDescriptor = {
    Reset, ReadLoadOptions, LOAD_DefaultPreCheck, LoadStep, LOAD_DefaultCleanup,
    Reset, SaveOptions, LOAD_DefaultPreCheck, SaveStep, LOAD_DefaultCleanup, "IntelHex"};
