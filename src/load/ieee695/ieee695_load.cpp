// The IEEE-695 loader's descriptor, options, byte readers, module header, section and data
// records, and the record loop with its two passes.
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/args.h"
#include "core/cmd.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "load/ieee695/ieee695.h"
#include "load/ieee695/ieee695_internal.h"
#include "load/load_internal.h"
#include "sym/sym_relocate.h"

namespace {

// Turns an IEEE-695 object file into target memory contents, sections, symbols and queued register
// values, in steps bounded by time. LoadStep reads the header once, then feeds record bytes to
// Record, which returns the byte that starts the next record. When the header names a data part,
// the file is read out of order: section records first, then a jump to the data, then a jump back
// to the externals and debug parts; otherwise one pass runs front to back. This object carries
// everything between steps and is shared with the debug and type readers through IEEE_State, so
// the byte readers must consume exactly one record's bytes or all later records are misread.
IeeeState g_ieee;

// Merged LD records are written in blocks of at most this many bytes.
constexpr std::uint32_t kMergeLimit = 3966;
// A length byte above this is rejected, which also bounds the stack buffers in LoadData and
// RepeatData.
constexpr std::uint32_t kLdMax = 127;
// The register numbers of the queued start address and stack top.
constexpr int kRegisterPc = 27, kRegisterSp = 24;
constexpr char kStackTop[] = "????STACKTOP";

// OPT_ACCEPTED has no case in Option: keywords mapped to it parse without error and change
// nothing.
enum OptionCode : int {
    OPT_NOCLR, OPT_ACCEPTED, OPT_PUZZLED, OPT_INCLUDE, OPT_NOINLINE, OPT_INLINE, OPT_INT16, OPT_NOMATCH,
    OPT_MSEC, OPT_PACK, OPT_FASTPACK, OPT_LIMITED, OPT_PREFIX, OPT_CFRONT, OPT_CONST,
};

const CommandEntry kPrefixPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <char>  ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// Shared handler of the keyword table; the value is the entry's OptionCode. Options are applied in
// the order given, so of two that write the same field (PACK and FASTPACK, INLINE and NOINLINE)
// the last one wins.
int Option(CommandValue v) {
    IeeeOptions& o = g_ieee.options;
    switch (static_cast<int>(v)) {
        case OPT_NOCLR: o.noclr = true; break;
        case OPT_PUZZLED: o.puzzled = true; break;
        case OPT_INCLUDE: o.include = true; break;
        case OPT_NOINLINE: o.noinline = true; o.lineSortFlags = 4; break;
        case OPT_INLINE: o.noinline = false; o.lineSortFlags = 6; break;
        case OPT_INT16: o.intSize = 2; break;
        case OPT_NOMATCH: o.matching = false; break;
        case OPT_MSEC: o.msec = true; break;
        case OPT_PACK: o.pack = 0; break;
        case OPT_FASTPACK: o.pack = 2; break;
        case OPT_LIMITED: o.limited = true; break;
        // Only the first character of the argument is kept; an empty word leaves the prefix at 0,
        // its default.
        case OPT_PREFIX: {
            char word[8] = {};
            CBF_ReadWordArg(1, kPrefixPrompt, word);
            o.prefix = word[0];
            break;
        }
        // CFRONT also switches INCLUDE on, and FinishLoad runs two extra symbol clean-ups for it.
        case OPT_CFRONT: o.cfront = true; o.include = true; break;
        case OPT_CONST: o.constants = true; break;
        default: break;
    }
    return 0;
}

// This choice holds only until the header is read: Header sets puzzled again when the load asks
// for columns.
int OptionNoPuzzled(CommandValue) {
    g_ieee.options.puzzled = false;
    return 0;
}

// The last two entries must stay the CMD_INCLUDE record and the zero terminator, because
// kOtherRecord is computed from the end of the table. New keywords go in front of them.
CommandEntry g_options[] = {
    {CMD_KEYWORD, "NOCLR", nullptr, "  NOCLR  ", OPT_NOCLR, Option, "emu:d.load.ieee.noclr"},
    {CMD_KEYWORD, "FPU", nullptr, "   FPU   ", OPT_ACCEPTED, Option, "emu:d.load.ieee.fpu"},
    {CMD_KEYWORD, "STD", "STANDARD", "STanDard ", OPT_ACCEPTED, Option, "emu:d.load.ieee.std"},
    {CMD_KEYWORD, "P", "PUZZLED", nullptr, OPT_PUZZLED, Option, "emu:d.load.ieee.puzzled"},
    {CMD_KEYWORD, "NP", "NOPUZZLED", "NoPuzzled", 0, OptionNoPuzzled, "emu:d.load.ieee.nopuzzled"},
    {CMD_KEYWORD, "I", "INCLUDE", " Include ", OPT_INCLUDE, Option, "emu:d.load.ieee.include"},
    {CMD_KEYWORD, "NIL", "NOINLINE", "NoInLine ", OPT_NOINLINE, Option, "emu:d.load.ieee.noinline"},
    {CMD_KEYWORD, "IL", "INLINE", " InLine  ", OPT_INLINE, Option, "emu:d.load.ieee.inline"},
    {CMD_KEYWORD, "INT16", nullptr, "  INT16  ", OPT_INT16, Option, "emu:d.load.ieee.int16"},
    {CMD_KEYWORD, "NMATCH", "NOMATCH", " NoMATCH ", OPT_NOMATCH, Option, "emu:d.load.ieee.nomatch"},
    {CMD_KEYWORD, "MSEC", "MSECTION", "MSECtion ", OPT_MSEC, Option, "emu:d.load.ieee.msec"},
    {CMD_KEYWORD, "PACK", nullptr, "  PACK   ", OPT_PACK, Option, "emu:d.load.ieee.pack"},
    {CMD_KEYWORD, "FASTPACK", nullptr, "FASTPACK ", OPT_FASTPACK, Option, "emu:d.load.ieee.fastpack"},
    {CMD_KEYWORD, "NOFRAME", nullptr, " NOFRAME ", OPT_ACCEPTED, Option, "emu:d.load.ieee.noframe"},
    {CMD_KEYWORD, "LIMITED", nullptr, " LIMITED ", OPT_LIMITED, Option, "emu:d.load.ieee.limited"},
    {CMD_KEYWORD, "PREFIX", nullptr, " PREFIX  ", OPT_PREFIX, Option, "emu:d.load.ieee.prefix"},
    {CMD_KEYWORD, "CFRONT", nullptr, " CFRONT  ", OPT_CFRONT, Option, "emu:d.load.ieee.cfront"},
    {CMD_KEYWORD, "CONST", nullptr, "  CONST  ", OPT_CONST, Option, "emu:d.load.ieee.const"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of the CMD_INCLUDE entry: 20 entries less 2 gives 18, the one just before the terminator.
constexpr int kOtherRecord = sizeof g_options / sizeof g_options[0] - 2;

// Returns the state to its member defaults by destroying it and constructing it again in the same
// storage, so references from IEEE_State() still name the live object. The debug and type data are
// freed first because the state holds raw pointers that its destructor does not release. The
// options live in the same object, so this has to run before ReadOptions, not after it.
int Reset() {
    IEEE_FreeDebug();
    IEEE_FreeTypes();
    g_ieee.~IeeeState();
    new (&g_ieee) IeeeState();
    return 0;
}

int ReadOptions() { return LOAD_ReadObjectOptions(g_options, &g_options[kOtherRecord]); }

int Cleanup() {
    IEEE_FreeDebug();
    IEEE_FreeTypes();
    return 0;
}

// Positions come from the file's own header, so they are checked against the file size. A position
// equal to the size is accepted here, and the next IEEE_Byte then raises the end-of-file error.
void Seek(std::uint32_t position) {
    if (position > FILE_GetSize(LOAD_Context().file)) LOAD_ErrWrongItem();
    LOAD_SeekFile(position);
}

// ---- Module header ---------------------------------------------------------------------------------

void StartDebugPass() {
    IeeeState& s = g_ieee;
    if (!s.debugStarted) IEEE_StartDebug(s.expected);
}

// Records that need the debug pass: a file may hold them before its restart position.
bool IsDebugRecord(int c) { return c == IEEE_NN || c == IEEE_AT || c == IEEE_TY || c == IEEE_BB || c == IEEE_BE; }

// Reads MB, the optional AD record and the part addresses, chooses the pass, and returns the first
// byte behind them that is not an assignment. The module name overwrites the processor name in
// s.name.
int Header() {
    IeeeState& s = g_ieee;
    LoadContext& c = LOAD_Context();
    std::snprintf(c.formatName, sizeof c.formatName, "IEEE");
    if (IEEE_Byte() != IEEE_MB) LOAD_ErrWrongItem();
    IEEE_Name(s.name);  // processor
    IEEE_Name(s.name);  // module
    int b = IEEE_Byte();
    if (b == IEEE_AD) {
        if (IEEE_Number() != IEEE_BITS_PER_UNIT) LOAD_ErrWrongItem();
        IEEE_Number();
        const int order = IEEE_Peek();
        // The byte-order letter is optional and is consumed without being used.
        if (order >= IEEE_LETTER_AT && order <= IEEE_LETTER_Z) IEEE_Byte();
        b = IEEE_Byte();
    }
    bool debugEndSet = false;
    s.restart = s.data = s.debugStart = s.debugEnd = 0;
    // Example: part 3 at 0x200, part 4 at 0x300 and part 5 at 0x900 give restart 0x200, debugStart
    // 0x300, debugEnd 0x900 and data 0x900.
    while (b == IEEE_AS) {
        IEEE_Byte();  // the letter: always taken as ASW
        const std::uint32_t part = IEEE_Number();
        const std::uint32_t value = IEEE_Number();
        if (part == IEEE_PART_DEBUG) s.debugStart = value;
        if (part > IEEE_PART_DEBUG && !debugEndSet) s.debugEnd = value, debugEndSet = true;
        // The first nonzero part from the externals on becomes the restart position. As the data
        // part also qualifies, a nonzero data position implies a nonzero restart, which the jump
        // in Record relies on.
        if (part >= IEEE_PART_EXTERNALS && value && !s.restart) s.restart = value;
        if (part == IEEE_PART_DATA) s.data = value;
        b = IEEE_Byte();
    }
    // With the part addresses above this is 0x600 + 20 = 1556; with no debug part and no later
    // part it is 20.
    s.expected = s.debugEnd - s.debugStart + 20;
    if (LOAD_Options().columns) {
        SYM_RaiseLineMode(1);
        s.options.puzzled = true;
    }
    s.address = AddressValue{0, LOAD_Options().baseAddress.access};
    // Without a data position there is nowhere to jump to, so data and debug records are handled
    // in one pass as they come, and the debug pass opens at once.
    s.pass = s.data ? IEEE_PASS_SECTIONS : IEEE_PASS_SINGLE;
    if (!s.data) StartDebugPass();
    return b;
}

// ---- Section records ----------------------------------------------------------------------------

void SectionType() {
    IeeeState& s = g_ieee;
    const LoadOptions& o = LOAD_Options();
    IEEE_Number();  // section index
    char letters[4] = {};
    int count = 0;
    while (IEEE_Peek() >= IEEE_LETTER_AT && IEEE_Peek() <= IEEE_LETTER_Z) {
        const int l = IEEE_Byte();
        // Only the first three letters are kept, so the array stays zero-terminated; further
        // letters are consumed and ignored.
        if (count < 3) letters[count] = static_cast<char>('@' + (l - IEEE_LETTER_AT));
        ++count;
    }
    char name[IEEE_NAME_MAX + 1] = {};
    int length = 0;
    if (IsIeeeNameStart(IEEE_Peek())) {
        length = IEEE_Name(name);
        IEEE_SkipOptionalNumbers(3);
    }
    std::uint8_t kind = 255;
    std::uint32_t location = o.defaultClass;
    const char* fallback = "";
    if (letters[0] == 'A' && letters[1] == 'S') {
        if (letters[2] == 'P') kind = 36, location = o.programClass, fallback = "CODE";
        else if (letters[2] == 'D') kind = 19, location = o.dataClass, fallback = "DATA";
        else if (letters[2] == 'R') kind = 33, location = o.dataClass, fallback = "CONST";
    }
    // The record has to be read in full before leaving. With MSEC no section is added, s.section
    // stays null, and ASL and ASS skip their updates.
    if (s.options.msec) return;
    if (!length) {
        std::snprintf(name, sizeof name, "%s", fallback);
        length = static_cast<int>(std::strlen(name));
    }
    // The section starts as the range 0..0xFFFFFFFF, meaning end = start + size - 1 with size 0 in
    // wrapping 32-bit arithmetic. With base 0x1000 and size 0x200, ASL makes it 0x1000..0xFFF and
    // ASS then 0x1000..0x11FF; the other order gives the same result.
    SectionRecord t{};
    t.start = 0;
    t.end = 0xFFFFFFFFu;
    t.location = location;
    t.kind = 'A';
    t.itemClass = 'A';
    t.parent = SYM_CurrentProgram();
    t.words[3] = kind;
    s.section = SYM_AddSection(&t, name, length);
}

// ---- Data records -----------------------------------------------------------------------------------

void FlushFill() {
    IeeeState& s = g_ieee;
    if (!s.fillCount) return;
    const AddressValue a{s.fillStart + LOAD_Options().baseAddress.offset, s.address.access};
    const std::uint8_t value = s.fillValue;
    // The count is cleared before the write, so the run is no longer pending if the write fails
    // and the load aborts.
    const std::uint32_t count = std::exchange(s.fillCount, 0);
    if (LOAD_FillTarget(a, count, &value) < 0) LOAD_Abort();
}

void WriteBlock(const std::uint8_t* data, std::uint32_t length) {
    IeeeState& s = g_ieee;
    AddressValue a = s.address;
    std::uint32_t n = length;
    // The load address moves on by the full length before clipping, so the following record lands
    // at its proper place even when part or all of this one is cut off. s.loaded counts just the
    // bytes left after clipping.
    s.address.offset += length;
    if (!LOAD_ClipAddress(&a, &n, &data)) return;
    if (n && LOAD_WriteTarget(a, n, data) < 0) LOAD_Abort();
    s.loaded += n;
}

// LD records, with the ones that follow directly, as one write. Returns the byte behind them.
int LoadData() {
    std::uint8_t buffer[IEEE_NAME_MAX];
    std::uint32_t used = 0;
    int next;
    for (;;) {
        // The byte behind LD is the number of data bytes that follow directly.
        const int n = IEEE_Byte();
        if (static_cast<std::uint32_t>(n) > kLdMax) LOAD_ErrWrongItem();
        LoadReader& r = LOAD_Reader();
        if (r.end - r.p >= n) {  // the usual case: the record lies in the block read
            std::memcpy(buffer + used, r.p, static_cast<std::size_t>(n));
            // The bytes were copied straight out of the reader's block, so its position is
            // advanced by hand before the next IEEE_Byte.
            r.p += n;
            used += static_cast<std::uint32_t>(n);
        } else {
            // The record crosses the end of the block; reading byte by byte lets the reader fetch
            // the next one.
            for (int i = 0; i < n; ++i) buffer[used++] = static_cast<std::uint8_t>(IEEE_Byte());
        }
        next = IEEE_Byte();
        // Another record is joined only while fewer than 3966 bytes are held, so the most that can
        // gather is 3965 + 127 = 4092, which fits the 4096-byte buffer. If the limit ends the
        // loop, the LD byte is returned and dispatched as a new record.
        if (next != IEEE_LD || used >= kMergeLimit) break;
    }
    WriteBlock(buffer, used);
    return next;
}

// Reads RE, a repeat count followed by one LD record. A single repeated byte becomes a fill run
// that neighbouring records can extend; longer patterns are written out once per repeat.
int RepeatData() {
    IeeeState& s = g_ieee;
    const std::uint32_t repeat = IEEE_Number();
    if (IEEE_Byte() != IEEE_LD) LOAD_ErrWrongItem();
    const int n = IEEE_Byte();
    if (static_cast<std::uint32_t>(n) > kLdMax) LOAD_ErrWrongItem();
    std::uint8_t bytes[kLdMax];
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(IEEE_Byte());
    if (n == 1) {
        // A run grows only with the same value and without a gap. Example: 100 times 0xFF at
        // 0x1000, then 50 times 0xFF, gives one fill of 150 bytes from 0x1000; a 0x00 record next
        // would flush it and begin a new run at 0x1096.
        if (s.fillCount && (bytes[0] != s.fillValue || s.fillStart + s.fillCount != s.address.offset)) FlushFill();
        if (!s.fillCount) s.fillStart = s.address.offset, s.fillValue = bytes[0];
        s.fillCount += repeat;
        s.address.offset += repeat;
        s.loaded += repeat;
    } else {
        // The pattern is written immediately, so an earlier pending fill has to reach the target
        // first.
        FlushFill();
        for (std::uint32_t r = 0; r < repeat; ++r) WriteBlock(bytes, static_cast<std::uint32_t>(n));
    }
    return IEEE_Byte();
}

// ---- Records ----------------------------------------------------------------------------------------

void Assignment() {
    IeeeState& s = g_ieee;
    const int letter = IEEE_Byte();
    switch (letter) {
        case IEEE_VAR_G: {
            IEEE_Expect(IEEE_OPEN);
            const std::uint32_t start = IEEE_Number();
            IEEE_Expect(IEEE_CLOSE);
            LOAD_QueueRegister(kRegisterPc, start);
            return;
        }
        // The section index is read but not used to look anything up: ASL and ASS apply to the
        // section added by the latest ST record.
        case IEEE_VAR_L: {
            IEEE_Number();
            const std::uint32_t base = IEEE_Number();
            if (s.section) s.section->start += base, s.section->end += base;
            return;
        }
        case IEEE_VAR_M: IEEE_Number(); IEEE_Number(); return;
        case IEEE_VAR_S: {
            IEEE_Number();
            const std::uint32_t size = IEEE_Number();
            if (s.section) s.section->end += size;
            return;
        }
        // The pending run belongs to the old address, so it is written before the address changes.
        case IEEE_VAR_P:
            FlushFill();
            IEEE_Number();
            s.address = AddressValue{IEEE_Number(), LOAD_Options().baseAddress.access};
            return;
        // A fixed form that is checked and dropped: two numbers, the bytes 62 01 01, then a second
        // ASN (E2 CE, number, value).
        case IEEE_VAR_N:
            IEEE_Number();
            IEEE_Number();
            IEEE_Expect(IEEE_ASN_FORM);
            IEEE_Expect(IEEE_ASN_ONE);
            IEEE_Expect(IEEE_ASN_ONE);
            IEEE_AsnPrefix();
            IEEE_Number();
            return;
        default: LOAD_ErrWrongItem();
    }
}

// An assignment byte alone does not tell, so its letter is peeked, not taken; Assignment still has
// to read it.
bool IsSectionRecord(int c) {
    if (c == IEEE_ST || c == IEEE_SA) return true;
    if (c != IEEE_AS) return false;
    const int letter = IEEE_Peek();
    return letter == IEEE_VAR_L || letter == IEEE_VAR_S || letter == IEEE_VAR_M;
}

// The end of the load: the debug information's post-processing.
void FinishLoad() {
    IeeeState& s = g_ieee;
    FlushFill();
    // Covers a file that held no debug record, so the steps below find the debug pass started.
    StartDebugPass();
    IEEE_CommitUnitTypes();
    IEEE_FinishTypes();
    IEEE_FinishProgram();
    const LoadOptions& o = LOAD_Options();
    if (s.options.puzzled) LOAD_SortLines(s.options.lineSortFlags | o.columns);
    // Symbols are moved by the base offset only when no address range was given; an offset of 0
    // needs no move.
    if (!o.rangeGiven && o.baseAddress.offset)
        SYM_RelocateProgram((o.baseAddress.access & 0xFFFF) | SYM_PROGRAM_CLASS, o.baseAddress.offset);
    if (s.options.cfront) {
        SYM_StripLocalPrefixes();
        SYM_TrimEnumNames();
    }
}

// Dispatches one record; returns the next record byte, or -1 when the load ended.
int Record(int c) {
    IeeeState& s = g_ieee;
    // Leaves the section pass at the first other record at or behind the restart position. The
    // byte in c is dropped, because the second pass reads from the restart position again.
    if (s.pass == IEEE_PASS_SECTIONS && !IsSectionRecord(c) && LOAD_FilePosition() >= s.restart) {
        StartDebugPass();
        const std::uint32_t size = FILE_GetSize(LOAD_Context().file);
        // A first estimate, everything from the data part to the end of the file; the ME case
        // replaces it with the bytes actually loaded.
        LOAD_SetCodeTotal(size - s.data);
        LOAD_SetSymbolTotal(s.data > s.restart ? s.data - s.restart : 0);
        Seek(s.data);
        s.pass = IEEE_PASS_DATA;
        return IEEE_Byte();
    }
    // The flag survives attributes only, so several AT records in a row can still refer to the
    // same NI name, while any other record ends that link.
    if (c != IEEE_AT) s.afterNi = false;
    if (IsDebugRecord(c)) StartDebugPass();
    switch (c) {
        case IEEE_ME:
            // The end of the module seen from the data part is not yet the end of the load: the
            // externals and debug parts are still to be read. Clearing s.data makes LoadStep
            // report symbol progress from here on.
            if (s.pass == IEEE_PASS_DATA) {
                FlushFill();
                LOAD_SetCodeTotal(s.loaded);
                s.data = 0;
                Seek(s.restart);
                s.pass = IEEE_PASS_SECOND;
                return IEEE_Byte();
            }
            FinishLoad();
            return -1;
        case IEEE_AS: Assignment(); break;
        case IEEE_SB:
            IEEE_Number();
            // In the second pass an SB record means the data part has been reached again. Its
            // contents are already in the target, so the load ends here.
            if (s.pass == IEEE_PASS_SECOND) {
                FinishLoad();
                return -1;
            }
            break;
        case IEEE_ST: SectionType(); break;
        case IEEE_SA: IEEE_Number(); IEEE_SkipOptionalNumbers(2); break;
        case IEEE_NI:
            s.nameIndex = IEEE_Number();
            s.nameLength = IEEE_Name(s.name);
            s.afterNi = true;
            return IEEE_Byte();
        // The name goes into the shared buffer, but the length of 0 marks that no public name is
        // current.
        case IEEE_NX: case IEEE_CO: IEEE_Number(); IEEE_Name(s.name); s.nameLength = 0; break;
        case IEEE_SKIP6: IEEE_SkipOptionalNumbers(6); break;
        case IEEE_LD: FlushFill(); return LoadData();
        case IEEE_RE: return RepeatData();
        case IEEE_NN: IEEE_ReadNameRecord(); break;
        case IEEE_AT: IEEE_ReadAttribute(); break;
        case IEEE_TY: IEEE_ReadType(); break;
        case IEEE_BB: IEEE_BlockBegin(); break;
        case IEEE_BE: IEEE_BlockEnd(); break;
        default: LOAD_ErrWrongItem();
    }
    return IEEE_Byte();
}

// Runs records until the load ends (returns 0) or the time budget is used up (returns 1, to be
// called again). The record byte already read is kept in s.saved, and its initial -1 is what makes
// the first call read the header.
int LoadStep() {
    IeeeState& s = g_ieee;
    LoadContext& c = LOAD_Context();
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    int b = s.headerState == -1 && !s.debugStarted && s.saved < 0 ? Header() : s.saved;
    for (int round = 1;; ++round) {
        while (b >= IEEE_LETTER_AT && b <= IEEE_LETTER_Z) b = IEEE_Byte();
        if (b < IEEE_RECORD_FIRST || b > IEEE_RECORD_LAST) LOAD_ErrWrongItem();
        b = Record(b);
        if (b < 0) return 0;
        // The clock is read every tenth record to keep its cost low. The signed difference stays
        // right when the tick counter wraps: deadline 0x10 and now 0xFFFFFFF8 give -24, not yet
        // due.
        if (round % 10 == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
            s.saved = b;
            // Symbol progress counts only in a pass that reads symbols: the second pass, or the
            // single pass of a file without a data position.
            if (!s.data) {
                const std::uint32_t at = LOAD_FilePosition();
                LOAD_Options().symbolsDone = at > s.restart ? at - s.restart : 0;
            }
            return 1;
        }
    }
}

}  // namespace

IeeeState& IEEE_State() { return g_ieee; }

// ---- Byte readers --------------------------------------------------------------------------------------

std::uint32_t IEEE_LongNumber(int first) {
    if (first == IEEE_NUMBER_OMITTED) return 0;
    if (first > IEEE_NUMBER_4) LOAD_ErrWrongItem();
    std::uint32_t v = 0;
    for (int n = first - IEEE_NUMBER_OMITTED; n > 0; --n) v = v << 8 | static_cast<std::uint32_t>(IEEE_Byte());
    return v;
}

// An omitted field (0x80) counts as present and gives 0. At the end of the file the result is
// false, without an error, and *value is left unchanged.
bool IEEE_OptionalNumber(std::uint32_t* value) {
    const int c = IEEE_Peek();
    if (c < 0 || c > IEEE_NUMBER_4) return false;
    *value = IEEE_Number();
    return true;
}

void IEEE_SkipOptionalNumbers(int most) {
    std::uint32_t v;
    for (int i = 0; i < most && IEEE_OptionalNumber(&v); ++i) {
    }
}

// Bytes 0x00..0x80 can also start a number, so this test is useful only where the record's layout
// calls for a name.
bool IsIeeeNameStart(int c) {
    return (c >= 0 && c <= IEEE_NAME_EMPTY) || c == IEEE_NAME_LONG8 || c == IEEE_NAME_LONG16;
}

int IEEE_NameFrom(int first, char* out) {
    std::uint32_t length;
    if (first <= IEEE_NUMBER_SHORT_LAST) {
        length = static_cast<std::uint32_t>(first);
    } else if (first == IEEE_NAME_EMPTY) {
        length = 0;
    } else if (first == IEEE_NAME_LONG8) {
        length = static_cast<std::uint32_t>(IEEE_Byte());
    } else if (first == IEEE_NAME_LONG16) {
        int hi = IEEE_Byte();
        // DF 01 2C and DF 82 01 2C both mean a length of 300.
        if (hi == IEEE_NAME_LONG16_PAD) hi = IEEE_Byte();
        length = static_cast<std::uint32_t>(hi << 8 | IEEE_Byte());
    } else {
        LOAD_ErrWrongItem();
    }
    if (length > IEEE_NAME_MAX) {
        // An oversized name is still read to its end, so the next record starts at the right byte;
        // the caller gets the text "too long" and its length, 8.
        for (std::uint32_t i = 0; i < length; ++i) IEEE_Byte();
        std::snprintf(out, IEEE_NAME_MAX + 1, "too long");
        return 8;
    }
    for (std::uint32_t i = 0; i < length; ++i) out[i] = static_cast<char>(IEEE_Byte());
    out[length] = 0;
    return static_cast<int>(length);
}

int IEEE_Name(char* out) { return IEEE_NameFrom(IEEE_Byte(), out); }

void IEEE_Expect(int byte) {
    if (IEEE_Byte() != byte) LOAD_ErrWrongItem();
}

void IEEE_AsnPrefix() {
    IEEE_Expect(IEEE_AS);
    IEEE_Expect(IEEE_VAR_N);
    IEEE_Number();
}

// The public name of the last NI record with its ATI attribute: a label of the "Global" module.
void IEEE_PublicLabel(std::uint8_t typeByte, std::uint32_t count, std::uint32_t address) {
    // Takes name and length from the shared state, so it must run before another name record
    // overwrites them.
    IeeeState& s = g_ieee;
    const LoadOptions& o = LOAD_Options();
    std::uint32_t size = 0, location = o.defaultClass;
    switch (typeByte) {
        case IEEE_ATI_BYTE: size = 1, location = o.dataClass; break;
        case IEEE_ATI_WORD: size = 2, location = o.dataClass; break;
        case IEEE_ATI_LONG: case IEEE_ATI_LONG2: size = 4, location = o.dataClass; break;
        case IEEE_ATI_QUAD: size = 8, location = o.dataClass; break;
        case IEEE_ATI_CODE: location = o.programClass; break;
        default: break;
    }
    // A count of 0 leaves the size of one element. A word with count 10 at 0x2000 has size 20 and
    // ends at 0x2013; code and unknown types keep size 0, which puts the end one below the
    // address.
    if (count) size *= count;
    SymbolTyped t{};
    t.start = address;
    t.end = address + size - 1;
    t.location = location;
    t.kind = s.options.limited ? SYM_KIND_LABEL : SYM_KIND_LOADER_LABEL;
    t.itemClass = 'A';
    t.parent = s.global;
    SYM_AddStatic(&t, s.name, s.nameLength);
    // Comparing the length and first character first spares the string comparison for nearly all
    // labels. The label's address becomes the initial stack pointer.
    if (s.nameLength == static_cast<int>(sizeof kStackTop - 1) && s.name[0] == '?' && std::strcmp(s.name, kStackTop) == 0)
        LOAD_QueueRegister(kRegisterSp, address);
}

// The entries are positional, so their order must match LoaderDescriptor.
const LoaderDescriptor IEEE_Descriptor = {
    Reset, ReadOptions, LOAD_DefaultPreCheck, LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_DefaultCleanup, "IEEE"};

void IEEE_Register() { LOAD_SetObjectDescriptor(LF_IEEE, &IEEE_Descriptor); }
