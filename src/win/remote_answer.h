// The answers to a remote-control client and its stop notifications, as Host driver requests
// that the link's instances forward to the client. The client's next requests come back in the
// reply as input events.
#pragma once
#include <cstdint>

inline constexpr std::uint8_t WIN_REMOTE_ANSWER = 34, WIN_REMOTE_NOTIFY = 36, WIN_REMOTE_NUMBERED_ANSWER = 37;

// The code: the request id in the high byte, the status in the low byte. The answer goes to the
// client being served (HOST_RemoteClient), numbered when several are.
void WIN_SendRemoteMessage(std::uint16_t code, const std::uint8_t* data, int length);
void WIN_SendRemoteNotification(int client);
