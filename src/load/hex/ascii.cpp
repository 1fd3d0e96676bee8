// The ASCII hex and octal PROM formats: data items of one byte each, optional address commands
// ('$A') and a checksum command ('$S'), framed by a start and an end character. The ten variants
// differ only in their number base, separators and framing.
#include <cstring>

#include "core/args.h"
#include "core/timing.h"
#include "load/hex/hexio.h"

namespace {

// Scratch words.
enum { kOctal, kUnusedWriter, kDataSep, kAddressSep, kStartChar, kEndChar, kStarted, kCurrent, kOffset, kSum };

// The value lands in the kOffset word, which WriteItems adds to each target address.
CommandEntry g_options[] = {
    {CMD_KEYWORD, "OFFSET", nullptr, " OFFSET  ", kOffset, HEX_OptOffset, "emu:d.load.ah.offset"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A zero start or end means that this frame character is absent: LoadStep then reads items from
// the first character on, and SaveStep writes no closing checksum.
struct Variant {
    bool octal;
    char dataSep, addressSep, start, end;
};
constexpr Variant kVariants[10] = {
    {true, ' ', ',', 0x02, 0x03},  {true, '%', ',', 0x02, 0x03},  {true, '\'', ',', 0x02, 0x03},
    {true, '\'', ',', 0x12, 0x14}, {false, ' ', ',', 0x02, 0x03}, {false, '%', ',', 0x02, 0x03},
    {false, '\'', ',', 0x02, 0x03}, {false, '\'', ',', 0x12, 0x14}, {false, ',', '.', 0x02, 0x03},
    {false, ' ', 0, 0, 0},
};

// There is one instance per variant, so that each descriptor gets a function without arguments.
// The row is copied into scratch words, where the step functions look it up.
template <int V>
int Reset() {
    LoadContext& c = LOAD_Context();
    std::memset(c.scratch, 0, sizeof c.scratch);
    const Variant& v = kVariants[V];
    c.scratch[kOctal] = v.octal;
    c.scratch[kDataSep] = static_cast<unsigned char>(v.dataSep);
    c.scratch[kAddressSep] = static_cast<unsigned char>(v.addressSep);
    c.scratch[kStartChar] = static_cast<unsigned char>(v.start);
    c.scratch[kEndChar] = static_cast<unsigned char>(v.end);
    // No block is expected at this address, so a variant without a start character still gets an
    // address command before its first item.
    c.position = 0xFFFFFFFFu;
    LOAD_SetAsyncWrites(0);
    return 0;
}

int Options() {
    LOAD_Context().parseAddressArg(7);
    CBF_ReadOption(g_options);
    return 0;
}

// A number in the variant's base; *terminator gets the first other character (0 at the end).
std::uint32_t ReadNumber(int first, int* terminator) {
    const bool octal = LOAD_Context().scratch[kOctal];
    std::uint32_t v = 0;
    int c = first;
    for (;;) {
        int d = HEX_Digit(c);
        if (c < 0 || d < 0 || (octal && d > 7)) break;
        v = v * (octal ? 8 : 16) + static_cast<std::uint32_t>(d);
        c = LOAD_GetChar();
    }
    *terminator = c < 0 ? 0 : c;
    return v;
}

// kCurrent stays in the file's own addresses; the offset is added for the write alone. A caller
// that goes on reading must set its count back to 0, or the items would be written twice.
void WriteItems(const std::uint8_t* items, std::uint32_t count) {
    if (!count) return;
    LoadContext& c = LOAD_Context();
    if (c.writeBlock(1, c.scratch[kCurrent] + c.scratch[kOffset], items, count) < 0) LOAD_Abort();
    c.scratch[kCurrent] += count;
}

// Entered with '$' already read. The number must end in the variant's address separator, which is
// consumed here; the end of the file counts as character 0.
void AddressCommand() {
    LoadContext& c = LOAD_Context();
    int a = LOAD_GetChar();
    if (a != 'A') LOAD_ErrWrongChar(a < 0 ? 0 : a);
    int t;
    std::uint32_t v = ReadNumber(LOAD_GetChar(), &t);
    if (static_cast<std::uint32_t>(t) != c.scratch[kAddressSep]) LOAD_ErrWrongChar(t);
    c.scratch[kCurrent] = v;
}

// One time slice of the load: 1 asks for another call, 0 is the end. The item count is local, so
// an exit that has read items writes them first; the address and the sum live on in scratch words.
int LoadStep() {
    LoadContext& c = LOAD_Context();
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    const std::uint32_t limit = c.blockSize < 4098 ? c.blockSize : 4098;
    static std::uint8_t items[4098];
    std::uint32_t count = 0;
    // A step that runs out of time in this search leaves kStarted at 0, so the next one goes on
    // looking for the start character.
    if (!c.scratch[kStarted] && c.scratch[kStartChar]) {
        for (;;) {
            int ch = LOAD_GetChar();
            if (ch < 0) HEX_ErrEnd();
            if (static_cast<std::uint32_t>(ch) == c.scratch[kStartChar]) break;
            // The signed difference holds across a wrap of the tick counter: with a deadline of
            // 0xFFFFFFF0 and a tick of 0x10 it is 32, so time is up.
            if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return 1;
        }
        c.scratch[kStarted] = 1;
        int ch = LOAD_GetChar();
        if (ch == '$') AddressCommand();
        else c.scratch[kCurrent] = 0;
    }
    for (;;) {
        int ch = LOAD_GetChar();
        if (ch < 0) {
            WriteItems(items, count);
            return 0;
        }
        if (ch == '\r' || ch == '\n' || ch == ' ') continue;
        if (c.scratch[kEndChar] && static_cast<std::uint32_t>(ch) == c.scratch[kEndChar]) {
            WriteItems(items, count);
            // The checksum is optional: without "$S" the load ends here with no comparison. A
            // mismatch is a warning, as the items have already been written.
            if (LOAD_GetChar() != '$' || LOAD_GetChar() != 'S') return 0;
            int t;
            std::uint32_t v = ReadNumber(LOAD_GetChar(), &t);
            if ((v & 0xFFFF) != (c.scratch[kSum] & 0xFFFF)) LOAD_WarnChecksum(c.scratch[kSum] & 0xFFFF, v);
            return 0;
        }
        if (ch == '$') {
            // The pending items belong to the old address and must go out before AddressCommand
            // replaces kCurrent.
            WriteItems(items, count);
            count = 0;
            AddressCommand();
            continue;
        }
        int t;
        std::uint32_t v = ReadNumber(ch, &t);
        if (static_cast<std::uint32_t>(t) != c.scratch[kDataSep]) LOAD_ErrWrongChar(t);
        items[count++] = static_cast<std::uint8_t>(v);
        c.scratch[kSum] = (c.scratch[kSum] + v) & 0xFFFF;
        if (count >= limit ||
            ((count & 15) == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0)) {
            WriteItems(items, count);
            return 1;
        }
    }
}

// The short form of a data item and the long form of addresses and the checksum.
char* PutNumber(char* q, std::uint32_t v, bool longForm) {
    if (!LOAD_Context().scratch[kOctal]) return HEX_Put(q, v, longForm ? 4 : 2);
    // Sixteen bits are one digit for the top bit and five of three bits: 0xFFFF becomes 177777. A
    // byte takes three digits in the short form, 0x41 becoming 101.
    if (longForm) {
        *q++ = static_cast<char>('0' + ((v >> 15) & 1));
        for (int shift = 12; shift >= 0; shift -= 3) *q++ = static_cast<char>('0' + ((v >> shift) & 7));
        return q;
    }
    for (int shift = 6; shift >= 0; shift -= 3) *q++ = static_cast<char>('0' + ((v >> shift) & 7));
    return q;
}

int SaveStep() {
    LoadContext& c = LOAD_Context();
    if (!c.scratch[kStarted] && c.scratch[kStartChar]) {
        char s = static_cast<char>(c.scratch[kStartChar]);
        HEX_Write(&s, 1);
        c.scratch[kStarted] = 1;
    }
    static std::uint8_t buffer[4098];
    std::uint32_t address, length;
    char text[16];
    if (!HEX_NextSaveBlock(buffer, sizeof buffer, &address, &length)) {
        if (c.scratch[kEndChar]) {
            char* q = text;
            *q++ = static_cast<char>(c.scratch[kEndChar]);
            *q++ = '$';
            *q++ = 'S';
            q = PutNumber(q, c.scratch[kSum] & 0xFFFF, true);
            HEX_Write(text, static_cast<int>(q - text));
        }
        return 0;
    }
    if (length == 0) return 1;
    // A position that differs from the block's address forces the command below for the first
    // data. Empty blocks have returned before this and leave kStarted at 1.
    if (c.scratch[kStarted] == 1) {
        c.scratch[kStarted] = 2;
        c.position = address + 1;
    }
    // Blocks that follow on directly need no command: after 0x100 to 0x1FF, a block at 0x200 is
    // written straight on.
    if (address != c.position) {
        char* q = text;
        *q++ = '$';
        *q++ = 'A';
        q = PutNumber(q, address & 0xFFFF, true);
        *q++ = static_cast<char>(c.scratch[kAddressSep]);
        *q++ = '\r';
        *q++ = '\n';
        HEX_Write(text, static_cast<int>(q - text));
        c.position = address;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        char* q = PutNumber(text, buffer[i], false);
        *q++ = static_cast<char>(c.scratch[kDataSep]);
        c.scratch[kSum] = (c.scratch[kSum] + buffer[i]) & 0xFFFF;
        // Lines end at 16-byte boundaries of the address, not after 16 items: a block at 0x10C has
        // its first break after four.
        if (((address + i) & 15) == 15) {
            *q++ = '\r';
            *q++ = '\n';
        }
        HEX_Write(text, static_cast<int>(q - text));
    }
    c.position = address + length;
    return 1;
}

#define ASCII_DESCRIPTOR(v, name)                                                                      \
    {Reset<v>, Options, LOAD_DefaultPreCheck, LoadStep, LOAD_DefaultCleanup,                          \
     Reset<v>, Options, LOAD_DefaultPreCheck, SaveStep, LOAD_DefaultCleanup, name}

}  // namespace

const LoaderDescriptor LOAD_AsciiDescriptors[10] = {
    ASCII_DESCRIPTOR(0, "AsciiOct"),  ASCII_DESCRIPTOR(1, "AsciiOctP"), ASCII_DESCRIPTOR(2, "AsciiOctA"),
    ASCII_DESCRIPTOR(3, "AsciiOctS"), ASCII_DESCRIPTOR(4, "AsciiHex"),  ASCII_DESCRIPTOR(5, "AsciiHexP"),
    ASCII_DESCRIPTOR(6, "AsciiHexA"), ASCII_DESCRIPTOR(7, "AsciiHexS"), ASCII_DESCRIPTOR(8, "AsciiHexC"),
    ASCII_DESCRIPTOR(9, "AsciiHexB"),
};
