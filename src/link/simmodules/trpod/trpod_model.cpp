/*
 * Registers two callbacks for the pod's module type, one answering messages and one setting the
 * input byte from hex text. Both work on one shared state, so a status reply reflects the last
 * configuration received and the current inputs.
 */
#include "link/simmodules/trpod/trpod_model.h"

#include <cstdlib>
#include <cstring>

#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/trpod/trpod_wire.h"

namespace {

TrPodModel g_model;

bool Triggered(const TrPodModel& m) {
    const std::uint8_t* p = m.payload;
    if (p[TRPOD_ON] != 0xFF || (p[TRPOD_MODE_BITS] & 7) != 0) return false;
    // The value arrives inverted, and a set care bit excludes that input. Payload 0xA5 means value
    // 0x5A; with care 0x0F only the high four bits count, so inputs 0x53 match too.
    const auto value = static_cast<std::uint8_t>(~p[TRPOD_DATA_INVERTED]);
    return ((m.inputs ^ value) & static_cast<std::uint8_t>(~p[TRPOD_DATA_CARE])) == 0;
}

void Answer(LinkMessage* msg, std::uint32_t, std::int32_t) {
    TrPodModel& m = g_model;
    msg->bytes[LM_STATUS] = 1;
    switch (msg->bytes[LM_COMMAND]) {
    case TRPOD_CONFIGURE:
        std::memcpy(m.payload, msg->bytes + TRPOD_PAYLOAD, sizeof m.payload);
        ++m.configurations;
        break;
    case TRPOD_STATUS:
        msg->data()[0] = m.inputs;
        msg->data()[1] = Triggered(m) ? 1 : 0;
        break;
    default: break;
    }
}

void Configure(const char* suffix) {
    g_model.inputs = static_cast<std::uint8_t>(std::strtoul(suffix, nullptr, 16));
}

}  // namespace

TrPodModel& LINK_TrPodModel() { return g_model; }
void LINK_RegisterTrPodModel() { LINK_SimAdapterRegisterModel(TRPOD_MODULE_TYPE, Answer, Configure); }
void LINK_ResetTrPodModel() { g_model = TrPodModel{}; }
