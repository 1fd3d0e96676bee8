// HLL errors, the scratch arena of the current expression, target access and integer conversions.
#include "hll/hll_frame.h"
#include "hll/hll_value.h"

#include <cstring>

#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "link/emu_state.h"
#include "win/msgline.h"

namespace {

// Every function here shares this one record, so only one expression is current at a time. The
// record points to that expression without owning it.
struct FrameState {
    HllExpression* current = nullptr;
    HllErrorState error{};
    const char* lexStart = nullptr;
    const char* lexRead = nullptr;
    bool formatE = false;
    // A bit set that only grows until HLL_ClearAccessMade: 2 marks a read of target memory, 4 a
    // read of a register. HLL_WriteTarget and HLL_WriteRegister leave it alone.
    std::uint32_t accessMade = 0;
    bool trackValidity = false;
    bool quietTargetErrors = false;
    HllEngineHooks hooks{};
};
FrameState g_hll;

// Both placeholders have the hook signatures but never return a value, as the raise unwinds out of
// them.
void* NoParse(const char*) { HLL_RaiseError("!!no HLL expression available"); }
void* NoEvaluate(void*, int) { HLL_RaiseError("!!no HLL expression available"); }

// Only the pointer of `key` is kept, so it must outlive the unwind, as a string literal does. The
// text is copied and cut to 39 characters; the memset supplies its terminating zero.
[[noreturn]] void Raise(const char* key, int column, const char* text) {
    HllErrorState& e = g_hll.error;
    e.key = key;
    e.column = column;
    std::memset(e.text, 0, sizeof e.text);
    if (text) std::strncpy(e.text, text, 39);
    throw HllUnwind{};
}

// The distance the lexer has read into the text, or 0 as long as either position is unset.
int LexColumn() {
    return g_hll.lexStart && g_hll.lexRead ? static_cast<int>(g_hll.lexRead - g_hll.lexStart) : 0;
}

HllExpression& Cur() {
    if (!g_hll.current) HLL_RaiseError("!out of memory");
    return *g_hll.current;
}

// Tests bits 16 to 29 only, so the top bit that ApplyClass adds for %E does not matter: 0x80020000
// gives 0x8002, masked to 2, a bit class.
bool BitClass(std::uint32_t cls) { return ((cls >> 16) & 0x3FFF) == 2; }

// A class of 0, or one with bit 20 set, gives way to the data class of the current registers. The
// %E bit is added after that, or the replacement would lose it.
std::uint32_t ApplyClass(std::uint32_t cls) {
    if (cls == 0 || (cls & 0x00100000u)) cls = SYM_TargetAccess().currentRegisters()->dataClass;
    if (g_hll.formatE) cls |= 0x80000000u;
    return cls;
}

std::uint32_t Be(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Assembles n bytes into a number, most significant first: the bytes 12 34 give 0x1234, or 0x3412
// when `little` is set. No bytes give 0.
std::uint64_t Read(const std::uint8_t* b, int n, int little) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[little ? n - 1 - i : i];
    return v;
}

}  // namespace

void HLL_SetCurrent(HllExpression* expression) { g_hll.current = expression; }
HllExpression* HLL_Current() { return g_hll.current; }
const HllErrorState& HLL_ErrorState() { return g_hll.error; }
void HLL_SetLexerPosition(const char* start, const char* read) {
    g_hll.lexStart = start;
    g_hll.lexRead = read;
}

void HLL_RaiseError(const char* key) { Raise(key, LexColumn(), nullptr); }
void HLL_RaiseErrorAt(const char* key, int column) { Raise(key, column, nullptr); }
void HLL_RaiseErrorWithText(const char* key, const char* text) { Raise(key, LexColumn(), text); }

// The length includes the terminating zero, so a pending error without text returns 1 and stays
// distinct from 0, no error.
int HLL_CopyErrorText() {
    if (!g_hll.error.key) return 0;
    WIN_SetMessageParameter(g_hll.error.text);
    return static_cast<int>(std::strlen(g_hll.error.text)) + 1;
}

// Reporting does not clear the error; the key stays until HLL_InitScratch or HLL_ResetFrame clears
// it or another raise replaces it.
void HLL_ReportError() {
    if (!g_hll.error.key) return;
    WIN_SetMessageParameter(g_hll.error.text);
    // The caller left the cursor on the expression's first character; the message marks the column.
    if (CBF_Cursor()) CBF_SetCursor(CBF_Cursor() + g_hll.error.column);
    CBF_RaiseError(g_hll.error.key);
}

void HLL_ShowError() {
    if (!g_hll.error.key) return;
    WIN_SetMessageParameter(g_hll.error.text);
    // The error column is -1 only while the message is shown; the command's own column is put back
    // afterwards.
    const int saved = CBF_ErrorColumn();
    CBF_SetErrorColumn(-1);
    CBF_ShowErrorMessage(g_hll.error.key);
    CBF_SetErrorColumn(saved);
}

// --- Scratch arena ----------------------------------------------------------------------------

int HLL_InitScratch() {
    // HLL_SetCurrent must have run. The old arena pointer is overwritten without being read, so
    // the record may be raw memory, but a live arena has to go through HLL_ResetScratch first.
    HllExpression& x = *g_hll.current;
    x.arena = nullptr;
    x.codeMark = nullptr;
    x.arena = MEM_CreateArena(4096, 1024, false);
    x.code = nullptr;
    x.result = nullptr;
    x.spare = 0;
    // No parse carries this stamp yet, so the first HLL_EvaluateCachedExpression parses the text.
    x.stamp = -1;
    g_hll.error.key = nullptr;
    g_hll.error.column = 0;
    return x.arena ? 1 : 0;
}

// Gives the arena back altogether. Code and results lived in it, so the record needs
// HLL_InitScratch before its next use.
void HLL_ResetScratch() {
    HllExpression& x = *g_hll.current;
    if (x.arena) {
        MEM_ResetArena(&x.arena);
        MEM_DestroyArena(&x.arena);
        x.arena = nullptr;
    }
    x.codeMark = nullptr;
}

// Empties the arena but keeps it for the next parse. The mark, the code and the result are dropped
// with it because they refer to memory that will be handed out again.
void HLL_ClearScratch() {
    HllExpression& x = *g_hll.current;
    if (x.arena) MEM_ResetArena(&x.arena);
    x.codeMark = nullptr;
    x.result = nullptr;
    x.code = nullptr;
}

// Frees what evaluation allocated above the mark and keeps the parsed code below it. Without a
// mark nothing is freed and only the result is forgotten.
void HLL_ReleaseToMark() {
    HllExpression& x = *g_hll.current;
    if (x.codeMark) MEM_ReleaseArenaTo(&x.arena, x.codeMark);
    x.result = nullptr;
}

// Never returns null: a missing expression, a missing arena and exhausted memory all raise. Blocks
// are not freed singly; they last until the arena is cleared or released to a mark below them.
void* HLL_ScratchAlloc(std::size_t n) {
    HllExpression& x = Cur();
    // Rounded to the host pointer alignment: scratch records hold pointers.
    n = (n + 7) & ~std::size_t{7};
    if (!x.arena) HLL_RaiseError("!out of memory");
    // The pad is the distance to the next multiple of 8: a free pointer ending in 5 moves up by 3.
    // It moves only if pad and request both fit in the current block.
    if (const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(x.arena->free)) & 7;
        pad && static_cast<std::size_t>(x.arena->end - x.arena->free) >= pad + n)
        x.arena->free += pad;
    // A request for 0 bytes takes 8, so it still gets storage of its own.
    void* p = MEM_ArenaAlloc(&x.arena, n ? n : 8);
    if (!p) HLL_RaiseError("!out of memory");
    return p;
}

// Always takes a new block and copies the smaller of the two sizes. The old block stays in the
// arena, so growing a buffer in small steps uses up scratch memory.
void* HLL_ScratchRealloc(void* old, std::size_t newSize, std::size_t oldSize) {
    void* p = HLL_ScratchAlloc(newSize);
    if (old && oldSize) std::memcpy(p, old, oldSize < newSize ? oldSize : newSize);
    return p;
}

// The source needs no terminating zero; exactly n bytes are copied and one is added.
char* HLL_ScratchCopyText(const char* text, std::size_t n) {
    char* p = static_cast<char*>(HLL_ScratchAlloc(n + 1));
    std::memcpy(p, text, n);
    p[n] = 0;
    return p;
}

// --- Parse and evaluate entries ---------------------------------------------------------------

HllEngineHooks& HLL_EngineHooks() { return g_hll.hooks; }
void HLL_ResetEngineHooks() {
    g_hll.hooks.parse = NoParse;
    g_hll.hooks.evaluate = NoEvaluate;
}

namespace {
// Shared path of the entries below. The clear comes before the parse because the parser's code is
// to live in the emptied arena; it also leaves the result null when a negative mode stops after
// parsing.
void ParseAndEvaluate(int mode, bool needArena) {
    HllExpression& x = Cur();
    // A type-only evaluation may start without an arena; HLL_ScratchAlloc still raises if it turns
    // out to need one.
    if (needArena && !x.arena) HLL_RaiseError("!out of memory");
    // Only the parse hook is tested, so the two hooks must be installed as a pair.
    if (!g_hll.hooks.parse) HLL_ResetEngineHooks();
    HLL_ClearScratch();
    x.code = g_hll.hooks.parse(x.text);
    if (mode >= 0) x.result = g_hll.hooks.evaluate(x.code, mode);
}
}  // namespace

void HLL_ParseAndEvaluateLvalue() { ParseAndEvaluate(0, true); }
void HLL_ParseAndEvaluateValue() { ParseAndEvaluate(1, true); }
void HLL_ParseAndEvaluateTypeOnly() { ParseAndEvaluate(2, false); }
void HLL_CheckSyntax() {
    ParseAndEvaluate(-1, true);
    // Only whether the parse raised matters here, so its code is not kept for evaluation.
    Cur().code = nullptr;
}

// Parses only when the symbol database has changed since the last parse and otherwise evaluates
// the kept code again. The result holds until the next evaluation of this expression.
void HLL_EvaluateCachedExpression() {
    HllExpression& x = Cur();
    if (!x.arena) HLL_RaiseError("!out of memory");
    if (!g_hll.hooks.parse) HLL_ResetEngineHooks();
    if (x.stamp != static_cast<std::int32_t>(SYM_Generation())) {
        HLL_ClearScratch();
        x.code = g_hll.hooks.parse(x.text);
        // The mark is taken right after the parse, so the code lies below it and everything
        // evaluation allocates lies above. The stamp follows last: a parse that raises leaves it
        // old, and the next call parses again.
        x.codeMark = x.arena->free;
        x.stamp = static_cast<std::int32_t>(SYM_Generation());
    }
    HLL_ReleaseToMark();
    x.result = g_hll.hooks.evaluate(x.code, 1);
}

// --- Target memory ------------------------------------------------------------------------------

void HLL_SetFormatE(bool on) { g_hll.formatE = on; }
std::uint32_t HLL_AccessMade() { return g_hll.accessMade; }
void HLL_ClearAccessMade() { g_hll.accessMade = 0; }

// Returns 0 on success and hands the statuses 16, 17, 22 and 37 to the caller. Any other status
// leaves by unwinding, so callers need to handle only these four.
int HLL_ReadTargetChecked(std::uint32_t address, std::uint32_t cls, std::uint8_t* buffer, int length) {
    g_hll.accessMade |= 2;
    cls = ApplyClass(cls);
    const SymTargetAccess& a = SYM_TargetAccess();
    int r;
    if (BitClass(cls)) {
        std::uint8_t byte = 0;
        // Addresses of a bit class count bits: address 35 is bit 3 of byte 4, with bit 0 the
        // lowest. The byte address is cut to 24 bits.
        r = a.readMemory((address / 8) & 0xFFFFFF, cls, &byte, 1);
        if (r == 1) {
            const int bit = (byte >> (address % 8)) & 1;
            buffer[0] = 0;
            // A two-byte buffer gets the bit as a big-endian 0 or 1, a one-byte buffer directly.
            if (length > 1) buffer[1] = static_cast<std::uint8_t>(bit);
            else buffer[0] = static_cast<std::uint8_t>(bit);
        }
    } else {
        r = a.readMemory(address, cls, buffer, length);
    }
    if (r == 1) return 0;
    if (r == 16 || r == 17 || r == 22 || r == 37) return r;
    if (g_hll.quietTargetErrors) {
        EMU_SetError(r);
        CBF_Unwind();
    }
    SYM_RaiseTargetStatus(r);
}

// The previous setting is remembered, so an inner guard does not end the quiet of an outer one.
// The destructor also restores it when an error unwinds through the scope.
HllQuietTargetErrors::HllQuietTargetErrors() : previous_(g_hll.quietTargetErrors) { g_hll.quietTargetErrors = true; }
HllQuietTargetErrors::~HllQuietTargetErrors() { g_hll.quietTargetErrors = previous_; }

// For callers that cannot go on without the data: the four statuses passed through above are
// raised too, so a return means the read succeeded.
void HLL_ReadTarget(std::uint32_t address, std::uint32_t cls, std::uint8_t* buffer, int length) {
    const int r = HLL_ReadTargetChecked(address, cls, buffer, length);
    if (r) SYM_RaiseTargetStatus(r);
}

void HLL_WriteTarget(std::uint32_t address, std::uint32_t cls, const std::uint8_t* bytes, int length) {
    cls = ApplyClass(cls);
    const SymTargetAccess& a = SYM_TargetAccess();
    int r;
    // A single bit is written by reading its byte, changing the bit and writing the byte back,
    // which keeps its seven neighbours. For address 35 that is byte 4 with mask 0x08. If the read
    // fails, nothing is written and its status is raised below.
    if (BitClass(cls) && length <= 4) {
        std::uint8_t byte = 0;
        const std::uint32_t at = (address / 8) & 0xFFFFFF;
        r = a.readMemory(at, cls, &byte, 1);
        if (r == 1) {
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << (address % 8));
            byte = bytes[0] ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
            r = a.writeMemory(at, cls, &byte, 1);
        }
    } else {
        r = a.writeMemory(address, cls, bytes, length);
    }
    if (r != 1) SYM_RaiseTargetStatus(r);
}

void HLL_CopyTargetMemory(std::uint32_t destination, std::uint32_t source, std::uint32_t cls, std::uint32_t length) {
    std::uint8_t block[4096];
    // Overlapping ranges need the right direction: copying down runs from the start, copying up
    // from the end, so that no source block is overwritten before it is read. Upward, 10000 bytes
    // go at offsets 5904, 1808 and 0.
    const bool forward = destination < source;
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint32_t n = length - done < sizeof block ? length - done : static_cast<std::uint32_t>(sizeof block);
        const std::uint32_t off = forward ? done : length - done - n;
        HLL_ReadTarget(source + off, cls, block, static_cast<int>(n));
        HLL_WriteTarget(destination + off, cls, block, static_cast<int>(n));
        done += n;
        // A break is looked for only while blocks remain, so a finished copy is never called
        // interrupted. Blocks already written stay, and the caller gets a normal return.
        if (done < length && HOST_CheckBreak(0)) {
            WIN_ShowMessage("interrupted");
            return;
        }
    }
}

// --- Registers ------------------------------------------------------------------------------

void HLL_SetRegisterValidityTracking(bool on) { g_hll.trackValidity = on; }

// Writes the register big-endian. Indexes below 40 name whole words, 40 to 55 the two low bytes of
// words 8 to 15, and from 56 on a pair of words.
void HLL_RegisterBytes(const SymRegisterBlock* set, int index, std::uint8_t* buf, int width) {
    // A word outside the block reads as 0, so no index reaches beyond the array.
    auto slot = [&](int i) { return i >= 0 && i < SYM_REG_WORDS ? set->r[i] : 0u; };
    auto put = [&](std::uint32_t v, int n, std::uint8_t* out) {
        for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
    };
    if (index < 40) {
        put(width == 4 ? slot(index) : width == 2 ? slot(index) & 0xFFFF : slot(index) & 0xFF, width, buf);
    } else if (index < 56) {
        // Even indexes take the low byte, odd ones the byte above: 43 is bits 8 to 15 of word 9.
        // At width 2 the byte fills both places.
        const std::uint32_t word = slot(8 + (index - 40) / 2);
        const std::uint8_t byte = static_cast<std::uint8_t>((index - 40) % 2 ? word >> 8 : word);
        buf[0] = byte;
        if (width == 2) buf[1] = byte;
    } else {
        // Two neighbouring words give 16 bits each, the first the high half: 56 joins words 8 and
        // 9. Narrower widths take the low half only.
        const std::uint32_t hi = slot(index - 48) & 0xFFFF, lo = slot(index - 47) & 0xFFFF;
        if (width == 4) put((hi << 16) | lo, 4, buf);
        else if (width == 2) put(lo, 2, buf);
        else buf[0] = static_cast<std::uint8_t>(lo);
    }
}

// Success is 1 here, not 0 as in HLL_ReadTargetChecked; 37 means that the masks do not vouch for
// the value. A register set that is not valid raises its last status.
int HLL_ReadRegister(const SymRegisterBlock* set, const SymRegisterBlock* masks, int index, std::uint8_t* buf, int width) {
    g_hll.accessMade |= 4;
    if (!set->valid) SYM_RaiseTargetStatus(set->lastStatus);
    auto read = [&](const SymRegisterBlock* b, std::uint8_t* out) {
        if (index >= 256 && index <= 65535) {
            // These indexes name one bit: the low byte is the register, the rest the bit number
            // plus one. 0x0509 is bit 4 of register 9, delivered as 0 or 1 in the last byte.
            const int reg = index & 0xFF, bit = (index >> 8) - 1;
            const std::uint32_t v = reg < SYM_REG_WORDS ? b->r[reg] : 0;
            std::memset(out, 0, static_cast<std::size_t>(width));
            out[width - 1] = static_cast<std::uint8_t>(bit < 32 ? (v >> bit) & 1 : 0);
        } else {
            HLL_RegisterBytes(b, index, out, width);
        }
    };
    read(set, buf);
    if (g_hll.trackValidity && masks) {
        // The masks are read with the same index and width, so each mask byte lines up with its
        // value byte. All must be 0xFF, or for a single bit the last must be 1. Width may not
        // exceed 4 here.
        std::uint8_t m[4] = {};
        read(masks, m);
        for (int i = 0; i < width; ++i)
            if (index >= 256 ? (i == width - 1 && m[i] != 1) : m[i] != 0xFF) return 37;
    }
    return 1;
}

void HLL_WriteRegister(int index, const std::uint8_t* b, int width) {
    const SymTargetAccess& a = SYM_TargetAccess();
    // Any status but 1 raises at once, so when a pair is written a failure of the first half keeps
    // the second from being tried.
    auto write = [&](int reg, std::uint32_t mask, std::uint32_t value) {
        const int r = a.writeRegister(reg, mask, value);
        if (r != 1) SYM_RaiseTargetStatus(r);
    };
    if (index >= 256 && index <= 65535) {
        const int reg = index & 0xFF, bit = (index >> 8) - 1;
        const std::uint32_t v = Be(b, width) & 1;
        // The mask confines the write to the named bit: index 0x0509 with value 1 passes 0x10 as
        // both mask and value. A bit number of 32 or more gives an empty mask.
        const int r = a.writeRegister(reg, bit < 32 ? 1u << bit : 0, bit < 32 ? v << bit : 0);
        (void)r;
        return;
    }
    if (width == 1) write(index, 0xFFFFFFFFu, b[0]);
    else if (width == 2) write(index, 0xFFFFFFFFu, index >= 40 ? b[0] : Be(b, 2));
    else if (index <= 8) write(index, 0xFFFFFFFFu, Be(b, 4));
    else if (index <= 39) write(index, 0xFFFFFFFFu, Be(b, 2));
    else if (index <= 55) write(index, 0xFFFFFFFFu, b[0]);
    else {
        // The reverse of the pair in HLL_RegisterBytes: index 56 puts the last two bytes into
        // register 9 and the first two into register 8.
        write(index - 47, 0xFFFFFFFFu, Be(b + 2, 2));
        write(index - 48, 0xFFFFFFFFu, Be(b, 2));
    }
}

void HLL_WriteRegisterWord(std::uint32_t value) {
    const SymTargetAccess& a = SYM_TargetAccess();
    const int r = a.writeRegister(24, 0xFFFFFFFFu, value);
    if (r != 1) SYM_RaiseTargetStatus(r);
}

// --- Integers ------------------------------------------------------------------------------

namespace {

// Decides whether narrow values are sign-extended and which limits a wide one must fit. An enum is
// signed unless bit 25 of its count is set, a range only if its lower bound is negative.
bool SignedKind(const HllType* t) {
    switch (t->typeKind) {
    case HK_SIGNED: case HK_CHAR: case HK_BOOL: case HK_MEMBERPTR: case HK_METHODPTR: return true;
    case HK_ENUM: return !(t->count & (1u << 25));
    case HK_RANGE: {
        auto* r = static_cast<const HllRangeBounds*>(t->kindData);
        return r && r->lower < 0;
    }
    default: return false;
    }
}

// Reals and bit fields are absent because HLL_ValueToInteger32 deals with them before it asks.
bool Integral(const HllType* t) {
    switch (t->typeKind) {
    case HK_POINTER: case HK_SIGNED: case HK_UNSIGNED: case HK_ENUM: case HK_RANGE: case HK_SET: case HK_CHAR: case HK_BOOL: case HK_REFERENCE: case HK_MEMBERPTR: case HK_METHODPTR: return true;
    default: return false;
    }
}

// A nonzero count on a signed or unsigned type marks swapped halves: 0x1234 becomes 0x3412, and
// 0x12345678 becomes 0x56781234. Four-byte unsigned values are swapped only for a count of 1.
std::uint64_t RawBytes(const HllType* t, const std::uint8_t* b, int little) {
    const int n = static_cast<int>(t->size);
    std::uint64_t v = Read(b, n, little);
    if ((t->typeKind == HK_SIGNED || t->typeKind == HK_UNSIGNED) && t->count) {
        if (n == 2) v = ((v & 0xFF) << 8) | (v >> 8);
        else if (n == 4 && (t->typeKind == HK_SIGNED || t->count == 1)) v = ((v & 0xFFFF) << 16) | (v >> 16);
    }
    return v;
}

// The bytes are ordered as an integer first and then copied into the float, so the host's byte
// order plays no part. Sizes other than 4 and 8 raise.
double RealValue(const HllType* t, const std::uint8_t* b, int little) {
    if (t->size == 4) {
        const std::uint32_t w = static_cast<std::uint32_t>(Read(b, 4, little));
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    if (t->size == 8) {
        const std::uint64_t w = Read(b, 8, little);
        double d;
        std::memcpy(&d, &w, 8);
        return d;
    }
    HLL_RaiseError("#hll_nonumber");
}

// A real as an integer, cut toward zero. One that the integers of [low, high) do not hold (an
// infinity, a NaN, a value beyond them) is no number an index, an address or a count can use.
std::int64_t RealToInteger(double d, double low, double high) {
    // Written as a negation so that a NaN, which fails both comparisons, raises as well. The test
    // must precede the cast, which is undefined for a value out of range.
    if (!(d >= low && d < high)) HLL_RaiseError("#hll_nonumber");
    return static_cast<std::int64_t>(d);
}
// Powers of two are exact in a double while 2^63 - 1 is not, hence upper limits that are
// themselves excluded.
constexpr double kTwo31 = 2147483648.0, kTwo32 = 4294967296.0, kTwo63 = 9223372036854775808.0;

}  // namespace

std::int32_t HLL_ValueToInteger32(const HllType* t, const std::uint8_t* b, int little) {
    // A range of the same size as its base type is read as the base, which brings in the base's
    // sign and half order.
    if (t->typeKind == HK_RANGE && t->kindData) {
        auto* r = static_cast<const HllRangeBounds*>(t->kindData);
        if (r->base && r->base->size == t->size) return HLL_ValueToInteger32(r->base, b, little);
    }
    // Reals up to 2^32 keep the bits of an unsigned 32-bit value.
    if (t->typeKind == HK_REAL)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(RealToInteger(RealValue(t, b, little), -kTwo31, kTwo32)));
    if (t->typeKind == HK_BIT) {
        const int n = t->size >= 1 && t->size <= 4 ? static_cast<int>(t->size) : 4;
        // For bit fields, count holds the shift in bits 0 to 4 and the width in bits 8 to 12.
        // 0x0305 drops 5 bits and keeps 3; a field of 6 is then 6, or -2 with a signed base. Width
        // 0 leaves the shifted value unmasked.
        std::uint32_t v = static_cast<std::uint32_t>(Read(b, n, little)) >> (t->count & 31);
        const int width = static_cast<int>((t->count >> 8) & 31);
        if (width > 0 && width < 32) {
            v &= (1u << width) - 1;
            auto* base = static_cast<const HllType*>(t->kindData);
            if (base && base->typeKind == HK_SIGNED && (v >> (width - 1)) & 1) v |= ~((1u << width) - 1);
        }
        return static_cast<std::int32_t>(v);
    }
    if (!Integral(t)) HLL_RaiseError("#hll_nonumber");
    const int n = static_cast<int>(t->size);
    if (n > 4) {
        const std::int64_t v = HLL_ValueToInteger64(t, b, little);
        // A wide value that does not fit gives 0, not its low half. Unsigned kinds may use all 32
        // bits, so 0xFFFFFFFF passes and comes out as -1.
        const bool fits = SignedKind(t) ? v >= INT32_MIN && v <= INT32_MAX : (static_cast<std::uint64_t>(v) >> 32) == 0;
        return fits ? static_cast<std::int32_t>(v) : 0;
    }
    const std::uint64_t v = RawBytes(t, b, little);
    if (n == 0) return 0;
    if (SignedKind(t) && n < 4) {
        // Moves the value's sign bit to bit 63 and back, copying it down: one byte 0xFE is shifted
        // by 56 and returns as -2.
        const int shift = 64 - 8 * n;
        return static_cast<std::int32_t>(static_cast<std::int64_t>(v << shift) >> shift);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::int64_t HLL_ValueToInteger64(const HllType* t, const std::uint8_t* b, int little) {
    const int n = static_cast<int>(t->size);
    if (t->typeKind == HK_REAL) return RealToInteger(RealValue(t, b, little), -kTwo63, kTwo63);
    if (n <= 4) {
        const std::int32_t v = HLL_ValueToInteger32(t, b, little);
        // Only HK_SIGNED carries its sign into the upper half. For other kinds it is filled with
        // zeros, so a pointer 0x80000000 becomes 2147483648 and not a negative number.
        return t->typeKind == HK_SIGNED ? static_cast<std::int64_t>(v) : static_cast<std::int64_t>(static_cast<std::uint32_t>(v));
    }
    if (!Integral(t)) HLL_RaiseError("#hll_nonumber");
    if (n == 6) {
        std::uint64_t v = Read(b, 6, little);
        // With count set, the lowest 16 bits move to the top: 0x112233445566 becomes
        // 0x556611223344. The sign is then taken from bit 47, so the reordering has to come first.
        if (t->count) v = ((v & 0xFFFF) << 32) | ((v >> 16) & 0xFFFFFFFFu);
        if (t->typeKind == HK_SIGNED && (v >> 47) & 1) v |= 0xFFFF000000000000ull;
        return static_cast<std::int64_t>(v);
    }
    if (n == 8) return static_cast<std::int64_t>(Read(b, 8, little));
    return 0;
}

// An item of another kind, or one without a type, falls back to the first built-in type of the
// current language. Without a language the result is null, which callers must expect.
HllType* HLL_SymbolType(const SymbolItem* item) {
    if (item && (item->kind == SYM_KIND_VARIABLE || item->kind == SYM_KIND_FUNCTION || item->kind == SYM_KIND_BLOCK))
        if (HllType* t = static_cast<const SymbolTyped*>(item)->type) return t;
    ProgramFormat* f = HLL_Language();
    return f ? f->builtin[0] : nullptr;
}

void HLL_ResetFrame() {
    // The current expression is only forgotten; its arena stays with its owner. The fresh record
    // has null hooks, so the placeholders are installed again.
    g_hll = FrameState{};
    HLL_ResetEngineHooks();
}
