// The byte sequences of the decoder sweep, shared by the reference generator and the test:
// every first word with a fixed tail, then the inner words behind each prefix, then a few
// sequences whose later bytes matter (eepmov, 32-bit displacements).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

using DisSweepCase = std::array<std::uint8_t, 12>;

inline std::vector<DisSweepCase> DisSweepCases() {
    std::vector<DisSweepCase> out;
    const std::uint8_t tail[10] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x00, 0x00};
    auto add = [&](std::initializer_list<int> head) {
        DisSweepCase c{};
        int i = 0;
        for (int b : head) c[i++] = std::uint8_t(b);
        for (int t = 0; i < 12; ++i, ++t) c[i] = tail[t];
        out.push_back(c);
    };
    for (int w = 0; w < 0x10000; ++w) add({w >> 8, w & 0xFF});
    // 01 prefixes: the inner first bytes that some prefix takes, and a few neighbours.
    const int inner01[] = {0x04, 0x05, 0x06, 0x07, 0x0C, 0x50, 0x51, 0x52, 0x53, 0x5D, 0x64,
                           0x65, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x79,
                           0x7B};
    for (int pre : {0x00, 0x10, 0x20, 0x30, 0x40, 0x41, 0x60, 0xC0, 0xD0, 0xE0, 0xF0})
        for (int hi : inner01)
            for (int lo = 0; lo < 0x100; ++lo) add({0x01, pre, hi, lo});
    // bit-operation prefixes
    for (int hi = 0x60; hi < 0x79; ++hi)
        for (int lo = 0; lo < 0x100; ++lo) {
            add({0x7C, 0x30, hi, lo});
            add({0x7D, 0x50, hi, lo});
            add({0x7E, 0x12, hi, lo});
            add({0x7F, 0x9A, hi, lo});
            add({0x6A, 0x10, 0xFF, 0x12, hi, lo});
            add({0x6A, 0x18, 0x80, 0x00, hi, lo});
            add({0x6A, 0x30, 0x00, 0x12, 0x34, 0x56, hi, lo});
            add({0x6A, 0x38, 0xFF, 0xFF, 0xFF, 0x00, hi, lo});
        }
    // 32-bit displacement moves: the third and fourth bytes
    for (int a : {0x00, 0x30, 0x70, 0x80, 0x31})
        for (int hi = 0x68; hi < 0x70; ++hi)
            for (int lo = 0; lo < 0x100; ++lo) add({0x78, a, hi, lo, 0x80, 0x00, 0x00, 0x00});
    for (int a : {0x00, 0x40, 0x41})
        for (int lo = 0; lo < 0x100; ++lo)
            for (int x : {0x00, 0x10, 0x30, 0x80})
                add({0x01, a, 0x78, x, 0x6B, lo, 0xFF, 0xFF, 0x80, 0x00});
    for (int b1 : {0x5C, 0xD4, 0x5D})
        for (int b3 : {0x8F, 0x8E}) add({0x7B, b1, 0x59, b3});
    return out;
}
