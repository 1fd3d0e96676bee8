// Rows of the real tools' listings that the tests compare with: `objdump -G` stab rows,
// `objdump -d` instruction rows and `readelf -sW` symbol rows.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

namespace tool_rows {
inline bool AllOf(const std::string& s, const char* set) {
    return !s.empty() && s.find_first_not_of(set) == std::string::npos;
}
inline std::string TrimLeft(const std::string& s) {
    const std::size_t at = s.find_first_not_of(" \t");
    return at == std::string::npos ? std::string() : s.substr(at);
}
}  // namespace tool_rows

// "Symnum n_type n_othr n_desc n_value n_strx String"; the header and the "-1 HdrSym" row are no rows.
struct StabRow {
    std::string type;
    int desc = 0;
    std::uint32_t value = 0;
    std::string text;   // the string column, from its first character to the end of the line

    // The text up to the first character of `stops` (the name of "name:type" strings).
    std::string Head(const char* stops = ": \t") const { return text.substr(0, text.find_first_of(stops)); }
};

inline std::optional<StabRow> TEST_ParseStabRow(const std::string& line) {
    using namespace tool_rows;
    std::istringstream in(line);
    std::string number, type, other, desc, value, strx;
    if (!(in >> number >> type >> other >> desc >> value >> strx)) return std::nullopt;
    const char* decimal = "0123456789";
    if (!AllOf(number, decimal) || !AllOf(other, decimal) || !AllOf(desc, decimal) ||
        !AllOf(value, "0123456789abcdef") || !AllOf(strx, decimal))
        return std::nullopt;
    StabRow row;
    row.type = type;
    row.desc = std::stoi(desc);
    row.value = static_cast<std::uint32_t>(std::stoull(value, nullptr, 16));
    std::string rest;
    std::getline(in, rest);
    row.text = TrimLeft(rest);
    return row;
}

// "  addr:\tbytes \ttext"; a continuation row of a long instruction has no text.
struct InsnRow {
    std::uint32_t address = 0;
    std::string bytes;
    std::string text;
};

inline std::optional<InsnRow> TEST_ParseInsnRow(const std::string& line) {
    using namespace tool_rows;
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) return std::nullopt;
    const std::string address = TrimLeft(line.substr(0, colon));
    if (!AllOf(address, "0123456789abcdef")) return std::nullopt;
    InsnRow row;
    row.address = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    const std::string rest = line.substr(colon + 2);
    const std::size_t tab = rest.find('\t');
    row.bytes = rest.substr(0, tab);
    if (tab != std::string::npos) row.text = rest.substr(tab + 1);
    return row;
}

// A row of `readelf -sW`: "Num: Value Size Type Bind Vis Ndx Name"; rows without a name are none.
struct ElfSymbolRow {
    std::uint32_t value = 0, size = 0;
    std::string type, bind, name;
};

inline std::optional<ElfSymbolRow> TEST_ParseElfSymbolRow(const std::string& line) {
    char type[16], bind[16], vis[16], ndx[16], name[256];
    unsigned number, value, size;
    if (std::sscanf(line.c_str(), " %u: %x %u %15s %15s %15s %15s %255s", &number, &value, &size, type, bind, vis, ndx,
                    name) != 8)
        return std::nullopt;
    return ElfSymbolRow{value, size, type, bind, name};
}
