// The FILE driver of slot 3 on Linux: answers the file layer's requests with POSIX calls.
// Its query reply tells the layer the host's conventions: LF line ends (kind 4), '/' as the
// separator, names kept and compared exactly.
#pragma once
#include <cstddef>
#include <cstdint>

// Entry of slot 3: request in the entry's form {u16 length, u8 code, payload}, reply buffer.
void FILE_DriverEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);

// Maps an errno value to a file error bit, writing it to the diagnostic file when that is open.
std::uint32_t FILE_SvcMapError(int error);

// The configured strings the service answers (requests 49, 50, 57, 59). Until they are set the
// service answers the configuration's own values.
void FILE_SvcSetConfigured(std::uint8_t code, const char* text);

inline constexpr int FILE_SVC_PIPES = 9;
inline constexpr int FILE_SVC_FIND_LIMIT = 3838;  // find-next replies stop past this length

// Tests: close every handle and pipe, forget the configuration lines and the search.
void FILE_SvcReset();
