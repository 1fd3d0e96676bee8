// Pieces of the Linux FILE service shared by its source files.
#pragma once
#include <cstddef>
#include <cstdint>

// A decoded request and the reply being built.
struct SvcCall {
    std::uint8_t code = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;  // payload bytes
    std::uint8_t* reply = nullptr;

    // Reading the payload; every read is bounds-checked and a short payload makes ok false.
    std::size_t at = 0;
    bool ok = true;
    std::uint32_t U16();
    std::uint32_t U32();
    // A zero-terminated name of at most limit characters; null (and ok false) when it does not fit.
    const char* Name(std::size_t limit);

    // Building the reply: {u16 length, payload}.
    void Clear();                       // length 0
    void Status(std::uint32_t status);  // length 2, the status
    void PutU16(std::uint32_t v);
    void PutU32(std::uint32_t v);
    void PutBytes(const void* data, std::size_t n);
    std::size_t ReplyLength() const;
};

// open(2) access mode of the request flags 0x0300 (read, write, both), -1 for anything else.
int SvcAccessMode(std::uint32_t flags);

// Stamp of a file's last write: the sum of the two 32-bit halves of its time in nanoseconds.
std::uint32_t SvcStamp(long seconds, long nanoseconds);

void SvcFindFirst(SvcCall& call);
void SvcFindNext(SvcCall& call);
void SvcFindClose(SvcCall& call);
void SvcResetFind();

void SvcPipeOpen(SvcCall& call);
void SvcPipeClose(SvcCall& call);
void SvcPipeRead(SvcCall& call);
void SvcPipeWrite(SvcCall& call);
void SvcResetPipes();
