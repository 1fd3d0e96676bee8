#include "link/standin/backends.h"

#include "link/message.h"

int LINK_DllBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) {
    m->bytes[LM_STATUS] = 255;
    return 16;
}
