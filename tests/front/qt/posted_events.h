// Reading back the GuiEvents the Qt front end posted: words and texts of the recorded records.
#pragma once

#include <string>
#include <vector>

#include "qt_fixture.h"

namespace qt25 {

inline int Word(const std::vector<std::uint8_t>& e, std::size_t i) {
    return 2 * i + 1 < e.size() ? e[2 * i] | (e[2 * i + 1] << 8) : -1;
}
inline std::string TextAt(const std::vector<std::uint8_t>& e, std::size_t word, std::size_t length) {
    const std::size_t at = 2 * word;
    return at + length <= e.size() ? std::string(e.begin() + static_cast<long>(at), e.begin() + static_cast<long>(at + length)) : "";
}
// The recorded events with this code.
inline std::vector<std::vector<std::uint8_t>> WithCode(int code) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e : qttest::Posted())
        if (Word(e, 0) == code) out.push_back(e);
    return out;
}
inline std::vector<int> Codes() {
    std::vector<int> out;
    for (const auto& e : qttest::Posted()) out.push_back(Word(e, 0));
    return out;
}
// A display list begun with these bytes, with room to grow (the optimiser's bounds checks take a
// small list's growth for an overflow).
inline std::vector<std::uint8_t> Ops(std::initializer_list<int> head) {
    std::vector<std::uint8_t> ops;
    ops.reserve(256);
    for (int b : head) ops.push_back(static_cast<std::uint8_t>(b));
    return ops;
}
inline void Append(std::vector<std::uint8_t>& ops, const std::vector<std::uint8_t>& more) {
    for (std::uint8_t b : more) ops.push_back(b);
}
inline void Add(std::vector<std::uint8_t>& ops, const std::string& text) {
    for (char c : text) ops.push_back(static_cast<std::uint8_t>(c));
    ops.push_back(0);
}
inline void Add16(std::vector<std::uint8_t>& ops, int v) {
    ops.push_back(static_cast<std::uint8_t>(v & 0xFF));
    ops.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace qt25
