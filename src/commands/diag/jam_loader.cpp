// LOADJAM and LOADJBC: a Jam program (source or this player's compiled form) run against the JTAG
// chain behind an I/O port of the emulator controller. Each TCK cycle is one byte written to the
// port (bit 1 TMS, bit 2 TDI; with read-back the port's bit 0 is TDO), sent in batches through the
// controller's port sequence, the JTAG slot of the host callback table.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/diag/diag_commands.h"
#include "commands/diag/jam_player.h"
#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/hostcalls.h"
#include "core/services.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"
#include "platform/clock.h"
#include "win/msgline.h"

namespace {

// The port sequence of the controller: address = the port, word = the sub-code, the bytes, their
// count, last = read-back wanted. Sub-code 2 with no bytes tells the controller that port access
// begins (last 1) or ends (last 0).
constexpr int kPortSlot = 13;
constexpr std::uint32_t kSequence = 1, kPortAccess = 2;
// Both the most cycles kept waiting in the batch and the size of the pieces in which VectorIo
// sends a scan.
constexpr std::size_t kBatch = 256;
constexpr std::int64_t kLongestBusyWait = 20000;
constexpr int kInitialisationMax = 10;
constexpr std::size_t kTextMax = 64;
constexpr std::uint8_t kTms = 0x02, kTdi = 0x04, kTdo = 0x01;
constexpr char kBell = 7;

// The state of the two load commands. The ports last from one command to the next; LoadJam clears
// the initialisation list, the action and the reset flag before it reads its options. `batch`
// holds cycles accepted but not yet sent to the controller.
struct LoaderState {
    std::uint32_t outPort = 0, inPort = 0, tmsPort = 0, tckPort = 0;   // kept from run to run
    std::vector<std::string> initialisation;
    std::string action;
    bool reset = true;
    std::vector<std::uint8_t> batch;
} g_jam;

// With nothing to send the controller is not called, so Flush may be used freely. With read-back
// the answers replace the bytes sent, in the same buffer.
int Send(std::uint8_t* bytes, std::size_t n, bool readBack) {
    if (!n) return 0;
    return HOST_CallHostCallback(kPortSlot, g_jam.outPort, kSequence, bytes, static_cast<std::uint32_t>(n), readBack ? 1 : 0);
}

void Flush() {
    Send(g_jam.batch.data(), g_jam.batch.size(), false);
    g_jam.batch.clear();
}

bool PortService() { return HOST_GetHostCallback(kPortSlot) != nullptr; }

// A cycle whose TDO nobody wants is queued and sent later with others. A read must have its answer
// at once, so the queue goes out first to keep the cycles in order. TMS and TDI both high make the
// byte 0x06.
int JtagIo(int tms, int tdi, bool readTdo) {
    if (!PortService()) return 0;
    std::uint8_t cycle = static_cast<std::uint8_t>((tms ? kTms : 0) | (tdi ? kTdi : 0));
    if (!readTdo) {
        if (g_jam.batch.size() >= kBatch) Flush();
        g_jam.batch.push_back(cycle);
        return 0;
    }
    Flush();
    Send(&cycle, 1, true);
    // The byte sent has bit 0 clear, so a buffer left untouched by the call reads as TDO low.
    return cycle & kTdo;
}

// Shifts a whole scan with the TAP already in its shift state. TMS goes high with the last bit
// only, which takes the TAP to EXIT1 as the player expects. A count of 600 is sent as 256, 256 and
// 88 bytes, with TMS on bit 599.
void VectorIo(int count, const std::vector<bool>& tdi, std::vector<bool>* tdo) {
    if (!PortService()) return;
    // The TMS steps that lead to the shift state may still be queued and must reach the chain
    // before the data.
    Flush();
    if (tdo) tdo->assign(static_cast<std::size_t>(count), false);
    std::uint8_t bytes[kBatch];
    for (int first = 0; first < count; first += static_cast<int>(kBatch)) {
        const int n = std::min(count - first, static_cast<int>(kBatch));
        for (int i = 0; i < n; ++i) {
            const int bit = first + i;
            bytes[i] = static_cast<std::uint8_t>((tdi[static_cast<std::size_t>(bit)] ? kTdi : 0) | (bit == count - 1 ? kTms : 0));
        }
        Send(bytes, static_cast<std::size_t>(n), tdo != nullptr);
        if (tdo)
            for (int i = 0; i < n; ++i) (*tdo)[static_cast<std::size_t>(first + i)] = bytes[i] & kTdo;
    }
}

// The queue goes out first, since the wait is meant to follow the cycles before it. 20000 us is
// still waited out busily; 25500 us becomes a sleep of 25 ms.
void Delay(std::int64_t us) {
    Flush();
    if (us <= kLongestBusyWait) HOST_BusyDelay(static_cast<std::int32_t>(us));
    else PLAT_Clock().SleepMs(static_cast<std::uint32_t>(us / 1000));
}

void PrintMessage(const std::string& text) {
    if (!text.empty() && text[0] == kBell) WIN_ShowFatalError(text.substr(text.find_first_not_of(kBell)).c_str());
    else WIN_PrintWarning(text.c_str());
}

// Values are added in the order of the EXPORT statements, with their low 32 bits. Run empties the
// list at its start, so it holds the exports of the latest run.
void ExportValue(const std::string& name, std::int64_t value) {
    PAR_Neighbours().jamExports.push_back({static_cast<std::int32_t>(value), name});
}

// The meaning of a code depends on the kind of program: 6 is "Unrecognized device" for one with
// actions and "Device verify failure" for one without. A code outside the table gets the general
// text.
const char* ExitText(int code, bool stapl) {
    static const char* const kStapl[] = {"Success", "Checking chain failure", "Reading IDCODE failure",
        "Reading USERCODE failure", "Reading UESCODE failure", "Entering ISP failure", "Unrecognized device",
        "Device revision is not supported", "Erase failure", "Device is not blank", "Device programming failure",
        "Device verify failure", "Read failure", "Calculating checksum failure", "Setting security bit failure",
        "Querying security bit failure", "Exiting ISP failure", "Performing system test failure"};
    static const char* const kJam1[] = {"Success", "Illegal initialization values", "Unrecognized device",
        "Device revision is not supported", "Device programming failure", "Device is not blank",
        "Device verify failure", "SRAM configuration failure"};
    if (stapl) return code >= 0 && code < 18 ? kStapl[code] : "Unknown exit code";
    return code >= 0 && code < 8 ? kJam1[code] : "Unknown exit code";
}

// The text is copied to a static string first, so that the pointer stays valid once the caller's
// own buffer has gone.
[[noreturn]] void RaiseText(const std::string& text) {
    static std::string kept;
    kept = text;
    CBF_RaiseError(kept.c_str());
}

// `v` is the value of the matching entry in kOptions. D may be repeated and adds to the list, up
// to ten entries; a repeated A replaces the action; R takes no argument and turns the final TAP
// reset off.
int Option(CommandValue v) {
    static const CommandEntry kText[] = {{CMD_REMEMBER, nullptr, nullptr, " <text>  ", 0, nullptr, nullptr},
                                         {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    char text[kTextMax + 1] = {};
    switch (v) {
    case 0:
        CBF_ReadWordArg(static_cast<int>(kTextMax), kText, text);
        if (static_cast<int>(g_jam.initialisation.size()) >= kInitialisationMax) CBF_RaiseAtArgument("##cbf_valtoolarge");
        g_jam.initialisation.emplace_back(text);
        break;
    case 1:
        CBF_ReadWordArg(static_cast<int>(kTextMax), kText, text);
        g_jam.action = text;
        break;
    case 2: {
        // The workspace size: this player takes its memory as it goes, so the size is read only.
        static const CommandEntry kSize[] = {{CMD_REMEMBER, nullptr, nullptr, " <size>  ", 0, nullptr, nullptr},
                                             {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
        CBF_ReadNumberArg(kSize);
        break;
    }
    default: g_jam.reset = false; break;
    }
    return 1;
}

const CommandEntry kOptions[] = {
    {CMD_KEYWORD, "D", nullptr, "   D     ", 0, Option, nullptr},
    {CMD_KEYWORD, "A", nullptr, "   A     ", 1, Option, nullptr},
    {CMD_KEYWORD, "M", nullptr, "   M     ", 2, Option, nullptr},
    {CMD_KEYWORD, "R", nullptr, "   R     ", 3, Option, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// An optional port address: kept when left out.
void ReadPort(const char* prompt, std::uint32_t* port) {
    const CommandEntry record[] = {{CMD_REMEMBER, nullptr, nullptr, prompt, 0, nullptr, nullptr},
                                   {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, record);
    if (type & PAR_BITS_INTCLASS) *port = static_cast<std::uint32_t>(CBF_Result().value.u);
}

// Runs a loaded program and reports its outcome. The exit code is -1 until the program has ended
// without an error, so a run that fails or is interrupted leaves -1 behind. The CRC is tested
// before the port is touched.
void Run(const JamProgram& program) {
    PAR_Neighbours().jamExports.clear();
    PAR_Neighbours().jamExitCode = -1;
    if (program.crcPresent && !program.crcGood) CBF_RaiseError("!!CRC Error");
    if (PortService()) {
        HOST_CallHostCallback(kPortSlot, g_jam.outPort, kPortAccess, nullptr, 0, 1);
        std::uint8_t zero = 0;
        Send(&zero, 1, false);
    }
    // Ends the port access when the scope is left. Cycles still queued, such as those of the final
    // TAP reset, must go out before the controller is told that the access is over.
    struct PortAccess {
        ~PortAccess() {
            Flush();
            if (PortService()) HOST_CallHostCallback(kPortSlot, g_jam.outPort, kPortAccess, nullptr, 0, 0);
        }
    } access;
    JamHooks hooks;
    hooks.jtagIo = JtagIo;
    hooks.vectorIo = VectorIo;
    hooks.delayMicroseconds = Delay;
    hooks.printMessage = PrintMessage;
    hooks.exportValue = ExportValue;
    hooks.breakRequested = [] { return HOST_CheckBreak(0) != 0; };
    // Without a D option these two settings apply; one D option replaces both, it does not add to
    // them.
    const std::vector<std::string> init =
        g_jam.initialisation.empty() ? std::vector<std::string>{"DO_PROGRAM=1", "DO_VERIFY=1"} : g_jam.initialisation;
    const JamResult r = JAM_Run(program, g_jam.action, init, g_jam.reset, hooks);
    if (r.error == JAM_INTERRUPTED) {
        HOST_ReportInterrupted();
        CBF_StopQuietly();
    }
    // A wrong or absent action is reported without a line number, as it comes from the command and
    // not from a statement. The tests go from the special cases to the general one, and each
    // raises, so the code after them runs on success only.
    if (r.error == JAM_ACTION_NOT_SUPPORTED && r.stapl) {
        if (g_jam.action.empty()) CBF_RaiseError("!!Error: no action specified for Jam file. Program terminated.");
        RaiseText("!!Error: action \"" + g_jam.action + "\" is not supported for this Jam file. Program terminated.");
    }
    if (r.error > JAM_ACTION_NOT_SUPPORTED + 1) CBF_RaiseError("!!Fatal Error");
    if (r.error) {
        char text[256];
        std::snprintf(text, sizeof text, "!!Error on line %ld: %s.", r.line, r.message.c_str());
        RaiseText(text);
    }
    PAR_Neighbours().jamExitCode = r.exitCode;
    char text[128];
    std::snprintf(text, sizeof text, "Exit code = %d ... %s", r.exitCode, ExitText(r.exitCode, r.stapl));
    WIN_PrintWarning(text);
}

int LoadJam(CommandValue) {
    g_jam.initialisation.clear();
    g_jam.action.clear();
    g_jam.reset = true;
    FileArgument file;
    COM_ReadFileArgument(file, CBF_FILE_OPTIONAL);
    // A new output port carries the input port along, unless an input port is given as well. Going
    // from 100 to 200 sets both to 200; giving 200 again leaves a different input port as it was.
    const std::uint32_t before = g_jam.outPort;
    ReadPort("<outaddr>", &g_jam.outPort);
    if (g_jam.outPort != before) g_jam.inPort = g_jam.outPort;
    ReadPort("<inaddr> ", &g_jam.inPort);
    ReadPort("<tmsaddr>", &g_jam.tmsPort);
    ReadPort("<tckaddr>", &g_jam.tckPort);
    // Zero means that no output port has been given, now or by an earlier command.
    if (g_jam.outPort == 0) CBF_RaiseAtArgument("##cbf_morearg");
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !file.name[0]) return 0;
    HOST_ShowBusy();
    FILE_ClearError();
    FileObject* f = FILE_Open(file.name, FILE_FLAG_READ);
    if (!f) COM_RaiseFileError(file);
    std::vector<std::uint8_t> data;
    std::uint8_t piece[16384];
    for (int n; (n = FILE_Read(f, piece, sizeof piece)) > 0;) data.insert(data.end(), piece, piece + n);
    FILE_Close(f);
    JamProgram program;
    JamResult error;
    if (!JAM_Load(data.data(), data.size(), &program, &error)) {
        // Run is not reached when the load fails, so the exit code of an earlier run is replaced
        // here.
        PAR_Neighbours().jamExitCode = -1;
        char text[256];
        std::snprintf(text, sizeof text, "!!Error on line %ld: %s.", error.line, error.message.c_str());
        RaiseText(text);
    }
    Run(program);
    return 1;
}

// Both names lead to the same function, as JAM_Load tells the two forms apart by the file's first
// bytes.
const CommandEntry kTable[] = {
    {CMD_COMMAND, "LOADJAM", nullptr, " LOADJAM ", 0, LoadJam, nullptr},
    {CMD_COMMAND, "LOADJBC", nullptr, " LOADJBC ", 1, LoadJam, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* DIAG_JamCommandTable() { return kTable; }
// The ports go back to zero too, so the next load command must name its output port again.
void DIAG_ResetJam() { g_jam = LoaderState{}; }
