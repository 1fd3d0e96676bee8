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

void Touch(AreaRecord& a) {
    a.changed = 1;
    ++a.generation;
}

// A printed cell as the area keeps it: bit 8 cleared, then 0x10 added to the attribute and 2 to
// the item tag in one addition to the whole cell.
ScreenCell Stored(ScreenCell cell) { return (cell & ~0x100u) + 0x1000u + 0x02000000u; }

constexpr std::uint32_t kPrintAttributeWord = (2u << 24) | (0x80u << 8);

void EnsureAreaZero() {
    if (g_area.count == 0) AREA_ResetAll();
}

void WriteLog(AreaRecord& a, const ScreenCell* line) {
    if (!a.logFile) return;
    char text[1024];
    int n = a.columns < 1023 ? a.columns : 1023;
    for (int i = 0; i < n; ++i) text[i] = WIN_CellTextChar(line[i]);
    while (n > 0 && text[n - 1] == ' ') --n;
    if (FILE_WriteLineN(a.logFile, text, n) >= 0) return;
    // The area keeps the line; only the log goes.
    FileObject* f = a.logFile;
    a.logFile = nullptr;
    FILE_Close(f);
    WIN_ShowMessageKey(FILE_LastErrorKey());
}

// The line kept back for the log, written now.
void FlushPendingLog(AreaRecord& a) {
    const int line = a.logPendingLine;
    a.logPendingLine = -1;
    if (line >= 0 && line < a.lines) WriteLog(a, &a.cells[static_cast<std::size_t>(line) * a.columns]);
}

// Every text put into an area goes to the front end's sink as well (the headless echo), whichever
// way it was printed.
void Echo(const char* text) {
    if (g_area.sink) g_area.sink(text);
}
void Echo(const ScreenCell* cells, int count) {
    if (!g_area.sink) return;
    std::string text;
    for (int i = 0; i < count; ++i) text += WIN_CellTextChar(cells[i]);
    Echo(text.c_str());
}

// A new newest line from cells; the line the ring moved onto.
ScreenCell* StoreNewLine(int area, const ScreenCell* cells, int count) {
    AreaRecord& a = AREA_Get(area);
    AREA_NextLine(area);
    ScreenCell* line = const_cast<ScreenCell*>(AREA_LineFromNewest(area, 0));
    int n = count < a.columns ? count : a.columns;
    for (int i = 0; i < n; ++i) line[i] = Stored(cells[i]);
    for (int i = n; i < a.columns; ++i) line[i] = kBlank;
    return line;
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
    for (int i = 0; i < AREA_Get(area).columns; ++i) text += WIN_CellTextChar(line[i]);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void AREA_NextLine(int area) {
    AreaRecord& a = AREA_Get(area);
    FlushPendingLog(a);
    Touch(a);
    if (++a.ringPosition >= a.lines) a.ringPosition = 0;
}

void AREA_PutCells(int area, const ScreenCell* cells, int count) {
    WriteLog(AREA_Get(area), StoreNewLine(area, cells, count));
    Echo(cells, count);
}

void AREA_PrintText(int area, const char* text) {
    ScreenCell cells[255];
    int n = 0;
    for (; text[n] && n < 255; ++n) cells[n] = WIN_MakeCell(static_cast<std::uint8_t>(text[n]), kPrintAttributeWord);
    WriteLog(AREA_Get(area), StoreNewLine(area, cells, n));
    Echo(text);   // whole: the area's line is cut, the echo is not
}

void AREA_Clear(int area) {
    AreaRecord& a = AREA_Get(area);
    FlushPendingLog(a);
    std::fill(a.cells.begin(), a.cells.end(), kBlank);
    Touch(a);
    a.ringPosition = 0;
    a.inputColumn = 0;
    a.inputLine = static_cast<std::int16_t>(a.lines - 1);
}

void AREA_PrintOutputCells(int area, const ScreenCell* cells, int count, bool home, bool cont) {
    AreaRecord& a = AREA_Get(area);
    // The echo is line by line: what continues a line comes out as a line of its own.
    if (!cont || count > 0) Echo(cells, count);
    if (!home && !cont && a.inputLine >= a.lines - 1) {
        // At the newest line: the ring moves on. The log gets the line once it is complete, so
        // that what %CONTinue adds is in it.
        StoreNewLine(area, cells, count);
        if (a.logFile) a.logPendingLine = (a.ringPosition - 1 + a.lines) % a.lines;
        a.inputColumn = static_cast<std::int16_t>(count < a.columns ? count : a.columns);
        return;
    }
    if (home) {
        a.inputLine = 0;
        a.inputColumn = 0;
    } else if (!cont) {
        ++a.inputLine;
        a.inputColumn = 0;
    }
    int ringLine = (a.ringPosition + a.inputLine) % a.lines;
    ScreenCell* line = &a.cells[static_cast<std::size_t>(ringLine) * a.columns];
    if (!cont) std::fill(line, line + a.columns, kBlank);
    int column = a.inputColumn;
    for (int i = 0; i < count && column < a.columns; ++i, ++column) line[column] = Stored(cells[i]);
    a.inputColumn = static_cast<std::int16_t>(column);
    Touch(a);
}

void AREA_PrintOutput(int area, const char* text, bool home, bool cont) {
    std::vector<ScreenCell> cells;
    for (const char* p = text; *p; ++p) cells.push_back(WIN_MakeCell(static_cast<std::uint8_t>(*p), kPrintAttributeWord));
    AREA_PrintOutputCells(area, cells.data(), static_cast<int>(cells.size()), home, cont);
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
    FlushPendingLog(a);
    FileObject* f = a.logFile;
    a.logFile = nullptr;
    if (f && FILE_IsOpen(f)) FILE_Close(f);
}

void AREA_ResetAll() {
    AREA_CancelInput();   // the area it reads in goes
    for (int i = 0; i < g_area.count; ++i) {
        FlushPendingLog(g_area.areas[i]);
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
}
const std::string& AREA_Text() { return g_area.transcript; }
void AREA_SetSink(WIN_TextSink sink) { g_area.sink = sink; }

void AREA_ResetForTests() {
    AREA_CancelInput();
    for (int i = 0; i < g_area.count; ++i) {
        FileObject* f = g_area.areas[i].logFile;
        if (f && FILE_IsOpen(f)) FILE_Close(f);
    }
    g_area = AreaState{};
}
