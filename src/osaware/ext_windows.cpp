// Extension windows: a command's display of type 1 (a header line) or 3 (column headers) opens a
// window whose body the extension's redraw routine prints on the window's own register record and
// data copy. A window made for an older load draws nothing and is marked failed.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "osaware/extension.h"
#include "osaware/machine.h"
#include "win/output.h"
#include "win/window.h"
#include "win/guievent.h"
#include "win/winmgr.h"

namespace {

constexpr std::size_t kColumnsMax = 19;
constexpr std::uint32_t kColumnsType = 3;
constexpr int kLinesMax = 2000;
constexpr std::uint32_t kHeaderAttribute = 0xC800;
constexpr std::size_t kItemsMax = 1024, kCommandMax = 200;

// An output region of the window: a double click runs its command with its address.
struct Item {
    std::uint32_t address = 0;
    std::string command, substitution;
};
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
    bool failed = false;
    std::vector<Item> items;
};
std::map<WindowRecord*, std::unique_ptr<ExtWindow>> g_windows;
ExtWindow* g_drawing = nullptr;

int Redraw(WindowRecord* w) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return 1;
    ExtWindow& x = *it->second;
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, 0);
    if (x.type == kColumnsType) {
        for (std::size_t k = 0; k < x.headers.size(); ++k) {
            WIN_SetPosition(x.columnStarts[k], 0);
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

// A double click on an item's cells runs its command.
int WindowProc(WindowRecord* w, int message) {
    const auto it = g_windows.find(w);
    if (message != WIN_MSG_DOUBLE || it == g_windows.end() || !w->bodyOrigin) return 0;
    const int x = w->cursorColumn - w->scrollColumn, y = w->cursorLine - w->scrollLine;
    if (x < 0 || y < 0 || x >= w->bufferColumns - w->maxFixedColumns || y >= w->bufferLines - w->maxHeaderLines) return 0;
    const std::uint32_t tag = w->bodyOrigin[y * w->bufferColumns + x] & 0xFFFF0000u;
    const std::vector<Item>& items = it->second->items;
    if (tag < TASK_ITEM_TAG) return 0;
    const std::size_t item = (tag - TASK_ITEM_TAG) / TASK_ITEM_TAG_STEP;
    if (item >= items.size() || items[item].command.empty()) return 0;
    const std::string command = Expand(items[item]);   // a copy: the command may close the window
    WIN_RunWindowCommand(command.c_str());
    return 1;
}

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
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 1, 0, 0, 0);
    if (!w) return;
    const std::uint32_t width = (layout >> 16) & 0xFF, height = layout >> 24;
    if (width) w->requestedWidth = static_cast<int>(width);
    if (height) w->requestedHeight = static_cast<int>(height);
    w->redraw = Redraw;
    w->windowProc = WindowProc;
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->destroyNotify = [](WindowRecord* r) { g_windows.erase(r); };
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
    case 0x703: { // the same with a command format and a substitution string
        if (g_drawing->items.size() >= kItemsMax) return true;
        Item item;
        item.address = c.r[4];
        const char* command = PPCSIM_HostString(&c, c.r[3]);
        if (command && strnlen(command, kCommandMax) < kCommandMax) item.command = command;
        if (trap == 0x703)
            if (const char* s = PPCSIM_HostString(&c, c.r[5])) item.substitution = s;
        g_drawing->items.push_back(item);
        return true;
    }
    default: return false;
    }
}

void EXT_ResetWindowsForTests() {
    g_windows.clear();
    g_drawing = nullptr;
}
