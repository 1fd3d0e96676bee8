#include "link/simcontroller.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "link/emu_state.h"
#include "link/message.h"
#include "link/scan.h"
#include "link/simbus.h"
#include "link/simring.h"
#include "link/simvoth.h"

namespace {

struct ControllerState {
    SimControllerSettings settings;
    std::map<std::uint32_t, std::uint8_t> memory;   // boot space and firmware
    std::map<std::uint32_t, std::uint32_t> sums;    // second-stage records by address
    int selfTestPolls = 0;
    int blocks = 0;
    std::size_t nextIdent = 0;
    int identReads = 0;
    bool firmwareRunning = false;   // after the start command; command 2 is then the status poll
};
ControllerState g_ctl;

constexpr char kControllerName[] = "SIMULATED FCC";   // its version text and identification

void Store(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) g_ctl.memory[address + i] = data[i];
}

std::uint8_t At(std::uint32_t address) {
    auto it = g_ctl.memory.find(address);
    return it == g_ctl.memory.end() ? 0 : it->second;
}

void Control(std::uint32_t action) {
    const SimControllerSettings& s = g_ctl.settings;
    if (action == 196 || action == 197) g_ctl.firmwareRunning = false;
    if (action == 197 && s.answers) {
        // The built-in program or the boot loader ends: the identification answer and the
        // boot loader's ready byte.
        const std::uint8_t answer[5] = {s.ident[0], s.ident[1], s.ident[2], s.ident[3], 0};
        Store(0x4000, answer, 5);
        const std::uint8_t ready = 0;
        Store(0x4004, &ready, 1);
    }
}

// The controller's own identification block: its name, no version-1 debug cable, and the sum of
// bytes 0-253 in bytes 254-255.
void IdentBlock(std::uint8_t* d) {
    std::memset(d, 0, 256);
    std::strcpy(reinterpret_cast<char*>(d), kControllerName);
    unsigned sum = 0;
    for (int i = 0; i < 254; ++i) sum += d[i];
    d[254] = static_cast<std::uint8_t>(sum);
    d[255] = static_cast<std::uint8_t>(sum >> 8);
}

}  // namespace

SimControllerSettings& LINK_SimController() { return g_ctl.settings; }

void LINK_SimControllerAnswer(LinkMessage* m, std::uint32_t) {
    if (g_ctl.firmwareRunning && LINK_ScanResult().controllerKind == 1 && LINK_SimVothAnswer(m)) return;
    // The ring kind's analyzer head answers the attach's question for its kind before the boot.
    const bool headQuery = m->bytes[LM_COMMAND] == LINK_CMD_ANALYZER && m->bytes[LM_SUBCODE] == RING_CFG_CODE;
    if ((g_ctl.firmwareRunning || headQuery) && LINK_ScanResult().controllerKind == 2 && LINK_SimRingAnswer(m)) return;
    if (LINK_SimBusAnswer(m)) return;
    const SimControllerSettings& s = g_ctl.settings;
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t access = LINK_Get32(m, LM_ACCESS);
    const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    std::uint8_t* d = m->data();
    m->bytes[LM_STATUS] = 1;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_BOOT_WRITE:
        if (length == 0) {
            Control(access);
        } else {
            // The boot-mode block's first byte is also the result byte of the identification
            // answer: 255 until the loader has started.
            Store(address, d, length);
            if (address == 0x4014 && length == 4 && std::memcmp(d, "core", 4) == 0 && s.dumpable) {
                const std::uint8_t zero[4] = {};
                Store(0x4014, zero, 4);
            }
        }
        break;
    case LINK_CMD_BOOT_READ:
        for (std::uint32_t i = 0; i < length; ++i) d[i] = At(address + i);
        break;
    case LINK_CMD_COREDUMP_PREPARE:
        if (s.dumpable) Store(0x4014, reinterpret_cast<const std::uint8_t*>("CORE"), 4);
        break;
    case LINK_CMD_STATUS: {
        if (g_ctl.firmwareRunning) {
            std::memset(d, 0, 16);   // stopped with the target powered, nothing to report
            d[0] = LINK_STATE_POWER;
            break;
        }
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < length; ++i) sum += d[i];
        if (sum != access) {
            m->bytes[LM_STATUS] = EMU_ERR_TIME;
            break;
        }
        Store(address, d, length);
        g_ctl.sums[address] = sum;
        ++g_ctl.blocks;
        break;
    }
    case LINK_CMD_VERIFY_BLOCK: {
        auto it = g_ctl.sums.find(address);
        if (it == g_ctl.sums.end() || it->second != access) m->bytes[LM_STATUS] = EMU_ERR_TIME;
        break;
    }
    case LINK_CMD_START_FIRMWARE:
        g_ctl.selfTestPolls = 0;
        g_ctl.firmwareRunning = true;
        break;
    case LINK_CMD_SELF_TEST_POLL:
        std::memset(d, 0, 40);
        if (!s.answers || g_ctl.selfTestPolls < s.selfTestPolls) {
            d[0] = 255;
            d[1] = static_cast<std::uint8_t>(s.selfTestPolls ? 100 * g_ctl.selfTestPolls / s.selfTestPolls : 0);
            std::strcpy(reinterpret_cast<char*>(d + 2), "memory test");
            ++g_ctl.selfTestPolls;
        } else {
            d[0] = s.selfTestResult;
        }
        break;
    case LINK_CMD_VERSION:
        std::memset(d, 0, 17);
        std::strcpy(reinterpret_cast<char*>(d), kControllerName);
        d[16] = 5;
        break;
    case LINK_CMD_CONTROLLER_MEMORY:
        std::memset(d, 0, length);
        break;
    case LINK_CMD_INTERFACE_BOOT:   // the identification through the debug interface's own firmware
        std::memcpy(d, s.ident, 4);
        break;
    case LINK_CMD_CONTROLLER_READ:
        if (length == 256) {
            ++g_ctl.identReads;
            if (s.identBlocks.empty()) {
                IdentBlock(d);
            } else if (g_ctl.nextIdent < s.identBlocks.size() && s.identBlocks[g_ctl.nextIdent].size() == 256) {
                std::memcpy(d, s.identBlocks[g_ctl.nextIdent++].data(), 256);
            } else {
                if (g_ctl.nextIdent < s.identBlocks.size()) ++g_ctl.nextIdent;
                m->bytes[LM_STATUS] = EMU_ERR_TIME;
            }
        }
        break;
    default:
        std::memset(d, 0, 16);
        break;
    }
}

std::uint32_t LINK_SimControllerSum(std::uint32_t address, std::uint32_t length) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < length; ++i) sum += At(address + i);
    return sum;
}
int LINK_SimControllerBlocks() { return g_ctl.blocks; }
int LINK_SimControllerIdentReads() { return g_ctl.identReads; }
void LINK_ResetSimControllerForTests() {
    g_ctl = ControllerState{};
    LINK_ResetSimVothForTests();
    LINK_ResetSimRingForTests();
    LINK_ResetSimBusForTests();
}
