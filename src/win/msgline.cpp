// The message line and the error display.
#include "win/msgline.h"

#include <cstring>
#include <utility>

#include "core/cmd.h"
#include "core/error.h"
#include "core/help/help.h"
#include "win/window_system.h"
#include "platform/clock.h"
#include "win/display/startup.h"

namespace {

struct MessageLine {
    std::uint32_t flags = 0;
    WIN_MessageRedraw redraw = nullptr;
    std::string helpKey;
    ScreenCell cells[WIN_ML_CELLS] = {};
    int count = 0;
    bool stay = false;
    std::uint32_t shownAt = 0;
    bool errorShown = false;
    bool warningShown = false;
    // the interpreter's view
    std::string text;
    int kind = 0;
    int messages = 0;
    std::string parameter;
    int beeps = 0;
    WIN_TextSink sink = nullptr;
};
MessageLine g_ml;

std::uint32_t Now() { return PLAT_Clock().TickMs(); }

int ToCells(const char* text, int attribute, ScreenCell* out) {
    int n = 0;
    for (; n < WIN_ML_CELLS && text[n]; ++n)
        out[n] = static_cast<ScreenCell>((attribute & 0xFF) << 8) | static_cast<std::uint8_t>(text[n]);
    return n;
}

// New text on the line: whatever error it showed is no longer shown, so the same error raised
// again is shown again.
void Publish(const std::string& text) {
    CBF_ClearShownMessage();
    g_ml.text = text.substr(0, WIN_ML_CELLS);
    ++g_ml.messages;
    if (g_ml.sink) g_ml.sink(g_ml.text.c_str());
}

// Puts an error text on the line: state 16, help key, cells, area 0 when asked.
void ShowError(const char* helpKey, const std::string& text, int attribute, bool toArea) {
    WIN_SetMessageLineState(WIN_StandardMessageRedraw, WIN_ML_ERROR, helpKey);
    g_ml.count = ToCells(text.c_str(), attribute, g_ml.cells);
    Publish(text);
    if (toArea) AREA_Print(g_ml.text.c_str());
}

}  // namespace

void WIN_RedrawMessageLine() {
    if (g_ml.count <= 0) return;
    const OutputDevice& d = WIN_Output();
    const int room = d.clipRight - d.clipLeft + 1;
    const int n = g_ml.count < room ? g_ml.count : room;
    if (n <= 0) return;
    WIN_PutCells(g_ml.cells, n);
    WIN_SetAttribute(g_ml.cells[0] & ~0xFFu);
}

void WIN_StandardMessageRedraw() { WIN_RedrawMessageLine(); }

int WIN_DrawMessageLineInto(ScreenCell* cells, int columns) {
    if (!cells || columns <= 0) return 0;
    for (int i = 0; i < columns; ++i) cells[i] = 0x8000 + ' ';
    const OutputDevice saved = WIN_Output();
    WIN_OutputToCellBuffer(cells, columns, 0, columns - 1, 0, 0, true);
    WIN_SetAttribute(0x8000);
    WIN_SetPosition(0, 0);
    (g_ml.redraw ? g_ml.redraw : WIN_StandardMessageRedraw)();
    const int used = WIN_Output().column < columns ? WIN_Output().column : columns;
    WIN_Output() = saved;   // whoever printed before finds the device as it was
    WIN_NoteMessageLineDrawn();
    return used;
}

int WIN_SetMessageLineState(WIN_MessageRedraw redraw, std::uint32_t flags, const char* text) {
    if ((flags & WIN_ML_PROMPT || flags == WIN_ML_RESULT) && (g_ml.flags & (WIN_ML_ERROR | WIN_ML_TRANSIENT)))
        return 0;
    g_ml.flags = flags;
    g_ml.redraw = redraw;
    g_ml.helpKey = text ? std::string(text).substr(0, 255) : std::string();
    if (flags & WIN_ML_ERROR) g_ml.errorShown = true;
    if (flags & WIN_ML_WARNING) g_ml.warningShown = true;
    if (flags & (WIN_ML_ERROR | WIN_ML_WARNING)) {
        g_ml.stay = true;
        g_ml.shownAt = 0;
    }
    return 1;
}

std::uint32_t WIN_ClearMessageLine(std::uint32_t mask) {
    const std::uint32_t previous = g_ml.flags;
    if (!(previous & mask)) return previous;
    g_ml.flags = 0;
    g_ml.redraw = nullptr;
    g_ml.helpKey.clear();
    g_ml.count = 0;
    g_ml.shownAt = 0;
    g_ml.stay = false;
    g_ml.text.clear();
    g_ml.kind = 0;
    return 0;
}

void WIN_ClearMessageLine() {
    WIN_ClearMessageLine(0xFFFFFFFFu);
    g_ml.flags = 0;
    g_ml.text.clear();
    g_ml.kind = 0;
    CBF_ClearShownMessage();
}

std::string WIN_MessageKeyText(const char* key) {
    if (key[0] == '!' && key[1] == '!') return key + 2;
    // The help module's text in every case: the message, the missing key's note, or the state of
    // the manual ("online manual not ready" while there is none).
    std::string text;
    if (HELP_LookupMessage(key, &text) != 0 && !text.empty()) return text;
    return std::string(key) + " (not in help database)";
}

void WIN_ShowMessageKey(const char* key) {
    WIN_SoundRequest(261);
    g_ml.kind = 2;
    ShowError(key, WIN_MessageKeyText(key), 0x80, true);
}

void WIN_ShowMessage(const char* key) { WIN_ShowMessageKey(key); }

void WIN_ShowFatalError(const char* text) {
    WIN_SoundRequest(261);
    g_ml.kind = 1;
    ShowError("_win_fatalerror", text, 0x85, true);
}

void WIN_RaiseNotImplemented() { WIN_RaiseError("#notimp"); }

void WIN_RaiseMemoryOverflow() {
    WIN_ShowFatalError("memory overflow");
    WIN_RaiseError(nullptr);
}

int WIN_PrintText(const char* text, const char* helpKey, std::uint32_t flags, bool toArea, int attribute) {
    ScreenCell scratch[WIN_ML_CELLS];
    const bool taken = WIN_SetMessageLineState(WIN_StandardMessageRedraw, flags, helpKey) != 0;
    const int n = ToCells(text, attribute, taken ? g_ml.cells : scratch);
    if (taken) {
        g_ml.count = n;
        g_ml.kind = 1;
        Publish(text);
    }
    if (toArea) AREA_Print(std::string(text).substr(0, WIN_ML_CELLS).c_str());
    return n;
}

int WIN_PrintInfo(const char* text) { return WIN_PrintText(text, "", WIN_ML_RESULT, true, 0x80); }
int WIN_PrintWarning(const char* text) { return WIN_PrintText(text, "", WIN_ML_WARNING, true, 0x80); }
int WIN_PrintAlert(const char* text) { return WIN_PrintText(text, "", WIN_ML_WARNING, true, 0x84); }

int WIN_PrintStatus(const char* text) {
    // Commands issued by menus, buttons, dialogs and windows report nothing here.
    if (CBF_StringExecution() != 0) return 0;
    return WIN_PrintText(text, "", WIN_ML_RESULT, true, 0x80);
}

void WIN_CheckMessageExpiry() {
    if (g_ml.shownAt == 0 || !(g_ml.flags & (WIN_ML_ERROR | WIN_ML_WARNING))) return;
    if (Now() - g_ml.shownAt > WIN_ML_EXPIRY_MS) WIN_ClearMessageLine(WIN_ML_ERROR | WIN_ML_WARNING);
}

void WIN_NoteMessageLineDrawn() {
    if (!g_ml.stay) return;
    g_ml.stay = false;
    g_ml.shownAt = Now();
    if (g_ml.shownAt == 0) g_ml.shownAt = 1;   // 0 means none
}

std::uint32_t WIN_MessageLineFlags() { return g_ml.flags; }
const std::string& WIN_MessageHelpKey() { return g_ml.helpKey; }
int WIN_MessageCellCount() { return g_ml.count; }
ScreenCell WIN_MessageCell(int index) { return index >= 0 && index < g_ml.count ? g_ml.cells[index] : 0; }
bool WIN_ErrorShown() { return g_ml.errorShown; }
void WIN_SetErrorShown(bool on) { g_ml.errorShown = on; }
bool WIN_TakeWarningShown() { return std::exchange(g_ml.warningShown, false); }
std::uint32_t WIN_MessageShownAt() { return g_ml.shownAt; }
WIN_MessageRedraw WIN_MessageLineRedraw() { return g_ml.redraw; }

// ---- The interpreter's view -----------------------------------------------------------------

void WIN_ShowMessageKey(int kind, const char* key) {
    // Area 0 keeps every error, the interpreter's as well, so that its window and its log show
    // why a command or a script stopped.
    ShowError(key, WIN_MessageKeyText(key), 0x80, true);
    g_ml.kind = kind;
    // The headless line shows at once, so an error's time starts now.
    WIN_NoteMessageLineDrawn();
}

void WIN_ShowMessageText(const char* text) {
    g_ml.flags = WIN_ML_RESULT;
    g_ml.redraw = WIN_StandardMessageRedraw;
    g_ml.helpKey.clear();
    g_ml.count = ToCells(text, 0x80, g_ml.cells);
    g_ml.shownAt = 0;
    g_ml.stay = false;
    g_ml.kind = 1;
    Publish(text);
}

const std::string& WIN_MessageLineText() { return g_ml.text; }
int WIN_MessageState() { return g_ml.kind; }
int WIN_MessageCount() { return g_ml.messages; }
void WIN_SetMessageSink(WIN_TextSink sink) { g_ml.sink = sink; }
bool WIN_MessageLineStreamed() { return g_ml.sink != nullptr; }
void WIN_SetMessageParameter(const char* text) {
    g_ml.parameter = text;
    HELP_SetInsertedString(HELP_PARAMETER_STRING, text);
}
const std::string& WIN_MessageParameter() { return g_ml.parameter; }

void WIN_Beep() {
    ++g_ml.beeps;
    WIN_SoundRequest(261);
}
int WIN_BeepCount() { return g_ml.beeps; }

void WIN_ResetMessageLine() { g_ml = MessageLine{}; }
