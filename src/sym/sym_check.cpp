// The maintenance commands over the whole database: sYmbol.CHECK (an integrity scan of every
// table), sYmbol.MEMory (the memory each table takes), sYmbol.CLEANUP and sYmbol.SHARESRC.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/timing.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// Scans the symbol tables for inconsistent records, estimates their memory, and runs the type,
// module and source clean-ups. CheckCommand resets the shared counters, then walks statics,
// locals, modules and the remaining tables; the checks report through Finding, which prints a line
// and counts it for the closing summary. Types are followed recursively from the symbols that use
// them, up to this depth. Types can refer back to themselves, as a structure with a pointer to its
// own kind does, and no visited types are remembered, so the limit is what ends the recursion.
constexpr int kMaxTypeDepth = 5;

// Filled by Finding and reset at the start of each check, so the summary covers one run.
struct CheckState {
    int errors = 0, warnings = 0;
} g_check;

void Print(const std::string& line) { AREA_PrintText(0, line.c_str()); }

// Prints, for example, "ERROR: inverse range: foo", with "/second" added when a related symbol is
// given. Names are taken by their length and a null one prints as empty.
void Finding(bool error, const char* text, const char* name, int length, const char* second = nullptr, int secondLength = 0) {
    ++(error ? g_check.errors : g_check.warnings);
    std::string line = std::string(error ? "ERROR: " : "WARNING: ") + text + ": " + std::string(name ? name : "", name ? static_cast<std::size_t>(length) : 0);
    if (second) line += "/" + std::string(second, static_cast<std::size_t>(secondLength));
    Print(line);
}

// A character outside 32..126 warns; a name that does not end at its length is cut there.
void CheckName(const char* name, std::uint16_t length) {
    if (!name) return;
    bool illegal = false;
    // Where char is signed, bytes from 128 up are negative and fall under the first comparison;
    // elsewhere the second one catches them. The name is reported once, however many such
    // characters it has.
    for (std::uint16_t i = 0; i < length && name[i]; ++i) illegal = illegal || name[i] < 32 || name[i] > 126;
    if (illegal) Finding(false, "symbol contains illegal chars", name, length);
    if (std::strlen(name) > length) {
        Finding(true, "symbol name too long", name, length);
        // This writes into the database, so a second check no longer reports the same name. A name
        // shorter than its length is left as it is.
        const_cast<char*>(name)[length] = 0;
    }
}
void CheckName(const SymbolItem* item) { CheckName(item->name, item->nameLength); }

// True if the end lies more than one below the start: 0x200 to 0x1FF passes as an empty range,
// 0x200 to 0x1FE does not. An end of 0 or 0xFFFFFFFF and a start of 0xFFFFFFFF are exempt; the
// builder uses such values for ranges not yet set, and end + 1 would wrap for the largest end.
bool InverseRange(std::uint32_t start, std::uint32_t end) { return end + 1 < start && end != 0xFFFFFFFFu && end != 0 && start != 0xFFFFFFFFu; }

void CheckType(const HllType* t, const char* owner, int ownerLength, int depth);

// Null is allowed here; where a missing type is an error, the caller reports it itself.
void CheckSub(const HllType* sub, const char* owner, int ownerLength, int depth) {
    if (sub) CheckType(sub, owner, ownerLength, depth + 1);
}

// Findings carry the owner's name, which is the symbol or type the scan started from and not the
// nested type. A type reached from several symbols is therefore reported once for each path to it.
void CheckType(const HllType* t, const char* owner, int ownerLength, int depth) {
    if (!t || depth > kMaxTypeDepth) return;
    CheckName(t->name, t->nameLength);
    const int k = t->typeKind;
    switch (k) {
        case HK_POINTER:
        case HK_FUNCTION:
        case HK_REFERENCE: CheckSub(static_cast<const HllType*>(t->kindData), owner, ownerLength, depth); return;
        case HK_ARRAY:
        case HK_PACKED:
            // Bounds may be missing; then there is nothing to follow.
            if (const auto* b = static_cast<const HllArrayBounds*>(t->kindData)) {
                CheckSub(b->element, owner, ownerLength, depth);
                CheckSub(b->index, owner, ownerLength, depth);
            }
            return;
        case HK_STRUCT:
        case HK_UNION: {
            // An incomplete type is handed to the hook first, so that its members, class header
            // and count are read after the call.
            if ((t->typeFlags & 0x10) && SYM_Hooks().completeType) SYM_Hooks().completeType(const_cast<HllType*>(t));
            const auto* m = static_cast<const HllMember*>(t->kindData);
            const HllClassHeader* h = SYM_ClassHeader(t);
            // The base classes are the first entries of the member array, so an index below this
            // number means a base. Without a class header all entries are plain members.
            const std::uint32_t bases = h ? h->baseCount : 0;
            for (std::uint32_t i = 0; m && i < t->count; ++i) {
                CheckName(m[i].name, m[i].nameLength);
                // A static member has no place inside the structure, so neither its type nor its
                // offset is tested.
                const bool isStatic = (m[i].attributes & 0x08) != 0;
                if (i < bases) {
                    if (!m[i].type) Finding(true, "baseclass without type", owner, ownerLength);
                    else if (!(m[i].attributes & 0x04) && m[i].bitOffset > 8 * t->size)
                        Finding(true, "baseclass outside class", owner, ownerLength);
                } else if (!isStatic) {
                    if (!m[i].type) Finding(true, "structure member without type", owner, ownerLength);
                    else if (m[i].bitOffset > 8 * t->size) Finding(true, "member outside structure", owner, ownerLength);
                }
                CheckSub(m[i].type, owner, ownerLength, depth);
            }
            if (h) {
                const HllType* vt = h->virtualTableHolder;
                // The member number counts from 0, so it must be below the holder's count: with 3
                // members, number 3 is already outside.
                if (vt && (vt->typeKind != HK_STRUCT || static_cast<std::int32_t>(vt->count) <= h->virtualTableMember))
                    Finding(true, "vindex outside structure", owner, ownerLength);
                if (t->count < bases) Finding(true, "baseclasses outside structure", owner, ownerLength);
                for (std::uint16_t i = 0; h->methods && i < h->methodCount; ++i) {
                    CheckName(h->methods[i].name, h->methods[i].nameLength);
                    CheckName(h->methods[i].linkageName, h->methods[i].linkageLength);
                    CheckSub(h->methods[i].type, owner, ownerLength, depth);
                }
            }
            return;
        }
        case HK_ENUM:
            // Only the low 16 bits of the count give the number of constants; TypeBytes masks it
            // the same way.
            if (const auto* c = static_cast<const HllEnumConstant*>(t->kindData))
                for (std::uint32_t i = 0; i < (t->count & 0xFFFF); ++i) CheckName(c[i].name, c[i].nameLength);
            return;
        default:
            // Kinds that reach this point and are not listed pass without a look at their data.
            if (k == HK_UNUSED5 || k == HK_UNUSED10 || k == HK_EXTRACT || k == HK_RANGEVALUE || k == HK_STRING || (k > HK_BIT && k != HK_BITFIELD))
                Finding(true, "illegal item in type table", owner, ownerLength);
            return;
    }
}

// The item is read as a SymbolTyped, so the caller must have tested its kind first.
void CheckTyped(const SymbolItem* item) {
    CheckType(static_cast<const SymbolTyped*>(item)->type, item->name, item->nameLength, 0);
}

// Calls `each` with every entry of one index and refreshes the display once at the end, which
// keeps the window current between tables.
template <class Each>
void ForIndex(SymIndexKind kind, Each each) {
    const SymIndex& ix = SYM_GetIndex(kind);
    for (std::uint32_t i = 0; i < ix.count; ++i) each(ix.items[i]);
    HOST_RefreshDisplay();
}

void CheckStatics() {
    ForIndex(SYM_IX_STATICS, [](void* p) {
        auto* s = static_cast<SymbolItem*>(p);
        CheckName(s);
        if (InverseRange(s->start, s->end)) Finding(true, "inverse range", s->name, s->nameLength);
        // A label may be a bare SymbolItem without a type field, as SYM_AddStatic makes it, so its
        // type is not touched.
        if (s->kind == SYM_KIND_FUNCTION || s->kind == SYM_KIND_VARIABLE) CheckTyped(s);
        else if (s->kind != SYM_KIND_LABEL) Finding(true, "illegal item in symbol table", s->name, s->nameLength);
    });
    // Names are not checked in this pass, only range, kind and type.
    ForIndex(SYM_IX_FUNCTIONS, [](void* p) {
        auto* f = static_cast<SymbolItem*>(p);
        if (InverseRange(f->start, f->end)) Finding(true, "inverse range", f->name, f->nameLength);
        if (f->kind != SYM_KIND_FUNCTION) Finding(true, "illegal item in function table", f->name, f->nameLength);
        else CheckTyped(f);
    });
}

void CheckLocals() {
    for (const SymbolItem* l = SYM_FirstLocal(); l; l = l->next) {
        CheckName(l);
        if (l->kind == SYM_KIND_BLOCK) {
            // Blocks are created without a name, so the finding shows the parent's name instead,
            // and it is only a warning.
            if (l->end != 0 && l->start != 0xFFFFFFFFu && l->end + 1 < l->start) {
                const SymbolItem* parent = l->parent;
                Finding(false, "inverse range", parent ? parent->name : "", parent ? parent->nameLength : 0);
            }
        } else if (l->kind == SYM_KIND_VARIABLE) {
            const SymbolItem* parent = l->parent;
            // Variables of this class must hang directly below a module; other variables need a
            // block or a function as parent.
            if (l->itemClass == 0x12) {
                if (!parent || parent->kind != SYM_KIND_MODULE) Finding(true, "register father not module", l->name, l->nameLength);
            } else if (!parent || (parent->kind != SYM_KIND_BLOCK && parent->kind != SYM_KIND_FUNCTION)) {
                Finding(true, "local father not block", l->name, l->nameLength);
            } else if ((l->itemClass & SYM_CLASS_FRAME) && !(l->itemClass & SYM_CLASS_STATIC) && l->location >= 256 &&
                       l->location < 0x10000000u) {
                Finding(false, "invalid frame register", l->name, l->nameLength);
            }
            CheckTyped(l);
        } else {
            Finding(true, "illegal item in local symbol table", l->name, l->nameLength);
        }
    }
    HOST_RefreshDisplay();
}

void CheckModules() {
    ForIndex(SYM_IX_MODULES, [](void* p) {
        auto* m = static_cast<SymbolItem*>(p);
        CheckName(m);
        // Stricter than InverseRange: an end of 0 is excused only together with a start of
        // 0xFFFFFFFF, the empty range SYM_AddGlobalModule sets. A module from 0x100 to 0 is
        // reported.
        if (m->end + 1 < m->start && m->end != 0xFFFFFFFFu && !(m->end == 0 && m->start == 0xFFFFFFFFu))
            Finding(true, "inverse range", m->name, m->nameLength);
        if (m->kind != SYM_KIND_MODULE && m->kind != SYM_KIND_INC_MODULE) {
            Finding(true, "illegal item in module table", m->name, m->nameLength);
        } else if (!m->parent || m->parent->kind != SYM_KIND_PROGRAM) {
            // The parent may be null here, and then the second name is printed empty.
            const SymbolItem* f = m->parent;
            Finding(true, "module father not program", m->name, m->nameLength, f ? f->name : "", f ? f->nameLength : 0);
        }
    });
}

void CheckTables() {
    ForIndex(SYM_IX_TYPES, [](void* p) {
        auto* t = static_cast<HllType*>(p);
        // Each type starts again at depth 0 under its own name, so types too deep to be reached
        // from a symbol are still scanned here.
        CheckType(t, t->name, t->nameLength, 0);
    });
    ForIndex(SYM_IX_MACROS, [](void* p) {
        auto* m = static_cast<MacroRecord*>(p);
        CheckName(m->name, m->nameLength);
    });
    ForIndex(SYM_IX_SOURCES, [](void* p) {
        auto* s = static_cast<SymbolItem*>(p);
        CheckName(s);
        // Loaders give a source the kind of the module it is the text of, or none.
        const SymbolItem* f = s->parent;
        if (s->kind != 0 && s->kind != SYM_KIND_MODULE && s->kind != SYM_KIND_INC_MODULE)
            Finding(true, "illegal item in source table", s->name, s->nameLength);
        else if (!f) Finding(true, "source has no parent", s->name, s->nameLength);
        else if (f->kind != SYM_KIND_MODULE && f->kind != SYM_KIND_INC_MODULE && f->kind != 0)
            Finding(true, "source father not module or source", s->name, s->nameLength, f->name, f->nameLength);
    });
    ForIndex(SYM_IX_LINES, [](void* p) {
        auto* l = static_cast<LineRecord*>(p);
        // A line names its source by the id the source table gave it: a named one is a source.
        if (!l->sourceId || !SYM_LineSource(l)) Finding(true, "line number without source", "", 0);
        // A line has no name, so fixed text stands in its place; 11 is the length of that text.
        if (l->end + 1 < l->start && l->end != 0xFFFFFFFFu) Finding(true, "inverse range", "line number", 11);
    });
    ForIndex(SYM_IX_SECTIONS, [](void* p) {
        auto* s = static_cast<SymbolItem*>(p);
        CheckName(s);
    });
}

int CheckCommand(CommandValue) {
    CBF_EndOfArguments();
    // In the syntax check the command ends here, after its arguments were tested, and no table is
    // read.
    if (!CBF_ExecuteMode()) return 1;
    g_check = CheckState{};
    CheckStatics();
    CheckLocals();
    CheckModules();
    CheckTables();
    char summary[80];
    std::snprintf(summary, sizeof summary, "Scan complete, %d error(s), %d warning(s)", g_check.errors, g_check.warnings);
    WIN_PrintStatus(summary);
    return 1;
}

// ---- Memory estimates -----------------------------------------------------------------------------

std::size_t TypeBytes(const HllType* t) {
    std::size_t n = t->nameLength + 35u;
    switch (t->typeKind) {
        case HK_ARRAY: return n + 16;
        case HK_RANGE: return n + 12;
        case HK_PACKED: return n + 28;
        case HK_ENUM: {
            const auto* c = static_cast<const HllEnumConstant*>(t->kindData);
            for (std::uint32_t i = 0; c && i < (t->count & 0xFFFF); ++i) n += 16 + c[i].nameLength + 7u;
            return n;
        }
        case HK_STRUCT:
        case HK_UNION: {
            const auto* m = static_cast<const HllMember*>(t->kindData);
            for (std::uint32_t i = 0; m && i < t->count; ++i) n += 16 + m[i].nameLength + 7u;
            if (const HllClassHeader* h = SYM_ClassHeader(t)) {
                n += 16u * h->countWord + 16;
                for (std::uint16_t i = 0; h->methods && i < h->methodCount; ++i)
                    n += 24 + h->methods[i].nameLength + h->methods[i].linkageLength + 14u;
            }
            return n;
        }
        default: return n;
    }
}

// A variable with a name of 5 characters that is in neither a frame nor a register gives 5 + 11 +
// 32 = 48 bytes.
std::size_t StaticBytes(const SymbolItem* s) {
    std::size_t n = s->nameLength + 11u;
    if (s->kind == SYM_KIND_MODULE || s->kind == SYM_KIND_INC_MODULE) return n + 36;
    if (s->kind == SYM_KIND_VARIABLE && !(s->itemClass & (SYM_CLASS_FRAME | SYM_CLASS_REGISTER))) return n + 32;
    if (s->kind == SYM_KIND_VARIABLE || s->kind == SYM_KIND_FUNCTION) return n + 40;
    return n + 28;
}

int MemoryCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    std::size_t statics = 0, locals = 0, modules = 0, types = 0, macros = 0, sources = 0, sections = 0;
    ForIndex(SYM_IX_STATICS, [&](void* p) { statics += StaticBytes(static_cast<SymbolItem*>(p)); });
    for (const SymbolItem* l = SYM_FirstLocal(); l; l = l->next)
        locals += l->nameLength + 11u + (l->kind == SYM_KIND_BLOCK ? 32 : l->kind == SYM_KIND_VARIABLE ? 40 : 28);
    // The same sum StaticBytes makes for a module: 11 + 36 = 47 bytes besides the name.
    ForIndex(SYM_IX_MODULES, [&](void* p) { modules += static_cast<SymbolItem*>(p)->nameLength + 47u; });
    ForIndex(SYM_IX_TYPES, [&](void* p) { types += TypeBytes(static_cast<HllType*>(p)); });
    ForIndex(SYM_IX_MACROS, [&](void* p) {
        auto* m = static_cast<MacroRecord*>(p);
        macros += m->nameLength + m->valueLength + 34u;
    });
    ForIndex(SYM_IX_SOURCES, [&](void* p) {
        auto* s = static_cast<SourceRecord*>(p);
        // The line array counts only for a source that has one.
        sources += s->nameLength + 319u + (s->lines ? 4u * s->lineArrayCount + 4 : 0);
    });
    ForIndex(SYM_IX_SECTIONS, [&](void* p) { sections += static_cast<SymbolItem*>(p)->nameLength + 51u; });
    // Line records come in two layouts, chosen by the line mode, so one size holds for the whole
    // table.
    const std::size_t lineSize = SYM_LineMode() ? 40 : 32;
    const struct {
        const char* label;
        std::size_t bytes;
    } rows[] = {
        {"  statics:", statics},
        {"functions:", 76u * SYM_GetIndex(SYM_IX_FUNCTIONS).count},
        {"   locals:", locals},
        {"  modules:", modules},
        {"    types:", types},
        {"   macros:", macros},
        {"  sources:", sources},
        {"    lines:", lineSize * SYM_GetIndex(SYM_IX_LINES).count},
        {"   stacks:", 20u * SYM_GetIndex(SYM_IX_STACKS).count},
        {"attribute:", 20u * SYM_GetIndex(SYM_IX_FRAMEOFFSETS).count},
        {"     maps:", 24u * SYM_GetIndex(SYM_IX_RANGES).count},
        {" sections:", sections},
    };
    for (const auto& r : rows) {
        char line[64];
        // Rounded up to whole KB: 0 bytes stay 0, 1 to 1024 bytes show 1, and 1025 show 2.
        std::snprintf(line, sizeof line, "%s%10zuKB", r.label, (r.bytes + 1023) / 1024);
        Print(line);
    }
    return 1;
}

int CleanupCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    SYM_CleanupTypes();
    SYM_CleanupModules();
    // The caches are dropped after both clean-ups, so that no result cached before or during them
    // is used afterwards.
    SYM_InvalidateCaches();
    return 1;
}

int ShareSourcesCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_ShareSources();
    return 1;
}

}  // namespace

// The row of zeros closes the table, so new commands go above it.
CommandEntry SYM_CheckCommands[] = {
    {CMD_SUBCOMMAND, "CHECK", nullptr, "  CHECK  ", 0, CheckCommand, "emu:y.check"},
    {CMD_SUBCOMMAND, "MEM", "MEMORY", " MEMory  ", 0, MemoryCommand, "emu:y.mem"},
    {CMD_SUBCOMMAND, "CLEANUP", nullptr, " CLEANUP ", 0, CleanupCommand, "emu:y.cleanup"},
    {CMD_SUBCOMMAND, "SHARESRC", nullptr, "SHARESRC ", 0, ShareSourcesCommand, "emu:y.sharesrc"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
