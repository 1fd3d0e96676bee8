// The windows of ORTI objects: TASK.D<type> lists the objects of a type with the current values of
// their attributes, a column each.
#include <cctype>
#include <map>

#include "core/args.h"
#include "osaware/orti.h"
#include "osaware/task.h"
#include "win/header_lines.h"
#include "win/output.h"
#include "win/window.h"

namespace {

struct OrtiWindow {
    int type = 0;
    std::uint32_t generation = 0;
    std::vector<int> columns;   // widths: the names, then one per attribute
};
std::map<WindowRecord*, OrtiWindow> g_windows;

struct DisplayCommand {
    std::string keyword, label;
};
std::vector<DisplayCommand> g_texts;
std::vector<CommandEntry> g_commands;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<int> Attributes(int type) {
    std::vector<int> out;
    const std::vector<OrtiItem>& items = ORTI_Items();
    for (std::size_t k = static_cast<std::size_t>(type) + 1; k < items.size() && items[k].kind != ORTI_TYPE; ++k)
        if (items[k].kind == ORTI_ATTRIBUTE) out.push_back(static_cast<int>(k));
    return out;
}

// The printed value of an object's attribute ("" when it cannot be evaluated).
std::string AttributeText(const OrtiItem& attribute, int value) {
    const OrtiItem& v = ORTI_Items()[static_cast<std::size_t>(value)];
    if (attribute.link == ORTI_STRING) return v.text[0] == '"' ? v.text.substr(1) : v.text;
    if (v.text.empty() || v.text[0] != '"') return "";
    std::int64_t x = 0;
    if (ORTI_EvaluateItem(value, &x) != 1) return "";
    int base = attribute.link;
    if (base >= ORTI_FIRST_ITEM) {
        std::size_t k = static_cast<std::size_t>(base);
        while (k < ORTI_Items().size() && !ORTI_Items()[k].name.empty()) ++k;
        if (k < ORTI_Items().size() && ORTI_Items()[k].link == ORTI_FLOAT) return "float";
    }
    if (base == ORTI_FLOAT) return "float";
    return ORTI_FormatValue(attribute.link, x);
}

void PutCell(const std::string& text, int width) {
    std::string cell = text.substr(0, static_cast<std::size_t>(std::max(0, width - 1)));
    cell.resize(static_cast<std::size_t>(std::max(0, width - 1)), ' ');
    WIN_PutText(cell);
    WIN_PutChar('|');
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return -1;
    const OrtiWindow& o = it->second;
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    WIN_SetPosition(0, 0);
    if (o.generation != TASK_Generation() || !ORTI_Loaded()) {
        WIN_PutText("ORTI file changed");   // the error mark of a window whose file is gone
        WIN_EndLine();
        WIN_ClearToBottom();
        return -1;
    }
    const std::vector<OrtiItem>& items = ORTI_Items();
    const std::vector<int> attributes = Attributes(o.type);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_SetAttribute(0xC800);
    PutCell(Lower(items[static_cast<std::size_t>(o.type)].name), o.columns[0]);
    for (std::size_t a = 0; a < attributes.size(); ++a) {
        const OrtiItem& attribute = items[static_cast<std::size_t>(attributes[a])];
        PutCell(Lower(attribute.text.empty() ? attribute.name : attribute.text), o.columns[a + 1]);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    int line = 0;
    for (std::size_t k = ORTI_FIRST_ITEM; k < items.size(); ++k) {
        if (items[k].kind != ORTI_OBJECT || items[k].link != o.type) continue;
        WIN_SetPosition(0, line++);
        PutCell(items[k].name, o.columns[0]);
        bool blank = false;
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            const OrtiItem& attribute = items[static_cast<std::size_t>(attributes[a])];
            int value = 0;
            for (std::size_t v = k + 1; v < items.size() && items[v].kind == ORTI_VALUE; ++v)
                if (items[v].link == attributes[a]) value = static_cast<int>(v);
            std::string text;
            if (value && !blank) {
                text = AttributeText(attribute, value);
                std::int64_t valid = 1;
                if (attribute.name == "VALID" && ORTI_EvaluateItem(value, &valid) == 1 && valid == 0) blank = true;
            }
            PutCell(text, o.columns[a + 1]);
        }
        WIN_EndLine();
    }
    WIN_ClearToBottom();
    w->contentHeight = line;
    return 1;
}

int DisplayCommandHandler(CommandValue type) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    OrtiWindow o;
    o.type = static_cast<int>(type);
    o.generation = TASK_Generation();
    const std::vector<OrtiItem>& items = ORTI_Items();
    o.columns.push_back(items[static_cast<std::size_t>(o.type)].width + 1);
    for (int a : Attributes(o.type)) o.columns.push_back(items[static_cast<std::size_t>(a)].width + 1);
    int width = 0, lines = 0;
    for (int c : o.columns) width += c;
    for (const OrtiItem& i : items) lines += i.kind == ORTI_OBJECT && i.link == o.type;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return 1;
    w->title = "TASK.D" + items[static_cast<std::size_t>(o.type)].name;
    w->redraw = Redraw;
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->destroyNotify = [](WindowRecord* r) { g_windows.erase(r); };
    w->requestedWidth = w->contentWidth = width;
    w->contentHeight = lines;
    w->requestedHeight = lines + 1;   // the objects under the header line
    g_windows[w] = std::move(o);
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

const CommandEntry* ORTI_DisplayCommands() {
    g_texts.clear();
    g_commands.clear();
    const std::vector<OrtiItem>& items = ORTI_Items();
    for (std::size_t k = ORTI_FIRST_ITEM; k < items.size(); ++k) {
        if (items[k].kind != ORTI_TYPE) continue;
        std::string upper = "D" + items[k].name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        g_texts.push_back({upper, "D" + items[k].name});
        g_commands.push_back(CommandEntry{CMD_COMMAND, nullptr, nullptr, nullptr, static_cast<CommandValue>(k),
                                          DisplayCommandHandler, nullptr});
    }
    for (std::size_t k = 0; k < g_texts.size(); ++k) {
        g_commands[k].keyword = g_texts[k].keyword.c_str();
        g_commands[k].label = g_texts[k].label.c_str();
    }
    g_commands.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    return g_commands.data();
}
