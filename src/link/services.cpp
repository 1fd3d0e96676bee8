/*
 * Builds the link messages for controller memory, module data, channels and interface options,
 * sends them and unpacks the answers. The roles found by the bus scan decide the route: high
 * addresses go to a module, and a controller behind a debug interface has its reads answered from
 * a local copy of its identification block. In the functions that use LINK_Transmit, status 0
 * means that the result must still be waited for, and 1 is success.
 */
#include "link/services.h"

#include <cstring>

#include "core/timing.h"
#include "link/adapter.h"
#include "link/boot.h"
#include "link/hostcalls.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/scan.h"
#include "link/hooks.h"

namespace {

// The identification block of a controller behind a debug interface, which answers its controller
// memory reads.
std::uint8_t g_identCopy[256];

// Clears the header so that the fields a caller does not set go out as 0. The data area keeps its
// old contents, so data must be copied in after this call.
LinkMessage* StaticMessage(int command, std::uint32_t address, std::uint32_t length) {
    LinkMessage* m = LINK_GetStaticMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_LENGTH, length);
    return m;
}

}  // namespace

std::int32_t LINK_ModuleAddressOf(std::uint32_t address) {
    // The sign extension gives the form the scan uses: 0xDFFF1234 becomes 0xFFFFDFFF, the module
    // at list position 2. Further down, 0x221000 looks for a module of type 0x22 = 34.
    if (address > 0xFFFFFF) return static_cast<std::int32_t>(static_cast<std::int16_t>(address >> 16));
    if (address < 0x10000) return LINK_ScanResult().type1;
    return LINK_ModuleAddressOfType(static_cast<int>((address >> 16) & 0xFF));
}

void LINK_ReadControllerMemory(std::uint32_t address, std::uint8_t* destination, std::uint32_t length) {
    if (address >= 0x1000000) {
        LINK_UnitHooks().integReadModuleMemory(address, destination, length);
        return;
    }
    if (LINK_ScanResult().controllerBehindInterface) {
        // The copy repeats every 256 bytes, so a read of 4 bytes at 0xFE gives bytes 254, 255, 0
        // and 1. It holds zeros until LINK_ReadIdentBlock has run.
        for (std::uint32_t i = 0; i < length; ++i) destination[i] = g_identCopy[(address + i) & 0xFF];
        return;
    }
    // A longer read is cut here, and the destination behind the cut is left as it was, also when
    // the read fails.
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    LINK_DebuggerHooks().loadInterfaceImage();
    LinkMessage* m = StaticMessage(LINK_CMD_CONTROLLER_READ, address, length);
    if (LINK_SendBootMessage(m, 32) == 1) std::memcpy(destination, m->data(), length);
    else std::memset(destination, LINK_NO_ANSWER_BYTE, length);
}

int LINK_ReadIdentBlock(std::uint32_t address, std::uint8_t* block) {
    LINK_DebuggerHooks().loadInterfaceImage();
    LinkMessage* m = StaticMessage(LINK_CMD_CONTROLLER_READ, address, 256);
    const int status = LINK_SendBootMessage(m, 28);
    std::memcpy(block, m->data(), 256);
    // The copy follows the block whatever the status, so later controller reads return just what
    // the caller got here.
    if (LINK_ScanResult().controllerBehindInterface) std::memcpy(g_identCopy, block, 256);
    return status;
}

void LINK_WriteControllerMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    if (address >= 0x1000000) {
        LINK_UnitHooks().integWriteModuleMemory(address, data, length);
        return;
    }
    const bool behindInterface = LINK_ScanResult().controllerBehindInterface != 0;
    // Behind a debug interface a write is framed by a boot sequence: the step restarts before it,
    // and afterwards the identification block is read again, so that the local copy matches the
    // controller, and the controller is booted. A controller on the bus itself needs just the
    // write.
    if (behindInterface) LINK_BootStepRestart();
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    LINK_DebuggerHooks().loadInterfaceImage();
    LinkMessage* m = StaticMessage(LINK_CMD_CONTROLLER_WRITE, address, length);
    std::memcpy(m->data(), data, length);
    // The status is dropped, so a caller learns of a failed write only by reading back.
    LINK_SendBootMessage(m, LINK_HEADER_SIZE + length);
    if (behindInterface) {
        std::uint8_t block[256];
        LINK_ReadIdentBlock(0, block);
        LINK_BootController(0, 0);
    }
}

int LINK_WriteModuleData(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) {
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    LinkMessage* m = StaticMessage(LINK_CMD_MODULE_DATA, address, length);
    // An empty piece is valid, and data is then not read.
    if (length) std::memcpy(m->data(), data, length);
    const int status = LINK_SendAdapterMessageTo(m, LINK_HEADER_SIZE + length, LINK_ScanResult().debugInterface);
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
    }
    return status;
}

void LINK_WriteInterfaceImage(const std::uint8_t* image, std::uint32_t length) {
    // An image of 10000 bytes goes out as 4096 bytes at 0, 4096 at 4096, 1808 at 8192 and the
    // empty piece at 10000. A failed piece shows its error but does not stop the rest.
    for (std::uint32_t at = 0; at < length; at += 4096)
        LINK_WriteModuleData(at, length - at < 4096 ? length - at : 4096, image + at);
    LINK_WriteModuleData(length, 0, image);
}

int LINK_ChannelTransfer(std::uint8_t* destination, std::uint32_t channelValue, std::uint32_t* answerLength,
                         const std::uint8_t* source, std::uint32_t length, std::uint32_t* answerWord,
                         std::uint8_t channel, std::uint32_t flags) {
    // These checks run before anything is sent, and a -1 leaves the answer variables untouched.
    // Flag bit 0 needs a memory kind; a ring kind passes without further conditions; module
    // emulators and monitors must be running; other kinds need flag 0x40.
    const std::uint32_t kind = LINK_SystemKind();
    if (flags & 1) {
        if (!(kind & SK_MEMORY)) return -1;
    } else if (!LINK_IsRingKind()) {
        if (kind & (SK_MODULE_EMU | SK_MONITOR)) {
            if (EMU_State().runState == 0) return -1;
            // Reported as a success with an empty answer and without sending, so the destination
            // is not written.
            if (EMU_State().stepState == 2) {
                *answerWord = 0;
                *answerLength = 0;
                return 1;
            }
        } else if (!(flags & 0x40)) {
            return -1;
        }
    }
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    LinkMessage* m = LINK_GetMessage();
    if (length) std::memcpy(m->data(), source, length);
    // For this command the header fields have other meanings than their names: the address field
    // carries the data length and the length field the flags.
    LINK_Put32(m, LM_ADDRESS, length);
    LINK_Put32(m, LM_ACCESS, channelValue);
    LINK_Put32(m, LM_LENGTH, flags);
    m->bytes[LM_PARAM1] = channel;
    m->bytes[LM_SUBCODE] = 0;
    m->bytes[LM_COMMAND] = LINK_CMD_CHANNEL;
    int status = (flags & 1) ? LINK_TransmitToEmulatorModule(m, LINK_HEADER_SIZE + length)
                             : LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + length, 0), 28);
    if (status == 0) status = LINK_WaitResult(m);
    if (status == 1) {
        const std::uint8_t* d = m->data();
        *answerWord = std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 | std::uint32_t{d[3]} << 24;
        std::uint32_t n = std::uint32_t{d[4]} | std::uint32_t{d[5]} << 8 | std::uint32_t{d[6]} << 16 | std::uint32_t{d[7]} << 24;
        // The count comes from the answer, so it is limited to what the data area holds behind the
        // two leading words. The destination must have room for LINK_DATA_SIZE - 8 bytes, as it is
        // not told how much the caller expects.
        if (n > LINK_DATA_SIZE - 8) n = LINK_DATA_SIZE - 8;
        *answerLength = n;
        std::memcpy(destination, d + 8, n);
    }
    return status;
}

int LINK_SendTermGate(std::uint32_t offsetA, std::uint32_t accessA, std::uint32_t offsetB, std::uint32_t accessB,
                      std::uint32_t flags, int mode, std::uint8_t* channel) {
    LinkMessage* m = LINK_GetMessage();
    // Target B takes the address and access fields, and target A goes into the width field and the
    // first parameter word. Swapping them would exchange the two targets.
    LINK_Put32(m, LM_ADDRESS, offsetB);
    LINK_Put32(m, LM_ACCESS, accessB);
    LINK_Put32(m, LM_LENGTH, flags);
    LINK_Put32(m, LM_WIDTH, offsetA);
    LINK_Put32(m, LM_PWORD1, accessA);
    LINK_Put32(m, LM_PWORD2, 0);
    LINK_Put32(m, LM_PWORD3, 0);
    m->bytes[LM_PARAM1] = *channel;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(mode);
    m->bytes[LM_COMMAND] = LINK_CMD_CHANNEL;
    int status = (flags & 1) ? LINK_TransmitToEmulatorModule(m, 44) : LINK_Transmit(m, LINK_Lengths(44, 44), 44);
    if (status == 0) status = LINK_WaitResult(m);
    // On failure the caller keeps its old channel byte.
    if (status == 1) *channel = m->data()[0];
    return status;
}

int LINK_SetupFdxChannel(std::uint32_t offset, std::uint32_t access, std::uint8_t value, std::uint32_t flags,
                         std::uint32_t word1, std::uint32_t word2, int mode, std::uint32_t* channel) {
    LinkMessage* m = LINK_GetMessage();
    LINK_Put32(m, LM_ADDRESS, offset);
    LINK_Put32(m, LM_ACCESS, 0);
    LINK_Put32(m, LM_LENGTH, access);
    // The width field is shared: the low 16 bits of flags, then value, then a zero byte. Upper
    // bits of flags are lost.
    LINK_Put16(m, LM_WIDTH, static_cast<std::uint16_t>(flags));
    m->bytes[LM_WIDTH + 2] = value;
    m->bytes[LM_WIDTH + 3] = 0;
    LINK_Put32(m, LM_PWORD1, word1);
    LINK_Put32(m, LM_PWORD2, word2);
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(*channel);
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(mode);
    m->bytes[LM_COMMAND] = LINK_CMD_FDX_SETUP;
    int status = LINK_Transmit(m, LINK_Lengths(40, 40), 40);
    if (status == 0) status = LINK_WaitResult(m);
    // The request carries just the low byte of the channel, but mode 1 stores the full 32-bit word
    // from the answer.
    if (mode == 1 && status == 1) *channel = LINK_Get32(m, LM_DATA);
    return status;
}

void LINK_SendInterfaceOptions() {
    if (!(LINK_SystemKind() & (SK_CONTROLLER | SK_INTERFACE))) return;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_INTERFACE_OPTIONS;
    // The hook fills in the message and returns the length to send, so it has to count the header
    // as well.
    const int length = LINK_DebuggerHooks().buildInterfaceOptions(m);
    int status = LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(length), 0), length);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
    }
}

void LINK_ResetControllerOnly() {
    LinkMessage* m = LINK_GetStaticMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = LINK_CMD_BOOT_WRITE;
    // A header without data; its status is not looked at, and the delay that follows is the only
    // wait.
    LINK_Put32(m, LM_ACCESS, 196);
    LINK_SendControllerMessage(m, LINK_HEADER_SIZE);
    HOST_BusyDelay(2000);
}

void LINK_ResetServicesForTests() { std::memset(g_identCopy, 0, sizeof g_identCopy); }
