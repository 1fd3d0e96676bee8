#include "win/standin_output.h"

namespace {

struct StandinState {
    std::uint32_t cells[WIN_STANDIN_CELLS];
    int column;
    int used;  // one past the last written column
    std::uint32_t attribute;
    int tabWidth;
};

StandinState g_out = {{}, 0, 0, 0, 8};

void Store(std::uint32_t cell) {
    if (g_out.column >= 0 && g_out.column < WIN_STANDIN_CELLS) {
        g_out.cells[g_out.column] = cell;
        if (g_out.column + 1 > g_out.used) g_out.used = g_out.column + 1;
    }
    ++g_out.column;
}

}  // namespace

void WIN_StandinReset() { g_out = StandinState{{}, 0, 0, 0, 8}; }

void WIN_StandinPutChars(const char* text, int count) {
    for (int i = 0; i < count; ++i) Store(g_out.attribute | static_cast<unsigned char>(text[i]));
}

void WIN_StandinPutCell(std::uint32_t cell) { Store(cell); }

void WIN_StandinTabToColumn(int target) {
    if (target <= g_out.column) {
        g_out.column = target;
        return;
    }
    while (g_out.column < target) Store(g_out.attribute + 32);
}

void WIN_StandinPrintWithAttribute(const char* text, int count, std::uint32_t attribute) {
    const std::uint32_t saved = g_out.attribute;
    g_out.attribute = attribute;
    WIN_StandinPutChars(text, count);
    g_out.attribute = saved;
}

int WIN_StandinColumn() { return g_out.column; }
void WIN_StandinSetColumn(int column) { g_out.column = column; }
std::uint32_t WIN_StandinAttribute() { return g_out.attribute; }
void WIN_StandinSetAttribute(std::uint32_t attribute) { g_out.attribute = attribute; }
int WIN_StandinTabWidth() { return g_out.tabWidth; }
void WIN_StandinSetTabWidth(int width) { g_out.tabWidth = width >= 1 ? width : 1; }

std::uint32_t WIN_StandinCell(int column) {
    return column >= 0 && column < WIN_STANDIN_CELLS ? g_out.cells[column] : 0;
}

std::string WIN_StandinText() {
    std::string s;
    for (int i = 0; i < g_out.used; ++i) s += static_cast<char>(g_out.cells[i] & 0xFF);
    return s;
}
