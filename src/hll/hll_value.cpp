// Value objects: creation, the lazy read into the 128-byte window, symbol locations, derivation,
// conversions and writes.
#include "hll/hll_value.h"

#include <algorithm>
#include <cstring>

#include "debug/address.h"
#include "hll/hll_frame.h"
#include "hll/hll_varnew.h"
#include "sym/sym_addinfo.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// State shared by the whole value layer: a plain global, so a setting made for one expression
// stays in force until it is changed or HLL_ResetValueState replaces the struct. With the defaults
// nothing may be written, reads are on, and the current target registers are used.
struct ValueState {
    int sideEffects = 0;
    bool noReads = false;
    const SymRegisterBlock* registers = nullptr;  // the set register values are read from
    const SymRegisterBlock* frame = nullptr;      // a caller's frame symbols are located in
};
ValueState g_val;

// A selected caller frame takes the place of the target's current registers, for locating symbols
// as well as for the data and program access classes taken from the block.
const SymRegisterBlock* MainRegisters() { return g_val.frame ? g_val.frame : SYM_TargetAccess().currentRegisters(); }
// The set recorded by the last register symbol that Locate handled wins; before any such symbol
// this is the same as MainRegisters.
const SymRegisterBlock* CurrentRegisters() { return g_val.registers ? g_val.registers : MainRegisters(); }

std::uint32_t DataClass() { return MainRegisters()->dataClass; }

bool IsIntKind(std::uint8_t k) { return k == HK_SIGNED || k == HK_UNSIGNED; }
bool Integral(std::uint8_t k) {
    return k == HK_SIGNED || k == HK_UNSIGNED || k == HK_ENUM || k == HK_RANGE || k == HK_CHAR || k == HK_BOOL || k == HK_BIT;
}
// Decides whether a field's top bit is a sign. An enum is signed unless bit 25 of count is set. A
// range is signed when its lower bound is negative, so -1..5 is signed and 0..5 is not; a range
// without bounds counts as unsigned.
bool SignedType(const HllType* t) {
    switch (t->typeKind) {
    case HK_SIGNED: return true;
    case HK_ENUM: return !(t->count & (1u << 25));
    case HK_RANGE: {
        auto* r = static_cast<const HllRangeBounds*>(t->kindData);
        return r && r->lower < 0;
    }
    default: return false;
    }
}

// Stores the low n bytes of v, low byte first when little and last otherwise: 0x1234 with n = 2
// becomes 34 12 or 12 34. n must not exceed 8, because the shift would then pass the width of v.
void PutBytes(std::uint8_t* out, std::uint64_t v, int n, bool little) {
    for (int i = 0; i < n; ++i) out[little ? i : n - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Inverse of PutBytes. The result is zero-extended, so a caller that wants a sign has to extend it
// itself.
std::uint64_t GetBytes(const std::uint8_t* in, int n, bool little) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in[little ? i : n - 1 - i]) << (8 * i);
    return v;
}

// The memory comes from the scratch allocator and is not released in this file. No constructor
// runs, so each caller must fill the object before using it.
HllValue* Alloc() { return static_cast<HllValue*>(HLL_ScratchAlloc(sizeof(HllValue))); }

}  // namespace

bool HLL_TargetLittle() { return EMU_IsLittleEndian() != 0; }
int HLL_SideEffectMode() { return g_val.sideEffects; }
void HLL_SetSideEffectMode(int mode) { g_val.sideEffects = mode; }
// Writing needs a negative mode other than -3: -1 and -2 allow it, while -3, 0 and positive modes
// do not. HLL_Assign still computes its result when this is false.
bool HLL_WritesAllowed() { return g_val.sideEffects < 0 && g_val.sideEffects != -3; }
// Also drops the selected frame and the recorded register set, so symbols are located in the
// current registers again.
void HLL_ResetValueState() { g_val = ValueState{}; }
void HLL_SetNoReads(bool on) { g_val.noReads = on; }
bool HLL_NoReads() { return g_val.noReads; }

// --- Creation -----------------------------------------------------------------------------------

void HLL_InitValue(HllValue* v, HllType* type) {
    // Clears the header fields and stops at the cache, so the window keeps its old contents. A
    // caller that needs zeros there has to clear it, as HLL_NewValue does.
    std::memset(v, 0, offsetof(HllValue, cache));
    v->type = type;
    v->size = type ? static_cast<std::int32_t>(type->size) : 0;
    // The window counts as filled from the start, since stale is 0 after the memset. Code that
    // gives the value a location must set stale, or the cache contents would be taken for target
    // data.
    v->cacheLength = v->size < HLL_CACHE_SIZE ? v->size : HLL_CACHE_SIZE;
    // Zero could be a real register number, so -1 stands for no register.
    v->reg = -1;
    v->little = HLL_TargetLittle() ? 1 : 0;
}

HllValue* HLL_NewValue(HllType* type) {
    type = HLL_Resolve(type);
    // The size is stored unsigned; one of 0x80000000 or more reads as negative here and is refused
    // before anything is allocated. A null type passes and gives a value of size 0.
    if (type && static_cast<std::int32_t>(type->size) < 0) HLL_RaiseError("#hll_negsized");
    HllValue* v = Alloc();
    HLL_InitValue(v, type);
    std::memset(v->cache, 0, sizeof v->cache);
    return v;
}

// A bytewise copy, window included. The copy shares the type object with the original but can be
// moved or re-read without changing it.
HllValue* HLL_CopyValue(const HllValue* v) {
    HllValue* c = Alloc();
    std::memcpy(c, v, sizeof *c);
    return c;
}

// Writes the integer into the value's own cache in its byte order, cutting it to the type's size.
// It does not touch the target, and it leaves stale, cacheStart and cacheLength to the caller.
void HLL_StoreInt64(HllValue* v, std::int64_t value) {
    const HllType* t = v->type;
    const int n = static_cast<int>(t->size);
    const bool little = v->little != 0;
    std::uint64_t u = static_cast<std::uint64_t>(value);
    if (t->typeKind == HK_BIT && n >= 1 && n <= 4) {
        // For a bit type, count packs the position: bits 0-4 are the shift and bits 8-12 the
        // width, with width 0 meaning all 32 bits. Width 3 and shift 2 store the value 5 as 5 << 2
        // = 20.
        const int width = static_cast<int>((t->count >> 8) & 31), shift = static_cast<int>(t->count & 31);
        const std::uint64_t mask = width ? (1ull << width) - 1 : 0xFFFFFFFFull;
        PutBytes(v->cache, (u & mask) << shift, n, little);
        return;
    }
    // Addresses, sets and member pointers are stored as integers too. Reals and aggregates are
    // refused, so a real has to go through HLL_NewFloatValue.
    if (!Integral(t->typeKind) && t->typeKind != HK_POINTER && t->typeKind != HK_SET && t->typeKind != HK_MEMBERPTR &&
        t->typeKind != HK_METHODPTR && t->typeKind != HK_REFERENCE)
        HLL_RaiseError("#hll_nonumber");
    // On the plain integer kinds a nonzero count marks a swapped storage order, which is applied
    // before the normal byte order.
    const bool swapped = IsIntKind(t->typeKind) && t->count != 0;
    switch (n) {
    case 1: case 3: PutBytes(v->cache, u, n, little); break;
    case 2:
        // Exchanges the two bytes: 0x1234 is stored as 0x3412.
        if (swapped) u = ((u & 0xFF) << 8) | ((u >> 8) & 0xFF);
        PutBytes(v->cache, u, 2, little);
        break;
    // Exchanges the 16-bit halves, so 0x12345678 becomes 0x56781234. A signed type swaps for any
    // nonzero count, an unsigned one for count 1 alone.
    case 4:
        if (IsIntKind(t->typeKind) && (t->typeKind == HK_SIGNED ? t->count != 0 : t->count == 1))
            u = ((u & 0xFFFF) << 16) | ((u >> 16) & 0xFFFF);
        PutBytes(v->cache, u, 4, little);
        break;
    case 6:
        // Moves the top 16-bit word to the bottom and the other two up: 0xAAAABBBBCCCC becomes
        // 0xBBBBCCCCAAAA.
        if (swapped) u = ((u >> 32) & 0xFFFF) | ((u & 0xFFFFFFFFu) << 16);
        PutBytes(v->cache, u, 6, little);
        break;
    case 8: PutBytes(v->cache, u, 8, little); break;
    default: HLL_RaiseError("#hll_nonumber");
    }
}

HllValue* HLL_NewIntValue(HllType* type, std::int32_t value) { return HLL_NewInt64Value(type, value); }
HllValue* HLL_NewInt64Value(HllType* type, std::int64_t value) {
    HllValue* v = HLL_NewValue(type);
    HLL_StoreInt64(v, value);
    return v;
}

// Builds a real of the type's size from a soft float. Any other kind of type raises an error, so
// integers must be converted before the call.
HllValue* HLL_NewFloatValue(HllType* type, SoftFloat f) {
    HllValue* v = HLL_NewValue(type);
    if (v->type->typeKind != HK_REAL) HLL_RaiseError("#hll_nonumber");
    std::uint8_t bytes[16] = {};
    HLL_FloatToTarget(f, bytes, v->size);
    // The converted bytes are laid out most significant first, so a little-endian value takes them
    // in reverse.
    for (int i = 0; i < v->size && i < 16; ++i) v->cache[v->little ? v->size - 1 - i : i] = bytes[i];
    return v;
}

// Packs both bounds into the window, low at byte 0 and high at byte 4. HLL_RangeBounds depends on
// this layout.
HllValue* HLL_NewRangeValue(HllType* type, std::int32_t low, std::int32_t high) {
    HllValue* v = HLL_NewValue(type);
    PutBytes(v->cache, static_cast<std::uint32_t>(low), 4, v->little);
    PutBytes(v->cache + 4, static_cast<std::uint32_t>(high), 4, v->little);
    return v;
}

// A value that has a type but no bytes. The empty window makes a target-backed read go to
// HLL_ReadValue, and status 46, the same number as kValueNotKnown, is what WholeBytes raises if no
// bytes can be had.
HllValue* HLL_NewTypeOnlyValue(HllType* type, int storage) {
    HllValue* v = HLL_NewValue(type);
    v->cacheLength = 0;
    v->readStatus = 46;
    v->storage = storage;
    return v;
}

// Nothing is read here. Setting stale defers the target access to the first HLL_ValueBytes call,
// so a large object costs nothing until a part of it is needed.
HllValue* HLL_NewMemoryValue(HllType* type, std::uint32_t address, std::uint32_t accessClass) {
    HllValue* v = HLL_NewValue(type);
    v->storage = HLL_STORE_MEMORY;
    v->address = address;
    v->accessClass = accessClass;
    v->stale = 1;
    return v;
}

HllValue* HLL_NewAddressValue(HllType* type, std::uint32_t address, std::uint32_t accessClass, std::int32_t offset) {
    HllValue* v;
    // An offset of -1 is a marker, not a displacement: type is then the type that holds the
    // address itself. With any other offset, type is the pointed-to type and a pointer type is
    // built around it.
    if (offset == -1) {
        v = HLL_NewValue(type);
    } else {
        v = HLL_NewValue(HLL_NewPointerType4(type));
        address += static_cast<std::uint32_t>(offset);
    }
    // Up to 4 bytes hold the address alone. A wider value also carries the low 16 bits of the
    // access class above it: address 0x1000 with class 2 is stored as 0x200001000.
    if (v->size <= 4) HLL_StoreInt64(v, address);
    else HLL_StoreInt64(v, static_cast<std::int64_t>(address | (static_cast<std::uint64_t>(accessClass & 0xFFFF) << 32)));
    return v;
}

// --- Symbols ------------------------------------------------------------------------------------

namespace {

// Turns a symbol into a storage location on a fresh value. Except for class 0x00, whose value is
// in the symbol, it ends by marking the value stale, so the bytes are fetched later.
void Locate(SymbolItem* item, HllValue* v) {
    // Besides returning the display flag, this lookup can replace the shared scaled rule.
    if (item->name) v->flags |= HLL_AddInfoMode(HLL_VariableRule(item->name));
    const SymRegisterBlock* set = MainRegisters();
    if (item->kind != SYM_KIND_VARIABLE && item->kind != SYM_KIND_FUNCTION) {
        v->storage = HLL_STORE_MEMORY;
        v->address = item->start;
        v->accessClass = item->location;
        v->stale = 1;
        return;
    }
    v->storage = HLL_STORE_MEMORY;
    v->reg = -1;
    const std::uint8_t cls = item->itemClass;
    // Variables with one of these class bits live in a frame or a register, so they depend on a
    // valid register set. Without one the recorded target status is raised.
    if ((cls & 0x30) && item->kind == SYM_KIND_VARIABLE) {
        if (!set->valid) SYM_RaiseTargetStatus(set->lastStatus);
        const auto* local = static_cast<const SymbolLocal*>(item);
        const std::uint32_t pc = set->r[SYM_REG_PP];
        // Outside the symbol's live range the current registers do not describe its frame, so a
        // frame that does has to be searched for. Static symbols have a fixed address and skip
        // this.
        if (!(cls & SYM_CLASS_STATIC) && (pc < local->liveStart || pc > local->liveEnd)) {
            std::uint32_t address = 0;
            int reg = -1;
            // A result of -1 or 0 raises an error. Otherwise the outputs are filled: reg stays
            // negative when the symbol lies in memory, which is why it starts at -1.
            const int r = SYM_FindFrameRegisters(item, set, &address, &reg);
            if (r == -1) HLL_RaiseErrorWithText("#hll_badframe", item->name);
            if (r == 0) HLL_RaiseErrorWithText("#hll_noframe", item->name);
            if (reg >= 0) {
                v->storage = HLL_STORE_REGISTER;
                v->reg = reg;
            } else {
                v->address = address;
                v->accessClass = set->dataClass;
                v->reg = static_cast<std::int32_t>(item->location);
            }
            v->stale = 1;
            return;
        }
    }
    switch (cls) {
    case 0x00:
        v->storage = HLL_STORE_NONE;
        PutBytes(v->cache, item->start, 4, false);
        return;
    case 0x41: case 0x42: case 0x44: case 0x64: case 0xC4: case 0xE4:
        v->address = item->start;
        v->accessClass = item->location;
        // The end address is inclusive, so a function from 0x100 to 0x1FF has size 0x100.
        if (item->kind == SYM_KIND_FUNCTION) v->size = static_cast<std::int32_t>(item->end - item->start + 1);
        break;
    case 0x24: case 0xA4: {
        // start is a displacement from the frame register that location names, so the address
        // holds for this register set alone.
        v->address = SYM_FrameRegisterValue(set, item->location) + item->start;
        v->accessClass = set->dataClass;
        break;
    }
    case 0x12: case 0x14: case 0x94:
        v->storage = HLL_STORE_REGISTER;
        // For a register symbol start is the register word. It can also be a packed location,
        // which IsPacked recognises when the value is read or written.
        v->reg = static_cast<std::int32_t>(item->start);
        // Remembers the set for the later lazy read. It applies to all register reads through
        // CurrentRegisters, not just to this value.
        g_val.registers = set;
        break;
    default: HLL_RaiseError("#hll_faterr");
    }
    v->stale = 1;
}

}  // namespace

namespace {
// Parameters of the last scaled rule found. There is a single copy, so read it before the next
// rule lookup; lookups that find no scaled rule leave the old contents in place.
HllScaledRule g_scaled;

// A rule found by the name as given, else by its shown form when the compiler's prefix differs.
template <class Find>
const AddInfoEntry* ByName(const char* name, Find&& find) {
    if (const AddInfoEntry* rule = find(name)) return rule;
    char shown[260];
    SYM_DisplayName(shown, name);
    // The second search runs only if the shown form differs; otherwise it would repeat the one
    // that has just failed.
    return std::strcmp(shown, name) != 0 ? find(shown) : nullptr;
}
}  // namespace

const HllScaledRule& HLL_ScaledRule() { return g_scaled; }

// Maps a display rule to a value flag. Rules of other kinds and a null rule give 0, so callers can
// pass a lookup result straight in.
std::uint8_t HLL_AddInfoMode(const AddInfoEntry* rule) {
    if (!rule) return 0;
    switch (SYM_AddInfoRuleOf(*rule)) {
        case SYM_AI_ZSTRING: return HLL_VALUE_ZSTRING;
        case SYM_AI_SCALED:
            g_scaled = HllScaledRule{rule->factor, rule->offset, rule->text1};
            return HLL_VALUE_SCALED;
        default: return 0;
    }
}

const AddInfoEntry* HLL_VariableRule(const char* name) { return ByName(name, SYM_FindVariableAddInfo); }

const AddInfoEntry* HLL_MemberRule(const HllType* aggregate, const char* member, int length) {
    if (!aggregate || !aggregate->name || !aggregate->nameLength || !member) return nullptr;
    // The names come with lengths and the finders take terminated strings, so terminated copies
    // are made first.
    const std::string m(member, static_cast<std::size_t>(length));
    const auto find = [&](const char* type) { return SYM_FindMemberAddInfo(type, m.c_str()); };
    const std::string full(aggregate->name, aggregate->nameLength);
    // "struct point" is named point in a rule as well.
    if (const AddInfoEntry* rule = ByName(full.c_str(), find)) return rule;
    const char* base = HLL_TypeBaseName(aggregate);
    // The base name is tried only when it differs from the full name, which has already been
    // searched.
    return base && full != base ? ByName(base, find) : nullptr;
}

HllValue* HLL_SymbolValue(SymbolItem* item) {
    HllValue* v = HLL_NewValue(HLL_SymbolType(item));
    Locate(item, v);
    return v;
}

// Selects the frame later symbols are located in; null returns to the current registers. The
// pointer is kept, so the block must stay alive until it is replaced or the state is reset.
void HLL_SetFrameRegisters(const SymRegisterBlock* frame) { g_val.frame = frame; }

HllValue* HLL_SymbolAddress(SymbolItem* item) {
    HllValue* v = HLL_SymbolValue(item);
    // A reference is followed first, so the result is the address of the object it refers to and
    // not of the reference's own storage.
    if (v->type && v->type->typeKind == HK_REFERENCE) v = HLL_Convert(v, false);
    if (v->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
    return HLL_NewAddressValue(v->type, v->address, v->accessClass, v->offset);
}

namespace {
std::uint32_t LineClass(const LineRecord* line) {
    // The cast to the long record is valid only in line mode, so the mode must be tested first. A
    // nonzero loader word replaces the program class as the access class.
    if (SYM_LineMode() && static_cast<const LineRecordLong*>(line)->loaderWord) return static_cast<const LineRecordLong*>(line)->loaderWord;
    return MainRegisters()->programClass;
}
}  // namespace

HllValue* HLL_LineValue(const LineRecord* line) {
    HllValue* v = HLL_NewMemoryValue(HLL_Builtin(0), line->start, LineClass(line));
    // Builtin(0) does not describe the extent of the line's code, so the size is set from the
    // inclusive range: 0x100 to 0x107 gives 8 bytes.
    v->size = static_cast<std::int32_t>(line->end - line->start + 1);
    return v;
}

HllValue* HLL_LineAddress(const LineRecord* line) {
    return HLL_NewAddressValue(HLL_Builtin(15), line->start, LineClass(line), 0);
}

// --- Reading ------------------------------------------------------------------------------------

namespace {

// A register word from 0x10000000 on (unsigned; -1 is none) is a packed location: pieces in
// registers and frame memory.
bool IsPacked(std::int32_t reg) { return reg != -1 && static_cast<std::uint32_t>(reg) >= 0x10000000u; }
// Values of a decoded piece's size field: the kind of place it lies in, or the end of the list.
// Loops that skip pieces test for the end so as not to run past it.
constexpr std::uint8_t kPieceRegister = 16, kPieceMemory = 32, kPieceEnd = 255;
constexpr int kMaxPieces = 32;
// Read status for a value whose pieces could not all be fetched.
constexpr std::uint8_t kValueNotKnown = 46;

int RegisterWidth() { return SYM_CpuIs32Bit() ? 4 : 2; }

// Where a memory piece lies: its base register's value in the main register block plus its offset.
std::uint32_t PieceAddress(const SymLocationPiece& piece) {
    std::uint8_t b[4] = {};
    // The base register is assembled most significant byte first, whatever the target's byte
    // order.
    HLL_RegisterBytes(MainRegisters(), piece.reg, b, 4);
    const std::uint32_t base = static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    // For a memory piece the registerSet field carries the displacement from the base register.
    return base + piece.registerSet;
}

// Pieces are register-wide and the first holds the low-order part: a big-endian image fills
// from its end.
void ReadPieces(HllValue* v, int p) {
    SymLocationPiece pieces[kMaxPieces + 1];
    SYM_DecodeRegisterLocation(static_cast<std::uint32_t>(v->reg), pieces, kMaxPieces + 1);
    const int w = RegisterWidth();
    int remaining = v->size - p < HLL_CACHE_SIZE ? v->size - p : HLL_CACHE_SIZE;
    std::uint8_t status = 1;
    // Each pass tries to read all whole pieces of the remaining length. If one fails, the length
    // drops by one register and the pass starts again. With 8 bytes, 4-byte registers and an
    // unreadable second piece, the next pass reads the first alone and 4 bytes are reported with
    // status 46.
    while (remaining > 0) {
        const int count = remaining / w;
        int k = 0;
        // Steps over the pieces that lie wholly before the requested position, and is repeated on
        // each pass because k has moved on.
        for (int skip = (p + v->offset) / w; skip > 0 && pieces[k].size != kPieceEnd; --skip) ++k;
        // Less than one register width is left, so no whole piece fits. The length falls to zero
        // or below and the value ends up not known.
        if (count <= 0) {
            status = kValueNotKnown;
            remaining -= w;
            continue;
        }
        bool read = true;
        for (int i = 0; i < count && read; ++i, ++k) {
            // For 8 bytes in 4-byte registers, pieces 0 and 1 go to offsets 0 and 4 on a
            // little-endian target and to 4 and 0 on a big-endian one.
            const int at = v->little ? i * w : remaining - (i + 1) * w;
            std::uint8_t* out = v->cache + at;
            const SymLocationPiece& piece = pieces[k];
            if (piece.size == kPieceRegister) {
                read = HLL_ReadRegister(CurrentRegisters(), nullptr, piece.reg, out, w) == 1;
                // Register contents arrive most significant byte first, so they are turned round
                // to match the little-endian image. Memory pieces are already in target order.
                if (read && v->little) std::reverse(out, out + w);
            } else if (piece.size == kPieceMemory) {
                read = HLL_ReadTargetChecked(PieceAddress(piece), MainRegisters()->dataClass, out, w) == 0;
            } else {
                read = false;
            }
        }
        if (read) break;
        status = kValueNotKnown;
        remaining -= w;
    }
    v->cacheStart = p;
    // The last step down can make remaining negative, which must not become a window length.
    v->cacheLength = remaining > 0 ? remaining : 0;
    v->readStatus = status;
    v->stale = 0;
}

// The value's bytes into its pieces, in the order the reader takes them.
void WritePieces(const HllValue* l, const std::uint8_t* bytes, int n, int little) {
    SymLocationPiece pieces[kMaxPieces + 1];
    SYM_DecodeRegisterLocation(static_cast<std::uint32_t>(l->reg), pieces, kMaxPieces + 1);
    const int w = RegisterWidth();
    int k = 0;
    for (int skip = l->offset / w; skip > 0 && pieces[k].size != kPieceEnd; --skip) ++k;
    // Only whole register widths are written, and writing ends with the piece list: 6 bytes with
    // 4-byte registers write one piece, the low-order one.
    for (int i = 0; (i + 1) * w <= n && pieces[k].size != kPieceEnd; ++i, ++k) {
        std::uint8_t b[4];
        std::memcpy(b, bytes + (little ? i * w : n - (i + 1) * w), static_cast<std::size_t>(w));
        if (pieces[k].size == kPieceRegister) {
            // Registers take their bytes most significant first, the opposite of this image; a
            // memory piece is written as it stands.
            if (little) std::reverse(b, b + w);
            HLL_WriteRegister(pieces[k].reg, b, w);
        } else if (pieces[k].size == kPieceMemory) {
            HLL_WriteTarget(PieceAddress(pieces[k]), MainRegisters()->dataClass, b, w);
        }
    }
}

}  // namespace

// Refills the window from position p of the value, with at most HLL_CACHE_SIZE bytes. Failure is
// not raised here: it shows in cacheLength and readStatus, and HLL_ValueBytes turns it into a null
// pointer.
void HLL_ReadValue(HllValue* v, int p) {
    const int left = v->size - p;
    const int n = left < HLL_CACHE_SIZE ? left : HLL_CACHE_SIZE;
    switch (v->storage) {
    case HLL_STORE_MEMORY: {
        // Address 0 with class 0 means no location. Returning before stale is cleared keeps a
        // stale value stale, so its cache is not taken for data.
        if (v->address == 0 && v->accessClass == 0) return;
        v->stale = 0;
        if (n <= 0) return;
        const std::uint32_t at = v->address + static_cast<std::uint32_t>(v->offset + p);
        const int first = HLL_ReadTargetChecked(at, v->accessClass, v->cache, n);
        int got = n;
        if (first) {
            got = 0;
            // After a failed full read, shorter ones are tried so that the start of a value next
            // to unreadable memory can still be used. A window of 8 or more tries 8, 4, 2, 1; one
            // of 6 tries 6, 3, 1.
            for (int r = n >= 8 ? 8 : n; r > 0; r /= 2) {
                if (HLL_ReadTargetChecked(at, v->accessClass, v->cache, r) == 0) {
                    got = r;
                    break;
                }
            }
        }
        v->cacheStart = p;
        v->cacheLength = got;
        // Keeps the status of the full read even when a shorter one succeeded, so a partial window
        // can be told from a complete one.
        v->readStatus = static_cast<std::uint8_t>(first);
        return;
    }
    case HLL_STORE_REGISTER: {
        v->stale = 0;
        if (n <= 0) return;
        if (IsPacked(v->reg)) {
            ReadPieces(v, p);
            return;
        }
        // A single register supplies at most 4 bytes; sizes outside 1 to 4 read the full 4.
        const int width = v->size >= 1 && v->size <= 4 ? v->size : 4;
        const int r = HLL_ReadRegister(CurrentRegisters(), nullptr, v->reg, v->cache, width);
        v->cacheStart = 0;
        v->cacheLength = r == 1 ? width : 0;
        if (r != 1) v->readStatus = static_cast<std::uint8_t>(r);
        // Register bytes come most significant first, so the value switches to that order whatever
        // the target uses. Code that decodes the window must take little from the value after the
        // read, not before.
        v->little = 0;
        return;
    }
    default:
        v->stale = 0;
        return;
    }
}

// Gives n bytes at position q, refilling the window when they are not in it. For a 200-byte object
// in memory, asking for 4 bytes at 128 loads bytes 128 to 199. The pointer leads into the cache,
// so the next refill of the same value overwrites what it shows; null means the bytes could not be
// had.
const std::uint8_t* HLL_ValueBytes(HllValue* v, int q, int n) {
    // These values have no target storage to read from, or reading is switched off. The cache is
    // used as it is, and the check is against its capacity instead of cacheLength.
    if (g_val.noReads || v->storage == HLL_STORE_NONE || v->storage == HLL_STORE_HOST) {
        if (q < v->cacheStart || q + n > v->cacheStart + HLL_CACHE_SIZE) return nullptr;
        return v->cache + (q - v->cacheStart);
    }
    if (v->stale || q < v->cacheStart || q + n > v->cacheStart + v->cacheLength) HLL_ReadValue(v, q);
    // The refill may have come back short or not happened at all, so the same test decides whether
    // the bytes are really there.
    if (v->stale || q < v->cacheStart || q + n > v->cacheStart + v->cacheLength) return nullptr;
    return v->cache + (q - v->cacheStart);
}

// Reads the bytes as a target address: the low 32 bits of the result are the address, the high 32
// bits its access class. Callers split the two halves again.
std::uint64_t HLL_ValueToInteger(const HllType* t, const std::uint8_t* bytes, int little) {
    std::uint32_t low, high;
    if (t->size <= 4) {
        low = static_cast<std::uint32_t>(HLL_ValueToInteger32(t, bytes, little));
        high = DataClass();
    } else {
        const std::uint64_t v = static_cast<std::uint64_t>(HLL_ValueToInteger64(t, bytes, little));
        low = static_cast<std::uint32_t>(v);
        // The 16 bits stored above the address replace the low half of the data class; the upper
        // half still comes from the registers.
        high = (DataClass() & 0xFFFF0000u) | static_cast<std::uint32_t>((v >> 32) & 0xFFFF);
    }
    // A class of all zeros or all ones counts as not given and falls back to the data class.
    if (high == 0 || high == 0xFFFFFFFFu) high = DataClass();
    if (t->size == 1) {
        const HllType* target = t->typeKind == HK_POINTER ? static_cast<const HllType*>(t->kindData) : nullptr;
        // A one-byte address is placed in the top page of a 24-bit space, so 0x80 becomes
        // 0xFFFF80. A pointer to a function is left as it is.
        if (!(target && target->typeKind == HK_FUNCTION)) low |= 0xFFFF00u;
    } else if (t->size == 2 && SYM_CpuIs32Bit()) {
        // A two-byte address is sign-extended to 24 bits: 0x8000 becomes 0xFF8000, while 0x1234
        // stays the same.
        low = (low & 0x8000 ? low | 0xFF0000u : low) & 0xFFFFFFu;
    }
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

SoftFloat HLL_BytesToFloat(const HllType* t, const std::uint8_t* bytes, int little) {
    if (t->typeKind == HK_REAL) {
        std::uint8_t be[16] = {};
        const int n = static_cast<int>(t->size) < 16 ? static_cast<int>(t->size) : 16;
        for (int i = 0; i < n; ++i) be[i] = bytes[little ? n - 1 - i : i];
        return HLL_FloatFromTarget(be, n);
    }
    // Anything but a real goes through 32 bits, which is why HLL_ValueObjectToFloat handles wider
    // integers itself before calling this.
    const std::int32_t v = HLL_ValueToInteger32(t, bytes, little);
    return t->typeKind == HK_UNSIGNED ? FLOAT_FromUnsigned(static_cast<std::uint32_t>(v)) : FLOAT_FromInt(v);
}

namespace {
// Fetches the start of the value, as much as one window holds, and raises the recorded read status
// on failure, or 22 if none was recorded. Callers use the result without testing for null.
const std::uint8_t* WholeBytes(HllValue* v) {
    const int n = v->size < HLL_CACHE_SIZE ? v->size : HLL_CACHE_SIZE;
    const std::uint8_t* b = HLL_ValueBytes(v, 0, n > 0 ? n : 0);
    if (!b) SYM_RaiseTargetStatus(v->readStatus ? v->readStatus : 22);
    return b;
}
}  // namespace

// The conversion follows references and turns an array or function into its address, so an array
// yields its address and not its contents.
std::int64_t HLL_ValueObjectToInt64(HllValue* v) {
    v = HLL_Convert(v, true);
    return HLL_ValueToInteger64(v->type, WholeBytes(v), v->little);
}
std::int32_t HLL_ValueObjectToInt32(HllValue* v) {
    v = HLL_Convert(v, true);
    return HLL_ValueToInteger32(v->type, WholeBytes(v), v->little);
}
SoftFloat HLL_ValueObjectToFloat(HllValue* v) {
    v = HLL_Convert(v, true);
    if (v->type->typeKind == HK_SIGNED && v->size > 4) return FLOAT_FromInt64(HLL_ValueObjectToInt64(v));
    if (v->type->typeKind == HK_UNSIGNED && v->size > 4) return FLOAT_FromUnsigned64(static_cast<std::uint64_t>(HLL_ValueObjectToInt64(v)));
    // Only the low 32 bits count, which drops any access class stored above the address.
    if (v->type->typeKind == HK_POINTER) return FLOAT_FromUnsigned(static_cast<std::uint32_t>(HLL_ValueObjectToInt64(v)));
    return HLL_BytesToFloat(v->type, WholeBytes(v), v->little);
}
void HLL_RangeBounds(HllValue* v, std::int32_t* low, std::int32_t* high) {
    if (v->type->typeKind != HK_RANGEVALUE) HLL_RaiseError("#hll_faterr");
    const std::uint8_t* b = WholeBytes(v);
    *low = static_cast<std::int32_t>(GetBytes(b, 4, v->little));
    *high = static_cast<std::int32_t>(GetBytes(b + 4, 4, v->little));
}

// --- Bit fields -------------------------------------------------------------------------------------

namespace {

bool BitSigned(const HllType* t) { return SignedType(HLL_Resolve(const_cast<HllType*>(t))); }

// The field's bits from a 4-byte container at the field's first byte.
std::int64_t ExtractBits(HllValue* v, int a, int w, const HllType* memberType) {
    const int d = a / 8;
    // Keeps the fetch inside the value: a field in the last byte of a 4-byte object fetches one
    // byte, and the rest of the box stays zero.
    int have = v->size - d;
    if (have > 4) have = 4;
    if (have < 1) have = 1;
    std::uint8_t box[4] = {};
    if (const std::uint8_t* b = HLL_ValueBytes(v, d, have)) std::memcpy(box, b, static_cast<std::size_t>(have));
    std::uint32_t c = static_cast<std::uint32_t>(GetBytes(box, 4, v->little));
    // The sign of w gives the counting direction, from the top bit when positive and from the
    // bottom bit when negative. Bit 0x100 of its magnitude asks for a byte swap, and the low 5
    // bits are the width.
    const int mag = w < 0 ? -w : w;
    if (mag & 0x100) c = __builtin_bswap32(c);
    const int m = mag & 31;
    // Both directions move the field to the top of the word. Counting from the top with offset 3
    // and width 5, 0x1F000000 << 3 is 0xF8000000, and shifting right by 27 gives 31, or -1 for a
    // signed type.
    if (w > 0) c <<= (a & 7);
    else c <<= (32 - (a & 7) - m) & 31;
    const int right = (32 - m) & 31;
    // Shifting as a signed number copies the field's top bit downwards, which extends the sign
    // without a separate step.
    if (BitSigned(memberType)) return static_cast<std::int32_t>(c) >> right;
    return c >> right;
}

// Writes the field into an 8-byte container that starts at the field's first byte.
void InsertBits(std::uint8_t* box, std::uint64_t value, int bitOffset, int w) {
    const int mag = w < 0 ? -w : w;
    const bool little = (mag & 0x100) && !HLL_TargetLittle();
    std::uint64_t c = GetBytes(box, 8, little);
    const int m = (mag & 255) >= 64 ? 64 : (mag & 31);
    // A 64-bit mask is a separate case because shifting by 64 is undefined.
    const std::uint64_t mask = m == 64 ? ~0ull : (1ull << m) - 1;
    const int shift = w < 0 ? (bitOffset & 7) : 64 - (bitOffset & 7) - m;
    // Clears the field's own bits and fills in the new ones, so neighbouring fields in the
    // container keep their contents.
    c = (c & ~(mask << shift)) | ((value & mask) << shift);
    PutBytes(box, c, 8, little);
}

}  // namespace

// --- Derivation ---------------------------------------------------------------------------------------

HllValue* HLL_MemberValue(HllValue* v, int e, int index, const HllType* s) {
    // The low 16 bits of count are the number of members, so the index is checked before the
    // member table is touched.
    if (index < 0 || index >= static_cast<int>(s->count & 0xFFFF)) HLL_RaiseError("#hll_faterr");
    const HllMember& m = static_cast<const HllMember*>(s->kindData)[index];
    int b = e + static_cast<int>(m.bitOffset / 8);
    HllValue* r = HLL_NewValue(m.type);
    // A bit field is extracted at once, because its bytes alone do not give its value. The result
    // keeps the position and width so that HLL_Assign can write it back.
    if (m.bitSize) {
        const std::int64_t bits = ExtractBits(v, 8 * e + static_cast<int>(m.bitOffset), m.bitSize, r->type);
        HLL_StoreInt64(r, bits);
        r->cacheStart = 0;
        r->cacheLength = r->size < HLL_CACHE_SIZE ? r->size : HLL_CACHE_SIZE;
        int off = static_cast<int>(m.bitOffset % 8);
        // If the parent is a bit field itself, its starting bit is added. A parent offset of 6 and
        // a member offset of 3 make 9, which is bit 1 of the next byte.
        if (v->bitWidth) {
            off += v->bitOffset;
            if (off > 7) {
                ++b;
                off -= 8;
            }
        }
        r->bitOffset = off;
        r->bitWidth = m.bitSize;
        r->stale = 0;
    } else if (v->stale || b < v->cacheStart || b + r->size > v->cacheStart + v->cacheLength) {
        // The member is not completely in the parent's window, so it is left to read its own bytes
        // later. The parent is not read for it.
        r->stale = 1;
    } else {
        // The member's bytes are already in the parent's window, which saves a target access.
        std::memcpy(r->cache, v->cache + (b - v->cacheStart), static_cast<std::size_t>(r->size < HLL_CACHE_SIZE ? r->size : HLL_CACHE_SIZE));
        r->cacheStart = 0;
        r->cacheLength = r->size < HLL_CACHE_SIZE ? r->size : HLL_CACHE_SIZE;
        r->readStatus = v->readStatus;
    }
    // The member takes over the parent's location with its own byte offset added, so it can be
    // read again or assigned to independently.
    r->storage = v->storage;
    r->address = v->address;
    r->accessClass = v->accessClass;
    r->reg = v->reg;
    r->little = v->little;
    r->offset = v->offset + b;
    // A value without storage has nothing to be read from, so it must not stay stale.
    if (r->storage == HLL_STORE_NONE) r->stale = 0;
    return r;
}

HllValue* HLL_MemberByIndex(HllValue* v, int index) { return HLL_MemberValue(v, 0, index, v->type); }

// Views an array as the slice described by x. The bounds and size of x itself are changed, so all
// users of that type object see the widened limits.
HllValue* HLL_NewExtractValue(HllValue* a, HllType* x) {
    auto* b = static_cast<HllExtractBounds*>(x->kindData);
    HllValue* r = HLL_CopyValue(a);
    if (b->last > b->upper) b->upper = b->last;
    if (b->first < b->lower) {
        const int es = b->element ? static_cast<int>(b->element->size) : 0;
        // Moving the lower bound down moves the start of the storage back. From lower 0 to first
        // -2 with 4-byte elements, the offset drops by 8.
        r->offset -= (b->lower - b->first) * es;
        b->lower = b->first;
    }
    x->size = static_cast<std::uint32_t>(b->upper - b->lower + 1) * (b->element ? b->element->size : 0);
    r->type = x;
    r->size = static_cast<std::int32_t>(x->size);
    // The window was filled for the old offset, so a slice in memory has to be read afresh.
    r->stale = a->storage == HLL_STORE_MEMORY ? 1 : a->stale;
    return r;
}

HllValue* HLL_PointerTarget(HllType* type, HllValue* p) {
    const std::uint8_t k = p->type->typeKind;
    // Arrays and slices already designate their elements and come back unchanged, with type
    // ignored.
    if (k == HK_ARRAY || k == HK_EXTRACT) return p;
    if (k != HK_POINTER) HLL_RaiseError("#hll_noptr");
    const std::uint64_t w = HLL_ValueToInteger(p->type, WholeBytes(p), p->little);
    HllType* target = HLL_Resolve(static_cast<HllType*>(p->type->kindData));
    // Without a requested type, the target is presented as an array of one element.
    if (!type) type = HLL_NewArrayType(target, 1);
    return HLL_NewMemoryValue(type, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(w >> 32));
}

HllValue* HLL_ArrayToPointer(HllValue* a) {
    if (a->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
    const auto* b = static_cast<const HllArrayBounds*>(a->type->kindData);
    return HLL_NewAddressValue(HLL_Resolve(b->element), a->address, a->accessClass, a->offset);
}

HllValue* HLL_FunctionToPointer(HllValue* f) {
    if (f->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
    return HLL_NewAddressValue(f->type, f->address, f->accessClass, f->offset);
}

HllValue* HLL_AddressOf(HllValue* v) {
    // Taking the address of a reference means the address of the object referred to. After this
    // step, a value held in a register or in no storage raises an error.
    if (v->type->typeKind == HK_REFERENCE) v = HLL_Convert(v, false);
    if (v->type->typeKind == HK_ARRAY) return HLL_ArrayToPointer(v);
    if (v->type->typeKind == HK_FUNCTION) return HLL_FunctionToPointer(v);
    if (v->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
    return HLL_NewAddressValue(v->type, v->address, v->accessClass, v->offset);
}

HllValue* HLL_Dereference(HllValue* v) {
    // Array decay comes first, so dereferencing an array gives its first element.
    v = HLL_Convert(v, true);
    const std::uint8_t k = v->type->typeKind;
    const std::uint64_t w = HLL_ValueToInteger(v->type, WholeBytes(v), v->little);
    if (k == HK_POINTER)
        return HLL_NewMemoryValue(static_cast<HllType*>(v->type->kindData), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(w >> 32));
    // A plain integer can serve as an address too. It carries no pointed-to type, so Builtin(3)
    // and the data class are used.
    if (k == HK_SIGNED || k == HK_UNSIGNED || k == HK_VOID) return HLL_NewMemoryValue(HLL_Builtin(3), static_cast<std::uint32_t>(w), DataClass());
    HLL_RaiseError("#hll_noptr");
}

// Brings a value into the form operators work on: references followed, arrays and functions turned
// into pointers if decay is set, and small integral kinds widened. A value that needs none of this
// is returned as the same object, not a copy.
HllValue* HLL_Convert(HllValue* v, bool decay) {
    auto follow = [](HllValue* x) {
        if (x->type->typeKind != HK_REFERENCE) return x;
        const std::uint64_t w = HLL_ValueToInteger(x->type, WholeBytes(x), x->little);
        std::uint32_t at = static_cast<std::uint32_t>(w);
        // Bit 31 of count says that the other 31 bits hold a signed adjustment. Shifting left and
        // back removes the flag and extends the sign: 0xFFFFFFFC gives -4 and 0x80000008 gives 8.
        if (x->type->count & 0x80000000u) at += static_cast<std::uint32_t>(static_cast<std::int32_t>(x->type->count << 1) >> 1);
        return HLL_NewMemoryValue(static_cast<HllType*>(x->type->kindData), at, static_cast<std::uint32_t>(w >> 32));
    };
    v = follow(v);
    if (decay && v->type->typeKind == HK_ARRAY) v = HLL_ArrayToPointer(v);
    if (decay && v->type->typeKind == HK_FUNCTION) v = HLL_FunctionToPointer(v);
    // The target of a reference can itself be a reference, which this second step follows.
    v = follow(v);
    const std::uint8_t k = v->type->typeKind;
    if (k == HK_RANGE || k == HK_BIT || k == HK_ENUM) {
        return HLL_NewInt64Value(HLL_Builtin(10), HLL_ValueToInteger64(v->type, WholeBytes(v), v->little));
    }
    // A character counts as an int, so that a negative character keeps its sign.
    if (k == HK_CHAR) return HLL_NewInt64Value(HLL_Builtin(5), HLL_ValueToInteger32(v->type, WholeBytes(v), v->little));
    return v;
}

// Order matters here: numeric conversions come before the same-size case, or a 4-byte real cast to
// a 4-byte integer would keep its bit pattern instead of its value.
HllValue* HLL_Cast(HllType* t, HllValue* v) {
    t = HLL_Resolve(t);
    const std::uint8_t vk0 = v->type->typeKind;
    // These kinds stay as they are, because HLL_Convert would replace them with a builtin integer
    // and lose the original type and storage.
    if (!(vk0 == HK_ENUM || vk0 == HK_RANGE || vk0 == HK_CHAR || vk0 == HK_BIT)) v = HLL_Convert(v, true);
    const std::uint8_t tk = t->typeKind, vk = v->type->typeKind;
    const bool vInt = Integral(vk);
    if (Integral(tk) && (vInt || vk == HK_REAL || vk == HK_POINTER)) {
        if (vk == HK_REAL) return HLL_NewInt64Value(t, FLOAT_ToInt64(HLL_ValueObjectToFloat(v)));
        // Storing cuts the number to the new size, so 300 cast to a one-byte integer becomes 44.
        return HLL_NewInt64Value(t, HLL_ValueToInteger64(v->type, WholeBytes(v), v->little));
    }
    if (tk == HK_REAL && (vInt || vk == HK_REAL)) return HLL_NewFloatValue(t, HLL_ValueObjectToFloat(v));
    if (tk == HK_POINTER) {
        if (vk == HK_SIGNED || vk == HK_UNSIGNED) return HLL_NewInt64Value(t, HLL_ValueToInteger64(v->type, WholeBytes(v), v->little));
        if (vk == HK_POINTER) {
            // Pointers with the same layout need just a new type; copying keeps the storage, so
            // the result still has its location.
            if (t->size == v->type->size && t->count == v->type->count) {
                HllValue* r = HLL_CopyValue(v);
                r->type = t;
                return r;
            }
            // The layouts differ, so the address is decoded and stored anew. A wider pointer gains
            // the access class, a narrow one drops it.
            const std::uint64_t w = HLL_ValueToInteger(v->type, WholeBytes(v), v->little);
            HllValue* r = HLL_NewValue(t);
            HLL_StoreInt64(r, r->size <= 4 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(w))
                                           : static_cast<std::int64_t>(static_cast<std::uint32_t>(w) | ((w >> 32 & 0xFFFF) << 32)));
            return r;
        }
    }
    if (t->size == v->type->size) {
        HllValue* r = HLL_CopyValue(v);
        r->type = t;
        return r;
    }
    // With different sizes, an object in memory is viewed through the new type at the same address
    // and read again when needed.
    if (v->storage == HLL_STORE_MEMORY) {
        HllValue* r = HLL_NewMemoryValue(t, v->address, v->accessClass);
        r->offset = v->offset;
        return r;
    }
    if (tk == HK_VOID || tk == HK_VOID13) return HLL_NewTypeOnlyValue(HLL_Builtin(0), HLL_STORE_NONE);
    HLL_RaiseErrorWithText("#hll_invcast", t->name ? t->name : "");
}

// --- Writing ------------------------------------------------------------------------------------------

HllValue* HLL_Assign(HllValue* l, HllValue* s) {
    HllType* t = HLL_Resolve(l->type);
    HllValue* c = HLL_Cast(t, HLL_Convert(s, true));
    const int n = static_cast<int>(t->size);
    if (l->storage == HLL_STORE_NONE) HLL_RaiseError("#hll_nolvalue");
    const std::uint8_t* src = HLL_ValueBytes(c, 0, n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE);
    if (!src) HLL_RaiseError("#hll_nolvalue");
    std::uint8_t bytes[HLL_CACHE_SIZE] = {};
    // The bytes are saved because src points into c's cache, which is refilled further down when
    // the object is longer than one window.
    std::memcpy(bytes, src, static_cast<std::size_t>(n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE));
    std::int64_t fieldValue = 0;
    if (l->bitWidth) {
        fieldValue = HLL_ValueToInteger64(t, bytes, c->little);
        const int m = (l->bitWidth < 0 ? -l->bitWidth : l->bitWidth) & 31;
        const std::uint64_t mask = m >= 64 ? ~0ull : (1ull << m) - 1;
        std::uint64_t cut = static_cast<std::uint64_t>(fieldValue) & mask;
        // Gives the result the value the field will really hold: 5 in a signed 3-bit field is
        // binary 101, whose top bit is set, so the assignment yields -3.
        if (SignedType(t) && m && ((cut >> (m - 1)) & 1)) cut |= ~mask;
        fieldValue = static_cast<std::int64_t>(cut);
    }
    // Without permission the target stays untouched, yet the code below still builds the result,
    // so an expression can be evaluated without side effects.
    if (HLL_WritesAllowed()) {
        if (l->storage == HLL_STORE_MEMORY) {
            const std::uint32_t at = l->address + static_cast<std::uint32_t>(l->offset);
            if (l->bitWidth) {
                std::uint8_t box[16] = {};
                // Read, change and write back, so that the bits around the field survive.
                HLL_ReadTarget(at, l->accessClass, box, 8);
                InsertBits(box, static_cast<std::uint64_t>(fieldValue), l->bitOffset, l->bitWidth);
                HLL_WriteTarget(at, l->accessClass, box, 8);
            } else {
                // Objects longer than one window go out in parts: 300 bytes are written as 128,
                // 128 and 44. The first part comes from the saved bytes, the others refill c's
                // window.
                for (int done = 0; done < n; done += HLL_CACHE_SIZE) {
                    const int k = n - done < HLL_CACHE_SIZE ? n - done : HLL_CACHE_SIZE;
                    const std::uint8_t* piece = done ? HLL_ValueBytes(c, done, k) : bytes;
                    if (!piece) HLL_RaiseError("#hll_nolvalue");
                    HLL_WriteTarget(at + static_cast<std::uint32_t>(done), l->accessClass, piece, k);
                }
            }
        } else if (l->storage == HLL_STORE_REGISTER) {
            // A field cannot be written into a value spread over several pieces.
            if (IsPacked(l->reg) && l->bitWidth) HLL_RaiseError("#hll_nolvalue");
            if (IsPacked(l->reg)) {
                WritePieces(l, bytes, n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE, c->little);
            } else if (l->bitWidth) {
                std::uint8_t box[8] = {};
                HLL_ReadRegister(MainRegisters(), nullptr, l->reg, box, 4);
                InsertBits(box, static_cast<std::uint64_t>(fieldValue), l->bitOffset, l->bitWidth);
                HLL_WriteRegister(l->reg, box, 4);
            } else {
                std::uint8_t be[8] = {};
                const int w = n >= 1 && n <= 4 ? n : 4;
                // A register is written most significant byte first, so a little-endian source is
                // reversed.
                for (int i = 0; i < w; ++i) be[i] = bytes[c->little ? w - 1 - i : i];
                HLL_WriteRegister(l->reg, be, w);
            }
        } else if (l->storage != HLL_STORE_HOST || l->bitWidth || !HLL_WriteDebuggerVariable(l->address, l->offset, bytes, n)) {
            HLL_RaiseError("#hll_nolvalue");
        }
    }
    HllValue* r = HLL_CopyValue(l);
    r->type = t;
    r->stale = 0;
    r->cacheStart = 0;
    if (l->bitWidth) {
        r->cacheLength = n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE;
        HLL_StoreInt64(r, fieldValue);
    } else {
        r->cacheLength = n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE;
        std::memcpy(r->cache, bytes, static_cast<std::size_t>(r->cacheLength));
        // The copied bytes are in the source's order, which can differ from that of the old
        // contents, as after a register read.
        r->little = c->little;
    }
    return r;
}

// Assigns to a slice of an array in memory, either from another slice or by filling each element
// with one value. It returns l itself, not a copy as HLL_Assign does.
HllValue* HLL_AssignExtract(HllValue* l, HllValue* s) {
    const auto* xl = static_cast<const HllExtractBounds*>(l->type->kindData);
    HllType* e = HLL_Resolve(xl->element);
    const int es = static_cast<int>(e->size);
    // Both bounds are inclusive, so elements 2 to 4 of 4 bytes make 12 bytes. Reversed bounds can
    // give zero or less, and the write is then skipped.
    const int n = (xl->last - xl->first + 1) * es;
    if (l->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
    // Storage begins at the lower bound, so with lower 0, first 2 and 4-byte elements the slice
    // starts 8 bytes in.
    const std::uint32_t at = l->address + static_cast<std::uint32_t>(l->offset + (xl->first - xl->lower) * es);
    // No decay here, so an array on the right is not replaced by its address.
    s = HLL_Convert(s, false);
    if (HLL_WritesAllowed() && n > 0) {
        if (s->type->typeKind == HK_EXTRACT) {
            const auto* xs = static_cast<const HllExtractBounds*>(s->type->kindData);
            const int ns = (xs->last - xs->first + 1) * static_cast<int>(HLL_Resolve(xs->element)->size);
            if (s->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
            const std::uint32_t from = s->address + static_cast<std::uint32_t>(s->offset + (xs->first - xs->lower) * static_cast<int>(HLL_Resolve(xs->element)->size));
            // The shorter slice sets the length, so neither side is overrun.
            HLL_CopyTargetMemory(at, from, l->accessClass, static_cast<std::uint32_t>(n < ns ? n : ns));
        } else {
            HllValue* c = HLL_Cast(e, s);
            const std::uint8_t* b = HLL_ValueBytes(c, 0, es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE);
            if (!b) HLL_RaiseError("#hll_nolvalue");
            std::uint8_t pattern[HLL_CACHE_SIZE];
            // The element is cast and saved once, then the same pattern is written to each
            // position.
            std::memcpy(pattern, b, static_cast<std::size_t>(es < HLL_CACHE_SIZE ? es : HLL_CACHE_SIZE));
            for (int k = 0; k + es <= n && es > 0; k += es) HLL_WriteTarget(at + static_cast<std::uint32_t>(k), l->accessClass, pattern, es);
        }
    }
    // The target memory may have changed, so the old window must not be used again.
    l->stale = 1;
    return l;
}
