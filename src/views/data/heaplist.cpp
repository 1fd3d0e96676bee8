// The heap list's scan over the target's nodes, its sorted and summarised lines and its window.
#include "views/data/heaplist.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/device.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "sym/sym.h"
#include "views/data/values.h"
#include "views/data_dialogs.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// Walks a linked list of allocation nodes in target memory, checks the guard bytes around each
// block and shows the blocks in a window. DATA_AllocListCommand parses into g_options and copies
// the result into g_lists, where the window callbacks find their list by window. Redraw drives
// Scan, which works in time slices and resumes at the stored node. Only when the walk is complete
// does Summarise build the lines that drawing, mouse handling and the header form use. Check asks
// for a new scan after the target ran; a new sort order only repeats Summarise.
constexpr char kHeadSymbol[] = "ZQ7_FirstNode";
constexpr std::uint32_t kHeader = 16;   // pointers of up to 4 bytes
// Byte offsets from the node's address; the fields are 32-bit and big-endian, as Be32 reads them.
constexpr std::uint32_t kNextField = 4, kCallerField = 8, kSizeField = 12;
constexpr int kDefaultGuard = 16, kMostGuard = 2048;
constexpr std::uint32_t kSliceMs = 100;
constexpr int kNoSymbolError = 44;
constexpr std::uint32_t kHeadDamaged = 1, kTailDamaged = 2;
constexpr std::uint32_t kErrorAttribute = 0x44;
constexpr int kSymbolColumns = 60;

// The order matters: values from kSumCaller on select the summary lines, and the values index
// kSortNames.
enum Sort : int { kTime = 0, kAddress = 1, kCaller = 2, kSize = 3, kSumCaller = 4, kSumSize = 5 };

// One allocated block, or in a summary all blocks of one caller. The range is that of the user
// data, without header and guards, and end is inclusive. errors holds kHeadDamaged and
// kTailDamaged bits.
struct Block {
    std::uint32_t start = 0, end = 0, caller = 0, size = 0, errors = 0;
    std::uint32_t minSize = 0, maxSize = 0, count = 1;   // summary lines
};

// The settings and scan state of one window. With scanning set, a scan is suspended at next; with
// complete set, lines is valid for display; with neither, the next Scan starts again from the
// head.
struct HeapList {
    int sort = kTime;
    int guard = kDefaultGuard;
    bool given = false;
    AddressValue start{0, 0};
    bool track = false;
    std::vector<Block> blocks, summary;
    // Points into blocks or summary of this same object, so it must be rebuilt whenever those
    // change. A filled HeapList must not be copied, since the copy's lines would point into the
    // source.
    std::vector<const Block*> lines;
    // The node addresses visited in this scan, kept to detect a circular list.
    std::set<std::uint32_t> seen;
    std::uint32_t next = 0;   // the node to scan next, 0: none in progress
    bool scanning = false, complete = false;
    std::uint64_t total = 0;
    std::uint32_t errors = 0;
    std::string failure;
    std::uint32_t runs = 0;
    // Track: the data address last followed, and one whose entry the next drawing centres.
    std::uint32_t tracked = 0;
    bool pending = false;
};
// A map keeps its elements in place, so a reference to one window's list stays valid while other
// windows come and go.
std::map<const WindowRecord*, HeapList> g_lists;
std::uint32_t g_errors = 0;

HeapList g_options;
int SetSort(CommandValue v) {
    g_options.sort = static_cast<int>(v);
    return 1;
}
int SetTrack(CommandValue) {
    g_options.track = true;
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kGuardPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<pathlen>", 0, nullptr, nullptr}, kEnd};
int SetGuard(CommandValue) {
    const std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kGuardPrompt);
    // GUARD without a value means 0, which turns the guard checks off; without the option
    // kDefaultGuard applies. Accepted values are 0 to kMostGuard.
    const std::int64_t v = (t & PAR_BIT_EMPTY) ? 0 : PAR_Result().value.i;
    if (v < 0) CBF_RaiseError("##cbf_valtoosmall");
    if (v > kMostGuard) CBF_RaiseError("##cbf_valtoolarge");
    g_options.guard = static_cast<int>(v);
    return 1;
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TI", "TIME", "  TIme   ", kTime, SetSort, nullptr},
    {K, "A", "ADDRESS", " Address ", kAddress, SetSort, nullptr},
    {K, "C", "CALLER", " Caller  ", kCaller, SetSort, nullptr},
    {K, "S", "SIZE", "  Size   ", kSize, SetSort, nullptr},
    {K, "SC", "SUMCALLER", "SumCaller", kSumCaller, SetSort, nullptr},
    {K, "SS", "SUMSIZE", " SumSize ", kSumSize, SetSort, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {K, "G", "GUARD", "  Guard  ", 0, SetGuard, nullptr},
    kEnd,
};

std::uint32_t Be32(const std::uint8_t* b) {
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}
// An intact guard counts up from 1 and wraps as a byte: 1, 2, ... 255, 0, 1 and so on, so byte 255
// of a long guard must be 0. With n of 0 nothing is damaged.
bool Damaged(const std::uint8_t* guard, int n) {
    for (int i = 0; i < n; ++i)
        if (guard[i] != static_cast<std::uint8_t>(i + 1)) return true;
    return false;
}

// Ends the scan but leaves complete unset, so the next Scan starts over from the head. Until then
// Redraw shows the failure text in place of the lines.
void Fail(HeapList& l, int status) {
    EMU_SetError(status);
    l.failure = EMU_ErrorInfo(status).text;
    l.scanning = false;
}

// Rebuilds summary and lines from the scanned blocks. It doesn't touch the target, so it can be
// run again for a new sort order alone.
void Summarise(HeapList& l) {
    std::vector<Block> byCaller = l.blocks;
    // Sorting brings the blocks of a caller together, so the loop below needs to compare only with
    // the last summary line.
    std::stable_sort(byCaller.begin(), byCaller.end(), [](const Block& a, const Block& b) { return a.caller < b.caller; });
    l.summary.clear();
    for (const Block& b : byCaller) {
        if (!l.summary.empty() && l.summary.back().caller == b.caller) {
            // The line covers the lowest start to the highest end and adds up the sizes. Blocks of
            // 16, 48 and 32 bytes from one caller give size 96, minimum 16, maximum 48 and count
            // 3.
            Block& s = l.summary.back();
            s.start = std::min(s.start, b.start);
            s.end = std::max(s.end, b.end);
            s.size += b.size;
            s.minSize = std::min(s.minSize, b.size);
            s.maxSize = std::max(s.maxSize, b.size);
            s.errors |= b.errors;
            ++s.count;
            continue;
        }
        Block s = b;
        s.minSize = s.maxSize = b.size;
        s.count = 1;
        l.summary.push_back(s);
    }
    // A reference, not a copy: the pointers stored in lines must outlive this call.
    const std::vector<Block>& from = l.sort >= kSumCaller ? l.summary : l.blocks;
    l.lines.clear();
    for (const Block& b : from) l.lines.push_back(&b);
    auto by = [&](auto key, bool descending) {
        // Stable, so equal keys keep their previous order: scan order for blocks, caller order for
        // summary lines. kTime matches none of the sorts below and leaves the blocks as they were
        // linked.
        std::stable_sort(l.lines.begin(), l.lines.end(), [&](const Block* a, const Block* b) {
            return descending ? key(a) > key(b) : key(a) < key(b);
        });
    };
    if (l.sort == kAddress) by([](const Block* b) { return b->start; }, false);
    if (l.sort == kCaller || l.sort == kSumCaller) by([](const Block* b) { return b->caller; }, false);
    if (l.sort == kSize || l.sort == kSumSize) by([](const Block* b) { return b->size; }, true);
}

// Scans on from the resume node for at most a slice; true when the scan is complete.
bool Scan(HeapList& l) {
    if (l.complete) return true;
    if (!l.scanning) {
        // A new scan keeps the settings and the Track state, so an entry waiting to be centred is
        // still found later. Blocks, lines, totals, visited nodes and the failure text start
        // empty, and the window has no lines until the scan is complete.
        HeapList fresh;
        fresh.sort = l.sort;
        fresh.guard = l.guard;
        fresh.given = l.given;
        fresh.start = l.start;
        fresh.track = l.track;
        fresh.runs = l.runs;
        fresh.tracked = l.tracked;
        fresh.pending = l.pending;
        fresh.scanning = true;
        l = std::move(fresh);
        AddressValue head = l.start;
        if (!l.given) {
            const SymbolItem* s = SYM_FirstByName(kHeadSymbol, 0);
            if (!s) {
                Fail(l, kNoSymbolError);
                return true;
            }
            head = AddressValue{s->start, ACCESS_D};
        }
        std::uint8_t h[kHeader];
        const int status = EMU_ReadMemoryAnyWidth(head, h, kHeader);
        if (status != 1) {
            Fail(l, status);
            return true;
        }
        // Node reads and the printed ranges take their access class from here, also when the head
        // came from the symbol.
        l.start.access = head.access;
        // Only the link of the head is used; the head itself is not listed as a block.
        l.next = Be32(h + kNextField);
    }
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    const std::uint32_t guard = static_cast<std::uint32_t>(l.guard);
    // Room for the header and the leading guard, which directly follows it, so one read fetches
    // both.
    std::vector<std::uint8_t> bytes(kHeader + guard);
    while (l.next != 0) {
        const std::uint32_t n = l.next;
        // A link back to a node already listed would never end: the scan stops there as an error.
        if (!l.seen.insert(n).second) {
            // The link error counts like a damaged block, but the blocks found so far are kept and
            // the scan ends as complete.
            ++l.errors;
            break;
        }
        if (EMU_ReadMemoryAnyWidth(AddressValue{n, l.start.access}, bytes.data(), kHeader + guard) != 1) {
            Fail(l, EMU_PendingError());
            return true;
        }
        const std::uint32_t next = Be32(bytes.data() + kNextField);
        // The node without a successor only terminates the list and isn't shown. For head -> A ->
        // B -> 0, A is listed and B is not.
        if (next == 0) break;
        Block b;
        b.caller = Be32(bytes.data() + kCallerField);
        b.size = Be32(bytes.data() + kSizeField);
        // The data lies between two guards. A node at 0x1000 with guard 16 and size 0x20 has its
        // data at 0x1020 to 0x103F and its tail guard from 0x1040.
        b.start = n + kHeader + guard;
        b.end = b.start + b.size - 1;
        if (Damaged(bytes.data() + kHeader, l.guard)) b.errors |= kHeadDamaged;
        std::vector<std::uint8_t> tail(guard);
        // With a guard of 0 the read is skipped, and Damaged finds nothing to compare.
        if (guard && EMU_ReadMemoryAnyWidth(AddressValue{b.start + b.size, l.start.access}, tail.data(), guard) != 1) {
            Fail(l, EMU_PendingError());
            return true;
        }
        if (Damaged(tail.data(), l.guard)) b.errors |= kTailDamaged;
        if (b.errors) ++l.errors;
        l.total += b.size;
        l.blocks.push_back(b);
        l.next = next;
        // The signed difference stays right when the tick counter wraps: now 0xFFFFFFF0 against
        // deadline 0x10 gives -32, so time is left. The test comes after next was advanced, so
        // each slice handles at least one node and resumes at one not yet visited.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0) return false;
    }
    l.next = 0;
    l.scanning = false;
    l.complete = true;
    // Taken over only from a completed scan; with several windows the last one to finish sets it.
    g_errors = l.errors;
    Summarise(l);
    return true;
}

void Separator() { WIN_PutCell(0xC400u | 0x10u); }
void PutPadded(const char* text, int width) {
    WIN_PutString(text);
    for (int n = static_cast<int>(std::strlen(text)); n < width; ++n) WIN_PutChar(' ');
}

int Redraw(WindowRecord* w) {
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return 0;
    HeapList& l = it->second;
    const bool done = Scan(l);
    // The fixed header first: its fill reaches to the line's end, under the scrolling header.
    WIN_SelectOutputArea(0);
    WIN_SetAttribute(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutString("   address   to");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    for (const char* t : {"size       ", "min        ", "max        ", "blocks     ", "caller"}) {
        WIN_PutString(t);
        Separator();
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    if (!l.failure.empty()) {
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, 0);
        WIN_PutString(l.failure.c_str());
        WIN_FillToEndOfLine(WIN_BlankCell());
        return -1;
    }
    const std::vector<const Block*>& lines = l.lines;
    // While a scan is unfinished lines is empty, so the height is 0 until the last slice.
    w->contentHeight = static_cast<std::int32_t>(lines.size());
    // The request waits for the complete list, since there are no lines to search before that. It
    // is then dropped even if no entry holds the address.
    if (l.pending && done) {
        // The entry holding the tracked address becomes the cursor line, in the window's middle.
        l.pending = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (l.tracked < lines[i]->start || l.tracked > lines[i]->end) continue;
            w->cursorLine = static_cast<std::int32_t>(i);
            w->scrollLine = std::max(0, static_cast<int>(i) - DATA_VisibleRows(w) / 2);
            break;
        }
    }
    const int first = w->scrollLine, last = first + std::max(0, w->geometry.height - w->geometry.headerLines) - 1;
    const bool summary = l.sort >= kSumCaller;
    char text[64];
    for (int i = first; i <= last && i < static_cast<int>(lines.size()); ++i) {
        const Block& b = *lines[static_cast<std::size_t>(i)];
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, i);
        WIN_SetAttribute(0);
        EMU_PrintRangeFixed(AddressValue{b.start, l.start.access}, AddressValue{b.end, l.start.access});
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, i);
        // Ten digits and the point make 11 characters, the width of the column titles and of the
        // padded texts below.
        std::snprintf(text, sizeof text, "%10u.", b.size);
        WIN_PutString(text);
        Separator();
        if (b.errors) {
            WIN_SetAttribute(kErrorAttribute << 8);
            // A damaged block shows its errors in the minimum and maximum columns, also in a
            // summary; an intact side stays blank.
            PutPadded(b.errors & kHeadDamaged ? "ERROR HEAD " : "", 11);
            Separator();
            PutPadded(b.errors & kTailDamaged ? "ERROR TAIL " : "", 11);
            WIN_SetAttribute(0);
            Separator();
            PutPadded("", 11);
        } else if (summary && b.count >= 2) {
            for (std::uint32_t v : {b.minSize, b.maxSize, b.count}) {
                std::snprintf(text, sizeof text, "%10u.", v);
                WIN_PutString(text);
                if (v != b.count) Separator();
            }
        } else {
            // A single block needs no minimum, maximum or count. The blanks keep the caller column
            // in place.
            PutPadded("", 11);
            Separator();
            PutPadded("", 11);
            Separator();
            PutPadded("", 11);
        }
        Separator();
        EMU_PrintAddressFixed(AddressValue{b.caller, ACCESS_P});
        char symbol[256] = {};
        if (SYM_FormatAddressSymbol(symbol, b.caller) > 0) {
            WIN_PutChar(' ');
            WIN_PutChars(symbol, std::min<int>(kSymbolColumns, static_cast<int>(std::strlen(symbol))));
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // 3 reports a scan still in progress, 2 that lines follow below the visible ones, 1 that the
    // end is in view.
    if (!done) return 3;
    return last + 1 < static_cast<int>(lines.size()) ? 2 : 1;
}

int Check(WindowRecord* w) {
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return 0;
    HeapList& l = it->second;
    w->changeFlags |= WIN_CH_LOW_PRIORITY;
    // After the target ran the heap may have changed: scan again.
    if (EMU_TargetChangeCount() != l.runs) {
        // Clearing both flags makes the next Scan begin at the head instead of resuming at a node
        // that may be gone.
        l.runs = EMU_TargetChangeCount();
        l.scanning = false;
        l.complete = false;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    AddressValue t{};
    // Only a changed address is followed, so the user can scroll away without being pulled back at
    // each check.
    if (l.track && EMU_TrackDataAddress(&t) && t.offset != l.tracked) {
        l.tracked = t.offset;
        l.pending = true;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    return 1;
}

// ---- Header form ---------------------------------------------------------------------------

enum Role : std::int32_t { kGoto = 1, kFind, kSortChoice, kTrack, kStatus };
constexpr const char kSortChoices[] = "TIme,Address,Caller,Size,SumCaller,SumSize";
// Indexed by Sort and compared with the chosen text, so the spelling must match kSortChoices and
// the order must match the enum.
constexpr const char* kSortNames[] = {"TIme", "Address", "Caller", "Size", "SumCaller", "SumSize"};

int HeaderField(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    auto it = g_lists.find(w);
    if (it == g_lists.end()) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    HeapList& l = it->second;
    // Without a buffer only the on/off state is returned, which just the Track item has.
    if (!buffer) return f->parameter == kTrack && l.track ? 1 : 0;
    // Any state other than 1 fetches the item's text and returns its length; state 1 goes on to
    // the action below.
    if (*state != 1) {
        *state = f->parameter == kStatus ? 3 : 0;
        const std::string text = f->parameter == kStatus      ? DATA_HeapStatusText(w)
                                 : f->parameter == kSortChoice ? kSortNames[l.sort]
                                                               : static_cast<const char*>(f->text);
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
        return static_cast<int>(std::strlen(buffer));
    }
    // The selected block, when a line is.
    const Block* b = w->cursorLine >= 0 && w->cursorLine < static_cast<int>(l.lines.size())
                         ? l.lines[static_cast<std::size_t>(w->cursorLine)]
                         : nullptr;
    switch (f->parameter) {
    case kGoto: {
        const AddressValue at{b ? b->start : 0, l.start.access};
        // Without a selected line the dialog gets a null pointer instead of address 0.
        DATA_OpenGotoDialog(b ? &at : nullptr);
        break;
    }
    case kFind: {
        const AddressValue start{b ? b->start : 0, l.start.access}, end{b ? b->end : 0, l.start.access};
        DATA_OpenFindDialog(b ? &start : nullptr, b ? &end : nullptr);
        break;
    }
    case kSortChoice:
        for (int mode = kTime; mode <= kSumSize; ++mode) {
            if (std::strcmp(buffer, kSortNames[mode]) != 0) continue;
            l.sort = mode;
            // During a scan the new order is only stored; Scan calls Summarise itself when it
            // completes.
            if (l.complete) Summarise(l);
        }
        break;
    case kTrack:
        l.track = !l.track;
        // Forgetting the last address lets Check treat the current one as new and centre its entry
        // again.
        l.tracked = 0;
        break;
    default: break;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

constexpr FormField Item(int column, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return WIN_HeaderField(column, right, kind, HeaderField, role, value, text);
}
const FormField kHeaderForm[] = {
    Item(0, -1, 14, kGoto, 0, "[:JUMPTO]Goto..."),
    Item(12, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(22, 33, 20, kSortChoice, sizeof kSortChoices, kSortChoices),
    Item(35, -1, 12, kTrack, 0, "Track"),
    Item(43, 70, 5, kStatus, 32, ""),
    FormField{},
};

int WindowProc(WindowRecord* w, int message) {
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return 0;
    const HeapList& l = it->second;
    const int line = w->cursorLine;
    // The cursor line can outlast its entry, because a new scan empties lines; clicks outside the
    // list end here too.
    if (line < 0 || line >= static_cast<int>(l.lines.size())) return 0;
    const Block& b = *l.lines[static_cast<std::size_t>(line)];
    char caller[40];
    EMU_FormatAddress(caller, AddressValue{b.caller, ACCESS_P});
    switch (message) {
    case WIN_MSG_PRESS:
        WIN_ActivateWindow(w);
        WIN_SetCursorRange(w, 0, -1, line);
        return 1;
    case WIN_MSG_DOUBLE: WIN_RunWindowCommand((std::string("Data.List ") + caller + " /T").c_str()); return 1;
    // Publishes the caller as the program address and the block's start as the data address, for
    // views that track them.
    case WIN_MSG_CLICKED:
        EMU_SetTrackProgramAddress(AddressValue{b.caller, ACCESS_P});
        EMU_SetTrackDataAddress(AddressValue{b.start, l.start.access});
        return 1;
    default: return 0;
    }
}

// Callbacks that come later find no entry and return without touching a list.
void Destroyed(WindowRecord* w) { g_lists.erase(w); }

}  // namespace

int DATA_AllocListCommand(std::intptr_t) {
    g_options = HeapList{};
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_ADDRESS) {
        g_options.start = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        g_options.given = true;
    } else if (type & PAR_BITS_INTCLASS) {
        // A plain number carries no access class, so it starts with 0 before EMU_ApplyDataClass is
        // called on it.
        g_options.start = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
        g_options.given = true;
    }
    EMU_ApplyDataClass(&g_options.start);
    CBF_SkipBlanks();
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE | WIN_CF_HEADER_FORM, 18, 2, 0, 0, 0);
    if (!w) return 1;
    // g_options only ever holds settings, so its lines is empty and copying it is allowed.
    // Assigning also discards any scan state already stored for this window.
    g_lists[w] = g_options;
    // Set to the present count, so the first Check does not restart the scan that the first
    // drawing began.
    g_lists[w].runs = EMU_TargetChangeCount();
    w->title = "Data.AllocList";
    w->contentWidth = 12 * 5 + 12 + kSymbolColumns;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    WIN_AttachHeaderForm(w, kHeaderForm, 0);
    WIN_ShowNewWindow();
    return 1;
}

std::uint32_t DATA_HeapErrorCount() { return g_errors; }

std::string DATA_HeapStatusText(const WindowRecord* w) {
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return "";
    const HeapList& l = it->second;
    char text[80];
    if (!l.complete) {
        // Shows the node the scan will read next, as a sign of progress.
        std::snprintf(text, sizeof text, "Scan: %08X", l.next);
        return text;
    }
    // Any error, a circular link included, hides the totals.
    if (l.errors) return "ALLOC ERRORS";
    std::snprintf(text, sizeof text, "total: %llu. blocks: %zu.", static_cast<unsigned long long>(l.total), l.blocks.size());
    return text;
}

void DATA_ResetHeapListsForTests() {
    g_lists.clear();
    g_errors = 0;
}
