// The TERM command group: the settings new terminals take, opening terminal windows, files and
// pipes on them, TERM.Out and TERM.CLEAR, the settings line, the window, and TERM.LINE.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sim/memmap.h"
#include "views/channel_args.h"
#include "views/term/term.h"
#include "views/term/term_internal.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Limit for columns and for lines alike; a screen of 1000 by 1000 takes a million cells.
constexpr int kMaxSize = 1000;
// Milliseconds TERM.Out keeps trying for its whole data list.
constexpr std::uint32_t kOutTime = 1000;
// Milliseconds a window's check and its redraw may spend on moving data.
constexpr std::uint32_t kCheckTime = 2, kRedrawTime = 50;
constexpr std::uint32_t kBinary = 0;
// The system kind that has interrupt vectors for terminals and channel rates.
constexpr std::uint32_t kVectorKind = 0x400;
// Its zero flags end a keyword or command table; loops such as the one in SetHidden stop there.
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kNumberPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr}, kEnd};

// The terminals own their slots, and a slot number stays the same while its terminal lives, so
// there can be empty slots below highWater. Both counters are derived from the slots by
// RecountHighWater.
struct TermState {
    TermSettings settings;
    std::unique_ptr<TermChannel> terminals[TERM_MAX_TERMINALS];
    int count = 0, highWater = 0;
};
TermState g_term;

std::uint32_t Kind() { return LINK_SystemKind(); }

// The monitor bit is tested first and wins if both bits are set.
std::uint32_t DefaultProtocol() {
    const std::uint32_t k = Kind();
    if (k & SK_MONITOR) return TERM_SERIAL;
    if (k & SK_MODULE_EMU) return TERM_ESI2;
    return TERM_SINGLEE;
}

// Only the protocol depends on the system; the other settings keep the values TermSettings starts
// with.
TermSettings Defaults() {
    TermSettings s;
    s.protocol = DefaultProtocol();
    return s;
}

bool NeedsNoAddress(std::uint32_t method) { return (method & TERM_M_NO_ADDRESS) != 0; }

// To be called after any change of the slots. With slots 0 and 2 in use, highWater becomes 3 and
// count 2. Loops run to highWater and must skip null slots.
void RecountHighWater() {
    g_term.highWater = 0;
    g_term.count = 0;
    for (int i = 0; i < TERM_MAX_TERMINALS; ++i)
        if (g_term.terminals[i]) {
            g_term.highWater = i + 1;
            ++g_term.count;
        }
}

// Compares offsets only, not access classes. OpenTerminal refuses an input or output offset
// already in use, so there is at most one match.
TermChannel* ByAddress(bool input, std::uint32_t offset) {
    for (int i = 0; i < g_term.highWater; ++i)
        if (TermChannel* t = g_term.terminals[i].get(); t && (input ? t->in.offset : t->out.offset) == offset) return t;
    return nullptr;
}

// The window callbacks find their terminal this way and do nothing when it is null.
TermChannel* ByWindow(const WindowRecord* w) {
    for (int i = 0; i < g_term.highWater; ++i)
        if (TermChannel* t = g_term.terminals[i].get(); t && t->window == w) return t;
    return nullptr;
}

// ---- Arguments ----------------------------------------------------------------------------------

AddressValue AddressArgument(bool optional, bool* given = nullptr) {
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | (optional ? CBF_ARG_EMPTY : 0));
    if (given) *given = !(type & PAR_BIT_EMPTY);
    const ExprValue& r = PAR_Result();
    // A plain number is accepted as an address too and starts with access 0, before the data class
    // is applied.
    AddressValue a = (type & PAR_BIT_ADDRESS) ? AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access}
                                              : AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    EMU_ApplyDataClass(&a);
    return a;
}

// The terminal named by an input or output address (or the one terminal of the methods without
// addresses); "#emu_nosuchterm" when none.
TermChannel* TerminalArgument(bool input) {
    // Such a terminal was opened with output 0 and input 1, so these are the offsets to look for.
    // The current protocol setting decides this, not the method of an open terminal.
    if (NeedsNoAddress(g_term.settings.protocol)) {
        TermChannel* t = ByAddress(input, input ? 1 : 0);
        if (!t) CBF_RaiseError("#emu_nosuchterm");
        return t;
    }
    const AddressValue a = AddressArgument(false);
    TermChannel* t = ByAddress(input, a.offset);
    // Callers use the result without testing it, so they rely on the error leaving the command.
    if (!t) CBF_RaiseError("#emu_nosuchterm");
    return t;
}

bool OptionalNumber(std::int64_t low, std::int64_t high, std::int64_t* out) {
    return VIEWS_OptionalNumber(kNumberPrompt, low, high, out);
}

// ---- The window ---------------------------------------------------------------------------------

int Redraw(WindowRecord* w) {
    TermChannel* t = ByWindow(w);
    if (!t) return 1;
    // Moves waiting data first, so that the rows drawn below are up to date.
    TERM_ServiceChannel(*t, kRedrawTime);
    WIN_SelectOutputArea(3);
    for (int line = 0; line < t->lines; ++line) {
        WIN_SetPosition(0, line);
        WIN_PutCells(TERM_Row(*t, line), t->columns);
        // Blanks the part of a window that is wider than the terminal.
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The window's cursor follows the terminal's on each redraw.
    w->cursorColumn = static_cast<std::int16_t>(t->cursorColumn);
    w->cursorLine = static_cast<std::int16_t>(t->cursorLine);
    return 1;
}

void Footer(WindowRecord* w) {
    const TermChannel* t = ByWindow(w);
    if (!t) return;
    char text[40];
    // Positions count from 0 inside and from 1 on display.
    std::snprintf(text, sizeof text, "line:%5d col:%5d", t->cursorLine + 1, t->cursorColumn + 1);
    WIN_PutText(text);
}

// A scroll of the user's holds the view for this long before it follows the cursor again.
constexpr std::uint32_t kScrollHoldMs = 2000;

// The distance that brings position `at` into the visible span [first, first + visible).
int IntoView(int at, int first, int visible) {
    // With first 10 and 20 positions visible, 5 gives -5, 15 gives 0, and 35 gives 6, which makes
    // it the last visible position. Without any visible span there is no move forward.
    if (at < first) return at - first;
    if (visible > 0 && at >= first + visible) return at - (first + visible - 1);
    return 0;
}

// With SCROLL on, new contents move the view to the cursor, unless the user scrolled just now.
void FollowCursor(WindowRecord* w, TermChannel& t) {
    // The signed difference stays correct when the tick counter wraps. The hold time is set in
    // Scrolled.
    if (!t.scroll || static_cast<std::int32_t>(HOST_GetTickCount() - t.scrollHold) < 0) return;
    // Fixed columns and header lines take no part in scrolling, so they are taken off the visible
    // span.
    WIN_SetPendingScroll(IntoView(t.cursorColumn, w->scrollColumn, w->geometry.width - w->geometry.fixedColumns),
                         IntoView(t.cursorLine, w->scrollLine, w->geometry.height - w->geometry.headerLines));
    WIN_ScrollWindowBy(w);
}

// The redraw is requested only when the service reports movement, so an idle terminal costs no
// drawing.
int Check(WindowRecord* w) {
    TermChannel* t = ByWindow(w);
    if (t && TERM_ServiceChannel(*t, kCheckTime)) {
        w->changeFlags |= WIN_CH_REDRAW;
        FollowCursor(w, *t);
    }
    return 1;
}

void Scrolled(WindowRecord* w, int) {
    WIN_ScrollWindowBy(w);
    // Each scroll starts the hold anew, two seconds from now.
    if (TermChannel* t = ByWindow(w)) t->scrollHold = HOST_GetTickCount() + kScrollHoldMs;
}

// Returns 1 when the key was taken and 0 to let it pass on to others. A key the target does not
// accept in time, or that meets an unfinished reply, still counts as taken and beeps.
int Typed(WindowRecord* w, std::uint16_t event) {
    TermChannel* t = ByWindow(w);
    // Codes above 0xFF are no characters. The test also keeps the value within the range that
    // std::isprint is defined for.
    if (!t || event > 0xFF) return 0;
    // A stopped monitor does not read its terminal: printable keys go to the command line.
    if ((t->method & TERM_M_MONITOR) && EMU_State().runState == 0 && std::isprint(event)) return 0;
    if (!TERM_SendTyped(*t, event)) WIN_Beep();
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// Runs when the window goes, whatever closed it. Files and transport are closed while the record
// still exists.
void Destroyed(WindowRecord* w) {
    TermChannel* t = ByWindow(w);
    if (!t) return;
    TERM_CloseGateFiles(*t);
    TERM_CloseFiles(*t, true, true);
    TERM_CloseTransport(*t);
    // Frees the channel, so t must not be used after this.
    g_term.terminals[t->number].reset();
    RecountHighWater();
    // Comes after the slot is cleared, when TERM_GetMappedChannels no longer lists this terminal.
    if (Kind() & SK_SIMULATOR) SIM_RebuildAccessMap();
}

// ---- Opening ------------------------------------------------------------------------------------

int Transport(std::uint32_t method) {
    // The order matters: the serial port comes first, then CHORUS as a whole value. A channel bit
    // or one of the listed system kinds then selects the emulator's channel even for a method with
    // the SIM bit, and target memory is what remains.
    if (method & TERM_M_COM) return TERM_T_GATE;
    if (method == TERM_CHORUS) return TERM_T_NONE;
    if ((method & TERM_M_CHANNEL) || (Kind() & (SK_VOTH | SK_CONTROLLER | SK_CONTROLLER37))) return TERM_T_EMULATOR;
    if (method & TERM_M_SIM) return TERM_T_SIM;
    return TERM_T_MEMORY;
}

// Opens a terminal from the current settings; gate is 0 for the view and 1 for TERM.GATE.
// Arguments are parsed first, then the checks run, and the terminal enters the table only after
// its transport and window exist, so a failure leaves no half-open entry.
int OpenTerminal(CommandValue gate) {
    const TermSettings& s = g_term.settings;
    // Stand for the terminal of a method without addresses; TerminalArgument and CloseCommand look
    // it up by these two offsets.
    AddressValue out{0, 0}, in{1, 0};
    if (!NeedsNoAddress(s.protocol)) {
        out = AddressArgument(false);
        in = AddressArgument(false);
    }
    CBF_EndOfArguments();
    // Outside execute mode the line is parsed and nothing changes; the other commands of the group
    // keep the same order.
    if (!CBF_ExecuteMode()) return 0;
    // A method without addresses is refused as soon as any terminal is open, whatever that one's
    // method.
    if (NeedsNoAddress(s.protocol) && g_term.count) CBF_RaiseError("#emu_tmterms");
    // Commands find a terminal by its input or its output offset, so neither may occur twice in
    // its role.
    if (ByAddress(true, in.offset) || ByAddress(false, out.offset)) CBF_RaiseError("#emu_termexist");
    // Takes the lowest free slot, so numbers of closed terminals are used again.
    int slot = 0;
    while (slot < TERM_MAX_TERMINALS && g_term.terminals[slot]) ++slot;
    if (slot == TERM_MAX_TERMINALS) CBF_RaiseError("#emu_tmterms");
    auto t = std::make_unique<TermChannel>();
    // The settings are copied into the terminal, and later TERM commands for mode, size or
    // protocol do not change it.
    t->method = s.protocol | (s.pulse ? TERM_M_PULSE : 0);
    // Takes the protocol without the PULSE bit, because Transport compares CHORUS as an exact
    // value.
    t->transport = Transport(s.protocol);
    t->mode = s.mode;
    t->columns = s.columns;
    t->lines = s.lines;
    t->scroll = s.scroll;
    t->number = slot;
    t->rate = s.rate;
    t->bufferSize = s.buffer;
    t->gate = static_cast<int>(gate);
    t->com = s.com;
    t->stopAddress = s.stopAddress;
    t->out = out;
    t->in = in;
    t->vectors[0] = s.vectors[0];
    t->vectors[1] = s.vectors[1];
    t->attribute = t->mode == TERM_RAW ? TERM_RAW_ATTRIBUTE : 0;
    // Holds one outgoing portion; TERM.Out limits its pieces to this size.
    t->transfer.assign(static_cast<std::size_t>(std::min(s.buffer, TERM_READ_MAX)), 0);
    t->cells.assign(static_cast<std::size_t>(t->columns) * static_cast<std::size_t>(t->lines), TERM_BLANK);
    // Stays valid after the pointer is moved into the table, since the move changes the owner and
    // not the object.
    TermChannel& term = *t;
    // Nothing is registered yet, so on failure the channel is simply freed when t goes out of
    // scope.
    if (!TERM_OpenTransport(term)) {
        if (term.transport == TERM_T_GATE) CBF_RaiseError("!!terminal failed");
        return 1;
    }
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) {
        // The transport was already opened and has to be released again by hand.
        TERM_CloseTransport(term);
        return 1;
    }
    g_term.terminals[slot] = std::move(t);
    RecountHighWater();
    // Must be set before the window is shown: the callbacks find their terminal by comparing this
    // pointer.
    term.window = w;
    w->title = gate ? "TERM.GATE" : "TERM";
    w->helpKey = "emu:term";
    w->contentWidth = term.columns;
    w->contentHeight = term.lines;
    w->requestedWidth = term.columns;
    w->redraw = Redraw;
    w->footerProc = Footer;
    w->checkProc = Check;
    w->scrollProc = Scrolled;
    w->rawInput = Typed;
    w->destroyNotify = Destroyed;
    WIN_ShowNewWindow();
    // Also runs one poll right away, so output already waiting in the target appears soon after
    // opening.
    TERM_EnsureBackgroundPoll();
    if (Kind() & SK_SIMULATOR) SIM_RebuildAccessMap();
    return 1;
}

// ---- Files and pipes -----------------------------------------------------------------------------

FileObject* OpenFile(const char* name, const TermChannel& t, bool reading) {
    // The same division as in the data transfer: RAW and HEX files are handled as bytes, the other
    // modes line by line.
    const bool text = t.mode != TERM_RAW && t.mode != TERM_HEX;
    std::uint32_t flags = FILE_RAISE_MASK | (text ? FILE_FLAG_TEXT : kBinary);
    flags |= reading ? FILE_FLAG_READ : FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_OPEN_ALWAYS;
    return FILE_Open(name, flags);
}

// Never returns a negative handle to a caller that goes on: a failure is raised with the file
// layer's own message.
int OpenPipe(const char* name, std::uint32_t flags) {
    const int h = FILE_PipeOpen(name, flags);
    if (h < 0) CBF_RaiseError(FILE_LastErrorKey());
    return h;
}

// kind: 0 READ, 1 WRITE, 2 PipeREAD, 3 PipeWRITE.
int FileCommand(CommandValue kind) {
    const bool reading = kind == 0 || kind == 2;
    // The reading kinds name the terminal by its input address, the writing kinds by its output
    // address.
    TermChannel* t = TerminalArgument(reading);
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Each direction has one file or pipe at a time. The old one is closed before the new one is
    // opened, so it is gone even if the opening fails.
    TERM_CloseFiles(*t, reading, !reading);
    switch (kind) {
    case 0: t->readFile = OpenFile(name, *t, true); t->readName = name; break;
    // Clearing the flag keeps a carriage return written to the previous file from swallowing the
    // first line feed of this one.
    case 1: t->writeFile = OpenFile(name, *t, false); t->writeName = name; t->dropLineFeed = false; break;
    case 2: t->readPipe = OpenPipe(name, FILE_FLAG_READ); break;
    default: t->writePipe = OpenPipe(name, FILE_FLAG_WRITE); break;
    }
    TERM_EnsureBackgroundPoll();
    return 1;
}

int PipeCommand(CommandValue) {
    TermChannel* out = TerminalArgument(false);
    TermChannel* in = TerminalArgument(true);
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Output and input address must belong to the same terminal, as the one pipe serves both of
    // its directions.
    if (out != in) CBF_RaiseError("#emu_nosuchterm");
    TERM_CloseFiles(*out, true, true);
    // The equal handles tell TERM_CloseFiles that the pipe is shared and must be closed only once.
    out->readPipe = out->writePipe = OpenPipe(name, FILE_FLAG_READ | FILE_FLAG_WRITE);
    TERM_EnsureBackgroundPoll();
    return 1;
}

int CloseCommand(CommandValue) {
    bool given = false;
    AddressValue a{0, 0};
    if (!NeedsNoAddress(g_term.settings.protocol)) a = AddressArgument(true, &given);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without an address the files and pipes of all terminals are closed; the terminals themselves
    // stay open.
    if (!given && !NeedsNoAddress(g_term.settings.protocol)) {
        for (int i = 0; i < g_term.highWater; ++i)
            if (TermChannel* t = g_term.terminals[i].get()) TERM_CloseFiles(*t, true, true);
        return 1;
    }
    // One address can be the input of one terminal and the output of another. Each is then closed
    // in the matching direction only, while a terminal that matches in both roles is closed both
    // ways.
    TermChannel* reader = ByAddress(true, given ? a.offset : 1);
    TermChannel* writer = ByAddress(false, given ? a.offset : 0);
    if (reader) TERM_CloseFiles(*reader, true, reader == writer);
    if (writer && writer != reader) TERM_CloseFiles(*writer, false, true);
    return 1;
}

// ---- Out, CLEAR ---------------------------------------------------------------------------------

int OutCommand(CommandValue) {
    TermChannel* t = TerminalArgument(true);
    CBF_SkipBlanks();
    EMU_ParseDataList(0x40);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const DataList& d = EMU_DataList();
    const std::uint32_t deadline = HOST_GetTickCount() + kOutTime;
    int sent = 0;
    while (sent < d.length) {
        // A reply still on its way would be mixed with the data, so sending ends here and the
        // command beeps.
        if (t->replySent < t->replyLength) break;
        const int can = TERM_CanSend(*t);
        if (can < 0) break;
        if (can > 0) {
            // Limited by the room, the rest of the list and the transfer buffer: 10 bytes with
            // room for 4 each time go out as 4, 4 and 2.
            const int n = std::min({can, d.length - sent, static_cast<int>(t->transfer.size())});
            std::memcpy(t->transfer.data(), d.data + sent, static_cast<std::size_t>(n));
            if (TERM_Send(*t, n) < 0) break;
            sent += n;
            continue;
        }
        // While there is no room, all terminals are served, so that the target is not held up by
        // output nobody takes.
        TERM_ServiceAll(0);
        // Tested only while waiting for room; as long as data moves, the list may take longer than
        // kOutTime.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0) break;
    }
    if (sent < d.length) WIN_Beep();
    return 1;
}

int ClearCommand(CommandValue) {
    TermChannel* t = TerminalArgument(true);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TERM_ClearScreen(*t);
    // The cells were changed without any data arriving, so the window has to be told.
    if (t->window) t->window->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// ---- Settings -----------------------------------------------------------------------------------

int VectorCommand(CommandValue) {
    // Starts from the present values: an argument left out keeps its setting, and the second is
    // read only if the first was given. Working on copies leaves the settings alone until the
    // whole line has been accepted.
    std::int64_t v[2] = {g_term.settings.vectors[0], g_term.settings.vectors[1]};
    if (OptionalNumber(0, 255, &v[0])) OptionalNumber(0, 255, &v[1]);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_term.settings.vectors[0] = static_cast<int>(v[0]);
    g_term.settings.vectors[1] = static_cast<int>(v[1]);
    return 1;
}

// Applies to terminals opened afterwards; an open one keeps the cells it was created with.
int SizeCommand(CommandValue) {
    std::int64_t c = g_term.settings.columns, l = g_term.settings.lines;
    if (OptionalNumber(1, kMaxSize, &c)) OptionalNumber(1, kMaxSize, &l);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_term.settings.columns = static_cast<int>(c);
    g_term.settings.lines = static_cast<int>(l);
    return 1;
}

const CommandEntry kModes[] = {
    {CMD_KEYWORD, "ASCII", nullptr, "  ASCII  ", TERM_ASCII, nullptr, "emu:term.mode"},
    {CMD_KEYWORD, "RAW", nullptr, "   RAW   ", TERM_RAW, nullptr, "emu:term.mode"},
    {CMD_KEYWORD, "VT100", nullptr, "  VT100  ", TERM_VT100, nullptr, "emu:term.mode"},
    {CMD_KEYWORD, "STRING", nullptr, " STRING  ", TERM_STRING, nullptr, "emu:term.mode"},
    {CMD_KEYWORD, "HEX", nullptr, "   HEX   ", TERM_HEX, nullptr, "emu:term.mode"},
    kEnd,
};
// Indexed by the mode value in ShowSettings, so the order must match the TERM_ mode constants.
const char* const kModeNames[] = {"ASCII", "RAW", "VT100", "STRING", "HEX"};

int ModeCommand(CommandValue) {
    CBF_SkipBlanks();
    if (!CBF_TryKeyword(kModes)) CBF_RaiseNeedKeyword();
    const int mode = static_cast<int>(CBF_LastKeyword()->value);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_term.settings.mode = mode;
    return 1;
}

// One handler for two switches: the table passes 1 for PULSE and 0 for SCROLL, and the reference
// lets CBF_ReadOnOff work on the chosen setting itself.
int FlagCommand(CommandValue pulse) {
    std::uint8_t& flag = pulse ? g_term.settings.pulse : g_term.settings.scroll;
    CBF_ReadOnOff(&flag);
    CBF_EndOfArguments();
    return 1;
}

int RateCommand(CommandValue) {
    TermSettings& s = g_term.settings;
    return VIEWS_RateCommand(kNumberPrompt, kNumberPrompt, &s.rate, &s.buffer) ? 1 : 0;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TERM_Reset();
    return 1;
}

// ---- TERM.Protocol -------------------------------------------------------------------------------

// Availability: 0 always, -1 never, else the system-kind bit that offers the option.
struct ProtocolOption {
    const char* keyword;
    const char* alias;
    // Becomes the protocol setting unchanged, and later the method bits of a terminal opened with
    // it.
    std::uint32_t value;
    std::int64_t available;
};
// The two ESI rows must stay next to each other in this order, because ProtocolCommand steps from
// the first to the second.
const ProtocolOption kOptions[] = {
    {"SE", "SINGLEE", TERM_SINGLEE, 0},    {"BE", "BUFFERE", TERM_BUFFERE, 0},  {"SC", "SINGLEC", TERM_SINGLEC, 0},
    {"BC", "BUFFERC", TERM_BUFFERC, 0},    {"SS", "SINGLES", TERM_SINGLES, 0},  {"BS", "BUFFERS", TERM_BUFFERS, 0},
    {"ESI", nullptr, TERM_ESI, SK_MEMORY}, {"ESI", nullptr, TERM_ESI2, SK_MODULE_EMU},
    {"SERIAL", nullptr, TERM_SERIAL, SK_MONITOR}, {"CHORUS", nullptr, TERM_CHORUS, -1},
    {"JTAG", nullptr, 0x44A, -1},          {"DCC", nullptr, 0x44A, -1},         {"DCC3", nullptr, 0x844E, -1},
    {"DCC4A", nullptr, 0x44E, -1},         {"DCC4B", nullptr, 0x444E, -1},      {"SIM", nullptr, TERM_SIM, SK_SIMULATOR},
    {"COM", nullptr, TERM_COM, 0},
};
// The option words as a keyword table, for the word reader; their values index kOptions.
CommandEntry g_protocolWords[std::size(kOptions) + 1];

// The kind-dependent option this system offers: the first of the simulator, module-emulator,
// monitor and memory bits.
std::uint32_t OfferedKindBit() {
    // The order is the priority: a system with both the simulator and the monitor bit is offered
    // SIM, but not SERIAL.
    for (std::uint32_t bit : {SK_SIMULATOR, SK_MODULE_EMU, SK_MONITOR, SK_MEMORY})
        if (Kind() & bit) return bit;
    return 0;
}

// The values double as indexes into the parity names of ProtocolText.
const CommandEntry kParities[] = {
    {CMD_KEYWORD, "NONE", nullptr, nullptr, 0, nullptr, nullptr}, {CMD_KEYWORD, "EVEN", nullptr, nullptr, 1, nullptr, nullptr},
    {CMD_KEYWORD, "ODD", nullptr, nullptr, 2, nullptr, nullptr},  {CMD_KEYWORD, "SPACE", nullptr, nullptr, 3, nullptr, nullptr},
    {CMD_KEYWORD, "MARK", nullptr, nullptr, 4, nullptr, nullptr}, kEnd,
};
const CommandEntry kStops[] = {
    {CMD_KEYWORD, "1STOP", nullptr, nullptr, 1, nullptr, nullptr}, {CMD_KEYWORD, "2STOP", nullptr, nullptr, 2, nullptr, nullptr}, kEnd,
};
// ProtocolText tests for the same values 1, 2 and 4 when it names the handshake.
const CommandEntry kHandshakes[] = {
    {CMD_KEYWORD, "NONE", nullptr, nullptr, 0, nullptr, nullptr},    {CMD_KEYWORD, "RTSCTS", nullptr, nullptr, 1, nullptr, nullptr},
    {CMD_KEYWORD, "DTRDSR", nullptr, nullptr, 2, nullptr, nullptr},  {CMD_KEYWORD, "XONXOFF", nullptr, nullptr, 4, nullptr, nullptr},
    kEnd,
};

// Gives the value of the keyword at the cursor, or absent when none of the table's words stands
// there.
int KeywordValue(const CommandEntry* table, int absent) {
    CBF_SkipBlanks();
    return CBF_TryKeyword(table) ? static_cast<int>(CBF_LastKeyword()->value) : absent;
}

// Arguments come in a fixed order and each may be left out. Only the device is carried over from
// the current port; everything else falls back to a default. COM1, 9600, 8, EVEN, 2STOP gives
// parity 1, stop bits 2 and handshake 0.
TermComPort ComArguments(const TermComPort& current) {
    TermComPort p;
    p.device = current.device;
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    // A leading digit means the device was left out and the baud rate comes next.
    if (*c && *c != '\n' && !std::isdigit(static_cast<unsigned char>(*c))) {
        char word[64] = {};
        // The same 31 characters that GateOpen passes on to the host.
        CBF_ReadWordArg(31, nullptr, word);
        p.device = word;
    }
    std::int64_t v = 0;
    if (OptionalNumber(1, 0x7FFFFFFF, &v)) p.baud = static_cast<int>(v);
    if (OptionalNumber(5, 8, &v)) p.dataBits = static_cast<int>(v);
    p.parity = KeywordValue(kParities, 0);
    p.stopBits = KeywordValue(kStops, 1);
    p.handshake = KeywordValue(kHandshakes, 0);
    return p;
}

// Sets the method for terminals opened later. It also decides at once whether the other commands
// expect addresses, since TerminalArgument goes by this setting.
int ProtocolCommand(CommandValue) {
    TermSettings& s = g_term.settings;
    CBF_SkipBlanks();
    // The word table is built at first use; zero flags in its first entry mean it is still empty.
    // The entry after the last word stays zero and ends the table.
    if (!g_protocolWords[0].flags)
        for (std::size_t i = 0; i < std::size(kOptions); ++i)
            g_protocolWords[i] = CommandEntry{CMD_KEYWORD, kOptions[i].keyword, kOptions[i].alias, nullptr,
                                              static_cast<CommandValue>(i), nullptr, "emu:term.protocol"};
    if (!CBF_TryKeyword(g_protocolWords)) CBF_RaiseError("##cbf_invcomm");
    const ProtocolOption* o = &kOptions[CBF_LastKeyword()->value];
    // ESI has a second form: the one the system offers.
    if (o->value == TERM_ESI && OfferedKindBit() == SK_MODULE_EMU) ++o;
    // A word this system does not offer gets the same error as an unknown one.
    if (o->available < 0 || (o->available > 0 && static_cast<std::uint32_t>(o->available) != OfferedKindBit()))
        CBF_RaiseError("##cbf_invcomm");
    // Stays 0 when no address is given and for every method other than SINGLEC and BUFFERC, so
    // choosing one of those clears an earlier stop address.
    std::int64_t pc = 0;
    TermComPort com = s.com;
    if (o->value == TERM_SINGLEC || o->value == TERM_BUFFERC) OptionalNumber(0, 0xFFFFFFFFll, &pc);
    if (o->value == TERM_COM) com = ComArguments(s.com);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    s.protocol = o->value;
    s.stopAddress = static_cast<std::uint32_t>(pc);
    s.com = com;
    return 1;
}

// ---- The group and its settings line -------------------------------------------------------------

std::string ProtocolText(const TermSettings& s) {
    char text[160];
    const TermComPort& p = s.com;
    static const char* const kParityNames[] = {"no", "even", "odd", "space", "mark"};
    static const char* const kStopNames[] = {"1", "2", "1.5"};
    auto handshake = [](int h) { return h == 1 ? "rts/cts" : h == 2 ? "dtr/dsr" : h == 4 ? "xon/xoff" : "no"; };
    switch (s.protocol) {
    case TERM_SINGLEE: return "SINGLEE";
    case TERM_BUFFERE: return "BUFFERE";
    case TERM_SINGLES: return "SINGLES";
    case TERM_BUFFERS: return "BUFFERS";
    case TERM_SINGLEC:
    case TERM_BUFFERC:
        std::snprintf(text, sizeof text, "%s(PC=%X)", s.protocol == TERM_SINGLEC ? "SINGLEC" : "BUFFERC", s.stopAddress);
        return text;
    case TERM_ESI:
    case TERM_ESI2: return "ESI";
    case TERM_SERIAL: return "SERIAL";
    case 0x44A:
    case 0x448: return "DCC";
    case 0x44C: return "DCC2A";
    case 0x444C: return "DCC2B";
    case 0x844E: return "DCC3";
    case 0x44E: return "DCC4A";
    case 0x444E: return "DCC4B";
    case TERM_CHORUS: return "CHORUS";
    case TERM_SIM: return "SIM";
    case TERM_COM:
        // The clamps keep the indexes inside the name tables. Stop bits 1, 2 and 3 give "1", "2"
        // and "1.5".
        std::snprintf(text, sizeof text, "COM %s, %d baud, %d bits, %s parity, %s stop bits, %s handshake", p.device.c_str(),
                      p.baud, p.dataBits, kParityNames[std::clamp(p.parity, 0, 4)], kStopNames[std::clamp(p.stopBits - 1, 0, 2)],
                      handshake(p.handshake));
        return text;
    default: return "SPECIAL";
    }
}

// For 80 by 25 ASCII with SINGLEE, no vectors and rate 0 the line reads "mode: ASCII, protocol:
// SINGLEE, size: 80.*25., rate: polling".
void ShowSettings() {
    const TermSettings& s = g_term.settings;
    std::string line = std::string("mode: ") + kModeNames[s.mode] + ", protocol: " + ProtocolText(s);
    char text[96];
    std::snprintf(text, sizeof text, ", size: %d.*%d.", s.columns, s.lines);
    line += text;
    if (s.vectors[0] || s.vectors[1]) {
        std::snprintf(text, sizeof text, "., vectors: %d./%d", s.vectors[0], s.vectors[1]);
        line += text;
    }
    // Rate 0 means polling, and the buffer size is shown only with a real rate.
    if (s.rate) std::snprintf(text, sizeof text, ", rate: %d./sec, buffer: %d. bytes", s.rate, s.buffer);
    else std::snprintf(text, sizeof text, ", rate: polling");
    line += text;
    if (s.pulse) line += ", PULSE";
    WIN_PrintStatus(line.c_str());
}

// Not constant, because SetHidden changes the flags. The number in each row is the argument of its
// handler, which lets VIEW and GATE, the four file commands and the two switches share functions.
// The empty word makes TERM alone open a view.
CommandEntry kTermTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, OpenTerminal, "emu:term.view"},
    {CMD_SUBCOMMAND, "GATE", nullptr, "  GATE   ", 1, OpenTerminal, "emu:term.gate"},
    {CMD_SUBCOMMAND, "READ", nullptr, "  READ   ", 0, FileCommand, "emu:term.read"},
    {CMD_SUBCOMMAND, "WRITE", nullptr, "  WRITE  ", 1, FileCommand, "emu:term.write"},
    {CMD_SUBCOMMAND, "PREAD", "PIPEREAD", "PipeREAD ", 2, FileCommand, "emu:term.piperead"},
    {CMD_SUBCOMMAND, "PWRITE", "PIPEWRITE", "PipeWRITE", 3, FileCommand, "emu:term.pipewrite"},
    {CMD_SUBCOMMAND, "PIPE", nullptr, "  PIPE   ", 0, PipeCommand, "emu:term.pipe"},
    {CMD_SUBCOMMAND, "CLOSE", nullptr, "  CLOSE  ", 0, CloseCommand, "emu:term.close"},
    {CMD_SUBCOMMAND, "V", "VECTOR", " Vector  ", 0, VectorCommand, "emu:term.vector"},
    {CMD_SUBCOMMAND, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, "emu:term.size"},
    {CMD_SUBCOMMAND, "M", "MODE", "  Mode   ", 0, ModeCommand, "emu:term.mode"},
    {CMD_SUBCOMMAND, "SCROLL", nullptr, " SCROLL  ", 0, FlagCommand, "emu:term.scroll"},
    {CMD_SUBCOMMAND, "P", "PROTOCOL", "Protocol ", 0, ProtocolCommand, "emu:term.protocol"},
    {CMD_SUBCOMMAND, "R", "RATE", "  Rate   ", 0, RateCommand, "emu:term.rate"},
    {CMD_SUBCOMMAND, "O", "OUT", "   Out   ", 0, OutCommand, "emu:term.out"},
    {CMD_SUBCOMMAND, "CLEAR", nullptr, "  CLEAR  ", 0, ClearCommand, "emu:term.clear"},
    {CMD_SUBCOMMAND, "PULSE", nullptr, "  PULSE  ", 1, FlagCommand, "emu:term.pulse"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:term.reset"},
    kEnd,
};

// Matches the first word of a row, not its alias, so the callers pass "V" and "R". The header row
// has no word and is skipped.
void SetHidden(const char* keyword, bool hidden) {
    for (CommandEntry* e = kTermTable; e->flags; ++e)
        if (e->keyword && std::strcmp(e->keyword, keyword) == 0)
            e->flags = hidden ? e->flags | CMD_HIDDEN : e->flags & ~CMD_HIDDEN;
}

// The hidden rows are worked out again on each call, since they depend on the system kind and the
// current protocol.
int GroupCommand(CommandValue) {
    const std::uint32_t k = Kind();
    const std::uint32_t p = g_term.settings.protocol;
    SetHidden("V", !(k & kVectorKind));
    SetHidden("R", !(k & (SK_VOTH | kVectorKind)));
    SetHidden("GATE", p == TERM_SINGLEC || p == TERM_SINGLES || p == TERM_SINGLEE);
    const int r = CBF_DispatchGroup(CBF_TableValue(kTermTable));
    // Comes after the dispatch, so the line already shows what the command changed.
    ShowSettings();
    return r;
}

CommandEntry kCommands[] = {
    {CMD_GROUP, "TERM", nullptr, "  TERM   ", 0, GroupCommand, "emu:term"},
    kEnd,
};

}  // namespace

TermSettings& TERM_Settings() { return g_term.settings; }
// The slot is not checked against the table size; callers stay below TERM_HighWater and test for
// null, as slots can be empty.
TermChannel* TERM_At(int slot) { return g_term.terminals[slot].get(); }
int TERM_HighWater() { return g_term.highWater; }
CommandEntry* TERM_CommandTable() { return kCommands; }

// Closes the files and pipes of every terminal but leaves the windows open. These keep the mode,
// size and method they were opened with.
void TERM_Reset() {
    g_term.settings = Defaults();
    for (int i = 0; i < g_term.highWater; ++i)
        if (TermChannel* t = g_term.terminals[i].get()) TERM_CloseFiles(*t, true, true);
}

int TERM_StateFlag() { return static_cast<int>(g_term.settings.protocol & 1); }

int TERM_PollAfterStop() {
    TermChannel* last = nullptr;
    for (int i = 0; i < g_term.highWater; ++i)
        if (TermChannel* t = g_term.terminals[i].get(); t && (!last || t->number > last->number)) last = t;
    if (!last || !(last->method & (TERM_M_AT_STOP | TERM_M_CHORUS))) return 0;
    TERM_ServiceAtStop(1);
    // Asked after the service, so the result describes the target as it is once the terminals have
    // been dealt with.
    LINK_PollEmulatorState(0);
    return EMU_State().runState == 0 ? 1 : 0;
}

void TERM_LineFunction(void* r, void* const* a) {
    char* out = static_cast<char*>(r);
    // Set first, so each early return leaves an empty string. The caller's buffer must hold the
    // terminal's columns and a terminator.
    out[0] = 0;
    if (!CBF_ExecuteMode()) return;
    // Fetches waiting output, so the line is current even if no window was redrawn.
    TERM_ServiceAll(0);
    ParAddress p;
    std::memcpy(&p, a[0], sizeof p);
    std::int64_t line = 0;
    std::memcpy(&line, a[1], sizeof line);
    TermChannel* t = ByAddress(false, static_cast<std::uint32_t>(p.address));
    if (!t) return;
    if (line < 0) line += t->lines;
    if (line < 0 || line >= t->lines) return;
    const ScreenCell* row = TERM_Row(*t, static_cast<int>(line));
    int n = t->columns;
    while (n > 0 && WIN_CellChar(row[n - 1]) == ' ') --n;
    for (int i = 0; i < n; ++i) out[i] = static_cast<char>(WIN_CellChar(row[i]));
    out[n] = 0;
}

void TERM_ResetForTests() {
    for (auto& t : g_term.terminals)
        if (t && t->window) {
            WindowRecord* w = t->window;
            t->window = nullptr;
            // Without the callback the window goes without Destroyed running, which would free the
            // channel and change the table during this loop. The files are closed in the next loop
            // instead.
            w->destroyNotify = nullptr;
            WIN_DestroyWindow(w);
        }
    for (auto& t : g_term.terminals)
        if (t) {
            TERM_CloseGateFiles(*t);
            TERM_CloseFiles(*t, true, true);
        }
    // Frees all channels and zeroes the counters. The defaults are set separately, as the protocol
    // depends on the system kind.
    g_term = TermState{};
    g_term.settings = Defaults();
    TERM_StopBackgroundPoll();
}
