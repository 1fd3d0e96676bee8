// The FDX command group: opening channels, putting data into them, redirecting them to files and
// pipes, the settings for channels opened later, and the FDX.INSTRING function.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "sym/sym.h"
#include "views/channel_args.h"
#include "views/fdx/fdx.h"
#include "views/fdx/fdx_settings.h"
#include "win/msgline.h"

namespace {

// Parses the FDX commands and applies them to the channel table or to the settings for later
// channels. Handlers that change something first read their arguments, then call
// CBF_EndOfArguments, and act only if CBF_ExecuteMode is true, so a mere syntax pass has no
// effect. Errors go through the CBF_Raise functions, which the code relies on not to return: a
// pointer is used right after the check that raises. The value column of the command tables
// reaches the handler as its parameter and lets one handler serve several keywords.
constexpr int kOutWait = 1000, kInStringWait = 100, kInStringMax = 256;
// A protocol without a buffer has no address to name its channel, so this number stands in as the
// buffer offset.
constexpr int kDccChannel = 1;
constexpr std::uint32_t kFileIn = 0x200, kFileOut = 0xA00;
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kRatePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <rate>  ", 0, nullptr, nullptr}, kEnd};
const CommandEntry kBufferPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<buffer> ", 0, nullptr, nullptr}, kEnd};
const CommandEntry kPcPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <pc>   ", 0, nullptr, nullptr}, kEnd};
const CommandEntry kChunkPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <chunk> ", 0, nullptr, nullptr}, kEnd};
const CommandEntry kGroupPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <group> ", 0, nullptr, nullptr}, kEnd};

// Judged by the protocol set for new channels, not by that of an existing one.
bool DccFamily() { return (FDX_Settings().protocol & FDX_P_NO_BUFFER) != 0; }

void PrintSettings() {
    const FdxSettings& s = FDX_Settings();
    char protocol[40], line[160];
    FDX_FormatProtocol(protocol, sizeof protocol, s.protocol, s.stopPc);
    // Rate 0 means polling, and the queue size is then left out. Otherwise the line reads like
    // "protocol: BUFFERE, rate: 100./sec, buffer: 4096. bytes".
    if (s.rate)
        std::snprintf(line, sizeof line, "protocol: %s, rate: %d./sec, buffer: %d. bytes", protocol, s.rate, s.queueSize);
    else
        std::snprintf(line, sizeof line, "protocol: %s, rate: polling", protocol);
    WIN_PrintStatus(line);
}


// The channel named by its buffer address; optional: null when absent, meaning all channels.
FdxChannel* ChannelArgument(bool optional) {
    // Without buffers there is nothing to name, so no argument is read here.
    if (DccFamily()) {
        FdxChannel* c = FDX_FindChannel(kDccChannel);
        if (!c && !optional) CBF_RaiseError("##emu_nosuchfdx");
        return c;
    }
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | (optional ? CBF_ARG_EMPTY : 0));
    if (type & PAR_BIT_EMPTY) return nullptr;
    const ExprValue& r = PAR_Result();
    // A plain number is accepted as well as an address; its low 32 bits are the offset.
    const std::uint32_t offset = static_cast<std::uint32_t>((type & PAR_BIT_ADDRESS) ? r.value.adr.address : r.value.u);
    FdxChannel* c = FDX_FindChannel(offset);
    // A buffer that was named but has no channel is an error even where the argument is optional;
    // null is kept for the absent argument.
    if (!c) CBF_RaiseError("##emu_nosuchfdx");
    return c;
}

// Applies fn to the one channel given, or with null to each occupied slot of the table.
template <class Fn>
void ForChannels(FdxChannel* one, Fn fn) {
    if (one) return fn(*one);
    for (int i = 0; i < FDX_SlotsInUse(); ++i)
        if (FdxChannel* c = FDX_ChannelAt(i)) fn(*c);
}

// The buffer of a new channel: a range, or a symbol whose extent is the buffer.
void BufferArgument(AddressValue* start, int* size) {
    CBF_SkipBlanks();
    // Remembered because a symbol has to be read twice, first as an expression and then as a name.
    const char* from = CBF_Cursor();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BIT_ADDRESS | PAR_BITS_INTCLASS);
    const ExprValue& r = PAR_Result();
    std::uint32_t end = 0;
    if (type & PAR_BIT_ADDRRANGE) {
        *start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
    } else if (type & PAR_BIT_RANGE) {
        *start = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[0]), 0};
        end = static_cast<std::uint32_t>(r.value.r.elemente[1]);
    } else {
        // The expression gave no range, so the same text is read again as a symbol path, whose
        // item supplies both start and end.
        CBF_SetCursor(from);
        char word[256] = {};
        CBF_ReadWordArg(255, kGroupPrompt, word);
        const SymbolItem* item = SYM_ResolvePath(word);
        if (!item) {
            CBF_SetCursor(from);
            // A more specific error from the symbol search takes precedence over the general "not
            // found".
            const char* key = SYM_PendingErrorKey();
            CBF_RaiseAtArgument(key ? key : "##sym_notfnd");
        }
        *start = AddressValue{item->start, 0};
        end = item->end;
    }
    EMU_ApplyDataClass(start);
    // The end is inclusive, so 0x1000 to 0x10FF gives 256. In 64 bits an end before the start
    // gives zero or less and is reported as too small instead of wrapping to a huge size.
    const std::int64_t n = static_cast<std::int64_t>(end) - start->offset + 1;
    if (n < FDX_MIN_BUFFER) CBF_RaiseValueTooSmall();
    // The lower limit applies to the whole buffer, the upper one to the data without the header.
    if (n - FDX_HEADER > FDX_MAX_DATA) CBF_RaiseValueTooLarge();
    *size = static_cast<int>(n);
}

int OpenChannel(CommandValue direction) {
    AddressValue start{kDccChannel, 0};
    int size = 0;
    const bool dcc = DccFamily();
    if (!dcc) BufferArgument(&start, &size);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (dcc)
        for (int i = 0; i < FDX_SlotsInUse(); ++i)
            if (FdxChannel* c = FDX_ChannelAt(i); c && c->direction == direction) CBF_RaiseError("#emu_tmterms");
    // Channels are looked up by offset, so a second one at the same offset could not be reached.
    if (FDX_FindChannel(start.offset)) CBF_RaiseError("#emu_termexist");
    FdxChannel* c = FDX_AddChannel(static_cast<int>(direction), start, size);
    if (!c) CBF_RaiseError("#emu_tmterms");
    // The window comes before FDX_ChannelOpened, so a channel whose window cannot be opened is
    // taken out again without having been announced. The command still returns 1 and raises no
    // error of its own.
    if (!FDX_OpenWindow(*c)) {
        FDX_RemoveChannel(*c);
        return 1;
    }
    FDX_ChannelOpened(*c);
    return 1;
}

int OutCommand(CommandValue) {
    FdxChannel* c = ChannelArgument(false);
    // With a file or pipe attached, the channel is refused with the same message as one that does
    // not exist.
    if (c->file || c->pipe >= 0) CBF_RaiseError("##emu_nosuchfdx");
    CBF_SkipBlanks();
    EMU_ParseDataList(0x40);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const DataList& d = EMU_DataList();
    // An empty data list is accepted and queues nothing.
    if (d.length == 0) return 1;
    if (FDX_QueuePut(*c, d.data, d.length)) CBF_RaiseError("#emu_fdxoverflow");
    c->changed = 1;
    // Polls this channel at once instead of leaving the message to the next idle poll.
    FDX_Poll(c, kOutWait);
    return 1;
}

// Serves FILE with 0 and PIPE with 1. A missing name just ends the present redirection.
int FileCommand(CommandValue pipe) {
    FdxChannel* c = ChannelArgument(false);
    char name[FILE_PATH_MAX] = {};
    // The file options depend on the channel's direction, so the channel has to be parsed first.
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL | (c->direction == FDX_IN ? kFileIn : kFileOut));
    // Starts with the present chunk size, so leaving the argument out keeps it.
    std::int64_t chunk = c->chunkSize;
    VIEWS_OptionalNumber(kChunkPrompt, 1, FDX_MAX_MESSAGE, &chunk);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    c->chunkSize = static_cast<int>(chunk);
    // The old file or pipe is closed before the new one is opened; if that open fails, the channel
    // is left without redirection.
    FDX_CloseRedirection(*c);
    if (*name) {
        const bool in = c->direction == FDX_IN;
        if (pipe) {
            const int h = FILE_PipeOpen(name, in ? FILE_FLAG_READ : FILE_FLAG_WRITE);
            if (h < 0) CBF_RaiseError(FILE_LastErrorKey());
            c->pipe = h;
        } else {
            // An InChannel's file is opened for reading alone, while an OutChannel's may be
            // created. FILE_RAISE_MASK is passed here, where the pipe branch tests the handle
            // itself.
            c->file = FILE_Open(name, in ? FILE_FLAG_READ | FILE_RAISE_MASK
                                         : FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_OPEN_ALWAYS |
                                               FILE_RAISE_MASK);
        }
        c->redirectName = name;
    }
    FDX_EnsureIdlePoll();
    return 1;
}

int CloseCommand(CommandValue) {
    FdxChannel* c = ChannelArgument(true);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ForChannels(c, FDX_CloseRedirection);
    return 1;
}

// DISable passes 0 and ENable 1. State 0 also stops FDX_FileTransfer from reading more input for
// an InChannel.
int EnableCommand(CommandValue on) {
    FdxChannel* c = ChannelArgument(true);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ForChannels(c, [&](FdxChannel& x) {
        x.state = static_cast<int>(on);
        x.changed = 1;
    });
    return 1;
}

// Runs the same initialisation that FDX_AddChannel gives a new channel, for the named channel or
// for those in the table.
int InitCommand(CommandValue) {
    FdxChannel* c = ChannelArgument(true);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ForChannels(c, FDX_InitChannel);
    return 1;
}

int SetProtocol(CommandValue word) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FDX_Settings().protocol = static_cast<std::uint32_t>(word);
    // The stop PC belongs to BufferC, so choosing another protocol clears one set earlier.
    // Channels already open keep their own copy.
    FDX_Settings().stopPc = 0;
    return 1;
}

int SetProtocolBufferC(CommandValue word) {
    // Without an argument the stop PC becomes 0, not the value set before.
    std::int64_t pc = 0;
    VIEWS_OptionalNumber(kPcPrompt, 0, 0xFFFFFFFFll, &pc);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FDX_Settings().protocol = static_cast<std::uint32_t>(word);
    FDX_Settings().stopPc = static_cast<std::uint32_t>(pc);
    return 1;
}

// The debug communication channel is not reachable in this system: its keywords are refused.
int DisabledProtocol(CommandValue) { CBF_RaiseError("##cbf_invcomm"); }

const CommandEntry kProtocols[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "BE", "BUFFERE", " BufferE ", FDX_BUFFERE, SetProtocol, "emu:fdx.p.bufferE"},
    {CMD_KEYWORD, "BC", "BUFFERC", " BufferC ", FDX_BUFFERC, SetProtocolBufferC, "emu:fdx.p.bufferC"},
    {CMD_KEYWORD, "BS", "BUFFERS", " BufferS ", FDX_BUFFERS, SetProtocol, "emu:fdx.p.bufferS"},
    {CMD_KEYWORD | CMD_DISABLED, "DCC", nullptr, "   DCC   ", 0x444E, DisabledProtocol, "emu:fdx.p.dcc"},
    {CMD_KEYWORD | CMD_DISABLED, "DCC3B", nullptr, "  DCC3B  ", 0x844E, DisabledProtocol, "emu:fdx.p.dcc3b"},
    {CMD_KEYWORD | CMD_DISABLED, "DCC4D", nullptr, "  DCC4D  ", 0x144E, DisabledProtocol, "emu:fdx.p.dcc4d"},
    kEnd,
};

int ProtocolCommand(CommandValue) {
    CBF_SkipBlanks();
    // Without a keyword nothing changes, and the command serves to show the settings, which
    // GroupCommand prints.
    if (!CBF_TryKeyword(kProtocols)) {
        CBF_EndOfArguments();
        return 1;
    }
    const CommandEntry* k = CBF_LastKeyword();
    // The keyword's own handler reads what is left of the line, such as the PC of BufferC, and
    // checks for its end.
    return k->handler(k->value);
}

int RateCommand(CommandValue) {
    FdxSettings& s = FDX_Settings();
    // The two pointers lead straight into the settings, so a new rate or queue size holds for
    // channels added later and not for open ones.
    return VIEWS_RateCommand(kRatePrompt, kBufferPrompt, &s.rate, &s.queueSize) ? 1 : 0;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FDX_Reset();
    return 1;
}

// FILE and PIPE share one handler, as do DISable and ENable, and the value in the row tells them
// apart; a changed value changes what the command does.
CommandEntry kFdxTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "STATE", "  state  ", FDX_OUT, OpenChannel, "emu:fdx.state"},
    {CMD_SUBCOMMAND, "OC", "OUTCHANNEL", "OutChannel", FDX_OUT, OpenChannel, "emu:fdx.oc"},
    {CMD_SUBCOMMAND, "IC", "INCHANNEL", "InChannel", FDX_IN, OpenChannel, "emu:fdx.ic"},
    {CMD_SUBCOMMAND, "O", "OUT", "   Out   ", 0, OutCommand, "emu:fdx.o"},
    {CMD_SUBCOMMAND, "FILE", nullptr, "  READ   ", 0, FileCommand, "emu:fdx.file"},
    {CMD_SUBCOMMAND, "PIPE", nullptr, "  PIPE   ", 1, FileCommand, "emu:fdx.pipe"},
    {CMD_SUBCOMMAND, "CLOSE", nullptr, "  CLOSE  ", 0, CloseCommand, "emu:fdx.close"},
    {CMD_SUBCOMMAND, "P", "PROTOCOL", "Protocol ", 0, ProtocolCommand, "emu:fdx.p"},
    {CMD_SUBCOMMAND, "R", "RATE", "  Rate   ", 0, RateCommand, "emu:fdx.r"},
    {CMD_SUBCOMMAND, "DIS", "DISABLE", " DISable ", 0, EnableCommand, "emu:fdx.dis"},
    {CMD_SUBCOMMAND, "EN", "ENABLE", " ENable  ", 1, EnableCommand, "emu:fdx.en"},
    {CMD_SUBCOMMAND, "I", "INIT", "  Init   ", 0, InitCommand, "emu:fdx.i"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:fdx.res"},
    kEnd,
};

int GroupCommand(CommandValue) {
    PrintSettings();
    const int r = CBF_DispatchGroup(CBF_TableValue(kFdxTable));
    // Printed a second time to show what the command changed. An error raised by the command skips
    // this line.
    PrintSettings();
    return r;
}

CommandEntry kCommands[] = {
    {CMD_GROUP, "FDX", nullptr, "   FDX   ", 0, GroupCommand, "emu:fdx"},
    kEnd,
};

}  // namespace

void FDX_InString(void* r, void* const* a) {
    char* out = static_cast<char*>(r);
    // The result is an empty string from the start, so the early returns below need not set it.
    out[0] = 0;
    // Taking a message removes it from the queue, so a pass that only checks the expression must
    // not get that far.
    if (!CBF_ExecuteMode()) return;
    ParAddress p;
    std::memcpy(&p, a[0], sizeof p);
    FdxChannel* c = FDX_FindChannel(static_cast<std::uint32_t>(p.address));
    if (!c || c->direction != FDX_OUT || c->file || c->pipe >= 0) return;
    // Waits for the target only if no message is queued yet.
    if (c->queuedMessages == 0) FDX_Poll(c, kInStringWait);
    std::uint8_t message[kInStringMax];
    const int n = FDX_QueueTake(*c, message, kInStringMax);
    if (n > 0) {
        std::memcpy(out, message, static_cast<std::size_t>(n));
        // A message of 256 bytes needs 257 in the result. A zero byte inside the message ends the
        // string early for the reader.
        out[n] = 0;
        c->changed = 1;
    }
}

CommandEntry* FDX_CommandTable() { return kCommands; }

// A system with SK_RING uses mode 1 for both protocol families. Elsewhere DCC gets mode 2 and the
// buffer protocols mode 0, the one in which FDX_AddChannel may turn on the state word.
int FDX_ModeFor(std::uint32_t protocol) {
    const bool ring = (LINK_SystemKind() & SK_RING) != 0;
    if (protocol & FDX_P_DCC) return ring ? 1 : 2;
    return ring ? 1 : 0;
}

// Compares the complete protocol word, not single flags, so a value outside the list prints as
// SPECIAL. Only BufferC shows its PC: 0x8000 gives "BUFFERC(PC=0x8000)".
void FDX_FormatProtocol(char* out, std::size_t size, std::uint32_t protocol, std::uint32_t stopPc) {
    switch (protocol) {
    case FDX_BUFFERE: std::snprintf(out, size, "BUFFERE"); break;
    case FDX_BUFFERC: std::snprintf(out, size, "BUFFERC(PC=0x%X)", stopPc); break;
    case FDX_BUFFERS: std::snprintf(out, size, "BUFFERS"); break;
    case 0x444E: std::snprintf(out, size, "DCC"); break;
    case 0x844E: std::snprintf(out, size, "DCC3"); break;
    case 0x144E: std::snprintf(out, size, "DCC4D"); break;
    default: std::snprintf(out, size, "SPECIAL"); break;
    }
}
