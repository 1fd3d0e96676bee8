// The NETLINK driver: a datagram driver for the fast network download, which builds its own
// datagrams; a transfer sends a list of them to a node and returns the one answer.
#pragma once
#include <cstdint>

inline constexpr int NETLINK_QUERY_SIZE = 68;
inline constexpr int NETLINK_MAX_DATAGRAM = 1472;
inline constexpr int NETLINK_ANSWER_MS = 2000;
enum : std::uint8_t { NETLINK_TRANSFER = 4, NETLINK_OPEN = 5, NETLINK_RESOLVE = 9 };

void LINK_NetlinkDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
// The answer wait of a transfer (tests shorten it).
void LINK_NetlinkSetAnswerWait(int ms);
void LINK_ResetNetlinkForTests();
