/*
 * Answers the bus messages of the simulated stimuli generator from one global state, which tests
 * also read and set directly. Answer logs each message, offers it to the pattern player first and
 * otherwise stores what it carries or fills the reply in the same buffer. LINK_StimuliModelDrive
 * plays the outside world on the ports, and the next poll reports the result. The three registered
 * type codes share this single state.
 */
#include "link/simmodules/stimuli/stimuli_model.h"

#include <algorithm>
#include <cstring>

#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/stimuli/stimuli_wire.h"

namespace {

StimuliModel g_model;

// A port drives its output data unless it is an input.
std::uint8_t ReadBack(int port) {
    const StimuliModel& m = g_model;
    return (m.in >> port & 1) ? m.input[static_cast<std::size_t>(port)] : m.output[static_cast<std::size_t>(port)];
}

// The poll carries the masks too; the wait mask it reports is the module's own.
void TakeMasks(const LinkMessage* msg) {
    StimuliModel& m = g_model;
    m.in = msg->bytes[SCFG_IN];
    m.outEnable = msg->bytes[SCFG_OUT_ENABLE];
    m.edge = msg->bytes[SCFG_EDGE];
    m.fall = msg->bytes[SCFG_FALL];
    m.counted = msg->bytes[SCFG_COUNTED];
}

void Answer(LinkMessage* msg, std::uint32_t lengths, std::int32_t) {
    StimuliModel& m = g_model;
    const std::uint8_t code = msg->bytes[LM_COMMAND], sub = msg->bytes[LM_SUBCODE];
    m.codes.push_back({code, sub});
    msg->bytes[LM_STATUS] = STIM_STATUS_OK;
    if (PATPLAY_Answer(m.pattern, msg, lengths)) return;
    switch (code) {
    case STIM_MSG_START: ++m.starts; break;
    case STIM_MSG_LEDS:
        m.leds = {msg->bytes[SCFG_LINE_SELECT], msg->bytes[SCFG_PORT_SELECT]};
        m.ledLog.push_back(m.leds);
        break;
    case STIM_MSG_CONFIG:
        m.leds = {msg->bytes[SCFG_LINE_SELECT], msg->bytes[SCFG_PORT_SELECT]};
        TakeMasks(msg);
        m.wait = msg->bytes[SCFG_WAIT];
        m.counterLine = msg->bytes[SCFG_COUNTER];
        std::memcpy(m.output.data(), msg->bytes + SCFG_DATA, STIM_PORTS);
        break;
    case STIM_MSG_POLL:
        // The masks must be taken before the reply is written: the reply's conflict byte 18 lies
        // on the input mask of the request, and ReadBack needs the new input mask.
        TakeMasks(msg);
        msg->bytes[SPOLL_STATUS] = m.status;
        msg->bytes[SPOLL_LEVEL] = m.level;
        msg->bytes[SPOLL_CONFLICT] = m.conflict;
        msg->bytes[SPOLL_WAIT] = m.wait;
        for (int p = 0; p < STIM_PORTS; ++p) msg->bytes[SPOLL_DATA + p] = ReadBack(p);
        break;
    case STIM_MSG_ANALOG_OUT:
        m.analogOut[msg->bytes[SANALOG_CHANNEL] & 3] = msg->bytes[SANALOG_VALUE];
        break;
    case STIM_MSG_ANALOG_IN: {
        // The channel is taken out first because the reading goes back in the same byte 16. Higher
        // bits are dropped, so channel 9 means 1.
        const int channel = msg->bytes[SANALOG_CHANNEL] & 7;
        m.analogMode[static_cast<std::size_t>(channel)] = msg->bytes[SANALOG_MODE];
        msg->bytes[SANALOG_READING] = m.analogIn[static_cast<std::size_t>(channel)];
        break;
    }
    case STIM_MSG_PULSE: {
        std::array<std::uint8_t, 16> p{};
        std::memcpy(p.data(), msg->bytes + LM_ADDRESS, p.size());
        m.pulses.push_back(p);
        break;
    }
    case STIM_MSG_SINGLE_PULSE: ++m.singlePulses; break;
    case STIM_MSG_PLD: {
        const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH), LINK_DATA_SIZE);
        // The size before the push is this chunk's number from 0. A refused chunk is still logged
        // and added to the image.
        if (static_cast<int>(m.pldChunks.size()) == m.refuseChunk) msg->bytes[LM_STATUS] = 2;
        m.pldChunks.push_back({sub, LINK_Get32(msg, LM_ADDRESS), n});
        m.pldImage.insert(m.pldImage.end(), msg->data(), msg->data() + n);
        break;
    }
    // An unknown command still gets the OK status set above.
    default: break;
    }
}

void Configure(const char*) {}

}  // namespace

StimuliModel& LINK_StimuliModel() { return g_model; }

void LINK_StimuliModelDrive(int port, std::uint8_t value) {
    StimuliModel& m = g_model;
    std::uint8_t& in = m.input[static_cast<std::size_t>(port & 7)];
    // The comparison must precede the store. With wait 0x0C, a new value on port 3 leaves 0x04,
    // while repeating the old value leaves 0x0C.
    if (in != value) m.wait = static_cast<std::uint8_t>(m.wait & ~(1u << (port & 7)));
    in = value;
}

void LINK_RegisterStimuliModel() {
    for (int type : {STIM_TYPE_16, STIM_TYPE_17, STIM_TYPE_28}) LINK_SimAdapterRegisterModel(type, Answer, Configure);
}

// Assigning in place keeps references from LINK_StimuliModel valid.
void LINK_ResetStimuliModel() { g_model = StimuliModel{}; }
