// A driver library whose target is the H8 simulator, answering the debugger's messages as the
// monitor back end does for a target monitor: a run goes on during the status polls.
#include <algorithm>

#include "link/farend/sim_monitor_target.h"

namespace {

constexpr int kRunning = 145, kStopped = 150, kTerminal = 152;
SimMonitorTarget g_target;

}  // namespace

extern "C" __attribute__((visibility("default"))) int QUARNEX_Link(LinkMessage* m, std::uint32_t) {
    m->bytes[LM_STATUS] = 1;
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH);
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE:
        if (m->bytes[LM_SUBCODE] != 0) g_target.Attach();
        return 16;
    case LINK_CMD_READ:
    case LINK_CMD_WRITE:
        if (length > LINK_DATA_SIZE) {
            m->bytes[LM_STATUS] = 255;
            return 16;
        }
        if (m->bytes[LM_COMMAND] == LINK_CMD_WRITE) {
            g_target.Write(address, m->data(), length);
            return 16;
        }
        g_target.Read(address, m->data(), length);
        return static_cast<int>(LINK_HEADER_SIZE + length);
    case LINK_CMD_READ_CPU_STATE:
    case LINK_CMD_READ_REGISTERS: {
        const std::vector<std::uint8_t> d = g_target.Registers(static_cast<int>(length));
        std::copy(d.begin(), d.end(), m->data());
        return static_cast<int>(LINK_HEADER_SIZE + d.size());
    }
    case LINK_CMD_WRITE_REGISTER: g_target.WriteRegister(address, m->data(), static_cast<int>(length)); return 16;
    case LINK_CMD_GO: case LINK_CMD_STEP:
        g_target.Run(m->data(), static_cast<int>(address & 0xFF), m->bytes[LM_COMMAND] == LINK_CMD_STEP);
        return 16;
    case LINK_CMD_BREAK: g_target.Stop(); return 16;
    case LINK_CMD_STATUS:
        if (g_target.Slice()) {
            m->data()[0] = 1;
            return kRunning;
        }
        for (const int i : {0, 1, 4, 5}) m->data()[i] = 0;
        return kStopped;
    case LINK_CMD_CHANNEL:
        std::fill(m->data(), m->data() + 8, 0);
        m->data()[0] = 1;
        return kTerminal;
    case LINK_CMD_OUT_OF_RESET: case LINK_CMD_CONFIG_ALT: case LINK_CMD_MODULE_DATA: return 16;
    default:
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
}
