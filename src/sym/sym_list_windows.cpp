// The sYmbol.List windows: read-only views over the database's sorted arrays (programs, modules,
// lines, stack and attribute records, imports, the loaded-range map, macros, colour classes,
// sections, sources, and the statics, functions and locals). Every redraw reads the arrays, so a
// window follows each load, reset and deletion.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/services.h"
#include "debug/address.h"
#include "debug/popup.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_frame.h"
#include "sym/sym_lists.h"
#include "sym/sym_tree.h"
#include "sym/sym_windows.h"
#include "win/header_lines.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr int kAddressColumns = 18;
constexpr char kSeparator = 0x10;
constexpr std::uint32_t kJava = 0x4A415641;  // "JAVA" in an attribute record's value word

int PathWidth() { return SYM_Settings().pathWidth; }
int NameWidth() { return SYM_Settings().nameWidth; }

std::string Field(const std::string& text, int width) { return SYM_FitText(text, width); }

std::string Decimal(std::int64_t v) { return std::to_string(v); }
std::string Hex8(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string Range(std::uint32_t start, std::uint32_t end, std::uint32_t access) {
    char text[64] = {};
    if (end + 1 == start) {
        EMU_FormatAddress(text, AddressValue{start, access});
        return text;
    }
    const int n = EMU_FormatRangeFixed(text, AddressValue{start, access}, AddressValue{end, access});
    std::string s(text, static_cast<std::size_t>(n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string ItemPath(const SymbolItem* item) {
    char text[4096] = {};
    const int n = SYM_ItemPath(item, text);
    return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

std::string SourceName(const SourceRecord* s) { return s ? std::string(s->name, s->nameLength) : std::string(); }

std::string FormatName(std::uint32_t index) {
    const ProgramFormat* f = SYM_Format(static_cast<int>(index));
    return f ? f->name : "";
}

template <class T>
const T* At(SymIndexKind kind, int row) {
    const SymIndex& ix = SYM_GetIndex(kind);
    return row >= 0 && static_cast<std::uint32_t>(row) < ix.count ? static_cast<const T*>(ix.items[row]) : nullptr;
}

// ---- The windows ----------------------------------------------------------------------------------

struct Row {
    bool address = false;  // the row has an address column
    std::uint32_t start = 0, end = 0, access = 0;
    std::string location;  // the address column's text when not a plain range
    std::string text;
};

struct ListKind {
    const char* keyword;
    const char* title;
    SymIndexKind index;  // the array the rows come from (SYM_IX_COUNT: none)
    bool fixed;          // the address column is shown
    std::string (*header)();
    int (*count)();
    Row (*row)(int line);
    std::string (*activate)(int line);  // the command of an activated row ("": none)
    // A click selects the row's address (the record lists), or its symbol (the symbol lists).
    bool addressRows = false;
    const SymbolItem* (*item)(int line) = nullptr;
};

std::string Sep() { return std::string(1, kSeparator); }

int IndexCount(SymIndexKind kind) { return static_cast<int>(SYM_GetIndex(kind).count); }

// Programs.
std::string ProgramHeader() {
    return std::string("program             format      statics  functions  locals    modules    types    sources    "
                       "lines   sections   stacks    attribute  task   command ") + '\x0A' + " sourcepath";
}
Row ProgramRow(int line) {
    Row r;
    const SymbolProgram* p = SYM_Program(line);
    if (!p) return r;
    r.address = true;
    r.start = p->start;
    r.end = p->end;
    r.access = p->location;
    std::string t = Field(std::string(p->name, p->nameLength), 20) + Field(p->format, 10);
    for (SymListIndex l : {SYM_LIST_STATICS, SYM_LIST_FUNCTIONS, SYM_LIST_LOCALS, SYM_LIST_MODULES, SYM_LIST_TYPES,
                           SYM_LIST_SOURCES, SYM_LIST_LINES, SYM_LIST_SECTIONS, SYM_LIST_STACKS, SYM_LIST_FRAMEOFFSETS})
        t += SYM_CentredText(Decimal(p->lists[l].count) + ".", 10);
    r.text = t + " " + Hex8(p->magic) + " " + p->origin + " " + '\x0A' + " " + p->loadDirectory;
    return r;
}

// Modules.
std::string ModuleHeader() { return Field("path\\module", PathWidth()) + Sep() + Field("source", NameWidth()) + Sep() +
                                    Field("compiler", 10) + Sep() + "size"; }
Row ModuleRow(int line) {
    Row r;
    const auto* m = At<SymbolModule>(SYM_IX_MODULES, line);
    if (!m) return r;
    r = Row{true, m->start, m->end, m->location, "", ""};
    const bool none = m->start == 0xFFFFFFFFu && m->end == 0;
    r.text = Field(ItemPath(m), PathWidth()) + Sep() + Field(SourceName(m->source), NameWidth()) + Sep() +
             Field(FormatName(m->formatIndex), 10) + Sep() + (none ? "" : Decimal(std::int64_t{m->end} - m->start + 1));
    return r;
}
// A module name is quoted in back quotes when it holds other characters than a plain name's.
std::string ModuleActivate(int line) {
    const auto* m = At<SymbolModule>(SYM_IX_MODULES, line);
    if (!m) return "";
    std::string name(m->name, m->nameLength);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
    return "y " + (plain ? name : "`" + name + "`") + "\\*";
}

// Line records.
std::string LineHeader() { return Field("source\\line", PathWidth()) + Sep() + "offset    "; }
Row LineRow(int line) {
    Row r;
    const auto* l = At<LineRecord>(SYM_IX_LINES, line);
    if (!l) return r;
    r = Row{true, l->start, l->end, SYM_PROGRAM_CLASS, "", ""};
    const SourceRecord* s = SYM_LineSource(l);
    std::string t = SourceName(s) + "\\" + Decimal(l->firstLine);
    const bool columns = SYM_LineMode() != 0;
    const auto* ll = static_cast<const LineRecordLong*>(l);
    if (columns && ll->firstColumn >= 0) t += "\\" + Decimal(ll->firstColumn);
    t += "--" + Decimal(l->lastLine);
    if (columns && ll->lastColumn >= 0) t += "\\" + Decimal(ll->lastColumn);
    std::string offset;
    char number[16];
    std::snprintf(number, sizeof number, "%10d", l->textOffset);
    if (s && s->reader) offset += "   prelim.";
    offset += s && s->state == -2 ? "      n.f." : l->textOffset < 0 ? "      n.d." : number;
    r.text = Field(t, PathWidth()) + Sep() + offset;
    return r;
}

// Stack and attribute records: from the record's address to the next record's - 1.
template <SymIndexKind kKind>
Row RecordRow(int line) {
    Row r;
    const auto* s = At<StackRecord>(kKind, line);
    if (!s) return r;
    const auto* next = At<StackRecord>(kKind, line + 1);
    r = Row{true, s->address, next ? next->address - 1 : s->address, SYM_PROGRAM_CLASS, "", ""};
    if (kKind == SYM_IX_STACKS) r.text = static_cast<std::int32_t>(s->value) < 0 ? "" : Hex8(s->value);
    else r.text = s->value == kJava ? "JAVA" : "";
    return r;
}

// Imports.
Row ImportRow(int line) {
    Row r;
    if (const auto* i = At<ImportRecord>(SYM_IX_IMPORTS, line)) r.text = std::string(i->name, i->nameLength);
    return r;
}

// The loaded-range map.
Row MapRow(int line) {
    Row r;
    const auto* m = At<LoadedRange>(SYM_IX_RANGES, line);
    if (!m) return r;
    r = Row{true, m->start, m->end, m->accessClass, "", ""};
    r.text = m->order ? Decimal(m->order) : "incomplete, use /MAP";
    return r;
}

// Macros.
std::string MacroHeader() { return Field("macro", NameWidth()) + Sep() + "contents"; }
Row MacroRow(int line) {
    Row r;
    if (const auto* m = At<MacroRecord>(SYM_IX_MACROS, line))
        r.text = Field(std::string(m->name, m->nameLength), NameWidth()) + Sep() + std::string(m->value, m->valueLength);
    return r;
}

// Sections: the access letters RWX from flag bits 0 to 2, then L (bit 5) and 0 (bit 4).
std::string SectionHeader() {
    return Field("path\\section", PathWidth()) + Sep() + "acc" + Sep() + "init" + Sep() + "physical";
}
Row SectionRow(int line) {
    Row r;
    const auto* s = At<SectionRecord>(SYM_IX_SECTIONS, line);
    if (!s) return r;
    r = Row{true, s->start, s->end, s->location, "", ""};
    const std::uint32_t f = s->words[0];
    std::string acc = {(f & 1) ? 'R' : '-', (f & 2) ? 'W' : '-', (f & 4) ? 'X' : '-'};
    std::string init = {(f & 0x20) ? 'L' : '-', (f & 0x10) ? '0' : '-'};
    std::string physical;
    if (s->words[1]) physical = Range(s->words[2], s->words[3], s->words[1]);
    r.text = Field(ItemPath(s), PathWidth()) + Sep() + acc + Sep() + init + "  " + Sep() + physical;
    return r;
}

// Sources.
std::string SourceHeader() { return Field("modul\\source", PathWidth()) + Sep() + Field("file", PathWidth()) + Sep() + "state"; }
Row SourceRow(int line) {
    Row r;
    const auto* s = At<SourceRecord>(SYM_IX_SOURCES, line);
    if (!s) return r;
    const char* state = s->state == -2 ? "error   " : s->state != -1 ? "loaded  " : "        ";
    r.text = Field(ItemPath(s), PathWidth()) + Sep() + Field(s->path, PathWidth()) + Sep() + state;
    return r;
}

// Types: the named ones by name; with /Unnamed every type.
bool g_unnamedTypes = false;
std::string TypeHeader() { return Field("type", NameWidth()) + Sep() + "physical"; }
std::string TypeText(const HllType* t) {
    if (!t) return "";
    return Field(t->name ? std::string(t->name, t->nameLength) : std::string(), NameWidth()) + Sep() +
           SYM_DescribeType(const_cast<HllType*>(t));
}
int TypeCount() { return static_cast<int>(g_unnamedTypes ? SYM_GetIndex(SYM_IX_TYPES).count : SYM_NamedTypeCount()); }
Row TypeRow(int line) {
    Row r;
    if (line < TypeCount()) r.text = TypeText(At<HllType>(SYM_IX_TYPES, line));
    return r;
}
std::string TypeActivate(int line) {
    const HllType* t = line < TypeCount() ? At<HllType>(SYM_IX_TYPES, line) : nullptr;
    return t && t->nameLength ? "v.type % %m %l %hi %sp " + std::string(t->name, t->nameLength) : "";
}
// The built-in types of the current language: an empty slot an empty line.
Row BuiltinRow(int line) {
    Row r;
    const ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    if (f && line >= 0 && line < SYM_BUILTIN_TYPES && f->builtin[line]) r.text = TypeText(f->builtin[line]);
    return r;
}

// ---- The symbol lists: statics, functions, locals ---------------------------------------------------

std::string SymbolHeader() {
    return Field("path\\symbol", PathWidth() + 1) + Sep() + Field("type", NameWidth() + 1) + Sep() + "scope" + Sep() + "info";
}

std::string ClassCode(std::uint8_t cls) {
    switch (cls) {
        case 0x12: return "MR ";
        case 0x14: return "BR ";
        case 0x24: return "BF ";
        case 0x41: return "G  ";
        case 0x42: return "M  ";
        case 0x44: return "BS ";
        case 0x64: return "BL ";
        case 0x94: return "PR ";
        case 0xA4: return "PF ";
        case 0xC4: return "PS ";
        case 0xE4: return "PL ";
        default: return "   ";
    }
}

std::string FunctionInfo(const FunctionRecord* f) {
    if (!f->frame) return "";
    char flags[16];
    std::snprintf(flags, sizeof flags, "%X ", f->frame->flags);
    std::string s = std::string("frame: ") + flags + SYM_FrameInfoText(f->frame);
    if (f->frame->exits) {
        s += " exit:";
        for (const FrameExit* e = f->frame->exits; e; e = e->next) {
            char a[32] = {};
            EMU_FormatAddress(a, AddressValue{e->address, f->location});
            s += std::string(" ") + a;
        }
    }
    return s;
}

std::string SymbolInfo(const SymbolItem* item, bool functions) {
    if (item->kind == SYM_KIND_MODULE) {
        const auto* m = static_cast<const SymbolModule*>(item);
        std::string s;
        if (const ProgramFormat* f = SYM_Format(static_cast<int>(m->formatIndex)); f && f->name[0])
            s += std::string("compiler: ") + f->name;
        if (m->source) s += " source: " + SourceName(m->source);
        return s;
    }
    if (functions && item->kind == SYM_KIND_FUNCTION) return FunctionInfo(static_cast<const FunctionRecord*>(item));
    if (item->kind == SYM_KIND_VARIABLE && (item->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME)) &&
        !(item->itemClass & SYM_CLASS_STATIC)) {
        const auto* l = static_cast<const SymbolLocal*>(item);
        if (l->liveEnd >= l->liveStart && l->liveEnd) {
            const std::uint32_t access = item->parent ? item->parent->location : SYM_PROGRAM_CLASS;
            return "alive: " + Range(l->liveStart, l->liveEnd, access) + " ";
        }
    }
    return "";
}

Row SymbolRow(const SymbolItem* item, bool functions) {
    Row r;
    if (!item) return r;
    r.address = true;
    r.start = item->start;
    r.end = item->end;
    r.access = item->location;
    r.location = SYM_ItemLocationText(item, kAddressColumns);
    const bool scope = item->kind == SYM_KIND_MODULE || item->kind == SYM_KIND_BLOCK;
    r.text = Field(ItemPath(item), PathWidth() + 1) + Sep() + SYM_ScopeKindText(item, NameWidth() + 1) + Sep() +
             (scope ? "   " : ClassCode(item->itemClass)) + "  " + Sep() + SymbolInfo(item, functions);
    return r;
}
Row StaticRow(int line) { return SymbolRow(At<SymbolItem>(SYM_IX_STATICS, line), false); }
Row FunctionRow(int line) { return SymbolRow(At<SymbolItem>(SYM_IX_FUNCTIONS, line), true); }

// Locals in index order: the chain from the first local.
const SymbolItem* LocalAt(int line) {
    const SymbolItem* it = SYM_FirstLocal();
    for (int i = 0; it && i < line; ++i) it = it->next;
    return line >= 0 ? it : nullptr;
}
int LocalCount() {
    int n = 0;
    for (const SymbolItem* it = SYM_FirstLocal(); it; it = it->next) ++n;
    return n;
}
Row LocalRow(int line) { return SymbolRow(LocalAt(line), false); }

// The tree of modules opened to their statics, functions to their blocks and locals.
SymbolTree g_tree;
std::string TreeHeader() {
    return Field("name", PathWidth() + 1) + Sep() + Field("type", NameWidth() + 1) + Sep() + "scope" + Sep() + "info";
}
int TreeCount() {
    SYM_TreeBuild(&g_tree);
    return static_cast<int>(g_tree.entries.size());
}
Row TreeRow(int line) {
    const SymbolItem* item = SYM_TreeItem(&g_tree, line);
    if (!item) return Row{};
    Row r = SymbolRow(item, false);
    const std::size_t sep = r.text.find(kSeparator);
    r.text = SYM_TreePrefixText(g_tree.entries[static_cast<std::size_t>(line)], PathWidth() + 1, nullptr) +
             r.text.substr(sep == std::string::npos ? r.text.size() : sep);
    return r;
}

// The browser's default command for an item: functions and code labels are listed, variables
// viewed, data labels dumped.
std::string ItemCommand(const SymbolItem* item) {
    if (!item) return "";
    char name[4096] = {};
    SYM_QuotedName(name, item);
    if (item->kind == SYM_KIND_FUNCTION) return std::string("Data.List ") + name;
    if (item->kind == SYM_KIND_VARIABLE) return std::string("Var.View ") + name;
    const bool code = (SYM_NormalizeAccessClass(item->location) & 0xF0000000u) == (SYM_PROGRAM_CLASS & 0xF0000000u);
    return std::string(code ? "Data.List " : "Data.dump ") + name;
}

std::string ListAddress(std::uint32_t start, std::uint32_t access) {
    char text[64] = {};
    EMU_FormatAddress(text, AddressValue{start, access});
    return std::string("Data.List ") + text;
}

template <Row (*kRow)(int)>
std::string ListActivate(int line) {
    const Row r = kRow(line);
    return r.address ? ListAddress(r.start, r.access) : "";
}

// The EDIT command of a source; the name comes from the object file, so it is quoted with its
// quotes doubled.
std::string SourceActivate(int line) {
    const auto* s = At<SourceRecord>(SYM_IX_SOURCES, line);
    if (!s) return "";
    if (s->state == -1) SYM_LoadSourceText(const_cast<SourceRecord*>(s));
    std::string quoted = "\"";
    for (const char* c = s->path; *c; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return "EDIT " + quoted + "\"";
}

std::string NoCommand(int) { return ""; }
int ProgramCount() { return SYM_ProgramCount(); }
template <SymIndexKind kKind>
int CountOf() { return IndexCount(kKind); }

const ListKind kKinds[] = {
    {"P", "sYmbol.List.Program", SYM_IX_COUNT, true, ProgramHeader, ProgramCount, ProgramRow, NoCommand},
    {"M", "sYmbol.List.Module", SYM_IX_MODULES, true, ModuleHeader, CountOf<SYM_IX_MODULES>, ModuleRow, ModuleActivate},
    {"LINE", "sYmbol.List.LINE", SYM_IX_LINES, true, LineHeader, CountOf<SYM_IX_LINES>, LineRow, ListActivate<LineRow>,
     true},
    {"STACK", "sYmbol.List.STACK", SYM_IX_STACKS, true, [] { return std::string("offset"); }, CountOf<SYM_IX_STACKS>,
     RecordRow<SYM_IX_STACKS>, ListActivate<RecordRow<SYM_IX_STACKS>>, true},
    {"ATTR", "sYmbol.List.ATTRibute", SYM_IX_FRAMEOFFSETS, true, [] { return std::string("info"); },
     CountOf<SYM_IX_FRAMEOFFSETS>, RecordRow<SYM_IX_FRAMEOFFSETS>, ListActivate<RecordRow<SYM_IX_FRAMEOFFSETS>>, true},
    {"IMPORT", "sYmbol.List.IMPORT", SYM_IX_COUNT, false, [] { return std::string("import"); }, CountOf<SYM_IX_IMPORTS>,
     ImportRow, NoCommand},
    {"MAP", "sYmbol.List.MAP", SYM_IX_RANGES, true, [] { return std::string("load order"); }, CountOf<SYM_IX_RANGES>,
     MapRow, ListActivate<MapRow>, true},
    {"MACRO", "sYmbol.List.MACRO", SYM_IX_COUNT, false, MacroHeader, CountOf<SYM_IX_MACROS>, MacroRow, NoCommand},
    {"T", "sYmbol.List.Type", SYM_IX_COUNT, false, TypeHeader, TypeCount, TypeRow, TypeActivate},
    {"BUILTIN", "sYmbol.List.BUILTIN", SYM_IX_COUNT, false, TypeHeader, [] { return SYM_BUILTIN_TYPES; }, BuiltinRow,
     NoCommand},
    {"SEC", "sYmbol.List.SECtion", SYM_IX_SECTIONS, true, SectionHeader, CountOf<SYM_IX_SECTIONS>, SectionRow,
     ListActivate<SectionRow>, true},
    {"SOURCE", "sYmbol.List.SOURCE", SYM_IX_COUNT, false, SourceHeader, CountOf<SYM_IX_SOURCES>, SourceRow,
     SourceActivate},
    {"S", "sYmbol.List.Static", SYM_IX_STATICS, true, SymbolHeader, CountOf<SYM_IX_STATICS>, StaticRow,
     [](int line) { return ItemCommand(At<SymbolItem>(SYM_IX_STATICS, line)); }, false,
     [](int line) { return At<SymbolItem>(SYM_IX_STATICS, line); }},
    {"F", "sYmbol.List.Function", SYM_IX_FUNCTIONS, true, SymbolHeader, CountOf<SYM_IX_FUNCTIONS>, FunctionRow,
     [](int line) { return ItemCommand(At<SymbolItem>(SYM_IX_FUNCTIONS, line)); }, false,
     [](int line) { return At<SymbolItem>(SYM_IX_FUNCTIONS, line); }},
    {"L", "sYmbol.List.Local", SYM_IX_COUNT, true, SymbolHeader, LocalCount, LocalRow,
     [](int line) { return ItemCommand(LocalAt(line)); }, false, LocalAt},
    {"TREE", "sYmbol.List.TREE", SYM_IX_COUNT, true, TreeHeader, TreeCount, TreeRow,
     [](int line) { return ItemCommand(SYM_TreeItem(&g_tree, line)); }, false,
     [](int line) -> const SymbolItem* { return SYM_TreeItem(&g_tree, line); }},
};

// The list kind of a window is its creator value.
const ListKind& KindOf(const WindowRecord* w) { return kKinds[w->creatorValue1]; }

std::string AddressText(const Row& r) {
    if (!r.location.empty()) return r.location;
    if (r.start == 0xFFFFFFFFu && r.end == 0) return SYM_CentredText("none", kAddressColumns);
    return Field(Range(r.start, r.end, r.access), kAddressColumns);
}

int Redraw(WindowRecord* w) {
    const ListKind& k = KindOf(w);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(k.header());
    WIN_FillToEndOfLine(WIN_BlankCell());
    if (k.fixed) {
        WIN_SelectOutputArea(0);
        WIN_SetPosition(0, w->maxHeaderLines - 1);
        WIN_PutText(Field("   address   to", kAddressColumns) + Sep());
    }
    const int count = k.count();
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    const int first = out.clipTop < 0 ? 0 : out.clipTop, last = out.clipBottom;
    int widest = w->contentWidth;
    for (int line = first; line <= last; ++line) {
        const Row r = line < count ? k.row(line) : Row{};
        if (k.fixed) {
            WIN_SelectOutputArea(2);
            WIN_SetPosition(0, line);
            if (line < count && r.address) WIN_PutText(AddressText(r) + Sep());
            WIN_FillToEndOfLine(WIN_BlankCell());
        }
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (line < count) WIN_PutText(r.text);
        WIN_FillToEndOfLine(WIN_BlankCell());
        widest = std::max(widest, static_cast<int>(r.text.size()));
    }
    w->contentWidth = widest;
    w->contentHeight = count;
    return last >= count - 1 ? 1 : 2;
}

// An item in memory: not a register or frame variable.
bool InMemory(const SymbolItem* item) {
    if (item->start == 0xFFFFFFFFu && item->end == 0) return false;
    return item->kind != SYM_KIND_VARIABLE || (item->itemClass & SYM_CLASS_STATIC) ||
           !(item->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME));
}

// What a click on the row selects: the record's address, or the symbol (its address when it has
// one in memory, its quoted name as the HLL expression).
void Select(const ListKind& k, int line) {
    if (k.addressRows) {
        const Row r = k.row(line);
        if (r.address) EMU_SelectPopupAddress(AddressValue{r.start, r.access});
        return;
    }
    const SymbolItem* item = k.item ? k.item(line) : nullptr;
    if (!item) return;
    if (InMemory(item)) EMU_SelectPopupAddress(AddressValue{item->start, item->location});
    else EMU_ClearPopupSelection();
    char name[4096] = {};
    SYM_QuotedName(name, item);
    SYM_HllSelection().select(name);
}

// The pop-up on the row under the pointer: a variable's menu for a variable, else the address
// pop-up of what the row selects.
void PreparePopup(WindowRecord* w, const ListKind& k, int line) {
    if (line < 0 || line >= k.count()) {
        EMU_ClearPopupSelection();
    } else {
        Select(k, line);
        const SymbolItem* item = k.item ? k.item(line) : nullptr;
        if (item && item->kind == SYM_KIND_VARIABLE) {
            if (const CommandEntry* menu = SYM_HllSelection().variableMenu()) {
                w->localMenu = menu;
                return;
            }
        }
    }
    EMU_OpenAddressPopup();
    w->localMenu = EMU_AddressPopupMenu();
}

// A click selects the row; the pop-up request opens the menu on it; an activation runs the row's
// command as a typed one.
int WindowProc(WindowRecord* w, int message) {
    const ListKind& k = KindOf(w);
    const int line = w->cursorLine;
    switch (message) {
        case WIN_MSG_CONTEXT:
            if (!k.addressRows && !k.item) return 0;
            PreparePopup(w, k, line);
            return 0;   // the window system opens the menu
        case WIN_MSG_PRESS:
            if (line >= k.count()) return 1;
            WIN_ActivateWindow(w);
            // A click on a tree entry's marker opens or closes it and selects nothing.
            if (k.row == TreeRow) {
                int marker = 0;
                SYM_TreePrefixText(g_tree.entries[static_cast<std::size_t>(line)], PathWidth() + 1, &marker);
                if (w->cursorColumn == marker || w->cursorColumn == marker + 1) {
                    SYM_TreeToggle(&g_tree, line);
                    w->changeFlags |= WIN_CH_REDRAW;
                    return 1;
                }
            }
            Select(k, line);
            return 1;
        case WIN_MSG_DOUBLE:
            if (line < k.count()) {
                const std::string command = k.activate(line);
                if (!command.empty()) WIN_RunWindowCommand(command.c_str());
            }
            return 1;
        default: return 0;
    }
}

// The first row whose start is not below the address (the count when there is none).
int FirstRowAt(const ListKind& k, std::uint32_t address) {
    const int count = k.count();
    for (int i = 0; i < count; ++i) {
        const Row r = k.row(i);
        if (r.address && r.start >= address && !(r.start == 0xFFFFFFFFu && r.end == 0)) return i;
    }
    return count;
}

bool g_unnamedOption = false;
int UnnamedOption(CommandValue) {
    g_unnamedOption = true;
    return 1;
}
const CommandEntry kTypeOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "U", "UNNAMED", " Unnamed ", 0, UnnamedOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int OpenList(CommandValue value) {
    const ListKind& k = kKinds[value];
    bool at = false;
    std::uint32_t address = 0;
    if (k.fixed && k.index != SYM_IX_COUNT) {
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_EMPTY);
        if (type != PAR_BIT_EMPTY) {
            const ExprValue& v = CBF_Result();
            address = static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
            at = true;
        }
    }
    g_unnamedOption = false;
    if (k.row == TypeRow) CBF_ReadOption(kTypeOptions);
    const bool unnamed = g_unnamedOption;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (k.row == TreeRow) SYM_TreeInit(&g_tree, 3);
    if (k.row == TypeRow) g_unnamedTypes = unnamed;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, k.fixed ? kAddressColumns + 1 : 0, WIN_HeaderLinesShowing(1), static_cast<int>(value), 0, 0);
    if (!w) return 1;
    w->title = k.title;
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = Redraw;
    // The program and import lists only show.
    if (k.row != ProgramRow && k.row != ImportRow) w->windowProc = WindowProc;
    w->contentWidth = 40;
    w->contentHeight = k.count();
    w->requestedHeight = std::max(5, std::min(w->contentHeight + 1, 25));
    if (at) w->scrollLine = FirstRowAt(k, address);
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

CommandEntry SYM_ListTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "P", "PROGRAM", " Program ", 0, OpenList, "emu:y.l.program"},
    {CMD_SUBCOMMAND, "M", "MODULE", " Module  ", 1, OpenList, "emu:y.l.module"},
    {CMD_SUBCOMMAND, "LINE", nullptr, "  LINE   ", 2, OpenList, "emu:y.l.line"},
    {CMD_SUBCOMMAND, "STACK", nullptr, "  STACK  ", 3, OpenList, "emu:y.l.stack"},
    {CMD_SUBCOMMAND, "ATTR", "ATTRIBUTE", "ATTRibute", 4, OpenList, "emu:y.l.attribute"},
    {CMD_SUBCOMMAND, "IMPORT", nullptr, " IMPORT  ", 5, OpenList, "emu:y.l.import"},
    {CMD_SUBCOMMAND, "MAP", nullptr, "   MAP   ", 6, OpenList, "emu:y.l.map"},
    {CMD_SUBCOMMAND, "MACRO", nullptr, "  MACRO  ", 7, OpenList, "emu:y.l.macro"},
    {CMD_SUBCOMMAND, "T", "TYPE", "  Type   ", 8, OpenList, "emu:y.l.type"},
    {CMD_SUBCOMMAND, "BUILTIN", nullptr, " BUILTIN ", 9, OpenList, "emu:y.l.builtin"},
    {CMD_SUBCOMMAND, "SEC", "SECTION", " SECtion ", 10, OpenList, "emu:y.l.section"},
    {CMD_SUBCOMMAND, "SOURCE", nullptr, " SOURCE  ", 11, OpenList, "emu:y.l.source"},
    {CMD_SUBCOMMAND, "S", "STATIC", " Static  ", 12, OpenList, "emu:y.l.s"},
    {CMD_SUBCOMMAND, "F", "FUNCTION", "Function ", 13, OpenList, "emu:y.l.f"},
    {CMD_SUBCOMMAND, "L", "LOCAL", "  Local  ", 14, OpenList, "emu:y.l.l"},
    {CMD_SUBCOMMAND, "TREE", nullptr, "  TREE   ", 15, OpenList, "emu:y.l.tree"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SYM_ListGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_ListTable)); }

namespace {
SymHllSelection g_hllSelection{[](const char*) {}, []() -> const CommandEntry* { return nullptr; }};
}  // namespace
SymHllSelection& SYM_HllSelection() { return g_hllSelection; }

int SYM_RedrawOnSymbolChange(WindowRecord* w) {
    if (w->changeFlags & WIN_CH_SYMBOLS) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}
