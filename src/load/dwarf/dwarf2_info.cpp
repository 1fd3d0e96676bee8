// The DWARF 2 .debug_info reader: unit headers, abbreviation tables, attribute values and the
// DIEs that become modules, functions, blocks, variables and labels.
#include <cstdio>
#include <cstring>

#include "core/timing.h"
#include "hll/hll_demangle.h"
#include "load/dwarf/dbg_types.h"
#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load.h"
#include "sym/sym_frame.h"

namespace {
// The one working state of the pass. The step function, the attribute reader and the DIE handlers
// share it instead of passing it along, so two loads cannot be read side by side. Its cursor
// carries the position from one slice to the next.
Dw2State g_dw;
Dw2Options g_options;
std::uint32_t g_generated = 0;

// The signed difference keeps the test right when the tick counter wraps: with a deadline of 0x10
// and a count of 0xFFFFFFF0 the result is -32, so time is not up yet. A plain comparison would end
// the slice at once.
bool TimeUp(std::uint32_t deadline) { return static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0; }
}  // namespace

Dw2State& DW2_State() { return g_dw; }
Dw2Options& DW2_Options() { return g_options; }
std::uint32_t DW2_BytesConsumed() { return g_dw.cursor; }

// The counter is raised before it is printed, so the first name after a reset is "@1". The
// caller's buffer needs room for 16 bytes; the longest result, "@" with ten digits, takes 12 with
// its terminator.
int DW2_GeneratedName(char* buffer) {
    return std::snprintf(buffer, 16, "@%u", ++g_generated);
}
void DW2_ResetGeneratedNames() { g_generated = 0; }

// ---- Reading primitives --------------------------------------------------------------------

void Dw2Cursor::Need(std::uint32_t n) const {
    // The bounds check behind the cursor's reads. The callers go on to touch the bytes without a
    // second test, so they rely on the error call not returning. The cursor must not stand behind
    // end, because the unsigned difference would then be huge and pass.
    if (static_cast<std::uint32_t>(end - p) < n) LOAD_ErrWrongItem();
}
void Dw2Cursor::Skip(std::uint32_t n) {
    Need(n);
    p += n;
}
std::uint32_t Dw2Cursor::U8() {
    Need(1);
    return *p++;
}
std::uint32_t Dw2Cursor::U16() {
    Need(2);
    // The bytes 12 34 give 0x1234 in a big-endian file and 0x3412 in a little-endian one. Building
    // the value byte by byte works at odd addresses and on any host.
    const std::uint32_t v = big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    p += 2;
    return v;
}
std::uint32_t Dw2Cursor::U32() {
    Need(4);
    // The top byte is widened to unsigned before the shift by 24; as a plain int, a byte of 0x80
    // or more would be shifted into the sign bit.
    const std::uint32_t v = big ? (static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                                : (static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    p += 4;
    return v;
}
// LEB128 numbers have at most five bytes.
std::uint32_t Dw2Cursor::ULEB() {
    // Seven bits per byte, lowest group first, with bit 7 meaning that more follows: E5 8E 26 is
    // 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. The fifth byte is shifted by 28, so just its low
    // four bits reach the result. If it still asks for another byte, the load ends with an error.
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t b = U8();
        v |= (b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return v;
    }
    LOAD_ErrWrongItem();
}
std::int32_t Dw2Cursor::SLEB() {
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t b = U8();
        v |= (b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            const int bits = 7 * (i + 1);
            // Bit 6 of the last byte is the sign and is spread over the bits above it: 80 7F
            // collects 0x3F80, and filling from bit 14 up gives 0xFFFFFF80, which is -128. After
            // five bytes the count is 35, the word is already full, and a shift that wide would be
            // undefined.
            if (bits < 32 && (b & 0x40)) v |= ~0u << bits;
            return static_cast<std::int32_t>(v);
        }
    }
    LOAD_ErrWrongItem();
}

// ---- Abbreviations ---------------------------------------------------------------------------

const std::uint8_t* DW2_AbbrevSpec(const std::uint8_t* entry, std::uint32_t* tag, bool* children) {
    // The entry points just behind the abbreviation code, where LoadAbbreviations left it. What
    // comes back is the start of the name/form pairs for DW2_ReadAttributes. The byte order given
    // here has no effect, since only single bytes and LEB128 numbers are read from this section.
    Dw2Cursor c{entry, g_dw.s.abbrev.data + g_dw.s.abbrev.size, true};
    *tag = c.ULEB();
    *children = c.U8() != 0;
    return c.p;
}

namespace {

// Makes the table named by a unit header the current one, indexed by abbreviation code. Units that
// share a table reuse it. The pass has to begin with loadedAbbrev different from 0; otherwise a
// first table at offset 0 would pass for loaded and its codes would be missing.
void LoadAbbreviations(std::uint32_t headerOffset) {
    std::uint32_t offset = headerOffset - g_dw.s.abbrev.address;
    if (offset == g_dw.loadedAbbrev && offset != 0) return;
    // When unit headers give offset 0 although several tables follow each other, the place where
    // the last table ran into the next one is used. Example: the table at 0 meets a repeated code
    // at 0x80, so the next unit with offset 0 reads from 0x80.
    if (offset == 0 && g_dw.nextAbbrev) offset = g_dw.nextAbbrev;
    if (offset == g_dw.loadedAbbrev) return;
    g_dw.loadedAbbrev = offset;
    // The codes of the previous table must go first: a leftover entry would look like a repeated
    // code in the loop below and cut the new table short.
    std::fill(g_dw.abbrevs.begin(), g_dw.abbrevs.end(), nullptr);
    if (offset >= g_dw.s.abbrev.size) LOAD_ErrWrongItem();
    Dw2Cursor c{g_dw.s.abbrev.data + offset, g_dw.s.abbrev.data + g_dw.s.abbrev.size, true};
    while (c.Left()) {
        const std::uint8_t* at = c.p;
        const std::uint32_t code = c.ULEB();
        if (code == 0) break;
        if (code >= g_dw.abbrevs.size()) {
            // Growing to twice the code plus 200 avoids a resize for each new code; code 500 gives
            // 1200 slots. The sum is made in 64 bits so that a huge code cannot wrap to a small
            // size and slip under the limit.
            const std::uint64_t grown = 2ull * code + 200;
            if (grown > 10000000) LOAD_Error("#load_typeov");
            g_dw.abbrevs.resize(static_cast<std::size_t>(grown), nullptr);
        }
        if (g_dw.abbrevs[code]) {
            // A table without its terminating 0 runs into the next one.
            if (code != 1) LOAD_Warning("#load_compbug");
            g_dw.nextAbbrev = static_cast<std::uint32_t>(at - g_dw.s.abbrev.data);
            break;
        }
        // The stored pointer is already past the code, so DW2_AbbrevSpec can begin with the tag.
        // It points into the section itself, which therefore has to stay in memory for the whole
        // pass.
        g_dw.abbrevs[code] = c.p;
        c.ULEB();  // tag
        c.U8();    // children
        for (;;) {
            const std::uint32_t name = c.ULEB();
            const std::uint32_t form = c.ULEB();
            if (name == 0 && form == 0) break;
        }
    }
}

}  // namespace

// The index is taken before the code is read, so it names the first byte of the DIE, the same
// place that references point to. With a unit at 0x100, a DIE at 0x10B has index 0x0B. A null
// result is the code 0 that closes a list of children; an unknown code is an error.
const std::uint8_t* DW2_ReadCode(Dw2Cursor& c, std::uint32_t* index) {
    *index = static_cast<std::uint32_t>(c.p - g_dw.s.info.data) - g_dw.dieBase;
    const std::uint32_t code = c.ULEB();
    if (code == 0) return nullptr;
    if (code >= g_dw.abbrevs.size() || !g_dw.abbrevs[code]) LOAD_ErrWrongItem();
    return g_dw.abbrevs[code];
}

// ---- Attributes ------------------------------------------------------------------------------

namespace {

constexpr int kNameRoom = 4080;
// The name, the linkage name and the last block live in these static buffers, and the next
// DW2_ReadAttributes call may overwrite them. Text that has to outlive the current DIE must be
// copied first, as CopyText does.
char g_nameBuffer[kNameRoom];
char g_linkageBuffer[kNameRoom];
std::uint8_t g_block[320];

// One attribute value as ReadForm leaves it. The text points into the section and may lack a
// terminating 0, so textLength decides where it ends. raw is kept beside value because a frame
// base must not get the adjustment meant for DIE references.
struct FormValue {
    std::uint32_t value = 0;
    bool block = false;
    std::uint32_t blockLength = 0;
    bool reference = false;
    std::uint32_t raw = 0;  // a reference before its adjustment
    const char* text = nullptr;
    std::uint32_t textLength = 0;
    bool sdata = false;
};

void ReadForm(Dw2Cursor& c, std::uint32_t form, FormValue& v) {
    switch (form) {
        case DW_FORM_addr: case DW_FORM_data4: v.value = c.U32(); break;
        case DW_FORM_data2: v.value = c.U16(); break;
        case DW_FORM_data1: case DW_FORM_flag: v.value = c.U8(); break;
        case DW_FORM_data8: {
            // Only the low 32 bits of an 8-byte value are kept: the second word in a big-endian
            // file, the first in a little-endian one. Both words are read either way, so the
            // cursor ends behind the value.
            const std::uint32_t a = c.U32(), b = c.U32();
            v.value = c.big ? b : a;
            break;
        }
        case DW_FORM_sdata: v.value = static_cast<std::uint32_t>(c.SLEB()); v.sdata = true; break;
        case DW_FORM_udata: v.value = c.ULEB(); break;
        case DW_FORM_block1: case DW_FORM_block2: case DW_FORM_block4: case DW_FORM_block: {
            const std::uint32_t n = form == DW_FORM_block1   ? c.U8()
                                    : form == DW_FORM_block2 ? c.U16()
                                    : form == DW_FORM_block4 ? c.U32()
                                                             : c.ULEB();
            if (n > sizeof g_block) LOAD_ErrWrongItem();
            c.Need(n);
            std::memcpy(g_block, c.p, n);
            c.p += n;
            v.block = true;
            v.blockLength = n;
            // An attribute that takes just the number sees 0xFFFFFFFF for a block. Those that
            // understand blocks test the block flag and read g_block before another form replaces
            // its contents.
            v.value = 0xFFFFFFFFu;
            break;
        }
        case DW_FORM_string: {
            const void* zero = std::memchr(c.p, 0, c.Left());
            if (!zero) LOAD_ErrWrongItem();
            v.text = reinterpret_cast<const char*>(c.p);
            v.textLength = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - c.p);
            c.p += v.textLength + 1;
            break;
        }
        case DW_FORM_strp: {
            const std::uint32_t off = c.U32();
            if (off >= g_dw.s.str.size) LOAD_ErrWrongItem();
            const char* t = reinterpret_cast<const char*>(g_dw.s.str.data) + off;
            const void* zero = std::memchr(t, 0, g_dw.s.str.size - off);
            v.text = t;
            // A string without a terminator ends with the section. Since text and length travel
            // together, nothing reads past that point.
            v.textLength = zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - t) : g_dw.s.str.size - off;
            break;
        }
        case DW_FORM_ref_addr: v.raw = v.value = c.U32(); v.reference = true; break;
        case DW_FORM_ref1: case DW_FORM_ref2: case DW_FORM_ref4: case DW_FORM_ref_udata: {
            v.raw = form == DW_FORM_ref1   ? c.U8()
                    : form == DW_FORM_ref2 ? c.U16()
                    : form == DW_FORM_ref4 ? c.U32()
                                           : c.ULEB();
            // Unit-relative references are brought to the same footing as DW_FORM_ref_addr, a
            // link-time section address, so DieOf can treat both alike. With unitStart 0x200 and a
            // section address of 0, a raw 0x2A becomes 0x22A, and DieOf turns it back into index
            // 0x2A when dieBase is 0x200.
            v.value = v.raw + g_dw.unitStart + g_dw.s.info.address;
            v.reference = true;
            break;
        }
        // The real form stands in front of the value in .debug_info, not in the abbreviation, so
        // it is read from the same cursor as the value.
        case DW_FORM_indirect: ReadForm(c, c.ULEB(), v); break;
        default: LOAD_ErrWrongItem();
    }
}

// The inverse of the adjustment in ReadForm, giving the same numbering as DW2_ReadCode. It is
// worked out in 64 bits so that a reference to something before dieBase becomes negative instead
// of a very large index.
std::int64_t DieOf(std::uint32_t value) {
    return static_cast<std::int64_t>(value) - g_dw.dieBase - g_dw.s.info.address;
}

// Keeps up to 4,079 characters; a longer text is replaced by a generated name.
int KeepText(char* buffer, const FormValue& v, bool generateWhenLong) {
    std::uint32_t n = v.textLength;
    if (n >= kNameRoom - 1) {
        // Only a DW_AT_name stored inline asks for the generated name. Linkage names and names
        // from the string section are cut to 4,079 characters instead, which leaves one byte of
        // the buffer for the terminator.
        if (generateWhenLong) return DW2_GeneratedName(buffer);
        n = kNameRoom - 1;
    }
    std::memcpy(buffer, v.text, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// The expression counts as understood only if decoding stops exactly at the block's end. Otherwise
// a caller that set quietLocation gets the virtual base test first and then a failure flag, while
// others get a warning. hasLocation is set even after a failure, with the memory address
// 0xFFFFFFFF as the result.
void DecodeLocationBlock(Dw2Attributes& a, std::uint32_t length) {
    Dw2Location loc = a.location;
    const std::uint8_t* end = g_block + length;
    const std::uint8_t* stop = DW2_DecodeLocation(g_block, end, g_dw.s.bigEndian, g_dw.frameRegister, &loc);
    if ((!stop || stop != end) && a.quietLocation && DW2_VirtualBaseEntry(g_block, end, &loc.value)) {
        a.virtualBaseEntry = true;
    } else if (!stop || stop != end) {
        if (a.quietLocation) a.locationFailed = true;
        else LOAD_WarnWrongItem();
        loc.kind = 0x40;
        loc.value = 0xFFFFFFFFu;
        loc.deref = false;
    }
    a.location = loc;
    a.hasLocation = true;
}

}  // namespace

// Walks two streams in step: the name/form pairs from the abbreviation and the values from
// .debug_info. A DIE carries no length, so unknown attributes must be read too; otherwise the
// cursor would be lost for the rest of the unit. Afterwards it stands at the first child or the
// next DIE. Callers set their own defaults in the attributes before the call.
void DW2_ReadAttributes(Dw2Cursor& c, const std::uint8_t* spec, Dw2Attributes& a) {
    Dw2Cursor s{spec, g_dw.s.abbrev.data + g_dw.s.abbrev.size, true};
    for (;;) {
        const std::uint32_t name = s.ULEB();
        const std::uint32_t form = s.ULEB();
        if (name == 0 && form == 0) return;
        FormValue v;
        ReadForm(c, form, v);
        if (v.text) {
            if (name == DW_AT_name) {
                a.name = g_nameBuffer;
                a.nameLength = KeepText(g_nameBuffer, v, form == DW_FORM_string);
            } else if (name == DW_AT_MIPS_linkage_name) {
                a.linkage = g_linkageBuffer;
                a.linkageLength = KeepText(g_linkageBuffer, v, false);
            } else if (name == DW_AT_comp_dir) {
                // A compilation directory is accepted only where the caller supplied a string for
                // it, which among the handlers here is CompileUnit. On another DIE it is an error.
                if (!a.compDir) LOAD_ErrWrongItem();
                a.compDir->assign(v.text, std::min<std::uint32_t>(v.textLength, kNameRoom - 1));
            } else if (name == DW_AT_producer) {
                a.producerMetaWare = v.textLength == 8 && std::memcmp(v.text, "MetaWare", 8) == 0;
            }
            continue;
        }
        switch (name) {
            case DW_AT_location: case DW_AT_return_addr: case DW_AT_data_member_location:
                if (v.block) {
                    DecodeLocationBlock(a, v.blockLength);
                } else {
                    // A plain number instead of an expression gets kind 255. For a variable it is
                    // the place of a location list, which Variable passes on to LocationList.
                    a.location.value = v.value;
                    a.location.kind = 255;
                    a.location.deref = false;
                    a.hasLocation = true;
                }
                break;
            // hasLocation is left as it was, so a variable with nothing but a constant value takes
            // the path for variables without a location.
            case DW_AT_const_value: a.location.value = v.value; a.signedConstant = v.sdata; break;
            case DW_AT_byte_size: a.byteSize = v.value; break;
            case DW_AT_bit_offset: a.bitOffset = v.value; break;
            case DW_AT_bit_size: a.bitSize = v.value; break;
            case DW_AT_stmt_list: a.stmtList = v.value; break;
            case DW_AT_low_pc: a.lowPc = v.value; break;
            case DW_AT_high_pc: a.highPc = v.value; break;
            case DW_AT_language: a.language = v.value; break;
            case DW_AT_containing_type: a.containingType = DW2_TypeOfDie(DieOf(v.value)); break;
            case DW_AT_inline: a.inlineCode = v.value; break;
            case DW_AT_lower_bound: a.lowerBound = static_cast<std::int32_t>(v.value); break;
            case DW_AT_start_scope: a.startScope = v.value; break;
            case DW_AT_upper_bound: a.upperBound = static_cast<std::int32_t>(v.value); break;
            case DW_AT_count: a.count = v.value; break;
            case DW_AT_decl_file: a.declFile = v.value; break;
            case DW_AT_decl_line: a.declLine = v.value; break;
            case DW_AT_encoding: a.encoding = v.value; break;
            case DW_AT_external: a.external = v.value; break;
            case DW_AT_macro_info: a.macroInfo = v.value; break;
            case DW_AT_abstract_origin: a.abstractOrigin = DW2_TypeOfDie(DieOf(v.value)); break;
            // The reference may lead to a DIE further on in the unit. The record obtained for it
            // now is the one filled in later, so pointers to it must stay valid.
            case DW_AT_type: a.type = DW2_TypeOfDie(DieOf(v.value)); break;
            // Kept as an index rather than a type record, because Subprogram and the DW_TAG_module
            // case compare it with 0xFFFFFFFF to see whether a specification was given at all.
            case DW_AT_specification: a.specification = static_cast<std::uint32_t>(DieOf(v.value)); break;
            case DW_AT_accessibility:
                // The access is held in the two low bits: 0 public, 1 protected, 2 private. The
                // opposite bit is cleared each time, because the caller may have preset the
                // default access of the class. Bit 0x04 for virtual and 0x10 for artificial are
                // kept apart from it.
                if (v.value == DW_ACCESS_public) a.flags &= ~0x03;
                else if (v.value == DW_ACCESS_protected) a.flags = (a.flags & ~0x02) | 0x01;
                else if (v.value == DW_ACCESS_private) a.flags = (a.flags & ~0x01) | 0x02;
                break;
            case DW_AT_artificial: if (v.value) a.flags |= 0x10; break;
            case DW_AT_virtuality:
                if (v.value == DW_VIRTUALITY_virtual || v.value == DW_VIRTUALITY_pure_virtual) a.flags |= 0x04;
                break;
            case DW_AT_vtable_elem_location:
                // DW_OP_constu with the entry's index.
                if (v.block && v.blockLength >= 2 && g_block[0] == DW_OP_constu) {
                    std::uint32_t index = 0;
                    // The operand is a ULEB128 number, read here from the copied block. Stopping
                    // before a shift of 28 limits it to four bytes, so the index cannot turn
                    // negative: 05 gives 5, and 90 01 gives 0x10 + (1 << 7) = 144.
                    for (std::uint32_t i = 1, shift = 0; i < v.blockLength && shift < 28; ++i, shift += 7) {
                        index |= static_cast<std::uint32_t>(g_block[i] & 0x7F) << shift;
                        if (!(g_block[i] & 0x80)) break;
                    }
                    a.vtableIndex = static_cast<std::int32_t>(index);
                }
                break;
            case DW_AT_frame_base:
                DW2_ReadFrameBase(a, v.block, g_block, v.blockLength, v.reference ? v.raw : v.value);
                break;
            case DW_AT_base_types: LOAD_ErrWrongItem();
            default: break;
        }
    }
}

// ---- Scope levels ----------------------------------------------------------------------------

void DW2_PushLevel(SymbolItem* scope, SymbolItem* function, int kind) {
    // The depth is raised before the slot is filled, so the first push uses slot 1 and slot 0
    // stays the outermost level. With the limit at 255 the array needs 256 slots.
    if (g_dw.depth >= 255) LOAD_ErrWrongItem();
    Dw2Level& l = g_dw.levels[++g_dw.depth];
    l.scope = scope;
    l.function = function;
    l.kind = kind;
}

void DW2_PopLevel() {
    // Level 1 is not left here, so extra zero bytes at the end of a unit do no harm;
    // DW2_ReadInfoStep sets the depth back to 0 itself. Restoring the function matters after a
    // nested function ends: the variables that follow belong to the outer one again.
    if (g_dw.depth > 1) {
        --g_dw.depth;
        g_dw.function = g_dw.levels[g_dw.depth].function;
    }
}

// ---- DIEs ------------------------------------------------------------------------------------

SymbolItem* DW2_AddFunction(const Dw2Attributes& a, const char* name, int length, HllType* type, SymbolItem* parent) {
    const LoadOptions& o = LOAD_Options();
    SymbolFunctionStatic t{};
    t.kind = SYM_KIND_FUNCTION;
    t.itemClass = a.external ? 'A' : 'B';
    t.start = a.lowPc;
    // DWARF gives the first address behind the code, while the symbols hold the last one inside:
    // 0x1000 and 0x1040 become 0x1000 to 0x103F.
    t.end = a.highPc - 1;
    t.location = o.programClass;
    t.parent = parent;
    t.type = type;
    SymbolItem* f = SYM_AddStatic(&t, name, length);
    g_dw.function = f;
    // The body block has the function's own range and is what Subprogram pushes as the scope, so
    // parameters and locals hang below the block and not directly below the function.
    g_dw.bodies[f] = SYM_OpenBlock(a.lowPc, a.highPc - 1, o.programClass, f);
    if (g_options.ghills && g_dw.s.info.size && g_dw.module)
        g_dw.modules[g_dw.module].positions.push_back({a.lowPc, a.declFile, a.declLine});
    if (SymbolModule* m = g_dw.module) {
        // A start of 0xFFFFFFFF means that the unit gave no range of its own, so the first
        // function supplies it. After that the range grows only by functions that touch it: with
        // 0x1000 to 0x103F, a function at 0x1040 moves the end, while one at 0x2000 leaves the
        // module as it is.
        if (m->start == 0xFFFFFFFFu) {
            if (f->start != 0xFFFFFFFFu) m->start = f->start;
            if (f->end > m->end || m->end == 0xFFFFFFFFu - 1) m->end = f->end;
        } else if (f->end + 1 == m->start) {
            m->start = f->start;
        } else if (f->start == m->end + 1) {
            m->end = f->end;
        }
    }
    return f;
}

// Turns a result type into a function type. A type that already is a function passes through
// unchanged, and a missing or void result shares the one functionVoid record instead of adding a
// new one per function.
HllType* DW2_FunctionType(HllType* type) {
    if (type && type->typeKind == HK_FUNCTION) return type;
    if (!type || type->typeKind == HK_VOID13) return g_dw.functionVoid;
    HllType t{};
    t.typeKind = HK_FUNCTION;
    t.kindData = type;
    return DBG_AddType(&t);
}


namespace {

const char* CopyText(const char* text, int length) {
    auto* t = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(length) + 1));
    std::memcpy(t, text, static_cast<std::size_t>(length));
    t[length] = 0;
    return t;
}

Dw2Level& Top() { return g_dw.levels[g_dw.depth]; }

void CompileUnit(Dw2Cursor& c, const std::uint8_t* spec, bool children) {
    const LoadOptions& o = LOAD_Options();
    Dw2Attributes a;
    // These defaults mark a unit without addresses: the module starts at 0xFFFFFFFF and ends at 0,
    // and DW2_AddFunction then builds the range from the functions.
    a.lowPc = 0xFFFFFFFFu;
    a.highPc = 1;
    std::string dir;
    a.compDir = &dir;
    DW2_ReadAttributes(c, spec, a);
    if (a.producerMetaWare) SYM_Settings().demangleStyle = 0x2001;
    std::string path = a.name ? std::string(a.name, static_cast<std::size_t>(a.nameLength)) : "unnamed";
    g_dw.unitLanguage = a.language;
    // The language is chosen once, by the first C++ unit; later C units do not switch it back. The
    // Ada branch works the same way with its own flag.
    if (a.language == DW_LANG_C_plus_plus && !g_dw.cppSeen) {
        g_dw.cppSeen = true;
        DW2_SelectLanguage(2, nullptr);
        HLL_DemanglerInit();
    } else if (a.language == DW_LANG_Ada83 && !g_dw.adaSeen) {
        g_dw.adaSeen = true;
        DW2_SelectLanguage(0x20, nullptr);
    }
    char part[SYM_SOURCE_PATH_SIZE];
    // The path is cut so that it still fits a symbol source path with its terminator. The full
    // path is kept in the module's entry, where the lookup for repeated units uses it.
    const std::string shortPath = path.substr(0, SYM_SOURCE_PATH_SIZE - 1);
    int n = SYM_FileNamePart(part, shortPath.c_str());
    if (n <= 0) n = static_cast<int>(std::strlen(part));
    SymbolModule t{};
    t.kind = SYM_KIND_MODULE;
    t.itemClass = 'A';
    t.start = a.lowPc;
    t.end = a.highPc - 1;
    t.location = o.programClass;
    t.parent = SYM_CurrentProgram();
    SymbolModule* m = SYM_AddModule(&t, part, n);
    Dw2Module& x = g_dw.modules[m];
    x.lineOffset = a.stmtList;
    x.macroOffset = a.macroInfo;
    x.compDir = dir;
    x.path = path;
    x.language = a.language;
    // A unit that names its language but starts at address 0 counts as one without code, unless
    // anySym is set. A missing start does not qualify, since it is 0xFFFFFFFF here. The null scope
    // pushed below makes the handlers drop its functions and variables while its types are still
    // read.
    x.noCode = a.language != 0 && a.lowPc == 0 && !g_options.anySym;
    auto hit = g_dw.modulesByPath.find(path);
    if (hit != g_dw.modulesByPath.end()) {
        // The first module of a path stays in the map, and later ones with the same path point
        // back to it, so a third one also refers to the first and not to the second.
        x.reused = hit->second;
        g_dw.modulesReused = true;
    } else {
        g_dw.modulesByPath.emplace(path, m);
    }
    g_dw.module = m;
    if (children) DW2_PushLevel(x.noCode ? nullptr : m, g_dw.function, 4);
}

HllType* AliasRecord(std::uint32_t index, HllType* type) {
    // Called for its effect on the table: the slot reference taken next needs dies to reach this
    // index.
    if (index >= g_dw.dies.size()) DW2_TypeOfDie(index);
    HllType*& slot = g_dw.dies[index];
    if (!slot) {
        HllType t{};
        t.typeKind = HK_MODIFIER;
        t.kindData = type;
        t.size = index;
        slot = DBG_AddType(&t);
    } else {
        // A placeholder is changed in place rather than replaced, because DIEs read earlier may
        // already hold pointers to it.
        slot->typeKind = HK_MODIFIER;
        slot->kindData = type;
    }
    // A placeholder turned into an alias record needs the post-processing as much as a new one.
    g_dw.aliasSeen = true;
    return slot;
}

void Subprogram(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t index) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    SymbolItem* parent = Top().scope;
    SymbolItem* made = nullptr;
    HllType* type = a.type;
    const char* name = a.name;
    int length = a.nameLength;
    // The DIE is an instance of a function described elsewhere. The name "?" stands in until the
    // alias records are resolved, and references to this DIE are led to the origin if its slot is
    // still empty.
    if (a.abstractOrigin) {
        type = a.abstractOrigin;
        if (index < g_dw.dies.size() && !g_dw.dies[index]) g_dw.dies[index] = a.abstractOrigin;
        name = "?";
        length = 1;
    }
    // Cleared for each subprogram so that a note from an earlier one cannot be taken for a method
    // of the class being read.
    g_dw.method = Dw2MethodNote{};
    if (parent) {
        // With an abstract origin the function type returns the origin's alias record, which the
        // post-processing resolves into the origin's name and type.
        HllType* ftype = DW2_FunctionType(type);
        // No end address means a declaration or an abstract function: no symbol is made, only an
        // alias record that later DIEs can refer to. Its name is the linkage name if there is one,
        // else the plain name; with a specification it borrows the declaration's name.
        if (a.highPc == 0) {
            HllType* alias = AliasRecord(index, ftype);
            if (a.specification == 0xFFFFFFFFu) {
                const char* n = a.linkage ? a.linkage : a.name;
                const int nl = a.linkage ? a.linkageLength : a.nameLength;
                if (n && nl) {
                    alias->name = CopyText(n, nl);
                    alias->nameLength = static_cast<std::uint16_t>(nl);
                }
            } else {
                HllType* declaration = DW2_TypeOfDie(a.specification);
                if (declaration->nameLength) {
                    alias->name = declaration->name;
                    alias->nameLength = declaration->nameLength;
                }
            }
            if (a.name && a.nameLength) {
                // A member function's declaration: its entry of the class's method list.
                Dw2MethodNote& m = g_dw.method;
                m.made = true;
                m.name = CopyText(a.name, a.nameLength);
                m.nameLength = a.nameLength;
                m.linkage = a.linkage ? CopyText(a.linkage, a.linkageLength) : m.name;
                m.linkageLength = a.linkage ? a.linkageLength : a.nameLength;
                m.type = ftype;
                m.flags = a.flags & 0x07;
                m.vtableIndex = a.vtableIndex;
            }
            g_dw.function = nullptr;
        } else {
            // The name is looked for in this order: linkage name, own name, name of the
            // declaration. If there is neither a name nor a declaration, no function is made and
            // its children get a null scope.
            const char* n = a.linkage ? a.linkage : name;
            int nl = a.linkage ? a.linkageLength : length;
            HllType* declaration = nullptr;
            if (a.specification != 0xFFFFFFFFu) declaration = DW2_TypeOfDie(a.specification);
            if (!n && declaration && declaration->nameLength) n = declaration->name, nl = declaration->nameLength;
            // A definition apart from its declaration (a method, a function of a namespace) gives
            // no result type of its own: the declaration's function type holds it.
            if (declaration && !a.type && !a.abstractOrigin && declaration->typeKind == HK_MODIFIER) {
                auto* declared = static_cast<HllType*>(declaration->kindData);
                if (declared && declared->typeKind == HK_FUNCTION) ftype = declared;
            }
            if (!n && !declaration) {
                g_dw.function = nullptr;
            } else {
                made = DW2_AddFunction(a, n ? n : "", n ? nl : 0, ftype, parent);
                if (a.name && a.nameLength) {
                    Dw2MethodNote& m = g_dw.method;
                    m.made = true;
                    m.name = made->name;
                    m.nameLength = made->nameLength;
                    m.linkage = made->name;
                    m.linkageLength = made->nameLength;
                    if (a.linkage) m.name = CopyText(a.name, a.nameLength), m.nameLength = a.nameLength;
                    m.type = ftype;
                    m.flags = a.flags & 0x07;
                    m.vtableIndex = a.vtableIndex;
                }
            }
        }
    } else {
        g_dw.function = nullptr;
    }
    if (children) {
        // Children need a level even when no function was made, because the 0 that ends them pops
        // one. Kind 19 marks the inside of an inline function, where Variable keeps names for
        // later instances; 17 is used for the rest.
        if (made) DW2_PushLevel(g_dw.bodies[made], made, 1);
        else DW2_PushLevel(nullptr, nullptr, a.inlineCode ? 19 : 17);
    } else {
        g_dw.function = nullptr;
    }
}

void Block(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag) {
    const LoadOptions& o = LOAD_Options();
    Dw2Attributes a;
    if (tag == DW_TAG_MIPS_loop) a.highPc = 0;
    DW2_ReadAttributes(c, spec, a);
    SymbolItem* scope = Top().scope;
    if (scope) {
        SymbolItem* block = SYM_OpenBlock(a.lowPc, a.highPc - 1, o.programClass, scope);
        if (g_dw.function && !g_dw.bodies[g_dw.function]) g_dw.bodies[g_dw.function] = block;
        if (children) DW2_PushLevel(block, g_dw.function, 2);
    } else if (children) {
        // With no scope to add to, the level exists only to match the closing 0. The kind is
        // handed down so that variables in blocks of an inline function are still recognized as
        // such.
        DW2_PushLevel(nullptr, g_dw.function, tag == DW_TAG_MIPS_loop ? 2 : Top().kind);
    }
}

void Label(Dw2Cursor& c, const std::uint8_t* spec) {
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    SymbolItem* scope = Top().scope;
    if (!a.name || !scope) return;
    const std::uint32_t address = a.hasLocation ? a.location.value : a.lowPc;
    SymbolItem t{};
    t.kind = SYM_KIND_LABEL;
    t.start = address;
    // The end lies one below the start, which makes the range empty: a label marks a point and
    // covers no bytes.
    t.end = address - 1;
    t.location = LOAD_Options().programClass;
    t.itemClass = g_dw.function ? 'D' : 'B';
    t.parent = scope;
    SYM_AddStatic(&t, a.name, a.nameLength);
}

void AddVariable(const Dw2Attributes& a, const char* name, int length, std::uint8_t storage, HllType* type,
                 SymbolItem* scope, std::uint32_t value, const Dw2Location& loc, std::uint32_t liveStart,
                 std::uint32_t liveEnd, bool forceLocal) {
    const LoadOptions& o = LOAD_Options();
    SymbolLocal t{};
    t.kind = SYM_KIND_VARIABLE;
    t.start = value;
    t.end = value - 1;
    t.location = loc.kind == 0x40 ? o.dataClass : loc.baseRegister;
    // Storage and location kind use separate bits, so they can share one byte: a parameter (0x84)
    // held relative to a register (0x20) becomes 0xA4.
    t.itemClass = static_cast<std::uint8_t>(storage | loc.kind);
    t.parent = scope;
    t.type = type;
    t.liveStart = liveStart;
    t.liveEnd = liveEnd;
    (void)a;
    // Masking off the parameter bit makes parameters count as locals. A variable that is not local
    // and sits in a register is not added.
    const bool local = (storage & 0x7F) == 4 || forceLocal;
    if (local || loc.kind != 0x10) DBG_AddScopeVariable(t, type, name, length, local, loc.kind == 0x40);
}

void LocationList(const Dw2Attributes& a, const char* name, int length, std::uint8_t storage, HllType* type,
                  SymbolItem* scope) {
    // The value is a link-time address, so the section address is taken off. If it lies below that
    // address, the unsigned result becomes very large and fails the range test like an offset past
    // the end.
    const std::uint32_t offset = a.location.value - g_dw.s.loc.address;
    if (offset >= g_dw.s.loc.size) return;
    Dw2Cursor c{g_dw.s.loc.data + offset, g_dw.s.loc.data + g_dw.s.loc.size, g_dw.s.bigEndian};
    // The ranges in the list count from the start of the module: with a start of 0x1000, an entry
    // from 0x10 to 0x24 is live from 0x1010 to 0x1024. Without a known start they are used as they
    // are.
    const std::uint32_t base = g_dw.module && g_dw.module->start != 0xFFFFFFFFu ? g_dw.module->start : 0;
    bool first = true;
    const char* shared = name;
    int sharedLength = length;
    while (c.Left() >= 8) {
        std::uint32_t start = c.U32(), end = c.U32();
        if (start == 0 && end == 0) break;
        std::uint32_t n = c.U16();
        if (n == 0) break;
        if (n > 256) {
            n &= 0xFF;
            --c.p;
        }
        c.Need(n);
        const std::uint8_t* e = c.p + n;
        Dw2Location loc;
        const std::uint8_t* stop = DW2_DecodeLocation(c.p, e, g_dw.s.bigEndian, g_dw.frameRegister, &loc);
        while (stop && stop < e && *stop == DW_OP_nop) ++stop;
        if (!stop || stop != e) {
            LOAD_WarnWrongItem();
            return;
        }
        c.p = e;
        HllType* t = loc.deref ? DW2_MakeReferenceType(type) : type;
        AddVariable(a, shared, sharedLength, storage, t, scope, loc.value, loc, start + base, end + base, true);
        if (first) {
            // Each range becomes a local of its own. From the second one on, the name stored with
            // the first is passed instead of the caller's text. This relies on the variable just
            // added being the tail of the list of locals.
            auto* p = SYM_CurrentProgram();
            auto* last = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].tail);
            shared = last->name;
            sharedLength = last->nameLength;
            first = false;
        }
    }
}

void Variable(Dw2Cursor& c, const std::uint8_t* spec, bool children, std::uint32_t tag, std::uint32_t index) {
    if (children) LOAD_ErrWrongItem();
    Dw2Attributes a;
    DW2_ReadAttributes(c, spec, a);
    const char* name = a.name;
    int length = a.nameLength;
    HllType* type = a.type;
    if (!a.hasLocation) {
        // Inside an inline function a variable without a location is a template: its name and type
        // are kept in an alias record, which the instances reach through their abstract origin.
        // Elsewhere such a DIE is just a declaration and is dropped.
        if (Top().kind == 19) {
            HllType* alias = AliasRecord(index, type);
            const char* n = name ? name : "unnamed";
            const int nl = name ? length : 7;
            alias->name = CopyText(n, nl);
            alias->nameLength = static_cast<std::uint16_t>(nl);
        }
        return;
    }
    if (!name) {
        if (!a.abstractOrigin) return;
        if (index < g_dw.dies.size() && !g_dw.dies[index]) g_dw.dies[index] = a.abstractOrigin;
        type = a.abstractOrigin;
        name = "";
        length = 0;
        // If the origin has been read as an alias record, name and type are known at once.
        // Otherwise the origin's record itself serves as the type under an empty name, and the
        // post-processing fills in both.
        if (a.abstractOrigin->typeKind == HK_MODIFIER) {
            name = a.abstractOrigin->name;
            length = a.abstractOrigin->nameLength;
            type = static_cast<HllType*>(a.abstractOrigin->kindData);
        }
    }
    SymbolItem* scope = Top().scope;
    if (!scope) return;
    // External wins over the place of the DIE, so an external variable declared inside a function
    // is not made a local. The others are 4 within a function and 2 outside.
    std::uint8_t storage = a.external ? 1 : g_dw.function ? 4 : 2;
    if (tag == DW_TAG_formal_parameter) storage |= 0x80;
    if (!type) return;
    if (a.location.kind == 255) {
        LocationList(a, name, length, storage, type, scope);
        return;
    }
    if (a.location.deref) type = DW2_MakeReferenceType(type);
    // A memory variable at address 0 is left out unless anySym is set, the same option that keeps
    // units starting at 0.
    if (a.location.kind == 0x40 && a.location.value == 0 && !g_options.anySym) return;
    AddVariable(a, name, length, storage, type, scope, a.location.value, a.location, scope->start + a.startScope,
                scope->end, false);
}

}  // namespace

// Sends one DIE to its handler. Each path has to read the attributes, even if it ignores them, and
// has to push a level or raise an error when children follow; otherwise the next code would be
// read from the wrong place or a closing 0 would pop the wrong level.
void DW2_ReadDie(Dw2Cursor& c, const std::uint8_t* entry, std::uint32_t index) {
    // Types read their children here, not through the scope stack: a nesting limit of their own
    // keeps a damaged file from exhausting the stack.
    static int nesting = 0;
    const DwarfNesting nest(nesting);
    std::uint32_t tag;
    bool children;
    const std::uint8_t* spec = DW2_AbbrevSpec(entry, &tag, &children);
    if (DW2_IsTypeTag(tag)) {
        DW2_ReadTypeDie(c, spec, tag, children, index);
        return;
    }
    switch (tag) {
        case DW_TAG_compile_unit: CompileUnit(c, spec, children); return;
        case DW_TAG_subprogram: Subprogram(c, spec, children, index); return;
        case DW_TAG_lexical_block: case DW_TAG_inlined_subroutine: case DW_TAG_catch_block: case DW_TAG_try_block:
        case DW_TAG_MIPS_loop:
            Block(c, spec, children, tag);
            return;
        case DW_TAG_variable: case DW_TAG_formal_parameter: Variable(c, spec, children, tag, index); return;
        case DW_TAG_label:
            if (children) LOAD_ErrWrongItem();
            Label(c, spec);
            return;
        case DW_TAG_member: {
            Dw2Attributes a;
            DW2_ReadAttributes(c, spec, a);
            // A member met here has no class around it. It is reported and skipped, and a level is
            // pushed merely to keep its children balanced.
            LOAD_WarnWrongItem();
            if (children) DW2_PushLevel(nullptr, g_dw.function, Top().kind);
            return;
        }
        case DW_TAG_enumerator: LOAD_ErrWrongItem();
        case DW_TAG_module: {
            if (children) LOAD_ErrWrongItem();
            Dw2Attributes a;
            DW2_ReadAttributes(c, spec, a);
            if (a.specification != 0xFFFFFFFFu) {
                SymbolModule* m = g_dw.module;
                if (!m || !m->nameLength) LOAD_ErrWrongItem();
                std::string name(m->name, m->nameLength);
                // Marks the current module by replacing the first letter of its name: "main.c"
                // becomes "Xain.c".
                name[0] = 'X';
                SYM_SetName(m, name.c_str(), static_cast<int>(name.size()));
            }
            return;
        }
        case DW_TAG_vendor_scope: {
            Dw2Attributes a;
            DW2_ReadAttributes(c, spec, a);
            // This level is transparent: scope and function are those of the surroundings, so what
            // is inside is added as if the DIE were not there.
            if (children) DW2_PushLevel(Top().scope, Top().function, 18);
            return;
        }
        case DW_TAG_frame_range: {
            if (children) LOAD_ErrWrongItem();
            Dw2Attributes a;
            a.lowPc = a.highPc = 0;
            DW2_ReadAttributes(c, spec, a);
            // The range becomes two records, the value 4 from its start and 0 from its end: 0x100
            // to 0x10C sets 4 at 0x100 and 0 at 0x10C. Ranges of a single byte and those starting
            // at 0 are ignored.
            if (a.lowPc && a.highPc != a.lowPc + 1) {
                StackRecord r1{a.lowPc, 4, nullptr, 0}, r2{a.highPc, 0, nullptr, 0};
                SYM_AddFrameOffsetRecord(&r1);
                SYM_AddFrameOffsetRecord(&r2);
            }
            return;
        }
        default: {
            if (children) LOAD_ErrWrongItem();
            Dw2Attributes a;
            std::string dir;
            DW2_ReadAttributes(c, spec, a);
            return;
        }
    }
}

// Reads one DIE with everything below it. The depth on entry decides when it is done; a DIE that
// pushed no level ends it at once. Levels are popped by hand because DW2_PopLevel stops at level
// 1, while this loop must return to exactly where it began.
void DW2_ReadDieTree(Dw2Cursor& c, const std::uint8_t* entry, std::uint32_t index) {
    const int depth = g_dw.depth;
    DW2_ReadDie(c, entry, index);
    while (g_dw.depth > depth) {
        std::uint32_t child;
        const std::uint8_t* e = DW2_ReadCode(c, &child);
        if (!e) {
            --g_dw.depth;
            g_dw.function = g_dw.levels[g_dw.depth].function;
            continue;
        }
        DW2_ReadDie(c, e, child);
    }
}

// ---- The step --------------------------------------------------------------------------------

int DW2_ReadInfoStep() {
    // The time is checked only between units, so a large unit can overrun the slice. That keeps
    // the scope stack and type slots out of the state that must survive between calls: the next
    // one resumes at the cursor with a fresh unit.
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    Dw2State& d = g_dw;
    const std::uint32_t size = d.s.info.size;
    while (d.cursor < size) {
        std::uint32_t pad = 0;
        // Rounds up to the next multiple of the alignment, which must be a power of two: at 0x1D
        // with alignment 4 the padding is 3, leading to 0x20.
        if (d.align) pad = (d.align - d.cursor) & (d.align - 1);
        if (pad > size - d.cursor) pad = size - d.cursor;
        d.cursor += pad;
        if (size - d.cursor < DW2_UNIT_HEADER_SIZE) {
            // Only padding (or less than a header) is left.
            bool zeros = true;
            for (std::uint32_t i = d.cursor; i < size; ++i) zeros &= d.s.info.data[i] == 0;
            if (!zeros) LOAD_ErrWrongItem();
            d.cursor = size;
            break;
        }
        Dw2Cursor h{d.s.info.data + d.cursor, d.s.info.data + size, d.s.bigEndian};
        const std::uint8_t* headerStart = h.p;
        std::uint32_t length = h.U32();
        std::uint32_t version = h.U16();
        if (version != DW2_VERSION) {
            if (pad && d.align) {
                // The unit does not start at the aligned position: alignment is off from here on.
                d.align = 0;
                d.cursor -= pad;
                continue;
            }
            // Zero filler may stand in front of a unit. The version is searched for up to three
            // bytes further on, and the cursor moves by that distance before the header is read
            // anew: with two filler bytes it turns up at k = 2.
            if (headerStart[0] != 0) LOAD_ErrWrongItem();
            int k = 0;
            for (; k < 4; ++k) {
                if (size - d.cursor < DW2_UNIT_HEADER_SIZE + static_cast<std::uint32_t>(k) + 1) break;
                Dw2Cursor v{headerStart + 4 + k, d.s.info.data + size, d.s.bigEndian};
                if (v.U16() == DW2_VERSION) break;
            }
            if (k == 4 || size - d.cursor < DW2_UNIT_HEADER_SIZE + static_cast<std::uint32_t>(k) + 1)
                LOAD_ErrWrongItem();
            d.cursor += static_cast<std::uint32_t>(k);
            if (k == 0) LOAD_ErrWrongItem();
            continue;
        }
        const std::uint32_t abbrevOffset = h.U32();
        h.U8();  // address size
        d.unitStart = d.cursor;
        // Indices normally restart with each unit. With globTypes the base stays put, so indices
        // remain distinct across units and the table of DIEs is not cleared below.
        if (!g_options.globTypes) d.dieBase = d.cursor;
        // The length does not count its own four bytes: a unit at 0x100 with length 0x4C ends at
        // 0x150. The 64-bit sum keeps a huge length from wrapping, and the end is then cut to the
        // section.
        const std::uint64_t unitEnd = static_cast<std::uint64_t>(d.unitStart) + length + 4;
        d.unitEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(unitEnd, size));
        d.cursor += DW2_UNIT_HEADER_SIZE;
        LoadAbbreviations(abbrevOffset);
        Dw2Cursor c{d.s.info.data + d.cursor, d.s.info.data + d.unitEnd, d.s.bigEndian};
        d.anyDie = false;
        d.lastDie = 0;
        DBG_StartUnitTypes();
        while (c.p < c.end) {
            std::uint32_t index;
            const std::uint8_t* entry = DW2_ReadCode(c, &index);
            if (!entry) {
                DW2_PopLevel();
                continue;
            }
            d.anyDie = true;
            if (index > d.lastDie) d.lastDie = index;
            DW2_ReadDie(c, entry, index);
        }
        // The next unit is found from the header's length, not from where the last DIE ended.
        d.cursor = d.unitEnd;
        DBG_CommitUnitTypes();
        if (!g_options.globTypes && d.anyDie) {
            // Indices of the next unit start again at the bottom, so old slots would send its
            // references to types of this unit. Slots 0 up to and including lastDie are cleared;
            // the type records themselves live on.
            const std::size_t n = std::min<std::size_t>(d.lastDie + 1u, d.dies.size());
            // Placeholders of the unit that no DIE filled stay as they are; the slots are cleared.
            std::fill(d.dies.begin(), d.dies.begin() + static_cast<std::ptrdiff_t>(n), nullptr);
        }
        d.depth = 0;
        d.function = nullptr;
        if (TimeUp(deadline)) return 1;
    }
    return 0;
}
