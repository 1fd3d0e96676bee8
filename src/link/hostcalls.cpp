#include "link/hostcalls.h"

#include <cstring>

#include "core/hostcalls.h"
#include "core/timing.h"
#include "link/adapter.h"
#include "link/backend.h"
#include "link/boot.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/services.h"

namespace {

struct HostCallState {
    int holdMark = 0;
    int headMessages = 0;   // JTAG messages to the analyzer head, for the display refresh
};
HostCallState g_hc;

void AbsentIntegRead(std::uint32_t, std::uint8_t* destination, std::uint32_t length) {
    std::memset(destination, LINK_NO_ANSWER_BYTE, length);
}
void AbsentIntegWrite(std::uint32_t, const std::uint8_t*, std::uint32_t) {}
int AbsentTraceTransfer(int, std::uint32_t, std::uint32_t, std::uint8_t*) { return 0; }
std::int32_t NoTraceModule() { return -1; }
void Nothing() {}
int AbsentHeadJtag(LinkMessage*, std::uint32_t, int) { return 0; }
int NoTerminals() { return 0; }

const LinkUnitHooks kAbsentUnits = {
    AbsentIntegRead, AbsentIntegWrite, AbsentTraceTransfer, NoTraceModule, Nothing, Nothing, Nothing, AbsentHeadJtag,
    NoTerminals,
};
LinkUnitHooks g_units = kAbsentUnits;

std::uint32_t Clamp(std::uint32_t length) { return length > LINK_DATA_SIZE ? LINK_DATA_SIZE : length; }

// A module message in m: command, address, access, length and the width word; the data follow.
// A message taken for LINK_Transmit keeps its slot bytes (0-7).
LinkMessage* ModuleMessage(LinkMessage* m, int command, std::uint32_t address, std::uint32_t access,
                           std::uint32_t length, std::uint32_t width) {
    std::memset(m->bytes + (LINK_IsStaticMessage(m) ? 0 : LM_COMMAND), 0,
                LINK_HEADER_SIZE - (LINK_IsStaticMessage(m) ? 0 : LM_COMMAND));
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_ACCESS, access);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_WIDTH, width);
    return m;
}

// The answer of a read: the message's bytes when it succeeded. A failed message still holds what an
// earlier one carried, which must not pass for the bus's data.
int TakeAnswer(int status, LinkMessage* m, std::uint8_t* destination, std::uint32_t length) {
    if (status == 1) std::memcpy(destination, m->data(), length);
    else std::memset(destination, LINK_NO_ANSWER_BYTE, length);
    return status;
}

// Sends asynchronously and collects the answer; a failure shows the error.
int TransmitAndComplete(LinkMessage* m, std::uint32_t send, int parameterLength) {
    int status = LINK_TransmitAsync(m, LINK_Lengths(send, 0), parameterLength);
    if (status == 0) {
        status = LINK_Complete(m);
    } else {
        // Answered at once: nothing is left to collect, and the ring slot is free again.
        m->bytes[LM_COMMAND] = 0;
        m->bytes[LM_FLAGS] &= static_cast<std::uint8_t>(~LM_FLAG_ASYNC);
    }
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
    }
    return status;
}

int ModuleReadWidth(std::uint32_t address, std::uint32_t access, std::uint8_t* destination, std::uint32_t length,
                    std::uint32_t width) {
    length = Clamp(length);
    LinkMessage* m = ModuleMessage(LINK_GetMessage(), LINK_CMD_MODULE_ACCESS, address, access, length, width);
    return TakeAnswer(TransmitAndComplete(m, 32, 32), m, destination, length);
}

int HeadHold(std::uint32_t value, std::uint32_t stage, std::uint8_t*, std::uint32_t, std::uint32_t) {
    if (static_cast<std::int32_t>(stage) == -1) {
        if (value != 0) {
            HOST_ShowBusyMessage(-1, "Reprogramming analyzer head...");
            if (g_units.traceModuleAddress() != -1) g_units.anaStartHeadReprogram();
            else if (LINK_SystemKind() & 0x8000) g_units.anaStartHeadReprogramCfg();
        } else {
            g_units.anaConfigureTrace();
        }
        return 1;
    }
    if (!LINK_IsRingKind()) return 1;
    g_hc.holdMark = static_cast<int>(value);
    if (value != 0) LINK_ResetControllerOnly();
    else LINK_BootController(0, 0);
    return 1;
}

int ControllerRead(std::uint32_t address, std::uint32_t, std::uint8_t* destination, std::uint32_t length,
                   std::uint32_t) {
    LINK_ReadControllerMemory(address, destination, length);
    return 1;
}

int ControllerWrite(std::uint32_t address, std::uint32_t, std::uint8_t* data, std::uint32_t length, std::uint32_t) {
    LINK_WriteControllerMemory(address, data, length);
    return 1;
}

int ControllerCommand3(std::uint32_t address, std::uint32_t access, std::uint8_t*, std::uint32_t length,
                       std::uint32_t width) {
    if (!(LINK_SystemKind() & SK_CONTROLLER_KINDS)) return -1;
    LinkMessage* m = ModuleMessage(LINK_GetMessage(), LINK_CMD_CONTROLLER_MEMORY, address, access, length, width);
    return LINK_TransmitAsync(m, LINK_Lengths(32, 0), 32);
}

int TraceRead(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    return g_units.anaTransferTraceMemory(0, address, length, buffer);
}

int TraceWrite(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    return g_units.anaTransferTraceMemory(1, address, length, buffer);
}

int BootRead(std::uint32_t address, std::uint32_t space, std::uint8_t* destination, std::uint32_t length,
             std::uint32_t) {
    length = Clamp(length);
    LinkMessage* m = ModuleMessage(LINK_GetStaticMessage(), LINK_CMD_BOOT_READ, address, space + 48, length, 0);
    return TakeAnswer(LINK_SendControllerMessage(m, 32), m, destination, length);
}

int BootWrite(std::uint32_t address, std::uint32_t space, std::uint8_t* data, std::uint32_t length, std::uint32_t) {
    length = Clamp(length);
    LinkMessage* m = ModuleMessage(LINK_GetStaticMessage(), LINK_CMD_BOOT_WRITE, address, space + 32, length, 0);
    std::memcpy(m->data(), data, length);
    return LINK_SendControllerMessage(m, LINK_HEADER_SIZE + length);
}

int ModuleWrite(std::uint32_t address, std::uint32_t access, std::uint8_t* data, std::uint32_t length,
                std::uint32_t) {
    length = Clamp(length);
    LinkMessage* m = ModuleMessage(LINK_GetStaticMessage(), LINK_CMD_MODULE_ACCESS, address, access, length, 0);
    std::memcpy(m->data(), data, length);
    return LINK_SendAdapterMessageTo(m, LINK_HEADER_SIZE + length, LINK_ModuleAddressOf(address));
}

int ModuleWriteWidth(std::uint32_t address, std::uint32_t access, std::uint8_t* data, std::uint32_t length,
                     std::uint32_t width) {
    length = Clamp(length);
    LinkMessage* m = ModuleMessage(LINK_GetMessage(), LINK_CMD_MODULE_WRITE, address, access, length, width);
    m->bytes[LM_SUBCODE] = 0;
    std::memcpy(m->data(), data, length);
    return TransmitAndComplete(m, LINK_HEADER_SIZE + length, 32);
}

int ModuleRead(std::uint32_t address, std::uint32_t access, std::uint8_t* destination, std::uint32_t length,
               std::uint32_t) {
    length = Clamp(length);
    LinkMessage* m = ModuleMessage(LINK_GetStaticMessage(), LINK_CMD_MODULE_READ, address, access, length, 0);
    return TakeAnswer(LINK_SendAdapterMessageTo(m, 32, LINK_ModuleAddressOf(address)), m, destination, length);
}

int JtagExchange(std::uint32_t address, std::uint32_t access, std::uint8_t* data, std::uint32_t length,
                 std::uint32_t answerWanted) {
    length = Clamp(length);
    const int command = answerWanted ? LINK_CMD_JTAG_ANSWER : LINK_CMD_JTAG;
    LinkMessage* m = ModuleMessage(LINK_GetStaticMessage(), command, address, access, length, 0);
    // A batch without data (the access's begin or end) carries no buffer.
    if (length) std::memcpy(m->data(), data, length);
    int status = 1;
    if (address == 0xFFFFFFFFu) {
        if (++g_hc.headMessages % 16 == 0) HOST_RefreshDisplay();
        if (g_units.traceModuleAddress() != -1)
            status = LINK_SendTraceMessage(m, LINK_HEADER_SIZE + length);
        else if (LINK_SystemKind() & 0x8000)
            status = g_units.anaSendHeadJtagData(m, length, answerWanted != 0);
        else
            return status;   // nowhere to send it
    } else {
        status = LINK_SendControllerMessage(m, LINK_HEADER_SIZE + length);
    }
    if (answerWanted && length) std::memcpy(data, m->data(), length);
    return status;
}

}  // namespace

// Every command line of the debugger installs them again: the table is built once.
void LINK_InstallHostCallbacks() {
    static const struct {
        int slot;
        HostCallback procedure;
    } kSlots[] = {
        {HCB_MODULE_READ_WIDTH, ModuleReadWidth}, {HCB_HEAD_HOLD, HeadHold},
        {HCB_CONTROLLER_READ, ControllerRead},    {HCB_CONTROLLER_COMMAND3, ControllerCommand3},
        {HCB_TRACE_READ, TraceRead},              {HCB_TRACE_WRITE, TraceWrite},
        {HCB_BOOT_READ, BootRead},                {HCB_MODULE_WRITE, ModuleWrite},
        {HCB_MODULE_WRITE_WIDTH, ModuleWriteWidth}, {HCB_MODULE_READ, ModuleRead},
        {HCB_JTAG_EXCHANGE, JtagExchange},        {HCB_CONTROLLER_WRITE, ControllerWrite},
        {HCB_BOOT_WRITE, BootWrite},
    };
    for (const auto& s : kSlots) HOST_SetHostCallback(s.slot, s.procedure);
}

LinkUnitHooks& LINK_UnitHooks() { return g_units; }
void LINK_ResetUnitHooks() { g_units = kAbsentUnits; }

int LINK_SendTraceMessage(LinkMessage* m, std::uint32_t lengths) {
    const std::int32_t address = g_units.traceModuleAddress();
    if (address == -1) {
        m->bytes[LM_STATUS] = 255;
        return 255;
    }
    LINK_AdapterRequest(ADAPTER_REQ_TRACE, m, lengths, address);
    return m->bytes[LM_STATUS];
}

int LINK_HeadHoldMark() { return g_hc.holdMark; }
void LINK_ResetHostCallbacksForTests() { g_hc = HostCallState{}; }
