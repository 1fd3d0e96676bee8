#include "debug/target_groups.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "link/adapter.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/scan.h"
#include "win/msgline.h"

namespace {

constexpr std::uint8_t kLinesCommand = 10, kImageCommand = 12;
constexpr int kLinesMessage = 20;
constexpr std::uint32_t kPiece = 4096;
constexpr std::uint32_t kResetOutMs = 500;
constexpr std::uint32_t kDefaultTraceDepth = 32768;   // until the analyzer reports its own

struct TargetState {
    std::uint8_t map = 0, resetOut = 0;
    std::uint8_t convert = 1;
    std::uint32_t triggerDelay = 0;
    std::uint32_t traceDepth = kDefaultTraceDepth;
    bool analyzerChanged = false;
};
TargetState g_t;

int SendLines() {
    if (LINK_ScanResult().pod == -1) return -1;
    LinkMessage m{};
    m.bytes[LM_COMMAND] = kLinesCommand;
    m.bytes[16] = g_t.map ? 0xFF : 0;
    m.bytes[17] = g_t.resetOut ? 0xFF : 0;
    return LINK_SendPodMessage(&m, kLinesMessage);
}

int MapOption(CommandValue) {
    CBF_ReadLastOnOff(&g_t.map);
    SendLines();
    return 1;
}
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "MAP", nullptr, "   MAP   ", 0, MapOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int OptionCommand(CommandValue) { return CBF_ReadKeywordAndRun(kOptions); }

int ResetOutCommand(CommandValue) {
    CBF_EndOfArguments();
    g_t.resetOut = 1;
    SendLines();
    HOST_Sleep(kResetOutMs);
    g_t.resetOut = 0;
    SendLines();
    return 1;
}

int PloadCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, 0);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::vector<std::uint8_t> image;
    std::uint32_t end = EMU_ReadIntelHexImage(name, image);
    for (std::uint32_t at = 0;; at += kPiece) {
        const std::uint32_t n = at < end ? std::min(kPiece, end - at) : 0;
        LinkMessage m{};
        m.bytes[LM_COMMAND] = kImageCommand;
        LINK_Put32(&m, LM_ADDRESS, at);
        LINK_Put32(&m, LM_LENGTH, n);
        if (n) std::memcpy(m.data(), image.data() + at, n);
        const int status = LINK_SendPodMessage(&m, LINK_HEADER_SIZE + n);
        if (status != 1) {
            EMU_SetError(status);
            WIN_ShowMessageKey(EMU_PendingErrorKey());
        }
        if (n == 0) break;
    }
    return 1;
}

int ViewCommand(CommandValue) { return CBF_EndOfArguments(); }

constexpr std::uint32_t C = CMD_SUBCOMMAND;
const CommandEntry kTargetTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "VIEW", "  view   ", 0, ViewCommand, "emu:target."},
    {C, "O", "OPTION", " Option  ", 0, OptionCommand, "emu:target.o"},
    {C, "RESO", "RESETOUT", "RESetOut ", 0, ResetOutCommand, "emu:target.reso"},
    {C, "PLOAD", nullptr, "  PLOAD  ", 0, PloadCommand, "emu:target.pload"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ConvertCommand(CommandValue) { return CBF_ReadLastOnOff(&g_t.convert), 1; }
int TrResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_TargetReset();
    return 1;
}
const CommandEntry kTrOnchipTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "VIEW", "  view   ", 0, ViewCommand, "+TO_"},
    {C, "CONV", "CONVERT", " CONVert ", 0, ConvertCommand, nullptr},
    {C, "RES", "RESET", "  RESet  ", 0, TrResetCommand, "+TO_RES"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kCyclesPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<cycles> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Illegal(FileObject* f) {
    FILE_Close(f);
    CBF_RaiseError("!!illegal file");
}

}  // namespace

std::uint32_t EMU_ReadIntelHexImage(const char* name, std::vector<std::uint8_t>& image) {
    FileObject* f = FILE_Open(name, FILE_FLAG_READ);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    image.assign(FILE_GetSize(f) / 2, 0);
    std::uint32_t base = 0, end = 0;
    auto byte = [&]() {
        const int hi = HexDigit(FILE_ReadByte(f)), lo = HexDigit(FILE_ReadByte(f));
        if (hi < 0 || lo < 0) Illegal(f);
        return static_cast<std::uint8_t>(hi << 4 | lo);
    };
    for (;;) {
        const int c = FILE_ReadByte(f);
        if (c < 0 || c == 0x1A) break;
        if (c == '\r' || c == '\n') continue;
        if (c == ' ' || c == '$') {
            for (int d = FILE_ReadByte(f); d >= 0 && d != '\n'; d = FILE_ReadByte(f)) {
            }
            continue;
        }
        if (c != ':') Illegal(f);
        const std::uint8_t count = byte(), high = byte(), low = byte(), type = byte();
        std::uint8_t data[256];
        unsigned sum = count + high + low + type;
        for (int i = 0; i < count; ++i) sum += data[i] = byte();
        sum += byte();
        if (sum & 0xFF) WIN_ShowMessageText("!!wrong checksum");
        const std::uint32_t address = static_cast<std::uint32_t>(high << 8 | low);
        if (type == 0 && count > 0) {
            const std::uint64_t at = std::uint64_t{base} + address;
            if (at + count > image.size()) Illegal(f);
            std::memcpy(image.data() + at, data, count);
            end = std::max(end, static_cast<std::uint32_t>(at + count));
        } else if (type == 4 && count >= 2) {
            base = std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16;
        }
    }
    FILE_Close(f);
    return end;
}

int EMU_TargetGroup(std::intptr_t) {
    LINK_ScanModuleBus();
    return CBF_DispatchGroup(CBF_TableValue(kTargetTable));
}
int EMU_TrOnchipGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kTrOnchipTable)); }

int EMU_TriggerDelayCommand(std::intptr_t) {
    CBF_SkipBlanks();
    // "50%": the number before the sign (the expression reader would take it for a modulo).
    const char* p = CBF_Cursor();
    std::size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '\n') ++n;
    const bool percent = n > 1 && p[n - 1] == '%';
    if (percent) {
        const std::string number(p, n - 1);
        EMU_ParseValueString(number.c_str(), PAR_BITS_INTCLASS);
        CBF_SetCursor(p + n);
    } else {
        CBF_ReadNumberArg(kCyclesPrompt);
    }
    const std::int64_t v = PAR_Result().value.i;
    CBF_EndOfArguments();
    const std::int64_t most = percent ? 100 : g_t.traceDepth;
    if (v < 0) CBF_RaiseError("##cbf_valtoosmall");
    if (v > most) CBF_RaiseError("##cbf_valtoolarge");
    if (!CBF_ExecuteMode()) return 0;
    g_t.triggerDelay = static_cast<std::uint32_t>(percent ? v * g_t.traceDepth / 100 : v);
    g_t.analyzerChanged = true;
    return 1;
}

int EMU_TrOnchipStore(std::intptr_t) {
    COM_StoreLine("TRONCHIP.RESET");
    COM_StoreOnOff("TRONCHIP.CONV", g_t.convert);
    COM_StoreBlankLine();
    return 1;
}

void EMU_TargetReset() {
    g_t.triggerDelay = 0;
    g_t.analyzerChanged = true;
    g_t.convert = 1;
}

std::uint8_t EMU_TrOnchipConvert() { return g_t.convert; }
std::uint32_t EMU_TriggerDelay() { return g_t.triggerDelay; }
std::uint32_t& EMU_TraceDepth() { return g_t.traceDepth; }
void EMU_ResetTargetForTests() { g_t = TargetState{}; }
