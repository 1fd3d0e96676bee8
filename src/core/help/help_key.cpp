// MessageKey forms and the packed 13-byte form of the key index. Used by the manual and by the
// generator that builds it, so it depends on nothing else.
#include <cstring>

#include "core/help/help.h"

namespace {

// Length of the kind prefix of a key.
int PrefixLength(int kind) { return kind == 2 ? 2 : kind == 1 || kind == 3 ? 1 : 0; }

int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

int HELP_KeyKind(const char* key) {
    if (key[0] == '!' && key[1] == '!') return -1;
    if (key[0] == '#') return key[1] == '#' ? 2 : 1;
    if (key[0] == '_') return 3;
    return 0;
}

bool HELP_PackKey(const char* key, std::uint8_t out[HELP_PACKED_KEY]) {
    std::memset(out, 0, HELP_PACKED_KEY);
    std::size_t length = std::strlen(key);
    if (length > static_cast<std::size_t>(HELP_KEY_MAX)) return false;
    int kind = HELP_KeyKind(key);
    if (kind < 0) return false;
    const char* name = key + PrefixLength(kind);
    for (const char* p = name; *p; ++p) {
        int c = Upper(static_cast<unsigned char>(*p));
        if (c < 33 || c > 95) return false;
    }
    // 2 bits of kind, then 6 bits per character, most significant bit first.
    int bit = 0;
    auto put = [&](unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; --i, ++bit)
            if ((value >> i) & 1) out[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    };
    put(static_cast<unsigned>(kind), 2);
    for (int i = 0; i < HELP_KEY_CHARS; ++i) {
        int c = name[0] ? Upper(static_cast<unsigned char>(*name++)) - 32 : 0;
        put(static_cast<unsigned>(c), 6);
    }
    return true;
}

std::string HELP_UnpackKey(const std::uint8_t packed[HELP_PACKED_KEY]) {
    int bit = 0;
    auto get = [&](int bits) {
        unsigned v = 0;
        for (int i = 0; i < bits; ++i, ++bit) v = (v << 1) | ((packed[bit / 8] >> (7 - bit % 8)) & 1u);
        return v;
    };
    unsigned kind = get(2);
    std::string key = kind == 1 ? "#" : kind == 2 ? "##" : kind == 3 ? "_" : "";
    for (int i = 0; i < HELP_KEY_CHARS; ++i) {
        unsigned c = get(6);
        if (c == 0) break;
        key.push_back(static_cast<char>(c + 32));
    }
    return key;
}
