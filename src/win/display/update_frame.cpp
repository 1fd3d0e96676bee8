// The frame's own parts of the GUI screen update: the progress indicator, the status bar with the
// information line, the message line and the main softkeys. Each is sent only when it differs from
// what the display last received.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmdline.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/winmgr.h"

namespace {

constexpr int kInfoBuffer = 4096;

struct FrameState {
    WinSoftkeyCopy softkeys[CBF_SOFTKEY_MAX];
};
FrameState g_frame;

// What the information-line procedure prints: a window mode's own text or printer, else the
// default procedure (the device's state line).
std::string InformationLine() {
    char text[kInfoBuffer] = {};
    {
        const WinKeptOutput kept(text, kInfoBuffer - 1);
        WIN_SetAttribute(0);
        if (!WIN_InfoLineText().empty()) {
            WIN_PutString(WIN_InfoLineText().c_str());
        } else if (WinInfoPrinter printer = WIN_InfoLinePrinter(); printer && WIN_InfoLineWindow()) {
            printer(WIN_InfoLineWindow());
        } else {
            WIN_PrintInformationLine();
        }
    }
    std::string line(text, strnlen(text, kInfoBuffer - 1));
    for (char& c : line) {
        if (c == 0) c = ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    line.resize(std::min<std::size_t>(line.size(), WIN_DisplayVersion() >= 55 ? 4095 : 255));
    return line;
}

void WriteProgress() {
    WinScreenState& s = WIN_Screen();
    if (s.progress == -1 && s.progressSent == -1) return;
    WIN_ListPut8(DL_PROGRESS);
    WIN_ListPut8(DL_PROGRESS_CLEAR);
    WIN_ListPut8(0);   // no text: the indicator goes away
    s.progress = s.progressSent = -1;
}

void WriteMessageLine() {
    const int columns = std::max(1, WIN_DisplayInfo().columns);
    std::vector<ScreenCell> cells(static_cast<std::size_t>(columns));
    WIN_SendMessageLine(cells.data(), WIN_DrawMessageLineInto(cells.data(), columns));
}

void WriteSoftkeys() {
    const int count = std::clamp(WIN_SoftkeyCount(), 0, CBF_SOFTKEY_MAX);
    if (count == 0) return;
    const CommandEntry* filled[CBF_SOFTKEY_MAX] = {};
    const int n = CBF_FillSoftkeyLine(filled, count);
    CommandEntry keys[CBF_SOFTKEY_MAX] = {};
    for (int i = 0; i < count; ++i) keys[i] = i < n && filled[i] ? *filled[i] : CBF_EmptySoftkey;
    WIN_SendSoftkeyLabels(nullptr, keys, g_frame.softkeys, count);
}

}  // namespace

void WIN_WriteFrameParts() {
    WriteProgress();
    static const std::uint8_t kNoSegments[1] = {0};
    WIN_WriteStatusLine(InformationLine().c_str(), kNoSegments, kNoSegments, "");
    WriteMessageLine();
    WriteSoftkeys();
}

void WIN_ResetFrameParts() { g_frame = FrameState{}; }
