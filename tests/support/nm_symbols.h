// The symbols of a cross-built program as the cross tools' nm listed them in its ".nm" file:
// (address, kind letter, name) per line.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct NmSymbol {
    std::uint32_t address;
    char kind;
    std::string name;
};

inline std::vector<NmSymbol> TEST_NmSymbols(const std::string& program) {
    std::vector<NmSymbol> out;
    std::ifstream in(program + ".nm");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string address, kind, name;
        if (f >> address >> kind >> name)
            out.push_back(NmSymbol{static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)), kind[0], name});
    }
    return out;
}

// The address of the program's symbol `name`; 0 when nm did not list it.
inline std::uint32_t TEST_NmSymbol(const std::string& program, const std::string& name) {
    for (const NmSymbol& s : TEST_NmSymbols(program))
        if (s.name == name) return s.address;
    return 0;
}
