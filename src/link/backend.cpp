#include "link/backend.h"

#include <cstring>

#include "link/emu_state.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/options.h"
#include "link/adapter.h"
#include "link/backends/monitor.h"
#include "link/backends/dll.h"
#include "link/scan.h"
#include "win/msgline.h"

namespace {

struct BackEndState {
    std::uint32_t kind = 0;
    LinkBackEnd backEnd = LINK_LocalBackEnd;
    std::uint8_t channel = 255;
    int runtimeAccess = 0;
    int monitorTarget = 0;
};
BackEndState g_be;

std::uint8_t HighByte(std::int32_t address) { return static_cast<std::uint8_t>(address >> 8); }

// Copies between the image and the message, page by page. Reads create pages.
void LocalRead(LinkMessage* m, std::uint32_t address, std::uint32_t length) {
    std::uint8_t* out = m->data();
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    while (length > 0) {
        std::uint32_t n = 0;
        std::uint8_t* p = LINK_HostMemoryChunk(address, length, 1, &n);
        if (!p) {
            static const char kOom[] = "out of memory   ";
            n = length < 16 ? length : 16;
            std::uint32_t inPage = 0x10000 - (address & 0xFFFF);
            if (n > inPage) n = inPage;
            std::memcpy(out, kOom, n);
        } else {
            std::memcpy(out, p, n);
        }
        out += n;
        address += n;
        length -= n;
    }
}

void LocalWrite(const LinkMessage* m, std::uint32_t address, std::uint32_t length) {
    const std::uint8_t* in = m->data();
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    while (length > 0) {
        std::uint32_t n = 0;
        std::uint8_t* p = LINK_HostMemoryChunk(address, length, 1, &n);
        if (!p) n = length < 0x10000 - (address & 0xFFFF) ? length : 0x10000 - (address & 0xFFFF);
        else std::memcpy(p, in, n);
        in += n;
        address += n;
        length -= n;
    }
}

}  // namespace

void LINK_SelectBackEnd(std::uint32_t kind) {
    g_be.kind = kind;
    g_be.backEnd = LINK_LocalBackEnd;
    g_be.channel = 255;
    g_be.runtimeAccess = 0;
    g_be.monitorTarget = 0;
    const LinkScanResult& scan = LINK_ScanResult();
    if (kind & SK_SIMULATOR) {
        g_be.backEnd = ISS_MessageBackEnd;
        g_be.runtimeAccess = 1;
    } else if (kind & 0xD0200) {
    } else if (kind & 0x20000) {
        g_be.runtimeAccess = 1;
    } else if (kind & 0x4000) {
        g_be.runtimeAccess = 1;
    } else if (kind & SK_INTERFACE) {
        if (LINK_AdapterGeneration() == 2) g_be.channel = HighByte(scan.debugInterface);
    } else if (kind & (SK_CONTROLLER | SK_CONTROLLER37)) {
        g_be.backEnd = LINK_ControllerBackEnd;
        g_be.runtimeAccess = 1;
    } else if (kind & SK_VOTH) {
        g_be.backEnd = LINK_ControllerBackEnd;
    } else if (kind & SK_BUS_ONLY) {
        g_be.backEnd = LINK_NullBackEnd;
    } else if (kind & 0x800) {
    } else if (kind & SK_MONITOR) {
        g_be.backEnd = LINK_LinkIsDll() ? LINK_DllBackEnd : LINK_MonitorBackEnd;
        g_be.monitorTarget = 1;
    } else if (kind & (0x80 | 0x3000)) {
    } else {
        g_be.backEnd = LINK_SendModuleMessage;
        g_be.monitorTarget = 1;
        if (LINK_AdapterGeneration() == 2) g_be.channel = HighByte(LINK_EmulatorModuleAddress());
    }
}

std::uint32_t LINK_SystemKind() { return g_be.kind; }
LinkBackEnd LINK_InstalledBackEnd() { return g_be.backEnd; }
void LINK_InstallBackEnd(LinkBackEnd backEnd) { g_be.backEnd = backEnd ? backEnd : LINK_LocalBackEnd; }
std::uint8_t LINK_ChannelByte() { return g_be.channel; }
int LINK_RuntimeAccessMark() { return g_be.runtimeAccess; }
int LINK_MonitorTarget() { return g_be.monitorTarget; }
int LINK_IsRingKind() { return (g_be.kind & SK_RING) ? 1 : 0; }
int LINK_IsSimulatorKind() { return (g_be.kind & (SK_SIMULATOR | 0x4000)) ? 1 : 0; }

int LINK_LocalBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) {
    std::uint32_t address = LINK_Get32(m, LM_ADDRESS);
    std::uint32_t length = LINK_Get32(m, LM_LENGTH);
    m->bytes[LM_STATUS] = 1;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE:
        if (m->bytes[LM_SUBCODE] != 0) {
            EMU_SetError(EMU_ERR_NODEV);
            WIN_ShowMessageKey(EMU_PendingErrorKey());
        }
        return 128;
    case LINK_CMD_CONFIG_ALT: case LINK_CMD_MODULE_DATA: case LINK_CMD_CODE19: case LINK_CMD_WRITE_REGISTER:
    case LINK_CMD_STEP: case LINK_CMD_GO: case LINK_CMD_BREAK:
        return 128;
    case LINK_CMD_STATUS:
        std::memset(m->data(), 0, 5);
        return 148;
    case LINK_CMD_READ:
        LocalRead(m, address, length);
        return static_cast<int>(LINK_HEADER_SIZE + length);
    case LINK_CMD_WRITE:
        LocalWrite(m, address, length);
        return 16;
    case LINK_CMD_READ_CPU_STATE: case LINK_CMD_READ_REGISTERS:
        return LINK_HEADER_SIZE;
    case LINK_CMD_FLAG_READ:
        m->bytes[LM_STATUS] = EMU_ERR_TIME;
        return 16;
    case LINK_CMD_VOTH: case LINK_CMD_ANALYZER:
        return 16;
    default:
        m->bytes[LM_STATUS] = LINK_STATUS_UNSUPPORTED;
        return 16;
    }
}

int LINK_ControllerBackEnd(LinkMessage* m, std::uint32_t lengths, std::int32_t) {
    LINK_SendControllerMessage(m, lengths);
    if (m->bytes[LM_STATUS] == EMU_ERR_KVISHR) return 0;   // sharing conflict: the ring stays
    LINK_AdvanceRing();
    if (!(m->bytes[LM_FLAGS] & LM_FLAG_ASYNC) && m->bytes[LM_STATUS] == 0) LINK_WaitResult(m);
    return 0;
}

int LINK_SendBootMessage(LinkMessage* m, std::uint32_t lengths) {
    std::uint32_t kind = g_be.kind;
    const LinkScanResult& scan = LINK_ScanResult();
    int status;
    if (kind & SK_VOTH) {
        status = LINK_Transmit(m, lengths, 28);
    } else if ((kind & (SK_CONTROLLER | 0x80000)) && !scan.controllerBehindInterface) {
        status = LINK_Transmit(m, lengths, 28);
    } else if (kind & SK_MODULE_EMU) {
        status = LINK_SendModuleMessage(m, lengths, LINK_EmulatorModuleAddress());
    } else if (kind & (SK_INTERFACE | SK_CONTROLLER | 0x80000)) {
        status = LINK_SendAdapterMessageTo(m, lengths, scan.debugInterface);
    } else if (kind & 0x40000) {
        std::strncpy(reinterpret_cast<char*>(m->data() + 256), LINK_LinkName(), 256);
        status = LINK_Transmit(m, lengths, 28);
    } else {
        m->bytes[LM_STATUS] = 255;
        status = 255;
    }
    EMU_SetError(status);
    return status;
}

void LINK_ResetBackEndForTests() {
    g_be = BackEndState{};
    LINK_FreeHostMemory();
    LINK_SetHostMemoryAllocFails(0);
}
