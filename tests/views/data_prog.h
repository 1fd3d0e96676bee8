// The Data views' test program of one CPU class: its image loaded at its link address and its
// symbols from the cross tools' nm.
#pragma once
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sym/sym.h"

#ifdef ZQ7_DATAPROG
namespace dataprog {

struct Program {
    std::vector<std::uint8_t> image;
    std::map<std::string, std::uint32_t> symbols;   // without the leading '_'
    std::vector<std::pair<std::uint32_t, std::string>> code;   // the text symbols in address order
    std::string disassembly;                                   // objdump -d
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
        // The debug information's function markers (.bf, .ef) are no symbols of the program.
        if (!(s >> address >> kind >> name) || name[0] == '.') continue;
        if (!name.empty() && name[0] == '_') name = name.substr(1);
        p.symbols[name] = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        if (kind == "T" || kind == "t") p.code.emplace_back(p.symbols[name], name);
    }
    std::ifstream dis(base + ".dis");
    p.disassembly.assign(std::istreambuf_iterator<char>(dis), std::istreambuf_iterator<char>());
    return p;
}

// The program's nm symbols as labels of one module, as a loader would enter them.
inline void AddSymbols(const Program& p, const char* name) {
    SYM_NewProgram();
    SymbolProgram* program = SYM_CurrentProgram();
    std::snprintf(program->nameBuffer, sizeof program->nameBuffer, "%s", name);
    program->nameLength = static_cast<std::uint16_t>(std::strlen(program->nameBuffer));
    SymbolModule m{};
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 0x41;
    m.start = 0x100;
    m.end = 0x100 + static_cast<std::uint32_t>(p.image.size()) - 1;
    m.location = SYM_PROGRAM_CLASS;
    m.parent = program;
    program->start = m.start;
    program->end = m.end;
    SymbolModule* module = SYM_AddModule(&m, name, static_cast<int>(std::strlen(name)));
    // Each text symbol a function up to the next one.
    for (std::size_t i = 0; i + 1 < p.code.size(); ++i) {
        if (p.code[i].first == p.code[i + 1].first) continue;
        SymbolFunctionStatic f{};
        f.kind = SYM_KIND_FUNCTION;
        f.itemClass = 0x41;
        f.start = p.code[i].first;
        f.end = p.code[i + 1].first - 1;
        f.location = SYM_PROGRAM_CLASS;
        f.parent = module;
        SymbolItem* item = SYM_AddStatic(&f, p.code[i].second.c_str(), static_cast<int>(p.code[i].second.size()));
        FunctionRecord r{};
        static_cast<SymbolTyped&>(r) = *static_cast<SymbolTyped*>(item);
        r.next = nullptr;
        SYM_AddFunction(&r);
    }
    for (const auto& [symbol, address] : p.symbols) {
        SymbolFunctionStatic t{};
        t.kind = SYM_KIND_LABEL;
        t.itemClass = 0x41;
        t.start = address;
        t.end = address - 1;
        t.location = SYM_PROGRAM_CLASS;
        t.parent = module;
        SYM_AddStatic(&t, symbol.c_str(), static_cast<int>(symbol.size()));
    }
    SYM_FinishProgramArena();
    SYM_BuildProgramIndexes();
    SYM_SetCurrentProgram(nullptr);
}

}  // namespace dataprog
#endif
