// The 32-bit screen cell: character, attribute and item tag. Shared by the window system and the
// layers below it that build cells of their own (script output).
#pragma once

#include <cstdint>

using ScreenCell = std::uint32_t;

constexpr std::uint8_t WIN_CellChar(ScreenCell c) { return static_cast<std::uint8_t>(c); }
// The character a cell gives in plain text: a code-0 cell reads as '.', as the display shows it,
// so that it never ends the text it is part of.
constexpr char WIN_CellTextChar(ScreenCell c) { return WIN_CellChar(c) ? static_cast<char>(WIN_CellChar(c)) : '.'; }
constexpr std::uint8_t WIN_CellAttribute(ScreenCell c) { return static_cast<std::uint8_t>(c >> 8); }
// Bits 8-23: the attribute the display receives.
constexpr std::uint16_t WIN_CellAttribute16(ScreenCell c) { return static_cast<std::uint16_t>(c >> 8); }
constexpr std::uint8_t WIN_CellTag(ScreenCell c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr bool WIN_IsGraphicCell(ScreenCell c) { return WIN_CellAttribute(c) >= 0xF0; }
constexpr ScreenCell WIN_MakeCell(std::uint8_t ch, std::uint32_t attributeWord) {
    return (attributeWord & 0xFFFFFF00u) | ch;
}
