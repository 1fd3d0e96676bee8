// Dispatch of one input event, and the serving of remote-client and InterCom requests.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/general.h"
#include "app/mainloop.h"
#include "app/mainloop_internal.h"
#include "core/module.h"
#include "core/services.h"
#include "script/vlq.h"
#include "commands/intercom/intercom.h"
#include "commands/print/prt_job.h"
#include "win/menu.h"
#include "win/window_system.h"
#include "core/timing.h"


namespace {

struct RemoteState {
    std::uint32_t idleDeadline = 0;
    volatile std::uint32_t answerPending = 0;
    int tag = -1;
    bool guiAwaitingAck = false;
    HostRemoteHandler requestHandler = nullptr;      // kind 0x74
    HostInterComHandler handlers[16] = {};           // InterCom, by instance (0: default)
};
RemoteState g_rem;

std::uint32_t Now() { return HOST_GetTickCount(); }
bool IsRemote(std::uint16_t code) { return code >= 0x7000 && code <= 0x7FFF; }
bool BeforeIdleDeadline() { return static_cast<std::int32_t>(Now() - g_rem.idleDeadline) < 0; }

// A command another instance sent is not a line of the script running here: while it runs, its
// failure neither stops that script nor starts its ON ERROR, and the sender still gets its answer.
struct OutsideTheScript {
    OutsideTheScript() { CBF_EnterOutsideScript(); }
    ~OutsideTheScript() { CBF_LeaveOutsideScript(); }
};

void Answer(int tag, int status, const std::uint8_t* data = nullptr, int length = 0) {
    HOST_Link().sendRemoteMessage(static_cast<std::uint16_t>(tag | status), data, length);
}

// The index of the first remote or InterCom event in the queue, or -1.
int FindRemote() {
    for (int i = 0; i < WIN_QueueLength(); i += HOST_EventLength(i))
        if (IsRemote(WIN_PeekQueue(i))) return i;
    return -1;
}

void MoveRemoteAhead() {
    if (IsRemote(WIN_PeekQueue(0))) return;
    int i = FindRemote();
    if (i > 0) WIN_MoveToFront(i);
}

std::string Text(const std::uint8_t* p, int n) {
    std::string t;
    for (int i = 0; i < n && p[i]; ++i) t += static_cast<char>(p[i]);
    return t;
}

// Serves the current event (its code already taken from the queue).
void ServeOne() {
    std::uint16_t code = WIN_CurrentEvent();
    int kind = code >> 8;
    int n = code & 0xFF;
    std::uint16_t words[128] = {};
    WIN_TakeEventWords(words, (n + 1) / 2);
    std::uint8_t b[256] = {};
    for (int i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(words[i / 2] >> ((i & 1) * 8));
    int tag = n >= 2 ? b[1] << 8 : 0;
    int value = n >= 1 ? b[0] : 0;
    g_rem.tag = tag;
    std::string text = n > 2 ? Text(b + 2, n - 2) : std::string();
    switch (kind) {
        case 0x70:
            Answer(tag, 0);
            break;
        case 0x71:
            if (value) {
                Answer(tag, HOST_OfferEvent(value) ? 0 : 2);
            } else {
                g_rem.requestHandler = nullptr;
                Answer(tag, 0);
            }
            break;
        case 0x72:
        case 0x75:
            if (kind == 0x72 && value == 3) {
                std::uint8_t running = VLQ_ScriptRunning() ? 1 : 0;
                Answer(tag, 0, &running, 1);
            } else {
                HOST_RunRemoteAction(value, text.c_str());
                Answer(tag, 0);
            }
            break;
        case 0x73:
            WIN_ShowMessageText("remote PING received");
            Answer(tag, 0);
            break;
        case 0x74:
            if (g_rem.requestHandler)
                g_rem.requestHandler(b, n);
            else
                Answer(tag, 3);
            break;
        case 0x76: {
            std::string line = WIN_MessageLineText();
            std::string data = line;
            data += '\0';
            std::uint32_t state = WIN_StateWord();
            for (int i = 0; i < 4; ++i) data += static_cast<char>(state >> (8 * i));
            Answer(tag, 0, reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<int>(data.size()));
            break;
        }
        case 0x77:
            // The client whose events follow: its answers are numbered for it.
            HOST_SetRemoteClient(value);
            break;
        case 0x7E:
        case 0x7F: {
            // The addressing header leads: the sender's address, with 0x7E the addressed
            // sub-port and the sender's instance, and the sender's port; the request follows.
            // An InterCom request is no remote client's, so it has no tag to answer.
            g_rem.tag = -1;
            const int header = kind == 0x7E ? 8 : 6;
            if (n < header + 1) break;
            // An answer goes back to the sender's address and port, addressed to its instance.
            std::uint8_t replyInfo[8] = {};
            std::memcpy(replyInfo, b, 4);
            if (kind == 0x7E) {
                replyInfo[4] = static_cast<std::uint8_t>(b[5] & 0x0F);
                std::memcpy(replyInfo + 6, b + 6, 2);
            } else {
                std::memcpy(replyInfo + 6, b + 4, 2);
            }
            HOST_ServeInterComRequest(b + header, n - header, replyInfo, kind == 0x7E ? (b[4] & 0x0F) : 0);
            break;
        }
        default:
            break;
    }
    g_rem.tag = -1;
}

}  // namespace

int HOST_DispatchEvent() {
    std::uint16_t code = WIN_CurrentEvent();
    if (code == 0 || code == 0x6101) return 0;   // idle codes: the idle hook does nothing here
    WIN_ComputeMarkHighlight();
    if (IsRemote(code)) {
        g_rem.answerPending = 0;
        HOST_ServeRemoteEvent(1);
        if (g_rem.answerPending && HOST_WaitForClear(&g_rem.answerPending, 2000, 0))
            WIN_ShowMessageKey(2, "#win_ictimeout");
        return 1;
    }
    if (WIN_GuiMode() && WIN_DispatchGuiEvent(code)) return 1;
    if (!WIN_GuiMode() && WIN_DispatchCharEvent(code)) return 1;
    if (!WIN_GuiMode() && (code & 0x8000)) return 0;   // mouse codes nobody took
    if (MENU_HandleCommandEvent(code) || MENU_HandleFileHistoryEvent(code)) return 1;
    switch (code) {
        case 0x6102:
            return 0;
        case 0x2021: case 0x2012: case 0x2022: case 0x2013: case 0x2023: case 0x2036:
        case 0x2016: case 0x2026: case 0x22F1:
            return 1;   // marking handler: part of the window system
        case 0x2000:
            WIN_ClearScreen();
            WIN_RaiseError("#win_queueover");
        case 0x2211:
            PRT_StartHardCopy();
            return 1;
        case 0x2280:
            VLQ_SingleStep();
            return 1;
        case 0x5000:
            VLQ_Break();
            return 1;
        case 0x22F0:
            HOST_AbortProgram(0);
        default:
            break;
    }
    char name[16];
    std::snprintf(name, sizeof name, "KEY %04X", code);
    if (!VLQ_TriggerEvent(name)) {
        WIN_SetMessageParameter(name + 4);
        WIN_RaiseError("#win_illegalchar");
    }
    return 1;
}

void HOST_DispatchNextEvent() {
    HOST_WaitForMessages(0);
    WIN_GetInputEvent();
    HOST_DispatchEvent();
    HOST_WaitForMessages(0);
}

void HOST_DispatchQueuedEvents() {
    while (!WIN_QueueEmpty()) HOST_DispatchNextEvent();
}

std::uint32_t HOST_WaitForClear(volatile std::uint32_t* flag, std::uint32_t timeoutMs, int dispatchAll) {
    std::uint32_t deadline = Now() + timeoutMs;
    while (*flag && static_cast<std::int32_t>(Now() - deadline) < 0) {
        WIN_FlushDisplay();
        // Datagrams of other instances and clients arrive only in the display poll's reply.
        HOST_Display().displayPoll();
        if (dispatchAll) {
            while (!WIN_QueueEmpty() && *flag) {
                WIN_GetInputEvent();
                HOST_DispatchEvent();
            }
        } else {
            HOST_ServeInterComAhead();
        }
        if (*flag) HOST_Sleep(10);
    }
    return *flag;
}

int HOST_ServeInterComAhead() {
    MoveRemoteAhead();
    int served = 0;
    while (IsRemote(WIN_PeekQueue(0)) && !WIN_QueueEmpty()) {
        WIN_GetInputEvent();
        HOST_ServeRemoteEvent(0);
        served = 1;
    }
    return served;
}

int HOST_ServeInterComRequests() {
    if (BeforeIdleDeadline()) MoveRemoteAhead();
    int result = 0;
    while (!WIN_QueueEmpty()) {
        std::uint16_t head = WIN_PeekQueue(0);
        if (!IsRemote(head)) return head & 0xF000;
        WIN_GetInputEvent();
        HOST_ServeRemoteEvent(0);
        result = 1;
    }
    return result;
}

void HOST_ServeRemoteEvent(int inLoop) {
    for (;;) {
        ServeOne();
        std::uint16_t next = WIN_PeekQueue(0);
        if (WIN_QueueEmpty() || !IsRemote(next) || !(BeforeIdleDeadline() || g_rem.answerPending)) return;
        if (inLoop && !g_rem.answerPending) HOST_AbortCommandCleanup();
        WIN_GetInputEvent();
        HOST_DelayPoll();
    }
}

int HOST_RunRemoteAction(int kind, const char* text) {
    switch (kind) {
        case 0:
            VLQ_Break();
            return 1;
        case 1:
            HOST_ExitWithHooks(0);
        case 2:
            return CBF_ExecuteCommand(text);
        default:
            return 0;
    }
}

void HOST_SetRemoteHandler(HostInterComHandler handler) {
    ModuleDescriptor* dev = HOST_CurrentDevice();
    std::uint32_t inst = dev ? ~dev->instance : 0;
    if (inst >= 1 && inst <= 15) g_rem.handlers[inst] = handler;
    if (!g_rem.handlers[0]) g_rem.handlers[0] = handler;
}

void HOST_SetRemoteRequestHandler(HostRemoteHandler handler) { g_rem.requestHandler = handler; }

int HOST_ServeInterComRequest(const std::uint8_t* request, int length, const std::uint8_t* replyInfo,
                              int instance) {
    if (instance >= 1 && instance <= 15) {
        for (ModuleDescriptor* const* d = HOST_DeviceTable(); *d; ++d) {
            if (~(*d)->instance == static_cast<std::uint32_t>(instance)) {
                HOST_SetCurrentDevice(*d);
                CBF_UseModuleFunctions();
                break;
            }
        }
    }
    int kind = length > 0 ? request[0] : -1;
    std::string text = length > 1 ? Text(request + 1, length - 1) : std::string();
    switch (kind) {
        case COM_IC_PING: {
            WIN_ShowMessageText("InterCom PING received");
            // The answer is a kind of its own: a PING back would have two instances ping each
            // other for ever.
            const std::uint8_t answer = COM_IC_PING_ANSWER;
            HOST_Link().interComSend(&answer, 1, replyInfo);
            return 0;
        }
        case COM_IC_PING_ANSWER:
            COM_ShowPingResponse();
            return 0;
        case COM_IC_EXECUTE: {
            OutsideTheScript served;
            return CBF_ExecuteCommand(text.c_str());
        }
        case COM_IC_EVALUATE: {
            OutsideTheScript served;
            COM_ServeInterComEval(text.c_str(), replyInfo);
            return 0;
        }
        case COM_IC_EVAL_ANSWER:
            // Binary: the error flag and the value, zero bytes included.
            COM_TakeInterComEvalReply(request + 1, length - 1);
            return 0;
        default: {
            HostInterComHandler h = (instance >= 1 && instance <= 15 && g_rem.handlers[instance])
                                        ? g_rem.handlers[instance]
                                        : g_rem.handlers[0];
            return h ? h(request, length, replyInfo) : kind;
        }
    }
}

void HOST_SetIdleDeadline(std::uint32_t tick) { g_rem.idleDeadline = tick; }

void HOST_AnswerUnwoundRemoteRequest() {
    if (g_rem.tag < 0) return;
    Answer(g_rem.tag, 0xFF);
    g_rem.tag = -1;
}

void HOST_SetInterComAnswerPending(bool on) { g_rem.answerPending = on ? 1 : 0; }
bool HOST_GuiEventAwaitingAck() { return g_rem.guiAwaitingAck; }
void HOST_SetGuiEventAwaitingAck(bool on) { g_rem.guiAwaitingAck = on; }
int HOST_RemoteRequestTag() { return g_rem.tag; }

void HOST_ResetRemoteState() {
    g_rem.idleDeadline = 0;
    g_rem.answerPending = 0;
    g_rem.tag = -1;
    g_rem.guiAwaitingAck = false;
    g_rem.requestHandler = nullptr;
    for (auto& h : g_rem.handlers) h = nullptr;
}
