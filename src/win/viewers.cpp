// TYPE and DUMP windows.
#include "win/viewers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/history.h"
#include "core/numformat.h"
#include "expr/expr.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/viewers_internal.h"
#include "win/window.h"
#include "win/window_draw.h"
#include "platform/clock.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr}, kEnd};
const CommandEntry kOffsetPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<offset> ", 0, nullptr, nullptr}, kEnd};
const CommandEntry kValuePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr}, kEnd};

constexpr int kLineMax = 4094;
constexpr int kDumpReadMax = 4096;
constexpr int kDumpFixed = 21, kDumpFixedShown = 9;
constexpr const char* kDumpPositionHeader = "            position";

struct ViewersState {
    std::map<const WindowRecord*, Viewer> viewers;
    ViewerPosition published;
    std::string loadFile;
    std::int64_t loadPosition = -1;
    // Options of the command being read.
    bool track = false, noHex = false, noAscii = false;
    int width = -1;
};
ViewersState g_v;

Viewer* Of(const WindowRecord* w) {
    auto it = g_v.viewers.find(w);
    return it == g_v.viewers.end() ? nullptr : &it->second;
}

// ---- The file --------------------------------------------------------------------------------

// Opens the viewer's file when it is closed; a changed file starts its line count again.
bool Open(Viewer& v) {
    if (v.file) return true;
    v.file = FILE_Open(v.name.c_str(), FILE_FLAG_READ);
    if (!v.file) return false;
    const std::uint32_t stamp = FILE_GetStamp(v.file);
    const std::int64_t size = FILE_GetSize(v.file);
    if (stamp != v.stamp || size != v.size) {
        v.stamp = stamp;
        v.size = size;
        v.lines = 0;
        v.countPosition = 0;
        v.anchorLine = 0;
        v.anchorPosition = 0;
    }
    return true;
}

void Close(Viewer& v) {
    if (v.file) FILE_Close(v.file);
    v.file = nullptr;
}

// One line of the file at its position: false at its end. A line longer than the buffer keeps its
// first part.
bool ReadLine(FileObject* f, std::string& line) {
    char buffer[kLineMax + 1];
    int n = FILE_ReadText(f, buffer, kLineMax);
    if (n <= 0) return false;
    if (buffer[n - 1] == 0) {
        line.assign(buffer, static_cast<std::size_t>(n - 1));
        return true;
    }
    line.assign(buffer, static_cast<std::size_t>(n));
    while (n == kLineMax && buffer[n - 1] != 0) n = FILE_ReadText(f, buffer, kLineMax);   // the rest of the line
    return true;
}

// Counts lines for at most 100 ms, 1,000 lines per step.
void CountLines(Viewer& v) {
    if (v.countPosition < 0 || !v.file) return;
    const std::uint32_t start = PLAT_Clock().TickMs();
    FILE_Seek(v.file, v.countPosition);
    std::string line;
    do {
        for (int i = 0; i < 1000; ++i) {
            if (!ReadLine(v.file, line)) {
                v.countPosition = -1;
                return;
            }
            ++v.lines;
        }
        v.countPosition = FILE_Tell(v.file);
    } while (PLAT_Clock().TickMs() - start < 100);
}

// Moves the file to the start of a line, from the last redraw's first line when the line lies at
// or below it; false when the file has no such line (line 0 always is).
bool SeekLine(Viewer& v, int line) {
    const int from = v.anchorLine > 0 && line >= v.anchorLine ? v.anchorLine : 0;
    FILE_Seek(v.file, from ? v.anchorPosition : 0);
    int moved = 0;
    if (line > from) FILE_SeekLines(v.file, line - from, &moved);
    if (from + moved != line) return false;
    if (line == 0) return true;
    v.anchorLine = line;
    v.anchorPosition = FILE_Tell(v.file);
    return v.anchorPosition < v.size;
}

void ShowFileError(WindowRecord* w) { WIN_DrawTextIntoWindow(w, FILE_LastErrorText(), false); }

// ---- TYPE ------------------------------------------------------------------------------------

// The body of a window without a file: blank lines.
int DrawBlankBody() {
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    const OutputDevice& out = WIN_Output();
    for (int l = std::max(0, out.clipTop); l <= out.clipBottom; ++l) {
        WIN_SetPosition(out.clipLeft, l);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int TypeRedraw(WindowRecord* w) {
    Viewer* v = Of(w);
    if (!v) return 0;
    if (v->name.empty()) return DrawBlankBody();
    if (!Open(*v)) {
        ShowFileError(w);
        return 1;
    }
    CountLines(*v);
    w->contentHeight = v->countPosition < 0 ? v->lines : WIN_UNKNOWN_SIZE;
    // A first line behind the end of the file (a shorter file) shows the file from its start.
    if (w->scrollLine > 0 && !SeekLine(*v, w->scrollLine)) w->scrollLine = 0;
    WIN_SelectOutputArea(3);
    // The attribute is whatever the last printer left (the message line's, a list's PC row).
    WIN_SetAttribute(0);
    const OutputDevice& out = WIN_Output();
    const int first = std::max(0, out.clipTop), last = out.clipBottom;
    std::string line;
    int l = first;
    for (bool more = SeekLine(*v, first); l <= last; ++l) {
        WIN_SetPosition(out.clipLeft, l);
        more = more && ReadLine(v->file, line);
        if (more) {
            const std::string shown = WIN_ExpandTabs(line, WIN_Output().tabWidth);
            WIN_SetPosition(0, l);
            WIN_PutString(shown.c_str());
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    if (w->mouseState && v->cursorLine >= 0) WIN_SetCursorRange(w, v->cursorColumn, v->cursorColumn, v->cursorLine);
    WIN_SetVScrollRange(std::max(v->lines, 1), w->scrollLine, w->geometry.height - w->geometry.headerLines);
    Close(*v);
    return 1;
}

// A changed file (its size or stamp) marks the window changed, at low priority.
bool FileChanged(const Viewer& v) {
    FileStatus st;
    if (FILE_Stat(v.name.c_str(), 0, &st) < 0) return v.size >= 0;
    return static_cast<std::int64_t>(st.size) != v.size || st.stamp != v.stamp;
}

int ViewerCheck(WindowRecord* w) {
    Viewer* v = Of(w);
    if (!v) return 0;
    const ViewerPosition& p = g_v.published;
    if (v->track && p.publisher != w) {
        const bool take = v->dump ? p.offsetValid && p.offset != v->followed : p.lineValid && p.line != v->followedLine;
        if (take || v->track == 3) {
            // Mode 2 stays: it follows the find dialog's searches until the dialog closes.
            if (v->track == 3) v->track = 1;
            w->mouseState = 1;
            const int body = std::max(1, w->geometry.height - w->geometry.headerLines);
            if (v->dump) {
                v->followed = p.offset;
                v->marked = v->cursorOffset = p.offset;
                w->scrollLine = static_cast<std::int32_t>(std::max<std::int64_t>(0, p.offset / std::max(1, v->bytesPerLine) - body / 2));
            } else {
                v->followedLine = p.line;
                v->cursorLine = p.line;
                v->cursorColumn = p.column;
                w->scrollLine = std::max(0, p.line - body / 2);
            }
            w->changeFlags |= WIN_CH_REDRAW;
            return 1;
        }
    }
    const std::uint32_t now = PLAT_Clock().TickMs();
    if (now - v->lastCheck >= 200) {
        v->lastCheck = now;
        if (FileChanged(*v) || v->countPosition >= 0) w->changeFlags |= WIN_CH_LOW_PRIORITY | WIN_CH_REDRAW;
    }
    return 0;
}

void Publish(const WindowRecord* w, bool offsetValid, std::int64_t offset, bool lineValid, int line, int column) {
    ViewerPosition& p = g_v.published;
    p.offsetValid = offsetValid;
    p.offset = offset;
    p.lineValid = lineValid;
    p.line = line;
    p.column = column;
    p.publisher = w;
}

// The file offset of a line and a column of it (tabs expanded); -1 when the file has no such line.
std::int64_t OffsetOfPosition(Viewer& v, int line, int column, int tabWidth) {
    if (!Open(v)) return -1;
    FILE_Seek(v.file, 0);
    int moved = 0;
    if (line > 0 && (FILE_SeekLines(v.file, line, &moved), moved != line)) {
        Close(v);
        return -1;
    }
    const std::int64_t start = FILE_Tell(v.file);
    std::string text;
    ReadLine(v.file, text);
    Close(v);
    int col = 0;
    std::size_t i = 0;
    for (; i < text.size() && col < column; ++i) col = text[i] == '\t' ? (col / tabWidth + 1) * tabWidth : col + 1;
    return start + static_cast<std::int64_t>(i);
}

// The viewers have no button bar: their menu is a pop-up only, set as it opens.
const LocalMenuEntry* Popup(const Viewer& v);

int TypeProc(WindowRecord* w, int message) {
    Viewer* v = Of(w);
    if (!v) return 0;
    switch (message) {
        case WIN_MSG_CONTEXT:
            w->localMenu = Popup(*v);
            return 0;
        case WIN_MSG_PRESS:
            v->cursorLine = w->scrollLine + w->cursorLine;
            v->cursorColumn = w->scrollColumn + w->cursorColumn;
            v->marked = -1;
            WIN_ActivateWindow(w);
            return 1;
        case WIN_MSG_FOCUS_IN:
            Close(*v);
            return 1;
        case WIN_MSG_CLICKED: {
            const std::int64_t offset = OffsetOfPosition(*v, v->cursorLine, v->cursorColumn, WIN_Output().tabWidth);
            v->marked = offset;
            Publish(w, offset >= 0, offset, true, v->cursorLine, v->cursorColumn);
            return 1;
        }
        default:
            return 0;
    }
}

void TypeScroll(WindowRecord* w, int) { WIN_ScrollWindowBy(w); }

void ViewerInfo(WindowRecord* w) {
    Viewer* v = Of(w);
    if (!v) return;
    char text[400];
    if (v->dump) {
        const std::int64_t o = std::max<std::int64_t>(v->marked, 0);
        std::snprintf(text, sizeof text, "%lld./0x%llX  file: %s", static_cast<long long>(o), static_cast<unsigned long long>(o), v->name.c_str());
    } else {
        int n = std::snprintf(text, sizeof text, "file: %-17s line:%d. col:%d.", v->name.c_str(), v->cursorLine + 1, v->cursorColumn + 1);
        if (v->marked >= 0 && n > 0 && n < static_cast<int>(sizeof text))
            std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " offset:%lld.", static_cast<long long>(v->marked));
    }
    WIN_PutString(text);
}

void ViewerDestroyed(WindowRecord* w) {
    if (Viewer* v = Of(w)) Close(*v);
    WIN_ForgetFindDialogOwner(w);
    g_v.viewers.erase(w);
    if (g_v.published.publisher == w) g_v.published.publisher = nullptr;
}

// ---- Local menus ---------------------------------------------------------------------------

WinViewerEditHook g_editHook = nullptr;

Viewer* MenuViewer() { return Of(WIN_CurrentWindow()); }

int MenuDump(CommandValue) {
    Viewer* v = MenuViewer();
    if (!v) return 1;
    char command[FILE_PATH_MAX + 40];
    std::snprintf(command, sizeof command, "DUMP %s 0x%llX ", v->name.c_str(), static_cast<unsigned long long>(std::max<std::int64_t>(v->marked, 0)));
    v->lastCheck = 0;
    CBF_ExecuteCommand(command);
    return 1;
}

// The editor is a later unit: without it the entry does nothing.
int MenuEdit(CommandValue) {
    Viewer* v = MenuViewer();
    if (v && g_editHook) g_editHook(v->name.c_str(), std::max(0, v->cursorLine) + 1);
    return 1;
}

int MenuPatch(CommandValue) {
    if (Viewer* v = MenuViewer()) WIN_PromptPatch(v->name.c_str(), std::max<std::int64_t>(v->marked, 0));
    return 1;
}

const LocalMenuEntry kTypeMenu[] = {
    {CMD_SOFTKEY, "", "", "  Dump   ", 0, MenuDump, "[:dump]Dump"},
    {CMD_SOFTKEY, "", "", "  Edit   ", 0, MenuEdit, "[:edit]Edit"},
    {CMD_SOFTKEY, "", "", " PATCH   ", 0, MenuPatch, "PATCH..."},
    kEnd,
};

const LocalMenuEntry kDumpMenu[] = {
    {CMD_SOFTKEY, "", "", " PATCH   ", 0, MenuPatch, "PATCH..."},
    kEnd,
};
const LocalMenuEntry* Popup(const Viewer& v) { return v.dump ? kDumpMenu : kTypeMenu; }

int SetTrack(CommandValue) {
    g_v.track = true;
    return 1;
}
int SetNoHex(CommandValue) {
    g_v.noHex = true;
    return 1;
}
int SetNoAscii(CommandValue) {
    g_v.noAscii = true;
    return 1;
}
int SetWidth(CommandValue) {
    std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kValuePrompt);
    g_v.width = (t & PAR_BIT_EMPTY) ? -1 : static_cast<int>(std::clamp<std::int64_t>(PAR_Result().value.i, -1, 4096));
    return 1;
}

const CommandEntry kTypeOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "T", "TRACK", "  Track  ", 0, SetTrack, ":type"},
    kEnd,
};

const CommandEntry kDumpOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "NH", "NOHEX", "  NoHex  ", 0, SetNoHex, ":dump"},
    {CMD_KEYWORD, "NA", "NOASCII", " Noascii ", 0, SetNoAscii, ":dump"},
    {CMD_KEYWORD, "WIDTH", nullptr, "  WIDTH  ", 0, SetWidth, ":dump"},
    {CMD_KEYWORD, "T", "TRACK", "  Track  ", 0, SetTrack, ":dump"},
    kEnd,
};

void ResetOptions() {
    g_v.track = g_v.noHex = g_v.noAscii = false;
    g_v.width = -1;
}

// The file must open now: else its file error is raised.
void CheckOpens(const char* name) {
    FileObject* f = FILE_Open(name, FILE_FLAG_READ | FILE_RAISE_MASK);
    if (f) FILE_Close(f);
}

WindowRecord* CreateViewer(const Viewer& v, int fixedColumns, int headerLines, std::uint32_t flags) {
    WindowRecord* w = WIN_CreateWindow(flags, fixedColumns, headerLines, 0, 0, 0);
    if (!w) return nullptr;
    g_v.viewers[w] = v;
    w->checkProc = ViewerCheck;
    w->destroyNotify = ViewerDestroyed;
    w->infoPrinter = ViewerInfo;
    return w;
}

int TypeCommand(CommandValue) {
    ResetOptions();
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    int line = 1;
    std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kLinePrompt);
    if (!(t & PAR_BIT_EMPTY)) {
        const std::int64_t n = PAR_Result().value.i;
        if (n < 1) CBF_RaiseValueTooSmall();
        if (n > 1000000) CBF_RaiseValueTooLarge();
        line = static_cast<int>(n);
    }
    CBF_SkipBlanks();
    CBF_ReadOptions(kTypeOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CheckOpens(name);
    COM_SetFileLabel(":type");   // a typed TYPE is a recent file of the File menu
    return WIN_OpenTextViewer(name, line, g_v.track) ? 1 : 0;
}

// ---- DUMP ------------------------------------------------------------------------------------

void ComputeLayout(WindowRecord* w, Viewer& v) {
    const int body = std::max(1, w->geometry.width - w->geometry.fixedColumns);
    v.bytesPerLine = DUMP_BytesPerLine(v.requested, v.hex, v.ascii, body);
    v.layoutWidth = body;
    w->contentWidth = DUMP_LineWidth(v.bytesPerLine, v.hex, v.ascii);
}

// Tag of a byte's cells: its index in the line + 1 (0 is no tag).
constexpr std::uint32_t Tag(int index) { return static_cast<std::uint32_t>(index + 1) << 24; }

int DumpRedraw(WindowRecord* w) {
    Viewer* v = Of(w);
    if (!v) return 0;
    if (v->layoutWidth != w->geometry.width - w->geometry.fixedColumns) ComputeLayout(w, *v);
    if (!Open(*v)) {
        ShowFileError(w);
        return 1;
    }
    const int bpl = v->bytesPerLine;
    const std::int64_t size = v->size;
    w->contentHeight = static_cast<std::int32_t>(std::max<std::int64_t>(1, (size + bpl - 1) / bpl));
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    const int first = std::max(0, out.clipTop), last = out.clipBottom;
    const int count = bpl * (last - first + 1);
    if (count > kDumpReadMax) {
        Close(*v);
        WIN_DrawTextIntoWindow(w, "too large", false);
        return 0;
    }
    const std::int64_t start = static_cast<std::int64_t>(first) * bpl;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    FILE_Seek(v->file, start);
    const int got = start < size ? std::max(0, FILE_Read(v->file, bytes.data(), count)) : 0;
    constexpr std::uint32_t plain = 0;   // normal text, not the attribute the last printer left
    for (int l = first; l <= last; ++l) {
        const std::int64_t lineOffset = static_cast<std::int64_t>(l) * bpl;
        // The fixed part: the offset in decimal and in hexadecimal.
        WIN_SelectOutputArea(2);
        WIN_SetAttribute(plain);
        char fixed[32];
        std::snprintf(fixed, sizeof fixed, "%10lld./%08llX ", static_cast<long long>(lineOffset),
                      static_cast<unsigned long long>(lineOffset) & 0xFFFFFFFFull);
        WIN_SetPosition(0, l);
        if (lineOffset < size) WIN_PutString(fixed);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, l);
        for (int i = 0; v->hex && i < bpl; ++i) {
            const int at = (l - first) * bpl + i;
            WIN_SetAttribute(plain | Tag(i) | (lineOffset + i == v->cursorOffset ? 0x100u : 0u));
            if (at < got) {
                WIN_PutChar(' ');
                WIN_PutChars(WIN_HexPair(bytes[static_cast<std::size_t>(at)]), 2);
            } else {
                WIN_PutString("   ");
            }
        }
        WIN_SetAttribute(plain);
        if (v->ascii) {
            if (v->hex) WIN_PutChar(' ');
            for (int i = 0; i < bpl; ++i) {
                const int at = (l - first) * bpl + i;
                WIN_SetAttribute(plain | Tag(i));
                WIN_PutChar(at < got ? WIN_TranslateChar(bytes[static_cast<std::size_t>(at)]) : ' ');
            }
            WIN_SetAttribute(plain);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The column header: its fixed part names the offsets, then the low digit of each byte's index.
    WIN_SelectOutputArea(0);
    WIN_SetAttribute(plain);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutString(kDumpPositionHeader);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    for (int i = 0; v->hex && i < bpl; ++i) {
        WIN_PutString("  ");
        WIN_PutChar("0123456789ABCDEF"[i & 15]);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetVScrollRange(w->contentHeight, w->scrollLine, w->geometry.height - w->geometry.headerLines);
    Close(*v);
    return start + count < size ? 2 : 1;
}

void DumpScroll(WindowRecord* w, int) { WIN_ScrollWindowBy(w); }

int DumpProc(WindowRecord* w, int message) {
    Viewer* v = Of(w);
    if (!v) return 0;
    switch (message) {
        case WIN_MSG_CONTEXT:
            w->localMenu = Popup(*v);
            return 0;
        case WIN_MSG_PRESS: {
            const int column = w->cursorColumn + w->maxFixedColumns, line = w->cursorLine + w->maxHeaderLines;
            if (column < 0 || column >= w->bufferColumns || line < 0 || line >= w->bufferLines) return 1;
            const std::uint32_t tag = w->cells[line * w->bufferColumns + column] >> 24;
            if (!tag) return 1;
            v->marked = v->cursorOffset = static_cast<std::int64_t>(v->bytesPerLine) * (w->scrollLine + w->cursorLine) + tag - 1;
            WIN_ActivateWindow(w);
            w->changeFlags |= WIN_CH_REDRAW;
            return 1;
        }
        case WIN_MSG_DOUBLE:
            if (v->marked >= 0) WIN_PromptPatch(v->name.c_str(), v->marked);
            return 1;
        case WIN_MSG_FOCUS_IN:
            Close(*v);
            return 1;
        case WIN_MSG_CLICKED:
            if (v->marked >= 0) Publish(w, true, v->marked, false, 0, 0);
            return 1;
        default:
            return 0;
    }
}

int DumpCommand(CommandValue) {
    ResetOptions();
    char name[FILE_PATH_MAX] = {};
    std::int64_t offset = 0;
    CBF_SkipBlanks();
    const bool noFile = !*CBF_Cursor() || *CBF_Cursor() == '/';
    if (noFile && !g_v.loadFile.empty()) {
        std::snprintf(name, sizeof name, "%s", g_v.loadFile.c_str());
        offset = g_v.loadPosition < 129 ? 0 : g_v.loadPosition - 128;
    } else {
        CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
        std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kOffsetPrompt);
        if (!(t & PAR_BIT_EMPTY)) offset = std::max<std::int64_t>(0, PAR_Result().value.i);
    }
    CBF_SkipBlanks();
    CBF_ReadOptions(kDumpOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CheckOpens(name);
    Viewer v;
    v.dump = true;
    v.name = name;
    v.track = g_v.track ? 3 : 0;
    v.hex = !g_v.noHex;
    v.ascii = !g_v.noAscii;
    if (!v.hex && !v.ascii) v.hex = true;
    v.requested = g_v.width;
    WindowRecord* w = CreateViewer(v, kDumpFixed, 2, WIN_CF_SCROLLBAR_OPT2);
    if (!w) return 0;
    w->geometry.fixedColumns = kDumpFixedShown;
    w->redraw = DumpRedraw;
    w->windowProc = DumpProc;
    w->scrollProc = DumpScroll;
    w->kindNumber = 1;
    WIN_AttachHeaderForm(w, WIN_DumpHeaderForm(), 0);
    Viewer& mine = g_v.viewers[w];
    ComputeLayout(w, mine);
    w->scrollLine = static_cast<std::int32_t>(offset / mine.bytesPerLine);
    mine.marked = offset;
    WIN_ShowNewWindow();
    // Placement may change the width: the layout follows the shown window.
    ComputeLayout(w, mine);
    w->scrollLine = static_cast<std::int32_t>(offset / mine.bytesPerLine);
    return 1;
}

}  // namespace

int DUMP_LineWidth(int bytes, bool hex, bool ascii) {
    return (hex ? bytes * 3 : 0) + (ascii ? bytes : 0) + (hex && ascii ? 1 : 0);
}

int DUMP_BytesPerLine(int requested, bool hex, bool ascii, int bodyWidth) {
    if (requested > 0 && requested <= 128 && DUMP_LineWidth(requested, hex, ascii) <= 254) return requested;
    for (int n = 128; n >= 2; n /= 2) {
        const int width = DUMP_LineWidth(n, hex, ascii);
        if (width <= bodyWidth && width < 255) return n;
    }
    return 2;
}

std::string WIN_ExpandTabs(const std::string& line, int tabWidth) {
    std::string out;
    for (char c : line) {
        if (c == '\t') out.append(static_cast<std::size_t>(tabWidth - static_cast<int>(out.size()) % tabWidth), ' ');
        else out += c;
    }
    return out;
}

const ViewerPosition& WIN_PublishedPosition() { return g_v.published; }
void WIN_PublishPosition(const WindowRecord* w, bool offsetValid, std::int64_t offset, bool lineValid, int line, int column) {
    Publish(w, offsetValid, offset, lineValid, line, column);
}

void WIN_SetLoadErrorContext(const char* file, std::int64_t position) {
    g_v.loadFile = file ? file : "";
    g_v.loadPosition = position;
}

Viewer* WIN_ViewerOf(const WindowRecord* w) { return Of(w); }
bool WIN_ViewerOpen(Viewer& v) { return Open(v); }
void WIN_ViewerClose(Viewer& v) { Close(v); }
void WIN_ViewerCountAllLines(Viewer& v) {
    while (v.file && v.countPosition >= 0) CountLines(v);
}
void WIN_ViewerLayout(WindowRecord* w, Viewer& v) {
    const std::int64_t first = static_cast<std::int64_t>(w->scrollLine) * v.bytesPerLine;
    ComputeLayout(w, v);
    w->scrollLine = static_cast<std::int32_t>(first / v.bytesPerLine);
    w->changeFlags |= WIN_CH_REDRAW;
}
void WIN_SetViewerEditHook(WinViewerEditHook hook) { g_editHook = hook; }

WindowRecord* WIN_OpenTextViewer(const char* name, int line, bool track) {
    Viewer v;
    v.name = name ? name : "";
    v.track = track ? 3 : 0;
    if (v.name.empty()) v.countPosition = -1;   // nothing to count
    WindowRecord* w = CreateViewer(v, 0, 1, WIN_CF_STORE_PAN);
    if (!w) return nullptr;
    w->contentWidth = WIN_UNKNOWN_SIZE;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->scrollLine = line - 1;
    w->redraw = TypeRedraw;
    w->windowProc = TypeProc;
    w->scrollProc = TypeScroll;
    w->kindNumber = 15;
    WIN_AttachHeaderForm(w, WIN_TypeHeaderForm(), 0);
    WIN_ShowNewWindow();
    return w;
}

int WIN_TypeCommand(CommandValue v) { return TypeCommand(v); }
int WIN_DumpCommand(CommandValue v) { return DumpCommand(v); }

void WIN_ResetViewers() {
    for (auto& [w, v] : g_v.viewers) Close(v);
    g_v = ViewersState{};
    WIN_ResetFind();
}
