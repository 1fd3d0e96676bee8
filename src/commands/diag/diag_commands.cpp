// The hidden service commands of the general table: DIAGOPT, DIAG, the timing commands TDIAG and
// UDIAG, the file-layer test FDIAGW/FDIAGR, FLASHPROG, and the BUS commands' records. Their records
// carry no help keys.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/diag/bus.h"
#include "commands/diag/diag_commands.h"
#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/diag.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/files/file.h"
#include "core/hostcalls.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"
#include "win/area.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

constexpr int kFileBlock = 16384;
constexpr int kFirmwareBytes = 49152;
constexpr int kFirmwareReadMax = 98304;
constexpr std::uint32_t kDefaultRedrawFlags = 2;
constexpr int kDiagHookSlot = 4;   // the emulator link's diagnostic hook (controller message 3)

const CommandEntry kValuePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

std::uint32_t ReadOptionalNumber(std::uint32_t absent) {
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, kValuePrompt);
    return type & PAR_BITS_INTCLASS ? static_cast<std::uint32_t>(CBF_Result().value.u) : absent;
}

std::int64_t ReadRequiredNumber(const char* prompt) {
    const CommandEntry record[] = {{CMD_REMEMBER, nullptr, nullptr, prompt, 0, nullptr, nullptr},
                                   {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    CBF_ReadNumberArg(record);
    return CBF_Result().value.i;
}

// "    12.345 msec.": the milliseconds right-aligned in ten, as a warning and in AREA 0.
void ShowDuration(std::int64_t us) {
    char text[48];
    std::snprintf(text, sizeof text, "%10lld.%03lld msec.", static_cast<long long>(us / 1000),
                  static_cast<long long>(us % 1000));
    WIN_PrintWarning(text);
}

int DiagOpt(CommandValue) {
    const std::int64_t option = ReadRequiredNumber("<option> ");
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) COM_SetDiagOption(static_cast<std::int32_t>(option));
    return 1;
}

int g_area = 0;
int AreaOption(CommandValue) {
    g_area = AREA_ReadAreaName();
    if (g_area < 0) g_area = 0;
    return 1;
}
const CommandEntry kDiagOptions[] = {{CMD_KEYWORD, "AREA", nullptr, "  AREA   ", 0, AreaOption, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int Diag(CommandValue) {
    std::uint32_t v[4];
    v[0] = ReadOptionalNumber(1);
    for (int i = 1; i < 4; ++i) v[i] = ReadOptionalNumber(0);
    g_area = 0;
    CBF_ReadOptions(kDiagOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COM_SetDiagArea(g_area);
    COM_CallDiagHooks(v[0], v[1], v[2], v[3]);
    // The service combination of the configuration opens the controller memory to writes; the
    // same first value with other ones closes it again.
    std::uint32_t service[4];
    if (COM_DiagServiceCombination(service) && v[0] == service[0])
        BUS_SetServiceAccess(std::memcmp(v, service, sizeof v) == 0);
    // The link's hook sends the four values in the message's address, access, length and width.
    if (!HOST_GetHostCallback(kDiagHookSlot)) return 0;
    return HOST_CallHostCallback(kDiagHookSlot, v[0], v[1], nullptr, v[2], v[3]);
}

int Tdiag(CommandValue) {
    CBF_SkipBlanks();
    if (CBF_AtArgumentEnd()) return 0;
    const std::string command = CBF_Cursor();
    CBF_SetCursor(CBF_Cursor() + command.size());
    if (!CBF_ExecuteMode()) return 0;
    const std::uint64_t start = HOST_GetMicroseconds();
    CBF_ExecuteCommand(command.c_str());
    const auto us = static_cast<std::int64_t>(HOST_GetMicroseconds() - start);
    PAR_Neighbours().tdiagMs = static_cast<std::int32_t>(us);
    ShowDuration(us);
    return 1;
}

int Udiag(CommandValue) {
    const std::uint32_t flags = ReadOptionalNumber(kDefaultRedrawFlags);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* top = WIN_WindowAt(0);
    if (!top) CBF_RaiseError("diag.nowindow");
    top->changeFlags |= flags;
    const std::uint64_t start = HOST_GetMicroseconds();
    if (top->redraw) top->redraw(top);
    ShowDuration(static_cast<std::int64_t>(HOST_GetMicroseconds() - start));
    return 1;
}

struct OpenFile {
    FileObject* file = nullptr;
    ~OpenFile() {
        if (file) FILE_Close(file);
    }
};

[[noreturn]] void RaiseLastFileError() {
    const char* key = FILE_LastErrorKey();
    CBF_RaiseError(key && *key ? key : "#FILE_ERRPHYSICAL");
}

// The file argument opened for reading into f; false, with nothing opened, while the line is
// only checked.
bool OpenArgumentForReading(OpenFile& f) {
    FileArgument file;
    COM_ReadFileArgument(file, CBF_FILE_DEFAULTNAME);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return false;
    FILE_ClearError();
    f.file = FILE_Open(file.name, FILE_FLAG_READ);
    if (!f.file) RaiseLastFileError();
    return true;
}

void MarkBlock(std::uint8_t* block, std::uint32_t i) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", i);
    std::memcpy(block, hex, 8);
    for (int b = 0; b < 4; ++b) block[8 + b] = static_cast<std::uint8_t>(i >> (8 * b));
    std::memcpy(block + kFileBlock - 8, hex, 8);
}

int FdiagWrite(CommandValue) {
    FileArgument file;
    COM_ReadFileArgument(file, CBF_FILE_DEFAULTNAME);
    const std::int64_t blocks = ReadRequiredNumber(" <blocks> ");
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FILE_ClearError();
    OpenFile f{FILE_Open(file.name, FILE_FLAG_WRITE | FILE_FLAG_CREATE)};
    if (!f.file) RaiseLastFileError();
    std::vector<std::uint8_t> block(kFileBlock);
    for (std::int64_t i = 0; i < blocks; ++i) {
        MarkBlock(block.data(), static_cast<std::uint32_t>(i));
        if (FILE_Write(f.file, block.data(), kFileBlock) != kFileBlock) RaiseLastFileError();
    }
    if (FILE_Close(f.file) < 0) {
        f.file = nullptr;
        RaiseLastFileError();
    }
    f.file = nullptr;
    return 1;
}

int FdiagRead(CommandValue) {
    OpenFile f;
    if (!OpenArgumentForReading(f)) return 0;
    std::vector<std::uint8_t> block(kFileBlock);
    for (std::uint32_t i = 0;; ++i) {
        const int n = FILE_Read(f.file, block.data(), kFileBlock);
        if (n < 0) RaiseLastFileError();
        if (n == 0) break;
        const std::uint32_t mark = n >= 12 ? static_cast<std::uint32_t>(block[8] | block[9] << 8 | block[10] << 16 |
                                                                          static_cast<std::uint32_t>(block[11]) << 24)
                                           : ~i;
        if (mark != i) CBF_RaiseError("!!verify error");
    }
    return 1;
}

// QDIAG: every input event the window system takes goes into the trace file as a line.
FileObject* g_trace = nullptr;

void TraceEvent(std::uint16_t code) {
    char line[96];
    int n = std::snprintf(line, sizeof line, "time: %u %04x", HOST_GetTickCount(), code);
    for (int i = 0; i < 7; ++i) n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %04x", WIN_PeekQueue(i));
    FILE_WriteLine(g_trace, line);
}

void CloseTrace() {
    WIN_SetInputEventObserver(nullptr);
    if (g_trace) FILE_Close(g_trace);
    g_trace = nullptr;
}

int Qdiag(CommandValue) {
    FileArgument file;
    COM_ReadFileArgument(file, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CloseTrace();
    if (!file.name[0]) return 1;
    FILE_ClearError();
    g_trace = FILE_Open(file.name, FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (!g_trace) COM_RaiseFileError(file);
    WIN_SetInputEventObserver(TraceEvent);
    return 1;
}

int FlashProg(CommandValue) {
    ReadRequiredNumber("<section> ");
    ReadRequiredNumber("  <crc>  ");
    OpenFile f;
    if (!OpenArgumentForReading(f)) return 0;
    std::vector<std::uint8_t> image(kFirmwareReadMax);
    const int n = FILE_Read(f.file, image.data(), kFirmwareReadMax);
    if (n < 0) RaiseLastFileError();
    if (n != kFirmwareBytes) CBF_RaiseError("!!Filesize Failed");
    if (!CBF_ExecuteMode()) return 0;
    const int sent = HOST_Link().sendInterfaceFirmware(image.data(), n);
    // A firmware update that did nothing must not look like one that was done.
    if (sent < 0) CBF_RaiseError("!!no debug interface is connected: the firmware was not sent");
    if (sent != 0) CBF_RaiseError("!!Flash Update failed");
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_COMMAND, "DIAGOPT", nullptr, " DIAGOPT ", 0, DiagOpt, nullptr},
    {CMD_COMMAND, "UDIAG", nullptr, "  UDIAG  ", 0, Udiag, nullptr},
    {CMD_COMMAND, "TDIAG", nullptr, "  TDIAG  ", 0, Tdiag, nullptr},
    {CMD_COMMAND, "QDIAG", nullptr, "  QDIAG  ", 0, Qdiag, nullptr},
    {CMD_COMMAND, "FDIAGW", nullptr, " FDIAGW  ", 0, FdiagWrite, nullptr},
    {CMD_COMMAND, "FDIAGR", nullptr, " FDIAGR  ", 0, FdiagRead, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, " windows ", CBF_TableValue(DIAG_InspectionWindowTable()), nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, "   bus   ", CBF_TableValue(DIAG_BusCommandTable()), nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, "   jam   ", CBF_TableValue(DIAG_JamCommandTable()), nullptr, nullptr},
    {CMD_COMMAND, "DIAG", nullptr, "  DIAG   ", 0, Diag, nullptr},
    {CMD_COMMAND, "FLASHPROG", nullptr, "FLASHPROG", 0, FlashProg, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* DIAG_CommandTable() { return kTable; }

void DIAG_ResetCommands() {
    CloseTrace();
    DIAG_ResetJam();
    BUS_SetServiceAccess(false);
    DIAG_ResetBus();
}
