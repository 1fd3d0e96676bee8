#include "win/remote_answer.h"

#include <cstring>

#include "core/driver.h"
#include "win/input_queue.h"

namespace {

constexpr int kDisplayAnswer = 4;

// The reply holds the display's 4 answer bytes, then input events.
int TakeEvents(std::uint8_t* reply) {
    const int length = HOST_GetU16(reply);
    const int words = (length - kDisplayAnswer) / 2;
    if (words <= 0) return 0;
    static std::uint16_t events[WIN_QUEUE_WORDS];
    const int n = words < WIN_QUEUE_WORDS ? words : WIN_QUEUE_WORDS;
    for (int i = 0; i < n; ++i) events[i] = static_cast<std::uint16_t>(HOST_GetU16(reply + 2 + kDisplayAnswer + 2 * i));
    WIN_PostEvent(events, n);
    return 0;
}

void Submit(std::uint8_t code, const std::uint8_t* body, int length) {
    std::uint8_t* request = HOST_GetRequestBuffer();
    if (length < 0 || length + 4 > static_cast<int>(HOST_TRANSFER_AREA)) return;
    HOST_PutU16(request, static_cast<std::uint32_t>(length + 2));
    request[2] = HOST_SLOT_HOST;
    request[3] = code;
    if (length) std::memmove(request + 4, body, static_cast<std::size_t>(length));
    HOST_SendBufferedRequest(TakeEvents);
}

}  // namespace

void WIN_SendRemoteMessage(std::uint16_t code, const std::uint8_t* data, int length) {
    if (length < 0 || length + 6 > static_cast<int>(HOST_TRANSFER_AREA)) return;
    static std::uint8_t body[HOST_TRANSFER_AREA];
    // A numbered client's answer carries its number first.
    const int client = HOST_RemoteClient();
    const int at = client >= 0 ? 1 : 0;
    body[0] = static_cast<std::uint8_t>(client);
    HOST_PutU16(body + at, code);
    if (length) std::memcpy(body + at + 2, data, static_cast<std::size_t>(length));
    Submit(client >= 0 ? WIN_REMOTE_NUMBERED_ANSWER : WIN_REMOTE_ANSWER, body, at + length + 2);
}

void WIN_SendRemoteNotification(int client) {
    const std::uint8_t number = static_cast<std::uint8_t>(client);
    Submit(WIN_REMOTE_NOTIFY, &number, 1);
}
