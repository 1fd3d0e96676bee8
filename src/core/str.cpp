#include "core/str.h"

void STR_FillShorts(std::uint16_t* dst, int n, std::uint16_t value) {
    for (int i = 0; i < n; ++i) dst[i] = value;
}

void STR_FillInts(std::uint32_t* dst, int n, std::uint32_t value) {
    for (int i = 0; i < n; ++i) dst[i] = value;
}

void STR_FillLongs(std::uint32_t* dst, int n, std::uint32_t value) { STR_FillInts(dst, n, value); }

int STR_CopyUntilChar(char* dst, const char* src, int n, int stop, const char** end) {
    int i = 0;
    while (i < n && src[i] && src[i] != static_cast<char>(stop)) {
        dst[i] = src[i];
        ++i;
    }
    dst[i] = 0;
    if (end) *end = src + i;
    return i;
}

int STR_CopyBounded(char* dst, const char* src, int n) {
    return STR_CopyUntilChar(dst, src, n, 0, nullptr);
}

int STR_CompareBytes(const void* a, const void* b, int n) {
    auto* pa = static_cast<const std::uint8_t*>(a);
    auto* pb = static_cast<const std::uint8_t*>(b);
    for (int i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return n - i;
    return 0;
}

int STR_CompareWithTable(const char* a, const char* b, const std::uint8_t* map, bool* exact) {
    auto ua = reinterpret_cast<const std::uint8_t*>(a);
    auto ub = reinterpret_cast<const std::uint8_t*>(b);
    std::size_t i = 0;
    while (ua[i] == ub[i] && ua[i]) ++i;
    if (ua[i] == ub[i]) {
        if (exact) *exact = true;
        return 0;
    }
    for (;; ++i) {
        int ma = map ? map[ua[i]] : ua[i];
        int mb = map ? map[ub[i]] : ub[i];
        if (ma != mb) return ma - mb;
        if (!ua[i] || !ub[i]) return 0;
    }
}

int STR_FindChar(const char* s, int n, int c) {
    for (int i = 0; i < n; ++i)
        if (s[i] == static_cast<char>(c)) return i;
    return -1;
}

int STR_FindByte(const std::uint8_t* s, int n, int c) {
    for (int i = 0; i < n; ++i)
        if (s[i] == static_cast<std::uint8_t>(c)) return i;
    return -1;
}

int STR_FindCharReverse(const char* s, int pos, int c) {
    for (int i = pos - 1; i >= 0; --i)
        if (s[i] == static_cast<char>(c)) return i;
    return -1;
}
