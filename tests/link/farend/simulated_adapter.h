// The far end's messages answered by this process's simulated adapter (its controller and
// modules), as the Ethernet interface hands them to the hardware behind it. The interface knows
// each answer's length from the message: here it is the header and the bytes a length word asks
// for, at least 64 data bytes, and whatever the adapter wrote beyond. The adapter's self check is
// answered by its code in place of the answer's length: nothing, which is fine.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "link/adapter.h"
#include "link/message.h"

inline std::vector<std::uint8_t> LINK_FarEndSimulatedAdapter(std::uint16_t address, std::uint8_t code,
                                                             const std::vector<std::uint8_t>& payload) {
    constexpr std::size_t kLeastData = 64;
    if (address == 0xFFFF && code == ADAPTER_REQ_ADAPTER && payload.size() > LM_COMMAND && payload[LM_COMMAND] == ADAPTER_CMD_CHECK)
        return {};
    static LinkMessage m;
    std::memset(m.bytes, 0, sizeof m.bytes);
    std::memcpy(m.bytes, payload.data(), std::min(payload.size(), sizeof m.bytes));
    const std::uint32_t asked = LINK_Get32(&m, LM_LENGTH);
    LINK_SimAdapterExchange(code, &m, LINK_Lengths(static_cast<std::uint32_t>(payload.size()), LINK_HEADER_SIZE + LINK_DATA_SIZE),
                            address == 0xFFFF ? -1 : address);
    std::size_t n = std::max<std::size_t>(payload.size(), LINK_HEADER_SIZE + kLeastData);
    if (asked <= LINK_DATA_SIZE) n = std::max<std::size_t>(n, LINK_HEADER_SIZE + asked);
    for (std::size_t i = sizeof m.bytes; i > n; --i)
        if (m.bytes[i - 1]) {
            n = i;
            break;
        }
    return {m.bytes, m.bytes + std::min(n, sizeof m.bytes)};
}
