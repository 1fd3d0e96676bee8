// Bytes as upper-case hex pairs, each followed by a blank, for test messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string HexBytes(const std::uint8_t* b, std::size_t n) {
    std::string s;
    char x[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(x, sizeof x, "%02X ", b[i]);
        s += x;
    }
    return s;
}
