// The IEEE-695 external and debug-information parts: public labels, modules and sources, functions
// with their scope blocks and locals, statics, line records, lifetimes, stack records and the
// miscellaneous records.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hll/hll_demangle.h"
#include "load/dwarf/dbg_types.h"
#include "load/ieee695/ieee695_internal.h"
#include "load/load.h"
#include "sym/sym_frame.h"

namespace {

IeeeState& S() { return IEEE_State(); }

// Push tests the size before it adds, so the stack can reach 256 entries, counting the program
// entry that IEEE_StartDebug puts at the bottom.
constexpr std::size_t kMaxBlocks = 255;
// The name table starts with 1000 slots and doubles as needed, but is cut to 500001 slots where
// doubling would pass that, as 512000 does.
constexpr std::uint32_t kNameIndexStart = 1000, kNameIndexMax = 500001;
// The same value marks frame-relative locals in their location field and is set as the frame
// register in IEEE_StartDebug, so the two uses must change together.
constexpr int kFrameCode = 6;
// Block types of source blocks whose lines are not recorded (another file, or inlined).
constexpr int kSourceSkipped = 50, kSourceInlined = 51, kSectionNone = 110;
// Live-range start markers of a "return" local: in a register, or in the frame.
constexpr std::uint32_t kReturnInRegister = 1, kReturnInFrame = 2;
// Register codes of a returned value by its size.
constexpr std::uint32_t kReturnCode16 = 8, kReturnCode32 = 48, kReturnCodeOther = 32;
// The frame description of a function without a procedure type, and the words of one with.
constexpr FunctionFrameInfo kDefaultFrame{nullptr, 0, 0, 0x00030303u, 18};
constexpr std::uint32_t kFrameUse = 255, kFrameFlags = 41;
// Compiler kinds whose language is named after their compiler.
constexpr std::int32_t kKindFirstNamed = 1, kKindLastNamed = 4;

// The item can be null: global type blocks push none, and neither do functions in limited mode, so
// callers that need a parent test it or fall back to the global module. The stack itself does not
// run empty after IEEE_StartDebug, because IEEE_BlockEnd refuses to pop the bottom entry.
SymbolItem* Top() { return S().blocks.back().item; }
int TopType() { return S().blocks.back().type; }

// The insertion point matters for function blocks alone: it travels with the block and is put back
// into the state when that block ends.
void Push(SymbolItem* item, int type, SymbolItem* insertion = nullptr) {
    IeeeState& s = S();
    if (s.blocks.size() > kMaxBlocks) LOAD_ErrWrongItem();
    s.blocks.push_back({item, insertion, type});
}

// Numbers below IEEE_REG_HALVES move up by 40, so 0 becomes 40; the next range moves down by 8.
// From IEEE_REG_NONE on the result is 0. LocalVariable stores the result as the address of a
// register variable, and Lifetime uses it as an index into the holders.
std::uint32_t RegisterCode(std::uint32_t r) {
    if (r < IEEE_REG_HALVES) return r + 40;
    if (r < IEEE_REG_NONE) return r - 8;
    return 0;
}

bool IsFunction(const SymbolItem* i) { return i && i->kind == SYM_KIND_FUNCTION; }
bool IsBlock(const SymbolItem* i) { return i && i->kind == SYM_KIND_BLOCK; }
bool IsProcedure(const HllType* t) { return t && t->typeKind == HK_FUNCTION; }

// ---- Name index -----------------------------------------------------------------------------------

void IndexName(SymbolLocal* item) {
    // Makes a local findable by its name index, which Lifetime needs. Slots count from the first
    // index met since the module began, so a module whose names start at 5000 uses slot 0 for
    // 5000. An index below that base is dropped.
    IeeeState& s = S();
    if (s.options.limited) return;
    if (!s.nameBaseSet) s.nameBase = s.nameIndex, s.nameBaseSet = true;
    if (s.nameIndex < s.nameBase) return;
    const std::uint32_t at = s.nameIndex - s.nameBase;
    if (at >= s.names.size()) {
        // Doubling goes on until the slot fits: slot 2500 in a table of 1000 gives 2000, then
        // 4000.
        std::size_t grown = s.names.size() ? s.names.size() : kNameIndexStart;
        while (grown <= at) grown *= 2;
        if (grown > kNameIndexMax) {
            // Passing the limit by doubling is no error in itself, as the table is then cut to the
            // limit. Loading fails when the slot wanted lies beyond it.
            if (at >= kNameIndexMax) LOAD_Error("#load_nameov");
            grown = kNameIndexMax;
        }
        s.names.resize(grown, nullptr);
    }
    s.names[at] = item;
}

// Null comes back for an index outside the table and for a slot that no local has filled, since
// new slots start as null.
SymbolLocal* IndexedName(std::uint32_t symbol) {
    IeeeState& s = S();
    if (!s.nameBaseSet || symbol < s.nameBase || symbol - s.nameBase >= s.names.size()) return nullptr;
    return s.names[symbol - s.nameBase];
}

// ---- Modules and sources -----------------------------------------------------------------------

int ModuleName(const char* blockName, char* part) {
    // The name is cut at its first dot, not its last, so a file part of "list.inc.c" gives the
    // module name "list".
    SYM_FileNamePart(part, blockName);
    if (char* dot = std::strchr(part, '.')) *dot = 0;
    return static_cast<int>(std::strlen(part));
}

void BeginModule(const char* blockName, int type) {
    IeeeState& s = S();
    char part[IEEE_NAME_MAX + 1];
    const int length = ModuleName(blockName, part);
    // A block that names the current module again reuses its record, so one module can be spread
    // over several blocks. Only the module last opened is compared, not the whole list.
    const bool same = s.module && s.module->nameLength == length && std::memcmp(s.module->name, part, static_cast<std::size_t>(length)) == 0;
    if (!same) {
        if (!s.languageSelected && type != IEEE_BB_ASM_MODULE) IEEE_SelectLanguage();
        SymbolModule m{};
        // A start above the end marks a range with nothing in it yet. WidenModule and the section
        // code in IEEE_BlockEnd both test for this order.
        m.start = 0xFFFFFFFFu;
        m.end = 0;
        m.location = LOAD_Options().programClass;
        m.kind = SYM_KIND_MODULE;
        m.itemClass = 'A';
        m.parent = SYM_CurrentProgram();
        s.module = SYM_AddModule(&m, part, length);
        // The next local indexed then sets a new base, so slots are counted afresh for this
        // module.
        s.nameBaseSet = false;
    }
    Push(s.module, type);
}

void WidenModule(std::uint32_t start, std::uint32_t end) {
    IeeeState& s = S();
    if (!s.module) return;
    // In an empty range the given start is taken whatever the old one was. This also covers a
    // start that a code section has just set while the end is still 0.
    if (s.module->start > s.module->end || start < s.module->start) s.module->start = start;
    if (end > s.module->end) s.module->end = end;
}

// With pending set, the path keeps the block name unchanged, because BeginSource looks for a known
// source by comparing that text. IEEE_FinishProgram normalizes such paths at the end of the load.
SourceRecord* NewSource(const char* blockName, const char* file, bool pending) {
    SourceRecord src{};
    src.kind = SYM_KIND_MODULE;
    src.parent = S().module;
    if (pending) {
        // Kept as named until the path is known; a longer name is cut at the record's end.
        const std::size_t n = std::min(std::strlen(blockName), sizeof src.path - 1);
        // The record starts out zeroed and n leaves its last byte alone, so the path stays
        // terminated even when the name is cut.
        std::memcpy(src.path, blockName, n);
    } else {
        SYM_NormalizeSourcePath(src.path, blockName);
    }
    src.state = -1;
    return SYM_AddSource(&src, file, static_cast<int>(std::strlen(file)));
}

bool SameName(const SymbolItem* i, const char* text) {
    return i->nameLength == std::strlen(text) && std::memcmp(i->name, text, i->nameLength) == 0;
}

// Picks the source record that the following line records belong to. A source block directly
// inside a module becomes the module's own source. One inside another source is either the same
// file again, a file to skip, or an include file with its own record.
void BeginSource(const char* blockName) {
    IeeeState& s = S();
    if (!s.module) LOAD_ErrWrongItem();
    IEEE_SkipOptionalNumbers(6);
    if (IEEE_Peek() == IEEE_NN) {
        IEEE_Byte();
        IEEE_ReadNameRecord();
    }
    // The block ends at once. Its end is consumed here because nothing has been pushed; left to
    // IEEE_BlockEnd, it would pop the enclosing block.
    if (IEEE_Peek() == IEEE_BE) {
        IEEE_Byte();
        std::uint32_t x;
        IEEE_OptionalNumber(&x);
        return;
    }
    char file[IEEE_NAME_MAX + 1];
    SYM_FileNamePart(file, blockName);
    const int outer = TopType();
    const bool inSource = outer == IEEE_BB_SOURCE || outer >= kSourceSkipped;
    if (!inSource) {
        auto* source = NewSource(blockName, file, s.options.include);
        s.module->source = source;
        s.previousLine = nullptr;
        s.lineMarker = 0;
        Push(source, IEEE_BB_SOURCE);
        return;
    }
    auto* enclosing = static_cast<SourceRecord*>(Top());
    // The same file again needs no new record, and the previous line record stays current so that
    // lines run on through the nested block. With noinline the block gets a type that LineRecordAt
    // ignores.
    if (enclosing && SameName(enclosing, file)) {
        Push(enclosing, s.options.noinline ? kSourceInlined : IEEE_BB_SOURCE);
        return;
    }
    // The enclosing source stays on the stack under the skipped type, so its lines are ignored
    // here, yet a deeper block that returns to the enclosing file is still recognised by name.
    if (!s.options.include) {
        Push(enclosing, kSourceSkipped);
        return;
    }
    // Paths are still as named at this point, so they can be compared with the block name
    // directly. The loop does not stop at a match, so the last one in the list wins.
    SourceRecord* found = nullptr;
    for (auto* r = static_cast<SourceRecord*>(SYM_CurrentProgram()->lists[SYM_LIST_SOURCES].head); r; r = static_cast<SourceRecord*>(r->next))
        if (std::strcmp(r->path, blockName) == 0) found = r;
    if (!found) {
        found = NewSource(blockName, file, true);
        const char* dot = std::strrchr(blockName, '.');
        // IEEE_FinishProgram takes the module name from this source under cfront, so a ".cc" file
        // found here replaces the outer source in that role.
        if (s.options.cfront && dot && std::strcmp(dot, ".cc") == 0) s.module->source = found;
    }
    s.previousLine = nullptr;
    s.lineMarker = 0;
    Push(found, IEEE_BB_SOURCE);
}

// ---- Functions -------------------------------------------------------------------------------------

SymbolItem* LocalsTail() { return static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_LOCALS].tail); }

// New locals go directly behind the last one added, which keeps them in reading order inside their
// block even when that is not the end of the list. Without a last local the list's tail serves,
// and an empty list gets a plain add.
SymbolItem* InsertLocal(SymbolLocal* l, const char* name, int length) {
    IeeeState& s = S();
    SymbolItem* after = s.lastLocal ? s.lastLocal : LocalsTail();
    SymbolItem* item = after ? SYM_InsertLocal(l, name, length, after) : SYM_AddLocal(l, name, length);
    s.lastLocal = item;
    return item;
}

// Adds a local named "return" for the function's result. Structures, unions and reals are
// described by a two-byte reference in the frame, other results by a register code chosen by size.
// EndFunction later finds this local by its name, its place and its marker.
void ReturnLocal(SymbolItem* scope, HllType* result) {
    IeeeState& s = S();
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.parent = scope;
    l.liveEnd = 1;
    const std::uint8_t k = result->typeKind;
    if (k == HK_STRUCT || k == HK_UNION || k == HK_REAL) {
        HllType ref{};
        ref.typeKind = HK_REFERENCE;
        ref.size = 2;
        ref.kindData = result;
        l.type = DBG_AddType(&ref);
        l.itemClass = 0x24;
        l.location = kFrameCode;
        // The unsigned values stand for frame offsets -2 and -1, the two bytes that the reference
        // takes up.
        l.start = static_cast<std::uint32_t>(-2);
        l.end = static_cast<std::uint32_t>(-1);
        l.liveStart = kReturnInFrame;
    } else {
        l.type = result;
        l.itemClass = 0x14;
        // A two-byte result gets code 8, a four-byte one 48 and a result of another size 32.
        l.start = l.end = result->size == 2 ? kReturnCode16 : result->size == 4 ? kReturnCode32 : kReturnCodeOther;
        // This is a marker and not an address; EndFunction replaces it with a real start once the
        // function's end is known.
        l.liveStart = kReturnInRegister;
    }
    // Placing it straight after the scope block makes it the first local, which is where
    // EndFunction looks for it.
    s.lastLocal = scope;
    InsertLocal(&l, "return", 6);
}

void BeginFunction(int type, const char* name, int nameLength) {
    IeeeState& s = S();
    // The three numbers are read before the limited test, because the reader must be past them
    // whichever way the function is handled.
    const std::uint32_t stackSize = IEEE_Number();
    const std::uint32_t typeIndex = IEEE_Number();
    const std::uint32_t start = IEEE_Number();
    SymbolItem* insertion = s.insertion;
    if (s.options.limited) {
        // The entry without an item keeps begin and end paired; EndFunction sees the null item and
        // adds nothing.
        Push(nullptr, type, insertion);
        return;
    }
    // A block inside a block goes behind the last local read, so it stays within its outer block's
    // run. An outermost one starts at the insertion point, or at the end of the list.
    const bool nested = IsBlock(Top());
    SymbolItem* after = nested ? s.lastLocal : (s.insertion ? s.insertion : LocalsTail());
    // An end one below the start is an empty range; EndFunction sets the real end when the closing
    // address is read.
    SymbolTyped* scope = SYM_OpenBlock(start, start - 1, LOAD_Options().programClass, Top(), after);
    s.lastLocal = scope;
    // An unnamed block is a plain scope with no function of its own. So is an eight-character name
    // starting with "__XRY" that has no type, such as "__XRYabc".
    const bool skip = typeIndex == 0 && nameLength == 8 && std::memcmp(name, "__XRY", 5) == 0;
    if (nameLength && !skip) {
        HllType* t = IEEE_ResolveType(typeIndex ? typeIndex : IEEE_T_ASM_FUNCTION);
        auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(sizeof(FunctionFrameInfo)));
        // The frame words come from the type and the stack size just read. Without a procedure
        // type the fixed default stands in and a warning is given.
        if (IsProcedure(t)) {
            *frame = FunctionFrameInfo{nullptr, t->count, kFrameUse, kFrameFlags, stackSize};
        } else {
            *frame = kDefaultFrame;
            LOAD_Warning("#load_compbug");
        }
        SymbolFunctionStatic f{};
        f.start = start;
        f.end = start - 1;
        f.location = LOAD_Options().programClass;
        f.kind = SYM_KIND_FUNCTION;
        f.itemClass = type == IEEE_BB_FUNCTION ? 'A' : 'B';
        f.parent = Top();
        f.type = t;
        auto* fn = static_cast<SymbolTyped*>(SYM_AddStatic(&f, name, nameLength));
        s.function = fn;
        // The frame cannot go into a function record yet, since that is added when the function
        // ends; FrameOf looks it up there.
        s.frames.push_back({fn, frame});
        if (const auto member = s.classMembers.find(typeIndex); member != s.classMembers.end()) member->second.function = fn;
        // The scope was opened before the function existed, so its parent is corrected here.
        // EndFunction tells a function's outermost block from a nested one by this link.
        scope->parent = fn;
        if (IsProcedure(t) && t->kindData) {
            auto* result = static_cast<HllType*>(t->kindData);
            if (result->typeKind != HK_VOID && result->typeKind != HK_VOID13 && result->typeKind != HK_PLACEHOLDER) ReturnLocal(scope, result);
        }
    }
    Push(scope, type, insertion);
    // The register holders are emptied at the next lifetime record and not here, so locals of an
    // earlier function are not closed with offsets of this one.
    s.clearHolders = true;
}

// A function ends right after it began, so its frame is one of the last ones: search from there.
FunctionFrameInfo* FrameOf(const SymbolItem* fn) {
    const std::vector<IeeeFrame>& frames = S().frames;
    for (auto f = frames.rbegin(); f != frames.rend(); ++f)
        if (f->function == fn) return f->frame;
    return nullptr;
}

// Closes a function or nested block whose last address is x, then settles what had to wait for it:
// the function record, the live ranges of the locals and the parameter marks. With a start of
// 0x100 and x of 0x17F, the function covers 0x100 to 0x17F and its scope 0x101 to 0x180.
void EndFunction(const IeeeBlock& popped, std::uint32_t x) {
    IeeeState& s = S();
    s.insertion = popped.insertion;
    if (s.options.limited || !popped.item) return;
    SymbolItem* scope = popped.item;
    scope->end = x + 1;
    SymbolItem* parent = scope->parent;
    const bool outer = IsFunction(parent);
    auto* fn = outer ? static_cast<SymbolTyped*>(parent) : nullptr;
    if (outer) {
        if (scope->start < x + 2) scope->start += 1;
        s.function = fn;
        // A function without a procedure type gets no function record, does not widen the module
        // and keeps the empty range it began with.
        if (IsProcedure(fn->type)) {
            // The end must be set before the copy below, or the function record would hold the
            // empty range.
            fn->end = x;
            FunctionRecord r{};
            static_cast<SymbolTyped&>(r) = *fn;
            // The copy took over the link of the static item, which belongs to another list, so it
            // is cleared before the record is added.
            r.next = nullptr;
            r.frame = FrameOf(fn);
            r.scope = scope;
            SYM_AddFunction(&r);
            WidenModule(fn->start, fn->end);
        }
    }
    // Live ranges of the block's locals: the return value's from the block's end to the function's.
    auto stop = [&](const SymbolItem* i) { return !i || (IsBlock(i) && (outer ? IsFunction(i->parent) : true)); };
    // For a function's outer block the walk passes through nested blocks and stops at the next
    // function's block; for a nested one it stops at the next block of either sort. Locals of
    // nested blocks already have their ranges by then, since inner blocks end first.
    bool first = true;
    for (SymbolItem* i = scope->next; !stop(i); i = i->next) {
        if (i->kind != SYM_KIND_VARIABLE || !(i->itemClass & SYM_CLASS_BLOCK_LOCAL)) {
            first = false;
            continue;
        }
        auto* l = static_cast<SymbolLocal*>(i);
        // The markers 1 and 2 count just on the first item after the scope, where ReturnLocal puts
        // its local.
        if (first && (l->liveStart == kReturnInRegister || l->liveStart == kReturnInFrame) && SameName(i, "return")) {
            // With a scope end of 0x180 and a function end of 0x17F, the return value lives from
            // 0x17E to 0x17F.
            l->liveStart = scope->end - 2;
            l->liveEnd = fn ? fn->end : scope->end;
        }
        first = false;
        // Zero means that no lifetime record set this bound. The block's own bound then fills it,
        // so a variable without lifetimes lives through the whole block.
        if (l->liveStart == 0) l->liveStart = scope->start;
        if (l->liveEnd == 0) l->liveEnd = scope->end;
    }
    if (!outer) return;
    // Parameters: the first n locals (a lifetime copy with the same name counts once).
    std::uint32_t n = IsProcedure(fn->type) ? fn->type->size >> 24 : 0;
    // The parameter count sits in the top byte of the procedure type's size: 0x02000000 gives two.
    // The return local is stepped over so that it does not use up one of them.
    SymbolItem* returnItem = scope->next && SameName(scope->next, "return") ? scope->next : nullptr;
    SymbolItem* lastParameter = nullptr;
    for (SymbolItem* i = returnItem ? returnItem->next : scope->next; n && !stop(i); i = i->next) {
        if (i->kind != SYM_KIND_VARIABLE) continue;
        i->itemClass |= SYM_CLASS_PARAMETER;
        lastParameter = i;
        // The count drops at the last of a run of equal names. With two parameters and the locals
        // a, a, b, all three are marked, and the count falls after the second a and after b.
        if (!(i->next && i->next->nameLength == i->nameLength && std::memcmp(i->next->name, i->name, i->nameLength) == 0)) --n;
    }
    // Moves the return local behind the parameters: return, a, b, c becomes a, b, return, c.
    if (returnItem && lastParameter) {
        scope->next = returnItem->next;
        returnItem->next = lastParameter->next;
        lastParameter->next = returnItem;
        SymList& l = SYM_CurrentProgram()->lists[SYM_LIST_LOCALS];
        // The tail and the last local must follow the move. Left on the old item, they would make
        // the next local go in ahead of the return local.
        if (l.tail == lastParameter) l.tail = returnItem;
        if (s.lastLocal == lastParameter) s.lastLocal = returnItem;
    }
}

// ---- Variables ---------------------------------------------------------------------------------------

const char* CurrentName(int* length) {
    // The pointer leads into the state's name buffer, which the next name record overwrites, so it
    // has to be used before reading on. A variable without a name is called "?".
    IeeeState& s = S();
    if (!s.nameLength) {
        *length = 1;
        return "?";
    }
    *length = s.nameLength;
    return s.name;
}

void LocalVariable(std::uint32_t typeIndex, std::uint32_t value, bool inRegister) {
    IeeeState& s = S();
    if (s.options.limited) return;
    HllType* t = IEEE_ResolveType(typeIndex ? typeIndex : IEEE_T_UNKNOWN_INT);
    // A type without a size gives no local and no index entry, so later lifetime records for the
    // name find nothing and are ignored.
    if (!t->size) return;
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.type = t;
    l.parent = Top();
    if (inRegister) {
        l.itemClass = 0x14;
        l.location = 0;
        l.start = l.end = RegisterCode(value);
    } else {
        l.itemClass = 0x24;
        l.location = kFrameCode;
        l.start = value;
        // The end is inclusive: a four-byte variable at offset 8 takes up 8 to 11.
        l.end = value + t->size - 1;
    }
    int length;
    const char* name = CurrentName(&length);
    // The index is the one from the latest name record, so the local must be entered before
    // another name is read.
    IndexName(static_cast<SymbolLocal*>(InsertLocal(&l, name, length)));
}

// Adds a variable at a fixed address. Class 'A' is kept as given, while another class becomes 'D'
// inside a function block. In limited mode it is reduced to a label with no type and an empty
// range.
void StaticVariable(std::uint32_t typeIndex, std::uint32_t address, std::uint8_t itemClass) {
    IeeeState& s = S();
    const bool inFunction = s.blocks.size() > 1 && IsBlock(Top());
    if (itemClass != 'A' && inFunction) itemClass = 'D';
    SymbolTyped t{};
    t.start = address;
    t.end = address - 1;
    t.location = LOAD_Options().dataClass;
    t.kind = SYM_KIND_VARIABLE;
    t.itemClass = itemClass;
    t.parent = Top() ? Top() : s.global;
    int length;
    const char* name = CurrentName(&length);
    if (s.options.limited) {
        t.kind = SYM_KIND_LABEL;
        SYM_AddStatic(&t, name, length);
        return;
    }
    HllType* type = IEEE_ResolveType(typeIndex ? typeIndex : IEEE_T_UNKNOWN_INT);
    std::uint32_t size = type->size;
    // An array may come without a size, so it is worked out from its bounds: 0 to 9 with two-byte
    // elements gives 20. Without an element type the size stays 0.
    if (!size && type->typeKind == HK_ARRAY && type->kindData) {
        const auto* b = static_cast<const HllArrayBounds*>(type->kindData);
        size = static_cast<std::uint32_t>(b->upper - b->lower + 1) * (b->element ? b->element->size : 0);
    }
    // What still has no size is entered as a loader label without a type. A structure or union
    // keeps its type, even though its range is then empty.
    if (!size && type->typeKind != HK_STRUCT && type->typeKind != HK_UNION) t.kind = SYM_KIND_LOADER_LABEL;
    else t.type = type;
    t.end = address + size - 1;
    SymbolItem* item = SYM_AddStatic(&t, name, length);
    // A static of a function is entered twice, in the statics and among the block's locals, so
    // that it is also found in its scope.
    if (itemClass == 'D' && t.kind == SYM_KIND_VARIABLE) {
        SymbolLocal l{};
        static_cast<SymbolTyped&>(l) = t;
        InsertLocal(&l, item->name, item->nameLength);
    }
}

// ---- Line records -----------------------------------------------------------------------------------

void LineRecordAt(std::uint32_t address, std::int32_t line, std::int32_t column) {
    IeeeState& s = S();
    if (TopType() != IEEE_BB_SOURCE) return;
    const auto* source = static_cast<const SourceRecord*>(Top());
    // In this mode records are taken as they come, in whatever line order, and the column is kept,
    // counted from one higher.
    if (s.options.puzzled) {
        s.previousLine = SYM_AppendLine(source, address, line, column + 1);
        return;
    }
    LineRecord* p = s.previousLine;
    std::int32_t first = s.lineMarker == 1 ? line : 1;
    if (p) {
        if (line <= p->lastLine) return;
        // A second line at the same address extends the current record, since closing it would
        // leave an end below its start.
        if (p->start == address) {
            p->lastLine = line;
            p->sourceId = source->id;
            return;
        }
        p->end = address - 1;
        first = p->lastLine + 1;
    }
    s.previousLine = SYM_AppendLine(source, address, first, line);
}

// ---- Lifetimes ------------------------------------------------------------------------------------

void Lifetime(std::uint32_t symbol, std::uint32_t offset, bool hasRegister, std::uint32_t r) {
    // Keeps track of which local lives in which register. A symbol below IEEE_REG_HOLDERS ends the
    // life of that register's holder; a larger one is a name index and starts a life for that
    // local. Offsets are turned into addresses here.
    IeeeState& s = S();
    if (s.clearHolders) {
        for (SymbolLocal*& h : s.holders) h = nullptr;
        s.clearHolders = false;
    }
    if (hasRegister && r >= IEEE_REG_HOLDERS) {
        LOAD_Warning("#load_idxov");
        return;
    }
    if (symbol < IEEE_REG_HOLDERS) {
        const std::uint32_t reg = hasRegister ? r : symbol;
        SymbolLocal* h = s.holders[reg];
        if (h) {
            h->liveEnd = (h->parent ? h->parent->start : 0) + offset - 1;
            s.holders[reg] = nullptr;
        }
        return;
    }
    SymbolLocal* v = IndexedName(symbol);
    if (!v || !(v->itemClass & SYM_CLASS_REGISTER)) return;
    // A variable whose life is complete and starts again needs a second entry, as one local holds
    // one range. The copy takes over the index slot, so later records for the name reach the
    // newest range.
    if (v->liveStart && v->liveEnd) {
        SymbolLocal copy = *v;
        copy.liveStart = copy.liveEnd = 0;
        auto* c = static_cast<SymbolLocal*>(SYM_InsertLocal(&copy, v->name, v->nameLength, v));
        // Otherwise the next local would be put between the variable and its copy, and the run of
        // equal names that EndFunction counts as one parameter would be broken.
        if (s.lastLocal == v) s.lastLocal = c;
        s.names[symbol - s.nameBase] = c;
        v = c;
    } else if (v->liveStart) {
        // A life that is still open is not started again; the record is ignored.
        return;
    }
    v->liveStart = (s.function ? s.function->start : 0) + offset;
    if (v->start >= IEEE_REG_HOLDERS) {
        LOAD_Warning("#load_idxov");
        return;
    }
    // A register has one holder at a time, so the newcomer ends the old one's life just before its
    // own start. In a function at 0x400 an offset of 0x10 starts the new life at 0x410 and ends
    // the old one at 0x40F.
    if (SymbolLocal* h = s.holders[v->start]) h->liveEnd = v->liveStart - 1;
    s.holders[v->start] = v;
}

// ---- Miscellaneous records ------------------------------------------------------------------------

void AsnField() {
    // The caller has already consumed the leading assignment byte.
    IEEE_Expect(IEEE_VAR_N);
    IEEE_Number();
    IEEE_Number();
}

void NamedField() {
    // The leading byte is consumed by the caller, and the name that follows these fields is left
    // for the caller to read.
    IEEE_Expect(IEEE_VAR_N);
    IEEE_Number();
    IEEE_Byte();
    IEEE_Byte();
}

// The first field gives the compiler kind in its low byte and sets the language; the other n - 1
// fields are read in the loop below, where a version text may clear oldCompiler.
void CompilerId() {
    IeeeState& s = S();
    const int n = IEEE_Byte();
    if (n < 3) LOAD_ErrWrongItem();
    IEEE_SkipOptionalNumbers(1);
    IEEE_Expect(IEEE_AS);
    IEEE_Expect(IEEE_VAR_N);
    IEEE_Number();
    s.headerState = static_cast<std::int32_t>(IEEE_Number() & 0xFF);
    IEEE_SetLanguage(s.headerState >= kKindFirstNamed && s.headerState <= kKindLastNamed ? "MCCH83" : "unknown", 1);
    // Comes after the language chosen from the compiler kind, so with cfront set the C++ setting
    // is the last one made.
    if (s.options.cfront) {
        SYM_Settings().demangleStyle = 1;
        HLL_DemanglerInit();
        IEEE_SetLanguage("CFRONT-C++", 2);
    }
    s.languageSelected = true;
    if (s.module) s.module->formatIndex = static_cast<std::uint32_t>(SYM_CurrentFormatIndex());
    s.oldCompiler = true;
    char text[IEEE_NAME_MAX + 1];
    for (int i = 1; i < n; ++i) {
        const int b = IEEE_Byte();
        if (b == IEEE_AS) {
            AsnField();
        } else if (b == IEEE_AT) {
            NamedField();
            const int length = IEEE_Name(text);
            // Compares the version character by character: "4.5C", "4.60" and "5.00" count as new,
            // "4.5B" and "3.90" as old. A text shorter than four characters leaves the compiler
            // marked as old.
            if (length >= 4 && text[0] >= '4' && (text[0] > '4' || text[2] > '5' || (text[2] == '5' && text[3] >= 'C')))
                s.oldCompiler = false;
        } else {
            LOAD_ErrWrongItem();
        }
    }
}

// Reads past a record that is not used, so that the next one starts at the right byte. Known
// fields are consumed by their layout and raise the count.
void SkipMisc(bool countIsByte) {
    const std::uint32_t k = countIsByte ? static_cast<std::uint32_t>(IEEE_Byte()) : IEEE_Number();
    char text[IEEE_NAME_MAX + 1];
    for (std::uint32_t i = 0; i < k;) {
        std::uint32_t v = 0;
        IEEE_OptionalNumber(&v);
        const int b = IEEE_Peek();
        if (b == IEEE_AS) {
            IEEE_Byte();
            AsnField();
            ++i;
        } else if (b == IEEE_AT) {
            IEEE_Byte();
            NamedField();
            IEEE_Name(text);
            ++i;
        } else {
            // An unknown field: its number gives its length.
            for (std::uint32_t n = 1; n < v; ++n) IEEE_Byte();
            // At the end of the input nothing more can be consumed, so loading stops here and does
            // not run down a large count on nothing.
            if (v <= 1 && b < 0) LOAD_ErrEof();
            if (v == 0) ++i;  // nothing to skip: a bare field
        }
    }
    if (IsIeeeNameStart(IEEE_Peek())) IEEE_Name(text);
}

// Reads a function described by one record with no block of its own. Of at most 16 values the
// first six are kept: the start, the address after the end, and in the last two places the words
// for the frame. Values not given stay 0.
void AsmFunction() {
    IeeeState& s = S();
    IEEE_Byte();
    char name[IEEE_NAME_MAX + 1];
    const int length = IEEE_Name(name);
    std::uint32_t values[6] = {};
    for (int i = 0; IEEE_Peek() == IEEE_AS && i < 16; ++i) {
        IEEE_AsnPrefix();
        const std::uint32_t v = IEEE_Number();
        if (i < 6) values[i] = v;
    }
    if (s.options.limited) return;
    auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(sizeof(FunctionFrameInfo)));
    *frame = FunctionFrameInfo{nullptr, values[4], kFrameUse, kFrameFlags, values[5]};
    SymbolFunctionStatic f{};
    f.start = values[0];
    // The second value is the address after the last one: 0x100 and 0x180 give 0x100 to 0x17F.
    f.end = values[1] - 1;
    f.location = LOAD_Options().programClass;
    f.kind = SYM_KIND_FUNCTION;
    f.itemClass = 'A';
    f.parent = Top() ? Top() : s.global;
    f.type = IEEE_ResolveType(IEEE_T_ASM_FUNCTION);
    auto* fn = static_cast<SymbolTyped*>(SYM_AddStatic(&f, name, length));
    FunctionRecord r{};
    static_cast<SymbolTyped&>(r) = *fn;
    r.next = nullptr;
    r.frame = frame;
    SYM_AddFunction(&r);
}

void Miscellaneous(std::uint32_t attribute) {
    IeeeState& s = S();
    const std::uint32_t code = IEEE_Number();
    char text[IEEE_NAME_MAX + 1];
    switch (code) {
        case IEEE_MISC_COMPILER: CompilerId(); return;
        case IEEE_MISC_STACK:
            // With another attribute the stack code has no meaning here and the record is skipped
            // by its field count.
            if (attribute != IEEE_ATN_MISC_PROCEDURE) break;
            {
                IEEE_Expect(IEEE_STACK_FORM);
                IEEE_SkipOptionalNumbers(1);
                IEEE_Expect(IEEE_AS);
                IEEE_Expect(IEEE_VAR_N);
                IEEE_Number();
                const std::uint32_t offset = IEEE_Number();
                IEEE_AsnPrefix();
                const std::uint32_t value = IEEE_Number();
                // The offset counts from the current function's start, so a stack record before
                // the first function is an error. EndFunction sets the function again, so records
                // read after its end still refer to it.
                if (!s.function) LOAD_ErrWrongItem();
                StackRecord r{};
                r.address = s.function->start + offset;
                r.value = value;
                SYM_AddStackRecord(&r);
            }
            return;
        case IEEE_MISC_ASM_FUNCTION: AsmFunction(); return;
        case IEEE_MISC_CLASS: IEEE_ClassRecord(); return;
        case IEEE_MISC_INLINE:
            IEEE_Byte();
            IEEE_Name(text);
            for (int i = 0; i < 10 && IEEE_Peek() == IEEE_AS; ++i) {
                IEEE_AsnPrefix();
                IEEE_Number();
            }
            // Marks the enclosing block as inline by clearing the lowest bit of its class and
            // setting the next one; the other bits stay as they were.
            if (IsBlock(Top())) Top()->itemClass = static_cast<std::uint8_t>((Top()->itemClass & ~1u) | 2u);
            return;
        default: break;
    }
    // The field count is a single byte in a procedure's record and a full number in the others.
    SkipMisc(attribute == IEEE_ATN_MISC_PROCEDURE);
}

// ---- Attribute records ----------------------------------------------------------------------------

void PublicAttribute() {
    IeeeState& s = S();
    // The record has the same layout in either case and is read to its end; a label is made of it
    // only when it follows an external name.
    const bool forName = s.afterNi;
    IEEE_Number();
    const auto typeByte = static_cast<std::uint8_t>(IEEE_Byte());
    IEEE_Byte();
    std::uint32_t count = 0, ignored;
    IEEE_OptionalNumber(&count);
    IEEE_OptionalNumber(&ignored);
    if (IEEE_OptionalNumber(&ignored)) LOAD_ErrWrongItem();
    IEEE_Expect(IEEE_AS);
    IEEE_Expect(IEEE_VAR_I);
    IEEE_Number();
    const std::uint32_t address = IEEE_Number();
    if (forName) IEEE_PublicLabel(typeByte, count, address);
}

// Reads the fixed head of the record and lets the code decide the rest. Each case has to consume
// its record completely, even where the values go unused, because the next record is read from
// wherever it stops.
void NumberedAttribute() {
    IeeeState& s = S();
    const std::uint32_t symbol = IEEE_Number();
    const std::uint32_t typeIndex = IEEE_Number();
    const std::uint32_t code = IEEE_Number();
    std::uint32_t v = 0, w = 0;
    char text[IEEE_NAME_MAX + 1];
    switch (code) {
        case IEEE_ATN_AUTO:
            v = IEEE_Number();
            IEEE_SkipOptionalNumbers(1);
            LocalVariable(typeIndex, v, false);
            return;
        case IEEE_ATN_REGISTER: case IEEE_ATN_REGISTER_PARAM:
            v = IEEE_Number();
            IEEE_SkipOptionalNumbers(1);
            LocalVariable(typeIndex, v, true);
            return;
        case IEEE_ATN_STATIC: {
            IEEE_Expect(IEEE_AS);
            const int letter = IEEE_Byte();
            if (letter != IEEE_VAR_N && letter != IEEE_VAR_I) LOAD_ErrWrongItem();
            IEEE_Number();
            v = IEEE_Number();
            if (Top()) StaticVariable(typeIndex, v, 'B');
            return;
        }
        case IEEE_ATN_EXTERNAL_REF: IEEE_SkipOptionalNumbers(1); return;
        case IEEE_ATN_EXTERNAL_DEF:
            // With matching on, just the name and type of the definition are copied, for the
            // binding of globals to types in IEEE_FinishProgram.
            if (s.options.matching && !s.options.limited) {
                SymbolTyped t{};
                t.kind = SYM_KIND_VARIABLE;
                t.type = IEEE_ResolveType(typeIndex ? typeIndex : IEEE_T_UNKNOWN_INT);
                int length;
                const char* name = CurrentName(&length);
                SYM_ArenaCopyRecord(&t, name, length);
            }
            return;
        case IEEE_ATN_LINE: {
            const std::uint32_t line = IEEE_Number();
            const std::uint32_t column = IEEE_Number();
            IEEE_SkipOptionalNumbers(2);
            IEEE_Expect(IEEE_AS);
            IEEE_Expect(IEEE_VAR_N);
            IEEE_Number();
            // The address is the last number of the record, so the call that reads it must stay
            // behind the reads above.
            LineRecordAt(IEEE_Number(), static_cast<std::int32_t>(line), static_cast<std::int32_t>(column));
            return;
        }
        case IEEE_ATN_GLOBAL:
            IEEE_AsnPrefix();
            StaticVariable(typeIndex, IEEE_Number(), 'A');
            return;
        case IEEE_ATN_LIFETIME: {
            v = IEEE_Number();
            const bool hasRegister = IEEE_OptionalNumber(&w);
            Lifetime(symbol, v, hasRegister, w);
            return;
        }
        case IEEE_ATN_STATIC_AT: {
            const std::uint32_t start = IEEE_Number();
            const std::uint32_t mode = IEEE_Number();
            const std::uint32_t flag = IEEE_Number();
            IEEE_Number();
            IEEE_SkipOptionalNumbers(2);
            IEEE_AsnPrefix();
            const std::uint32_t value = IEEE_Number();
            const std::uint8_t itemClass = flag ? 'A' : 'B';
            // Mode 0 places the variable at the first number. Mode 3 takes the address from the
            // assigned value and describes a four-byte reference to the type. For other modes the
            // record is read and nothing is added.
            if (mode == 0) {
                StaticVariable(typeIndex, start, itemClass);
            } else if (mode == 3 && typeIndex && !s.options.limited) {
                HllType ref{};
                ref.typeKind = HK_REFERENCE;
                ref.size = 4;
                ref.kindData = IEEE_ResolveType(typeIndex);
                HllType* t = DBG_AddType(&ref);
                SymbolTyped item{};
                item.start = value;
                item.end = value + ref.size - 1;
                item.location = LOAD_Options().dataClass;
                item.kind = SYM_KIND_VARIABLE;
                item.itemClass = IsBlock(Top()) && itemClass != 'A' ? 'D' : itemClass;
                item.parent = Top();
                item.type = t;
                int length;
                const char* name = CurrentName(&length);
                SYM_AddStatic(&item, name, length);
            }
            return;
        }
        case IEEE_ATN_CONSTANT: {
            const std::uint32_t kind = IEEE_Number();
            IEEE_SkipOptionalNumbers(2);
            int valueLength = -1;
            if (IsIeeeNameStart(IEEE_Peek())) valueLength = IEEE_Name(text);
            bool hasValue = false;
            if (IEEE_Peek() == IEEE_AS) {
                IEEE_AsnPrefix();
                v = IEEE_Number();
                hasValue = true;
            }
            if (kind == IEEE_CONSTANT_MACRO && LOAD_Options().macro && valueLength >= 0)
                SYM_AddMacro(s.name, s.nameLength, text, valueLength);
            else if (s.options.constants && hasValue) {
                SymbolTyped t{};
                t.start = v;
                // The constant's value takes the place of an address, and the empty range shows
                // that no memory belongs to it.
                t.end = v - 1;
                t.location = LOAD_Options().defaultClass;
                t.kind = SYM_KIND_LABEL;
                t.itemClass = 'B';
                t.parent = Top() ? Top() : s.global;
                int length;
                const char* name = CurrentName(&length);
                SYM_AddStatic(&t, name, length);
            }
            return;
        }
        case IEEE_ATN_ARRAY_LABEL: {
            IEEE_OptionalNumber(&w);
            std::uint32_t count = 0;
            IEEE_OptionalNumber(&count);
            IEEE_AsnPrefix();
            v = IEEE_Number();
            // The element size turns the count into bytes: 10 elements of IEEE_T_USHORT cover 20
            // bytes. For a type not listed the unit is 0 and the label gets an empty range.
            const std::uint32_t unit = typeIndex == IEEE_T_CHAR ? 1 : typeIndex == IEEE_T_USHORT ? 2 : typeIndex == IEEE_T_ULONG ? 4 : 0;
            SymbolTyped t{};
            t.start = v;
            t.end = v + count * unit - 1;
            t.location = LOAD_Options().defaultClass;
            t.kind = SYM_KIND_LABEL;
            t.itemClass = 'B';
            t.parent = Top() ? Top() : s.global;
            int length;
            const char* name = CurrentName(&length);
            SYM_AddStatic(&t, name, length);
            return;
        }
        case IEEE_ATN_SKIP10_A: case IEEE_ATN_SKIP10_B: case IEEE_ATN_SKIP10_C: case IEEE_ATN_SKIP10_D:
            IEEE_SkipOptionalNumbers(10);
            return;
        case IEEE_ATN_SKIP1_A: case IEEE_ATN_SKIP1_B: IEEE_Number(); return;
        case IEEE_ATN_SKIP6: IEEE_SkipOptionalNumbers(6); return;
        case IEEE_ATN_NAME_A: case IEEE_ATN_NAME_B: IEEE_Name(text); return;
        case IEEE_ATN_SKIP3_10: IEEE_SkipOptionalNumbers(3); IEEE_SkipOptionalNumbers(10); return;
        case IEEE_ATN_MISC_PROCEDURE: case IEEE_ATN_MISC_VARIABLE: case IEEE_ATN_MISC_MODULE: Miscellaneous(code); return;
        default: LOAD_ErrWrongItem();
    }
}

}  // namespace

// ---- Entry points ---------------------------------------------------------------------------------

void IEEE_SelectLanguage() {
    IeeeState& s = S();
    IEEE_SetLanguage("ANY-C", 1);
    if (s.options.cfront) {
        SYM_Settings().demangleStyle = 1;
        HLL_DemanglerInit();
        IEEE_SetLanguage("CFRONT-C++", 2);
    }
    s.languageSelected = true;
}

void IEEE_StartDebug(std::uint32_t expected) {
    IeeeState& s = S();
    s.debugStarted = true;
    s.blocks.clear();
    // The program is the outermost parent. This entry is put in directly, and IEEE_BlockEnd
    // reports an error before it would be removed.
    s.blocks.push_back({SYM_CurrentProgram(), nullptr, 0});
    s.module = nullptr;
    s.function = nullptr;
    s.insertion = s.lastLocal = nullptr;
    s.previousLine = nullptr;
    s.lineMarker = 0;
    s.headerState = 0;
    s.firstUnitType = s.options.pack >= 0 ? std::uint32_t{IEEE_T_BUILTIN_END} : 0u;
    SYM_SetPrefix('_', 0);
    SYM_Settings().frameRegister = kFrameCode;
    // A count that is negative when read as signed, or that is above 500000, is replaced by 500000
    // before the type store is opened with it.
    if (static_cast<std::int32_t>(expected) < 0 || expected > 500000) expected = 500000;
    // Has to come before the arena is created below. IEEE_FreeDebug tests the same option, so
    // creating and freeing stay paired.
    if (s.options.limited) s.options.matching = false;
    s.names.clear();
    s.nameBaseSet = false;
    IEEE_ResetTypes(s.options.limited ? 300 : 1024);
    if (s.options.matching) SYM_CreateLoaderArena();
    DBG_OpenTypes(s.options.limited ? -1 : s.options.pack, expected);
    IEEE_SelectLanguage();
    // Statics and labels read while no block item is on the stack get this module as their parent.
    s.global = SYM_AddGlobalModule();
}

void IEEE_ReadNameRecord() {
    // The index and name stay in the state and apply to the attribute records that follow, until
    // the next name record replaces them.
    IeeeState& s = S();
    s.nameIndex = IEEE_Number();
    s.nameLength = IEEE_Name(s.name);
}

void IEEE_ReadAttribute() {
    switch (IEEE_Byte()) {
        case IEEE_VAR_I: PublicAttribute(); return;
        case IEEE_VAR_N: NumberedAttribute(); return;
        case IEEE_VAR_X: {
            IEEE_SkipOptionalNumbers(5);
            std::uint32_t v;
            if (IEEE_OptionalNumber(&v)) LOAD_ErrWrongItem();
            return;
        }
        default: LOAD_ErrWrongItem();
    }
}

void IEEE_BlockBegin() {
    IeeeState& s = S();
    const int type = IEEE_Byte();
    const std::uint32_t size = IEEE_Number();
    char name[IEEE_NAME_MAX + 1];
    const int length = IEEE_Name(name);
    switch (type) {
        case IEEE_BB_UNIT_TYPES:
            if (!s.options.limited) IEEE_BeginUnitTypes();
            // A unit header with size 0 sets the language back to the default choice before its
            // module begins.
            if (size == 0) IEEE_SelectLanguage();
            BeginModule(name, type);
            return;
        case IEEE_BB_MODULE: BeginModule(name, type); return;
        case IEEE_BB_GLOBAL_TYPES:
            if (!s.options.limited) IEEE_EndGlobalTypes();
            Push(nullptr, type);
            return;
        case IEEE_BB_FUNCTION: case IEEE_BB_LOCAL_FUNCTION: BeginFunction(type, name, length); return;
        case IEEE_BB_SOURCE: BeginSource(name); return;
        case IEEE_BB_ASM_MODULE: {
            char text[IEEE_NAME_MAX + 1];
            if (IsIeeeNameStart(IEEE_Peek())) {
                IEEE_Name(text);
                std::uint32_t v;
                if (IEEE_OptionalNumber(&v) && IsIeeeNameStart(IEEE_Peek())) IEEE_Name(text);
            }
            IEEE_SkipOptionalNumbers(6);
            // As with an empty source block, the end is consumed here because no entry was pushed
            // for it.
            if (IEEE_Peek() == IEEE_BE) {
                IEEE_Byte();
                std::uint32_t x;
                IEEE_OptionalNumber(&x);
                return;
            }
            // Inside an open module the block adds a level for that same module; a new record is
            // made when none is open.
            if (!s.module) {
                BeginModule(name, type);
            } else {
                Push(s.module, type);
            }
            return;
        }
        case IEEE_BB_SECTION: {
            const int sectionType = IEEE_Byte();
            IEEE_Number();
            const std::uint32_t address = IEEE_Number();
            if (sectionType == 0) {
                // The enclosing item is pushed again under a type of its own, so that its end pops
                // one entry and leaves sectionIsCode alone, which gets no entry here.
                Push(Top(), kSectionNone);
                return;
            }
            struct Kind {
                const char* name;
                int location;  // 0 program, 1 data, 2 default
                std::uint8_t kind;
            };
            static const Kind kKinds[] = {{"UNKNOWN", 2, 255}, {"CODE", 0, 36}, {"DATA", 1, 19},
                                          {"ROMDATA", 1, 33}, {"STACK", 1, 3},   {"MEMORY", 1, 15}};
            // A type outside 1 to 5 uses entry 0, the unknown kind.
            const Kind& k = kKinds[sectionType >= 1 && sectionType <= 5 ? sectionType : 0];
            SectionRecord* section = nullptr;
            if (s.options.msec) {
                const LoadOptions& o = LOAD_Options();
                SectionRecord t{};
                t.start = address;
                // The range starts out empty, and IEEE_BlockEnd adds the size: 0x1000 with a size
                // of 0x200 ends at 0x11FF.
                t.end = address - 1;
                t.location = k.location == 0 ? o.programClass : k.location == 1 ? o.dataClass : o.defaultClass;
                t.kind = 'A';
                t.itemClass = 'A';
                t.parent = Top();
                t.words[3] = k.kind;
                section = SYM_AddSection(&t, k.name, static_cast<int>(std::strlen(k.name)));
            }
            // The entry is pushed even without a section record, so that begin and end stay paired
            // when msec is off.
            Push(section, IEEE_BB_SECTION);
            if (sectionType == 1 && s.module) {
                s.codeSectionStart = address;
                // The range from before the section is kept aside, since the module's start is
                // overwritten now and the final range is worked out from the backup when the
                // section ends.
                s.moduleStartBackup = s.module->start;
                s.moduleEndBackup = s.module->end;
                s.module->start = address;
                SymbolProgram* p = SYM_CurrentProgram();
                if (address < p->start) p->start = address;
            }
            s.sectionIsCode.push_back(sectionType == 1);
            return;
        }
        default: LOAD_ErrWrongItem();
    }
}

void IEEE_BlockEnd() {
    IeeeState& s = S();
    if (s.blocks.size() <= 1) LOAD_ErrWrongItem();
    // Copied before the pop, as a reference into the stack would no longer be valid after it.
    const IeeeBlock popped = s.blocks.back();
    s.blocks.pop_back();
    switch (popped.type) {
        // Types numbered above the highest global one belong to the units that follow.
        case IEEE_BB_GLOBAL_TYPES: s.firstUnitType = s.highestType + 1; break;
        case IEEE_BB_SOURCE: if (s.options.include) s.previousLine = nullptr, s.lineMarker = 1; break;
        // With no current module left, a later module block gets a new record even if it has the
        // same name.
        case IEEE_BB_ASM_MODULE: s.module = nullptr; break;
        case IEEE_BB_MODULE: IEEE_BindMemberFunctions(); break;
        default: break;
    }
    std::uint32_t x;
    // A block may end without an address. A function then gets no function record and no live
    // ranges, but its insertion point and the section flags are still put back, so the outer
    // blocks stay in step.
    if (!IEEE_OptionalNumber(&x)) {
        if (popped.type == IEEE_BB_FUNCTION || popped.type == IEEE_BB_LOCAL_FUNCTION) s.insertion = popped.insertion;
        if (popped.type == IEEE_BB_SECTION) s.sectionIsCode.pop_back();
        return;
    }
    if (popped.type == IEEE_BB_FUNCTION || popped.type == IEEE_BB_LOCAL_FUNCTION) {
        EndFunction(popped, x);
        return;
    }
    if (popped.type == IEEE_BB_SECTION) {
        const bool code = s.sectionIsCode.back();
        s.sectionIsCode.pop_back();
        if (popped.item) popped.item->end += x;
        if (code && s.module) {
            // The closing number of a section is its size, unlike a function's, which is an
            // address. A module that covered 0x1000 to 0x17FF and ends a code section at 0x2000
            // with size 0x400 now covers 0x1000 to 0x23FF.
            const std::uint32_t end = s.codeSectionStart + x - 1;
            // A module that had no code before this section still has its start above its end, and
            // then takes the section's range as it is.
            const bool had = s.moduleStartBackup <= s.moduleEndBackup;
            s.module->start = had && s.moduleStartBackup < s.codeSectionStart ? s.moduleStartBackup : s.codeSectionStart;
            s.module->end = had && s.moduleEndBackup > end ? s.moduleEndBackup : end;
            SymbolProgram* p = SYM_CurrentProgram();
            if (s.module->end > p->end) p->end = s.module->end;
        }
    }
}

// Does the work that needs the complete load, then frees the reading state. The lists of modules
// and sources must be whole before names and paths are settled.
void IEEE_FinishProgram() {
    IeeeState& s = S();
    SymbolProgram* p = SYM_CurrentProgram();
    if (s.options.cfront) {
        for (auto* m = static_cast<SymbolModule*>(p->lists[SYM_LIST_MODULES].head); m; m = static_cast<SymbolModule*>(m->next)) {
            if (!m->source) continue;
            const char* name = m->source->path;
            const char* dot = std::strrchr(name, '.');
            if (!dot) continue;
            const char* begin = name;
            // Finds the start of the last name part before the extension: "src/list.cc" gives
            // "list" and "a.b.cc" gives "b".
            for (const char* c = name; c < dot; ++c)
                if (*c == '/' || *c == '\\' || *c == '.') begin = c + 1;
            SYM_SetName(m, begin, static_cast<int>(dot - begin));
        }
    }
    if (s.options.include) {
        for (auto* r = static_cast<SourceRecord*>(p->lists[SYM_LIST_SOURCES].head); r; r = static_cast<SourceRecord*>(r->next)) {
            // The path is built in a separate buffer, as the record's own path is both the input
            // and the place for the result.
            char path[SYM_SOURCE_PATH_SIZE];
            SYM_NormalizeSourcePath(path, r->path);
            std::snprintf(r->path, sizeof r->path, "%s", path);
        }
    }
    // Must run before IEEE_FreeDebug, which frees the loader arena.
    if (s.options.matching) SYM_BindGlobalsToTypes();
    IEEE_FreeDebug();
}

void IEEE_FreeDebug() {
    IeeeState& s = S();
    // The arena is freed only if debug reading was started with matching on. As debugStarted is
    // cleared below, a second call does not free it again.
    if (s.debugStarted && s.options.matching) SYM_FreeLoaderArena();
    DBG_CloseTypes();
    s.debugStarted = false;
    s.blocks = {};
    s.names = {};
    s.frames = {};
    s.sectionIsCode = {};
    s.classMembers = {};
}
