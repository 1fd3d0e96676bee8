// The FIFO window of the controller-linked emulator: the last program addresses the controller's
// fetch FIFO reported, the newest last, each with its instruction and the symbol that holds it.
#include "debug/fifo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "cpu/dis.h"
#include "debug/access.h"
#include "debug/line_hooks.h"
#include "debug/popup.h"
#include "debug/system.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/header_lines.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// The FIFO's registers: a count byte, then that many 32-bit values, each 2 behind the address it
// reports; on the CPUs of the alternative memory map they lie 0x122 lower.
constexpr std::uint32_t kCountAddress = 0xFFFE53, kValuesAddress = 0xFFFE54, kAltMapShift = 0x122;
constexpr std::uint32_t kAddressMask = 0xFFFFFF, kFetchOffset = 2;
constexpr int kSlots = 4;
constexpr int kAgeColumns = 7;
constexpr int kMnemonicColumns = 29;
constexpr std::size_t kCodeBytes = 16;

// What the window keeps between redraws: the four slots and the count read last.
struct Fifo {
    std::uint32_t slots[kSlots] = {};
    int count = 0;
} g_fifo;

std::uint32_t Shift() {
    char cpu[64] = {};
    EMU_CopyCpuName(cpu);
    return std::strcmp(cpu, "H8S2367") == 0 || std::strcmp(cpu, "H8S2377") == 0 ? kAltMapShift : 0;
}

// The FIFO read into the slots; false after a read error (its text shown).
bool ReadFifo() {
    const std::uint32_t shift = Shift();
    std::uint8_t count = 0;
    int status = EMU_ReadMemoryBlock(AddressValue{kCountAddress - shift, ACCESS_D}, 1, 1, &count);
    if (status == 1 && count) {
        std::uint8_t values[4 * 255] = {};
        status = EMU_ReadMemoryBlock(AddressValue{kValuesAddress - shift, ACCESS_D}, 4u * count, 1, values);
        if (status == 1) {
            // More values than slots: only the newest four stay.
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* v = values + 4 * i;
                const std::uint32_t word = static_cast<std::uint32_t>(v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3]);
                std::memmove(g_fifo.slots, g_fifo.slots + 1, sizeof g_fifo.slots - sizeof g_fifo.slots[0]);
                g_fifo.slots[kSlots - 1] = (word - kFetchOffset) & kAddressMask;
            }
            g_fifo.count = count;
        }
    }
    if (status == 1) return true;
    EMU_SetError(status);
    return false;
}

// Row r's slot is shown while its age is below twice the count read last.
bool Shown(int row) { return kSlots - 1 - row < 2 * g_fifo.count; }

std::string Instruction(std::uint32_t address) {
    std::uint8_t code[kCodeBytes] = {};
    if (EMU_ReadMemoryBlock(AddressValue{address, ACCESS_P}, sizeof code, 1, code) != 1) return "????";
    std::string text = DIS_LineH8(code, address);
    const std::size_t tab = text.find('\t');
    if (tab != std::string::npos) text.replace(tab, 1, std::string(tab < 8 ? 8 - tab : 1, ' '));
    return text;
}

int Redraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("address  mnemonic                     symbol");
    WIN_FillToEndOfLine(WIN_BlankCell());
    const bool read = ReadFifo();
    for (int row = 0; row < kSlots; ++row) {
        char age[16];
        std::snprintf(age, sizeof age, "-%5d", kSlots - 1 - row);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, row);
        WIN_PutText(age);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, row);
        if (!read) {
            if (row == 0) EMU_PrintErrorText();
        } else if (Shown(row)) {
            const std::uint32_t address = g_fifo.slots[row];
            char text[24];
            std::snprintf(text, sizeof text, "%08X ", address);
            std::string line = text + Instruction(address);
            line.resize(std::max<std::size_t>(line.size() + 1, 9 + kMnemonicColumns), ' ');
            char symbol[256] = {};
            EMU_LineHooks().functionAt(AddressValue{address, ACCESS_P}, symbol, sizeof symbol);
            WIN_PutText(line + symbol);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int Changed(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// A click selects the row's program address; a double click lists the code there.
int WindowProc(WindowRecord* w, int message) {
    const int row = w->cursorLine;
    if ((message != WIN_MSG_PRESS && message != WIN_MSG_DOUBLE) || row < 0 || row >= kSlots || !Shown(row)) return 0;
    const AddressValue address{g_fifo.slots[row], ACCESS_P};
    if (message == WIN_MSG_PRESS) {
        EMU_SelectPopupAddress(address);
        return 1;
    }
    char command[32];
    std::snprintf(command, sizeof command, "Data.List P:0x%X", address.offset);
    return WIN_RunWindowCommand(command);
}

}  // namespace

int EMU_FifoCommand(std::intptr_t) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Only the controller-linked emulator has the FIFO.
    if (!(LINK_SystemKind() & SK_CONTROLLER)) CBF_RaiseError("##cbf_lockcomm");
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, kAgeColumns, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return 1;
    g_fifo = Fifo{};
    w->title = "FIFO";
    w->checkProc = Changed;
    w->redraw = Redraw;
    w->windowProc = WindowProc;
    w->contentWidth = 9 + kMnemonicColumns + 24;
    w->contentHeight = kSlots;
    w->requestedHeight = kSlots + 1;
    WIN_ShowNewWindow();
    return 1;
}
