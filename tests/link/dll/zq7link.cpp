// A driver library in place of the emulator link: a target of 64 KB memory that answers the
// mode, status, read and write messages, and keeps what command 1 brought (its parameters).
#include <cstring>

#include "link/message.h"

#ifndef ZQ7LINK_NO_ENTRY
namespace {
std::uint8_t g_memory[0x10000];
char g_parameters[256];
int g_modes = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int QUARNEX_Link(LinkMessage* m, std::uint32_t lengths) {
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS) & 0xFFFF;
    std::uint32_t length = LINK_Get32(m, LM_LENGTH);
    if (length > 0x10000 - address) length = 0x10000 - address;
    m->bytes[LM_STATUS] = 1;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE:
        ++g_modes;
        std::memcpy(g_parameters, m->data(), sizeof g_parameters - 1);
        return 16;
    case LINK_CMD_STATUS:
        std::memset(m->data(), 0, 5);
        return 148;
    case LINK_CMD_READ:
        // The parameters of the last mode message and the count of them are readable at the top.
        if (address == 0xFF00) {
            std::memcpy(m->data(), g_parameters, sizeof g_parameters);
            m->data()[255] = static_cast<std::uint8_t>(g_modes);
            return LINK_HEADER_SIZE + 256;
        }
        std::memcpy(m->data(), g_memory + address, length);
        return static_cast<int>(LINK_HEADER_SIZE + length);
    case LINK_CMD_WRITE:
        std::memcpy(g_memory + address, m->data(), length);
        return 16;
    case LINK_CMD_READ_CPU_STATE: case LINK_CMD_READ_REGISTERS:
        // A target at rest: every register 0.
        std::memset(m->data(), 0, length);
        return static_cast<int>(LINK_HEADER_SIZE + length);
    case LINK_CMD_WRITE_REGISTER: case LINK_CMD_STEP: case LINK_CMD_GO: case LINK_CMD_BREAK:
    case LINK_CMD_CONFIG_ALT: case LINK_CMD_MODULE_DATA: case LINK_CMD_CODE19:
        return 16;
    default:
        m->bytes[LM_STATUS] = 255;
        return static_cast<int>(lengths & 0) + 16;
    }
}
#endif
