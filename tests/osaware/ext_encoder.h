// Writes extension files from the fields of the format, and reads the PowerPC fixtures the build
// made (raw text and data images with their symbol table).
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace extenc {

inline void Be(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int k = n - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

struct File {
    std::string version = "002";
    std::string name = "test";
    std::vector<std::uint8_t> text, data;
    std::uint32_t entry = 0;
    bool longText = false, longData = false, longEntry = false;
    std::uint32_t dataAddress = 0x10000;   // written only with longData
    bool heap = false;                     // an "hs" field
    std::uint32_t heapStart = 0;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out(72, 0);
        for (std::size_t k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>("ZQ7M"[k]);
        for (std::size_t k = 0; k < 3 && k < version.size(); ++k) out[5 + k] = static_cast<std::uint8_t>(version[k]);
        for (std::size_t k = 0; k < 17 && k < name.size(); ++k) out[54 + k] = static_cast<std::uint8_t>(name[k]);
        const auto tagged = [&](const char* tag, bool wide, std::uint32_t v) {
            out.push_back(static_cast<std::uint8_t>(wide ? tag[0] | 0x20 : tag[0]));
            out.push_back(static_cast<std::uint8_t>(wide ? tag[1] | 0x20 : tag[1]));
            Be(out, v, wide ? 4 : 2);
        };
        tagged("TL", longText, static_cast<std::uint32_t>(text.size()));
        tagged("DL", longData, static_cast<std::uint32_t>(data.size()));
        if (longData) {
            Be(out, 0, 2);
            Be(out, dataAddress, 4);
        }
        tagged("EP", longEntry, entry);
        if (heap) {
            out.push_back('h');
            out.push_back('s');
            Be(out, heapStart, 4);
            Be(out, 0, 2);
        }
        for (const char c : std::string("TEXT")) out.push_back(static_cast<std::uint8_t>(c));
        out.insert(out.end(), text.begin(), text.end());
        for (const char c : std::string("DATA")) out.push_back(static_cast<std::uint8_t>(c));
        out.insert(out.end(), data.begin(), data.end());
        for (const char c : std::string("ZQ7E")) out.push_back(static_cast<std::uint8_t>(c));
        return out;
    }
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A fixture the build made: its images and symbols.
struct Built {
    std::vector<std::uint8_t> text, data;
    std::map<std::string, std::uint32_t> symbols;
    std::uint32_t At(const std::string& name) const { return symbols.at(name); }
    // A version 2 file of the fixture with the entry at a symbol (text offset 0 when empty).
    File AsFile(const std::string& entry = "") const {
        File f;
        f.text = text;
        f.data = data;
        f.entry = entry.empty() ? 0 : At(entry);
        return f;
    }
};

inline Built Load(const std::string& base) {
    Built b{ReadAll(base + ".text"), ReadAll(base + ".data"), {}};
    std::ifstream nm(base + ".nm");
    std::string line;
    while (std::getline(nm, line)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) b.symbols[name] = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return b;
}

}  // namespace extenc
