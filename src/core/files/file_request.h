// How the file layer reaches the FILE driver: one request in flight at a time, built in a
// private buffer and answered into a private reply buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/driver.h"

// FILE driver request codes.
enum : std::uint8_t {
    FREQ_INIT = 0,
    FREQ_EXIT = 1,
    FREQ_CONFIG = 2,
    FREQ_QUERY = 3,
    FREQ_OPEN = 16,
    FREQ_CLOSE = 17,
    FREQ_READ = 18,
    FREQ_WRITE = 19,
    FREQ_DELETE = 20,
    FREQ_RENAME = 21,
    FREQ_RESERVED22 = 22,
    FREQ_CURRENT_DIR = 48,
    FREQ_SYSTEM_DIR = 49,
    FREQ_TEMP_DIR = 50,
    FREQ_FIND_FIRST = 51,
    FREQ_FIND_CLOSE = 52,
    FREQ_FIND_NEXT = 53,
    FREQ_CHANGE_DIR = 54,
    FREQ_MAKE_DIR = 55,
    FREQ_REMOVE_DIR = 56,
    FREQ_IDENTIFIER = 57,
    FREQ_HOME_DIR = 58,
    FREQ_CONFIG_NAME = 59,
    FREQ_STAT = 64,
    FREQ_RESOLVE_LINK = 65,
    FREQ_PIPE_OPEN = 80,
    FREQ_PIPE_CLOSE = 81,
    FREQ_PIPE_READ = 82,
    FREQ_PIPE_WRITE = 83,
};

// Builder of one request payload.
struct FileRequest {
    std::uint8_t code = 0;
    std::size_t length = 0;  // payload bytes so far
    std::uint8_t* payload = nullptr;

    void U16(std::uint32_t v);
    void U32(std::uint32_t v);
    void Bytes(const void* data, std::size_t n);
    void Text(const char* text, std::size_t limit);  // at most limit characters, then a zero
};

// The reply of the last request.
struct FileReply {
    const std::uint8_t* payload = nullptr;
    int length = 0;  // payload bytes; 0 when the driver gave no reply
    // Status word of replies that carry one; a missing reply counts as a physical error.
    std::uint32_t Status() const;
    const std::uint8_t* After() const { return payload + 2; }  // behind the status
    int AfterLength() const { return length >= 2 ? length - 2 : 0; }
};

// Starts a request with the given code (the previous reply becomes invalid).
FileRequest& FILE_BeginRequest(std::uint8_t code);
// Sends the request built so far and returns its reply.
FileReply FILE_SendRequest();

// Tests: replace the FILE driver seen by the layer (null: route to slot 3 again).
void FILE_SetDriverOverride(DriverEntry entry);
// Total of requests sent since the last reset (for tests of the transfer pattern).
std::uint32_t FILE_RequestCount();
