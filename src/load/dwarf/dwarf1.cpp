// The DWARF 1 reader: the entries of .debug (compilation units, functions, blocks, variables,
// labels and types) and the line tables of .line. It shares the DIE table, the built-in types and
// the module records of the DWARF 2 reader, so that one post-processing serves both.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/timing.h"
#include "hll/hll_demangle.h"
#include "load/dwarf/dbg_types.h"
#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load.h"

namespace {

// Reads DWARF 1 entries in file order and turns them into modules, functions, variables, labels,
// blocks, types and line records. A stack of levels, each with a scope and an end offset, tells
// which parent an entry belongs to, and a level is closed once the read offset reaches its end.
// DW1_Start comes first, then DW1_ReadDebugStep is repeated until it returns 0. After
// DW1_StartLines one of the two line steps is repeated in the same way. The position between steps
// lives in one global state, while types and module records live in the state shared with the
// DWARF 2 reader.
struct Dw1Level {
    SymbolItem* scope = nullptr;
    SymbolItem* function = nullptr;
    std::uint32_t end = 0;
    int kind = 0;
};

// What has to survive from one step to the next; DW1_Start replaces it as a whole. The offset is
// relative to the start of .debug, and unitBase is subtracted from entry offsets to form the type
// keys. During the entry pass the level stack is never empty, because its bottom level is not
// popped.
struct Dw1State {
    Dw1Sections s;
    std::uint32_t offset = 0;
    std::uint32_t unitBase = 0;
    std::vector<Dw1Level> levels;
    SymbolModule* previousModule = nullptr;
    bool zeroLineSeen = false;
    SymbolItem* lineModule = nullptr;
    std::unordered_map<const SymbolModule*, std::uint32_t> srcinfo;  // module -> its entry's address
};
Dw1State g_one;

// The attributes of one entry, gathered before the entry is interpreted. For sibling, stmtList and
// srcinfo the value 0xFFFFFFFF means absent, since 0 is a usable offset there. For the addresses,
// absent and 0 look the same.
struct Attr {
    std::uint32_t sibling = 0xFFFFFFFFu;
    std::string name, compDir, linkage;
    bool hasName = false;
    HllType* type = nullptr;
    Dw2Location location;
    bool hasLocation = false;
    bool indirect = false;
    std::uint32_t byteSize = 0, bitOffset = 0, bitSize = 0, lowPc = 0, highPc = 0, language = 0, startScope = 0;
    std::uint32_t stmtList = 0xFFFFFFFFu;
    std::uint32_t srcinfo = 0xFFFFFFFFu;
    std::uint8_t access = 0;
    bool accessGiven = false;
    std::vector<std::uint8_t> elements, subscripts;
};

Dw2State& D() { return DW2_State(); }

// Both bounds are offsets into .debug and are not checked here, so callers compare them with the
// section size first.
Dw2Cursor Cursor(std::uint32_t from, std::uint32_t to) {
    return Dw2Cursor{g_one.s.debug.data + from, g_one.s.debug.data + to, g_one.s.bigEndian};
}

// Register numbers of the file as register indices; a number without a register is refused.
std::uint32_t Register(std::uint32_t r) {
    const int index = DW2_MapRegister(r);
    if (index < 0) LOAD_ErrWrongItem();
    return static_cast<std::uint32_t>(index);
}

// Codes below 32 index the table of built-in types directly. Three larger codes are mapped to
// slots by hand; another code gives a warning and slot 20, so reading goes on.
HllType* Fundamental(std::uint32_t code) {
    HllType** f = D().fundamental;
    if (code < 32) return f[code];
    if (code == DW1_FT_long_long) return f[24];
    if (code == DW1_FT_unsigned_long_long) return f[25];
    if (code == DW1_FT_vendor_long) return f[10];
    LOAD_WarnWrongItem();
    return f[20];
}

// Turns the address of a type entry into its key, the distance from the unit base divided by 8.
// With a section address of 0 and a unit base of 0x100, the value 0x148 gives key 9. Entries
// shorter than 8 bytes are skipped as filler, so two real entries can't share a key. The 64-bit
// arithmetic keeps a reference to before the base negative instead of wrapping it.
HllType* Referenced(std::uint32_t value) {
    if (value == 0) return D().unknown;
    const std::int64_t key =
        (static_cast<std::int64_t>(value) - g_one.unitBase - g_one.s.debug.address) / 8;
    return DW2_TypeOfDie(key);
}

HllType* Modified(const std::vector<std::uint8_t>& modifiers, HllType* type) {
    // The last modifier is nearest to the base type, so the list is applied backwards: {pointer,
    // reference} makes a reference first and then a pointer to it. Const and volatile are accepted
    // but leave no trace in the type.
    for (std::size_t i = modifiers.size(); i-- > 0;) {
        const std::uint8_t m = modifiers[i];
        if (m == DW1_MOD_pointer_to || m == DW1_MOD_reference_to) {
            HllType t{};
            t.typeKind = m == DW1_MOD_pointer_to ? HK_POINTER : HK_REFERENCE;
            t.kindData = type;
            t.size = D().pointerSize;
            type = DBG_AddType(&t);
        } else if (m != DW1_MOD_const && m != DW1_MOD_volatile) {
            LOAD_ErrWrongItem();
        }
    }
    return type;
}

// A type given by one of the four type attributes (name with its form), read from `c`.
HllType* TypeAttribute(Dw2Cursor& c, std::uint32_t attribute, std::uint32_t form) {
    switch (attribute) {
        case DW1_AT_fund_type: return Fundamental(c.U16());
        case DW1_AT_user_def_type: return Referenced(c.U32());
        case DW1_AT_mod_fund_type: case DW1_AT_mod_u_d_type: {
            const std::uint32_t n = form == DW1_FORM_block2 ? c.U16() : c.U32();
            c.Need(n);
            // The block holds one byte per modifier and then the base type, either a 2-byte code
            // or a 4-byte reference. A block of 3 bytes with a fundamental type therefore has one
            // modifier.
            const std::uint32_t tail = attribute == DW1_AT_mod_fund_type ? 2 : 4;
            if (n < tail) LOAD_ErrWrongItem();
            std::vector<std::uint8_t> modifiers(c.p, c.p + n - tail);
            c.p += n - tail;
            HllType* base = attribute == DW1_AT_mod_fund_type ? Fundamental(c.U16()) : Referenced(c.U32());
            return Modified(modifiers, base);
        }
        default: LOAD_ErrWrongItem();
    }
}

// Recognises a location by the length of its expression and then checks the operators: an operator
// takes 1 byte and an operand 4. The resulting kind is 0x10 for registers, 0x20 for base register
// plus offset and 0x40 for a plain value. Other forms are refused, and an empty block means no
// location.
void DecodeLocation(Dw2Cursor& c, std::uint32_t n, Attr& a) {
    c.Need(n);
    Dw2Cursor b{c.p, c.p + n, c.big};
    // The outer cursor leaves the block before decoding, so the next attribute is found however
    // much of the expression is read.
    c.p += n;
    a.hasLocation = n != 0;
    if (n == 0) return;
    Dw2Location& l = a.location;
    l = Dw2Location{};
    auto atom = [&]() { return b.U8(); };
    const std::uint32_t first = atom();
    if (n == 5) {
        const std::uint32_t v = b.U32();
        if (first == DW1_OP_reg || first == 0) l.kind = 0x10, l.value = Register(v);
        else if (first == DW1_OP_basereg) l.kind = 0x10, l.value = Register(v), a.indirect = true;
        else if (first == DW1_OP_addr) l.kind = 0x40, l.value = v;
        else LOAD_ErrWrongItem();
    } else if (n == 6) {
        const std::uint32_t v = b.U32();
        const std::uint32_t second = atom();
        if (first == DW1_OP_reg) l.kind = 0x10, l.value = Register(v), a.indirect = true;
        else if (first == DW1_OP_addr && second == DW1_OP_deref4) l.kind = 0x40, l.value = v, a.indirect = true;
        else if (first == DW1_OP_const && second == DW1_OP_add) l.kind = 0x40, l.value = v;
        else LOAD_ErrWrongItem();
    } else if (n == 10) {
        const std::uint32_t r1 = b.U32();
        if (first != DW1_OP_reg || atom() != DW1_OP_reg) LOAD_ErrWrongItem();
        const std::uint32_t r2 = b.U32();
        l.kind = 0x10;
        // A value spread over two registers packs both indices into one word: indices 3 and 4 give
        // 0x20000304.
        l.value = 0x20000000u + (Register(r1) << 8) + Register(r2);
    } else if (n == 11 || n == 12) {
        const std::uint32_t r = b.U32();
        if (first != DW1_OP_basereg || atom() != DW1_OP_const) LOAD_ErrWrongItem();
        const std::uint32_t offset = b.U32();
        if (atom() != DW1_OP_add) LOAD_ErrWrongItem();
        if (n == 12 && atom() != DW1_OP_deref4) LOAD_ErrWrongItem();
        l.kind = 0x20;
        l.value = offset;
        // With the ghills option the register of the file is not mapped at all; the configured
        // frame register takes its place.
        l.baseRegister = DW2_Options().ghills ? static_cast<std::uint32_t>(SYM_Settings().frameRegister) : Register(r);
        // The 12-byte form ends in a dereference: the stack slot holds the address of the object,
        // not the object.
        a.indirect = n == 12;
    } else {
        LOAD_ErrWrongItem();
    }
}

// Walks the attributes until fewer than two bytes are left. Values are consumed by their form even
// when the attribute is unknown, which keeps the cursor at the start of the next one.
void ReadAttributes(Dw2Cursor& c, Attr& a) {
    while (c.Left() >= 2) {
        const std::uint32_t nameWord = c.U16();
        // The upper 12 bits are the attribute and the lower 4 its form: 0x0038 is attribute 3 with
        // form 8.
        const std::uint32_t attribute = nameWord >> 4, form = nameWord & 0xF;
        if (form == 0 || form > DW1_FORM_string) LOAD_ErrWrongItem();
        if (attribute == DW1_AT_fund_type || attribute == DW1_AT_mod_fund_type || attribute == DW1_AT_user_def_type ||
            attribute == DW1_AT_mod_u_d_type) {
            // Type attributes are taken out before the general decoding because TypeAttribute
            // reads their value from the cursor itself.
            a.type = TypeAttribute(c, attribute, form);
            continue;
        }
        std::uint32_t value = 0;
        std::string text;
        const std::uint8_t* block = nullptr;
        std::uint32_t blockLength = 0;
        switch (form) {
            case DW1_FORM_addr: case DW1_FORM_ref: case DW1_FORM_data4: value = c.U32(); break;
            case DW1_FORM_data2: value = c.U16(); break;
            case DW1_FORM_data8: c.U32(); value = c.U32(); break;
            case DW1_FORM_block2: case DW1_FORM_block4:
                blockLength = form == DW1_FORM_block2 ? c.U16() : c.U32();
                c.Need(blockLength);
                block = c.p;
                if (attribute == DW1_AT_location || attribute == DW1_AT_return_addr) {
                    DecodeLocation(c, blockLength, a);
                    // DecodeLocation has already moved the cursor past the block, so this goes on
                    // with the next attribute of the outer loop.
                    continue;
                }
                c.p += blockLength;
                break;
            case DW1_FORM_string: {
                const void* zero = std::memchr(c.p, 0, c.Left());
                if (!zero) LOAD_ErrWrongItem();
                const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - c.p);
                // The stored text is cut at 4079 bytes, but the cursor below still skips the full
                // string and its zero.
                text.assign(reinterpret_cast<const char*>(c.p), std::min<std::size_t>(n, 4079));
                c.p += n + 1;
                break;
            }
            default: break;
        }
        switch (attribute) {
            // Siblings are stored relative to the section, so they compare directly with the read
            // offset and the level ends.
            case DW1_AT_sibling: a.sibling = value - g_one.s.debug.address; break;
            case DW1_AT_name:
                a.hasName = true;
                // A name that reached the cut length may be incomplete and is replaced by a short
                // generated one.
                if (text.size() >= 4079) {
                    char generated[16];
                    text.assign(generated, static_cast<std::size_t>(DW2_GeneratedName(generated)));
                }
                a.name = text;
                break;
            // The block pointer stays null when the attribute came in another form, and the list
            // is then left empty.
            case DW1_AT_subscr_data: if (block) a.subscripts.assign(block, block + blockLength); break;
            case DW1_AT_byte_size: a.byteSize = value; break;
            case DW1_AT_bit_offset: a.bitOffset = value; break;
            case DW1_AT_bit_size: a.bitSize = value; break;
            case DW1_AT_element_list: if (block) a.elements.assign(block, block + blockLength); break;
            case DW1_AT_stmt_list: a.stmtList = value; break;
            case DW1_AT_low_pc: a.lowPc = value; break;
            case DW1_AT_high_pc: a.highPc = value; break;
            case DW1_AT_language: a.language = value; break;
            case DW1_AT_comp_dir: a.compDir = text; break;
            case DW1_AT_private: a.access |= 0x02, a.accessGiven = true; break;
            // Bit 0x02 stands for private and 0x01 for protected. Aggregate may preset the private
            // bit, so protected and public have to clear it.
            case DW1_AT_protected: a.access = (a.access & ~0x02) | 0x01, a.accessGiven = true; break;
            case DW1_AT_public: a.access &= ~0x02, a.accessGiven = true; break;
            case DW1_AT_pure_virtual: case DW1_AT_virtual: a.access |= 0x04; break;
            case DW1_AT_start_scope: a.startScope = value; break;
            case DW1_AT_linkage_name: case DW1_AT_linkage_name_old: a.linkage = text; break;
            case DW1_AT_src_info: case DW1_AT_src_info_old: a.srcinfo = value; break;
            default: break;
        }
    }
}

Dw1Level& Top() { return g_one.levels.back(); }

void Push(SymbolItem* scope, SymbolItem* function, std::uint32_t end, int kind) {
    // The stack holds at most 256 levels, the bottom one included; deeper nesting in a damaged
    // file is refused.
    if (g_one.levels.size() > 255) LOAD_ErrWrongItem();
    g_one.levels.push_back(Dw1Level{scope, function, end, kind});
}

// Before C++ the tag word is part of the name, so a C structure is stored as "struct point" and a
// C++ one as "point". An unnamed type gets the bare tag word, and flag 0x04 stays clear.
std::string TagName(const char* prefix, const Attr& a, std::uint8_t* flags) {
    if (!a.hasName) return prefix;
    *flags |= 0x04;
    return D().unitLanguage < DW_LANG_C_plus_plus ? std::string(prefix) + " " + a.name : a.name;
}

// The text is allocated like the types themselves, so a name lives in the same arena as the record
// that points to it.
const char* Copy(const std::string& t) {
    auto* p = static_cast<char*>(DBG_Alloc(t.size() + 1));
    std::memcpy(p, t.c_str(), t.size() + 1);
    return p;
}

// The full name of a unit's file: the compilation directory in front of a relative name.
std::string FullPath(const std::string& compDir, const std::string& path) {
    if (!compDir.empty() && !path.empty() && path[0] != '/') return compDir + "/" + path;
    return path;
}

SourceRecord* AddSource(SymbolModule* m, const std::string& compDir, const std::string& path) {
    SourceRecord s{};
    s.itemClass = 'A';
    s.parent = m;
    s.state = -1;
    // The path is cut to the buffer size before it is normalised. The record keeps the whole path,
    // while its name is only the file-name part.
    SYM_NormalizeSourcePath(s.path, FullPath(compDir, path).substr(0, SYM_SOURCE_PATH_SIZE - 1).c_str());
    char sourcePart[SYM_SOURCE_PATH_SIZE];
    SYM_FileNamePart(sourcePart, s.path);
    return SYM_AddSource(&s, sourcePart, static_cast<int>(std::strlen(sourcePart)));
}

// Adds the module of a unit and opens its level. A unit with the same path as the one before
// continues it, sharing its types and source record. Another path first commits the types gathered
// so far.
void CompileUnit(const Attr& a, std::uint32_t end) {
    Dw2State& d = D();
    const LoadOptions& o = LOAD_Options();
    std::string path = a.hasName ? a.name : "unnamed";
    char part[SYM_SOURCE_PATH_SIZE];
    SYM_FileNamePart(part, path.substr(0, SYM_SOURCE_PATH_SIZE - 1).c_str());
    const int n = static_cast<int>(std::strlen(part));
    d.unitLanguage = a.language;
    // Done once per pass state, at the first C++ unit: the language is switched and the demangler
    // set up before names of that unit are read.
    if (a.language == DW_LANG_C_plus_plus && !d.cppSeen) {
        d.cppSeen = true;
        DW2_SelectLanguage(2, nullptr);
        HLL_DemanglerInit();
    }
    SymbolModule* reused = nullptr;
    if (SymbolModule* previous = g_one.previousModule) {
        auto it = d.modules.find(previous);
        if (it != d.modules.end() && previous->nameLength == n && it->second.path == path)
            reused = it->second.reused ? it->second.reused : previous;
    }
    if (!reused) {
        // The commit has to come before the type map is cleared and before the new unit adds
        // types. A continued unit skips this whole part, so its references to types of the
        // previous unit still resolve.
        DBG_CommitUnitTypes();
        if (g_one.levels.size() == 1 && !DW2_Options().globTypes) {
            std::fill(d.dies.begin(), d.dies.end(), nullptr);
            // Keys of the new unit count from the end of its unit entry, so the cleared map is
            // filled from 0 again. With global types the base stays and the keys keep growing
            // across units.
            g_one.unitBase = end;
        }
        DBG_StartUnitTypes();
    }
    SymbolModule t{};
    t.kind = SYM_KIND_MODULE;
    t.itemClass = 'A';
    t.start = a.lowPc ? a.lowPc : 0xFFFFFFFFu;
    // The high address is the first one behind the code, but records hold the last address
    // inclusively.
    t.end = a.highPc - 1;
    // A unit without addresses gets a start above its end, which makes its range empty.
    if (!a.lowPc && !a.highPc) t.start = 0xFFFFFFFFu, t.end = 0;
    t.location = o.programClass;
    t.parent = SYM_CurrentProgram();
    SymbolModule* m = SYM_AddModule(&t, part, n);
    Dw2Module& x = d.modules[m];
    x.dwarf1 = true;
    x.path = path;
    x.compDir = a.compDir;
    x.language = a.language;
    x.reused = reused;
    // A unit that names a language but starts at address 0 counts as having no code, unless anySym
    // is set. Its level gets no scope, so functions, labels, blocks and scoped variables below it
    // are dropped, while types are still read. The line steps pass it over as well.
    x.noCode = a.language != 0 && a.lowPc == 0 && !DW2_Options().anySym;
    x.lineOffset = a.stmtList;
    if (x.lineOffset == 0) {
        // Only the first module with table offset 0 may use that table; later ones are marked as
        // having none, so its rows are not added again for them.
        if (g_one.zeroLineSeen) x.lineOffset = 0xFFFFFFFFu;
        g_one.zeroLineSeen = true;
    }
    if (a.srcinfo != 0xFFFFFFFFu) g_one.srcinfo[m] = a.srcinfo;
    if (reused) {
        d.modulesReused = true;
        m->source = reused->source;
    } else {
        m->source = AddSource(m, a.compDir, path);
    }
    g_one.previousModule = m;
    d.module = m;
    if (a.sibling == 0xFFFFFFFFu) LOAD_WarnWrongItem();
    // Without a sibling the unit's level runs to the end of .debug.
    Push(x.noCode ? nullptr : m, d.function, a.sibling == 0xFFFFFFFFu ? g_one.s.debug.size : a.sibling, 4);
}

void Function(const Attr& a) {
    Dw2State& d = D();
    // Without a sibling the level ends right behind this entry and is closed again before another
    // entry is read.
    const std::uint32_t end = a.sibling == 0xFFFFFFFFu ? g_one.offset : a.sibling;
    SymbolItem* scope = Top().scope;
    if (a.highPc < a.lowPc || a.lowPc == 0 || (!a.hasName && a.linkage.empty()) || !scope) {
        // A function that can't be used still opens a level, but without a scope. Entries inside
        // it are then consumed without being attached to the function around it.
        Push(nullptr, nullptr, end, 0x11);
        d.function = nullptr;
        return;
    }
    Dw2Attributes f;
    f.lowPc = a.lowPc;
    f.highPc = a.highPc;
    f.external = 1;
    // The linkage name wins over the source name when both are given.
    const std::string& name = a.linkage.empty() ? a.name : a.linkage;
    SymbolItem* made = DW2_AddFunction(f, name.c_str(), static_cast<int>(name.size()), DW2_FunctionType(a.type), scope);
    // Children go into the function's body scope, and the level also remembers the function itself
    // so that it can be restored when inner levels close.
    Push(d.bodies[made], made, end, 1);
}

void Variable(const Attr& a, std::uint32_t tag) {
    Dw2State& d = D();
    const LoadOptions& o = LOAD_Options();
    const Dw2Options& opt = DW2_Options();
    if (!a.hasLocation) return;
    // For an indirect location the place described holds only the address of the object, which a
    // reference type expresses.
    HllType* type = a.indirect && a.type ? DW2_MakeReferenceType(a.type) : a.type;
    const Dw2Location& l = a.location;
    SymbolItem* scope = Top().scope;
    if (tag == DW1_TAG_global_variable) {
        // Address 0 is treated as a variable that was not placed, and is kept only with anySym.
        if (l.kind == 0x40 && l.value == 0 && !opt.anySym) return;
        SymbolTyped t{};
        // A global without a type becomes a loader label. It is added directly, since the path
        // that finds equal statics serves only typed ones.
        t.kind = type ? SYM_KIND_VARIABLE : SYM_KIND_LOADER_LABEL;
        t.start = l.value;
        t.end = l.value - 1;
        t.location = o.dataClass;
        t.itemClass = 'A';
        t.parent = scope ? scope : d.global;
        t.type = type;
        const std::string& name = a.linkage.empty() ? a.name : a.linkage;
        if (type) DBG_AddGlobalStatic(&t, name.c_str(), static_cast<int>(name.size()));
        else SYM_AddStatic(&t, name.c_str(), static_cast<int>(name.size()));
        return;
    }
    if (!a.hasName || !scope || !type) return;
    // A location in a register has meaning only while a function runs, so it is dropped outside of
    // one.
    if (l.kind == 0x10 && !d.function) return;
    if (l.kind == 0x40 && l.value == 0 && !opt.anySym) return;
    if (opt.ghills && !opt.anySym && a.name.compare(0, 3, "__T") == 0) return;
    // Locals get 4, parameters 0x84 and variables outside a function 2; the location kind is added
    // further down. A parameter in a register ends up as 0x94, a local at base plus offset as
    // 0x24. Bit 4 also decides whether the item is added as a local.
    std::uint8_t storage = d.function ? 4 : 2;
    if (tag == DW1_TAG_formal_parameter) storage = 0x84;
    SymbolLocal t{};
    t.kind = SYM_KIND_VARIABLE;
    t.start = l.value;
    t.end = l.value - 1;
    t.location = l.kind == 0x40 ? o.dataClass : l.baseRegister;
    t.itemClass = static_cast<std::uint8_t>(storage | l.kind);
    t.parent = scope;
    t.type = type;
    // The start scope is a distance from the start of the scope, so the variable becomes live that
    // far into it and stays so to its end.
    t.liveStart = scope->start + a.startScope;
    t.liveEnd = scope->end;
    DBG_AddScopeVariable(t, type, a.name.c_str(), static_cast<int>(a.name.size()), (storage & 4) != 0, l.kind == 0x40);
}

void Label(const Attr& a) {
    SymbolItem* scope = Top().scope;
    if (!a.hasName || !scope) return;
    SymbolItem t{};
    t.kind = SYM_KIND_LABEL;
    t.start = a.lowPc;
    t.end = a.lowPc - 1;
    t.location = LOAD_Options().programClass;
    // The class follows the scheme of the variables: 4 inside a function or 2 outside, joined with
    // 0x40 for an absolute address.
    t.itemClass = D().function ? 0x44 : 0x42;
    t.parent = scope;
    SYM_AddStatic(&t, a.name.c_str(), static_cast<int>(a.name.size()));
}

void Block(const Attr& a) {
    Dw2State& d = D();
    SymbolItem* scope = Top().scope;
    const std::uint32_t end = a.sibling == 0xFFFFFFFFu ? g_one.offset : a.sibling;
    SymbolItem* block = nullptr;
    if (scope) {
        block = SYM_OpenBlock(a.lowPc, a.highPc - 1, LOAD_Options().programClass, scope);
        // The first block of a function that has no body scope yet becomes its body.
        if (d.function && !d.bodies[d.function]) d.bodies[d.function] = block;
    }
    // The level is opened even without a scope, so that the contents of the block are consumed
    // with it.
    Push(block, d.function, end, 2);
}

// Decodes the subscript list: one record per dimension, outermost first, and a closing record with
// the element type. An array of 3 by 5 has the bounds 0..2 and 0..4 before the element. Without a
// list the element is the built-in type 1 and there are no dimensions.
HllType* ArrayType(const Attr& a, std::uint32_t key) {
    Dw2Cursor c{a.subscripts.data(), a.subscripts.data() + a.subscripts.size(), g_one.s.bigEndian};
    using Dim = DbgArrayDimension;
    std::vector<Dim> dims;
    HllType* element = D().fundamental[1];
    bool closed = false;
    while (c.Left() && !closed) {
        const std::uint32_t format = c.U8();
        Dim dim{0, -1, nullptr};
        switch (format) {
            case DW1_FMT_FT_C_C: {
                std::uint32_t t = c.U16();
                if (t == DW1_FT_integer << 8) t = DW1_FT_integer;  // the index type in the wrong byte order
                dim.index = Fundamental(t);
                dim.lower = static_cast<std::int32_t>(c.U32());
                dim.upper = static_cast<std::int32_t>(c.U32());
                break;
            }
            case DW1_FMT_FT_C_X:
                c.U16();
                dim.lower = static_cast<std::int32_t>(c.U32());
                // The upper bound is an expression rather than a number. It is skipped by its
                // length, and the dimension is given no elements by an upper bound one below the
                // lower.
                c.Skip(c.U16());
                dim.upper = dim.lower - 1;
                break;
            case DW1_FMT_FT_X_X:
                c.U16();
                // Both bounds are expressions here, so the preset of 0 to -1 remains.
                c.Skip(c.U16());
                c.Skip(c.U16());
                break;
            case DW1_FMT_ET: {
                const std::uint32_t nameWord = c.U16();
                element = TypeAttribute(c, nameWord >> 4, nameWord & 0xF);
                closed = true;
                // Leaves the switch for the loop condition, so the element record is not pushed as
                // a dimension.
                continue;
            }
            default: LOAD_ErrWrongItem();
        }
        if (dims.size() == 10) LOAD_ErrWrongItem();
        // An upper bound of -2 is brought to the same 0 to -1 form that the other empty dimensions
        // use.
        if (dim.lower == 0 && dim.upper == -2) dim.upper = -1;
        dims.push_back(dim);
    }
    // A list that ends before naming its element type is refused; only a missing list is allowed.
    if (!a.subscripts.empty() && !closed) LOAD_ErrWrongItem();
    HllType t{};
    t.typeKind = HK_ARRAY;
    t.count = 1;
    t.kindData = DBG_ArrayBounds(dims, element);
    t.size = a.byteSize;
    if (a.hasName) t.typeFlags = 0x04;
    return DW2_RegisterType(key, t, a.name.c_str(), static_cast<int>(a.name.size()));
}

// Reads pairs of a 4-byte value and a zero-terminated name, then copies them into a list in the
// type arena, since the vector goes away on return.
void Enumeration(const Attr& a, std::uint32_t key) {
    std::vector<HllEnumConstant> values;
    Dw2Cursor c{a.elements.data(), a.elements.data() + a.elements.size(), g_one.s.bigEndian};
    bool negative = false;
    while (c.Left()) {
        const auto v = static_cast<std::int32_t>(c.U32());
        const void* zero = std::memchr(c.p, 0, c.Left());
        if (!zero) LOAD_ErrWrongItem();
        const auto n = static_cast<int>(static_cast<const std::uint8_t*>(zero) - c.p);
        values.push_back({v, Copy(std::string(reinterpret_cast<const char*>(c.p), static_cast<std::size_t>(n))),
                          static_cast<std::uint16_t>(n)});
        c.p += n + 1;
        if (values.size() > 7999) LOAD_ErrWrongItem();
        // Looks for values that are negative within a 1-byte or 2-byte enumeration, such as -1
        // with size 1. If none is found, bit 0x2000000 joins the count below; with size 4 that is
        // always the case.
        if ((a.byteSize == 1 && v < 0 && v >= -128) || (a.byteSize == 2 && v < 0 && v >= -32768)) negative = true;
    }
    // The extra slot keeps the allocation from being empty when there are no constants.
    auto* list = static_cast<HllEnumConstant*>(DBG_Alloc(sizeof(HllEnumConstant) * (values.size() + 1)));
    for (std::size_t i = 0; i < values.size(); ++i) list[i] = values[i];
    HllType t{};
    t.typeKind = HK_ENUM;
    t.size = a.byteSize;
    t.kindData = list;
    t.count = static_cast<std::uint32_t>(values.size()) | (negative ? 0u : 0x2000000u);
    const std::string name = TagName("enum", a, &t.typeFlags);
    DW2_RegisterType(key, t, name.c_str(), static_cast<int>(name.size()));
}

// Declared ahead because it and Aggregate call each other: a type nested in an aggregate is read
// through the general entry reader.
void ReadEntry(std::uint32_t tag, Dw2Cursor& c, std::uint32_t key, std::uint32_t entryEnd);

// The members of an aggregate: the entries up to its sibling.
void Aggregate(const Attr& a, std::uint32_t tag, std::uint32_t key, std::uint32_t entryEnd) {
    HllType t{};
    t.typeKind = tag == DW1_TAG_union_type ? HK_UNION : HK_STRUCT;
    t.size = a.byteSize;
    const std::string name = TagName(tag == DW1_TAG_structure_type ? "struct"
                                     : tag == DW1_TAG_union_type   ? "union"
                                                                   : "class",
                                     a, &t.typeFlags);
    // The type is registered before its members are read, so a member that points back to its own
    // structure finds it. The member list and the count are filled into the record at the end.
    HllType* record = DW2_RegisterType(key, t, name.c_str(), static_cast<int>(name.size()));
    std::vector<HllMember> members;
    std::size_t bases = 0;
    const bool cLanguage = D().unitLanguage < DW_LANG_C_plus_plus;
    std::uint32_t at = entryEnd;
    // Without a sibling the end is unknown, and the aggregate is left without members.
    const std::uint32_t end = a.sibling == 0xFFFFFFFFu ? entryEnd : std::min(a.sibling, g_one.s.debug.size);
    while (at < end) {
        Dw2Cursor e = Cursor(at, g_one.s.debug.size);
        const std::uint32_t start = at;
        std::uint32_t length = e.U32();
        // A length of 0 counts as the 4 bytes of the length word itself, so the loop always moves
        // forward.
        if (length == 0) length = 4;
        if (length < 4) LOAD_ErrWrongItem();
        // Added in 64 bits, so that a huge length can't wrap round and pass the test.
        if (static_cast<std::uint64_t>(start) + length > g_one.s.debug.size) LOAD_ErrWrongItem();
        at = start + length;
        if (length < 8) continue;
        Dw2Cursor body = Cursor(start + 4, at);
        const std::uint32_t memberTag = body.U16();
        const std::uint32_t memberKey = (start - g_one.unitBase) / 8;
        if (memberTag == DW1_TAG_member || memberTag == DW1_TAG_inheritance) {
            Attr m;
            // This preset is what remains when the entry has no access attribute: private for base
            // classes and for members from C++ on, nothing for C members.
            m.access = memberTag == DW1_TAG_inheritance || !cLanguage ? 0x02 : 0;
            ReadAttributes(body, m);
            HllMember r{};
            r.type = m.type;
            r.attributes = m.access;
            // The offset is in bytes and the member record counts bits. A bit field at byte 4 with
            // bit offset 3 ends up at bit 35.
            r.bitOffset = (m.hasLocation ? m.location.value : 0) * 8;
            if (memberTag == DW1_TAG_inheritance) {
                r.name = "";
                // Base classes are put in front of the data members, in their own order, wherever
                // they appear among the entries.
                members.insert(members.begin() + static_cast<std::ptrdiff_t>(bases++), r);
                record->typeFlags |= 0x10;
                continue;
            }
            // A member without a location is kept only if it has a linkage name, as a static
            // member does.
            if (!m.hasName || (!m.hasLocation && m.linkage.empty())) continue;
            if (m.bitSize) {
                r.bitOffset += m.bitOffset;
                r.bitSize = static_cast<std::int8_t>(m.bitSize);
            }
            if (!m.linkage.empty()) r.attributes |= 0x28, record->typeFlags |= 0x10;
            r.name = Copy(m.name);
            r.nameLength = static_cast<std::uint16_t>(m.name.size());
            members.push_back(r);
        } else if (memberTag == DW1_TAG_global_subroutine) {
            Attr m;
            ReadAttributes(body, m);  // a method: kept out of the member list
        } else {
            // The nested entry may be an aggregate that reads its own members and moves the offset
            // past them. Taking that offset over keeps those members out of this list.
            g_one.offset = at;
            ReadEntry(memberTag, body, memberKey, at);
            if (g_one.offset > at) at = g_one.offset;
        }
    }
    // The step loop goes on from here, so the members read above are not met a second time.
    g_one.offset = std::max(at, entryEnd);
    auto* list = static_cast<HllMember*>(DBG_Alloc(sizeof(HllMember) * (members.size() + 1)));
    for (std::size_t i = 0; i < members.size(); ++i) list[i] = members[i];
    record->kindData = list;
    record->count = static_cast<std::uint32_t>(members.size());
}

// Gathers the attributes and hands the entry to its reader. Simple types only fill the template
// and are registered after the switch; the other cases return early.
void ReadEntry(std::uint32_t tag, Dw2Cursor& c, std::uint32_t key, std::uint32_t entryEnd) {
    // Aggregates read their members here: a nesting limit keeps a damaged file from exhausting
    // the stack.
    static int nesting = 0;
    const DwarfNesting nest(nesting);
    Attr a;
    ReadAttributes(c, a);
    HllType t{};
    switch (tag) {
        case DW1_TAG_compile_unit: CompileUnit(a, entryEnd); return;
        case DW1_TAG_global_subroutine: case DW1_TAG_subroutine: Function(a); return;
        case DW1_TAG_formal_parameter: case DW1_TAG_local_variable: case DW1_TAG_global_variable:
            Variable(a, tag);
            return;
        case DW1_TAG_label: Label(a); return;
        case DW1_TAG_lexical_block: case DW1_TAG_inlined_subroutine: Block(a); return;
        // Members are consumed by Aggregate, so one that arrives here stands outside an aggregate
        // and is refused.
        case DW1_TAG_member: LOAD_ErrWrongItem();
        case DW1_TAG_array_type: ArrayType(a, key); return;
        case DW1_TAG_class_type: case DW1_TAG_structure_type: case DW1_TAG_union_type:
            Aggregate(a, tag, key, entryEnd);
            return;
        case DW1_TAG_enumeration_type: Enumeration(a, key); return;
        case DW1_TAG_pointer_type: case DW1_TAG_reference_type:
            t.typeKind = tag == DW1_TAG_pointer_type ? HK_POINTER : HK_REFERENCE;
            // A missing type stands for void, as in a plain void pointer; function types and
            // typedefs below follow the same rule.
            t.kindData = a.type ? a.type : D().voidType;
            t.size = D().pointerSize;
            break;
        case DW1_TAG_subroutine_type:
            t.typeKind = HK_FUNCTION;
            t.kindData = a.type ? a.type : D().voidType;
            // Jumps over the parameter entries of the function type, which would otherwise be read
            // as variables. Only a sibling further on is followed, so the offset can't move
            // backwards and loop.
            if (a.sibling != 0xFFFFFFFFu && a.sibling > g_one.offset) g_one.offset = std::min(a.sibling, g_one.s.debug.size);
            break;
        case DW1_TAG_typedef:
            t.typeKind = HK_TYPEDEF;
            t.typeFlags = 0x06;
            t.kindData = a.type ? a.type : D().voidType;
            break;
        case DW1_TAG_ptr_to_member_type:
            t.typeKind = a.type && a.type->typeKind == HK_FUNCTION ? HK_METHODPTR : HK_MEMBERPTR;
            t.kindData = a.type;
            t.size = D().pointerSize;
            break;
        case DW1_TAG_set_type:
            t.typeKind = HK_SET;
            t.kindData = a.type;
            t.size = a.byteSize;
            if (a.hasName) t.typeFlags = 0x04;
            break;
        // Unknown tags are ignored by themselves. The offset is already behind the entry, so
        // entries nested in it are read as if they followed it.
        default: return;
    }
    DW2_RegisterType(key, t, a.name.c_str(), static_cast<int>(a.name.size()));
}

}  // namespace

void DW1_Start(const Dw1Sections& sections, SymbolModule* global) {
    Dw2State& d = D();
    // The shared state is reset only when no pass has it open, so what an open one has gathered is
    // kept.
    if (!d.open) {
        DW2_Cleanup();
        d.global = global;
        d.open = true;
    }
    g_one = Dw1State{};
    g_one.s = sections;
    d.s.info.size = sections.debug.size;  // the size of the type map in global-types mode
    DW2_BeginPass();
    // The bottom level spans the whole section with the global module as its scope, and parents
    // the units.
    g_one.levels.push_back(Dw1Level{global, nullptr, sections.debug.size, 0});
    d.function = nullptr;
}

// Reads entries until the time budget is used up. It returns 1 to be called again and 0 once the
// section is finished and the last unit's types are committed.
int DW1_ReadDebugStep() {
    Dw2State& d = D();
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    const std::uint32_t size = g_one.s.debug.size;
    for (;;) {
        if (g_one.offset >= Top().end) {
            // The time is checked only where a level ends, so a step may overrun its budget. The
            // signed difference survives a wrap of the tick counter: at 0xFFFFFFF0 with a deadline
            // of 5 it is -21, so time is left.
            if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return 1;
            if (g_one.levels.size() == 1) {
                if (g_one.offset >= size) {
                    DBG_CommitUnitTypes();
                    return 0;
                }
                LOAD_ErrWrongItem();
            }
            g_one.levels.pop_back();
            // Closing a level makes the function of the enclosing level current again. The loop
            // then tests that level too, since several may end at the same offset.
            d.function = Top().function;
            continue;
        }
        const std::uint32_t start = g_one.offset;
        Dw2Cursor c = Cursor(start, size);
        std::uint32_t length = c.U32();
        if (length == 0) length = 4;
        if (length < 4 || static_cast<std::uint64_t>(start) + length > size) LOAD_ErrWrongItem();
        const std::uint32_t end = start + length;
        // Set before the entry is read, because Function and Block fall back on it as their end
        // and Aggregate and function types move it further.
        g_one.offset = end;
        if (length < 8) continue;
        Dw2Cursor body = Cursor(start + 4, end);
        std::uint32_t tag = body.U16();
        // A tag of 0 is filler: the tag is formed again one byte further on.
        for (int skipped = 0; tag == 0 && body.Left(); ++skipped) {
            if (skipped >= 16) LOAD_ErrWrongItem();
            tag = (tag << 8 | body.U8()) & 0xFFFF;
        }
        if (tag == 0) continue;
        // The key has to be formed the same way as in Referenced and Aggregate, or references
        // would miss the type.
        ReadEntry(tag, body, (start - g_one.unitBase) / 8, end);
    }
}

void DW1_StartLines() {
    SymbolProgram* p = SYM_CurrentProgram();
    // Without a program the position is null, and the line steps finish at once.
    g_one.lineModule = p ? static_cast<SymbolItem*>(p->lists[SYM_LIST_MODULES].head) : nullptr;
}

namespace {

// Rows {line, position, address delta} of a line table; a row of line 0 ends the record made
// before it (with source information every such row, else only one at a non-zero address).
void ReadRows(Dw2Cursor& c, std::uint32_t count, std::uint32_t base, const SourceRecord* source, bool everyZeroEnds) {
    LineRecord* last = nullptr;
    for (std::uint32_t k = 0; k < count; ++k) {
        const auto line = static_cast<std::int32_t>(c.U32());
        c.U16();  // position in the line
        const std::uint32_t address = base + c.U32();
        if (line == 0 && (everyZeroEnds || address != 0)) {
            // The end is inclusive, so the record stops one byte before the address of the closing
            // row.
            if (last) last->end = address - 1;
            continue;
        }
        last = SYM_AppendLine(source, address, line, line);
    }
}

// The line table at an address of .line: a cursor behind its header {length, base address}.
Dw2Cursor LineTableAt(std::uint32_t address, std::uint32_t* length, std::uint32_t* base) {
    const Dw2Section& line = g_one.s.line;
    const std::uint32_t offset = address - line.address;
    // An address below the section wraps to a large offset, so the one comparison refuses both
    // directions.
    if (offset >= line.size) LOAD_ErrWrongItem();
    Dw2Cursor c{line.data + offset, line.data + line.size, g_one.s.bigEndian};
    *length = c.U32();
    *base = c.U32();
    // The length includes the 8 bytes of the header, and the callers subtract them.
    if (*length < 8) LOAD_ErrWrongItem();
    return c;
}

// The source record of a file named by .debug_sfnames: the module's own when the file-name part
// is the module's name, else one of the program with that path, else a new one.
SourceRecord* SourceOfFile(SymbolModule* m, const std::string& compDir, const std::string& name) {
    char path[SYM_SOURCE_PATH_SIZE];
    SYM_NormalizeSourcePath(path, FullPath(compDir, name).substr(0, SYM_SOURCE_PATH_SIZE - 1).c_str());
    char part[SYM_SOURCE_PATH_SIZE];
    SYM_FileNamePart(part, path);
    // Compares only the file-name part, so the module's own record is used even if the directories
    // differ.
    if (m->source && m->nameLength == std::strlen(part) && std::memcmp(m->name, part, m->nameLength) == 0) return m->source;
    SymbolProgram* p = SYM_CurrentProgram();
    // Paths are compared in normalised form, which is also how AddSource stores them, so a file
    // added for one element is found again for the next.
    for (auto* s = static_cast<SourceRecord*>(p->lists[SYM_LIST_SOURCES].head); s; s = static_cast<SourceRecord*>(s->next))
        if (std::strcmp(s->path, path) == 0) return s;
    return AddSource(m, compDir, name);
}

// A text of .debug_sfnames at a byte offset.
std::string SourceFileName(std::uint32_t offset) {
    const Dw2Section& names = g_one.s.sfnames;
    if (offset >= names.size) LOAD_ErrWrongItem();
    const char* text = reinterpret_cast<const char*>(names.data + offset);
    // The search stops at the end of the section, so a name without its zero is refused rather
    // than read past the data.
    const void* zero = std::memchr(text, 0, names.size - offset);
    if (!zero) LOAD_ErrWrongItem();
    return std::string(text, static_cast<std::size_t>(static_cast<const char*>(zero) - text));
}

// A unit's table split by its .debug_srcinfo entry: {line-table base, .debug_sfnames base, three
// words}, then elements {offset in the table, offset of the file name} up to an offset of -1; each
// element's rows run up to the next element's offset or the table's end.
void ReadSrcInfoLines(SymbolModule* m, const Dw2Module& x, std::uint32_t entryAddress) {
    const Dw2Section& info = g_one.s.srcinfo;
    const std::uint32_t at = entryAddress - info.address;
    if (at >= info.size) LOAD_ErrWrongItem();
    Dw2Cursor e{info.data + at, info.data + info.size, g_one.s.bigEndian};
    const std::uint32_t tableAddress = e.U32();
    const std::uint32_t namesBase = e.U32() - g_one.s.sfnames.address;
    e.Skip(12);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;
    for (;;) {
        const std::uint32_t offset = e.U32();
        if (offset == 0xFFFFFFFFu) break;
        parts.emplace_back(offset, e.U32());
    }
    std::uint32_t length, base;
    Dw2Cursor table = LineTableAt(tableAddress, &length, &base);
    // Element offsets count from the start of the table, so the 8 header bytes are taken back.
    const std::uint8_t* tableStart = table.p - 8;
    // The row cursors below are built from the table length, which therefore has to fit into what
    // is left of the section.
    if (length > static_cast<std::uint32_t>(table.end - tableStart)) LOAD_ErrWrongItem();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // An element that points into the header is moved to the first row. With a length of 68
        // and elements at 8 and 38, each of the two covers 30 bytes, which is 3 rows.
        const std::uint32_t from = std::max<std::uint32_t>(parts[i].first, 8);
        const std::uint32_t to = std::min(i + 1 < parts.size() ? parts[i + 1].first : length, length);
        // Empty elements and elements whose successor lies before them yield no rows.
        if (from >= to) continue;
        const SourceRecord* source = SourceOfFile(m, x.compDir, SourceFileName(namesBase + parts[i].second));
        Dw2Cursor rows{tableStart + from, tableStart + to, g_one.s.bigEndian};
        ReadRows(rows, (to - from) / 10, base, source, true);
    }
}

int ReadLines(bool withSrcInfo) {
    Dw2State& d = D();
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    while (g_one.lineModule) {
        // Checked before the module is taken, so the next step resumes with this one. A table that
        // has been started is read to its end.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return 1;
        auto* m = static_cast<SymbolModule*>(g_one.lineModule);
        // Advanced before the module is examined, so that skipping it with continue can't repeat
        // it.
        g_one.lineModule = m->next;
        auto it = d.modules.find(m);
        // The module list may also hold modules of another reader, so only those recorded as DWARF
        // 1 with a source, code and a line table go on.
        if (it == d.modules.end() || !it->second.dwarf1 || !m->source || it->second.noCode ||
            it->second.lineOffset == 0xFFFFFFFFu)
            continue;
        auto entry = g_one.srcinfo.find(m);
        if (withSrcInfo && entry != g_one.srcinfo.end()) {
            ReadSrcInfoLines(m, it->second, entry->second);
            continue;
        }
        std::uint32_t length, base;
        Dw2Cursor c = LineTableAt(it->second.lineOffset, &length, &base);
        // The header is taken off before the rows are counted: a length of 38 gives 3 rows, which
        // go to the module's own source.
        ReadRows(c, (length - 8) / 10, base, m->source, false);
    }
    return 0;
}

}  // namespace

// Gives whole tables to the module's source even where a unit has a source information entry.
// DW1_StartLines has to run before the first step.
int DW1_ReadLineStep() { return ReadLines(false); }

int DW1_ReadLineSrcInfoStep() { return ReadLines(true); }
