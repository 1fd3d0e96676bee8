// Decoder of GUI display lists into the screen model.
#include "front/headless/screen_model.h"

#include <cstdio>
#include <map>

namespace {

struct Model {
    std::map<int, ScreenModelWindow> windows;
    ScreenModelFrame frame;
};
Model g_model;

// A bounded reader over one list's opcodes: every read past the end marks the list bad.
struct Reader {
    const std::uint8_t* p;
    std::size_t n, at = 0;
    bool bad = false;
    bool More() const { return !bad && at < n; }
    int U8() {
        if (at >= n) {
            bad = true;
            return 0;
        }
        return p[at++];
    }
    int U16() {
        const int lo = U8();
        return lo | (U8() << 8);
    }
    std::uint32_t U32() {
        const std::uint32_t lo = static_cast<std::uint32_t>(U16());
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    std::string Text() {
        std::string s;
        while (true) {
            if (at >= n) {
                bad = true;
                return s;
            }
            const char c = static_cast<char>(p[at++]);
            if (!c) return s;
            s += c;
        }
    }
    void Skip(std::size_t k) {
        if (n - at < k) {
            bad = true;
            at = n;
        } else {
            at += k;
        }
    }
};

ScreenModelWindow& Window(int slot) {
    ScreenModelWindow& w = g_model.windows[slot];
    w.slot = slot;
    return w;
}

void Put(std::vector<std::vector<std::uint32_t>>* rows, int column, int line, std::uint32_t cell) {
    if (!rows || column > 255 || line > 255) return;
    if (static_cast<int>(rows->size()) <= line) rows->resize(static_cast<std::size_t>(line) + 1);
    std::vector<std::uint32_t>& row = (*rows)[static_cast<std::size_t>(line)];
    if (static_cast<int>(row.size()) <= column) row.resize(static_cast<std::size_t>(column) + 1, 32);
    row[static_cast<std::size_t>(column)] = cell;
}

// A paint list up to and including its 4, drawn into rows (null: read and dropped).
void Paint(Reader& r, std::vector<std::vector<std::uint32_t>>* rows) {
    int column = 0, line = 0;
    std::uint32_t attribute = 0;
    auto draw = [&](int ch) { Put(rows, column++, line, (attribute << 8) | static_cast<std::uint32_t>(ch)); };
    while (!r.bad) {
        const int code = r.U8();
        switch (code) {
            case 0:
                draw(r.U8());
                break;
            case 1: {
                const int b = r.U8();
                if (b == 247) {
                    const int low = r.U8();
                    attribute = static_cast<std::uint32_t>(low | (r.U8() << 8));
                } else {
                    attribute = (attribute & 0xFF00u) | static_cast<std::uint32_t>(b);
                }
                break;
            }
            case 2:
                column = r.U8();
                line = r.U8();
                break;
            case 3: {
                const int count = r.U8();
                const int value = r.U8();
                for (int i = 0; i < count && !r.bad; ++i) draw(value);
                break;
            }
            case 4:
                return;
            default:
                draw(code);
                break;
        }
    }
}

void CreateChild(Reader& r) {
    ScreenModelWindow& w = Window(r.U8());
    w.open = true;
    w.showState = r.U8();
    const int icon = r.U8();
    if (icon == 255) r.Text();
    w.kindNumber = icon;
    w.creationFlags = static_cast<std::uint32_t>(r.U16());
    r.Skip(3);   // two option bytes, scroll-bar byte
    r.U8();      // placement flags
    r.Skip(2);   // cell size
    w.contentWidth = r.U8();
    w.contentHeight = r.U8();
    r.Skip(2);   // maximum fixed columns and header lines
    r.Skip(4);   // pixel position
    w.width = r.U8();
    w.height = r.U8();
    w.fixedColumns = r.U8();
    w.headerLines = r.U8();
    if (w.creationFlags & 0x8) r.U8();
    w.title = r.Text();
    r.U8();      // local-menu count
}

bool Opcode(Reader& r, int op) {
    ScreenModelFrame& f = g_model.frame;
    switch (op) {
        case 5: Paint(r, nullptr); break;
        case 8: f.inputMode = r.U8(); break;
        case 17:
            f.columns = r.U8();
            f.lines = r.U8();
            // The long form (position and state) is the only one with more than the end code behind.
            if (r.n - r.at > 1) r.Skip(5);
            break;
        case 19: r.U8(); f.hint = r.Text(); break;
        case 21: {
            const int part = r.U8();
            r.U8();
            if (part == 255) {
                while (r.More() && r.U8() != 0) {}
            } else if (part == 0) {
                f.status = r.Text();
            } else {
                r.Text();
            }
            break;
        }
        case 22: r.U8(); for (int i = 0; i < 4; ++i) r.Text(); break;
        case 30: CreateChild(r); break;
        case 31: {
            const int slot = r.U8();
            ScreenModelWindow& w = Window(slot);
            Paint(r, &w.rows);
            break;
        }
        case 33: {
            r.U8();
            int code = r.U8();
            if (code >= 32 && code <= 35) code = r.U8();
            if (code == 1 || code == 2) r.Skip(6);
            break;
        }
        case 34: {
            ScreenModelWindow& w = Window(r.U8());
            r.U8();
            w.fixedColumns = r.U8();
            w.headerLines = r.U8();
            break;
        }
        case 35: {
            const int slot = r.U8();
            g_model.windows.erase(slot);
            break;
        }
        case 36: {
            const int flags = r.U8();
            if (flags & 1) f.commandPrompt = r.Text();
            if (flags & 2) f.commandText = r.Text();
            if (flags & 4) f.caretColumn = r.U8();
            break;
        }
        case 37: {
            r.U8();
            std::vector<std::vector<std::uint32_t>> rows;
            Paint(r, &rows);
            f.messageLine = rows.empty() ? std::vector<std::uint32_t>{} : rows[0];
            break;
        }
        case 38: case 42: case 43: case 57: case 60: case 255: break;
        case 39: {
            ScreenModelWindow& w = Window(r.U8());
            w.menu.clear();
            while (r.More()) {
                const int kind = r.U8();
                if (kind == 0) break;
                r.Skip(2);
                w.menu.push_back(r.Text());
            }
            break;
        }
        case 40: {
            r.U8();
            const int sub = r.U8();
            if (sub == 1 || sub == 3) r.Skip(8);
            if (sub <= 3 || sub == 6 || sub == 8 || sub == 9) r.Text();
            else if (sub == 4 || sub == 5) r.Skip(4);
            else if (sub != 16) return false;
            break;
        }
        case 41:
            r.U8();
            if (r.U8() == 1) r.Skip(4);
            break;
        case 44: Window(r.U8()).titleState = r.U8(); break;
        case 32: case 45: {
            if (op == 45) r.U8();
            std::vector<std::string> labels;
            while (r.More() && r.U8() != 0) labels.push_back(r.Text());
            if (op == 32) f.softkeys = labels;
            break;
        }
        case 46: f.clipboard = r.Text(); break;
        case 47: {
            ScreenModelWindow& w = Window(r.U8());
            w.windowState = r.U8();
            if (w.windowState == 3) {
                w.width = r.U8();
                w.height = r.U8();
            }
            break;
        }
        case 48: while (r.More() && r.U8() != 0) r.Text(); break;
        case 49: case 50: r.U8(); while (r.More() && r.U8() != 0) {} break;
        case 51: r.U8(); r.Text(); break;
        case 53: r.Skip(2); break;
        case 54: r.U8(); break;
        case 55: r.U16(); r.Text(); r.Text(); break;
        case 56: f.caption = r.Text(); break;
        case 58: r.U32(); break;
        case 59: r.U8(); f.clipboard = r.Text(); break;
        case 61: if (r.U8() == 254) r.Skip(2); r.Text(); break;
        case 62: r.U8(); while (r.More() && r.U8() != 255) {} break;
        case 63: r.Text(); break;
        case 64: r.U8(); break;
        case 66: while (r.More() && !r.Text().empty()) {} break;
        case 67: r.U8(); r.Skip(768); break;
        case 68: r.U8(); r.Skip(5); r.Text(); break;
        case 69: r.Skip(2); break;
        default: return false;   // menus (20) and toolbar contents (52) are not modelled
    }
    return !r.bad;
}

}  // namespace

std::uint32_t ScreenModelWindow::Cell(int column, int line) const {
    if (line < 0 || column < 0 || line >= static_cast<int>(rows.size())) return 32;
    const std::vector<std::uint32_t>& row = rows[static_cast<std::size_t>(line)];
    return column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : 32;
}

void GUI_ModelReset() { g_model = Model{}; }

bool GUI_ModelApplyOpcodes(const std::uint8_t* ops, std::size_t n) {
    Reader r{ops, n};
    ++g_model.frame.lists;
    while (r.More()) {
        const int op = r.U8();
        if (op == 13 || op == 14) {
            if (op == 13) ++g_model.frame.finalLists;
            return r.at == r.n;
        }
        if (!Opcode(r, op)) return false;
    }
    return !r.bad;
}

bool GUI_ModelApplyList(const std::uint8_t* list, std::size_t size) {
    if (size < 4) return false;
    const std::size_t length = static_cast<std::size_t>(list[0] | (list[1] << 8));
    if (length < 2 || length + 2 > size || list[2] != 0 || list[3] != 35) return false;
    return GUI_ModelApplyOpcodes(list + 4, length - 2);
}

const ScreenModelWindow* GUI_ModelWindow(int slot) {
    const auto it = g_model.windows.find(slot);
    return it == g_model.windows.end() || !it->second.open ? nullptr : &it->second;
}

const ScreenModelFrame& GUI_ModelFrame() { return g_model.frame; }

std::string GUI_ModelText() {
    std::string out;
    const ScreenModelFrame& f = g_model.frame;
    auto trimmed = [](std::string t) {
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    auto field = [&out](const char* label, const std::string& text) {   // "label: text", when any
        if (text.empty()) return;
        out += label;
        out += ": ";
        out += text;
        out += '\n';
    };
    field("status", trimmed(f.status));
    std::string message;
    for (std::uint32_t cell : f.messageLine) message += static_cast<char>((cell & 0xFF) < 32 ? '.' : cell & 0xFF);
    field("message", trimmed(message));
    std::string keys;
    for (const std::string& k : f.softkeys) {
        keys += '[';
        keys += trimmed(k);
        keys += ']';
    }
    field("softkeys", keys);
    for (const auto& [slot, w] : g_model.windows) {
        if (!w.open) continue;
        char head[64];
        std::snprintf(head, sizeof head, "window %d %dx%d: ", slot, w.width, w.height);
        out += head;
        out += w.title;
        out += '\n';
        for (int line = 0; line < w.height; ++line) {
            std::string row;
            for (int c = 0; c < w.width; ++c) {
                const char ch = static_cast<char>(w.Cell(c, line) & 0xFF);
                row += static_cast<unsigned char>(ch) < 32 ? '.' : ch;
            }
            while (!row.empty() && row.back() == ' ') row.pop_back();
            out += row;
            out += '\n';
        }
    }
    return out;
}

bool GUI_ModelWriteText(const char* path) {
    const std::string temp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const std::string text = GUI_ModelText();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path) == 0;
}
