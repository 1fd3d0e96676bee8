#include "debug/synch.h"

#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/store.h"
#include "core/driver.h"
#include "core/cmdend.h"
#include "core/services.h"
#include "core/timing.h"
#include "win/form_builder.h"
#include "debug/go.h"
#include "debug/remote_service.h"
#include "debug/system.h"
#include "link/drivers/netassist.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/services.h"
#include "win/msgline.h"

namespace {

constexpr std::uint8_t kClass = EMU_REMOTE_SERVICE, kSynch = EMU_REMOTE_SYNCH;
// The link's InterCom target: IPv4 address, u16 sub-port (the sender's instance above its low
// four bits), u16 port.
constexpr int kTargetSize = 8;
constexpr std::uint16_t kSubPortMask = 0x0F;
constexpr std::uint8_t kMaster = 'M', kAnswer = 'A', kC = 'C';
constexpr int kNotice = 4, kLongAnswer = 8;
constexpr std::size_t kMostPeers = 10;
constexpr std::uint32_t kWatchdogWaitMs = 2000, kLongWaitMs = 1000000;

struct Peer {
    SynchAddress address;
    bool answered = false;
};

struct SynchState {
    SynchSettings s;
    std::vector<Peer> peers;
    int answersPending = 0, startPending = 0, slaveWait = 0;
    bool answerOwed = false;
    std::uint8_t answer[kLongAnswer] = {};
    int answerLength = 0;
    SynchAddress answerTo;
};
SynchState g_sy;

// The link's InterCom: a name as "node:port[.subport]", packets to the target's bytes, and the
// main loop's service of what arrived (which hands SYnch packets to EMU_SynchReceive).
void ToTarget(const SynchAddress& a, std::uint8_t* target) {
    for (int k = 0; k < 4; ++k) target[k] = static_cast<std::uint8_t>(a.ip >> (24 - 8 * k));
    HOST_PutU16(target + 4, a.subPort);
    HOST_PutU16(target + 6, a.port);
}
int ResolveName(const char* name, SynchAddress* address) {
    std::uint8_t target[kTargetSize] = {};
    if (!LINK_InterComResolve(name, target)) return 0;
    *address = EMU_SynchAddressOf(target);
    return 1;
}
void SendTo(const SynchAddress& to, const std::uint8_t* data, int length) {
    std::uint8_t target[kTargetSize] = {};
    ToTarget(to, target);
    HOST_Link().interComSend(data, length, target);
}
// Datagrams become InterCom events only in the host's answer to a display poll: without the poll a
// wait would serve the queue as it was and never see a peer's answer. The peers' packets are
// served ahead of any input queued behind the command that waits.
void ServeArrived() {
    HOST_Display().displayPoll();
    HOST_Loop().serveInterComAhead();
}
constexpr SynchInterCom kLinkInterCom{ResolveName, SendTo, ServeArrived};
SynchInterCom g_intercom = kLinkInterCom;

void ToPeers(std::uint8_t letter) {
    const std::uint8_t packet[kNotice] = {kClass, kSynch, kMaster, letter};
    for (Peer& p : g_sy.peers) {
        p.answered = false;
        g_intercom.send(p.address, packet, kNotice);
    }
}

bool AllAnswered() {
    for (const Peer& p : g_sy.peers)
        if (!p.answered) return false;
    return true;
}

// The peer an answer from the source belongs to: the same address and port, and the same
// sub-port unless the peer was named without one (a sender's word carries its instance above).
Peer* PeerOf(const SynchAddress& source) {
    for (Peer& p : g_sy.peers)
        if (p.address.ip == source.ip && p.address.port == source.port &&
            (p.address.subPort == 0 || p.address.subPort == (source.subPort & kSubPortMask)))
            return &p;
    return nullptr;
}

// Waits (InterCom packets only) until the word is 0; false on the time-out.
bool WaitForClear(const int& word) {
    const std::uint32_t limit = LINK_Watchdog() ? kWatchdogWaitMs : kLongWaitMs;
    const std::uint32_t start = HOST_GetTickCount();
    for (;;) {
        g_intercom.poll();
        if (word == 0) return true;
        if (HOST_GetTickCount() - start >= limit) return false;
        HOST_Sleep(0);
    }
}

[[noreturn]] void TimedOut(int error) {
    EMU_SetError(error);
    EMU_RaiseError();
    CBF_StopQuietly();
}

// ---- Commands ------------------------------------------------------------------------------------

int Switch(CommandValue);
#define SY(field) reinterpret_cast<CommandValue>(&g_sy.s.field)
constexpr std::uint32_t C = CMD_SUBCOMMAND;
int StateCommand(CommandValue);
int ConnectCommand(CommandValue);
int OnOffCommand(CommandValue);
int ResetCommand(CommandValue);
const CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "STATE", "  state  ", 0, StateCommand, "emu:sy."},
    {C, "MG", "MASTERGO", "MasterGo ", SY(masterGo), Switch, "emu:sy.mg"},
    {C, "MB", "MASTERBRK", "MasterBrk", SY(masterBrk), Switch, "emu:sy.mb"},
    {C, "MS", "MASTERSTEP", "MasterStep", SY(masterStep), Switch, "emu:sy.ms"},
    {C, "SG", "SLAVEGO", " SlaveGo ", SY(slaveGo), Switch, "emu:sy.sg"},
    {C, "SB", "SLAVEBRK", " SlaveBrk", SY(slaveBrk), Switch, "emu:sy.sb"},
    {C, "SS", "SLAVESTEP", " SlaveStep", SY(slaveStep), Switch, "emu:sy.ss"},
    {C, "C", "CONNECT", " Connect ", 0, ConnectCommand, "emu:sy.c"},
    {C, "ON", nullptr, "   ON    ", 1, OnOffCommand, "emu:sy.on"},
    {C, "OFF", nullptr, "   OFF   ", 0, OnOffCommand, "emu:sy.off"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:sy.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef SY

void PrintSwitches() {
    // Only the six switch records carry a byte's address.
    static std::vector<CommandEntry> switches;
    if (switches.empty()) {
        switches.assign(kTable + 2, kTable + 8);
        switches.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    }
    WIN_PrintOptionsList("synch: ", switches.data());
}

int Switch(CommandValue value) {
    PrintSwitches();
    CBF_ReadLastOnOff(reinterpret_cast<std::uint8_t*>(value));
    EMU_SynchApply();
    PrintSwitches();
    return 1;
}

// ---- The window ------------------------------------------------------------------------------

// The peers' addresses as typed, each followed by a blank, while connected.
int ConnectText(const FormField*, char* buffer, std::uint8_t* state) {
    std::string text;
    if (g_sy.s.synchConnected)
        for (const Peer& p : g_sy.peers) text += p.address.text + " ";
    return WIN_FormFieldText(buffer, state, text);
}

std::vector<FormField> g_form;

FormField* SynchForm() {
    g_form.clear();
    SynchSettings& s = g_sy.s;
    FormBuilder f{g_form};
    f.OffOnReset(0, 11, "   synch", "SY.OFF", "SY.ON", "SY.RES", &s.synchOn);
    f.Frame(13, 0, 24, 4, "   master");
    f.Check(14, 1, "MasterGo ", "SY.MG", &s.masterGo);
    f.Check(14, 2, "MasterBrk", "SY.MB", &s.masterBrk);
    f.Check(14, 3, "MasterStep", "SY.MS", &s.masterStep);
    f.Frame(26, 0, 37, 4, "   slave");
    f.Check(27, 1, " SlaveGo ", "SY.SG", &s.slaveGo);
    f.Check(27, 2, " SlaveBrk", "SY.SB", &s.slaveBrk);
    f.Check(27, 3, "SlaveStep", "SY.SS", &s.slaveStep);
    f.Frame(0, 5, 37, 7, "      Connect");
    f.Text(1, 6, 36, "SY.C ", ConnectText, 0);
    return f.Done();
}

int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) WIN_OpenFormWindow(SynchForm(), "SYnch", -1, nullptr);
    return 1;
}

const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int ConnectCommand(CommandValue) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kMostPeers; ++i) {
        char word[81] = {};
        CBF_ReadWordArg(80, kNamePrompt, word);
        if (!word[0]) break;
        names.push_back(word);
    }
    CBF_EndOfArguments();
    g_sy.peers.clear();
    // A failed connection leaves no peers to wait for: every go would wait for answers that
    // cannot come.
    g_sy.s.synchConnected = 0;
    if (names.empty()) return 1;
    std::vector<Peer> peers(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!g_intercom.resolve(names[i].c_str(), &peers[i].address)) CBF_RaiseError("#win_icnnf");
        peers[i].address.text = names[i];
    }
    g_sy.peers = std::move(peers);
    g_sy.s.synchConnected = 1;
    g_sy.s.synchOn = 1;
    EMU_SynchApply();
    return 1;
}

int OnOffCommand(CommandValue on) {
    CBF_EndOfArguments();
    g_sy.s.synchOn = static_cast<std::uint8_t>(on);
    EMU_SynchApply();
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_SynchReset();
    EMU_SynchApply();
    return 1;
}

bool Ready() { return EMU_State().systemState >= 5; }

}  // namespace

SynchInterCom& EMU_SynchInterCom() { return g_intercom; }
void EMU_ResetSynchInterCom() { g_intercom = kLinkInterCom; }
SynchAddress EMU_SynchAddressOf(const std::uint8_t* target) {
    SynchAddress a;
    a.ip = static_cast<std::uint32_t>(target[0]) << 24 | static_cast<std::uint32_t>(target[1]) << 16 |
           static_cast<std::uint32_t>(target[2]) << 8 | target[3];
    a.subPort = HOST_GetU16(target + 4);
    a.port = HOST_GetU16(target + 6);
    return a;
}
const SynchSettings& EMU_Synch() { return g_sy.s; }

int EMU_SynchGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kTable)); }

int EMU_SynchNotify(char letter) {
    const SynchSettings& s = g_sy.s;
    if (!s.synchOn || !s.synchConnected) return 0;
    if ((letter == 'G' || letter == 'g') && !s.masterGo) return 0;
    if (letter == 'B' && !s.masterBrk) return 0;
    if ((letter == 'T' || letter == 't') && !s.masterStep) return 0;
    if (letter == 'G' || letter == 'T' || letter == 'g' || letter == 't') g_sy.answersPending = 1;
    ToPeers(static_cast<std::uint8_t>(letter));
    return 1;
}

void EMU_SynchGo(RunRequest request) {
    g_sy.startPending = 0;
    if (!(request & RUN_SYNCHED)) return;
    g_sy.startPending = 1;
    if (request & RUN_SYNCH_SLAVE) {
        g_sy.slaveWait = 1;
        EMU_SynchSendAnswer(0);
        if (!WaitForClear(g_sy.slaveWait)) TimedOut(EMU_ERR_SYNCTO);
        return;
    }
    if (!WaitForClear(g_sy.answersPending)) TimedOut(EMU_ERR_SYNCTO);
    ToPeers('X');
}

void EMU_SynchWaitStart() {
    if (g_sy.startPending != 1) return;
    EMU_SynchSendAnswer(0);
    if (!WaitForClear(g_sy.startPending)) TimedOut(EMU_ERR_RUN);
}

void EMU_SynchMasterStart() {
    g_sy.startPending = 0;
    ToPeers('A');
}

void EMU_SynchSendAnswer(int cut) {
    if (!g_sy.answerOwed) return;
    if (cut) g_sy.answerLength = kLongAnswer;
    g_sy.answerOwed = false;
    g_intercom.send(g_sy.answerTo, g_sy.answer, g_sy.answerLength);
}

void EMU_SynchReceive(const std::uint8_t* p, int length, const SynchAddress& source) {
    if (length < kNotice || p[0] != kClass || p[1] != kSynch) return;
    const std::uint8_t kind = p[2], letter = p[3];
    if (kind == kC) return;
    if (kind == kMaster && length == kNotice) {
        // With a peer list only the peers are masters.
        if (g_sy.s.synchConnected && !PeerOf(source)) return;
        if (letter == 'A') {
            g_sy.startPending = 0;
            return;
        }
        if (std::string("FGgBTtX").find(static_cast<char>(letter)) == std::string::npos) return;
        const std::uint8_t answer[kLongAnswer] = {kClass, kSynch, kAnswer, letter, 0, 0, 0, 0};
        std::copy(answer, answer + kLongAnswer, g_sy.answer);
        g_sy.answerLength = kNotice;
        g_sy.answerTo = source;
        g_sy.answerOwed = true;
        const SynchSettings& s = g_sy.s;
        const EmulatorState& st = EMU_State();
        if (s.synchOn) {
            if ((letter == 'G' || letter == 'g') && s.slaveGo && st.runState == 0 && Ready()) {
                EMU_StartTarget(EMU_RunRequest(RunKind::Go, RUN_SYNCH_SLAVE | RUN_SYNCHED));
            } else if ((letter == 'T' || letter == 't') && s.slaveStep && st.runState == 0 && Ready()) {
                EMU_StepCore(EMU_RunRequest(RunKind::Step, RUN_SYNCH_SLAVE | RUN_SYNCHED));
            } else if (letter == 'B' && s.slaveBrk && st.runState == 1 && Ready()) {
                EMU_Break();
            } else if (letter == 'X') {
                g_sy.slaveWait = 0;
                g_sy.answerLength = kLongAnswer;
            }
        }
        EMU_SynchSendAnswer(0);
        return;
    }
    if (kind != kAnswer) return;
    Peer* peer = PeerOf(source);
    if (letter == 'G' || letter == 'g' || letter == 'T' || letter == 't') {
        if (peer) peer->answered = true;
        if (AllAnswered()) g_sy.answersPending = 0;
    } else if (letter == 'X' && length >= kLongAnswer) {
        if (peer) peer->answered = true;
        if (AllAnswered()) EMU_SynchMasterStart();
    }
}

void EMU_SynchReset() {
    SynchSettings& s = g_sy.s;
    s.synchOn = s.masterGo = s.masterBrk = s.slaveGo = s.slaveBrk = s.synchConnected = 0;
}

void EMU_SynchApply() {
    SynchSettings& s = g_sy.s;
    s.goOut = s.synchOn ? s.masterGo : 0;
    s.breakOut = s.synchOn ? s.masterBrk : 0;
    s.goIn = s.synchOn ? s.slaveGo : 0;
    s.breakIn = s.synchOn ? s.slaveBrk : 0;
    LINK_SendInterfaceOptions();
    EMU_ApplySystemSettings();
}

int EMU_StoreSynch(std::intptr_t) {
    const SynchSettings& s = g_sy.s;
    COM_StoreOnOff("SYNCH.MASTERGO", s.masterGo);
    COM_StoreOnOff("SYNCH.MASTERBRK", s.masterBrk);
    COM_StoreOnOff("SYNCH.MASTERSTEP", s.masterStep);
    COM_StoreOnOff("SYNCH.SLAVEGO", s.slaveGo);
    COM_StoreOnOff("SYNCH.SLAVEBRK", s.slaveBrk);
    COM_StoreOnOff("SYNCH.SLAVESTEP", s.slaveStep);
    std::string connect = "SYNCH.CONNECT";
    if (s.synchConnected)
        for (const Peer& p : g_sy.peers) connect += " " + p.address.text;
    COM_StoreLine(connect.c_str());
    COM_StoreLine(s.synchOn ? "SYNCH.ON" : "SYNCH.OFF");
    COM_StoreBlankLine();
    return 1;
}

void EMU_ResetSynchForTests() { g_sy = SynchState{}; }
