// The stabs reader: stab entries and their strings become modules, sources, functions, blocks,
// variables, labels and line records; the type strings go to the type parser.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/file.h"
#include "core/timing.h"
#include "hll/hll_demangle.h"
#include "hll/hll_value.h"
#include "load/dwarf/dbg_types.h"
#include "load/load.h"
#include "load/stabs/stabs.h"
#include "load/stabs/stabs_internal.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// Reads a table of 12-byte stab entries from the load file and their strings through a second
// handle, and builds program symbols from them. STABS_Open must run first; STABS_Step is then
// called until it returns 0, and each slice resumes from the state kept here. An entry is read,
// given its string and dispatched by type. Module, function and block entries push and pop a scope
// stack whose bottom is the "Global" module, and a new source-file entry closes the module before
// it. When the table is used up, closing passes settle types, aliases, function ends and line
// order.
StabsState g_st;
using Stab = StabEntry;
void DispatchEntry(const Stab& e, std::string text);

constexpr std::uint32_t kHashSlots = 10007;
constexpr std::uint32_t kMaxString = 65535;


// The signed difference keeps the test right when the tick counter wraps: with deadline 0xFFFFFFF0
// and a tick of 0x10 the difference is 0x20, so time is up. This holds while the two lie less than
// 2^31 ticks apart.
bool TimeUp(std::uint32_t deadline) { return static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0; }

// The cast on the top byte matters: a byte of 0x80 or more would otherwise be shifted into the
// sign bit of an int.
std::uint32_t Word(const std::uint8_t* p) {
    if (g_st.bigEndian) return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Layout: string offset in bytes 0-3, type in 4, desc in 6-7, value in 8-11; byte 5 is not used.
// The consumed count advances here, so entries read ahead for continuations and directories are
// counted without help from the callers.
bool ReadEntry(Stab* out) {
    std::uint8_t raw[12];
    LOAD_ReadExact(raw, sizeof raw);
    g_st.consumed += 12;
    LOAD_Options().symbolsDone += 12;
    out->stringIndex = Word(raw);
    out->type = raw[4];
    out->desc = g_st.bigEndian ? static_cast<std::uint16_t>(raw[6] << 8 | raw[7]) : static_cast<std::uint16_t>(raw[7] << 8 | raw[6]);
    out->value = Word(raw + 8);
    return true;
}

// ---- Strings ------------------------------------------------------------------------------------

// Reads the string at a table offset; an offset outside the table is a malformed entry.
std::string ReadString(std::uint32_t index, std::uint32_t limit) {
    StabsState& s = g_st;
    // The sums are 64 bits wide so that a huge index from a damaged entry can't wrap round and
    // land inside the table.
    const std::uint64_t at = static_cast<std::uint64_t>(s.stringBase) + index;
    const std::uint32_t fileSize = FILE_GetSize(s.strings);
    // A known table size counts from stringOffset, not from stringBase. With offset 0x1000 and
    // size 0x200 the end is 0x1200, so index 0x200 at base 0 is refused. The file size caps it in
    // either case.
    const std::uint64_t tableEnd = s.stringLimit ? std::min<std::uint64_t>(fileSize, s.stringOffset + static_cast<std::uint64_t>(s.stringLimit)) : fileSize;
    if (s.stringOffset + at >= tableEnd) LOAD_ErrWrongItem();
    // Strings mostly follow one another, so the seek is left out when the handle already stands at
    // the wanted one. Code that moves the handle must therefore keep nextString in step with it.
    if (index != s.nextString || at != static_cast<std::uint64_t>(s.stringBase) + s.nextString) {
        if (FILE_Seek(s.strings, static_cast<std::int64_t>(s.stringOffset + at)) != static_cast<std::int32_t>(s.stringOffset + at))
            LOAD_ErrWrongItem();
    }
    std::string text;
    std::uint64_t position = s.stringOffset + at;
    for (;;) {
        if (position >= tableEnd) LOAD_ErrWrongItem();  // no terminating zero inside the table
        const int c = FILE_ReadByte(s.strings);
        if (c < 0) {
            if (FILE_LastError()) LOAD_ErrFile();
            LOAD_ErrWrongItem();
        }
        ++position;
        if (c == 0) break;
        if (text.size() < limit) text.push_back(static_cast<char>(c));
    }
    s.nextString = index + static_cast<std::uint32_t>(text.size()) + 1;
    return text;
}

// Finds the string of an entry, allowing for string tables laid end to end (chainedStab) and for
// index 0, which may stand for "no string" or for a real string at the table's start.
std::string FetchString(const Stab& e) {
    StabsState& s = g_st;
    const StabsOptionFlags& f = STABS_Options();
    if (e.stringIndex != 0) {
        // Index 1 out of sequence means that a new table begins. With base 0 and nextString 300,
        // the base becomes 300 and the string is read at 300 + 1. Clearing nextString makes
        // ReadString seek.
        if (f.chainedStab && e.stringIndex == 1 && e.stringIndex != s.nextString) {
            // If the second entry already restarts at index 1 and no empty string was met at index
            // 0, the strings are taken as one table and chaining is switched off.
            if (s.entryNumber == 2 && !s.emptyString) STABS_Options().chainedStab = false;
            else s.stringBase += s.nextString, s.nextString = 0;
        }
        return ReadString(e.stringIndex, kMaxString);
    }
    if (s.emptyString) return "";
    const std::uint32_t saved = s.nextString;
    s.nextString = 1;  // forces the seek to the base
    std::string text = ReadString(0, kMaxString);
    // An empty string at the base is remembered, so later entries with index 0 return at once
    // without touching the file. The handle and nextString go back to where they were, and
    // sequential reading continues.
    if (text.empty()) {
        s.emptyString = true;
        s.nextString = saved;
        FILE_Seek(s.strings, static_cast<std::int64_t>(s.stringOffset) + s.stringBase + saved);
    } else {
        s.nextString = static_cast<std::uint32_t>(text.size()) + 1;
    }
    return text;
}

// Does nothing unless STABS_Open made a dump file. Entries swallowed by an earlier one are written
// with the value ffffffff, which tells them apart from entries dispatched in their own right.
void Dump(const Stab& e, const std::string& text, bool continuation) {
    StabsState& s = g_st;
    if (!s.dump) return;
    char line[64];
    std::snprintf(line, sizeof line, "%02x %08x %04x ", e.type, continuation ? 0xFFFFFFFFu : e.value, e.desc);
    FILE_Write(s.dump, line, static_cast<int>(std::strlen(line)));
    if (text.size() >= 65537) FILE_WriteLine(s.dump, "too long line");
    else FILE_WriteLine(s.dump, text.c_str());
}

// A string continued with a trailing backslash takes the strings of the following entries.
void FollowContinuation(std::string& text) {
    StabsState& s = g_st;
    while (!text.empty() && text.back() == '\\' && s.consumed < s.tableSize) {
        text.pop_back();
        Stab next;
        ReadEntry(&next);
        // One entry of a type below 0x20 (a plain symbol) may stand between the parts of a string;
        // it is passed over without being dispatched.
        if (next.type < 0x20 && s.consumed < s.tableSize) ReadEntry(&next);
        // Index 0 adds nothing here, unlike in FetchString. The loop then goes on only if the text
        // still ends in a backslash, so "ab\" followed by "cd" gives "abcd".
        std::string more = next.stringIndex ? ReadString(next.stringIndex, 61440) : std::string();
        Dump(next, more, true);
        text += more;
    }
}

// ---- Scopes and items -------------------------------------------------------------------------------

StabsScope& Top() { return g_st.scopes.back(); }
// The bottom "Global" entry doesn't count: 0 means that no module is open, and inside a function's
// outermost block the depth is 3 (module, function, block).
int Depth() { return static_cast<int>(g_st.scopes.size()) - 1; }

void Push(SymbolItem* item, int kind, SymbolItem* saved = nullptr) {
    if (Depth() >= STABS_MAX_DEPTH) LOAD_ErrWrongItem();
    g_st.scopes.push_back({item, kind, saved});
}

SymbolItem* Innermost() { return g_st.scopes.back().item; }

void CompilerBug() { LOAD_Warning("#load_compbug"); }

std::uint32_t Hooked(std::uint32_t value, int type) { return g_st.valueHook ? g_st.valueHook(value, type) : value; }

// Adds a loader label without a known extent. An end one below the start is this reader's mark for
// "no end yet"; functions, blocks and modules use it too.
void PlainSymbol(const char* name, int length, const Stab& e, std::uint32_t access) {
    StabsState& s = g_st;
    if (STABS_SkipPlainName(name, length)) return;
    SymbolTyped t{};
    t.start = e.value;
    t.end = e.value - 1;
    t.location = access;
    t.kind = SYM_KIND_LOADER_LABEL;
    // The low bit of the type is the external bit: 0x05 goes under "Global" with class 'A', while
    // 0x04 inside a module goes under that module with class 'B'.
    const bool global = (e.type & 1) || !s.module;
    t.itemClass = global ? 'A' : 'B';
    t.parent = global ? static_cast<SymbolItem*>(s.global) : s.module;
    int n = 0;
    const char* kept = STABS_KeepName(name, length, &n);
    SYM_AddStatic(&t, kept, n);
}

void NarrowAndFinishBlock(SymbolItem* block, bool outermost);

// Ends the inner blocks (kind 2) still open, innermost first. A function's outermost block has
// kind 1 and stays for EndFunction. The current function must still be set, as
// NarrowAndFinishBlock reads its bounds.
void CloseBlocksTo(std::uint32_t end) {
    while (Depth() > 0 && Top().kind == 2) {
        SymbolItem* b = Top().item;
        b->end = end;
        g_st.block = Top().savedBlock;
        g_st.scopes.pop_back();
        NarrowAndFinishBlock(b, false);
    }
}

// Closes the current function at its last address e, or leaves its end alone when e is 0. The
// outermost block is finished first, then the function scope is popped and its record added;
// without a current function nothing happens.
void EndFunction(std::uint32_t e) {
    StabsState& s = g_st;
    SymbolTyped* f = s.function;
    if (!f) return;
    // An end that doesn't lie beyond the previous one shows that the ends can't be relied on.
    // After an end of 0x1FF, previousEnd is 0x200, so an end of 0x180 sets functionSizes to 1 and
    // FixFunctionEnds works from the starts instead.
    if (s.functionSizes == 0 && e - 1 < s.previousEnd) s.functionSizes = 1;
    s.previousEnd = e + 1;
    if (e != 0 && f->end + 1 == f->start) f->end = e;
    SymbolItem* outermost = nullptr;
    if (!STABS_Options().limited) {
        // Inner blocks left open are closed at the function's end, with one warning for the whole
        // load. If the outermost block still isn't on top after that, the nesting is beyond repair
        // and the load fails.
        if (Top().kind != 1) {
            if (!s.compbugShown) CompilerBug();
            s.compbugShown = true;
            CloseBlocksTo(e);
            if (Top().kind != 1) LOAD_ErrWrongItem();
        }
        SymbolItem* block = Top().item;
        outermost = block;
        s.scopes.pop_back();
        // An outermost block that got no end is set inside the function, 4 bytes in from both
        // sides: start 0x100 and function end 0x11F give 0x104 to 0x11B. In a function too short
        // for that, the block keeps its start and runs to the function's end.
        if (block->end + 1 == block->start) {
            if (block->start + 4 <= f->end - 4) block->start += 4, block->end = f->end - 4;
            else block->end = f->end;
        }
        NarrowAndFinishBlock(block, true);
    }
    if (Top().kind != 3) LOAD_ErrWrongItem();
    s.scopes.pop_back();
    FunctionRecord r{};
    static_cast<SymbolTyped&>(r) = *f;
    r.next = nullptr;
    r.frame = s.frame;
    r.scope = outermost;
    s.frame = nullptr;
    // The symbol and its record are kept as a pair because FixFunctionEnds later has to bring both
    // ends into agreement.
    s.functions.push_back({f, SYM_AddFunction(&r)});
    s.function = nullptr;
    s.block = nullptr;
}

// The validity of the register and frame locals behind a block, their parents, and for the
// function's outermost block the parameters in front.
void NarrowAndFinishBlock(SymbolItem* block, bool outermost) {
    StabsState& s = g_st;
    if (outermost) {
        SymList& l = SYM_CurrentProgram()->lists[SYM_LIST_LOCALS];
        if (!block->next && l.tail == block && s.blockPredecessor) {
            // The trailing empty block is taken out of the locals again.
            s.blockPredecessor->next = nullptr;
            l.tail = s.blockPredecessor;
            l.count = s.blockCountBefore;
            return;
        }
        // The locals behind the block are relinked with the parameters in front, each group in its
        // old order: local a, parameter p, local b become p, a, b. The list's tail must follow if
        // the run reached the end of the list.
        std::vector<SymbolItem*> params, others;
        SymbolItem* after = block->next;
        while (after && after->kind != SYM_KIND_BLOCK) {
            ((after->itemClass & SYM_CLASS_PARAMETER) ? params : others).push_back(after);
            after = after->next;
        }
        if (!params.empty() && !others.empty()) {
            SymbolItem* prev = block;
            for (SymbolItem* i : params) prev = prev->next = i;
            for (SymbolItem* i : others) prev = prev->next = i;
            prev->next = after;
            if (!after) l.tail = prev;
        }
    }
    const SymbolItem* f = s.function;
    for (SymbolItem* i = block->next; i && i->kind != SYM_KIND_BLOCK; i = i->next) {
        i->parent = block;
        if (i->kind != SYM_KIND_VARIABLE || !(i->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME))) continue;
        auto* v = static_cast<SymbolLocal*>(i);
        // Until now liveStart of a register or frame local holds a code from 0 to 3, which is
        // replaced by addresses here. Code 0 with a block 0x104 to 0x11B gives 0x104 and 0x11C;
        // code 2 with a function at 0x100 and a block at 0x10C gives 0x104 and 0x10C. Other values
        // are taken as real addresses and stay.
        switch (v->liveStart) {
            case 0: v->liveStart = block->start, v->liveEnd = block->end + 1; break;
            case 1: v->liveStart = block->end + 1, v->liveEnd = f ? f->end : block->end + 1; break;
            case 2: v->liveStart = (f ? f->start : block->start) + 4, v->liveEnd = block->start; break;
            case 3: v->liveStart = block->start + 1, v->liveEnd = block->end + 1; break;
            default: break;
        }
    }
}

// Makes a source record from a name. The directory set by an earlier entry goes in front unless
// the name starts with '/'; it is stored with its trailing slash, so "/src/" and "a.c" simply join
// to "/src/a.c".
SourceRecord* AddSource(const std::string& name, SymbolItem* parent) {
    StabsState& s = g_st;
    std::string full = name;
    if (!s.directory.empty() && name[0] != '/') full = s.directory + name;
    char path[SYM_SOURCE_PATH_SIZE], part[1024];
    char given[SYM_SOURCE_PATH_SIZE];
    std::snprintf(given, sizeof given, "%s", full.c_str());
    SYM_NormalizeSourcePath(path, given);
    SYM_FileNamePart(part, path);
    SourceRecord src{};
    src.kind = SYM_KIND_MODULE;
    src.parent = parent;
    std::snprintf(src.path, sizeof src.path, "%s", path);
    src.state = -1;
    return SYM_AddSource(&src, part, static_cast<int>(std::strlen(part)));
}

// Finishes the open function, the unit's types and then the module. Here value is the first
// address past the module. The type work is done even when no module is open.
void EndModule(std::uint32_t value, bool emptyName) {
    StabsState& s = g_st;
    if (s.function) EndFunction(s.highestEnd ? s.highestEnd : value - 1);
    // Methods must be resolved before the commit, since merging empties the type records they are
    // resolved from.
    STABS_ResolveMethods();
    if (DBG_Merging()) {
        // The module's types are merged now; its type tables would point at emptied records.
        DBG_CommitUnitTypes();
        STABS_ResetTypeTables();
    }
    if (!s.module) return;
    CloseBlocksTo(value - 1);
    if (Depth() > 0 && Top().kind == 4) s.scopes.pop_back();
    if (s.highestEnd >= s.module->start) s.module->end = s.highestEnd;
    // A source entry with an empty name marks the module's end, so its value overrides the highest
    // end seen: 0x2000 gives an end of 0x1FFF.
    if (emptyName) s.module->end = value - 1;
    // Variables that belong to the module itself and have no range yet are valid over the whole
    // module. This has to wait until the module's end is settled.
    if (s.fileRegisters) {
        for (auto* i = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_LOCALS].head); i; i = i->next) {
            if (i->itemClass != 0x12 || i->parent != s.module) continue;
            auto* v = static_cast<SymbolLocal*>(i);
            if (v->liveStart == 0 && v->liveEnd == 0) v->liveStart = s.module->start, v->liveEnd = s.module->end + 1;
        }
    }
    s.module = nullptr;
    s.sources.clear();
    s.source = nullptr;
    s.fileRegisters = false;
}

// Opens a module named after its file without the last extension: "dir/main.c" gives "main", while
// a leading dot, as in ".x", is kept. The module is expected to be closed already, as SoEntry does
// through EndModule.
void BeginModule(const std::string& name, std::uint32_t start) {
    StabsState& s = g_st;
    s.highestEnd = 0;
    SymbolModule m{};
    m.start = start;
    m.end = start - 1;
    m.location = LOAD_Options().programClass;
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 'A';
    m.parent = SYM_CurrentProgram();
    SourceRecord* src = AddSource(name, nullptr);
    std::string part(src->name, src->nameLength);
    const std::size_t dot = part.rfind('.');
    if (dot != std::string::npos && dot > 0) part.resize(dot);
    s.module = SYM_AddModule(&m, part.c_str(), static_cast<int>(part.size()));
    // The source record had to exist first to supply the module's name, so its parent is filled in
    // afterwards.
    src->parent = s.module;
    s.module->source = src;
    Push(s.module, 4);
    s.source = src;
    s.sourceOff = false;
    s.sources.assign(1, src);
    STABS_ResetTypeTables();
}

// Closes the previous module, then opens the next. A name ending in '/' is a directory, and the
// file name is expected in the following entry: "/src/" then "main.c" opens module "main". The
// start address comes from the first of these entries.
void SoEntry(const Stab& e, std::string text) {
    StabsState& s = g_st;
    const StabsOptionFlags& f = STABS_Options();
    EndModule(e.value, text.empty());
    if (text.empty()) return;
    if (text.size() >= 250) LOAD_ErrWrongItem();
    const std::uint32_t start = e.value;
    while (!text.empty() && text.back() == '/') {
        if (!LOAD_Options().stripPath && !f.relPath) s.directory = text;
        if (s.consumed >= s.tableSize) {
            BeginModule("unknown", start);
            s.directory.clear();
            return;
        }
        Stab next;
        ReadEntry(&next);
        std::string nextText = FetchString(next);
        Dump(next, nextText, (next.type & 0xFE) == N_SO);
        // No file name followed the directory. The module is called "unknown", and the entry read
        // ahead is dispatched now, as the main loop won't see it again.
        if ((next.type & 0xFE) != N_SO) {
            BeginModule("unknown", start);
            s.directory.clear();
            DispatchEntry(next, nextText);
            return;
        }
        if (nextText.size() >= 250) LOAD_ErrWrongItem();
        text = nextText;
    }
    BeginModule(text, start);
}

// Switches the source that line entries go to. Files are compared by the name part alone, so equal
// names in different directories count as the same file.
void SolEntry(const std::string& text) {
    StabsState& s = g_st;
    if (text.size() >= 250) LOAD_ErrWrongItem();
    if (!text.empty() && text.back() == '/') {
        if (!LOAD_Options().stripPath && !STABS_Options().relPath) s.directory = text;
        return;
    }
    char part[1024], mine[1024];
    SYM_FileNamePart(part, text.c_str());
    auto sameFile = [&](const SourceRecord* src) {
        if (!src) return false;
        SYM_FileNamePart(mine, src->path);
        return std::strcmp(mine, part) == 0;
    };
    if (sameFile(s.source)) return;
    for (std::size_t i = 0; i < s.sources.size(); ++i) {
        if (sameFile(s.sources[i])) {
            // Going back to a file already on the stack drops the files above it: with main.c,
            // a.h, b.h open, "a.h" leaves main.c, a.h.
            s.sources.resize(i + 1);
            s.source = s.sources[i];
            s.sourceOff = false;
            return;
        }
    }
    if (!LOAD_Options().include) {
        if (!s.sourceOff) {
            // Without the INCLUDE option the source becomes null, which makes LineEntry drop lines
            // until an entry names a file that is still on the stack.
            s.sourceOff = true;
            s.source = nullptr;
        }
        return;
    }
    SourceRecord* found = nullptr;
    // A source record from an earlier module is reused when the name matches; with several matches
    // the last in the list is taken.
    for (auto* src = static_cast<SourceRecord*>(SYM_CurrentProgram()->lists[SYM_LIST_SOURCES].head); src;
         src = static_cast<SourceRecord*>(src->next))
        if (sameFile(src)) found = src;
    if (!found) found = AddSource(text, s.module ? s.module->source : nullptr);
    if (static_cast<int>(s.sources.size()) >= STABS_MAX_DEPTH) LOAD_ErrWrongItem();
    s.sources.push_back(found);
    s.source = found;
}

// ---- Include files ------------------------------------------------------------------------------------

std::uint32_t NameSum(const std::string& name) {
    std::uint32_t sum = 0;
    for (unsigned char c : name) sum += c;
    return sum;
}

// The slot of a key: its own, else the first free one on the probe path (an occupied slot of
// another key is never taken); the table's size when it is full.
std::uint32_t HashSlot(std::uint32_t checksum, std::uint32_t nameSum, bool* found) {
    StabsState& s = g_st;
    if (s.includeHash.empty()) s.includeHash.assign(kHashSlots, StabsIncludeSlot{});
    std::uint32_t slot = checksum % kHashSlots;
    for (std::uint32_t probe = 0; probe < kHashSlots; ++probe) {
        const StabsIncludeSlot& h = s.includeHash[slot];
        if (!h.table) {
            *found = false;
            return slot;
        }
        if (h.checksum == checksum && h.nameSum == nameSum) {
            *found = true;
            return slot;
        }
        // The step of 17 shares no factor with 10007, so the probe reaches every slot before
        // giving up. Checksum 10010 starts at slot 3 and goes on to 20 and 37.
        slot = (slot + 17) % kHashSlots;
    }
    *found = false;
    return kHashSlots;
}

// Gives an include file the next index and its own type table. Type numbers hold the index above
// bit 16, and the limit of 4095 keeps them positive. With a checksum of 0, or with a full hash,
// the table isn't entered for sharing.
void BeginInclude(const Stab& e, const std::string& name) {
    StabsState& s = g_st;
    if (++s.includeIndex > 4095) LOAD_Error("#load_typeov");
    HllType** first = STABS_Slot(s.includeIndex << 16);  // makes the file's table
    (void)first;
    if (e.value == 0) return;
    if (STABS_Options().pack) LOAD_Error("#load_onmatch");
    bool found;
    const std::uint32_t slot = HashSlot(e.value, NameSum(name), &found);
    if (slot == kHashSlots) return;
    StabsTypeTable* table = s.files[static_cast<std::size_t>(s.includeIndex)];
    // Marks the table as one that outlives its module, because ExcludedInclude hands it to later
    // modules. If the key was there before, the newer table takes its slot.
    table->hashed = true;
    s.includeHash[slot] = {e.value, NameSum(name), table};
}

// Stands for an include file whose types were read before: its index leads to the same table that
// BeginInclude entered. The index is used up even when the value is 0, so the numbers of later
// files stay in step.
void ExcludedInclude(const Stab& e, const std::string& name) {
    StabsState& s = g_st;
    if (++s.includeIndex > 4095) LOAD_ErrWrongItem();
    if (e.value == 0) return;
    bool found;
    const std::uint32_t slot = HashSlot(e.value, NameSum(name), &found);
    if (!found) LOAD_Error("#load_typetabmis");
    if (static_cast<std::size_t>(s.includeIndex) >= s.files.size()) s.files.resize(static_cast<std::size_t>(s.includeIndex) + 1, nullptr);
    s.files[static_cast<std::size_t>(s.includeIndex)] = s.includeHash[slot].table;
}

void LineEntry(const Stab& e, const std::string& text) {
    StabsState& s = g_st;
    if (!s.source) return;
    std::uint32_t address = Hooked(e.value, N_SLINE);
    // In a section, line values count from the function's start, or from the module's outside a
    // function unless absLines is set: function 0x1000 and value 0x24 give 0x1024. In a.out files
    // the value is already the address.
    if (s.fromSection) {
        if (s.function) address += s.function->start;
        else if (s.module && !STABS_Options().absLines) address += s.module->start;
        else if (!s.module) {
            CompilerBug();
            return;
        }
    }
    if (e.desc == 0) {
        if (!text.empty() && text[0] == '#') STABS_LiveRange(e, text);
        return;
    }
    if (s.lastLine && s.lastLine->start == address) {
        s.lastLine->firstLine = e.desc;
        s.lastLine->sourceId = s.source->id;
        return;
    }
    // One line each: the record's first and last line are the same.
    s.lastLine = SYM_AppendLine(s.source, address, e.desc, e.desc);
}

std::uint32_t BlockAddress(const Stab& e, bool* ok) {
    StabsState& s = g_st;
    *ok = true;
    const std::uint32_t v = Hooked(e.value, e.type & 0xFE);
    if (!s.module) {
        CompilerBug();
        *ok = false;
        return 0;
    }
    if (s.fromSection) {
        if (!s.function) {
            CompilerBug();
            *ok = false;
            return 0;
        }
        return v + s.function->start;
    }
    return v + s.module->start;
}

void BlockEntry(const Stab& e, bool begin) {
    StabsState& s = g_st;
    const StabsOptionFlags& f = STABS_Options();
    if (begin && f.limited) return;
    bool ok;
    const std::uint32_t address = BlockAddress(e, &ok);
    if (!ok) return;
    if (begin) {
        if (s.block) s.block->start = address;
        SymbolItem* block = SYM_OpenBlock(address, address - 1, LOAD_Options().programClass, Innermost());
        Push(block, 2, s.block);
        s.block = block;
        return;
    }
    // LIMITED keeps no blocks, but their ends still raise highestEnd, from which EndModule takes
    // the end of an open function.
    if (f.limited) {
        if (address - 1 > s.highestEnd) s.highestEnd = address - 1;
        return;
    }
    if (Top().kind != 2) {
        CompilerBug();
        // Depth 3 is a function's outermost block, which has no entry of its own to end it here,
        // so a surplus block end is ignored after the warning. At other depths the nesting is
        // broken and the load fails.
        if (Depth() == 3) return;
        LOAD_ErrWrongItem();
    }
    SymbolItem* block = Top().item;
    s.block = Top().savedBlock;
    s.scopes.pop_back();
    // The entry's value is the first address past the block, while the stored end is the last one
    // inside it.
    block->end = address - 1;
    if (block->end > s.highestEnd) s.highestEnd = block->end;
    if (s.function) NarrowAndFinishBlock(block, false);
}

// Settles function ends once all starts are known, then copies each record's end to its symbol.
void FixFunctionEnds() {
    StabsState& s = g_st;
    if (s.functionSizes == 1) {
        std::vector<StabsFunction> order = s.functions;
        std::stable_sort(order.begin(), order.end(), [](const StabsFunction& a, const StabsFunction& b) {
            return a.record->start < b.record->start;
        });
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            std::size_t j = i + 1;
            while (j < order.size() && order[j].record->start == order[i].record->start) ++j;
            // A function ends just before the next higher start: starts 0x100, 0x100 and 0x180
            // give the first two the end 0x17F. With a gap of 4096 bytes or more, or with no later
            // start, the end it had stays.
            if (j < order.size() && order[j].record->start - order[i].record->start < 4096)
                order[i].record->end = order[j].record->start - 1;
        }
    }
    for (StabsFunction& f : s.functions) {
        if (s.functionSizes != 1 && f.record->end + 1 == f.record->start) f.record->end = f.symbol->end;
        f.symbol->end = f.record->end;
    }
}

// Runs once, after the last entry. The last module must be closed before the type storage is, and
// by then the scope stack must be back at "Global". Aliases are resolved after type declarations
// are merged, and lines are sorted last.
void EndOfTable() {
    StabsState& s = g_st;
    const StabsOptionFlags& f = STABS_Options();
    // With highestEnd 0 the value passed is 1, so an open function gets the end 0, which
    // EndFunction takes as "not known".
    EndModule(s.highestEnd + 1, false);
    DBG_CloseTypes();
    if (Depth() != 0) LOAD_ErrWrongItem();
    if (SYM_Settings().demangleStyle == HLL_DM_GNU && f.gnuC2) SYM_Settings().demangleStyle = 0x30;
    if (f.cfront) {
        SYM_StripLocalPrefixes();
        SYM_TrimEnumNames();
    }
    STABS_MergeTypeDeclarations();
    STABS_ResolveAliases();
    SYM_NameAndSizeTypes(0);
    SYM_BindGlobalsToTypes();
    FixFunctionEnds();
    LOAD_SortLines(SYM_LineMode() ? 2 : 0);
}

// Selects a language descriptor and creates its basic types. The types in the state are
// overwritten by each call, so the language set up last is the one the parser builds on.
void BuiltinTypes(const char* formatName, std::uint32_t languageId) {
    StabsState& s = g_st;
    ProgramFormat f{};
    f.languageFlags = languageId;
    std::snprintf(f.name, sizeof f.name, "%s", formatName);
    SYM_SelectFormat(&f);
    auto make = [](const char* name, std::uint8_t kind, std::uint32_t size, void* data = nullptr, std::uint32_t count = 0) {
        HllType t{};
        t.typeKind = kind;
        t.size = size;
        t.kindData = data;
        t.count = count;
        return SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name)));
    };
    HllType* ch = make("char", HK_CHAR, 1);
    HllType* uch = make("unsigned char", HK_UNSIGNED, 1);
    HllType* sh = make("short", HK_SIGNED, 2);
    HllType* ush = make("unsigned short", HK_UNSIGNED, 2);
    HllType* lo = make("long", HK_SIGNED, 4);
    HllType* ulo = make("unsigned long", HK_UNSIGNED, 4);
    HllType* ll = make("long long", HK_SIGNED, 8);
    HllType* ull = make("unsigned long long", HK_UNSIGNED, 8);
    s.intType = make("int", HK_SIGNED, 4);
    s.unsignedIntType = make("unsigned int", HK_UNSIGNED, 4);
    s.voidType = make("void", HK_VOID13, 0);
    s.functionType = make("function", HK_FUNCTION, 0, s.voidType, 1);
    const int pointer = STABS_Options().pointerSize ? STABS_Options().pointerSize : 4;
    s.pointerType = make("", HK_POINTER, static_cast<std::uint32_t>(pointer), s.voidType);
    HllType* code = make("", HK_POINTER, static_cast<std::uint32_t>(pointer), s.voidType);
    s.floatType = make("float", HK_REAL, 4, nullptr, 1);
    s.doubleType = make("double", HK_REAL, 8, nullptr, 2);
    ProgramFormat* current = SYM_Format(SYM_CurrentFormatIndex());
    if (!current) return;
    // The order is that of the descriptor's builtin array, so an entry must not be moved; char
    // fills three places, and the two pointer types stand last.
    HllType* const slots[SYM_BUILTIN_TYPES] = {s.voidType, ch, ch, ch, sh, s.intType, lo, ll, uch, ush,
                                               s.unsignedIntType, ulo, ull, s.floatType, s.doubleType,
                                               s.pointerType, code};
    for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) current->builtin[i] = slots[i];
}

void DispatchEntry(const Stab& e, std::string text) {
    StabsState& s = g_st;
    const LoadOptions& o = LOAD_Options();
    // Clears the external bit, so 0x24 and 0x25 both count as N_FUN; handlers that need the bit
    // still find it in the entry.
    const std::uint8_t type = e.type & 0xFE;
    switch (type) {
        case N_UNDF: case 0x0E: case N_SETT: case N_FN: case N_DSLINE: case N_BSLINE: case N_EINCL: return;
        case N_ABS: PlainSymbol(text.c_str(), static_cast<int>(text.size()), e, o.defaultClass); return;
        case N_TEXT: PlainSymbol(text.c_str(), static_cast<int>(text.size()), e, o.programClass); return;
        case N_DATA: case N_BSS: case N_INDR: case N_SETV:
            PlainSymbol(text.c_str(), static_cast<int>(text.size()), e, o.dataClass);
            return;
        case N_FUN:
            if (text.empty()) {
                if (s.function) {
                    // An N_FUN without a name carries the size of the current function: start
                    // 0x1000 and value 0x40 give the end 0x103F. Setting functionSizes to 2 stops
                    // the guessing of ends from the next start.
                    s.function->end = s.function->start + e.value - 1;
                    s.highestEnd = s.function->end;
                    s.functionSizes = 2;
                }
                return;
            }
            // Block ends of the function before must not count towards the new one.
            s.highestEnd = 0;
            STABS_SymbolStab(e, text);
            return;
        case N_GSYM: case N_STSYM: case N_LCSYM: case N_OPT: case N_RSYM: case N_LSYM: case N_PSYM:
            STABS_SymbolStab(e, text);
            return;
        case N_SLINE: LineEntry(e, text); return;
        case N_SO: SoEntry(e, text); return;
        case N_BINCL: BeginInclude(e, text); return;
        case N_SOL: SolEntry(text); return;
        case N_LBRAC: BlockEntry(e, true); return;
        case N_EXCL: ExcludedInclude(e, text); return;
        case N_RBRAC: BlockEntry(e, false); return;
        default: LOAD_ErrWrongItem();
    }
}

}  // namespace

StabsState& STABS_State() { return g_st; }
void STABS_Push(SymbolItem* item, int kind, SymbolItem* saved) { Push(item, kind, saved); }
void STABS_EndFunction(std::uint32_t end) { EndFunction(end); }
void STABS_PlainSymbol(const char* name, int length, const StabEntry& e, std::uint32_t access) {
    PlainSymbol(name, length, e, access);
}
std::uint32_t STABS_Hooked(std::uint32_t value, int type) { return Hooked(value, type); }
void STABS_FollowContinuation(std::string& text) { FollowContinuation(text); }

void STABS_Reset() {
    // Must come first: overwriting the state would lose the open file handles. The handed-in
    // global module, the value hook and the string table size are cleared too, so they have to be
    // set after a reset.
    STABS_Cleanup();
    g_st = StabsState{};
}

void STABS_SetGlobalModule(SymbolModule* global) {
    g_st.global = global;
    g_st.globalHandedIn = global != nullptr;
}

void STABS_SetValueHook(StabsValueHook hook) { g_st.valueHook = hook; }

void STABS_SetStringTableSize(std::uint32_t size) { g_st.stringLimit = size; }

// Sets up a load: string handle, language types, include hash, type storage and the bottom scope.
// The strings get a handle of their own so that reading them doesn't move the position of the
// entries in the load file.
void STABS_Open(std::uint32_t tableSize, std::uint32_t stringOffset) {
    StabsState& s = g_st;
    const StabsOptionFlags& f = STABS_Options();
    s.tableSize = tableSize;
    s.stringOffset = stringOffset;
    s.consumed = 0;
    s.stringBase = 0;
    s.entryNumber = 0;
    if (s.strings) FILE_Close(s.strings);
    s.strings = FILE_Open(LOAD_Context().fileName, FILE_FLAG_READ);
    if (!s.strings) LOAD_ErrFile();
    if (stringOffset > FILE_GetSize(s.strings)) LOAD_ErrWrongItem();
    if (FILE_Seek(s.strings, stringOffset) != static_cast<std::int32_t>(stringOffset)) LOAD_ErrWrongItem();
    s.nextString = 0;
    // The program's words: demangling scheme, prefix character and frame register.
    SYM_Settings().demangleStyle = f.gcc3 ? HLL_DM_ITANIUM : f.cfront ? (f.ghills ? 3u : 1u) : HLL_DM_GNU;
    // C is always set up first; CHILL or C++ follows as a second descriptor and then supplies the
    // current types. CHILL wins if both flags are set.
    BuiltinTypes("GNU-C", 1);
    if (f.chill) {
        BuiltinTypes("GNU-CHILL", 0x80);
    } else if (f.cpp) {
        HLL_DemanglerInit();
        BuiltinTypes("GNU-C++", 2);
    }
    SYM_SetPrefix('_', 0);
    SYM_Settings().frameRegister = SYM_CpuIs32Bit() ? 7 : 15;
    s.sources.clear();
    s.source = nullptr;
    s.module = nullptr;
    s.function = nullptr;
    s.block = nullptr;
    // Index 0 is kept for the main file, so include files start at 1.
    s.files.assign(1, nullptr);
    s.sharedFrame = nullptr;
    s.includeHash.assign(kHashSlots, StabsIncludeSlot{});
    SYM_CreateLoaderArena();
    DBG_OpenTypes(f.pack == 1 ? 0 : f.pack == 2 ? 2 : -1, tableSize);
    if (!s.globalHandedIn) s.global = SYM_AddGlobalModule();
    s.loadState = 4;
    if (LOAD_Options().diag) {
        s.dump = FILE_Open("diagdbx.zq7", FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        if (!s.dump) LOAD_ErrFile();
    }
    // The bottom scope needs the global module, so this has to come after the module was handed in
    // or added.
    s.scopes.assign(1, StabsScope{s.global, 0, nullptr});
}

// Handles entries until the time budget is spent (1) or the table is done (0). Before STABS_Open
// and after the end loadState isn't 4, and the call returns 0 without reading.
int STABS_Step(int fromSection) {
    StabsState& s = g_st;
    s.fromSection = fromSection != 0;
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    if (TimeUp(deadline)) return 1;
    if (s.loadState != 4) return 0;
    int count = 0;
    // A remainder of fewer than 12 bytes isn't a whole entry and is left unread.
    while (s.consumed + 12 <= s.tableSize) {
        // The clock is looked at on rounds 10, 30, 50 and so on, before an entry is read, so a
        // slice never stops halfway through one.
        if (++count >= 10 && count % 20 == 10 && TimeUp(deadline)) return 1;
        Stab e;
        ReadEntry(&e);
        ++s.entryNumber;
        std::string text = FetchString(e);
        Dump(e, text, false);
        DispatchEntry(e, text);
    }
    EndOfTable();
    s.loadState = 5;
    return 0;
}

// The byte order is set again with each slice. A direct call to STABS_Step uses what is in the
// state, which is big-endian after a reset.
int STABS_SectionStep(int bigEndian) {
    g_st.bigEndian = bigEndian != 0;
    return STABS_Step(1);
}

void STABS_Cleanup() {
    StabsState& s = g_st;
    if (s.strings) FILE_Close(s.strings);
    if (s.dump) FILE_Close(s.dump);
    // Clearing the handles keeps a second cleanup, such as the one in STABS_Reset, from closing
    // them twice.
    s.strings = s.dump = nullptr;
    // The hash and the file list point to type tables held elsewhere, so they are emptied together
    // with the owned tables.
    s.includeHash = {};
    s.files = {};
    s.owned.clear();
    s.functions = {};
    s.aliases = {};
    DBG_CloseTypes();
    SYM_FreeLoaderArena();
}
