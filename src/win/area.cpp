// Message areas: the ring of lines, area creation and the log files.
#include "win/area.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "core/files/file.h"
#include "win/display/startup.h"

namespace {

struct AreaState {
    AreaRecord areas[AREA_MAX];
    int count = 0;
    int selected = 0;
    std::string transcript;
    WIN_TextSink sink = nullptr;
};
AreaState g_area;

constexpr ScreenCell kBlank = 32;

void EnsureAreaZero() {
    if (g_area.count == 0) AREA_ResetAll();
}

void WriteLog(AreaRecord& a, const ScreenCell* line) {
    if (!a.logFile) return;
    char text[1024];
    int n = a.columns < 1023 ? a.columns : 1023;
    for (int i = 0; i < n; ++i) text[i] = static_cast<char>(WIN_CellChar(line[i]));
    while (n > 0 && text[n - 1] == ' ') --n;
    if (FILE_WriteLineN(a.logFile, text, n) >= 0) return;
    // The area keeps the line; only the log goes.
    FileObject* f = a.logFile;
    a.logFile = nullptr;
    FILE_Close(f);
    WIN_ShowMessageKey(FILE_LastErrorKey());
}

}  // namespace

void AREA_PadName(const char* name, char* out) {
    int i = 0;
    for (; name && name[i] && i < AREA_NAME_LENGTH; ++i) out[i] = name[i];
    for (; i < AREA_NAME_LENGTH; ++i) out[i] = ' ';
    out[AREA_NAME_LENGTH] = 0;
}

int AREA_Count() {
    EnsureAreaZero();
    return g_area.count;
}
int AREA_Selected() { return g_area.selected; }
AreaRecord& AREA_Get(int area) {
    EnsureAreaZero();
    return g_area.areas[area];
}

const ScreenCell* AREA_LineFromNewest(int area, int j) {
    AreaRecord& a = AREA_Get(area);
    int line = ((a.ringPosition - 1 - j) % a.lines + a.lines) % a.lines;
    return &a.cells[static_cast<std::size_t>(line) * a.columns];
}

std::string AREA_LineText(int area, int j) {
    const ScreenCell* line = AREA_LineFromNewest(area, j);
    std::string text;
    for (int i = 0; i < AREA_Get(area).columns; ++i) text += static_cast<char>(WIN_CellChar(line[i]));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void AREA_NextLine(int area) {
    AreaRecord& a = AREA_Get(area);
    a.changed = 1;
    if (++a.ringPosition >= a.lines) a.ringPosition = 0;
}

void AREA_PutCells(int area, const ScreenCell* cells, int count) {
    AreaRecord& a = AREA_Get(area);
    a.changed = 1;
    AREA_NextLine(area);
    // The line just advanced over is the one written: the newest.
    ScreenCell* line = const_cast<ScreenCell*>(AREA_LineFromNewest(area, 0));
    int n = count < a.columns ? count : a.columns;
    for (int i = 0; i < n; ++i) line[i] = (cells[i] & ~0x100u) + 0x1000u + 0x02000000u;
    for (int i = n; i < a.columns; ++i) line[i] = kBlank;
    WriteLog(a, line);
}

void AREA_PrintText(int area, const char* text) {
    ScreenCell cells[255];
    const std::uint32_t attributeWord = (2u << 24) | (0x80u << 8);
    int n = 0;
    for (; text[n] && n < 255; ++n) cells[n] = WIN_MakeCell(static_cast<std::uint8_t>(text[n]), attributeWord);
    AREA_PutCells(area, cells, n);
}

void AREA_Clear(int area) {
    AreaRecord& a = AREA_Get(area);
    std::fill(a.cells.begin(), a.cells.end(), kBlank);
    a.changed = 1;
    a.ringPosition = 0;
    a.inputColumn = 0;
    a.inputLine = static_cast<std::int16_t>(a.lines - 1);
}

void AREA_SelectArea(int area) { g_area.selected = area; }

void AREA_Resize(int area, int columns, int lines) {
    AREA_CloseLog(area);
    AreaRecord& a = AREA_Get(area);
    a.columns = static_cast<std::int16_t>(columns);
    a.lines = static_cast<std::int16_t>(lines);
    a.cells.assign(static_cast<std::size_t>(columns) * lines, kBlank);
    AREA_Clear(area);
}

namespace {

int CreateArea(const char* name, int columns, int lines) {
    if (g_area.count >= AREA_MAX) CBF_RaiseError("#win_tmareas");
    int index = g_area.count++;
    AreaRecord& a = g_area.areas[index];
    a = AreaRecord{};
    if (name && *name) {
        AREA_PadName(name, a.name);
    } else {
        char automatic[16];
        std::snprintf(automatic, sizeof automatic, "A%03d", index);
        AREA_PadName(automatic, a.name);
    }
    a.columns = static_cast<std::int16_t>(columns);
    a.lines = static_cast<std::int16_t>(lines);
    a.cells.assign(static_cast<std::size_t>(columns) * lines, kBlank);
    AREA_Clear(index);
    return index;
}

}  // namespace

int AREA_Create(const char* name, int columns, int lines) {
    EnsureAreaZero();
    return CreateArea(name, columns, lines);
}

int AREA_FindName(const char* name) {
    char padded[AREA_NAME_LENGTH + 1];
    AREA_PadName(name, padded);
    for (int i = 0; i < AREA_Count(); ++i)
        if (std::strcmp(g_area.areas[i].name, padded) == 0) return i;
    return -1;
}

void AREA_CloseLog(int area) {
    AreaRecord& a = AREA_Get(area);
    FileObject* f = a.logFile;
    a.logFile = nullptr;
    if (f && FILE_IsOpen(f)) FILE_Close(f);
}

void AREA_ResetAll() {
    for (int i = 0; i < g_area.count; ++i) {
        FileObject* f = g_area.areas[i].logFile;
        g_area.areas[i] = AreaRecord{};
        if (f && FILE_IsOpen(f)) FILE_Close(f);
    }
    g_area.count = 0;
    g_area.selected = 0;
    int columns = WIN_Screen().columns - 2, lines = WIN_Screen().lines - 3;
    CreateArea(nullptr, columns < 10 ? 10 : columns, lines < 2 ? 2 : lines);
}

void AREA_Print(const char* text) {
    AREA_PrintText(0, text);
    g_area.transcript += text;
    g_area.transcript += '\n';
    // The transcript keeps the recent output only, so a long session does not grow without bound.
    constexpr std::size_t kTranscriptLimit = 64 * 1024;
    if (g_area.transcript.size() > kTranscriptLimit)
        g_area.transcript.erase(0, g_area.transcript.size() - kTranscriptLimit / 2);
    if (g_area.sink) g_area.sink(text);
}
const std::string& AREA_Text() { return g_area.transcript; }
void AREA_SetSink(WIN_TextSink sink) { g_area.sink = sink; }

void AREA_ResetForTests() {
    for (int i = 0; i < g_area.count; ++i) {
        FileObject* f = g_area.areas[i].logFile;
        if (f && FILE_IsOpen(f)) FILE_Close(f);
    }
    g_area = AreaState{};
}
