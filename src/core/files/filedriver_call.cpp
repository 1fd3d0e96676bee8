// Decoding requests and building replies for the Linux FILE service, with bounds checks on
// every field of a request.
#include <cstring>
#include <fcntl.h>

#include "core/driver.h"
#include "core/files/filedriver_internal.h"

namespace {

constexpr std::size_t kReplyLimit = HOST_TRANSFER_AREA - 2;

}  // namespace

std::uint32_t SvcCall::U16() {
    if (at + 2 > length) {
        ok = false;
        return 0;
    }
    std::uint32_t v = HOST_GetU16(payload + at);
    at += 2;
    return v;
}

std::uint32_t SvcCall::U32() {
    if (at + 4 > length) {
        ok = false;
        return 0;
    }
    std::uint32_t v = HOST_GetU32(payload + at);
    at += 4;
    return v;
}

const char* SvcCall::Name(std::size_t limit) {
    if (at >= length) {
        ok = false;
        return nullptr;
    }
    const char* start = reinterpret_cast<const char*>(payload + at);
    std::size_t room = length - at;
    std::size_t n = strnlen(start, room);
    if (n == room || n > limit) {
        ok = false;
        return nullptr;
    }
    at += n + 1;
    return start;
}

void SvcCall::Clear() { HOST_PutU16(reply, 0); }

void SvcCall::Status(std::uint32_t status) {
    HOST_PutU16(reply, 2);
    HOST_PutU16(reply + 2, status);
}

void SvcCall::PutU16(std::uint32_t v) {
    std::uint8_t b[2];
    HOST_PutU16(b, v);
    PutBytes(b, 2);
}

void SvcCall::PutU32(std::uint32_t v) {
    std::uint8_t b[4];
    HOST_PutU32(b, v);
    PutBytes(b, 4);
}

void SvcCall::PutBytes(const void* data, std::size_t n) {
    std::size_t len = HOST_GetU16(reply);
    if (len + n > kReplyLimit) n = kReplyLimit - len;
    std::memcpy(reply + 2 + len, data, n);
    HOST_PutU16(reply, static_cast<std::uint32_t>(len + n));
}

std::size_t SvcCall::ReplyLength() const { return HOST_GetU16(reply); }

int SvcAccessMode(std::uint32_t flags) {
    switch (flags & 0x0300) {
        case 0x0100: return O_RDONLY;
        case 0x0200: return O_WRONLY;
        case 0x0300: return O_RDWR;
        default: return -1;
    }
}

std::uint32_t SvcStamp(long seconds, long nanoseconds) {
    std::uint64_t t = static_cast<std::uint64_t>(seconds) * 1000000000u +
                      static_cast<std::uint64_t>(nanoseconds);
    return static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(t >> 32);
}

