// The windows of SETUP: the driver window (each driver slot's answer to the query) and the colour
// window (every colour usage with its palette entry and the buttons that change it).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/cmdline.h"
#include "core/config.h"
#include "expr/expr.h"
#include "win/display/dlist.h"
#include "win/display/protocol.h"
#include "win/display/screen_state.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/setup_internal.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// ---- Driver window -----------------------------------------------------------------------------

constexpr int kDriverColumns = 64, kAnswerColumns = 61;
// A refused configuration line's reply: the column it found wrong, then the text (payload offsets).
constexpr int kErrorOffsetAt = 0, kErrorTextAt = 2;

// A slot's answer to the query: its reply text up to the first zero byte.
std::string QueryAnswer(int slot) {
    std::uint8_t request[4] = {};
    HOST_PutU16(request, 2);
    request[2] = static_cast<std::uint8_t>(slot);
    request[3] = DRV_QUERY;
    if (HOST_SendDriverRequest(request) <= 0) return "";
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    const int n = std::min<int>(HOST_GetU16(reply), kAnswerColumns);
    std::string text;
    for (int i = 0; i < n && reply[2 + i]; ++i) text += static_cast<char>(reply[2 + i]);
    return text;
}

// The window's lines, made when it opens: a redraw sends no driver request, as it may run while a
// display list is being built in the transfer buffer.
int DriverRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    const int lines = static_cast<int>(w->extension.size() / kDriverColumns);
    for (int line = 0; line < lines; ++line) {
        WIN_SetPosition(0, line);
        WIN_PutChars(reinterpret_cast<const char*>(w->extension.data()) + line * kDriverColumns, kDriverColumns);
    }
    return 1;
}

void OpenDriverWindow() {
    const int slots = HOST_StartedCount();
    std::string lines;
    for (int slot = 0; slot < slots; ++slot) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d ", slot);
        std::string line = number + QueryAnswer(slot);
        line.resize(kDriverColumns, ' ');
        lines += line;
    }
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, static_cast<int>(lines.size()));
    if (!w) return;
    std::memcpy(w->extension.data(), lines.data(), lines.size());
    w->contentWidth = w->requestedWidth = kDriverColumns;
    w->contentHeight = w->requestedHeight = slots;
    w->redraw = DriverRedraw;
    WIN_ShowNewWindow();
}

// A configuration line to a driver; a refusal names the column it found wrong.
void SendDriverLine(int slot, const char* text) {
    const std::size_t n = std::min<std::size_t>(std::strlen(text), HOST_CONFIG_LINE);
    std::uint8_t request[HOST_CONFIG_LINE + 8] = {};
    HOST_PutU16(request, static_cast<std::uint32_t>(n + 3));
    request[2] = static_cast<std::uint8_t>(slot);
    request[3] = DRV_CONFIG;
    std::memcpy(request + 4, text, n);
    HOST_SetCurrentSlot(slot);
    if (HOST_SendDriverRequest(request) <= 0) return;
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    const std::size_t offset = std::min<std::size_t>(HOST_GetU16(reply + 2 + kErrorOffsetAt), n);
    const std::string message = "!#" + HOST_ReplyText(reply, kErrorTextAt);
    CBF_SetCursor(text + offset);
    CBF_RaiseError(message.c_str());
}

// ---- Colour window -----------------------------------------------------------------------------

struct Usage {
    std::uint32_t attribute;
    const char* name;
};
const Usage kUsages[SETUP_COLOURS] = {
    {0x0000, "Normal Text"}, {0x0000, "Normal Background"}, {0xc400, "Scale Background"},
    {0x7e00, "Shadowed Text"}, {0x1000, "Disassembler"}, {0x4400, "Error Text"},
    {0x4600, "Marked Error Text"}, {0x0200, "Marked Background"}, {0x1c00, "Normal Source Text"},
    {0x1e00, "Marked Source Text"}, {0x7400, "Shadowed Ascii Text"}, {0x7000, "Normal Ascii Text"},
    {0x7200, "Marked Ascii Text"}, {0x1400, "Comment Source Text"}, {0x0200, "Marked Normal Text"},
    {0x8500, "Error Message Text"}, {0xcc00, "Shadowed Scale"}, {0x6f00, "Frozen Window"},
    {0xd400, "Bar Scale Background"}, {0x7300, "Selected Marked Ascii Text"},
    {0x7100, "Selected Normal Ascii Text"}, {0x7500, "Selected Shadowed Ascii Text"},
    {0x1f00, "Selected Marked Source Text"}, {0x1d00, "Selected Normal Source Text"},
    {0x8500, "Error Message Background"}, {0x4700, "Selected Marked Error Text"},
    {0x4500, "Selected Error Text"}, {0xe000, "Bar Background"}, {0x7f00, "Selected Shadowed Text"},
    {0xc500, "Selected Scale Background"}, {0x0100, "Selected Normal Background"},
    {0x0100, "Selected Normal Text"}, {0x5800, "Spotlight 1/4"}, {0x5a00, "Spotlight 2/4"},
    {0x5c00, "Spotlight 3/4"}, {0x5e00, "Spotlight 4/4"}, {0x2000, "Brackets Source Text"},
    {0x2400, "Keywords Source Text"}, {0x2800, "Keywords2 Source Text"},
    {0x2c00, "Keywords3 Source Text"}, {0x8900, "Statusbar Highlight"},
    {0x1800, "Shadowed Disassembler"}, {0x0c00, "....."}, {0x0c00, ":::::"}, {0x0c00, "$$$$$"},
    {0x0c00, "#####"}, {0x0c00, ">>>>>"}, {0x301c00, "Block marker"},
};
// The usages in the window's order: related ones next to each other.
const int kListOrder[SETUP_COLOURS] = {1,  0,  3,  4,  41, 5,  8,  13, 36, 37, 38, 39, 11, 10, 27, 7,
                                       14, 6,  9,  12, 30, 31, 28, 26, 23, 21, 20, 25, 22, 19, 2,  16,
                                       18, 29, 24, 15, 17, 40, 32, 33, 34, 35, 42, 43, 44, 45, 46, 47};

constexpr int kColourColumns = 78;
constexpr int kFixedColumns = 3;   // the usage number and its mark
constexpr char kColourHeader[] = "                             r     g     b   usage";
constexpr std::uint32_t kHeaderAttribute = 0xc800, kNumberAttribute = 0xc400, kButtonAttribute = 0x6800;
constexpr std::uint32_t kDefaultTag = 4, kChangeTag = 2;
constexpr std::uint32_t kTagShift = 24;

// The window keeps the palette generation it shows in its extension.
unsigned ShownGeneration(const WindowRecord* w) {
    unsigned shown = 0;
    std::memcpy(&shown, w->extension.data(), sizeof shown);
    return shown;
}

int ColourCheck(WindowRecord* w) {
    if (ShownGeneration(w) == SETUP_PaletteGeneration()) return 0;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int ColourRedraw(WindowRecord* w) {
    const unsigned generation = SETUP_PaletteGeneration();
    std::memcpy(w->extension.data(), &generation, sizeof generation);
    WIN_SelectOutputArea(1);
    WIN_SetAttribute(kHeaderAttribute);
    WIN_SetPosition(0, 0);
    WIN_PutString(kColourHeader);
    WIN_FillToEndOfLine(WIN_BlankCell());
    for (int k = 0; k < SETUP_COLOURS; ++k) {
        const int u = kListOrder[k];
        char text[32];
        WIN_SelectOutputArea(2);
        WIN_SetAttribute(kNumberAttribute);
        WIN_SetPosition(0, k);
        std::snprintf(text, sizeof text, "%02d", u);
        WIN_PutString(text);
        WIN_PutCell(WIN_Output().attribute + 16);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, k);
        WIN_SetAttribute(0);
        WIN_PutString(" ");
        WIN_SetAttribute(kButtonAttribute | kDefaultTag << kTagShift);
        WIN_PutString(" default ");
        WIN_SetAttribute(0);
        WIN_PutString(" ");
        WIN_SetAttribute(kButtonAttribute | kChangeTag << kTagShift);
        WIN_PutString(" change  ");
        WIN_SetAttribute(0);
        WIN_PutCell(16);
        const SetupColour& c = SETUP_Colour(u);
        if (c.isDefault) {
            WIN_PutString("  --- default --- ");
        } else {
            std::snprintf(text, sizeof text, "%5u %5u %5u ", c.red, c.green, c.blue);
            WIN_PutString(text);
        }
        WIN_PutCell(10);
        WIN_SetAttribute(kUsages[u].attribute);
        WIN_PutString(" ");
        WIN_SetAttribute(0);
        WIN_PutString(kUsages[u].name);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

void RequestColourChoice(int usage) {
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_FILE_DIALOG);
    WIN_ListPut8(DL_DIALOG_COLOUR);
    WIN_ListPut8(usage);
    WIN_ListPut8(DL_END);
    WIN_SendBuiltList();
}

// A button chosen on a usage's line: " default " resets the usage, " change  " asks the GUI for a
// colour or, on a character screen, leaves the command to be completed with the values.
int ChooseButton() {
    if (!WIN_LocateCursorInWindow() || !WIN_CursorPosition().inBody) return 0;
    const int line = WIN_CursorPosition().contentLine;
    const std::uint32_t tag = static_cast<std::uint32_t>(WIN_CursorPosition().tag);
    if (line < 0 || line >= SETUP_COLOURS || (tag != kDefaultTag && tag != kChangeTag)) return 0;
    const int u = kListOrder[line];
    const std::string command = "SETUP.COLOR " + std::to_string(u) + ". ";
    if (tag == kDefaultTag) {
        WIN_RunWindowCommand(command.c_str());
    } else if (WIN_DisplayGui()) {
        RequestColourChoice(u);
    } else {
        CBF_SetCommandLine(command.c_str());
    }
    return 1;
}

// A press selects the button under the cursor; the click that follows, a double click or the
// second activation chooses it.
int ColourWindowProc(WindowRecord* w, int message) {
    switch (message) {
        case WIN_MSG_PRESS: return WIN_SelectTaggedRun(w) ? 1 : 0;
        case WIN_MSG_CLICKED:
        case WIN_MSG_DOUBLE:
        case WIN_MSG_RELEASED: return ChooseButton();
        default: return 0;
    }
}

}  // namespace

int SETUP_Driver(CommandValue) {
    const std::uint32_t type = CBF_ReadOptionalNumber(nullptr, nullptr);
    const bool given = !(type & PAR_BIT_EMPTY);
    const std::int64_t slot = given ? PAR_Result().value.i : -1;
    if (given && slot < 0) CBF_RaiseValueTooSmall();
    if (given && slot >= HOST_StartedCount()) CBF_RaiseValueTooLarge();
    CBF_SkipBlanks();
    const char* text = CBF_Cursor();
    CBF_SetCursor(text + std::strlen(text));
    if (!CBF_ExecuteMode()) return 0;
    if (given && *text) SendDriverLine(static_cast<int>(slot), text);
    else OpenDriverWindow();
    return 1;
}

void SETUP_OpenColourWindow() {
    WindowRecord* w = WIN_CreateWindow(0, kFixedColumns, 1, 0, 0, sizeof(unsigned));
    if (!w) return;
    w->contentWidth = w->requestedWidth = kColourColumns;
    w->contentHeight = w->requestedHeight = SETUP_COLOURS;
    w->redraw = ColourRedraw;
    w->windowProc = ColourWindowProc;
    // A colour set by a command, a button or the GUI's dialog shows at once.
    w->checkProc = ColourCheck;
    WIN_ShowNewWindow();
}
