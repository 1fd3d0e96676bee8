// The views tests' program: its reference listing and symbols from the cross tools, and the
// symbol database filled from them as a loader would.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sym/sym.h"

#ifdef ZQ7_LISTPROG
namespace listprog {
// One instruction of the reference listing, with the source line objdump -l put before it (0
// none).
struct RefInstruction {
    std::uint32_t address, length;
    std::string text;
    int line;
};
struct Reference {
    std::vector<RefInstruction> code;
    std::map<std::string, std::uint32_t> symbols;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The reference of a program built as `base` (.dis, .nm) from the source file `source`.
inline Reference LoadReference(const std::string& base = ZQ7_LISTPROG, const std::string& source = "list_prog.c") {
    Reference ref;
    std::istringstream dis(ReadFile(base + ".dis"));
    int line = 0;
    const std::string marker = source + ":";
    for (std::string s; std::getline(dis, s);) {
        // "list_prog.c:N" names the source line of the instructions that follow.
        if (s.rfind(marker, 0) == 0) {
            line = std::stoi(s.substr(marker.size()));
            continue;
        }
        // " addr:\tbytes\ttext", or " addr:\tbytes" for the rest of a long instruction's bytes.
        const std::size_t colon = s.find(":\t");
        const std::size_t start = s.find_first_not_of(' ');
        if (colon == std::string::npos || start >= colon ||
            s.find_first_not_of("0123456789abcdef", start) != colon)
            continue;
        const std::size_t tab = s.find('\t', colon + 2);
        std::string bytes = s.substr(colon + 2, tab == std::string::npos ? std::string::npos : tab - colon - 2);
        while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
        const auto count = static_cast<std::uint32_t>((bytes.size() + 1) / 3);
        if (tab == std::string::npos) {
            if (!ref.code.empty()) ref.code.back().length += count;
            continue;
        }
        ref.code.push_back({static_cast<std::uint32_t>(std::stoul(s.substr(start, colon - start), nullptr, 16)), count,
                            s.substr(tab + 1), line});
        line = 0;
    }
    std::istringstream nm(ReadFile(base + ".nm"));
    for (std::string s; std::getline(nm, s);) {
        std::istringstream f(s);
        std::string value, kind, name;
        f >> value >> kind >> name;
        if (!name.empty()) ref.symbols[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    }
    return ref;
}

// Numbers of the operands as "0x" and lower-case hex, whether written with or without the prefix;
// a word that only starts with hex letters (er2, ccr) is no number.
inline std::string CanonicalNumbers(const std::string& ops) {
    std::string out;
    for (std::size_t i = 0; i < ops.size();) {
        const bool start = i == 0 || !std::isalnum(static_cast<unsigned char>(ops[i - 1]));
        std::size_t j = i;
        if (start && ops.compare(i, 2, "0x") == 0) j += 2;
        std::size_t k = j;
        while (k < ops.size() && std::isxdigit(static_cast<unsigned char>(ops[k]))) ++k;
        if (start && k > j && (k == ops.size() || !std::isalnum(static_cast<unsigned char>(ops[k])))) {
            char hex[24];
            std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(ops.substr(j, k - j), nullptr, 16));
            out += hex;
            i = k;
        } else {
            out += ops[i++];
        }
    }
    return out;
}

// Mnemonic and operands in one spelling for both listings, as the decoder tests compare them:
// lower case, no size suffix, one tab after the mnemonic, push and pop as the moves they are, sp
// as er7, no address-size suffixes, branch targets as the address the reference puts in brackets,
// numbers in one form.
inline std::string Normalised(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    const std::size_t gap = t.find_first_of(" \t");
    std::string m = t.substr(0, gap);
    if (m.size() > 2 && m[m.size() - 2] == '.') m.resize(m.size() - 2);
    if (gap == std::string::npos) return m;
    std::string ops = t.substr(t.find_first_not_of(" \t", gap));
    // ".-28 (0x134)": the target in brackets
    if (ops.size() > 2 && ops[0] == '.' && (ops[1] == '-' || ops[1] == '+') && ops.back() == ')') {
        const std::size_t open = ops.find(" (");
        if (open != std::string::npos) ops = ops.substr(open + 2, ops.size() - open - 3);
    }
    // address-size suffixes ":8" ... ":32"
    for (std::size_t at; (at = ops.find(':')) != std::string::npos;) {
        std::size_t end = at + 1;
        while (end < ops.size() && std::isdigit(static_cast<unsigned char>(ops[end]))) ++end;
        ops.erase(at, end - at);
    }
    // sp is er7
    for (std::size_t at = 0; (at = ops.find("sp", at)) != std::string::npos; at += 3) {
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(ops[at - 1]));
        const bool after = at + 2 >= ops.size() || !std::isalnum(static_cast<unsigned char>(ops[at + 2]));
        if (before && after) ops.replace(at, 2, "er7");
    }
    if (m == "push") m = "mov", ops += ",@-er7";
    if (m == "pop") m = "mov", ops = "@er7+," + ops;
    return m + "\t" + CanonicalNumbers(ops);
}

// The symbol database filled from the reference listing, as a loader would: one module and
// source, a line record per source-line marker up to the next one, and the program's symbols.
inline void BuildSymbols(const Reference& ref, const std::string& file = "list_prog.c") {
    SYM_NewProgram();
    SymbolProgram* p = SYM_CurrentProgram();
    std::strcpy(p->nameBuffer, "list_prog");
    p->nameLength = 9;
    SymbolModule m{};
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 0x41;
    m.start = 0x100;
    m.end = ref.code.back().address + ref.code.back().length - 1;
    m.location = SYM_PROGRAM_CLASS;
    m.parent = p;
    p->start = m.start;
    p->end = m.end;
    SymbolModule* module = SYM_AddModule(&m, "list_prog", 9);
    SourceRecord src{};
    src.parent = module;
    src.state = -1;
    std::snprintf(src.path, sizeof src.path, "%s/tests/views/%s", ZQ7_SOURCE_DIR, file.c_str());
    SourceRecord* source = SYM_AddSource(&src, file.c_str(), static_cast<int>(file.size()));
    // The program's own symbols (nm's text and data names) as labels of the module.
    for (const auto& [name, address] : ref.symbols) {
        if (name.size() < 2 || name[0] != '_' || address >= 0x1000) continue;
        SymbolFunctionStatic t{};
        t.kind = SYM_KIND_LABEL;
        t.itemClass = 0x41;
        t.start = address;
        t.end = address - 1;
        t.location = SYM_PROGRAM_CLASS;
        t.parent = module;
        SYM_AddStatic(&t, name.c_str() + 1, static_cast<int>(name.size() - 1));
    }
    for (std::size_t i = 0; i < ref.code.size(); ++i) {
        if (!ref.code[i].line) continue;
        std::size_t j = i + 1;
        while (j < ref.code.size() && !ref.code[j].line) ++j;
        const std::uint32_t end = j < ref.code.size() ? ref.code[j].address - 1 : m.end;
        LineRecord r{ref.code[i].address, end, ref.code[i].line, ref.code[i].line, -1, source->id};
        SYM_AddLine(&r);
    }
    SYM_SortLines(0);
    SYM_FinishProgramArena();
    SYM_BuildProgramIndexes();
    SYM_SetCurrentProgram(nullptr);
}

inline std::vector<std::string> SourceFileLines(const std::string& file = "list_prog.c") {
    std::istringstream in(ReadFile(std::string(ZQ7_SOURCE_DIR) + "/tests/views/" + file));
    std::vector<std::string> lines{""};
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    return lines;
}
}  // namespace listprog
using namespace listprog;
#endif
