// Symbols made by hand (sYmbol.CREATE, sYmbol.NEW, the line assembler, Data.TAG): an edit on a
// program of user-defined symbols, indexed when it is finished; and the extension of a loaded
// program by the lines of an assembler listing.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "sym/sym_internal.h"

// --- User-defined symbols ----------------------------------------------------------------------

namespace {

// A start of 0xFFFFFFFF and an end of 0 count as not set yet, so the first item sets both limits;
// later items can only push them outward.
void Widen(SymbolProgram* p, std::uint32_t start, std::uint32_t end) {
    if (p->start == 0xFFFFFFFFu || start < p->start) p->start = start;
    if (end > p->end || p->end == 0) p->end = end;
}


// Runs the edit step under a recovery point: an error resets the whole database and goes on.
template <class F>
void UnderLoadRecovery(F f) {
    if (!CBF_RunCatching(f)) {
        // The key is read before the reset and raised again after it, so the command still fails
        // with its own error although the database has been reset in between.
        const char* key = CBF_LastRaisedKey();
        SYM_Reset();
        CBF_RaiseError(key);
    }
}

// Only programs whose format is "(none)" qualify, so a loaded program with the same name is passed
// over. The comparison is case-sensitive and uses the stored name, which SYM_FindOrCreateProgram
// has stripped of its extension. Null means there is no such program.
SymbolProgram* FindUserProgram(const char* name) {
    for (int i = 0; i < SYM_ProgramCount(); ++i) {
        SymbolProgram* p = SYM_Program(i);
        if (std::strcmp(p->format, "(none)") == 0 && std::strcmp(p->nameBuffer, name) == 0) return p;
    }
    return nullptr;
}

// Lets the SYM_AddUser functions work without an explicit create: with no edit open they go into
// the program "User", otherwise into whichever program is being edited.
void EnsureEdit() {
    if (!SYM_State().editOpen) SYM_OpenUserProgram("User");
}

// The header of a hand-made global item.
void UserHeader(SymbolItem& t, std::uint8_t kind, std::uint32_t start, std::uint32_t end, std::uint32_t location,
                SymbolItem* parent) {
    t.kind = kind;
    t.itemClass = 0x41;
    t.start = start;
    t.end = end;
    t.location = location;
    t.parent = parent;
}

}  // namespace

// A new program is made even when one of that name exists. The old one is only noted in
// editReplace and stays indexed until SYM_FinishUserSymbols deletes it.
void SYM_FindOrCreateProgram(const char* name) {
    UnderLoadRecovery([&] {
        SymState& s = SYM_State();
        char base[256];
        SYM_FileNamePart(base, name);
        char* dot = std::strrchr(base, '.');
        // Only the last extension is cut: "tags.v2.sym" becomes "tags.v2". A name whose only dot
        // comes first, such as ".tags", is kept whole, as it would otherwise become empty.
        if (dot && dot != base) *dot = 0;
        // This search must come before the new program gets its name, or it could find the new
        // program instead of the one to replace.
        s.editReplace = FindUserProgram(base);
        s.completeIndex = true;
        SYM_NewProgram();
        SymbolProgram* p = s.current;
        const std::size_t n = std::min<std::size_t>(std::strlen(base), 255);
        std::memcpy(p->nameBuffer, base, n);
        p->nameBuffer[n] = 0;
        p->nameLength = static_cast<std::uint16_t>(n);
        std::strcpy(p->origin, "(user defined symbols)");
        std::strcpy(p->format, "(none)");
        s.editModule = SYM_AddGlobalModule();
        s.editOpen = true;
        s.editReopened = false;
    });
}

// Reopens a hand-made program so that items can be added to it, or starts a new one when the name
// is unknown. Unlike SYM_FindOrCreateProgram, it keeps the items the program already has.
void SYM_OpenUserProgram(const char* name) {
    SymState& s = SYM_State();
    SymbolProgram* p = FindUserProgram(name);
    if (!p) {
        SYM_FindOrCreateProgram(name);
        return;
    }
    s.current = p;
    // The lists start again; their old items stay in the indexes (after indexing the lists are
    // chained in index order over all programs and can't be walked again).
    for (SymListIndex l : {SYM_LIST_STATICS, SYM_LIST_FUNCTIONS, SYM_LIST_MODULES, SYM_LIST_MACROS, SYM_LIST_SOURCES,
                           SYM_LIST_SECTIONS, SYM_LIST_STACKS, SYM_LIST_FRAMEOFFSETS, SYM_LIST_IMPORTS, SYM_LIST_RANGES})
        p->lists[l] = SymList{};
    s.editModule = nullptr;
    const SymIndex& mods = SYM_GetIndex(SYM_IX_MODULES);
    // With the program's own lists emptied, its module has to be found through the module index:
    // the first one whose parent is this program is taken, and a new global module is made only if
    // there is none.
    for (std::uint32_t i = 0; i < mods.count; ++i) {
        auto* m = static_cast<SymbolItem*>(mods.items[i]);
        if (m->parent == p) {
            s.editModule = static_cast<SymbolModule*>(m);
            break;
        }
    }
    if (!s.editModule) s.editModule = SYM_AddGlobalModule();
    // The arena moves to the build state and the program lets go of it, so it has one owner at a
    // time. SYM_CancelUserSymbols relies on this when it hands the arena back before freeing.
    s.buildArena = p->arena;
    p->arena = nullptr;
    s.editReplace = nullptr;
    s.editOpen = true;
    // Tells SYM_FinishUserSymbols to take redefined items out of the indexes. Nothing is set in
    // editReplace, because the program itself stays.
    s.editReopened = true;
}

void SYM_AddUserLabelRange(std::uint32_t address, std::uint32_t end, std::uint32_t accessClass, const char* name) {
    EnsureEdit();
    UnderLoadRecovery([&] {
        SymState& s = SYM_State();
        SymbolItem templ{};
        UserHeader(templ, SYM_KIND_LABEL, address, end, accessClass, s.editModule);
        SYM_AddStatic(&templ, name, static_cast<int>(std::strlen(name)));
        Widen(s.current, address, end);
    });
}

void SYM_AddUserLabel(std::uint32_t address, std::uint32_t accessClass, const char* name) {
    // Ends are inclusive, so an end one below the start marks a label that covers no bytes:
    // address 0x1000 gets the end 0xFFF.
    SYM_AddUserLabelRange(address, address - 1, accessClass, name);
}

void SYM_AddUserFunction(std::uint32_t address, std::uint32_t end, const char* name) {
    EnsureEdit();
    UnderLoadRecovery([&] {
        SymState& s = SYM_State();
        SymbolFunctionStatic templ{};
        UserHeader(templ, SYM_KIND_FUNCTION, address, end, SYM_PROGRAM_CLASS, s.editModule);
        SymbolItem* st = SYM_AddStatic(&templ, name, static_cast<int>(std::strlen(name)));
        FunctionRecord f{};
        // The function record takes over the common header of the static just added, so both
        // entries agree on name, range and parent.
        static_cast<SymbolItem&>(f) = *st;
        SYM_AddFunction(&f);
        Widen(s.current, address, end);
    });
}

void SYM_AddUserModule(std::uint32_t address, std::uint32_t end, const char* name) {
    EnsureEdit();
    UnderLoadRecovery([&] {
        SymState& s = SYM_State();
        SymbolModule templ{};
        // A module hangs directly under the program, while labels and functions hang under
        // editModule. Adding a module doesn't change editModule, so later items don't move into
        // it.
        UserHeader(templ, SYM_KIND_MODULE, address, end, SYM_PROGRAM_CLASS, s.current);
        SYM_AddModule(&templ, name, static_cast<int>(std::strlen(name)));
        Widen(s.current, address, end);
    });
}

void SYM_AddUserMacro(const char* name, const char* value) {
    EnsureEdit();
    UnderLoadRecovery([&] {
        const int n = static_cast<int>(std::strlen(name));
        const int v = static_cast<int>(std::strlen(value));
        void* nameCopy = nullptr;
        void* valueCopy = nullptr;
        // Name and value are copied with their terminators, since the macro is registered by
        // pointer and the caller's strings may not last. For "MAX", 4 bytes are copied but the
        // length passed on is 3.
        SYM_AllocCopy(&nameCopy, name, n + 1);
        SYM_AllocCopy(&valueCopy, value, v + 1);
        SYM_AddMacro(static_cast<const char*>(nameCopy), n, static_cast<const char*>(valueCopy), v);
    });
}

// Ends the edit and makes its items findable; without an open edit it does nothing. A replaced
// program is deleted only here, once the new one is complete.
void SYM_FinishUserSymbols() {
    SymState& s = SYM_State();
    if (!s.editOpen) return;
    SYM_InvalidateCaches();
    UnderLoadRecovery([&] {
        if (s.editReplace) {
            // The new program is put back as the current one after the deletion, so that the steps
            // below work on it whatever the deletion does to s.current.
            SymbolProgram* keep = s.current;
            SYM_DeleteProgram(s.editReplace);
            s.current = keep;
        }
        s.editReplace = nullptr;
        // The items the edit redefines give way to the new ones; the new lists are indexed.
        if (s.editReopened) SYM_IndexRemoveRedefined(s.current);
        SYM_BuildProgramIndexes();
    });
    SYM_FinishProgramArena();
    s.current = nullptr;
    s.editOpen = false;
    s.editReopened = false;
    s.editModule = nullptr;
}

// Drops the edited program as a whole. For a reopened program this includes the items it had
// before the edit, not just the new ones.
void SYM_CancelUserSymbols() {
    SymState& s = SYM_State();
    if (!s.editOpen) return;
    SymbolProgram* p = s.current;
    if (p && std::strcmp(p->format, "(none)") == 0) {
        // The indexes point at the program's items, so they must let go of them before the memory
        // is freed.
        SYM_IndexRemoveProgram(p);
        // During an edit the arena sits in the build state. It goes back to the program so that it
        // is freed with it, and buildArena is cleared so that nothing keeps using it.
        if (!p->arena) p->arena = s.buildArena;
        s.buildArena = nullptr;
        SYM_FreeProgram(p);
        SYM_InvalidateCaches();
    }
    s.current = nullptr;
    s.editOpen = false;
    s.editModule = nullptr;
}

void SYM_DeleteUserProgram(SymbolProgram* program) {
    // Null is accepted, so deleting by a name that isn't found does nothing.
    if (!program) return;
    SYM_DeleteProgram(program);
}

// The tagging program holds nothing but its labels: dropping it takes them out of every index.
void SYM_RemoveTagLabels(SymbolProgram* program) { SYM_DeleteUserProgram(program); }

void SYM_DeleteUserProgramByName(const char* name) {
    UnderLoadRecovery([&] { SYM_DeleteUserProgram(FindUserProgram(name)); });
}

// --- Extending an indexed program -------------------------------------------------------------

namespace {

// The position in this array is also the position in Extension::saved, and the loops run to 3:
// another list needs all of them changed.
constexpr SymListIndex kExtendedLists[] = {SYM_LIST_MODULES, SYM_LIST_SOURCES, SYM_LIST_LINES};

struct Extension {
    SymbolProgram* program = nullptr;
    SymList saved[3] = {};
    void* mark = nullptr;  // the arena's free position when the extension began
    std::size_t sources = 0;
} g_extension;

// The extension over: the program's arena is its own again and no program is being built.
void EndExtension() {
    SymState& s = SYM_State();
    g_extension.program->arena = s.buildArena;
    s.buildArena = nullptr;
    s.current = nullptr;
    // Clearing the record sets program to null, which turns a later finish or cancel into a no-op.
    g_extension = Extension{};
}

}  // namespace

void SYM_BeginProgramExtension(SymbolProgram* program) {
    SymState& s = SYM_State();
    g_extension.program = program;
    for (int i = 0; i < 3; ++i) {
        // The lists are set aside and emptied, so that during the extension they hold the added
        // items only.
        g_extension.saved[i] = program->lists[kExtendedLists[i]];
        program->lists[kExtendedLists[i]] = SymList{};
    }
    g_extension.mark = program->arena ? program->arena->free : nullptr;
    g_extension.sources = s.sources.size();
    s.current = program;
    s.buildArena = program->arena;
    program->arena = nullptr;
}

void SYM_FinishProgramExtension() {
    SymbolProgram* p = g_extension.program;
    if (!p) return;
    SYM_IndexProgramAdditions();
    // Only the counts are joined: 10 lines before and 3 added give 13.
    for (int i = 0; i < 3; ++i) p->lists[kExtendedLists[i]].count += g_extension.saved[i].count;
    EndExtension();
}

void SYM_CancelProgramExtension() {
    SymbolProgram* p = g_extension.program;
    if (!p) return;
    SymState& s = SYM_State();
    std::free(p->lineArray);
    p->lineArray = nullptr;
    p->lineArrayCapacity = 0;
    // The old lists come back before the arena is released to the mark, so the program no longer
    // refers to items in the released part.
    for (int i = 0; i < 3; ++i) p->lists[kExtendedLists[i]] = g_extension.saved[i];
    // Sources added since the beginning stand at the end of the vector, so cutting it to its
    // former size removes exactly those.
    s.sources.resize(g_extension.sources);
    if (s.buildArena && g_extension.mark) MEM_ReleaseArenaTo(&s.buildArena, g_extension.mark);
    SYM_InvalidateCaches();
    EndExtension();
}
