#include "link/standin/backends.h"

#include "link/message.h"

namespace {

int NoFarEnd(LinkMessage* m) {
    m->bytes[LM_STATUS] = 255;
    return 16;
}
}  // namespace

int LINK_MonitorBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) { return NoFarEnd(m); }
int LINK_DllBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) { return NoFarEnd(m); }
