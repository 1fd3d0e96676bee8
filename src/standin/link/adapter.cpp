#include "standin/link/adapter.h"

#include <cstring>

#include "link/message.h"

namespace {

struct AdapterStandin {
    LinkFarEnd controller = nullptr;
    LinkFarEnd modules = nullptr;
    int generation = 1;
    int debugInterface = 0;
    int controllerSends = 0;
};
AdapterStandin g_ad;

int Answer(LinkFarEnd farEnd, LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    if (!farEnd) {
        m->bytes[LM_STATUS] = 255;
        return 255;
    }
    farEnd(m, lengths, address);
    return m->bytes[LM_STATUS];
}

}  // namespace

int LINK_SendControllerMessage(LinkMessage* m, std::uint32_t lengths) {
    ++g_ad.controllerSends;
    // The host words never reach the controller.
    std::uint8_t saved[16];
    std::memcpy(saved, m->bytes + LM_HOST1, 16);
    std::memset(m->bytes + LM_HOST1, 0, 16);
    int status = Answer(g_ad.controller, m, lengths, -1);
    std::memcpy(m->bytes + LM_HOST1, saved, 16);
    return status;
}

int LINK_SendModuleMessage(LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    return Answer(g_ad.modules, m, lengths, address);
}

int LINK_SendAdapterMessageTo(LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    return Answer(g_ad.modules, m, lengths, address);
}

int LINK_NullBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) {
    m->bytes[LM_STATUS] = (m->bytes[LM_COMMAND] == 1 && m->bytes[LM_SUBCODE] != 0) ? 147 : 1;
    return 16;
}

int LINK_AdapterGeneration() { return g_ad.generation; }
int LINK_AdapterIsDebugInterface() { return g_ad.debugInterface; }
std::int32_t LINK_AdapterUseMask() { return -1; }

void LINK_StandinSetFarEnd(LinkFarEnd controller, LinkFarEnd modules) {
    g_ad.controller = controller;
    g_ad.modules = modules;
}
void LINK_StandinSetAdapter(int generation, int debugInterface) {
    g_ad.generation = generation;
    g_ad.debugInterface = debugInterface;
}
int LINK_StandinControllerSends() { return g_ad.controllerSends; }
void LINK_StandinResetAdapter() { g_ad = AdapterStandin{}; }
