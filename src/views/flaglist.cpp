// The range list of a mark source: the address space cut into runs of equal marks (the flag
// memory's read and write flags, Flag.List; the memory test's classes, Data.TestList). The scan
// reads through the source in blocks, spends a bounded time per redraw and starts over a second
// after it finished, so that flags the running target sets appear.
#include "views/flaglist.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/address.h"
#include "debug/view_hooks.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "sym/sym.h"
#include "sym/sym_lists.h"
#include "sym/sym_tree.h"
#include "views/data_marks.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr std::uint32_t kBlock = 4096;           // addresses per read
constexpr std::uint32_t kSliceMs = 50;           // scanning per redraw
constexpr std::uint32_t kRescanMs = 1000;        // after a finished scan
constexpr std::size_t kMostLines = 765;          // the lines a list keeps
// Without an option the low byte of the mark words is ignored: 0x101 and 0x102 both become 0x100
// and belong to one run.
constexpr std::uint32_t kNoOptionMask = 0xFFFFFF00u;
constexpr int kRangeWidth = 18;
constexpr int kSymbolWidth = 16;

// A stretch of neighbouring addresses with the same masked mark word. Both ends belong to it, so a
// single address has start equal to end.
struct Run {
    AddressValue start, end;
    std::uint32_t value;
};

struct RangeList {
    const MarkSource* source = nullptr;
    // Kept whole beside the mask, because OptionText needs the bits that the mask drops.
    std::uint32_t option = 0;   // the option word as read (0: none)
    std::uint32_t mask = kNoOptionMask;
    AddressValue first{}, last{};
    std::vector<Run> runs;
    // 64 bits wide, since a range over the full 32-bit space has 2^32 addresses and next must be
    // able to reach that count.
    std::uint64_t next = 0;     // next address to scan, relative to first
    bool open = false;          // a run is in progress
    bool finished = false;
    std::uint32_t rescanAt = 0;
    std::string error;
};
// VIEWS_RangeList adds the entry of a window and Destroyed removes it.
std::map<const WindowRecord*, RangeList> g_lists;

// The one is added after widening: 0 to 0xFFFFFFFF gives 2^32 and not 0. The end must not lie
// below the start, which VIEWS_RangeList checks before a list is stored.
std::uint64_t Span(const RangeList& l) { return static_cast<std::uint64_t>(l.last.offset - l.first.offset) + 1; }

// Drops the results of a scan but keeps the source, the option and the range, so the same list is
// read again from its first address.
void Restart(RangeList& l) {
    l.runs.clear();
    l.next = 0;
    l.open = false;
    l.finished = false;
    l.error.clear();
}

// Scans for at most the slice: every change of the masked mark word ends a run.
void Scan(RangeList& l) {
    if (l.finished) {
        // The signed difference holds across a wrap of the tick counter: at 0xFFFFFFF0 with
        // rescanAt 0x10 it is -32, so the list still waits.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - l.rescanAt) < 0) return;
        Restart(l);
    }
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    std::vector<std::uint32_t> words(kBlock);
    // The time is checked between blocks only, so a slow read may run past the slice. The scan
    // position stays in the list and the next redraw goes on from there.
    while (l.next < Span(l) && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) < 0) {
        // The last block is cut to the rest of the range: 5000 addresses are read as 4096 and 904.
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, Span(l) - l.next));
        const AddressValue at{static_cast<std::uint32_t>(l.first.offset + l.next), l.first.access};
        // Resets the pending error, so that the test behind the query sees only what this read
        // raised.
        EMU_SetError(1);
        l.source->query(at, static_cast<int>(n), words.data(), 0);
        if (EMU_PendingError() > 1) {
            l.error = EMU_PendingErrorKey();
            // next is not advanced, so the following redraw tries the same block again. The runs
            // found so far stay in the list.
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t v = words[i] & l.mask;
            const AddressValue a{at.offset + i, at.access};
            // open carries the last run over the block border, so a run is not split every 4096
            // addresses. Masked words 0x100, 0x100, 0x200 from address 0x40 on give the runs 0x40
            // to 0x41 and 0x42 to 0x42.
            if (l.open && l.runs.back().value == v) {
                l.runs.back().end = a;
                continue;
            }
            // Tested only when a new run would begin, so run 765 still grows to its full length.
            // Setting next to the span ends the outer loop and lets the scan count as finished.
            if (l.runs.size() == kMostLines) {   // the list is full: the scan ends here
                l.next = Span(l);
                break;
            }
            l.runs.push_back(Run{a, a, v});
            l.open = true;
        }
        // After a full list next already equals the span and must stay there.
        if (l.next < Span(l)) l.next += n;
    }
    if (l.next >= Span(l)) {
        l.finished = true;
        // The pause counts from the end of the scan, however many redraws the scan took.
        l.rescanAt = HOST_GetTickCount() + kRescanMs;
    }
}

// "address" centred over the range column, the source's caption over the rest.
void Headers(WindowRecord* w, const std::string& caption) {
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    // Half of the 18 columns less 4 gives 5 blanks before the 7 letters.
    WIN_PutText(std::string(kRangeWidth / 2 - 4, ' ') + "address");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(" " + caption);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

int Redraw(WindowRecord* w) {
    // The entry must exist already: operator[] would otherwise create one with a null source,
    // which Scan and Headers dereference.
    RangeList& l = g_lists[w];
    // Scanning happens here, before drawing, so each redraw shows what its own slice has added.
    Scan(l);
    Headers(w, l.source->caption);
    // One row more than there are runs, so that a row behind the last run is there for the dots of
    // an unfinished scan or to be blanked.
    const int lines = std::max<int>(w->requestedHeight, static_cast<int>(l.runs.size()) + 1);
    for (int i = 0; i < lines; ++i) {
        const Run* r = static_cast<std::size_t>(i) < l.runs.size() ? &l.runs[static_cast<std::size_t>(i)] : nullptr;
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, i);
        WIN_SetAttribute(WIN_PLAIN_TEXT);
        if (r) EMU_PrintRangeFixed(r->start, r->end);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, i);
        // The error takes the place of the marks and symbol in the first row; the range column
        // beside it is still drawn.
        if (i == 0 && !l.error.empty()) {
            WIN_PutText(" " + l.error);
        } else if (r) {
            WIN_PutText(" ");
            // The stored word is already masked and stands for the whole run, so one word is
            // enough to format it.
            l.source->format(r->start, 1, &r->value, l.mask);
            char symbol[256] = {};
            SYM_FormatAddressSymbol(symbol, r->start.offset);
            std::string text = symbol;
            // Short names are padded to 16 columns and longer ones are kept whole.
            text.resize(std::max<std::size_t>(text.size(), kSymbolWidth), ' ');
            WIN_PutText(" " + text);
        } else if (!l.finished && l.error.empty()) {
            WIN_PutText(" " + std::string(10, '.'));   // not scanned yet
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

// The option text a double click repeats for Data.List.
std::string OptionText(const RangeList& l) {
    // Other sources are named by their own option, while the flag source needs a keyword chosen
    // from the full option word. 0x200 and 0x2000200 share their low 16 bits, so the mask alone
    // could not tell WRITE from NOWRITE.
    if (l.source != DATA_FlagMarkSource()) return std::string(" /") + l.source->name;
    switch (l.option) {
    case 0x100: return " /FLAG READ";
    case 0x200: return " /FLAG WRITE";
    case 0x2000200: return " /FLAG NOWRITE";
    default: return " /FLAG NOREAD";
    }
}

int WindowProc(WindowRecord* w, int message) {
    auto it = g_lists.find(w);
    // Rows below the last run carry no address and leave the message unhandled. The test runs on
    // each message because a rescan can shorten the list between two of them.
    if (it == g_lists.end() || w->cursorLine < 0 || static_cast<std::size_t>(w->cursorLine) >= it->second.runs.size())
        return 0;
    const Run& r = it->second.runs[static_cast<std::size_t>(w->cursorLine)];
    if (message == WIN_MSG_PRESS) {
        WIN_ActivateWindow(w);
        return 1;
    }
    if (message == WIN_MSG_DOUBLE) {
        char address[64];
        EMU_FormatAddress(address, r.start);
        // For a flag list opened with option 0x100 this runs Data.List with the run's first
        // address and /FLAG READ behind it.
        WIN_RunWindowCommand(("Data.List " + std::string(address) + OptionText(it->second)).c_str());
        return 1;
    }
    return 0;
}

void Destroyed(WindowRecord* w) { g_lists.erase(w); }

// Both kinds of window use this check. Their reading is done inside the redraw, so without the
// steady request a scan would stop after its first slice.
int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// The menu entry carries its command as a pointer cast to CommandValue, and Button casts it back.
// The command must therefore outlive the menu, as a string literal does.
#define FL_BUTTON(label, command) {CMD_SOFTKEY, "", "", "         ", reinterpret_cast<CommandValue>(command), Button, label}
int Button(CommandValue value) {
    WIN_RunWindowCommand(reinterpret_cast<const char*>(value));
    return 1;
}
// The button bars of the flag lists and of Data.TestList.
const LocalMenuEntry kFlagMenu[] = {
    FL_BUTTON("[:jumpto]Goto...", "Data.GOTO"),       FL_BUTTON("[:flag]Raw", "FLAG.List"),
    FL_BUTTON("[:flag]Modules", "FLAG.ListModule"),   FL_BUTTON("[:flag]Functions", "FLAG.ListFunc"),
    FL_BUTTON("[:flag]Variables", "FLAG.ListVar"),    FL_BUTTON("[:save]Store...", "STORE * FLAG"),
    FL_BUTTON("[:init]Init", "F.I"),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The entry of zeros ends the table, here as in the other tables.
const LocalMenuEntry kTestMenu[] = {
    FL_BUTTON("[:dump]dump", "Data.dump"), FL_BUTTON("[:jumpto]Goto...", "Data.GOTO"),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef FL_BUTTON

const CommandEntry kFlagOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "F", "FLAG", "  Flag   ", 0, DATA_OptionFlag, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- The flag summaries of symbols ----------------------------------------------------------

// Flag.ListModule, ListFunc and ListVar: the modules, functions or variables over the range as a
// symbol tree, each with the flag summary of its whole range (the OR of its masked words).
constexpr int kTreeWidth = 32;
// Only the low 16 bits of the flag words go into a summary.
constexpr std::uint32_t kSymbolMask = 0xFFFF;
struct SymbolList {
    SymbolTree tree;
    std::intptr_t kind = 0;
    // The mask selects the flags to collect; the full option word is kept for the command of a
    // double click.
    std::uint32_t option = 0, mask = kSymbolMask;
    // The range used when the command names none. A single address replaces only low.
    std::uint32_t low = 0, high = 0xFFFFFF;
    // Per tree entry: the summary, the offset read so far, whether it is complete.
    struct Summary {
        std::uint32_t value = 0;
        std::uint64_t done = 0;
        bool complete = false;
    };
    // Runs parallel to tree.entries, with the same index for both.
    std::vector<Summary> summaries;
    // The tree generation the summaries were made for. Summarise compares it to notice a changed
    // tree even when the number of entries is the same.
    std::uint32_t generation = 0;
};
std::map<const WindowRecord*, SymbolList> g_symbolLists;

// Reads the entries' ranges for at most the slice, in blocks.
void Summarise(SymbolList& l) {
    // Summaries are matched to entries by index alone, so when the tree changes all of them are
    // dropped and read again.
    if (l.summaries.size() != l.tree.entries.size() || l.generation != l.tree.generation) {
        l.summaries.assign(l.tree.entries.size(), SymbolList::Summary{});
        l.generation = l.tree.generation;
    }
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    std::vector<std::uint32_t> words(kBlock);
    for (std::size_t i = 0; i < l.summaries.size(); ++i) {
        SymbolList::Summary& s = l.summaries[i];
        std::uint32_t start = 0, end = 0, access = 0;
        // Each call walks the list from the top but passes over finished entries, so the work goes
        // on at the first open one.
        if (s.complete) continue;
        // An entry without a usable range has nothing to read. Marking it complete keeps it from
        // being looked at again on each redraw.
        if (!SYM_TreeEntryRange(&l.tree, static_cast<int>(i), &start, &end, &access) || end < start) {
            s.complete = true;
            continue;
        }
        const std::uint64_t span = std::uint64_t{end} - start + 1;
        while (s.done < span) {
            // Leaves in the middle of an entry. Its value and done stay as they are, so the next
            // call reads on behind the last block.
            if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0) return;
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, span - s.done));
            // An entry of 10000 addresses is read at offsets 0, 4096 and 8192, the last block with
            // 1808 words.
            AddressValue at{static_cast<std::uint32_t>(start + s.done), access};
            EMU_ApplyDataClass(&at);
            DATA_FlagMarkSource()->query(at, static_cast<int>(n), words.data(), 0);
            // ORing over the whole range means a flag set at a single address shows in the
            // summary.
            for (std::uint32_t k = 0; k < n; ++k) s.value |= words[k] & l.mask;
            s.done += n;
        }
        s.complete = true;
    }
}

int SymbolRedraw(WindowRecord* w) {
    SymbolList& l = g_symbolLists[w];
    // The tree comes first, then the summaries, because the drawing loop indexes both with the
    // same number.
    SYM_TreeBuild(&l.tree, l.low, l.high);
    Summarise(l);
    Headers(w, std::string(DATA_FlagMarkSource()->caption) + " name");
    const int count = static_cast<int>(l.tree.entries.size());
    const int lines = std::max<int>(w->requestedHeight, count + 1);
    for (int i = 0; i < lines; ++i) {
        std::uint32_t start = 0, end = 0, access = 0;
        const bool entry = i < count;
        const bool located = entry && SYM_TreeEntryRange(&l.tree, i, &start, &end, &access) && end >= start;
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, i);
        WIN_SetAttribute(WIN_PLAIN_TEXT);
        if (located) {
            AddressValue a{start, access}, b{end, access};
            EMU_ApplyDataClass(&a);
            EMU_ApplyDataClass(&b);
            EMU_PrintRangeFixed(a, b);
        } else if (entry) {
            WIN_PutText(SYM_CentredText("none", kRangeWidth));
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, i);
        if (entry) {
            const SymbolList::Summary& s = l.summaries[static_cast<std::size_t>(i)];
            WIN_PutText(" ");
            // An unfinished summary is left blank instead of showing a partial value. Ten blanks
            // keep the names in their column.
            if (located && s.complete) DATA_FlagMarkSource()->format(AddressValue{start, access}, 1, &s.value, l.mask);
            else WIN_PutText(std::string(10, ' '));
            WIN_PutText(" " + SYM_TreePrefixText(l.tree.entries[static_cast<std::size_t>(i)], kTreeWidth, nullptr));
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int SymbolWindowProc(WindowRecord* w, int message) {
    auto it = g_symbolLists.find(w);
    if (it == g_symbolLists.end()) return 0;
    SymbolList& l = it->second;
    const int line = w->cursorLine;
    if (line < 0 || line >= static_cast<int>(l.tree.entries.size())) return 0;
    if (message == WIN_MSG_PRESS) {
        WIN_ActivateWindow(w);
        // The tree marker stands behind the range and summary columns.
        int marker = 0;
        SYM_TreePrefixText(l.tree.entries[static_cast<std::size_t>(line)], kTreeWidth, &marker);
        // The names start behind a blank, ten columns of summary and another blank, so 12 is added
        // to the column within the name. A marker at 2 answers clicks in columns 14 and 15.
        marker += 12;
        if (w->cursorColumn == marker || w->cursorColumn == marker + 1) {
            // Opening or closing a node changes the tree; the redraw requested here builds it
            // again and brings the summaries in line.
            SYM_TreeToggle(&l.tree, line);
            w->changeFlags |= WIN_CH_REDRAW;
        }
        return 1;
    }
    std::uint32_t start = 0, end = 0, access = 0;
    // An entry without a range has no address to open, so a double click on it stays unhandled.
    if (message != WIN_MSG_DOUBLE || !SYM_TreeEntryRange(&l.tree, line, &start, &end, &access)) return 0;
    AddressValue a{start, access};
    EMU_ApplyDataClass(&a);
    char address[64];
    EMU_FormatAddress(address, a);
    // A temporary that only carries the source and the option, the two fields OptionText reads.
    RangeList options;
    options.source = DATA_FlagMarkSource();
    options.option = l.option;
    const char* command = l.kind == FLAG_LIST_VARIABLES ? "Data.View %var " : "Data.List ";
    WIN_RunWindowCommand((command + std::string(address) + OptionText(options)).c_str());
    return 1;
}

void SymbolListDestroyed(WindowRecord* w) {
    auto it = g_symbolLists.find(w);
    if (it == g_symbolLists.end()) return;
    // The tree is freed through its own call while the map entry that holds it still exists.
    SYM_TreeFree(&it->second.tree);
    g_symbolLists.erase(it);
}

}  // namespace

int VIEWS_RangeList(bool flags) {
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_SIMPLE | CBF_ARG_OPTIONS);
    const ExprValue arg = PAR_Result();
    MarkSelection& selection = DATA_MarkSelection();
    if (flags) {
        // The selection is a shared object reached by reference. It is set anew before the options
        // are read, so nothing is carried over from an earlier command.
        selection = MarkSelection{DATA_FlagMarkSource(), 0};
        CBF_ReadOptions(kFlagOptions);
    } else {
        DATA_SelectTestSource();
    }
    CBF_EndOfArguments();
    // Outside execute mode the arguments have been read and checked, and no window is made.
    if (!CBF_ExecuteMode()) return 0;
    RangeList l;
    l.source = selection.source;
    l.option = selection.mask;
    // Only the low 16 bits of the option select marks: 0x2000200 gives the mask 0x200. A zero
    // option means none was given.
    l.mask = selection.mask ? (selection.mask & 0xFFFF) : kNoOptionMask;
    l.first = AddressValue{0, ACCESS_D};
    l.last = AddressValue{0xFFFFFF, ACCESS_D};
    // A single address is the start of the list and the end stays at 0xFFFFFF, so a start above
    // that fails the order check below.
    if (type == PAR_BIT_ADDRESS) {
        l.first = AddressValue{static_cast<std::uint32_t>(arg.value.adr.address), arg.value.adr.access};
        EMU_ApplyDataClass(&l.first);
        // Taken after EMU_ApplyDataClass, which gets a pointer to first and may change its class,
        // so both ends agree.
        l.last.access = l.first.access;
    } else if (type == PAR_BIT_ADDRRANGE) {
        l.first = AddressValue{static_cast<std::uint32_t>(arg.value.adrr.elemente[0].address), arg.value.adrr.elemente[0].access};
        l.last = AddressValue{static_cast<std::uint32_t>(arg.value.adrr.elemente[1].address), arg.value.adrr.elemente[1].access};
        EMU_ApplyDataClass(&l.first);
        EMU_ApplyDataClass(&l.last);
    } else {
        EMU_ApplyDataClass(&l.first);
        l.last.access = l.first.access;
    }
    if (l.last.offset < l.first.offset) CBF_RaiseError("##cbf_serror");
    WindowRecord* w = WIN_CreateWindow(0x80008, kRangeWidth, 2, 0, 0, 0);
    if (!w) return 1;
    // Stored before the window is shown, as Redraw finds its source only through this map.
    g_lists[w] = l;
    w->title = flags ? "Flag.List" : "Data.TestList";
    // The same 12 columns that SymbolWindowProc counts, and the symbol column behind them.
    w->contentWidth = 12 + kSymbolWidth;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->requestedHeight = 10;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    w->buttonMenu = flags ? kFlagMenu : kTestMenu;
    WIN_ShowNewWindow();
    return 1;
}

int VIEWS_FlagList(std::intptr_t value) {
    // The list of runs has its own reader for the arguments. The other values differ only in the
    // kind of symbols in the tree.
    if (value == FLAG_LIST_RUNS) return VIEWS_RangeList(true);
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_SIMPLE | CBF_ARG_OPTIONS);
    const ExprValue arg = PAR_Result();
    MarkSelection& selection = DATA_MarkSelection();
    selection = MarkSelection{DATA_FlagMarkSource(), 0};
    CBF_ReadOptions(kFlagOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    SymbolList l;
    l.kind = value;
    l.option = selection.mask;
    l.mask = selection.mask ? (selection.mask & kSymbolMask) : kSymbolMask;
    // Only the offsets are used and a class given with the address is dropped; the access class
    // comes from each tree entry.
    if (type == PAR_BIT_ADDRESS) {
        l.low = static_cast<std::uint32_t>(arg.value.adr.address);
    } else if (type == PAR_BIT_ADDRRANGE) {
        l.low = static_cast<std::uint32_t>(arg.value.adrr.elemente[0].address);
        l.high = static_cast<std::uint32_t>(arg.value.adrr.elemente[1].address);
    }
    if (l.high < l.low) CBF_RaiseError("##cbf_serror");
    // The last argument picks what the tree holds: 0 for modules, 1 for functions, 2 for
    // variables. It is set up only after the order of the range was tested.
    SYM_TreeInit(&l.tree, value == FLAG_LIST_MODULES ? 0 : value == FLAG_LIST_FUNCTIONS ? 1 : 2);
    WindowRecord* w = WIN_CreateWindow(0x80008, kRangeWidth, 2, 0, 0, 0);
    if (!w) return 1;
    // The tree moves into the map, where SymbolListDestroyed releases it. l is not read after
    // this, and the title is chosen from value.
    g_symbolLists[w] = std::move(l);
    w->title = value == FLAG_LIST_MODULES ? "Flag.ListModule" : value == FLAG_LIST_FUNCTIONS ? "Flag.ListFunc" : "Flag.ListVar";
    w->contentWidth = 12 + kTreeWidth;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->requestedHeight = 10;
    w->redraw = SymbolRedraw;
    w->checkProc = Check;
    w->windowProc = SymbolWindowProc;
    w->destroyNotify = SymbolListDestroyed;
    w->buttonMenu = kFlagMenu;
    WIN_ShowNewWindow();
    return 1;
}

// Empties both maps without touching the windows. The two window procedures then find no entry and
// return 0.
void VIEWS_ResetRangeListsForTests() {
    g_lists.clear();
    g_symbolLists.clear();
}
