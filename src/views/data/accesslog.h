// Data.LOG: a ring of the latest target events (reads, writes, go, reset, break, software
// breakpoint writes) that the debugger core appends to, frozen by an emulator error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"

struct AccessLogEntry {
    std::uint32_t address, access, length, width;
    std::uint32_t kind;   // event kind + 1; 0 an empty slot
    std::uint32_t time;   // host ticks in ms
    std::uint32_t dataValid;
    std::uint8_t data[8];
};
inline constexpr std::uint32_t DATA_LOG_DEFAULT_SIZE = 64;

void DATA_LogAccess(const AddressValue* address, std::uint32_t length, int width, int kind);
void DATA_LogAccessData(const std::uint8_t* data, std::uint32_t length);
void DATA_LogNoteError(int code);
void DATA_LogReset();
int DATA_LogCommand(std::intptr_t);

// The entries from the oldest to the newest and the stop word (tests).
std::vector<AccessLogEntry> DATA_LogEntries();
std::uint32_t DATA_LogStopWord();
void DATA_ResetLogForTests();
