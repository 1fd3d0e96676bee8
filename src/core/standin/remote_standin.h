// Stand-in for the link's answer paths used by the main loop until the link exists: the message to
// the attached remote-control client and the InterCom send. Both only record what they were given.
#pragma once
#include <cstdint>
#include <vector>

// code = request tag in the high byte, status in the low byte.
void WIN_SendRemoteMessage(std::uint16_t code, const std::uint8_t* data, int length);
void WIN_InterComSend(const std::uint8_t* packet, int length, const std::uint8_t* target);

struct RemoteMessage {
    std::uint16_t code;
    std::vector<std::uint8_t> data;
    bool interCom;   // sent with WIN_InterComSend
};
const std::vector<RemoteMessage>& WIN_StandinRemoteMessages();
void WIN_StandinRemoteReset();
