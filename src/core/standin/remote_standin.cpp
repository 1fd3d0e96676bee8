#include "core/standin/remote_standin.h"

#include <string>

#include "core/standin/standin_log.h"

namespace {
std::vector<RemoteMessage> g_sent;
}

void WIN_SendRemoteMessage(std::uint16_t code, const std::uint8_t* data, int length) {
    RemoteMessage m{code, {}, false};
    if (data && length > 0) m.data.assign(data, data + length);
    g_sent.push_back(m);
    STANDIN_Note("remote-answer " + std::to_string(code));
}

void WIN_InterComSend(const std::uint8_t* packet, int length, const std::uint8_t*) {
    RemoteMessage m{0, {}, true};
    if (packet && length > 0) m.data.assign(packet, packet + length);
    g_sent.push_back(m);
    STANDIN_Note("intercom-send");
}

const std::vector<RemoteMessage>& WIN_StandinRemoteMessages() { return g_sent; }
void WIN_StandinRemoteReset() { g_sent.clear(); }
