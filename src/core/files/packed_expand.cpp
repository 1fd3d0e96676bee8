// The LZW decoder. Nodes form prefix chains; a string is written back to front by walking its
// chain. A stream is never trusted: undefined codes, chains that do not match their depth and
// strings longer than any the coder makes are refused before a byte of them is written.
#include <new>

#include "core/files/packed.h"

namespace {
constexpr int kNodes = 1024;
constexpr int kFirstNode = 258;
constexpr int kMaxDepth = COM_LZW_MAX_STRING - 1;
}  // namespace

struct LzwExpander {
    struct Node {
        std::int16_t prefix = -1;  // -1 for the single bytes
        std::uint16_t depth = 0;   // string length minus 1
        std::uint8_t first = 0;
        std::uint8_t last = 0;
    };
    Node nodes[kNodes];
    int width = 9;
    int nextFree = kFirstNode;
    int previous = -1;
    const std::uint8_t* input = nullptr;
    int remaining = 0;
    std::uint32_t bits = 0;  // a code split across input buffers
    int bitCount = 0;
};

LzwExpander* COM_LzwCreateExpander() {
    LzwExpander* s = new (std::nothrow) LzwExpander;
    if (!s) return nullptr;
    for (int n = 0; n < kNodes; ++n) {
        s->nodes[n].first = static_cast<std::uint8_t>(n);
        s->nodes[n].last = static_cast<std::uint8_t>(n);
    }
    return s;
}

void COM_LzwFreeExpander(LzwExpander* state) { delete state; }

int COM_LzwPendingInput(const LzwExpander* state) { return state ? state->remaining : 0; }

namespace {

// Next code of the current width, or -1 when the input ran out first (its bits are kept).
int ReadCode(LzwExpander& s) {
    while (s.bitCount < s.width) {
        if (s.remaining == 0) return -1;
        s.bits |= static_cast<std::uint32_t>(*s.input++) << s.bitCount;
        --s.remaining;
        s.bitCount += 8;
    }
    int code = static_cast<int>(s.bits & ((1u << s.width) - 1));
    s.bits >>= s.width;
    s.bitCount -= s.width;
    return code;
}

// Writes the string of node n at out; its length, or -1 when the stream is unsound.
int WriteString(LzwExpander& s, int n, std::uint8_t* out, int room) {
    const int depth = s.nodes[n].depth;
    if (depth + 1 > room) return -1;
    int k = n;
    for (int i = depth; i >= 0; --i) {
        if (k < 0) return -1;
        out[i] = s.nodes[k].last;
        k = s.nodes[k].prefix;
    }
    if (k >= 0) return -1;  // the chain is longer than the depth
    return depth + 1;
}

}  // namespace

int COM_LzwExpand(LzwExpander* state, const std::uint8_t* input, int inputLength,
                  std::uint8_t* output, int limit, int capacity) {
    if (!state) return -1;
    LzwExpander& s = *state;
    if (s.remaining == 0) {
        s.input = input;
        s.remaining = input && inputLength > 0 ? inputLength : 0;
    }
    int written = 0;
    while (written <= limit) {
        int code = ReadCode(s);
        if (code < 0) break;
        if (code == 256) {
            if (++s.width > 10) return -1;
            continue;
        }
        if (code == 257) {
            s.width = 9;
            s.nextFree = kFirstNode;
            s.previous = -1;
            continue;
        }
        if (s.previous >= 0) {
            if (s.nextFree >= kNodes) return -1;  // a sound stream resets before this
            const LzwExpander::Node& prev = s.nodes[s.previous];
            if (prev.depth >= kMaxDepth) return -1;
            LzwExpander::Node& added = s.nodes[s.nextFree];
            added.prefix = static_cast<std::int16_t>(s.previous);
            added.first = prev.first;
            added.depth = static_cast<std::uint16_t>(prev.depth + 1);
            ++s.nextFree;
            // Read after the node is filled: code may be the node just added.
            if (code < s.nextFree) added.last = s.nodes[code].first;
        }
        if (code >= 256 && code >= s.nextFree) return -1;  // not defined yet
        int n = WriteString(s, code, output + written, capacity - written);
        if (n < 0) return -1;
        written += n;
        s.previous = code;
    }
    return written;
}
