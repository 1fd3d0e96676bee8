#include "standin/link/backends.h"

#include "link/message.h"

namespace {
int g_linkIsDll = 0;

int NoFarEnd(LinkMessage* m) {
    m->bytes[LM_STATUS] = 255;
    return 16;
}
}  // namespace

int LINK_MonitorBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) { return NoFarEnd(m); }
int LINK_DllBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) { return NoFarEnd(m); }
int ISS_MessageBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) { return NoFarEnd(m); }
int LINK_LinkIsDll() { return g_linkIsDll; }
const char* LINK_LinkName() { return ""; }
void LINK_StandinSetLinkIsDll(int on) { g_linkIsDll = on; }
