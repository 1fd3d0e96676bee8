// sYmbol.INFO: everything the database knows about one symbol or address (its line records, its
// location and storage, its kind, frame and type) in a text window that re-resolves its symbol on
// every redraw, so that it follows reloads.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "debug/address.h"
#include "sym/sym.h"
#include "sym/sym_browser.h"
#include "sym/sym_commands.h"
#include "sym/sym_frame.h"
#include "sym/sym_lists.h"
#include "sym/sym_windows.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// Turns a symbol, a source line record or both into a list of text lines and shows that list in a
// window. InfoCommand parses the arguments, resolves the typed text and opens the window. Redraw
// resolves the kept text again and rebuilds the list through SYM_SymbolInfoLines, while Check
// swaps that text for a newly selected address when the window tracks. The two callbacks find
// their state in g_infos under the window pointer, so the entry has to exist from creation until
// the destroy callback erases it. Type descriptions come from a callback that is installed
// separately and may be absent.
constexpr char kRule = 0x05;
constexpr char kDoubleRule = 0x18;
constexpr int kRuleWidth = 60;
constexpr int kTrackStartHeight = 12;  // a tracking window that shows nothing yet
constexpr int kLocationColumns = 18;
// Half-open range: 0x8000FFFF is the last start value taken as a location list.
constexpr std::uint32_t kLocationListFirst = 0x80000000u, kLocationListEnd = 0x80010000u;

std::string Rule(char c) { return std::string(kRuleWidth, c); }

std::string RegisterName(std::int64_t reg) {
    char text[128] = {};
    SYM_RegisterLocationName(text, reg);
    return text;
}

// The end address is inclusive. A start of 0x100 with an end of 0x100, or with an end of 0xFF (an
// empty range), prints as the single address 0x100.
std::string Range(std::uint32_t start, std::uint32_t end, std::uint32_t access) {
    char text[64] = {};
    if (end + 1 == start || end == start) {
        EMU_FormatAddress(text, AddressValue{start, access});
        return text;
    }
    EMU_FormatRange(text, AddressValue{start, access}, AddressValue{end, access});
    return text;
}

std::string LineText(const LineRecord* l) {
    const SourceRecord* s = SYM_LineSource(l);
    std::string t = (s ? std::string(s->name, s->nameLength) : std::string()) + "\\" + std::to_string(l->firstLine) + "--" +
                    std::to_string(l->lastLine);
    if (s && s->path[0]) t += "     " + std::string(s->path);
    return t;
}

// The storage words of an item: scope, static or frame or register, parameter and live range.
std::string StorageWords(const SymbolItem* item) {
    const std::uint8_t c = item->itemClass;
    std::string s;
    if (c & SYM_CLASS_GLOBAL) s += "global ";
    if (c & SYM_CLASS_MODULE_LOCAL) s += "modul-local ";
    if (c & SYM_CLASS_BLOCK_LOCAL) s += "block-local ";
    // Static and frame bits together give "pseudo static", and the frame register is then not
    // named.
    if (c & SYM_CLASS_STATIC) s += (c & SYM_CLASS_FRAME) ? "pseudo static " : "static ";
    else if (c & SYM_CLASS_FRAME) s += "frame-relative " + RegisterName(SYM_Settings().frameRegister) + " ";
    if (c & SYM_CLASS_REGISTER) s += "register ";
    if (c & SYM_CLASS_PARAMETER) s += "parameter ";
    // The cast to SymbolLocal below relies on this test: a variable held in a frame or register
    // and not static.
    if (item->kind == SYM_KIND_VARIABLE && (c & (SYM_CLASS_FRAME | SYM_CLASS_REGISTER)) && !(c & SYM_CLASS_STATIC)) {
        const auto* l = static_cast<const SymbolLocal*>(item);
        // An end of 0 or an end below the start means there is no live range to print.
        if (l->liveEnd >= l->liveStart && l->liveEnd) {
            // A live range holds code addresses, so it is shown with the access class of the
            // enclosing item, or the program class when there is no parent.
            const std::uint32_t access = item->parent ? item->parent->location : SYM_PROGRAM_CLASS;
            s += "alive: " + Range(l->liveStart, l->liveEnd, access);
        }
    }
    return s;
}

// Adds nothing for an item whose start lies outside the location list range, so callers need not
// test first.
void AppendLocationList(std::vector<std::string>& out, const SymbolItem* item) {
    if (item->start < kLocationListFirst || item->start >= kLocationListEnd) return;
    SymLocationPiece pieces[32];
    const int n = SYM_DecodeRegisterLocation(item->start, pieces, 32);
    // The second bound keeps the loop inside the array even if the decoder reports more pieces
    // than fit.
    for (int i = 0; i < n && i < 32; ++i) {
        if (pieces[i].size == 16) out.push_back("  Register " + RegisterName(pieces[i].reg));
        else out.push_back("  ?");
    }
}

// While this is null, types appear with their names and no description.
SymTypeDescriber g_describer = nullptr;

// A typedef or modifier stands for the type it names.
const HllType* Named(const HllType* t) {
    // The depth limit ends a chain that loops back on itself. A chain longer than 32 comes back as
    // a typedef or modifier, which CollectAggregates ignores.
    for (int depth = 0; t && (t->typeKind == HK_TYPEDEF || t->typeKind == HK_MODIFIER) && depth < 32; ++depth)
        t = static_cast<const HllType*>(t->kindData);
    return t;
}

// Compares kind, size, count and name but not the members, so separate records of one structure
// count as the same. Both pointers must be non-null.
bool SameAggregate(const HllType* a, const HllType* b) {
    return a == b || (a->typeKind == b->typeKind && a->size == b->size && a->count == b->count &&
                      a->nameLength == b->nameLength && std::equal(a->name, a->name + a->nameLength, b->name));
}

// The structures, unions and classes a type refers to, directly or through pointers, arrays,
// functions and members, each once, at most 500.
void CollectAggregates(const HllType* type, std::vector<const HllType*>& seen, std::vector<const HllType*>& out) {
    constexpr std::size_t kMost = 500;
    // An explicit stack instead of recursion, so deeply nested types do not use up the call stack.
    std::vector<const HllType*> pending{type};
    // Each pass adds at most one entry, so the result stops at exactly 500 and whatever is still
    // pending is dropped.
    while (!pending.empty() && out.size() < kMost) {
        const HllType* t = Named(pending.back());
        pending.pop_back();
        // Null types may be pushed freely because they are discarded here.
        if (!t) continue;
        switch (t->typeKind) {
            case HK_POINTER: case HK_REFERENCE: case HK_FUNCTION:
                pending.push_back(static_cast<const HllType*>(t->kindData));
                break;
            case HK_ARRAY: case HK_PACKED:
                // An array reaches its element through a bounds record, which is dereferenced here
                // and so needs its own null test.
                if (t->kindData) pending.push_back(static_cast<const HllArrayBounds*>(t->kindData)->element);
                break;
            case HK_STRUCT: case HK_UNION: {
                if (std::any_of(seen.begin(), seen.end(), [&](const HllType* s) { return SameAggregate(s, t); })) break;
                // Marked before its members are walked, so a list node that points to its own type
                // ends the walk instead of repeating it.
                seen.push_back(t);
                // The starting type is left out because the caller has already described it. If
                // the start is a typedef, the structure behind it is a different pointer and is
                // listed.
                if (t != type) out.push_back(t);
                const auto* members = static_cast<const HllMember*>(t->kindData);
                // Members in their order: the last pushed is walked first.
                for (int i = static_cast<int>(t->count & 0xFFFF) - 1; members && i >= 0; --i) pending.push_back(members[i].type);
                break;
            }
            default: break;
        }
    }
}

// The type's name with its description, then the aggregates it refers to with theirs.
void AppendType(std::vector<std::string>& out, HllType* type, const std::string& name) {
    // A null type is accepted: with an empty name it yields one empty line and no aggregates.
    out.push_back(name + SYM_DescribeType(type));
    std::vector<const HllType*> seen, referred;
    CollectAggregates(type, seen, referred);
    if (referred.empty()) return;
    out.push_back(Rule(kRule));
    for (const HllType* t : referred)
        out.push_back("(" + std::string(t->name ? t->name : "", t->nameLength) + ")" + SYM_DescribeType(const_cast<HllType*>(t)));
}

// An unnamed type is shown by its canonical text, a null type by an empty string.
std::string TypeName(const HllType* t) {
    if (!t) return "";
    if (t->name && t->nameLength) return std::string(t->name, t->nameLength);
    char canonical[1024] = {};
    SYM_TypeCanonicalText(const_cast<HllType*>(t), canonical);
    return canonical;
}

}  // namespace

// Either pointer may be null, and with both null the list is empty. The typed text is used just
// for an item that has no parent.
std::vector<std::string> SYM_SymbolInfoLines(const char* typed, SymbolItem* item, const LineRecord* line) {
    std::vector<std::string> out;
    if (line) {
        out.push_back(LineText(line));
        out.push_back(Rule(kRule));
        // Every record of the same source line.
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        // One source line can own several address ranges, so the whole line index is scanned and
        // each match adds a line.
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            const auto* l = static_cast<const LineRecord*>(ix.items[i]);
            if (l->sourceId == line->sourceId && l->firstLine == line->firstLine && l->lastLine == line->lastLine)
                out.push_back(Range(l->start, l->end, SYM_PROGRAM_CLASS));
        }
    }
    if (!item) return out;
    if (!out.empty()) out.push_back(Rule(kDoubleRule));
    char path[4096] = {};
    const int n = SYM_ItemPath(item, path);
    // The clamp matters because a negative length would turn into a huge unsigned size.
    out.push_back(item->parent ? std::string(path, static_cast<std::size_t>(std::max(n, 0))) : std::string(typed));
    char demangled[4096] = {};
    const int d = SYM_FormatItemPathDemangled(item, demangled);
    // Compared with the path line just added, so a name that demangling leaves unchanged is not
    // shown twice. This has to run before the next rule is appended.
    if (SYM_Settings().demangle && d > 0 && std::string(demangled, static_cast<std::size_t>(d)) != out.back())
        out.push_back(demangled);
    out.push_back(Rule(kRule));
    std::string location = SYM_ItemLocationText(item, kLocationColumns);
    while (!location.empty() && location.back() == ' ') location.pop_back();
    out.push_back(location + "     " + StorageWords(item));
    AppendLocationList(out, item);
    out.push_back(Rule(kRule));
    switch (item->kind) {
        case SYM_KIND_MODULE: {
            const auto* m = static_cast<const SymbolModule*>(item);
            const ProgramFormat* f = SYM_Format(static_cast<int>(m->formatIndex));
            std::string s = "MODULE";
            if (f && f->name[0]) s += std::string(" ") + f->name;
            if (m->source) s += " " + std::string(m->source->name, m->source->nameLength);
            out.push_back(s);
            break;
        }
        case SYM_KIND_FUNCTION: {
            if (const FunctionFrameInfo* frame = SYM_GetFrameInfo(item)) {
                std::string s = SYM_FrameInfoText(frame);
                if (frame->exits) {
                    s += " exit:";
                    // Passing the same address as start and end makes Range print a single
                    // address.
                    for (const FrameExit* e = frame->exits; e; e = e->next) s += " " + Range(e->address, e->address, item->location);
                }
                out.push_back(s);
                out.push_back(Rule(kRule));
            }
            HllType* type = static_cast<const SymbolTyped*>(item)->type;
            AppendType(out, type, TypeName(type));
            break;
        }
        case SYM_KIND_VARIABLE: {
            HllType* type = static_cast<const SymbolTyped*>(item)->type;
            AppendType(out, type, TypeName(type));
            break;
        }
        case SYM_KIND_INC_MODULE: out.push_back("INC-MODULE"); break;
        case SYM_KIND_PROGRAM: out.push_back("PROGRAM"); break;
        default: break;
    }
    return out;
}

namespace {

// Holds text and plain addresses but no pointers into the symbol database, since those could go
// stale between redraws.
struct InfoWindow {
    std::string symbol;  // the text the window was opened for
    bool track = false;  // follow the address selected in other windows
    // The code and data selections last seen, so that only a new one is taken.
    AddressValue seen[2] = {};
    // False means no selection has been seen in that slot, so the first one to appear counts as
    // new.
    bool seenValid[2] = {};
    bool tracked = false;  // the text is a selected address
    std::uint32_t address = 0;
};
// Each window keeps the symbol it was opened for.
std::map<const WindowRecord*, InfoWindow> g_infos;
// The option callback has no access to the command's local variables, so it reports through this
// flag, which InfoCommand clears before parsing.
bool g_trackOption = false;  // /Track read for the command being parsed

// The order sets the priority in Check, and the index matches the slots of seen and seenValid.
bool (*const kSelections[2])(AddressValue*) = {EMU_TrackProgramAddress, EMU_TrackDataAddress};

// The line record at an address (only when the address lies inside it) and the symbol at or below.
void ResolveAddress(std::uint32_t a, SymbolItem** item, const LineRecord** line) {
    const LineRecord* l = SYM_FindLine(a, nullptr, 0);
    *line = l && l->start <= a && a <= l->end ? l : nullptr;
    *item = SYM_FindSymbolBelow(a);
}

// What the kept text names now: a symbol, the line a path ends in, or the symbol and line at an
// address; a tracked address is taken as it is.
void Resolve(const InfoWindow& info, const std::string& text, SymbolItem** item, const LineRecord** line) {
    if (info.tracked) return ResolveAddress(info.address, item, line);
    *item = nullptr;
    *line = nullptr;
    if (text.empty()) return;
    *item = SYM_ResolvePath(text.c_str());
    if (*item) return;
    // This call takes no path of its own, so it has to directly follow the failed SYM_ResolvePath.
    if ((*line = SYM_PathLineResult())) return;
    // Tried last, so text that is both a symbol name and a valid number is shown as the symbol.
    const std::uint32_t type = EMU_ParseValueString(text.c_str(), PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER);
    if (type == PAR_BIT_ERROR) return;
    const ExprValue& v = CBF_Result();
    ResolveAddress(static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u), item, line);
}

std::vector<std::string> Lines(const InfoWindow& info) {
    SymbolItem* item = nullptr;
    const LineRecord* line = nullptr;
    Resolve(info, info.symbol, &item, &line);
    return SYM_SymbolInfoLines(info.symbol.c_str(), item, line);
}

int Redraw(WindowRecord* w) {
    const auto it = g_infos.find(w);
    // Without an entry there is nothing to draw, which is why InfoCommand stores it before showing
    // the window.
    if (it == g_infos.end()) return 0;
    const std::vector<std::string> lines = Lines(it->second);
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    int widest = 0;
    // Draws just the rows inside the clip area. Rows past the end of the list are still blanked,
    // which removes leftovers of a longer earlier text.
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        if (line < static_cast<int>(lines.size())) {
            const std::string& t = lines[static_cast<std::size_t>(line)];
            WIN_PutText(t);
            widest = std::max(widest, static_cast<int>(t.size()));
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The width covers the rows drawn in this pass, so a longest drawn line of 72 characters gives
    // 73. The height counts the whole list.
    w->contentWidth = widest + 1;
    w->contentHeight = static_cast<int>(lines.size());
    return 1;
}

const CommandEntry kSymbolPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<symbol> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int TrackOption(CommandValue) {
    g_trackOption = true;
    return 1;
}
const CommandEntry kInfoOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "T", "TRACK", "  Track  ", 0, TrackOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

bool SameAddress(const AddressValue& a, const AddressValue& b) { return a.offset == b.offset && a.access == b.access; }

// While tracking, an address selected in another window (the code's first, then the data's)
// becomes the shown one when it is new.
int Check(WindowRecord* w) {
    SYM_RedrawOnSymbolChange(w);
    const auto it = g_infos.find(w);
    if (it == g_infos.end()) return 1;
    InfoWindow& info = it->second;
    // The window ignores selections while it is the active one, so it follows other windows and
    // not itself.
    if (!info.track || WIN_ActiveWindow() == w) return 1;
    for (int k = 0; k < 2; ++k) {
        AddressValue a{};
        // A slot is passed over when it has no selection or still holds the one last seen.
        if (!kSelections[k](&a) || (info.seenValid[k] && SameAddress(a, info.seen[k]))) continue;
        info.seen[k] = a;
        info.seenValid[k] = true;
        char text[64];
        EMU_FormatAddress(text, a);
        info.symbol = text;
        // From here on Resolve uses the stored address and does not parse the formatted text.
        info.tracked = true;
        info.address = a.offset;
        w->title = "sYmbol.INFO " + info.symbol;
        w->changeFlags |= WIN_CH_REDRAW;
        // Stopping here leaves the data slot untouched. If both selections changed, this call
        // shows the code address, and the next one still finds the data address new and shows
        // that.
        break;
    }
    return 1;
}

int InfoCommand(CommandValue) {
    while (*CBF_Cursor() == ' ') CBF_SetCursor(CBF_Cursor() + 1);
    // Taken before the name is read, because the wildcard browser needs the column where the
    // argument began.
    const int column = CBF_CursorColumn();
    char word[256] = {};
    // A leading slash means that options follow without a symbol, so the name prompt is skipped
    // and the word stays empty.
    if (*CBF_Cursor() != '/') {
        CBF_PushPromptArg(kSymbolPrompt, word);
        CBF_ReadNameArg(255, word);
    }
    g_trackOption = false;
    CBF_ReadSlashOptions(kInfoOptions);
    CBF_EndOfArguments();
    const bool track = g_trackOption;
    const std::string text = word;
    if (text.empty() && !track) return 1;
    // A result of 2 ends the command without opening an info window.
    if (!text.empty() && SYM_BrowseWildcard(text.c_str(), column) == 2) return 1;
    // Arguments are parsed in either mode, but symbols are resolved and the window created in
    // execute mode alone.
    if (!CBF_ExecuteMode()) return 1;
    SymbolItem* item = nullptr;
    const LineRecord* line = nullptr;
    InfoWindow info{text, track};
    if (!text.empty()) Resolve(info, text, &item, &line);
    // A tracking window may open with nothing resolved, since a later selection can fill it.
    // Otherwise a pending error key takes precedence over the general not-found message.
    if (!item && !line && !track) CBF_RaiseError(SYM_PendingErrorKey() ? SYM_PendingErrorKey() : "##sym_notfnd");
    // A tracking window starts from the selection there is now; only a later one replaces the text.
    for (int k = 0; k < 2; ++k) info.seenValid[k] = kSelections[k](&info.seen[k]);
    const std::vector<std::string> lines = SYM_SymbolInfoLines(text.c_str(), item, line);
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 0, 0, 0, 0);
    if (!w) return 1;
    // Assignment also replaces the state of a window that is already in the map.
    g_infos[w] = info;
    w->title = "sYmbol.INFO " + text;
    w->checkProc = Check;
    w->redraw = Redraw;
    // Without this, the map would keep an entry for a dead window, and a new window at the same
    // address would inherit it.
    w->destroyNotify = [](WindowRecord* gone) { g_infos.erase(gone); };
    w->contentWidth = kRuleWidth + 1;
    w->contentHeight = static_cast<int>(lines.size());
    w->requestedWidth = kRuleWidth + 1;
    // With nothing resolved the list is empty and the height would be 0, so a tracking window gets
    // 12 rows to start with.
    w->requestedHeight = !item && !line ? kTrackStartHeight : w->contentHeight;
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

CommandEntry SYM_InfoCommands[] = {
    {CMD_SUBCOMMAND, "INFO", nullptr, "  INFO   ", 0, InfoCommand, "emu:y.info"},
    {CMD_SUBCOMMAND, "V", "VIEW", nullptr, 0, InfoCommand, "emu:y.info"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void SYM_SetTypeDescriber(SymTypeDescriber describer) { g_describer = describer; }
// Gives an empty string for a null type or when no describer is set, so callers can append the
// result without testing.
std::string SYM_DescribeType(HllType* type) { return g_describer && type ? g_describer(type) : std::string(); }
