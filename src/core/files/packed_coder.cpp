// The LZW coder. Dictionary strings are kept whole (up to 29 bytes) and found through a fixed
// open-addressed hash, so a match never walks a chain.
#include <cstring>
#include <memory>
#include <new>

#include "core/files/packed.h"

namespace {

constexpr int kEntries = 1024;
constexpr int kHashSlots = 2509;
constexpr int kHashStep = 23;
constexpr int kFirstEntry = 258;
constexpr int kCodeWiden = 256;
constexpr int kCodeReset = 257;

struct Entry {
    std::uint32_t length = 0;
    std::uint8_t bytes[32] = {};
};

struct Slot {
    std::uint16_t used = 0;
    std::uint16_t entry = 0;
};

struct CoderTables {
    Entry dictionary[kEntries];
    Slot hash[kHashSlots];
};

struct CoderState {
    std::unique_ptr<CoderTables> tables;
    int width = 9;
    int limit = 512;
    int next = kFirstEntry;
    std::uint8_t current[COM_LZW_MAX_STRING] = {};
    int currentLength = 0;
    int currentCode = 0;
    std::uint32_t pending = 0;  // bits of the partly filled byte, low bits first
    int pendingCount = 0;
};
CoderState g_coder;

void ClearDictionary(CoderTables& t) {
    for (int i = 0; i < 256; ++i) {
        t.dictionary[i].length = 1;
        t.dictionary[i].bytes[0] = static_cast<std::uint8_t>(i);
    }
    for (Slot& slot : t.hash) slot = Slot{};
    g_coder.width = 9;
    g_coder.limit = 512;
    g_coder.next = kFirstEntry;
}

// Appends a code of the current width; returns the whole bytes completed.
int Emit(int code, std::uint8_t* out) {
    g_coder.pending |= static_cast<std::uint32_t>(code) << g_coder.pendingCount;
    g_coder.pendingCount += g_coder.width;
    int n = 0;
    while (g_coder.pendingCount >= 8) {
        out[n++] = static_cast<std::uint8_t>(g_coder.pending);
        g_coder.pending >>= 8;
        g_coder.pendingCount -= 8;
    }
    return n;
}

int Hash(const std::uint8_t* s, int length) {
    std::uint32_t s0 = s[0];
    std::uint32_t s1 = length > 1 ? s[1] : 0;
    std::uint32_t s2 = length > 2 ? s[2] : 0;
    return static_cast<int>((s2 * 65536u + s1 * 256u + s0 + 359u * static_cast<std::uint32_t>(length)) %
                            kHashSlots);
}

bool SameString(const Entry& e, const std::uint8_t* s, int length) {
    if (static_cast<int>(e.length) != length) return false;
    if (e.bytes[0] != s[0] || e.bytes[length - 1] != s[length - 1]) return false;
    return length <= 2 || std::memcmp(e.bytes, s, static_cast<std::size_t>(length)) == 0;
}

// One input byte; returns the bytes completed in out.
int CodeByte(std::uint8_t c, std::uint8_t* out) {
    CoderTables& t = *g_coder.tables;
    g_coder.current[g_coder.currentLength++] = c;
    const int length = g_coder.currentLength;
    int slot = Hash(g_coder.current, length);
    int found = -1;
    while (t.hash[slot].used) {
        if (SameString(t.dictionary[t.hash[slot].entry], g_coder.current, length)) {
            found = t.hash[slot].entry;
            break;
        }
        slot = (slot + kHashStep) % kHashSlots;
    }
    if (found >= 0 && length < COM_LZW_MAX_STRING) {
        g_coder.currentCode = found;
        return 0;
    }
    int n = Emit(g_coder.currentCode, out);
    if (found < 0) {
        t.hash[slot].used = 1;
        t.hash[slot].entry = static_cast<std::uint16_t>(g_coder.next);
    }
    Entry& e = t.dictionary[g_coder.next];
    e.length = static_cast<std::uint32_t>(length);
    std::memcpy(e.bytes, g_coder.current, static_cast<std::size_t>(length));
    ++g_coder.next;
    if (g_coder.next == kEntries) {
        n += Emit(kCodeReset, out + n);
        ClearDictionary(t);
    } else if (g_coder.next == g_coder.limit) {
        n += Emit(kCodeWiden, out + n);
        g_coder.limit *= 2;
        ++g_coder.width;
    }
    g_coder.current[0] = c;
    g_coder.currentLength = 1;
    g_coder.currentCode = c;
    return n;
}

}  // namespace

int COM_LzwBegin(std::uint8_t first) {
    g_coder = CoderState{};
    g_coder.tables.reset(new (std::nothrow) CoderTables);
    if (!g_coder.tables) return 0;
    ClearDictionary(*g_coder.tables);
    g_coder.current[0] = first;
    g_coder.currentLength = 1;
    g_coder.currentCode = first;
    return 1;
}

int COM_LzwCompress(const std::uint8_t* input, std::uint8_t* output, int n) {
    if (!g_coder.tables) return 0;
    int written = 0;
    for (int i = 0; i < n; ++i) written += CodeByte(input[i], output + written);
    return written;
}

int COM_LzwEnd(std::uint8_t* output) {
    if (!g_coder.tables) return 0;
    int n = Emit(g_coder.currentCode, output);
    if (g_coder.pendingCount > 0) output[n++] = static_cast<std::uint8_t>(g_coder.pending);
    g_coder = CoderState{};
    return n;
}

bool COM_LzwActive() { return g_coder.tables != nullptr; }

void COM_LzwReset() { g_coder = CoderState{}; }
