// Motorola S-records (load and save) and Extended Tektronix hex (load), with the symbol
// information some tool chains append to S-record files (module lines, symbol lines, symbol blocks,
// S6 symbol records) and the sections and symbols of TekHex symbol records.
#include <cstring>

#include "core/args.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "debug/address.h"
#include "load/hex/hexio.h"
#include "load/hex/srec.h"
#include "load/load_internal.h"
#include "debug/mmu.h"
#include "sym/sym.h"

namespace {

enum { kUnused, kOffset };

// State that lives from one step to the next: the modules that labels go to, the length of the
// last word ReadWord delivered, and the running sum of digit values that TekHex data records are
// checked with. It is one shared object, so Reset must come before a load.
struct SrecState {
    SymbolModule* current = nullptr;
    SymbolModule* global = nullptr;
    bool firstModuleLine = true;
    int wordLength = 0;
    std::uint32_t digitSum = 0;
};
SrecState g_s;

CommandEntry g_options[] = {
    {CMD_KEYWORD, "OFFSET", nullptr, " OFFSET  ", kOffset, HEX_OptOffset, "emu:d.load.s.offset"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Reset() {
    LoadContext& c = LOAD_Context();
    c.scratch[0] = c.scratch[1] = 0;
    g_s = SrecState{};
    LOAD_State().extraOpenFlag = true;
    LOAD_SetAsyncWrites(0);
    return 0;
}

bool MemoryOnly() { return LOAD_Context().memoryOnly != 0; }

int ReadLoadOptions() {
    // Another memory's records land at their own addresses: no address argument.
    if (!MemoryOnly()) LOAD_ParseAddressArg(7);
    LOAD_LinkOptionTable(&g_options[1], LOAD_Context().loadOptionTable);
    CBF_ReadOption(g_options);
    return 0;
}

int SaveOptions() {
    LOAD_Context().parseAddressArg(7);
    LOAD_LinkOptionTable(&g_options[1], LOAD_Context().saveOptionTable);
    CBF_ReadOption(g_options);
    return 0;
}

// ---- Readers ---------------------------------------------------------------------------------

// A character that must exist: the end of the file is the file layer's error.
int Need() {
    int c = LOAD_GetChar();
    if (c < 0) HEX_ErrEnd();
    return c;
}

// The character after a line's first one ('S', '$', '>', ' '): a file that ends there ends in a line
// that is not one of the format's.
int AfterLineStart() {
    int c = LOAD_GetChar();
    if (c < 0) LOAD_ErrWrongChar(0);
    return c;
}

// count digits into *value (upper case only); -1: digits up to the first other character, which
// is consumed and returned.
int ReadHex(std::uint32_t* value, int count) {
    std::uint32_t v = 0;
    if (count < 0) {
        for (;;) {
            int c = LOAD_GetChar();
            int d = HEX_Digit(c);
            if (d < 0) {
                *value = v;
                return c;
            }
            g_s.digitSum += static_cast<std::uint32_t>(d);
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
    }
    // Digits in the reader's block are read in place; the first other character, and any digit
    // past the block, go the way that reports it.
    LoadReader& r = LOAD_Reader();
    int i = 0;
    // Taken when the whole number lies in the block. A bad digit stops the loop with the pointer
    // on it, and the loop below goes on from the same i and reports it. The table index is one
    // higher than the byte, as entry 0 stands for -1.
    if (r.end - r.p >= count) {
        for (; i < count; ++i) {
            const int d = kHexTable.value[r.p[i] + 1];
            if (d < 0) break;
            g_s.digitSum += static_cast<std::uint32_t>(d);
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        r.p += i;
    }
    for (; i < count; ++i) {
        int c = Need();
        int d = HEX_Digit(c);
        if (d < 0) LOAD_ErrWrongChar(c);
        g_s.digitSum += static_cast<std::uint32_t>(d);
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    *value = v;
    return 0;
}

// A byte of two digits among data: the end of the file is "#file_erreof".
inline int DataByte() {
    int a = LOAD_GetChar();
    if (a < 0) LOAD_ErrEof();
    int b = LOAD_GetChar();
    if (b < 0) LOAD_ErrEof();
    int hi = HEX_Digit(a), lo = HEX_Digit(b);
    if (hi < 0) LOAD_ErrWrongChar(a);
    if (lo < 0) LOAD_ErrWrongChar(b);
    g_s.digitSum += static_cast<std::uint32_t>(hi + lo);
    return hi * 16 + lo;
}

// n bytes of two digits each, and the sum of the bytes. Pairs that lie in the reader's block are
// decoded in place; the first pair that is not two digits, and any pair past the block, go through
// DataByte for its errors.
std::uint32_t DataBytes(std::uint8_t* out, int n) {
    LoadReader& r = LOAD_Reader();
    const std::ptrdiff_t inBlock = (r.end - r.p) / 2;
    const int fast = n < inBlock ? n : static_cast<int>(inBlock);
    const std::uint8_t* p = r.p;
    std::uint32_t digits = 0, sum = 0;
    int i = 0;
    for (; i < fast; ++i, p += 2) {
        const int hi = kHexTable.value[p[0] + 1], lo = kHexTable.value[p[1] + 1];
        // Either value being -1 makes the OR negative, so one test covers both digits.
        if ((hi | lo) < 0) break;
        digits += static_cast<std::uint32_t>(hi + lo);
        const auto byte = static_cast<std::uint32_t>(hi * 16 + lo);
        sum += byte;
        out[i] = static_cast<std::uint8_t>(byte);
    }
    // The pointer goes back to the reader before DataByte reads on, or the same characters would
    // be read again. i is kept, so the remaining bytes follow on in out.
    r.p = p;
    g_s.digitSum += digits;
    for (; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(DataByte());
        sum += out[i];
    }
    return sum;
}

// A word up to a blank, CR or LF; returns the terminator.
int ReadWord(char* buffer, int limit) {
    int n = 0;
    for (;;) {
        int c = Need();
        if (c == ' ' || c == '\r' || c == '\n') {
            buffer[n] = 0;
            g_s.wordLength = n;
            return c;
        }
        if (n >= limit - 2) LOAD_ErrWrongItem();
        buffer[n++] = static_cast<char>(c);
    }
}

int SkipLine() {
    for (;;) {
        int c = LOAD_GetChar();
        if (c < 0 || c == '\n') return c;
        if (c == 0x1A) return c;
    }
}

// ---- Symbols ---------------------------------------------------------------------------------

void WidenProgram() {
    SymbolProgram* p = SYM_CurrentProgram();
    SymbolModule* m = g_s.current;
    if (!p || !m || m->start > m->end) return;
    if (m->start < p->start) p->start = m->start;
    if (m->end > p->end) p->end = m->end;
}

void NewModule(const char* name, int length) {
    // The old module's range must be counted before current is replaced.
    WidenProgram();
    SymbolModule t{};
    // An inverted range, so that the first label sets both ends: a label at 0x100 makes start and
    // end 0x100.
    t.start = 0xFFFFFFFFu;
    t.end = 0;
    t.location = LOAD_Options().programClass;
    t.kind = SYM_KIND_MODULE;
    t.itemClass = 'A';
    t.parent = SYM_CurrentProgram();
    g_s.current = SYM_AddModule(&t, name, length);
}

// Puts a label in the current module, or in the global one if asked to or if no module is open.
// The translation comes first, because the label and the module's range are both kept in the
// translated address.
void AddSymbol(const char* name, int length, std::uint32_t address, std::uint32_t access, bool translate,
               bool toGlobal) {
    if (translate) EMU_PhysicalToLogical(&address, &access);
    SymbolModule* m = toGlobal || !g_s.current ? g_s.global : g_s.current;
    SymbolItem t{};
    t.start = address;
    // A label covers no bytes: at 0x100 its range ends at 0xFF.
    t.end = address - 1;
    t.location = access;
    t.kind = SYM_KIND_LABEL;
    t.itemClass = 'A';
    t.parent = m;
    SYM_AddStatic(&t, name, length);
    if (m && m == g_s.current) {
        if (address < m->start) {
            m->start = address;
            m->location = access;
        }
        if (address > m->end) m->end = address;
    }
}

// The first "$$" line of a file is passed over whatever it holds. Later ones open a module if a
// single name ends the line; a name followed by a blank is skipped with the rest of the line.
void ModuleLine() {
    const int second = AfterLineStart();
    if (second != '$') LOAD_ErrWrongChar(second);
    if (g_s.firstModuleLine) {
        g_s.firstModuleLine = false;
        SkipLine();
        return;
    }
    int c = Need();
    if (c == '\r' || c == '\n') return;
    if (c != ' ') LOAD_ErrWrongChar(c);
    static char word[4096];
    int end = ReadWord(word, 4096);
    if (end == ' ') {
        SkipLine();
        return;
    }
    // "$$ " alone closes the symbol part of the cross tools' files: no module without a name.
    if (g_s.wordLength) NewModule(word, g_s.wordLength);
}

// The caller has taken the first blank, and a second must follow. The rest is pairs of a name and
// an address, such as "main $1000 exit $1040", and each pair becomes a label.
void SymbolLine() {
    int c = AfterLineStart();
    if (c != ' ') LOAD_ErrWrongChar(c);
    static char word[4096];
    for (;;) {
        int end = ReadWord(word, 4096);
        // The line end is accepted after an empty word, as in a line with a trailing blank; after
        // a name it means that the address is missing.
        if (end != ' ') {
            if (g_s.wordLength) LOAD_ErrWrongChar(end);
            return;
        }
        if (!g_s.wordLength) LOAD_ErrWrongChar(end);
        c = Need();
        if (c != '$') LOAD_ErrWrongChar(c);
        // The cross tools write the address in lower case and end the line after the last one.
        std::uint32_t address = 0;
        int t;
        for (;;) {
            t = LOAD_GetChar();
            int d = HEX_DigitAnyCase(t);
            if (d < 0) break;
            address = address * 16 + static_cast<std::uint32_t>(d);
        }
        if (t != ' ' && t != '\r' && t != '\n') LOAD_ErrWrongChar(t < 0 ? 0 : t);
        AddSymbol(word, g_s.wordLength, address, LOAD_Options().defaultClass, true, false);
        if (t == '\r') t = LOAD_GetChar();
        if (t == '\n' || t < 0) return;
    }
}

// A symbol block; returns the first character of the line that ended it (or -1).
int SymbolBlock() {
    int c = AfterLineStart();
    static char word[4096];
    if (c == 'G') {
        g_s.current = nullptr;
        SkipLine();
    } else if (c == 'L') {
        c = Need();
        if (c != ' ') LOAD_ErrWrongChar(c);
        if (ReadWord(word, 4096) == ' ') LOAD_ErrWrongChar(' ');
        NewModule(word, g_s.wordLength);
    } else {
        LOAD_ErrWrongChar(c);
    }
    for (;;) {
        c = LOAD_GetChar();
        if (c < 0 || c == '>' || c == 'S' || c == 0x1A) return c;
        if (c == '\r' || c == '\n') continue;
        for (;;) {
            int end = ReadWord(word, 4096);
            if (end == ' ') {
                if (!g_s.wordLength) continue;   // as if a line began at the next character
                std::uint32_t address;
                ReadHex(&address, -1);
                AddSymbol(word, g_s.wordLength, address, LOAD_Options().defaultClass, true, false);
            } else if (g_s.wordLength) {
                LOAD_ErrWrongChar(end);
            }
            break;
        }
    }
}

void S6Record(std::uint32_t count) {
    std::uint32_t ignored;
    ReadHex(&ignored, 4);
    // The count covers two address bytes, the payload and the checksum. The first size that
    // divides the payload is taken: a count of 17 leaves 14, which is two entries of 7 bytes, each
    // 8 name characters and 6 digits. A negative payload is an error; 0 gives no entries.
    int payload = static_cast<int>(count) - 3;
    int entries, nameLength, entrySize;
    if (payload >= 0 && payload % 7 == 0) entries = payload / 7, nameLength = 8, entrySize = 7;
    else if (payload >= 0 && payload % 11 == 0) entries = payload / 11, nameLength = 8, entrySize = 11;
    else if (payload >= 0 && payload % 13 == 0) entries = payload / 13, nameLength = 16, entrySize = 13;
    else LOAD_ErrWrongChar('6');
    (void)entrySize;
    for (int i = 0; i < entries; ++i) {
        char name[17];
        int n = 0;
        for (int k = 0; k < nameLength; ++k) {
            int c = Need();
            name[k] = static_cast<char>(c);
        }
        while (n < nameLength && name[n] != ' ') ++n;
        std::uint32_t address;
        ReadHex(&address, 6);
        // The name is cut at its first blank and has no terminating zero, so its length goes
        // along. These labels go to the global module without translation.
        AddSymbol(name, n, address, LOAD_Options().defaultClass, false, true);
    }
    ReadHex(&ignored, 2);
}

// Called by each step, but it acts while the global module is still null. In another memory's load
// no symbols are set up.
void Start() {
    LoadContext& c = LOAD_Context();
    if (!g_s.global && !c.memoryOnly) {
        g_s.global = SYM_AddGlobalModule();
        LOAD_SetSymbolTotal(FILE_GetSize(c.file));
    }
}

struct Merge {
    std::uint32_t start = 0, length = 0;
    std::uint8_t data[4098];
};

// Clears the length ahead of the write, and adds the offset here so that start stays in the file's
// addresses for the comparison with the next record.
void FlushBlock(Merge& m) {
    std::uint32_t n = m.length;
    m.length = 0;
    HEX_WriteMerged(m.start + LOAD_Context().scratch[kOffset], m.data, n);
}

int SrecLoadStep() {
    LoadContext& c = LOAD_Context();
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    const std::uint32_t limit = c.blockSize < 4098 ? c.blockSize : 4098;
    Start();
    static Merge m;
    m.length = 0;
    std::uint32_t records = 0;
    int ch = LOAD_GetChar();
    // On each pass ch is the first character of a line, not yet handled. Branches that continue
    // have already put the next one in ch, as SymbolBlock does with the character that ended it;
    // the others read it at the bottom.
    for (;;) {
        if (ch == '\n' || ch == '\r') {
            ch = LOAD_GetChar();
            continue;
        }
        if (ch < 0 || ch == 0x1A) {
            FlushBlock(m);
            WidenProgram();
            return 0;
        }
        if (MemoryOnly() && (ch == '$' || ch == ' ' || ch == '>')) {
            // No symbols in another memory: the symbol lines are passed over.
            const int end = SkipLine();
            if (end < 0 || end == 0x1A) {
                FlushBlock(m);
                return 0;
            }
        } else if (ch == '$') {
            ModuleLine();
        } else if (ch == ' ') {
            SymbolLine();
        } else if (ch == '>') {
            ch = SymbolBlock();
            continue;
        } else if (ch != 'S') {
            LOAD_ErrWrongChar(ch);
        } else {
            int type = AfterLineStart();
            std::uint32_t count;
            g_s.digitSum = 0;
            ReadHex(&count, 2);
            int addressDigits = 0;
            switch (type) {
                // These lines send nothing to the target. Even an end record does not stop the
                // load, which goes on to the end of the file or 0x1A.
                case '0': case '5': case '7': case '8': case '9':
                    if (SkipLine() == 0x1A) {
                        FlushBlock(m);
                        WidenProgram();
                        return 0;
                    }
                    ch = LOAD_GetChar();
                    continue;
                case '1': addressDigits = 4; break;
                case '2': addressDigits = 6; break;
                case '3': addressDigits = 8; break;
                case '6':
                    if (MemoryOnly()) {
                        SkipLine();
                    } else {
                        S6Record(count);
                    }
                    ch = LOAD_GetChar();
                    continue;
                default: LOAD_ErrWrongChar(type);
            }
            std::uint32_t address;
            ReadHex(&address, addressDigits);
            // The bytes of the address (those above its digits are zero).
            std::uint32_t sum = count + (address & 0xFF) + (address >> 8 & 0xFF) + (address >> 16 & 0xFF) + (address >> 24);
            // The count includes the address and the checksum: an S1 record with count 0x13 has 19
            // - 2 - 1 = 16 data bytes.
            int length = static_cast<int>(count) - addressDigits / 2 - 1;
            if (length < 0 || static_cast<std::uint32_t>(length) > limit) LOAD_ErrWrongChar(type);
            // The block is flushed if the record would overfill it or does not begin where it
            // ends; the last test catches an end that wrapped past 0xFFFFFFFF.
            if (m.length && (m.length + static_cast<std::uint32_t>(length) > limit ||
                             address != m.start + m.length || address < m.start))
                FlushBlock(m);
            if (!m.length) m.start = address;
            std::uint8_t* at = m.data + m.length;
            sum += DataBytes(at, length);
            m.length += static_cast<std::uint32_t>(length);
            std::uint32_t check;
            ReadHex(&check, 2);
            // The bytes of a good record, checksum included, add up to FF in the low byte:
            // "S9030000FC" has 03 + 00 + 00 + FC. A mismatch is a warning, and the data stays.
            if (((check + sum) & 0xFF) != 0xFF) LOAD_WarnChecksum(check, 0xFF);
            // The clock is read every 32 records: reading it costs more than a record.
            if ((++records & 31) == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
                // The next step empties the block at its start, so what is in it must be written
                // now.
                FlushBlock(m);
                LOAD_Options().symbolsDone = LOAD_FilePosition();
                return 1;
            }
        }
        ch = LOAD_GetChar();
    }
}

// ---- TekHex ------------------------------------------------------------------------------------

// A counted field: a length character, then that many digits.
std::uint32_t CountedField(int& remaining) {
    int c = Need();
    int n = c - '0';
    if (n <= 0 || n > 8) LOAD_ErrWrongChar(c);
    g_s.digitSum += static_cast<std::uint32_t>(n);
    std::uint32_t v;
    ReadHex(&v, n);
    remaining -= 1 + n;
    return v;
}

int TekName(char* name, int& remaining) {
    std::uint32_t n;
    ReadHex(&n, 1);
    // One digit holds lengths up to 15, so 0 stands for 16. The callers' 17 bytes hold that, and
    // no terminating zero is added.
    if (n == 0) n = 16;
    for (std::uint32_t i = 0; i < n; ++i) {
        int c = LOAD_GetChar();
        if (c < 0) LOAD_ErrEof();
        name[i] = static_cast<char>(c);
    }
    remaining -= 1 + static_cast<int>(n);
    return static_cast<int>(n);
}

int TekLoadStep() {
    LoadContext& c = LOAD_Context();
    const LoadOptions& o = LOAD_Options();
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    Start();
    static std::uint8_t data[256];
    for (;;) {
        int ch = LOAD_GetChar();
        if (ch == '\r' || ch == '\n') continue;
        if (ch < 0 || ch == 0x1A) return 0;
        if (ch != '%') LOAD_ErrWrongChar(ch);
        g_s.digitSum = 0;
        std::uint32_t length;
        ReadHex(&length, 2);
        int type = LOAD_GetChar();
        if (type < 0) LOAD_ErrWrongChar(0);
        // The checksum's own digits are not part of the sum: it is saved before they are read and
        // restored after. The type counts with its digit value.
        const std::uint32_t sumBefore = g_s.digitSum + static_cast<std::uint32_t>(type - '0');
        std::uint32_t checksum;
        ReadHex(&checksum, 2);
        g_s.digitSum = sumBefore;
        // The length counts the characters after '%', of which length, type and checksum took
        // five. With 0x0E, 9 are left; the field "41000" takes 5 of them, and the other 4 are two
        // data bytes.
        int remaining = static_cast<int>(length) - 5;
        if (type == '6') {
            std::uint32_t address = CountedField(remaining);
            // An odd rest is no whole number of bytes. At most 250 characters remain after the
            // head, so n stays well below the size of data.
            if (remaining < 0 || (remaining & 1)) LOAD_ErrWrongChar(type);
            int n = remaining / 2;
            DataBytes(data, n);
            if ((g_s.digitSum & 0xFF) != checksum) LOAD_WarnChecksum(g_s.digitSum & 0xFF, checksum);
            if (n && c.memoryOnly) {
                HEX_WriteMerged(c.scratch[kOffset] + address, data, static_cast<std::uint32_t>(n));
            } else if (n) {
                AddressValue a{o.baseAddress.offset + c.scratch[kOffset] + address, o.baseAddress.access};
                if (LOAD_WriteTarget(a, static_cast<std::uint32_t>(n), data) < 0) LOAD_Abort();
            }
        } else if (type == '3' && !c.memoryOnly) {
            char section[17];
            int sectionLength = TekName(section, remaining);
            // remaining controls the walk through the fields, and each reader takes off what it
            // consumed. A field '0' is a section range, any other a label.
            while (remaining > 0) {
                int field = Need();
                --remaining;
                if (field == '0') {
                    std::uint32_t base = CountedField(remaining);
                    std::uint32_t size = CountedField(remaining);
                    SectionRecord t{};
                    t.start = base;
                    // The end is inclusive: base 0x1000 and size 0x200 give 0x11FF.
                    t.end = base + size - 1;
                    t.location = o.defaultClass;
                    t.kind = 'A';
                    t.itemClass = 'A';
                    t.parent = SYM_CurrentProgram();
                    t.words[0] = 0x23;
                    SYM_AddSection(&t, section, sectionLength);
                    if (SymbolProgram* p = SYM_CurrentProgram()) {
                        if (t.start < p->start) p->start = t.start;
                        if (t.end > p->end) p->end = t.end;
                    }
                } else {
                    char name[17];
                    int n = TekName(name, remaining);
                    std::uint32_t address = CountedField(remaining);
                    AddSymbol(name, n, address, o.defaultClass, false, true);
                }
            }
            if (remaining < 0) LOAD_ErrWrongChar(type);
        } else {
            if (remaining < 0) LOAD_ErrWrongChar(type);
            // A record of another type, or a symbol record in another memory's load, is passed
            // over by its length.
            LOAD_SeekFile(LOAD_FilePosition() + static_cast<std::uint32_t>(remaining));
        }
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
            LOAD_Options().symbolsDone = LOAD_FilePosition();
            return 1;
        }
    }
}

// ---- Saving ------------------------------------------------------------------------------------

template <int Kind>
int SaveStep() {
    LoadContext& c = LOAD_Context();
    static std::uint8_t buffer[16384];
    std::uint32_t address, length;
    if (!HEX_NextSaveBlock(buffer, sizeof buffer, &address, &length)) {
        static const char* const kEnd[] = {"S9030000FC", "S804000000FB", "S70500000000FA"};
        HEX_WriteLine(kEnd[Kind - 1]);
        return 0;
    }
    if (length == 0) return 1;
    c.position = address + length;
    // The offset changes the addresses in the records, while position keeps to the range being
    // saved.
    std::uint32_t at = address + c.scratch[kOffset];
    const int addressBytes = Kind + 1;
    for (std::uint32_t done = 0; done < length;) {
        std::uint32_t n = length - done < 32 ? length - done : 32;
        char line[96];
        char* q = line;
        *q++ = 'S';
        *q++ = static_cast<char>('0' + Kind);
        // Data, Kind + 1 address bytes and the checksum: 32 bytes in an S1 record give 35, written
        // as 23.
        std::uint32_t count = n + static_cast<std::uint32_t>(Kind) + 2;
        std::uint32_t sum = count;
        q = HEX_Put(q, count, 2);
        // The high byte goes first, and each byte also enters the sum; an S1 record holds the low
        // 16 bits of the address.
        for (int i = addressBytes - 1; i >= 0; --i) {
            std::uint32_t b = (at >> (8 * i)) & 0xFF;
            sum += b;
            q = HEX_Put(q, b, 2);
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            sum += buffer[done + i];
            q = HEX_Put(q, buffer[done + i], 2);
        }
        // The complement of the sum's low byte brings the total to the FF that SrecLoadStep checks
        // for.
        q = HEX_Put(q, ~sum & 0xFF, 2);
        *q = 0;
        HEX_WriteLine(line);
        done += n;
        at += n;
    }
    return 1;
}

}  // namespace

// Entry points to the readers and symbol functions above. They work on the same g_s, so SREC_Reset
// must come before the others, and two loads that use this state must not overlap.
int SREC_Reset() { return Reset(); }
int SREC_ReadWord(char* buffer, int limit) { return ReadWord(buffer, limit); }
int SREC_WordLength() { return g_s.wordLength; }
void SREC_ModuleLine() { ModuleLine(); }
void SREC_WidenProgram() { WidenProgram(); }
void SREC_AddSymbol(const char* name, int length, std::uint32_t address, std::uint32_t access, bool translate,
                    bool toGlobal) {
    AddSymbol(name, length, address, access, translate, toGlobal);
}
// Returned by reference, so that a caller can replace the module as well as read it.
SymbolModule*& SREC_CurrentModule() { return g_s.current; }
SymbolModule*& SREC_GlobalModule() { return g_s.global; }
int SREC_Need() { return Need(); }

// The three share the loader, which takes the type from each record, and differ in the save step's
// address width.
const LoaderDescriptor LOAD_SRecordDescriptors[3] = {
    {Reset, ReadLoadOptions, LOAD_DefaultPreCheck, SrecLoadStep, LOAD_DefaultCleanup,
     Reset, SaveOptions, LOAD_DefaultPreCheck, SaveStep<1>, LOAD_DefaultCleanup, "S1Record"},
    {Reset, ReadLoadOptions, LOAD_DefaultPreCheck, SrecLoadStep, LOAD_DefaultCleanup,
     Reset, SaveOptions, LOAD_DefaultPreCheck, SaveStep<2>, LOAD_DefaultCleanup, "S2Record"},
    {Reset, ReadLoadOptions, LOAD_DefaultPreCheck, SrecLoadStep, LOAD_DefaultCleanup,
     Reset, SaveOptions, LOAD_DefaultPreCheck, SaveStep<3>, LOAD_DefaultCleanup, "S3Record"},
};

// Loading uses the S-record reset and options; the save slots hold the stub for a function that is
// not implemented.
const LoaderDescriptor LOAD_TekHexDescriptor = {
    Reset, ReadLoadOptions, LOAD_DefaultPreCheck, TekLoadStep, LOAD_DefaultCleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_NotImplementedSlot, "TekHex"};
