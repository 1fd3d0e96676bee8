// Extension windows: a command's display of type 1 (a header line) or 3 (column headers) opens a
// window whose body the extension's redraw routine prints on the window's own register record and
// data copy, with items that run commands, open menus or open and close tree nodes, and the check,
// destroy and local-menu routines its set-up chose. A window made for an older load draws nothing
// and is marked failed.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/item_menu.h"
#include "osaware/machine.h"
#include "debug/popup.h"
#include "win/output.h"
#include "win/header_lines.h"
#include "win/window.h"
#include "win/guievent.h"
#include "win/winmgr.h"

namespace {

constexpr std::size_t kColumnsMax = 19;
constexpr std::uint32_t kColumnsType = 3;
constexpr int kLinesMax = 2000;
constexpr std::uint32_t kHeaderAttribute = 0xC800;
constexpr std::size_t kItemsMax = 1024, kCommandMax = 200, kTreeNodesMax = 1024, kMenuEntriesMax = 4;
constexpr char kMarkOpen = '[', kMarkClose = ']', kNodeClosed = '+', kNodeOpen = '-';

enum ItemKind : std::uint8_t { kPlainItem = 1, kMarkedItem = 2, kTreeNode = 3 };

// An output region of the window: a double click runs its command with its address (a tree node:
// its address is its key, and a double click opens or closes it).
struct Item {
    ItemKind kind = kPlainItem;
    std::uint32_t address = 0;
    std::string command, substitution, menu;
};

// The routines a window's set-up chose: run on checks, at the end, and by the local menu.
struct WindowRoutines {
    std::uint32_t check = 0, destroy = 0;
    std::vector<std::pair<std::string, std::uint32_t>> menu;
};
WindowRoutines g_setup;
std::uint32_t TagOf(std::size_t item) { return TASK_ITEM_TAG + TASK_ITEM_TAG_STEP * static_cast<std::uint32_t>(item); }

// The command of an item: %% a percent sign, %d the address in decimal, %x in hexadecimal, %s the
// substitution string.
std::string Expand(const Item& item) {
    std::string out;
    char number[16];
    for (std::size_t k = 0; k < item.command.size(); ++k) {
        const char c = item.command[k];
        if (c != '%' || k + 1 >= item.command.size()) {
            out += c;
            continue;
        }
        const char f = item.command[++k];
        if (f == 'd' || f == 'x') {
            std::snprintf(number, sizeof number, f == 'd' ? "%u." : "0x%X", static_cast<unsigned>(item.address));
            out += number;
        } else if (f == 's') {
            out += item.substitution;
        } else {
            out += f;
        }
    }
    return out;
}

struct ExtWindow {
    ExtCall call;
    std::uint32_t generation = 0, type = 0, redraw = 0;
    std::vector<std::string> headers;   // one text (type 1) or the column headers
    std::vector<int> columnStarts;
    std::size_t column = 0;
    bool failed = false, marker = false;
    std::vector<Item> items;
    int selected = -1;
    std::map<std::uint32_t, bool> nodes;   // tree keys and whether open, kept from redraw to redraw
    WindowRoutines routines;
    std::vector<CommandEntry> menu;        // the local menu's own entries
    TaskItemMenu itemMenu;                 // the local menu as the last selection built it
};
std::map<WindowRecord*, std::unique_ptr<ExtWindow>> g_windows;
ExtWindow* g_drawing = nullptr;

int Redraw(WindowRecord* w) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return 1;
    ExtWindow& x = *it->second;
    WIN_SelectOutputArea(1);
    const int heading = w->maxHeaderLines - 1;
    WIN_SetPosition(0, heading);
    if (x.type == kColumnsType) {
        for (std::size_t k = 0; k < x.headers.size(); ++k) {
            WIN_SetPosition(x.columnStarts[k], heading);
            WIN_PutText(x.headers[k] + "|", kHeaderAttribute);
        }
    } else if (!x.headers.empty()) {
        WIN_PutText(x.headers[0], kHeaderAttribute);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    WIN_SetPosition(0, 0);
    if (x.generation != EXT_Generation()) {
        x.failed = true;
        WIN_ClearToBottom();
        w->contentHeight = 0;
        return -1;
    }
    x.failed = false;
    x.column = 0;
    x.items.clear();
    EXT_RestoreAccessClass();
    g_drawing = &x;
    EXT_RunOn(x.call, x.call.data.data(), x.redraw, EXT_CTX_REDRAW, nullptr);
    g_drawing = nullptr;
    const int lines = WIN_Output().line + (WIN_Output().column ? 1 : 0);
    WIN_ClearToBottom();
    w->contentHeight = lines;
    return lines > WIN_Output().clipBottom + 1 && lines < kLinesMax ? 2 : 1;
}

// The item under the cursor, -1 for none.
int ItemAtCursor(WindowRecord* w, const ExtWindow& x) {
    const int col = w->cursorColumn - w->scrollColumn, y = w->cursorLine - w->scrollLine;
    if (!w->bodyOrigin || col < 0 || y < 0 || col >= w->bufferColumns - w->maxFixedColumns || y >= w->bufferLines - w->maxHeaderLines)
        return -1;
    const std::uint32_t tag = w->bodyOrigin[y * w->bufferColumns + col] & 0xFFFF0000u;
    if (tag < TASK_ITEM_TAG) return -1;
    const std::size_t item = (tag - TASK_ITEM_TAG) / TASK_ITEM_TAG_STEP;
    return item < x.items.size() ? static_cast<int>(item) : -1;
}

// A click selects the item: the window's local menu gets the item's menu or the address pop-up
// on its address, and the views that follow the selected address go to it once the click is
// complete. A double click makes the item's address the selected one, then opens or closes a tree
// node, or runs the item's command (a marked item redraws the window first).
int WindowProc(WindowRecord* w, int message) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    ExtWindow& x = *it->second;
    if (message == WIN_MSG_CLICKED) {
        if (x.selected < 0 || static_cast<std::size_t>(x.selected) >= x.items.size()) return 0;
        const AddressValue a{x.items[static_cast<std::size_t>(x.selected)].address, EXT_DataAccessClass()};
        EMU_SetTrackProgramAddress(a);
        EMU_SetTrackDataAddress(a);
        return 1;
    }
    if (message != WIN_MSG_DOUBLE && message != WIN_MSG_PRESS && message != WIN_MSG_CONTEXT) return 0;
    const int found = ItemAtCursor(w, x);
    if (found < 0) return 0;
    const Item item = x.items[static_cast<std::size_t>(found)];   // a copy: the command may close the window
    if (message == WIN_MSG_DOUBLE) EMU_SelectPopupAddress(AddressValue{item.address, EXT_DataAccessClass()});
    // A press only picks the item; the pop-up request gives the window the item's menu, which the
    // window system opens on the 0 answered.
    if (message == WIN_MSG_PRESS) {
        x.selected = item.kind == kTreeNode ? -1 : found;
        return 1;
    }
    if (message == WIN_MSG_CONTEXT) {
        if (item.kind != kTreeNode)
            w->localMenu = TASK_ItemMenu(x.itemMenu, AddressValue{item.address, EXT_DataAccessClass()}, item.menu, nullptr);
        return 0;
    }
    if (item.kind == kTreeNode) {
        x.nodes[item.address] = !x.nodes[item.address];
        w->changeFlags |= WIN_CH_REDRAW;
        return 1;
    }
    if (item.kind == kMarkedItem) w->changeFlags |= WIN_CH_REDRAW;
    if (item.command.empty()) return item.kind == kMarkedItem ? 1 : 0;
    WIN_RunWindowCommand(Expand(item).c_str());
    return 1;
}

void PrintInfo(WindowRecord* w) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end() || it->second->selected < 0) return;
    const ExtWindow& x = *it->second;
    if (static_cast<std::size_t>(x.selected) < x.items.size())
        TASK_PrintItemInfo(AddressValue{x.items[static_cast<std::size_t>(x.selected)].address, EXT_DataAccessClass()});
}

// Runs one of the window's own routines in its register record, unless the window belongs to an
// older load.
void RunRoutine(ExtWindow& x, std::uint32_t routine, int context) {
    if (!routine || x.generation != EXT_Generation()) return;
    EXT_RestoreAccessClass();
    EXT_RunOn(x.call, x.call.data.data(), routine, context, nullptr);
}

int CheckWindow(WindowRecord* w) {
    if (const auto it = g_windows.find(w); it != g_windows.end()) RunRoutine(*it->second, it->second->routines.check, EXT_CTX_WINDOW_CHECK);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void DestroyWindow(WindowRecord* w) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    RunRoutine(*it->second, it->second->routines.destroy, EXT_CTX_WINDOW_DESTROY);
    g_windows.erase(it);
}

// A local-menu entry of the current window: its routine.
int LocalMenuCommand(CommandValue entry) {
    const auto it = g_windows.find(WIN_CurrentWindow());
    if (it == g_windows.end()) return 0;
    ExtWindow& x = *it->second;
    const std::size_t k = static_cast<std::size_t>(entry);
    if (k < x.routines.menu.size()) RunRoutine(x, x.routines.menu[k].second, EXT_CTX_LOCAL_MENU);
    return 1;
}

bool InText(std::uint32_t routine) { return routine < EXT_Image().textEnd; }

}  // namespace

std::uint32_t EXT_ItemTag() { return g_drawing && !g_drawing->items.empty() ? TagOf(g_drawing->items.size() - 1) : 0; }

void EXT_OpenWindow(ExtCall& call, std::uint32_t type, std::uint32_t layout, std::uint32_t text, std::uint32_t redraw) {
    auto x = std::make_unique<ExtWindow>();
    x->type = type;
    x->redraw = redraw;
    x->generation = EXT_Generation();
    if (type == kColumnsType) {
        int start = 0;
        for (std::uint32_t at = text; x->headers.size() < kColumnsMax; at += 4) {
            const std::uint32_t header = call.Word(at);
            const char* s = header ? PPCSIM_HostString(&call.record, header) : nullptr;
            if (!s) break;
            x->headers.emplace_back(s);
            x->columnStarts.push_back(start);
            start += static_cast<int>(x->headers.back().size()) + 1;
        }
    } else if (const char* s = text ? PPCSIM_HostString(&call.record, text) : nullptr) {
        x->headers.emplace_back(s);
    }
    PPCSIM_CopyRecord(&x->call.record, &call.record);
    x->call.data = call.data;
    x->call.record.image.data = x->call.data.data();
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return;
    const std::uint32_t width = (layout >> 16) & 0xFF, height = layout >> 24;
    if (width) w->requestedWidth = static_cast<int>(width);
    if (height) w->requestedHeight = static_cast<int>(height);
    w->redraw = Redraw;
    w->windowProc = WindowProc;
    w->checkProc = CheckWindow;
    w->infoPrinter = PrintInfo;
    w->destroyNotify = DestroyWindow;
    x->routines = std::move(g_setup);
    g_setup = WindowRoutines{};
    for (std::size_t k = 0; k < x->routines.menu.size(); ++k)
        x->menu.push_back(CommandEntry{CMD_SOFTKEY, "", "", "", static_cast<CommandValue>(k), LocalMenuCommand,
                                       x->routines.menu[k].first.c_str()});
    if (!x->menu.empty()) {
        x->menu.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
        w->buttonMenu = x->menu.data();   // the bar; an item's pop-up shows it below the item's menu
    }
    g_windows[w] = std::move(x);
    WIN_ShowNewWindow();
}

bool EXT_WindowFailed(WindowRecord* w) {
    const auto it = g_windows.find(w);
    return it != g_windows.end() && it->second->failed;
}

bool EXT_WindowOutput(PpcRegisterRecord& c, std::uint32_t trap) {
    if (!g_drawing) return false;
    OutputDevice& out = WIN_Output();
    switch (trap) {
    case 0x402:   // line ends; past the last line the routine ends
        for (std::uint32_t k = 0; k < c.r[3] && k < static_cast<std::uint32_t>(kLinesMax); ++k) {
            WIN_FillToEndOfLine(WIN_BlankCell());
            WIN_SetPosition(0, out.line + 1);
            g_drawing->column = 0;
            if (out.line > out.clipBottom) {
                c.pc = 0;
                break;
            }
        }
        return true;
    case 0x451:
        c.r[3] = out.line + static_cast<std::int32_t>(c.r[3]) > out.clipBottom + 1 ? 1 : 0;
        return true;
    case 0x453:   // the next column of the header list
        if (g_drawing->column + 1 < g_drawing->columnStarts.size()) ++g_drawing->column;
        if (!g_drawing->columnStarts.empty()) {
            WIN_SetPosition(g_drawing->columnStarts[g_drawing->column] - (g_drawing->column ? 1 : 0), out.line);
            if (g_drawing->column) WIN_PutText("|");
        }
        return true;
    case 0x701:   // an item for the output that follows: a command and an address
    case 0x702:   // the same, marked
    case 0x703: { // the same with a command format and a substitution string
        if (g_drawing->items.size() >= kItemsMax) return true;
        Item item;
        item.kind = trap == 0x702 ? kMarkedItem : kPlainItem;
        item.address = c.r[4];
        const char* command = PPCSIM_HostString(&c, c.r[3]);
        if (command && strnlen(command, kCommandMax) < kCommandMax) item.command = command;
        if (trap == 0x703)
            if (const char* s = PPCSIM_HostString(&c, c.r[5])) item.substitution = s;
        g_drawing->items.push_back(item);
        if (trap == 0x702) {
            WIN_SetAttribute(EXT_ItemTag());
            WIN_PutChar(kMarkOpen);
            WIN_SetAttribute(0);
            g_drawing->marker = true;
        }
        return true;
    }
    case 0x704:   // the last item's menu
        if (const char* name = PPCSIM_HostString(&c, c.r[3]); name && !g_drawing->items.empty() && strnlen(name, kCommandMax) < kCommandMax)
            g_drawing->items.back().menu = name;
        return true;
    case 0x705: { // a tree node: its sign by its open state; r3 = 1 when open
        const std::uint32_t key = c.r[3];
        c.r[3] = 0;
        auto node = g_drawing->nodes.find(key);
        if (node == g_drawing->nodes.end()) {
            if (g_drawing->nodes.size() >= kTreeNodesMax) return true;
            node = g_drawing->nodes.emplace(key, false).first;
        }
        if (g_drawing->items.size() >= kItemsMax) return true;
        Item item;
        item.kind = kTreeNode;
        item.address = key;
        g_drawing->items.push_back(item);
        WIN_SetAttribute(EXT_ItemTag());
        WIN_PutChar(node->second ? kNodeOpen : kNodeClosed);
        WIN_PutChar(' ');
        WIN_SetAttribute(0);
        c.r[3] = node->second ? 1 : 0;
        return true;
    }
    default: return false;
    }
}

void EXT_MarkWindowAccess(bool done) {
    if (g_drawing) g_drawing->failed = !done;
}

void EXT_CloseMarker() {
    if (!g_drawing || !g_drawing->marker) return;
    g_drawing->marker = false;
    WIN_SetAttribute(EXT_ItemTag());
    WIN_PutChar(kMarkClose);
    WIN_SetAttribute(0);
}

void EXT_WindowRoutine(PpcRegisterRecord& c, std::uint32_t trap) {
    const int context = EXT_Context();
    if (context != EXT_CTX_SETUP && !(context == EXT_CTX_REDRAW && g_drawing)) return;
    WindowRoutines& r = context == EXT_CTX_SETUP ? g_setup : g_drawing->routines;
    if (trap == 0x711 && InText(c.r[3])) r.check = c.r[3];
    if (trap == 0x712 && InText(c.r[3])) r.destroy = c.r[3];
    if (trap != 0x713 || context != EXT_CTX_SETUP) return;
    r.menu.clear();
    for (std::uint32_t at = c.r[3]; r.menu.size() < kMenuEntriesMax; at += 8) {
        const std::uint32_t text = PPCSIM_ReadWord(&c, at), routine = PPCSIM_ReadWord(&c, at + 4);
        const char* s = text ? PPCSIM_HostString(&c, text) : nullptr;
        if (!s || !InText(routine)) break;
        r.menu.emplace_back(s, routine);
    }
}

void EXT_BeginWindowSetup() { g_setup = WindowRoutines{}; }

void EXT_ResetWindowsForTests() {
    g_windows.clear();
    g_drawing = nullptr;
    g_setup = WindowRoutines{};
}
