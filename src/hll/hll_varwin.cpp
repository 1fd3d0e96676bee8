// The Var windows: Var.View and the watch window with Var.AddWatch and Var.DelWatch. Each window
// holds entries of an expression and its own display format with the tree and change state of its
// lines; only the visible entries are evaluated at a redraw.
#include "hll/hll_varwin.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/store.h"
#include "debug/device.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_typeprint.h"
#include "hll/hll_varcmds.h"
#include "hll/hll_varwin_internal.h"
#include "link/emu_state.h"
#include "win/output.h"
#include "win/store_win.h"
#include "win/window.h"

namespace {

constexpr int kWatchCapacity = 40;
constexpr int kViewClass = 17;
constexpr int kWatchClass = 42;
constexpr int kTableClass = 60;
constexpr int kChainClass = 61;
constexpr int kIndexColumns = 30;
constexpr std::uint32_t kWindowFlags = 0x80009;
constexpr std::uint32_t kBaseAttribute = 0x4000;
constexpr int kEmulatorTimeout = 6;

std::map<WindowRecord*, VarWindow> g_windows;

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

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    VarWindow& v = it->second;
    if (v.kind == HLL_VARWIN_TABLE || v.kind == HLL_VARWIN_CHAIN) {
        WIN_SelectOutputArea(2);
        WIN_SetAttribute(kBaseAttribute);
        WIN_ClearArea();
    }
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kBaseAttribute);
    WIN_ClearArea();
    HLL_SetColours(HLL_WindowColours());
    if (v.kind == HLL_VARWIN_TYPE) {
        DrawTypes(v);
        w->contentHeight = std::max(WIN_Output().line + 1, w->geometry.height - w->geometry.headerLines);
        w->contentWidth = std::max(HLL_WidestColumn(), w->geometry.width - w->geometry.fixedColumns);
        return 1;
    }
    if (v.kind == HLL_VARWIN_TABLE || v.kind == HLL_VARWIN_CHAIN) {
        const int r = v.kind == HLL_VARWIN_TABLE ? HLL_DrawTableWindow(w, v) : HLL_DrawChainWindow(w, v);
        HLL_SetOwningFormat(&HLL_DefaultFormat());
        w->contentHeight = std::max(w->contentHeight, w->geometry.height - w->geometry.headerLines);
        w->contentWidth = std::max(HLL_WidestColumn(), w->geometry.width - w->geometry.fixedColumns);
        return r;
    }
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

int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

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

WindowRecord* FindWatch() { return WIN_FindWindowOfKind(kWatchClass); }

WindowRecord* Open(int kind, const std::vector<VarArgument>& args, bool added) {
    const int capacity = kind == HLL_VARWIN_WATCH ? kWatchCapacity : static_cast<int>(args.size());
    VarWindow v;
    v.kind = kind;
    bool shown = false;
    for (const VarArgument& a : args) v.slots.push_back(NewEntry(a, added, &shown));
    v.count = static_cast<int>(v.slots.size());
    while (static_cast<int>(v.slots.size()) < std::max(capacity, 1)) {
        auto e = std::make_unique<VarEntry>();
        e->format = HLL_SwitchesOf(HLL_CurrentFormat());
        v.slots.push_back(std::move(e));
    }
    const bool rows = kind == HLL_VARWIN_TABLE || kind == HLL_VARWIN_CHAIN;
    WindowRecord* w = WIN_CreateWindow(kWindowFlags, rows ? kIndexColumns : 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    // The title re-creates the window when it is stored: the watch window's entries come after it.
    static const char* const kNames[] = {"Var.View", "Var.Watch", "Var.TABle", "Var.CHAIN", "Var.TYPE"};
    const int name = kind == HLL_VARWIN_WATCH   ? 1
                     : kind == HLL_VARWIN_TABLE ? 2
                     : kind == HLL_VARWIN_CHAIN ? 3
                     : kind == HLL_VARWIN_TYPE  ? 4
                                                : 0;
    w->title = std::string(CBF_PromptBuffer()) + kNames[name];
    if (kind != HLL_VARWIN_WATCH)
        for (const VarArgument& a : args) {
            w->title += " ";
            HLL_AppendFormatSwitches(w->title, &a.format, a.text.c_str());
            w->title += a.text;
        }
    w->kindNumber = kind == HLL_VARWIN_WATCH ? kWatchClass : kind == HLL_VARWIN_TABLE ? kTableClass
                    : kind == HLL_VARWIN_CHAIN                       ? kChainClass
                                                                      : kViewClass;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->destroyNotify = Destroyed;
    if (kind == HLL_VARWIN_WATCH) w->storeWriter = StoreWatch;
    v.runChanges = EMU_TargetChangeCount();
    g_windows[w] = std::move(v);
    WIN_ShowNewWindow();
    return w;
}

}  // namespace

int HLL_OpenVarWindow(CommandValue kind) {
    HLL_ResetFormat();
    // Var.INFO takes one expression: a second one is refused as an extra argument.
    std::vector<VarArgument> args = HLL_ReadVarArguments(kind == HLL_VARWIN_INFO ? 1 : kWatchCapacity);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Open(kind == HLL_VARWIN_INFO ? HLL_VARWIN_TYPE : static_cast<int>(kind), args, false);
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
