// INTERCOM.EXECUTE, Evaluate and PING, the pipe channels, and Eval.
#include "commands/intercom/intercom.h"

#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/cmdend.h"
#include "core/services.h"
#include "core/timing.h"
#include "expr/genfunc.h"
#include "script/vlq.h"
#include "script/vlq_io.h"
#include "win/msgline.h"

namespace {

constexpr int kChannels = 5;
constexpr int kNameMax = 80;
constexpr int kPipeRead = 4198;
constexpr std::uint32_t kReadFlag = FILE_FLAG_READ, kWriteFlag = FILE_FLAG_WRITE, kCreateFlag = FILE_FLAG_CREATE;
constexpr std::uint32_t kPipeText = 0x80000000u;

struct InterCom {
    int pipes[kChannels] = {-1, -1, -1, -1, -1};
    bool pending = false, failed = false;
    std::uint32_t pingTick = 0;
    std::uint32_t options = 0;
} g_ic;

InterComNames g_names;

const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kChannelPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<fileno> ", 0, nullptr, nullptr},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The name argument resolved into the link's target.
void ReadTarget(std::uint8_t* target) {
    char name[kNameMax + 1] = {};
    CBF_ReadWordArg(kNameMax, kNamePrompt, name);
    if (!CBF_ExecuteMode()) return;
    if (!g_names.resolve || !g_names.resolve(name, target)) CBF_RaiseAtArgument("#win_icnnf");
}

void Send(std::uint8_t kind, const std::string& text, const std::uint8_t* target) {
    std::vector<std::uint8_t> packet = {kind};
    packet.insert(packet.end(), text.begin(), text.end());
    packet.push_back(0);
    HOST_Link().interComSend(packet.data(), static_cast<int>(packet.size()), target);
}

// The rest of the line after the name.
std::string RestOfLine() {
    CBF_SkipBlanks();
    std::string text = CBF_Cursor();
    CBF_SetCursor(CBF_Cursor() + text.size());
    return text;
}

int Execute(CommandValue kind) {
    std::uint8_t target[COM_IC_TARGET_SIZE] = {};
    ReadTarget(target);
    const std::string text = RestOfLine();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (kind == COM_IC_EXECUTE) {
        Send(COM_IC_EXECUTE, text, target);
        return 1;
    }
    g_ic.pending = true;
    g_ic.failed = false;
    Send(COM_IC_EVALUATE, text, target);
    const std::uint32_t start = HOST_GetTickCount();
    for (;;) {
        // The answer arrives with the host's reply to a display poll, as an InterCom event,
        // served ahead of the input queued behind this command.
        HOST_Display().displayPoll();
        HOST_Loop().serveInterComAhead();
        if (!g_ic.pending) break;
        if (HOST_GetTickCount() - start >= COM_IC_TIMEOUT_MS) {
            g_ic.pending = false;
            CBF_RaiseError("#win_ictimeout");
        }
        HOST_Sleep(1);
    }
    if (g_ic.failed) CBF_RaiseError("#win_icrerror");
    return 1;
}

int Ping(CommandValue) {
    std::uint8_t target[COM_IC_TARGET_SIZE] = {};
    ReadTarget(target);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_ic.pingTick = HOST_GetTickCount();
    const std::uint8_t ping = COM_IC_PING;
    HOST_Link().interComSend(&ping, 1, target);
    return 1;
}

// ---- Pipes -------------------------------------------------------------------------------------

// A '#' and a digit 0-4, or '#', a digit, 'x' and a digit 0-4 (the channel is the last digit);
// then the end of the word or '.'.
int ReadChannel() {
    char word[16] = {};
    CBF_ReadWordArg(9, kChannelPrompt, word);
    const char* p = word;
    auto digit = [](char c) { return c >= '0' && c <= '4'; };
    int channel = -1;
    if (p[0] == '#' && digit(p[1]) && (p[2] == 0 || p[2] == '.')) channel = p[1] - '0';
    else if (p[0] == '#' && p[1] >= '0' && p[1] <= '9' && p[2] == 'x' && digit(p[3]) && (p[4] == 0 || p[4] == '.'))
        channel = p[3] - '0';
    if (channel < 0) CBF_RaiseSyntaxErrorAtArgument();
    return channel;
}

int OpenOption(CommandValue bit) {
    g_ic.options |= static_cast<std::uint32_t>(bit);
    return 1;
}
const CommandEntry kOpenOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "R", "READ", "  Read   ", kReadFlag, OpenOption, ":intercom.popen"},
    {CMD_KEYWORD, "W", "WRITE", "  Write  ", kWriteFlag, OpenOption, ":intercom.popen"},
    {CMD_KEYWORD, "C", "CREATE", " Create  ", kCreateFlag, OpenOption, ":intercom.popen"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

[[noreturn]] void RaiseFileError() {
    const char* key = FILE_LastErrorKey();
    CBF_RaiseError(key && *key ? key : "#FILE_ERRPHYSICAL");
}

int PipeOpen(CommandValue) {
    const int channel = ReadChannel();
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    g_ic.options = 0;
    CBF_ReadOptions(kOpenOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::uint32_t flags = g_ic.options;
    if (!(flags & (kReadFlag | kWriteFlag))) flags |= kReadFlag | kWriteFlag;
    flags |= kPipeText;
    if (g_ic.pipes[channel] >= 0) CBF_RaiseError("#vlq_pipeopen");
    const int handle = FILE_PipeOpen(name, flags);
    if (handle < 0) RaiseFileError();
    g_ic.pipes[channel] = handle;
    return 1;
}

int PipeClose(CommandValue) {
    const int channel = ReadChannel();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int handle = g_ic.pipes[channel];
    if (handle < 0) CBF_RaiseError("#vlq_pipenopen");
    g_ic.pipes[channel] = -1;
    if (FILE_PipeClose(handle, 0) < 0) RaiseFileError();
    return 1;
}

int PipeRead(CommandValue) {
    // Recorded as a control line, as ENTRY is, not as an executed command.
    VLQ_SetControlLine(true);
    const int channel = ReadChannel();
    std::string text;
    if (CBF_ExecuteMode()) {
        if (g_ic.pipes[channel] < 0) CBF_RaiseError("#vlq_pipenopen");
        std::vector<char> buffer(kPipeRead + 1, 0);
        const int n = FILE_PipeRead(g_ic.pipes[channel], buffer.data(), kPipeRead);
        if (n < 0) RaiseFileError();
        text.assign(buffer.data(), static_cast<std::size_t>(n));
        if (const std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
        // A line's end is not part of what the macros receive.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    // The macros receive the text as ENTRY's parameters.
    VLQ_ReadMacroTargets(text.c_str());
    return 1;
}

int PipeWrite(CommandValue) {
    const int channel = ReadChannel();
    VLQ_FormatAndOutput(VLQ_PIPE_NUMBERS + channel);
    return 1;
}

// ---- Eval --------------------------------------------------------------------------------------

int Eval(CommandValue) {
    PAR_EvaluateIntoEvalStore();
    CBF_EndOfArguments();
    return 1;
}

const CommandEntry kGroup[] = {
    {CMD_SUBCOMMAND, "EXECUTE", nullptr, " EXECUTE ", COM_IC_EXECUTE, Execute, ":intercom."},
    {CMD_SUBCOMMAND, "E", "EVALUATE", "Evaluate ", COM_IC_EVALUATE, Execute, ":intercom.e"},
    {CMD_SUBCOMMAND, "PING", nullptr, "  PING   ", 0, Ping, ":intercom.ping"},
    {CMD_SUBCOMMAND, "POPEN", "PIPEOPEN", "PipeOPEN ", 0, PipeOpen, ":intercom.popen"},
    {CMD_SUBCOMMAND, "PCLOSE", "PIPECLOSE", "PipeCLOSE", 0, PipeClose, ":intercom.pclose"},
    {CMD_SUBCOMMAND, "PREAD", "PIPEREAD", "PipeREAD ", 0, PipeRead, ":intercom.pread"},
    {CMD_SUBCOMMAND, "PWRITE", "PIPEWRITE", "PipeWRITE", 0, PipeWrite, ":intercom.pwrite"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kTable[] = {
    {CMD_GROUP, "INTERCOM", nullptr, "INTERCOM ", CBF_TableValue(kGroup), CBF_DispatchGroup, ":intercom"},
    {CMD_COMMAND, "E", "EVAL", "  Eval   ", 0, Eval, ":e"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* COM_InterComCommandTable() { return kTable; }
InterComNames& COM_InterComNames() { return g_names; }

void COM_ServeInterComEval(const char* expression, const std::uint8_t* sender) {
    const int done = CBF_ExecuteCommand((std::string("e ") + expression).c_str());
    std::uint8_t answer[COM_IC_EVAL_ANSWER_SIZE] = {COM_IC_EVAL_ANSWER, static_cast<std::uint8_t>(done ? 0 : 1)};
    HOST_PutU32(answer + 2, static_cast<std::uint32_t>(PAR_GetEvalValue()));
    HOST_Link().interComSend(answer, COM_IC_EVAL_ANSWER_SIZE, sender);
}

void COM_TakeInterComEvalReply(const std::uint8_t* data, int length) {
    // data follows the kind byte: the error flag and the low 32 bits of the value.
    if (length < COM_IC_EVAL_ANSWER_SIZE - 1 || data[0]) {
        g_ic.failed = true;
    } else {
        constexpr std::uint32_t kHex = PAR_BIT_HEX;
        PAR_SetEvalValue(static_cast<std::int32_t>(HOST_GetU32(data + 1)), kHex);
    }
    g_ic.pending = false;
}

void COM_ShowPingResponse() {
    const std::string text = "InterCom PING response received, round trip delay " +
                             std::to_string(HOST_GetTickCount() - g_ic.pingTick) + "ms";
    WIN_ShowMessageText(text.c_str());
}

void COM_WriteInterComPipe(int channel, const std::string& text) {
    if (channel < 0 || channel >= kChannels || g_ic.pipes[channel] < 0) CBF_RaiseError("#vlq_pipenopen");
    if (FILE_PipeWrite(g_ic.pipes[channel], text.data(), static_cast<int>(text.size())) < 0) RaiseFileError();
}

void COM_ResetInterCom() {
    for (int& p : g_ic.pipes)
        if (p >= 0) FILE_PipeClose(p, 0);
    g_ic = InterCom{};
}
