// The Data views' test program of one CPU class: its image loaded at its link address and its
// symbols from the cross tools' nm.
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef ZQ7_DATAPROG
namespace dataprog {

struct Program {
    std::vector<std::uint8_t> image;
    std::map<std::string, std::uint32_t> symbols;   // without the leading '_'
};

inline Program Load(const std::string& cls) {
    Program p;
    const std::string base = std::string(ZQ7_DATAPROG) + "-" + cls;
    std::ifstream in(base + ".bin", std::ios::binary);
    p.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream nm(base + ".nm");
    for (std::string line; std::getline(nm, line);) {
        std::istringstream s(line);
        std::string address, kind, name;
        if (!(s >> address >> kind >> name)) continue;
        if (!name.empty() && name[0] == '_') name = name.substr(1);
        p.symbols[name] = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return p;
}

}  // namespace dataprog
#endif
