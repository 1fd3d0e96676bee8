// The JTAG group: a window with the state of the emulator's JTAG pins, one line per pin.
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "debug/commands.h"
#include "debug/vco.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "win/output.h"
#include "win/window.h"

namespace {

// The reply carries one byte per pin, so this one number is the data length of the transfer, the
// content height of the window and the bound of the drawing loop.
constexpr int kPins = 298;
constexpr int kPinCommand = 110;
constexpr int kWidth = 50;

// Reads every pin and prints the visible lines; 1 when the last pin was drawn, 0 partly, -1 on
// a link error (its text in the window).
int ShowPins(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("value");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("pin");
    WIN_FillToEndOfLine(WIN_BlankCell());
    LinkMessage* m = LINK_GetMessage();
    std::memset(m->data(), 0, kPins);
    LINK_Put32(m, LM_ADDRESS, kPins);
    m->bytes[LM_COMMAND] = kPinCommand;
    const int status = LINK_Transmit(m, LINK_Lengths(LM_DATA, LM_DATA + kPins), 4);
    const OutputDevice& out = WIN_Output();
    // clipTop can be negative, and the line number also indexes the reply bytes, so drawing must
    // not start below 0.
    const int first = out.clipTop < 0 ? 0 : out.clipTop;
    if (status != 1) {
        EMU_SetError(status);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, first);
        EMU_PrintErrorText();
        return -1;
    }
    int last = first - 1;
    for (int line = first; line <= out.clipBottom && line < kPins; ++line) {
        char number[16];
        std::snprintf(number, sizeof number, "%5d", line);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        WIN_PutText(number);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        // Any nonzero byte reads as high. The blank after LOW keeps both texts four characters
        // wide.
        WIN_PutText(m->data()[line] ? "HIGH" : "LOW ");
        WIN_FillToEndOfLine(WIN_BlankCell());
        last = line;
    }
    return last == kPins - 1 ? 1 : 0;
}

// Outside execute mode only the arguments are checked: no window is created and nothing goes over
// the link.
int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 6, 2, 0, 0, 0);
    if (!w) return 1;
    w->title = "JTAG";
    // Each check asks for a redraw, and each redraw reads the pins again, so no old pin state is
    // kept between them.
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->contentWidth = kWidth;
    w->contentHeight = kPins;
    w->requestedWidth = kWidth;
    // A partly drawn window (0) counts as success here; only the link error (-1) gives 0.
    w->redraw = [](WindowRecord* r) { return ShowPins(r) < 0 ? 0 : 1; };
    WIN_ShowNewWindow();
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_JtagReset();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kJtagTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, ListCommand, "emu:jtag."},
    {S, "L", "LIST", "  List   ", 0, ListCommand, "emu:jtag.l"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:jtag.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Also the work of JTAG.RESET; without either system-kind bit the command table stays untouched.
void EMU_JtagReset() {
    if (LINK_SystemKind() & (SK_CONTROLLER | SK_INTERFACE)) CBF_LockCommand(EMU_DebuggerCommands(), "JTAG", 0);
}

int EMU_JtagGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kJtagTable)); }
