#include "link/simmodules/esi/esi_model.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "link/adapter.h"
#include "link/message.h"
#include "link/modules.h"
#include "link/simmodules/esi/esi_wire.h"

namespace {

constexpr int kSlots = 16;

struct Model {
    std::array<EsiModelSlot, kSlots> slots;
    std::array<bool, kSlots> made{};
    std::vector<std::string> configured;   // the configuration line's suffixes, in slot order
    std::vector<EsiModelMessage> log;
};
Model g_model;

bool IsEsiType(int type) {
    return type == ESI_TYPE_PLAIN || type == ESI_TYPE_KIND1 || type == ESI_TYPE_KIND3 || type == ESI_TYPE_KIND7;
}

void ApplySuffix(EsiModelSlot& s, const std::string& suffix) {
    std::size_t at = 0;
    while (at < suffix.size()) {
        std::size_t end = suffix.find(':', at);
        if (end == std::string::npos) end = suffix.size();
        const std::string word = suffix.substr(at, end - at);
        at = end + 1;
        std::uint32_t size = 0;
        if (word == "128K") size = 0x20000;
        else if (word == "512K") size = 0x80000;
        else if (word == "1M") size = 0x100000;
        else if (word == "4M") size = 0x400000;
        else if (word == "8M") size = 0x800000;
        else if (word == "W16") s.lane[0].width = ESI_WIDTH_16;
        if (size) s.lane[0].size = s.lane[1].size = size;
    }
}

int SlotOf(std::int32_t address) {
    for (int i = 0; i < kSlots; ++i)
        if (((0xFFFF7FFFu >> i) & 0xFFFF) == (static_cast<std::uint32_t>(address) & 0xFFFF)) return i;
    return -1;
}

EsiModelLane& Lane(EsiModelSlot& s, std::uint32_t moduleAddress) {
    EsiModelLane& lane = s.lane[(moduleAddress & ESI_HIGH_LANE) ? 1 : 0];
    if (lane.memory.size() != lane.size) lane.memory.assign(lane.size, 0);
    return lane;
}

// Reads or writes every stride-th byte of the data area from the start index, one lane byte each.
void Transfer(EsiModelSlot& s, LinkMessage* m, bool write) {
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH);
    std::uint32_t stride = LINK_Get32(m, LM_PWORD1);
    const std::uint32_t first = LINK_Get32(m, LM_PWORD2);
    if (stride == 0) stride = 1;
    EsiModelLane& lane = Lane(s, address);
    // Lane sizes are powers of two: the memory repeats beyond its size.
    const std::uint32_t mask = lane.size - 1;
    std::uint32_t offset = ESI_LaneOffset(address) & mask;
    std::uint8_t* memory = lane.memory.data();
    std::uint8_t* data = m->data() + first;
    // The length counts from the start index: the lane takes every stride-th byte of it.
    const std::uint32_t n = std::min(length, static_cast<std::uint32_t>(LINK_DATA_SIZE) - std::min<std::uint32_t>(first, LINK_DATA_SIZE));
    for (std::uint32_t i = 0; i < n; i += stride, offset = (offset + 1) & mask) {
        if (write) memory[offset] = data[i];
        else data[i] = static_cast<std::uint8_t>(memory[offset] ^ lane.corrupt);
    }
}

void Answer(LinkMessage* m, std::uint32_t, std::int32_t address) {
    const int slot = SlotOf(address);
    if (slot < 0) {
        m->bytes[LM_STATUS] = 255;
        return;
    }
    EsiModelSlot& s = LINK_EsiModelSlot(slot);
    const std::uint8_t command = m->bytes[LM_COMMAND];
    g_model.log.push_back(EsiModelMessage{address, command, m->bytes[LM_SUBCODE], m->bytes[LM_PARAM1],
                                          m->bytes[LM_PARAM2], LINK_Get32(m, LM_DATA), LINK_Get32(m, LM_ADDRESS),
                                          LINK_Get32(m, LM_LENGTH), LINK_Get32(m, LM_PWORD1), LINK_Get32(m, LM_PWORD2)});
    m->bytes[LM_STATUS] = 1;
    switch (command) {
    case MODMSG_WORD:
        if (m->bytes[LM_SUBCODE] == MODMSG_CONTROL_SUBCODE) {
            s.control = m->bytes[LM_PARAM1];
        } else {
            s.mode = m->bytes[LM_SUBCODE];
            s.bankWord = LINK_Get32(m, LM_DATA);
        }
        break;
    case MODMSG_READ: Transfer(s, m, false); break;
    case MODMSG_WRITE: Transfer(s, m, true); break;
    case MODMSG_IDENTIFY: {
        // The status of the lane the address names (the L lane without one).
        std::uint8_t* d = m->data();
        d[ESI_STATUS_WIDTH] = s.lane[(LINK_Get32(m, LM_ADDRESS) & ESI_HIGH_LANE) ? 1 : 0].width;
        d[ESI_STATUS_RUN] = s.run;
        d[ESI_STATUS_POWER] = s.power;
        break;
    }
    default: break;
    }
}

}  // namespace

EsiModelSlot& LINK_EsiModelSlot(int slot) {
    if (!g_model.made[slot]) {
        g_model.made[slot] = true;
        // The configuration line's settings go to the modelled slots in their order.
        const std::vector<int>& types = LINK_SimAdapterModules();
        std::size_t ordinal = 0;
        for (int i = 0; i < slot && i < static_cast<int>(types.size()); ++i) ordinal += IsEsiType(types[i]);
        if (ordinal < g_model.configured.size()) ApplySuffix(g_model.slots[slot], g_model.configured[ordinal]);
    }
    return g_model.slots[slot];
}

const std::vector<EsiModelMessage>& LINK_EsiModelLog() { return g_model.log; }
void LINK_EsiModelClearLog() { g_model.log.clear(); }

void LINK_EsiModelConfigure(const char* suffix) { g_model.configured.emplace_back(suffix); }

void LINK_RegisterEsiModel() {
    for (int type : {ESI_TYPE_PLAIN, ESI_TYPE_KIND1, ESI_TYPE_KIND3, ESI_TYPE_KIND7})
        LINK_SimAdapterRegisterModel(type, Answer, LINK_EsiModelConfigure);
}

void LINK_ResetEsiModel() { g_model = Model{}; }
