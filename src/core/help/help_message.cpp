// Message texts on the message line: the lookup of a key's text, the inserted strings and the
// rendering into cells with the marker under a failing argument.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/files/file.h"
#include "core/help/help.h"
#include "core/help/help_internal.h"

namespace {

struct MessageState {
    std::string inserted[HELP_INSERTED_STRINGS];
    bool recursion = false;
    int width = 80;
    std::vector<std::uint32_t> cells = std::vector<std::uint32_t>(80, ' ' | HELP_ATTR_TEXT << 8);
    int length = 0;
    std::string text;       // the characters of the last text rendered, in order
    std::string lastFatal;
};
MessageState g_msg;

std::uint32_t Cell(std::uint8_t c, std::uint32_t attribute) { return c | attribute << 8; }

}  // namespace

void HELP_SetInsertedString(int n, const char* text) {
    if (n < 0 || n >= HELP_INSERTED_STRINGS) return;
    g_msg.inserted[n] = std::string(text ? text : "").substr(0, HELP_INSERTED_LENGTH);
}

const char* HELP_InsertedString(int n) {
    if (n < 0 || n >= HELP_INSERTED_STRINGS) return "";
    // The file layer keeps the name of its last error itself; the slot reads it through.
    if (n == HELP_FILE_NAME_STRING && g_msg.inserted[n].empty()) return FILE_LastErrorName();
    return g_msg.inserted[n].c_str();
}

void HELP_ShowMessageLine(const std::uint8_t* text, int length, int kind, int errorColumn) {
    const int width = g_msg.width;
    const int room = std::max(0, width - 1);
    std::vector<std::uint32_t> out;
    std::string chars;
    auto add = [&](std::uint8_t c, std::uint32_t attribute) {
        if (static_cast<int>(out.size()) >= room) return;
        out.push_back(Cell(c, attribute));
        chars.push_back(static_cast<char>(c));
    };
    for (int i = 0; i < length && text[i] != 0; ++i) {
        std::uint8_t c = text[i];
        if (c == 1 || c == 3) continue;
        if (c == 12) {
            if (i + 1 >= length) break;
            for (const char* s = HELP_InsertedString(text[++i]); *s; ++s)
                add(static_cast<std::uint8_t>(*s), HELP_ATTR_INSERTED);
            while (i + 1 < length && text[i + 1] != 3 && text[i + 1] != 0) ++i;  // the placeholder
            continue;
        }
        add(c, HELP_ATTR_TEXT);
    }
    const int n = static_cast<int>(out.size());
    g_msg.cells.assign(static_cast<std::size_t>(width), Cell(' ', HELP_ATTR_TEXT));
    auto place = [&](int column, int from, int count) {
        for (int k = 0; k < count; ++k)
            if (column + k >= 0 && column + k < width)
                g_msg.cells[static_cast<std::size_t>(column + k)] = out[static_cast<std::size_t>(from + k)];
    };
    const int c = errorColumn;
    int marker = -1;
    if (kind == 2 && c > 0) {
        if (c + n + 2 < width) {
            marker = c;
            place(c + 2, 0, n);
        } else if (c >= n + 2) {
            place(std::min(c, width) - 2 - n, 0, n);
            marker = c;
        } else if (1 < c && c < width - 2) {
            place(0, 0, c - 1);
            marker = c;
            place(c + 2, c - 1, n - (c - 1));
        } else {
            place(0, 0, n);
        }
    } else {
        place(0, 0, n);
    }
    if (marker >= 0 && marker < width)
        g_msg.cells[static_cast<std::size_t>(marker)] = Cell(HELP_MARKER, HELP_ATTR_TEXT);
    g_msg.length = n;
    g_msg.text = chars;
}

void HELP_ShowFatal(const char* text) {
    g_msg.lastFatal = text;
    HELP_ShowMessageLine(reinterpret_cast<const std::uint8_t*>(text), static_cast<int>(std::strlen(text)),
                         0, 0);
}

void HELP_ClearRecursion() { g_msg.recursion = false; }

int HELP_CurrentErrorColumn() { return CBF_ErrorColumn(); }

int HELP_GetMessageText(const char* key) {
    if (g_msg.recursion) {
        HELP_ShowFatal("fatal error: recursive error looping");
        g_msg.recursion = false;
        return 0;
    }
    if (!key) key = "";
    if (key[0] == '!') {
        HELP_SetCurrentKey(key);
        const char* text = key[1] ? key + 2 : key + 1;
        HELP_ShowMessageLine(reinterpret_cast<const std::uint8_t*>(text),
                             static_cast<int>(std::strlen(text)), 0, 0);
        HELP_SetCurrentKey("_noinfo");
        return 1;
    }
    g_msg.recursion = true;
    HELP_SetCurrentKey(key[0] ? key : "_noinfo");
    int r = HELP_FindKey();
    if (r == 1) r = HELP_ReadTopicText();
    g_msg.recursion = false;
    return r;
}

int HELP_LookupMessage(const char* key, std::string* text) {
    int r = HELP_GetMessageText(key);
    *text = g_msg.text;
    return r;
}

void HELP_SetMessageLineWidth(int width) {
    g_msg.width = std::clamp(width, 1, 1024);
    g_msg.cells.assign(static_cast<std::size_t>(g_msg.width), Cell(' ', HELP_ATTR_TEXT));
    g_msg.length = 0;
}

int HELP_MessageLineWidth() { return g_msg.width; }
int HELP_MessageLineLength() { return g_msg.length; }
std::uint32_t HELP_MessageLineCell(int column) {
    return column >= 0 && column < g_msg.width ? g_msg.cells[static_cast<std::size_t>(column)] : 0;
}

std::string HELP_MessageLineText() {
    std::string s;
    for (std::uint32_t cell : g_msg.cells) s.push_back(static_cast<char>(cell & 0xFF));
    return s;
}

const std::string& HELP_LastFatalText() { return g_msg.lastFatal; }

void HELP_ResetMessages() { g_msg = MessageState{}; }

void HELP_Reset() {
    HELP_ResetManual();
    HELP_ResetMessages();
}
