// The Var windows: Var.View and the watch window with Var.AddWatch and Var.DelWatch. Each window
// holds entries of an expression and its own display format with the tree and change state of its
// lines; only the visible entries are evaluated at a redraw.
#include "hll/hll_varwin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/history.h"
#include "core/store.h"
#include "debug/address.h"
#include "debug/device.h"
#include "debug/popup.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_popup.h"
#include "hll/hll_print.h"
#include "hll/hll_typeprint.h"
#include "hll/hll_vardialog.h"
#include "hll/hll_varcmds.h"
#include "hll/hll_varref.h"
#include "hll/hll_varwin_internal.h"
#include "link/emu_state.h"
#include "platform/clock.h"
#include "sym/sym.h"
#include "sym/sym_browser.h"
#include "sym/sym_lists.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/store_win.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/menu.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr int kWatchCapacity = 40;
constexpr int kRefCapacity = 20;
constexpr int kViewClass = 17;
constexpr int kInfoClass = 22;
constexpr int kRefClass = 35;
constexpr int kWatchClass = 42;
constexpr int kTableClass = 60;
constexpr int kChainClass = 61;
constexpr int kIndexColumns = 30;
// A fixed table's header line, in the window system's count (the GUI shows one line less).
constexpr int kHeaderLines = 2;
constexpr std::uint32_t kWindowFlags = 0x80009;
constexpr std::uint32_t kBaseAttribute = 0x4000;
constexpr std::uint8_t kClosedNode = 2;   // an even code: a node the user closed
constexpr int kMsgFormat = 20;            // the window's format request

std::map<WindowRecord*, VarWindow> g_windows;

WindowRecord* FindWatch() { return WIN_FindWindowOfKind(kWatchClass); }

HllValue* Result() { return static_cast<HllValue*>(HLL_Current()->result); }

// An entry for an argument: the lines it takes are measured by one evaluation; an error is shown once.
std::unique_ptr<VarEntry> NewEntry(const VarArgument& a, bool added, bool* shown) {
    auto e = std::make_unique<VarEntry>();
    e->text = a.text;
    e->format = HLL_SwitchesOf(a.format);
    e->added = added;
    HLL_CurrentFormat() = e->format;
    HLL_SetOwningFormat(&e->format);
    const int r = HLL_RunExpression(e->text.c_str(), e->text.size(), e->format.sw[VF_OPEN], [&] {
        HLL_ParseAndEvaluateLvalue();
        e->lines = HLL_ValueLineCount(Result()->type, 0);
    });
    HLL_SetOwningFormat(&HLL_DefaultFormat());   // the entry may go before the next drawing
    if (r != 1 && !*shown) {
        *shown = true;
        if (r == 0) HLL_ShowLastError();
    }
    return e;
}

void FillError(const VarEntry& e, int line) {
    WIN_SetPosition(0, line);
    WIN_SetAttribute(HLL_WindowColours().byFlags[HLL_ATTR_ERROR]);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(e.format.sw[VF_TREE] ? 2 : 0, line);
    WIN_PutString(e.text.c_str());
    WIN_PutString(" = ?");
}

// Var.TYPE: per entry the type's name, the expression text and the type's description.
void DrawTypes(VarWindow& v) {
    int line = 0;
    for (int i = 0; i < v.count; ++i) {
        VarEntry& e = *v.slots[static_cast<std::size_t>(i)];
        WIN_SetPosition(0, line);
        HLL_CurrentFormat() = e.format;
        WIN_SetAttribute(kBaseAttribute);
        const int r = HLL_RunExpression(e.text.c_str(), e.text.size(), VAR_OPEN_SELECTION, [&] {
            HLL_ParseAndEvaluateTypeOnly();
            HllType* t = HLL_Resolve(Result()->type);
            if (t && t->name) WIN_PutChars(t->name, t->nameLength);
            WIN_PutChar(' ');
            WIN_PutString(e.text.c_str());
            HLL_PrintType(t, WIN_Output().clipRight, e.format.sw[VF_OPEN]);
        });
        if (r != 1) FillError(e, line);
        line = WIN_Output().line + 1;
    }
}

// Var.INFO: the symbol the expression names, with its range, storage and type; any other
// expression its type line. Returns the widest line.
int DrawInfo(VarWindow& v) {
    const VarEntry& e = *v.slots[0];
    SymbolItem* item = e.text.empty() ? nullptr : SYM_ResolvePath(e.text.c_str());
    if (!item) {
        DrawTypes(v);
        return 0;
    }
    int line = 0, widest = 0;
    for (const std::string& text : SYM_SymbolInfoLines(e.text.c_str(), item, nullptr)) {
        WIN_SetPosition(0, line++);
        WIN_SetAttribute(kBaseAttribute);
        WIN_PutText(text);
        widest = std::max(widest, static_cast<int>(text.size()));
    }
    return widest;
}

// Var.Ref: the variables the source from the address on refers to, each new name in a new entry
// at the front (the oldest falls out); scanned again when the address moves.
void TakeReferencedNames(VarWindow& v) {
    AddressValue tracked{};
    const std::uint32_t address = v.track && EMU_TrackDataAddress(&tracked) ? tracked.offset : SYM_CurrentPC();
    if (v.scanned && address == v.scanAddress) return;
    v.scanned = true;
    v.scanAddress = address;
    for (const std::string& name : HLL_ScanReferencedNames(address, false)) {
        const bool held = std::any_of(v.slots.begin(), v.slots.begin() + v.count,
                                      [&](const std::unique_ptr<VarEntry>& e) { return e->text == name; });
        if (held) continue;
        std::rotate(v.slots.rbegin(), v.slots.rbegin() + 1, v.slots.rend());
        auto e = std::make_unique<VarEntry>();
        e->text = name;
        e->format = HLL_SwitchesOf(v.refFormat);
        v.slots[0] = std::move(e);
    }
}

// The windows whose drawings a content key follows: the others search in time slices (tables,
// chains), follow the PC (Var.Ref) or show types.
bool Keyed(int kind) { return kind == HLL_VARWIN_VIEW || kind == HLL_VARWIN_WATCH; }

// The registers the entries' values are found with.
std::uint64_t RegistersKey() {
    std::uint64_t key = WIN_KEY_SEED;
    if (const SymRegisterBlock* r = SYM_TargetAccess().currentRegisters()) {
        const std::int64_t state[] = {r->programClass, r->dataClass, r->valid, r->lastStatus, r->validMask};
        key = WIN_KeyBytes(key, r->r, sizeof r->r);
        key = WIN_KeyBytes(key, state, sizeof state);
    }
    return key;
}

// While a Var.View or Var.Watch window draws, the symbol layer notes the reads of its target
// access into the window's record; a write, a run of the target or too many reads leave the
// drawing without a key, and so does a drawing inside another one (none does), which notes nothing.
class ReadLog {
public:
    static constexpr int kMostReadBytes = 4096;   // in one read, and in a span the key reads

    explicit ReadLog(VarWindow& v)
        : v_(v), open_(SYM_OpenReadLog(&log_)), changes_(EMU_TargetChangeCount()), started_(PLAT_Clock().TickMs()) {}
    ~ReadLog() {
        if (open_) SYM_CloseReadLog();
        std::vector<SymTargetRead>& reads = log_.reads;
        // An array line the printer cut for its time shows less than its reads: it has no key.
        v_.drawnFromReads = open_ && !log_.wrote && reads.size() <= kMostReads && EMU_TargetChangeCount() == changes_ &&
                            PLAT_Clock().TickMs() - started_ <= HLL_ONE_LINE_DEADLINE_MS &&
                            std::all_of(reads.begin(), reads.end(), [](const SymTargetRead& r) { return r.length <= kMostReadBytes; });
        v_.registersKey = RegistersKey();
        // A read made again gives the same bytes: the key reads each once, and the memory of
        // neighbouring reads (elements of an array, members of a structure) at once.
        const auto order = [](const SymTargetRead& r) { return std::tie(r.hidingBreaks, r.accessClass, r.address, r.length); };
        std::sort(reads.begin(), reads.end(), [&](const SymTargetRead& x, const SymTargetRead& y) { return order(x) < order(y); });
        reads.erase(std::unique(reads.begin(), reads.end(), [&](const SymTargetRead& x, const SymTargetRead& y) { return order(x) == order(y); }),
                    reads.end());
        std::vector<VarReadSpan>& spans = v_.drawnSpans;
        spans.clear();
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const SymTargetRead& r = reads[i];
            const std::uint64_t from = r.address, to = from + static_cast<std::uint64_t>(std::max(r.length, 0));
            if (!spans.empty()) {
                SymTargetRead& m = spans.back().memory;
                const std::uint64_t end = std::uint64_t{m.address} + static_cast<std::uint64_t>(m.length);
                if (m.hidingBreaks == r.hidingBreaks && m.accessClass == r.accessClass && from <= end &&
                    std::max(end, to) - m.address <= kMostReadBytes) {
                    m.length = static_cast<int>(std::max(end, to) - m.address);
                    ++spans.back().reads;
                    continue;
                }
            }
            spans.push_back(VarReadSpan{r, i, 1});
        }
        v_.drawnReads = std::move(reads);
    }
    ReadLog(const ReadLog&) = delete;
    ReadLog& operator=(const ReadLog&) = delete;

private:
    static constexpr std::size_t kMostReads = 256;
    VarWindow& v_;
    SymReadLog log_;
    bool open_;
    std::uint32_t changes_, started_;
};

template <class T>
std::uint64_t KeyOf(std::uint64_t key, const T* items, std::size_t count) {
    return items ? WIN_KeyBytes(key, items, count * sizeof(T)) : WIN_KeyBytes(key, &count, sizeof count);
}

// What a Var.View or Var.Watch drawing shows: the entries with their texts, formats and tree
// states, the window's shape and scroll position, the default format, the symbols and their
// settings, the registers and the memory of every target read the last drawing made, read again
// (with its status); while a SpotLight highlight fades, every run too. A drawing that wrote to the
// target, ran it or read too much has no key that holds.
std::uint64_t ContentKey(WindowRecord* w) {
    VarWindow* v = HLL_VarWindowOf(w);
    if (!v || !v->drawnFromReads) return ~w->drawnKey;
    const SymTargetAccess& a = SYM_TargetAccess();
    const std::uint64_t registers = RegistersKey();
    // Registers other than at the last drawing or key: what the window shows changed, and its
    // memory need not be read (a step moves the PC, and with it where the locals are).
    if (registers != v->registersKey) {
        v->registersKey = registers;
        return ~w->drawnKey;
    }
    const std::int64_t shape[] = {w->geometry.width, w->geometry.height, w->geometry.headerLines,
                                  w->geometry.fixedColumns, w->scrollLine, w->scrollColumn, v->count, SYM_Generation()};
    std::uint64_t key = WIN_KeyBytes(WIN_KEY_SEED, shape, sizeof shape);
    key = KeyOf(key, HLL_DefaultFormat().sw, sizeof HLL_DefaultFormat().sw);
    key = WIN_KeyBytes(key, &SYM_Settings(), sizeof(SymSettings));   // how names are found and shown
    key = KeyOf(key, v->input.data(), v->input.size());
    bool fading = false;
    for (int i = 0; i < v->count; ++i) {
        const VarEntry& e = *v->slots[static_cast<std::size_t>(i)];
        const VarFormat& f = e.format;
        const auto lines = static_cast<std::size_t>(std::max(f.lineCount, 0));
        key = KeyOf(key, e.text.data(), e.text.size());
        key = KeyOf(key, f.sw, sizeof f.sw);
        key = KeyOf(key, f.lineStates, lines);
        key = KeyOf(key, f.derived, lines);
        for (std::size_t l = 0; f.changes && l < lines && !fading; ++l)
            fading = std::any_of(std::begin(f.changes[l].level), std::end(f.changes[l].level), [](std::uint8_t a) { return a > 1; });
    }
    if (fading) {
        const std::uint32_t runs = EMU_TargetChangeCount();
        key = WIN_KeyBytes(key, &runs, sizeof runs);
    }
    key = WIN_KeyBytes(key, &registers, sizeof registers);
    std::uint8_t bytes[ReadLog::kMostReadBytes];
    const auto read = [&](const SymTargetRead& r) {
        return (r.hidingBreaks ? a.readMemoryHidingBreaks : a.readMemory)(r.address, r.accessClass, bytes, r.length);
    };
    for (const VarReadSpan& span : v->drawnSpans) {
        // A span that cannot be read as a whole is read by its reads, each with its own status.
        if (read(span.memory) == 1) {
            key = WIN_KeyBytes(key, bytes, static_cast<std::size_t>(std::max(span.memory.length, 0)));
            continue;
        }
        for (std::size_t i = span.firstRead; i < span.firstRead + span.reads; ++i) {
            const SymTargetRead& r = v->drawnReads[i];
            const int status = read(r);
            key = WIN_KeyBytes(key, &status, sizeof status);
            if (status == 1) key = WIN_KeyBytes(key, bytes, static_cast<std::size_t>(std::max(r.length, 0)));
        }
    }
    return key;
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    VarWindow& v = it->second;
    std::optional<ReadLog> log;
    if (Keyed(v.kind)) log.emplace(v);
    if (v.kind == HLL_VARWIN_TABLE || v.kind == HLL_VARWIN_CHAIN) {
        WIN_SelectOutputArea(2);
        WIN_SetAttribute(kBaseAttribute);
        WIN_ClearArea();
    }
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kBaseAttribute);
    WIN_ClearArea();
    HLL_SetColours(HLL_WindowColours());
    if (v.kind == HLL_VARWIN_TYPE || v.kind == HLL_VARWIN_INFO) {
        int widest = 0;
        if (v.kind == HLL_VARWIN_INFO) widest = DrawInfo(v);
        else DrawTypes(v);
        w->contentHeight = std::max(WIN_Output().line + 1, w->geometry.height - w->geometry.headerLines);
        w->contentWidth = std::max({widest, HLL_WidestColumn(), w->geometry.width - w->geometry.fixedColumns});
        return 1;
    }
    if (v.kind == HLL_VARWIN_TABLE || v.kind == HLL_VARWIN_CHAIN) {
        const int r = v.kind == HLL_VARWIN_TABLE ? HLL_DrawTableWindow(w, v) : HLL_DrawChainWindow(w, v);
        HLL_SetOwningFormat(&HLL_DefaultFormat());
        w->contentHeight = std::max(w->contentHeight, w->geometry.height - w->geometry.headerLines);
        w->contentWidth = std::max(HLL_WidestColumn(), w->geometry.width - w->geometry.fixedColumns);
        return r;
    }
    if (v.kind == HLL_VARWIN_REF) TakeReferencedNames(v);
    HLL_ResetWidestColumn();
    const std::uint32_t changes = EMU_TargetChangeCount();
    HLL_SetRunStateChanged(changes != v.runChanges);
    v.runChanges = changes;
    const int bottom = WIN_Output().clipBottom;
    int line = 0;
    int result = 1;
    for (int i = 0; i < v.count; ++i) {
        VarEntry& e = *v.slots[static_cast<std::size_t>(i)];
        if (line > bottom + 1) {
            line += e.lines;
            result = 2;
            continue;
        }
        WIN_SetPosition(0, line);
        int used = 1;
        if (!e.text.empty()) {
            HLL_CurrentFormat() = e.format;
            HLL_SetOwningFormat(&e.format);
            WIN_SetAttribute(kBaseAttribute);
            int r = -1;
            // A failed target access is no error of the entry: the drawing ends with its text.
            const HllQuietTargetErrors quiet;
            if (!CBF_RunCatching([&] {
                    r = HLL_RunExpression(e.text.c_str(), e.text.size(), e.format.sw[VF_OPEN], [&] {
                        HLL_ParseAndEvaluateLvalue();
                        HLL_PrintEntryLine(e.text.c_str(), Result());
                    });
                })) {
                HLL_SetRunStateChanged(false);
                HLL_SetOwningFormat(&HLL_DefaultFormat());
                WIN_SetPosition(0, line);
                EMU_PrintErrorText();
                return -1;
            }
            if (r == 1) used = WIN_Output().line - line + 1;
            else FillError(e, line);
        }
        e.lines = used;
        line += used;
    }
    HLL_SetRunStateChanged(false);
    HLL_SetOwningFormat(&HLL_DefaultFormat());
    // The document covers the window, so that the rows and columns behind the values are blank.
    w->contentHeight = std::max(line, w->geometry.height - w->geometry.headerLines);
    w->contentWidth = std::max(HLL_WidestColumn(), w->geometry.width - w->geometry.fixedColumns);
    return result;
}

// A press in a view, watch or reference window: on a node's tree markers it opens or closes the
// node; elsewhere the element under the cell becomes the selected expression, its value shown.
// The format menu of a node line and the line it acts on.
struct FormatSelection {
    WindowRecord* window = nullptr;
    int slot = -1, line = 0;
    std::uint32_t views = 0;
    bool leaf = false;
};
FormatSelection g_formatSelection;

int ApplyFormat(CommandValue kind);
#define FORMAT_ITEM(kind, label) {CMD_SOFTKEY, "", "", "         ", kind, ApplyFormat, label}
LocalMenuEntry kFormatMenu[] = {
    FORMAT_ITEM(VL_CONTENT, "Content"),  FORMAT_ITEM(VL_CONTENT_LINE, "Content Line"), FORMAT_ITEM(VL_DERIVED, "Derived"),
    FORMAT_ITEM(VL_STRING, "String"),    FORMAT_ITEM(VL_FIRST5, "First 5"),           FORMAT_ITEM(VL_FIRST100, "First 100"),
    FORMAT_ITEM(VL_DUMP, "Dump"),        FORMAT_ITEM(VL_DECIMAL, "Decimal"),          FORMAT_ITEM(VL_HEX, "Hex"),
    FORMAT_ITEM(VL_ASCII, "Ascii"),      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef FORMAT_ITEM

bool Offered(std::uint32_t views, std::uint32_t kind) { return (views >> kind) & 1; }

// The line's state byte of the selected node, grown when needed; null when the entry is gone.
std::uint8_t* SelectedLineState() {
    const FormatSelection& s = g_formatSelection;
    VarWindow* v = HLL_VarWindowOf(s.window);
    if (!v || s.slot < 0 || s.slot >= v->count) return nullptr;
    VarEntry& e = *v->slots[static_cast<std::size_t>(s.slot)];
    HLL_SetOwningFormat(&e.format);
    const int grown = HLL_GrowLineState(s.line);
    HLL_SetOwningFormat(&HLL_DefaultFormat());
    return grown ? &e.format.lineStates[s.line] : nullptr;
}

// Items the line does not offer are greyed; its view and its radix are ticked.
void PrepareFormatMenu() {
    const std::uint8_t* state = SelectedLineState();
    const std::uint8_t view = state ? static_cast<std::uint8_t>(*state & VL_VIEW_MASK) : 0;
    const std::uint8_t radix = state ? static_cast<std::uint8_t>(*state & VL_RADIX_MASK) : 0;
    for (LocalMenuEntry& e : kFormatMenu) {
        if (!e.flags) break;
        const auto kind = static_cast<std::uint32_t>(e.value);
        e.flags = CMD_SOFTKEY;
        const bool isRadix = kind & VL_RADIX_MASK;
        if (!isRadix && !Offered(g_formatSelection.views, kind) && !(kind == VL_CONTENT && g_formatSelection.leaf))
            e.flags |= CMD_LOCKED;
        if (isRadix ? kind == radix : kind == view) e.flags |= WIN_MENU_ENTRY_CHECKED;
    }
}

// The radix after `radix` in the order Decimal, Hex, Ascii, the format's own, passing over those
// the format shows anyway (Decimal also when its radix is automatic).
std::uint8_t NextRadix(std::uint8_t radix, const VarFormat& f) {
    for (;;) {
        radix = static_cast<std::uint8_t>((radix + VL_DECIMAL) & VL_RADIX_MASK);
        const bool shown = (radix == VL_DECIMAL && (f.sw[VF_AUTO] || f.sw[VF_DECIMAL])) ||
                           (radix == VL_HEX && f.sw[VF_HEX]) || (radix == VL_ASCII && f.sw[VF_ASCII]);
        if (radix == 0 || !shown) return radix;
    }
}

// A view the line has goes off, another one replaces it; Content opens or closes a node and
// steps a leaf's radix; a radix item sets the line's radix or takes it back. The double click
// (kind 0) takes a node's Derived or else String view, and steps a leaf's radix.
int ApplyFormat(CommandValue value) {
    std::uint8_t* state = SelectedLineState();
    if (!state) return 1;
    const FormatSelection& s = g_formatSelection;
    auto kind = static_cast<std::uint8_t>(value);
    if (kind == 0 && Offered(s.views, VL_CONTENT)) {
        kind = Offered(s.views, VL_DERIVED) ? VL_DERIVED : VL_STRING;
        if (!Offered(s.views, kind)) return 1;
    } else if (kind == 0) {
        kind = VL_CONTENT;
    }
    std::uint8_t view = static_cast<std::uint8_t>(*state & VL_VIEW_MASK), radix = static_cast<std::uint8_t>(*state & VL_RADIX_MASK);
    if (kind & VL_RADIX_MASK) {
        radix = radix == kind ? 0 : kind;
    } else if (kind == VL_CONTENT && !Offered(s.views, VL_CONTENT)) {
        const VarWindow* v = HLL_VarWindowOf(s.window);
        radix = NextRadix(radix, v->slots[static_cast<std::size_t>(s.slot)]->format);
    } else if (kind == VL_CONTENT) {
        view = view == VL_CONTENT ? kClosedNode : static_cast<std::uint8_t>(VL_CONTENT);
    } else if (Offered(s.views, kind)) {
        view = view == kind ? 0 : kind;
    }
    *state = static_cast<std::uint8_t>(view | radix);
    if (*state == 0) *state = kClosedNode;
    s.window->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int SelectAt(WindowRecord* w, VarWindow& v, int column, int line, ScreenCell cell, bool context) {
    int first = 0, slot = 0;
    for (; slot < v.count && line >= first + v.slots[static_cast<std::size_t>(slot)]->lines; ++slot)
        first += v.slots[static_cast<std::size_t>(slot)]->lines;
    if (slot >= v.count) return 0;
    VarEntry& e = *v.slots[static_cast<std::size_t>(slot)];
    if (e.text.empty()) return 0;
    v.selectedSlot = slot;
    const bool marker = (cell >> 24) == HLL_TREE_TAG;
    HLL_ArmHitTest(line, column, marker, HLL_PascalLike());
    Redraw(w);
    const HllHit hit = HLL_TakeHitTest();
    const unsigned char c0 = static_cast<unsigned char>(e.text[0]);
    const std::string text = std::isalpha(c0) || c0 == '_' || c0 == '\\' ? e.text : "(" + e.text + ")";
    if (marker && context) {
        // The local menu of a node line changes how that line shows; the node is the selection.
        if (!hit.found) return 1;
        g_formatSelection = FormatSelection{w, slot, hit.lineIndex, hit.views, hit.leaf};
        HLL_ShowExpressionValue(hit.prefix + text + hit.suffix, e.format);
        HLL_SetSelectionKind(HLL_SELECTION_NODE);
        PrepareFormatMenu();
        w->localMenu = kFormatMenu;
        return 1;
    }
    if (marker) {
        if (!hit.found || !hit.node) return 1;
        // The marker shows the node's state: '-' open, '+' closed; a state of 0 is untouched.
        HLL_SetOwningFormat(&e.format);
        if (HLL_GrowLineState(hit.lineIndex)) {
            std::uint8_t& state = e.format.lineStates[hit.lineIndex];
            state = static_cast<std::uint8_t>((state & VL_RADIX_MASK) | (WIN_CellChar(cell) == '-' ? kClosedNode : static_cast<std::uint8_t>(VL_CONTENT)));
        }
        HLL_SetOwningFormat(&HLL_DefaultFormat());
        w->changeFlags |= WIN_CH_REDRAW;
        return 1;
    }
    if (!hit.method.empty()) {
        HLL_ShowExpressionValue(hit.method, e.format);
        HLL_SetSelectionKind(HLL_SELECTION_METHOD);
        return 1;
    }
    HLL_ShowExpressionValue(hit.found ? hit.prefix + text + hit.suffix : e.text, e.format);
    return 1;
}

int FormatDialogOf(WindowRecord* w) {
    if (VarWindow* v = HLL_VarWindowOf(w); v && v->selectedSlot >= 0 && v->selectedSlot < v->count)
        HLL_FormatDialog(v->slots[static_cast<std::size_t>(v->selectedSlot)].get(), w);
    return 1;
}
int MenuFormat(CommandValue) { return FormatDialogOf(WIN_CurrentWindow()); }
// The watch window's Remove: the selected entry leaves the watch list as Var.DelWatch takes it.
int MenuRemove(CommandValue) {
    const VarWindow* v = HLL_VarWindowOf(WIN_CurrentWindow());
    if (!v || v->selectedSlot < 0 || v->selectedSlot >= v->count) return 1;
    WIN_RunWindowCommand(("Var.DelWatch " + v->slots[static_cast<std::size_t>(v->selectedSlot)]->text).c_str());
    return 1;
}
int MenuAction(CommandValue code) { return HLL_PopupCommand(static_cast<int>(code)); }
// The breakpoint and Go Till items of the Variable menu: the kind's breakpoint on the selected
// object in memory (deleted when the object has it already), or a go till the kind's access.
constexpr CommandValue kGoTillItem = 0x100;
constexpr std::size_t kMostBreakExpression = 246;
int BreakMenuCommand(CommandValue code) {
    const HllSelectionFacts& f = HLL_SelectionFacts();
    const std::string& expr = HLL_SelectedExpression();
    if (!f.memory || expr.size() > kMostBreakExpression) return 1;
    EMU_SelectPopupRange(f.start, f.end);
    std::string option;
    const bool set = EMU_PopupBreakOptionState(static_cast<int>(code & 0xFF), EMU_OpenAddressPopup(), false, &option);
    std::string command = (code & kGoTillItem) ? "V.G " : set ? "V.B.D " : "V.B.S ";
    HLL_AppendFormatSwitches(command, f.hasFormat ? &f.format : nullptr, expr.c_str());
    // The ";" ends the HLL expression before the options.
    WIN_RunWindowCommand((command + expr + ";" + option).c_str());
    return 1;
}

#define ACTION(label, code) {CMD_SOFTKEY, "", "", "         ", code, MenuAction, label}
#define BREAK(label, code) {CMD_SOFTKEY, "", "", "         ", code, BreakMenuCommand, label}
#define SUBMENU(label, table) {CMD_INCLUDE, "", "", "         ", CBF_TableValue(table), nullptr, label}
#define MENU_END {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}
LocalMenuEntry kGoTillMenu[] = {
    BREAK("ReadWrite", kGoTillItem | 15), BREAK("&Read", kGoTillItem | 3), BREAK("&Write", kGoTillItem | 4), MENU_END,
};
LocalMenuEntry kAdvancedMenu[] = {
    ACTION("Here with Condition...", 55), ACTION("Next with Condition...", 56), ACTION("Read with Condition...", 57),
    ACTION("Write with Condition...", 58), ACTION("VarRead...", 53),           ACTION("VarWrite...", 54),
    MENU_END,
};
LocalMenuEntry kBreakpointsMenu[] = {
    BREAK("ReadWrite", 15),     BREAK("&Read", 3),           BREAK("&Write", 4),        BREAK("&Spot", 2),
    BREAK("&Alpha", 5),         BREAK("&Beta", 6),           BREAK("&Charly", 7),       BREAK("&Delta", 8),
    BREAK("&Echo", 9),          BREAK("WATCH", 16),          BREAK("TraceEnable", 17),  BREAK("TraceData", 18),
    BREAK("TraceON", 19),       BREAK("TraceOFF", 20),       BREAK("TraceTrigger", 21), BREAK("BusTrigger", 22),
    BREAK("BusCount", 23),      MENU_END,
};
LocalMenuEntry kMemoryMenu[] = {
    ACTION("[:list]&List", 32),         ACTION("[:view]&View Detailed", 31), ACTION("[:dump]&Dump", 30),
    ACTION("[:ilist]Indirect List", 35), ACTION("[:iview]Indirect View", 34), ACTION("[:idump]&Indirect Dump", 33),
    MENU_END,
};
LocalMenuEntry kOtherMenu[] = {
    ACTION("[:var]View &Detailed", 40),        ACTION("[:var]View &Base", 51),         ACTION("[:vartab]View &Table", 43),
    ACTION("[:vartab]View Fixed Table", 49),   ACTION("[:varchain]View &Chain", 44),   ACTION("[:varchain]View Fixed Chain", 52),
    ACTION("[:vdraw]View &Graphical", 45),     ACTION("[:dump]View Dump", 47),         ACTION("[:view]View &Bytes", 4),
    ACTION("[:symbols]View &Info", 42),        ACTION("[:area]Log to AREA", 46),       ACTION("[:step]Step Till Change", 9),
    MENU_END,
};
// The "Variable" menu: actions on the selected expression, under the switches of the entry it
// came from; the pop-up shows the window's bar below them.
LocalMenuEntry kVariableMenu[] = {
    ACTION("[:varwatch]&Add to Watch Window", 10),
    ACTION("[:var]&View in Window", 3),
    ACTION("[:varsetex]Set Value...", 2),
    ACTION("[:varmodifyex]Modify Value...", 50),
    SUBMENU("[:gotill]Go &Till", kGoTillMenu),
    ACTION("[:breaknew]Breakpoint...", 48),
    SUBMENU("[:breaknewadv]Advanced Breakpoint", kAdvancedMenu),
    SUBMENU("[:break]&Breakpoints", kBreakpointsMenu),
    SUBMENU("[:listordump]Display &Memory", kMemoryMenu),
    ACTION("[:find]Grep in Sourcefiles", 41),
    SUBMENU("other", kOtherMenu),
    MENU_END,
};
// The button bars: the watch window's, and that of the other Var windows.
const LocalMenuEntry kWatchButtons[] = {
    {CMD_SOFTKEY, "", "", " Format  ", 21, MenuFormat, "[:wconfig]Format..."},
    {CMD_SOFTKEY, "", "", " Remove  ", 20, MenuRemove, "[:remove]Remove"},
    MENU_END,
};
const LocalMenuEntry kVarButtons[] = {
    {CMD_SOFTKEY, "", "", " Format  ", 21, MenuFormat, "[:wconfig]Format..."},
    MENU_END,
};
#undef ACTION
#undef BREAK
#undef SUBMENU
#undef MENU_END

void Enable(LocalMenuEntry& e, bool on) { e.flags = on ? e.flags & ~CMD_DISABLED : e.flags | CMD_DISABLED; }
void EnableCode(LocalMenuEntry* table, CommandValue code, bool on) {
    for (LocalMenuEntry* e = table; e->flags; ++e)
        if (e->value == code && e->handler == MenuAction) Enable(*e, on);
}

// The items for the selection: those on memory need an object in memory, the indirect ones a
// pointer, the tables, graphs and dumps a pointer or an array (the chains also a member
// expression), the base view an enclosing object, the conditions on lines a program position; the
// breakpoint kinds set on the object are ticked.
const LocalMenuEntry* PreparedVariableMenu() {
    const HllSelectionFacts& f = HLL_SelectionFacts();
    const std::string& expr = HLL_SelectedExpression();
    const int k = f.resultKind;
    const bool pointer = k == HK_POINTER;
    const bool many = pointer || k == HK_ARRAY || k == HK_EXTRACT || k == HK_PACKED;
    const bool member = expr.find('.', 1) != std::string::npos || expr.find("->", 1) != std::string::npos;
    std::string base;
    for (LocalMenuEntry& e : kVariableMenu) {
        if (!e.flags) break;
        if (e.value == CBF_TableValue(kGoTillMenu) || e.value == CBF_TableValue(kBreakpointsMenu) ||
            e.value == CBF_TableValue(kMemoryMenu) || (e.handler == MenuAction && e.value == 48))
            Enable(e, f.memory);
    }
    for (CommandValue code : {30, 31, 32}) EnableCode(kMemoryMenu, code, f.memory);
    for (CommandValue code : {33, 34, 35}) EnableCode(kMemoryMenu, code, f.memory && pointer);
    for (CommandValue code : {43, 49, 45, 47}) EnableCode(kOtherMenu, code, many);
    for (CommandValue code : {44, 52}) EnableCode(kOtherMenu, code, many && member);
    EnableCode(kOtherMenu, 4, f.memory);
    EnableCode(kOtherMenu, 51, HLL_BaseExpression(expr, &base));
    for (CommandValue code : {55, 56, 53, 54}) EnableCode(kAdvancedMenu, code, f.hasProgramAddress);
    for (CommandValue code : {57, 58}) EnableCode(kAdvancedMenu, code, f.memory);
    std::uint32_t marks = 0;
    if (f.memory) {
        EMU_SelectPopupRange(f.start, f.end);
        marks = EMU_OpenAddressPopup();
    }
    for (LocalMenuEntry* e = kBreakpointsMenu; e->flags; ++e) {
        std::string option;
        const bool set = f.memory && EMU_PopupBreakOptionState(static_cast<int>(e->value), marks, false, &option);
        e->flags = set ? e->flags | WIN_MENU_ENTRY_CHECKED : e->flags & ~WIN_MENU_ENTRY_CHECKED;
    }
    return kVariableMenu;
}

// A press on a table row selects the element of the array shown there (a compressed row: the
// first of its run).
int SelectTableRow(WindowRecord* w, VarWindow& v) {
    int column = 0, line = 0;
    if (v.count < 1 || !WIN_CursorContentCell(w, &column, &line, nullptr)) return 0;
    std::int64_t index = v.tableLower + line;
    if (v.compress) {
        if (line >= static_cast<int>(v.runs.size())) return 0;
        index = v.tableLower + v.runs[static_cast<std::size_t>(line)].first;
    } else if (line >= v.tableCount) {
        return 0;
    }
    const VarEntry& e = *v.slots[0];
    const unsigned char c0 = e.text.empty() ? 0 : static_cast<unsigned char>(e.text[0]);
    const std::string text = std::isalpha(c0) || c0 == '_' || c0 == '\\' ? e.text : "(" + e.text + ")";
    v.selectedSlot = 0;
    HLL_ShowExpressionValue(text + "[" + std::to_string(index) + "]", e.format);
    return 1;
}

// A press on a chain row selects the element there, as an object of the head's type at its
// address, or the part of it under the press.
int SelectChainRow(WindowRecord* w, VarWindow& v, int column, int line) {
    const std::string element = HLL_ChainElementText(v, line);
    if (element.empty()) return 0;
    v.selectedSlot = 0;
    HLL_ArmHitTest(line, column, false, HLL_PascalLike());
    Redraw(w);
    const HllHit hit = HLL_TakeHitTest();
    HLL_ShowExpressionValue(hit.found ? hit.prefix + element + hit.suffix : element, v.slots[0]->format);
    return 1;
}

int WindowProc(WindowRecord* w, int message) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    VarWindow& v = it->second;
    if (v.kind == HLL_VARWIN_TABLE && message == WIN_MSG_PRESS) return SelectTableRow(w, v);
    if (v.kind == HLL_VARWIN_CHAIN && message == WIN_MSG_PRESS) {
        int column = 0, line = 0;
        return WIN_CursorContentCell(w, &column, &line, nullptr) ? SelectChainRow(w, v, column, line) : 0;
    }
    if (v.kind != HLL_VARWIN_VIEW && v.kind != HLL_VARWIN_WATCH && v.kind != HLL_VARWIN_REF) return 0;
    if (message == kMsgFormat) return FormatDialogOf(w);   // the format dialog of the selected entry
    if (message != WIN_MSG_PRESS && message != WIN_MSG_CONTEXT && message != WIN_MSG_DOUBLE) return 0;
    int column = 0, line = 0;
    ScreenCell cell = 0;
    if (!WIN_CursorContentCell(w, &column, &line, &cell)) return 0;
    if (message == WIN_MSG_DOUBLE) {
        // On a node line's markers the line's default view; elsewhere the value is set.
        if ((cell >> 24) != HLL_TREE_TAG) return SelectAt(w, v, column, line, cell, false) ? HLL_PopupCommand(HLL_POPUP_SET_VALUE) : 0;
        const LocalMenuEntry* menu = w->localMenu;
        g_formatSelection = FormatSelection{};
        const int found = SelectAt(w, v, column, line, cell, true);
        w->localMenu = menu;
        return found ? ApplyFormat(0) : 0;
    }
    // A node line's menu is the format menu (SelectAt puts it in place), any other the Variable menu.
    if (message == WIN_MSG_CONTEXT) w->localMenu = kVariableMenu;
    const int r = SelectAt(w, v, column, line, cell, message == WIN_MSG_CONTEXT);
    if (message == WIN_MSG_CONTEXT && w->localMenu == kVariableMenu) PreparedVariableMenu();
    // The local menu opens on what the press selected.
    return message == WIN_MSG_CONTEXT ? 0 : r;
}

int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord* w) {
    HLL_ForgetFormatDialogOwner(w);
    g_windows.erase(w);
}

// Before the lines of the entries that Var.AddWatch made, the window's position line; last to
// first, so that replaying them rebuilds the order.
void StoreWatch(WindowRecord* w) {
    COM_StoreWinPos(w);
    auto it = g_windows.find(w);
    if (it != g_windows.end()) {
        const VarWindow& v = it->second;
        for (int i = v.count - 1; i >= 0; --i) {
            const VarEntry& e = *v.slots[static_cast<std::size_t>(i)];
            if (e.added && !e.text.empty()) COM_StoreLine(("VAR.ADDWATCH " + e.text).c_str());
        }
    }
    COM_StoreBlankLine();
}


// The watch window's header: an input field for an expression, the symbol browser, Watch and
// View of the typed expression, and the removal of every entry.
enum Role : std::int32_t { kInput = 1, kSymbols, kWatch, kView, kRemoveAll };
// A text field's state 0 takes input (a clickable value, an enabled edit control); 3 only shows.
constexpr std::uint8_t kEditable = 0;

// True for a text that assigns: an '=' not part of "==", "<=", ">=", "!=" or "=>"/"=<", or
// ":=", outside back-quoted parts.
bool IsAssignment(const std::string& text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '`') quoted = !quoted;
        if (quoted || c != '=') continue;
        const char before = i ? text[i - 1] : 0, after = i + 1 < text.size() ? text[i + 1] : 0;
        if (after == '=' || after == '<' || after == '>') {
            ++i;
            continue;
        }
        if (before == '=' || before == '<' || before == '>' || before == '!') continue;
        return true;
    }
    return false;
}

// The symbol the browser gave back becomes the watch header's input.
void TakeBrowsedName(const char* name) {
    WindowRecord* w = FindWatch();
    if (!w) return;
    g_windows[w].input = name;
    w->changeFlags |= WIN_CH_REDRAW;
}

int WatchHeaderField(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    auto it = g_windows.find(w);
    if (it == g_windows.end()) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    VarWindow& v = it->second;
    if (!buffer) return 0;
    if (*state != 1) {
        *state = f->parameter == kInput ? kEditable : 3;
        const char* text = f->parameter == kInput ? v.input.c_str() : static_cast<const char*>(f->text);
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text);
        return static_cast<int>(std::strlen(buffer));
    }
    // The buttons hand back the command the form runs in the window's device.
    std::string command;
    switch (f->parameter) {
        case kInput: v.input = buffer; break;
        case kSymbols:
            SYM_BrowseForName(v.input.find_first_of("*?") != std::string::npos ? v.input.c_str() : "", TakeBrowsedName);
            break;
        case kWatch: case kView: {
            const std::string text = v.input;
            if (!text.empty()) COM_AddHllRecall(text.c_str());
            v.input.clear();
            const std::string shown = text.empty() ? "*" : text;
            command = f->parameter == kView ? "Var.View %sp " + shown : IsAssignment(text) ? "V %sp " + text : "V.AW %sp " + shown;
            break;
        }
        case kRemoveAll:
            v.count = 0;
            w->changeFlags |= WIN_CH_REDRAW;
            break;
        default: break;
    }
    if (command.empty()) return 0;
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

constexpr FormField HeaderItem(int column, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return WIN_HeaderField(column, right, kind, WatchHeaderField, role, value, text);
}
constexpr int kInputCapacity = 4096;
const FormField kWatchHeader[] = {
    HeaderItem(0, 29, 16, kInput, kInputCapacity, ""),
    HeaderItem(31, -1, 14, kSymbols, 0, "[:symbols]"),
    HeaderItem(35, -1, 14, kWatch, 0, "[:varwatchex]Watch"),
    HeaderItem(43, -1, 14, kView, 0, "[:varviewex]View"),
    HeaderItem(50, -1, 14, kRemoveAll, 0, "[:removeall]"),
    FormField{},
};

// What each window command makes: its title, display class, capacity (0: one entry per
// expression), and the table or chain drawing it uses (fixed: in columns under a header line).
struct KindInfo {
    int command;
    const char* name;
    int displayClass;
    int capacity;
    int drawing;
    bool fixed;
};
constexpr KindInfo kKinds[] = {
    {HLL_VARWIN_VIEW, "Var.View", kViewClass, 0, HLL_VARWIN_VIEW, false},
    {HLL_VARWIN_WATCH, "Var.Watch", kWatchClass, kWatchCapacity, HLL_VARWIN_WATCH, false},
    {HLL_VARWIN_REF, "Var.Ref", kRefClass, kRefCapacity, HLL_VARWIN_REF, false},
    {HLL_VARWIN_TABLE, "Var.TABle", kTableClass, 0, HLL_VARWIN_TABLE, false},
    {HLL_VARWIN_FTABLE, "Var.FixedTABle", kTableClass, 0, HLL_VARWIN_TABLE, true},
    {HLL_VARWIN_CHAIN, "Var.CHAIN", kChainClass, 0, HLL_VARWIN_CHAIN, false},
    {HLL_VARWIN_FCHAIN, "Var.FixedCHAIN", kChainClass, 0, HLL_VARWIN_CHAIN, true},
    {HLL_VARWIN_TYPE, "Var.TYPE", kViewClass, 0, HLL_VARWIN_TYPE, false},
    {HLL_VARWIN_INFO, "Var.INFO", kInfoClass, 0, HLL_VARWIN_INFO, false},
};

const KindInfo& Kind(int command) {
    for (const KindInfo& k : kKinds)
        if (k.command == command) return k;
    return kKinds[0];
}

WindowRecord* Open(int command, std::vector<VarArgument> args, bool added, bool track = false) {
    const KindInfo& info = Kind(command);
    const int kind = info.drawing;
    const int capacity = info.capacity ? info.capacity : static_cast<int>(args.size());
    // A fixed table's first expression prints its numbers at fixed widths, flat.
    if (info.fixed && !args.empty()) {
        VarFormat& f = args[0].format;
        f.sw[VF_FIXED] = 1;
        f.sw[VF_TREE] = 0;
        f.sw[VF_OPEN] = 0;
        f.sw[VF_NAME] = 0;
    }
    VarWindow v;
    v.kind = kind;
    v.fixed = info.fixed;
    v.track = track;
    v.refFormat = HLL_SwitchesOf(HLL_CurrentFormat());
    bool shown = false;
    for (const VarArgument& a : args) v.slots.push_back(NewEntry(a, added, &shown));
    v.count = static_cast<int>(v.slots.size());
    while (static_cast<int>(v.slots.size()) < std::max(capacity, 1)) {
        auto e = std::make_unique<VarEntry>();
        e->format = HLL_SwitchesOf(HLL_CurrentFormat());
        v.slots.push_back(std::move(e));
    }
    if (kind == HLL_VARWIN_REF) v.count = capacity;
    const bool rows = kind == HLL_VARWIN_TABLE || kind == HLL_VARWIN_CHAIN;
    WindowRecord* w = WIN_CreateWindow(kWindowFlags, rows ? kIndexColumns : 0, info.fixed ? kHeaderLines : 0, 0, 0, 0);
    if (!w) return nullptr;
    // The title re-creates the window when it is stored: the watch window's entries come after it.
    w->title = std::string(CBF_PromptBuffer()) + info.name;
    if (kind == HLL_VARWIN_REF) {
        std::string switches;
        HLL_AppendFormatSwitches(switches, &v.refFormat, "");
        if (!switches.empty()) w->title += " " + switches.substr(0, switches.size() - 1);
        if (track) w->title += " /Track";
    }
    if (kind != HLL_VARWIN_WATCH)
        for (const VarArgument& a : args) {
            w->title += " ";
            HLL_AppendFormatSwitches(w->title, &a.format, a.text.c_str());
            w->title += a.text;
        }
    w->kindNumber = info.displayClass;
    w->redraw = Redraw;
    if (Keyed(kind)) w->contentKey = ContentKey;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    if (kind == HLL_VARWIN_VIEW || kind == HLL_VARWIN_WATCH || kind == HLL_VARWIN_REF) {
        w->localMenu = kVariableMenu;
        w->buttonMenu = kind == HLL_VARWIN_WATCH ? kWatchButtons : kVarButtons;
    }
    w->destroyNotify = Destroyed;
    if (kind == HLL_VARWIN_WATCH) w->storeWriter = StoreWatch;
    v.runChanges = EMU_TargetChangeCount();
    g_windows[w] = std::move(v);
    if (kind == HLL_VARWIN_WATCH) WIN_AttachHeaderForm(w, kWatchHeader, 0);
    if (kind == HLL_VARWIN_TABLE) WIN_AttachHeaderForm(w, HLL_TableHeaderForm(), 0);
    if (kind == HLL_VARWIN_CHAIN) WIN_AttachHeaderForm(w, HLL_ChainHeaderForm(), 0);
    WIN_ShowNewWindow();
    return w;
}

bool g_track = false;
int SetTrack(CommandValue) {
    g_track = true;
    return 0;
}
const CommandEntry kRefOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

namespace {

// The menu of a function selected in a source: the debugger's actions on its address (go till,
// breakpoints, its source), its lines, its symbol information, its name in the sources.
enum : int { kFunctionEdit = 4 };
LocalMenuEntry kFunctionMenu[] = {
    {CMD_SOFTKEY, "", "", "Go Till  ", 0, EMU_PopupGoTillEntry, "[:gotill]&Go Till"},
    {CMD_SOFTKEY, "", "", " B.S ... ", 0, EMU_PopupBreakDialogEntry, "[:breaknew]Breakpoint..."},
    {CMD_INCLUDE, "", "", "  B.S    ", CBF_TableValue(EMU_ProgramBreakMenu()), nullptr, "[:break]&Breakpoints"},
    {CMD_SOFTKEY, "", "", "  D.L    ", 11, MenuAction, "[:ilist]&List"},
    {CMD_SOFTKEY, "", "", "  EDIT   ", 0, EMU_PopupEditSourceEntry, "[:edit]&Edit Source"},
    {CMD_SOFTKEY, "", "", " V.INFO  ", 42, MenuAction, "[:symbols]View &Info"},
    {CMD_SOFTKEY, "", "", " D.GREP  ", 41, MenuAction, "[:find]Grep in Sourcefiles"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const LocalMenuEntry* HLL_PrepareSourceMenu(std::uint32_t programAddress) {
    // A call is not run to show its value: its function is what was pointed at.
    const std::string text = HLL_SelectedExpression();
    const std::size_t call = text.find('(');
    if (HLL_ShowExpressionValue(text, HLL_DefaultFormat()) < 0 && call != std::string::npos && call > 0)
        HLL_ShowExpressionValue(text.substr(0, call), HLL_DefaultFormat());
    HLL_SetSelectionProgramAddress(programAddress);
    const HllSelectionFacts& facts = HLL_SelectionFacts();
    if (facts.resultKind != HK_FUNCTION) return PreparedVariableMenu();
    // The debugger's address actions act on the function's entry.
    AddressValue entry = facts.memory ? facts.start : AddressValue{programAddress, ACCESS_P};
    EMU_ApplyProgramClass(&entry);
    EMU_SelectPopupAddress(entry);
    EMU_OpenAddressPopup();
    LocalMenuEntry& edit = kFunctionMenu[kFunctionEdit];
    edit.flags = EMU_PopupHasSourceLine() ? edit.flags & ~CMD_LOCKED : edit.flags | CMD_LOCKED;
    return kFunctionMenu;
}

const LocalMenuEntry* HLL_PrepareVariableMenu() {
    HLL_ShowExpressionValue(HLL_SelectedExpression(), HLL_DefaultFormat());
    return PreparedVariableMenu();
}

int HLL_PopupCommand(int code) {
    const PopupAction a = HLL_PopupAction(code);
    if (a.mode == PopupMode::kEdit) WIN_EditCommandText("V ", a.text.c_str(), -1);
    if (a.mode != PopupMode::kRun && a.mode != PopupMode::kEcho) return 1;
    if (a.watchFirst && !FindWatch()) WIN_RunWindowCommand("Var.Watch");
    if (WIN_RunWindowCommand(a.text.c_str()) && a.mode == PopupMode::kEcho) WIN_PrintWarning(a.text.c_str());
    return 1;
}

VarWindow* HLL_VarWindowOf(WindowRecord* window) {
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : &it->second;
}

int HLL_OpenVarWindow(CommandValue kind) {
    HLL_ResetFormat();
    if (kind == HLL_VARWIN_REF) {
        // Switches only; the names come from the source.
        HLL_ReadFormatArgs(1);
        g_track = false;
        while (CBF_ReadOption(kRefOptions)) {
        }
        CBF_EndOfArguments();
        if (!CBF_ExecuteMode()) return 0;
        Open(HLL_VARWIN_REF, {}, false, g_track);
        return 1;
    }
    // Var.INFO takes one expression: a second one is refused as an extra argument.
    std::vector<VarArgument> args = HLL_ReadVarArguments(kind == HLL_VARWIN_INFO ? 1 : kWatchCapacity);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Open(static_cast<int>(kind), args, false);
    return 1;
}

int HLL_CmdWatchList(CommandValue remove) {
    WindowRecord* w = CBF_ExecuteMode() ? FindWatch() : nullptr;
    HLL_ResetFormat();
    if (w) {
        const VarWindow& v = g_windows[w];
        if (v.count > 0) HLL_CurrentFormat() = HLL_SwitchesOf(v.slots[0]->format);
    }
    std::vector<VarArgument> args = HLL_ReadVarArguments(kWatchCapacity);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!w) {
        if (!remove) Open(HLL_VARWIN_WATCH, args, true);
        return 1;
    }
    WIN_RestoreWindow(w);
    WIN_BringToFront(w);
    VarWindow& v = g_windows[w];
    if (remove) {
        for (const VarArgument& a : args) {
            for (int i = 0; i < v.count; ++i) {
                if (v.slots[static_cast<std::size_t>(i)]->text != a.text) continue;
                // The slot moves behind the others; the count loses it.
                std::rotate(v.slots.begin() + i, v.slots.begin() + i + 1, v.slots.end());
                --v.count;
                break;
            }
        }
    } else {
        bool shown = false;
        for (const VarArgument& a : args) {
            std::rotate(v.slots.rbegin(), v.slots.rbegin() + 1, v.slots.rend());
            v.slots[0] = NewEntry(a, true, &shown);
            if (v.count < kWatchCapacity) ++v.count;
        }
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}
