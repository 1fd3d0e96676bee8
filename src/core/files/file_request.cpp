#include "core/files/file_request.h"

#include <cstring>

#include "core/files/file.h"

namespace {

constexpr std::size_t kAreaSize = HOST_TRANSFER_AREA;

struct RequestState {
    std::uint8_t request[kAreaSize];
    std::uint8_t reply[kAreaSize];
    FileRequest builder;
    std::uint8_t* building = nullptr;  // buffer of the request being built
    DriverEntry override = nullptr;
    std::uint32_t count = 0;
};

RequestState& State() {
    static RequestState state;
    return state;
}

}  // namespace

void FileRequest::U16(std::uint32_t v) {
    HOST_PutU16(payload + length, v);
    length += 2;
}

void FileRequest::U32(std::uint32_t v) {
    HOST_PutU32(payload + length, v);
    length += 4;
}

void FileRequest::Bytes(const void* data, std::size_t n) {
    std::memcpy(payload + length, data, n);
    length += n;
}

void FileRequest::Text(const char* text, std::size_t limit) {
    std::size_t n = text ? strnlen(text, limit) : 0;
    Bytes(text, n);
    payload[length++] = 0;
}

std::uint32_t FileReply::Status() const {
    if (length < 2) return FILE_ERR_PHYSICAL;
    return HOST_GetU16(payload);
}

FileRequest& FILE_BeginRequest(std::uint8_t code) {
    RequestState& s = State();
    // Through the driver table the request is built in place in the shared request buffer.
    s.building = s.override ? s.request : HOST_GetRequestBuffer();
    s.builder.code = code;
    s.builder.length = 0;
    s.builder.payload = s.building + 4;
    return s.builder;
}

FileReply FILE_SendRequest() {
    RequestState& s = State();
    ++s.count;
    std::uint8_t* request = s.building;
    // The caller's form {u16 length, u8 slot, u8 code, payload}.
    HOST_PutU16(request, static_cast<std::uint32_t>(s.builder.length + 2));
    request[2] = HOST_SLOT_FILE;
    request[3] = s.builder.code;
    std::uint8_t* reply;
    if (s.override) {
        // The entry's form one byte further on, as the router hands it over.
        reply = s.reply;
        HOST_PutU16(reply, 0);
        HOST_PutU16(request + 1, static_cast<std::uint32_t>(s.builder.length + 1));
        std::uint32_t slotWord = 0;
        s.override(request + 1, reply, &slotWord);
    } else {
        HOST_SendDriverRequest(request);
        reply = HOST_GetReplyBuffer();
    }
    FileReply answer;
    answer.payload = reply + 2;
    answer.length = HOST_GetU16(reply);
    if (answer.length > static_cast<int>(kAreaSize - 2)) answer.length = kAreaSize - 2;
    return answer;
}

void FILE_SetDriverOverride(DriverEntry entry) {
    State().override = entry;
    State().count = 0;
}

std::uint32_t FILE_RequestCount() { return State().count; }
