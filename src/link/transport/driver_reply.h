// The configuration error reply of the link's drivers, as the start-up reads every driver's: a
// status word, then the text, in a reply of the fixed length.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/driver.h"

inline constexpr int LINK_SYNTAX_REPLY = 32;

inline void LINK_PutSyntaxError(std::uint8_t* reply) {
    std::memset(reply + 2, 0, LINK_SYNTAX_REPLY);
    std::memcpy(reply + 4, "syntax error", 12);
    HOST_PutU16(reply, LINK_SYNTAX_REPLY);
}
