#include "core/standin/window_standin.h"
#include "core/timing.h"

#include <cstring>
#include <deque>

#include "core/cmd.h"
#include "core/error.h"
#include "core/standin/standin_log.h"

namespace {

struct WindowStandin {
    std::deque<std::uint16_t> queue;
    std::uint16_t current = 0;
    std::string message;
    int messageState = 0;
    int messageCount = 0;
    std::string parameter;
    std::string area;
    int beeps = 0;
    bool gui = true;
    std::uint32_t stateWord = 0;
    WIN_TextSink messageSink = nullptr;
    WIN_TextSink areaSink = nullptr;
};
WindowStandin g_win;

void ShowText(const std::string& text) {
    g_win.message = text;
    ++g_win.messageCount;
    if (g_win.messageSink) g_win.messageSink(text.c_str());
}

}  // namespace

bool WIN_PostEvent(const std::uint16_t* words, int count) {
    if (static_cast<int>(g_win.queue.size()) + count > WIN_QUEUE_WORDS) {
        g_win.queue.clear();
        g_win.queue.push_back(0x2000);
        return false;
    }
    g_win.queue.insert(g_win.queue.end(), words, words + count);
    return true;
}

bool WIN_PostKey(std::uint16_t code) { return WIN_PostEvent(&code, 1); }

bool WIN_PostCommandLine(const char* text, int kind) {
    int n = static_cast<int>(std::strlen(text));
    if (n > 4100) n = 4100;
    std::uint16_t words[4 + 2051] = {};
    words[0] = 0x6202;
    words[1] = static_cast<std::uint16_t>(n);
    words[2] = static_cast<std::uint16_t>(n & 0xFF);
    words[3] = static_cast<std::uint16_t>(kind);
    for (int i = 0; i < n; ++i) {
        auto c = static_cast<std::uint8_t>(text[i]);
        words[4 + i / 2] |= static_cast<std::uint16_t>((i & 1) ? c << 8 : c);
    }
    return WIN_PostEvent(words, 4 + (n + 1) / 2);
}

bool WIN_QueueEmpty() { return g_win.queue.empty(); }
int WIN_QueueLength() { return static_cast<int>(g_win.queue.size()); }
std::uint16_t WIN_PeekQueue(int index) {
    return index >= 0 && index < WIN_QueueLength() ? g_win.queue[index] : 0;
}

std::uint16_t WIN_GetInputEvent() {
    if (g_win.queue.empty()) {
        g_win.current = 0;
    } else {
        g_win.current = g_win.queue.front();
        g_win.queue.pop_front();
    }
    return g_win.current;
}

std::uint16_t WIN_CurrentEvent() { return g_win.current; }
void WIN_SetCurrentEvent(std::uint16_t code) { g_win.current = code; }

int WIN_TakeEventWords(std::uint16_t* out, int n) {
    int i = 0;
    for (; i < n && !g_win.queue.empty(); ++i) {
        out[i] = g_win.queue.front();
        g_win.queue.pop_front();
    }
    return i;
}

void WIN_MoveToFront(int index) {
    if (index <= 0 || index >= WIN_QueueLength()) return;
    std::deque<std::uint16_t> moved(g_win.queue.begin() + index, g_win.queue.end());
    moved.insert(moved.end(), g_win.queue.begin(), g_win.queue.begin() + index);
    g_win.queue.swap(moved);
}

void WIN_ClearQueue() { g_win.queue.clear(); }

void WIN_ShowMessageKey(int state, const char* key) {
    g_win.messageState = state;
    if (key[0] == '!' && key[1] == '!')
        ShowText(key + 2);
    else
        ShowText(std::string(key) + " (not in help database)");
}

void WIN_ShowMessageText(const char* text) {
    g_win.messageState = 1;
    ShowText(text);
}

void WIN_ClearMessageLine() {
    g_win.message.clear();
    g_win.messageState = 0;
    CBF_ClearShownMessage();
}

const std::string& WIN_MessageLineText() { return g_win.message; }
int WIN_MessageState() { return g_win.messageState; }
int WIN_MessageCount() { return g_win.messageCount; }
void WIN_SetMessageSink(WIN_TextSink sink) { g_win.messageSink = sink; }
void WIN_SetMessageParameter(const char* text) { g_win.parameter = text; }
const std::string& WIN_MessageParameter() { return g_win.parameter; }

void AREA_Print(const char* text) {
    g_win.area += text;
    g_win.area += '\n';
    if (g_win.areaSink) g_win.areaSink(text);
}
const std::string& AREA_Text() { return g_win.area; }
void AREA_SetSink(WIN_TextSink sink) { g_win.areaSink = sink; }

void WIN_Beep() {
    ++g_win.beeps;
    STANDIN_Note("beep");
}
int WIN_BeepCount() { return g_win.beeps; }

bool WIN_GuiMode() { return g_win.gui; }
void WIN_SetGuiMode(bool on) { g_win.gui = on; }
std::uint32_t WIN_StateWord() { return g_win.stateWord; }
void WIN_SetStateWord(std::uint32_t word) { g_win.stateWord = word; }

void WIN_InitWindowSystem() { STANDIN_Note("win-init"); }
void WIN_FlushDisplay() { STANDIN_Note("display-flush"); }
void WIN_SendDisplayHandshake() { STANDIN_Note("display-handshake"); }
void WIN_WaitForDisplay() {}
void WIN_DisplayPoll() { STANDIN_Note("display-poll"); }
void WIN_ForceRedraw() { STANDIN_Note("force-redraw"); }
void WIN_SetBusy() { STANDIN_Note("display-busy"); }
void WIN_RefreshWindows(int all) { STANDIN_Note(all ? "refresh-windows-all" : "refresh-windows"); }
void WIN_TrackMarking() { STANDIN_Note("track-marking"); }
// Every screen update sends at least an idle display list, so its time is the time of the last list.
namespace {
std::uint32_t g_lastDisplayList = 0;
}
void WIN_UpdateScreen() {
    STANDIN_Note("screen-update");
    g_lastDisplayList = HOST_GetTickCount();
}
std::uint32_t WIN_LastDisplayListTime() { return g_lastDisplayList; }
void WIN_CommitRefreshBits() { STANDIN_Note("refresh-bits"); }
void WIN_MarkRefreshAborted() { STANDIN_Note("refresh-aborted"); }
void WIN_ClearScreen() { STANDIN_Note("clear-screen"); }
void WIN_ReleaseGuiEvents() {}
void WIN_ComputeMarkHighlight() {}
void WIN_ClearPendingEventHandler() {}
void WIN_RedrawPrompt() {}

int WIN_DispatchGuiEvent(std::uint16_t code) {
    if (code != 0x6202) return 0;
    std::uint16_t head[3] = {};
    WIN_TakeEventWords(head, 3);
    int n = head[0] > 4100 ? 4100 : head[0];
    std::uint16_t words[2051] = {};
    WIN_TakeEventWords(words, (head[0] + 1) / 2);
    char text[4101];
    for (int i = 0; i < n; ++i) text[i] = static_cast<char>((i & 1) ? words[i / 2] >> 8 : words[i / 2]);
    text[n] = 0;
    if (head[2] == 1) {
        CBF_ExecuteWithPrompt(text);
    } else {
        CBF_SetCommandLine(text, head[1] & 0xFF);
        CBF_SetStringExecution(0);
        CBF_SetExecuteMode(0);
        CBF_ProcessInputLine();
    }
    return 1;
}

void WIN_ResetStandin() { g_win = WindowStandin{}; }
