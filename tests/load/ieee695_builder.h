// Hand-written IEEE-695 modules for the loader's tests: the number and name encodings and a module
// header whose part addresses point at the parts given.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "load/ieee695/ieee695_format.h"

namespace ieee {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Num(std::uint32_t v) {
    if (v <= IEEE_NUMBER_SHORT_LAST) return {static_cast<std::uint8_t>(v)};
    Bytes b;
    int n = v < 0x100 ? 1 : v < 0x10000 ? 2 : v < 0x1000000 ? 3 : 4;
    b.push_back(static_cast<std::uint8_t>(IEEE_NUMBER_OMITTED + n));
    for (int s = 8 * (n - 1); s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
    return b;
}

inline Bytes Name(const std::string& s) {
    Bytes b(s.size() + 1);
    b[0] = static_cast<std::uint8_t>(s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

// NN index name, then ATN index type code and the code's fields.
inline Bytes Atn(std::uint32_t index, const std::string& name, std::uint32_t type, std::uint32_t code, const Bytes& fields) {
    return Cat({{IEEE_NN}, Num(index), Name(name), {IEEE_AT, IEEE_VAR_N}, Num(index), Num(type), Num(code), fields});
}
inline Bytes Asn(std::uint32_t index, std::uint32_t value) { return Cat({{IEEE_AS, IEEE_VAR_N}, Num(index), Num(value)}); }
// A line record: line, the column field, the address.
inline Bytes Line(std::uint32_t line, std::uint32_t column, std::uint32_t address) {
    return Cat({{IEEE_AT, IEEE_VAR_N, 0, 0, IEEE_ATN_LINE}, Num(line), Num(column), Asn(0, address)});
}
inline Bytes Block(std::uint8_t type, const std::string& name, const Bytes& fields = {}) {
    return Cat({{IEEE_BB, type, 0}, Name(name), fields});
}
inline Bytes End(std::uint32_t x) { return Cat({{IEEE_BE}, Num(x)}); }
inline Bytes End() { return {IEEE_BE}; }
// A TY record with the name of an NN record in front (none for an empty name).
inline Bytes Type(std::uint32_t index, const std::string& name, char letter, const Bytes& fields) {
    Bytes nn = name.empty() ? Bytes{} : Cat({{IEEE_NN}, Num(index), Name(name)});
    return Cat({nn, {IEEE_TY}, Num(index), {IEEE_TY_FORM}, Num(index), {static_cast<std::uint8_t>(letter)}, fields});
}

// The fields of a C++ class record: a value, a name.
inline Bytes Value(std::uint32_t v) { return Cat({{IEEE_AS, IEEE_VAR_N}, Num(0), Num(v)}); }
inline Bytes Field(const std::string& s) { return Cat({{IEEE_AT, IEEE_VAR_N}, Num(0), {0, 0}, Name(s)}); }
// A miscellaneous record of code 80: its count of fields (itself, the empty optional number and
// the letter among them), the letter and the fields.
inline Bytes ClassRecord(char letter, std::initializer_list<Bytes> fields, std::uint8_t attribute = IEEE_ATN_MISC_MODULE) {
    Bytes body;
    for (const Bytes& f : fields) body = Cat({body, f});
    return Cat({{IEEE_AT, IEEE_VAR_N, 0, 0, attribute}, Num(IEEE_MISC_CLASS), Num(static_cast<std::uint32_t>(fields.size() + 3)), Num(0),
                Value(static_cast<std::uint8_t>(letter)), body});
}

// A module: header, section, external, debug and data parts (empty ones get address 0), ME.
inline Bytes Module(const Bytes& debug, const Bytes& data = {}, const Bytes& sections = {}, const Bytes& externals = {}) {
    Bytes head = Cat({{IEEE_MB}, Name("H8/300H"), Name("t"), {IEEE_AD, 8, 4}});
    const std::vector<const Bytes*> parts = {nullptr, nullptr, &sections, &externals, &debug, &data, nullptr};
    constexpr std::size_t kPartRecord = 8;
    std::uint32_t at = static_cast<std::uint32_t>(head.size() + kPartRecord * (parts.size() + 1));
    std::vector<std::uint32_t> offsets;
    for (const Bytes* p : parts) {
        offsets.push_back(p && !p->empty() ? at : 0);
        if (p) at += static_cast<std::uint32_t>(p->size());
    }
    offsets.push_back(at);
    for (std::size_t n = 0; n < offsets.size(); ++n) {
        const std::uint32_t v = offsets[n];
        head.insert(head.end(), {IEEE_AS, IEEE_VAR_W, static_cast<std::uint8_t>(n), IEEE_NUMBER_4,
                                 static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    return Cat({head, sections, externals, debug, data, {IEEE_ME}});
}

}  // namespace ieee
