/*
 * Codes trace records into bytes and back, with encoder and decoder each keeping the same running
 * state: a table of triples, the last triple and the last time. Nothing of that state is
 * transmitted, so both sides must start from zeros and update it alike for each record, or later
 * records decode wrongly. A block can therefore only be decoded from its beginning.
 */
#include "trace/packed_records.h"

#include "link/ring_code.h"

namespace {

constexpr std::uint8_t kNewTriple = 3;
constexpr std::uint8_t kStep = 1, kWhole = 2;   // the time part of a table hit (bits 0-1)

using Triple = LinkTriple;

struct Coder {
    Triple table[LINK_TRIPLE_TABLE] = {};
    Triple previous = {};
    std::uint32_t a = 0, b = 0;
};

// The time part: 0 nothing, kStep a 16-bit step of A, kWhole both words; written behind.
std::uint8_t TimeCode(const Coder& c, const PackedRecord& r, std::vector<std::uint8_t>& tail) {
    if (r[0] == c.a && r[1] == c.b) return 0;
    // The step is taken modulo 65536, so A may also go back within the same upper half: from
    // 0x10010 to 0x10005 the step is 0xFFF5, and ReadTime's masked addition gives 0x10005 again.
    if (r[1] == c.b && (r[0] & 0xFFFF0000u) == (c.a & 0xFFFF0000u)) {
        LINK_PutLe(tail, (r[0] - c.a) & 0xFFFF, 2);
        return kStep;
    }
    LINK_PutLe(tail, r[0], 4);
    LINK_PutLe(tail, r[1], 4);
    return kWhole;
}

using Reader = LinkByteReader;

bool ReadTime(Reader& in, unsigned code, Coder& c) {
    std::uint32_t v = 0;
    if (code == kStep) {
        if (!in.Take(&v, 2)) return false;
        c.a = (c.a & 0xFFFF0000u) | ((c.a + v) & 0xFFFF);
    } else if (code == kWhole) {
        if (!in.Take(&c.a, 4) || !in.Take(&c.b, 4)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> TRACE_PackBlock(const std::vector<PackedRecord>& records) {
    std::vector<std::uint8_t> out;
    Coder c;
    for (const PackedRecord& r : records) {
        const Triple t = {r[2], r[3], r[4]};
        const unsigned h = LINK_TripleHash(t);
        std::vector<std::uint8_t> tail;
        // An unused slot holds zeros, so a first all-zero triple may count as a hit; the decoder's
        // table starts the same.
        if (c.table[h] == t) {
            // Slot 5 with a 16-bit step gives 5 * 4 + 1 = 21.
            out.push_back(static_cast<std::uint8_t>(h << 2 | TimeCode(c, r, tail)));
        } else {
            c.table[h] = t;
            std::uint8_t code = kNewTriple, m = 0;
            std::vector<std::uint8_t> changed;
            LINK_PutTripleBytes(t, c.previous, &code, &m, &changed);
            code |= static_cast<std::uint8_t>(TimeCode(c, r, tail) << 2);
            out.push_back(code);
            out.push_back(m);
            out.insert(out.end(), changed.begin(), changed.end());
        }
        // The time bytes come last because the decoder reads the triple's bytes first.
        out.insert(out.end(), tail.begin(), tail.end());
        c.previous = t;
        c.a = r[0];
        c.b = r[1];
    }
    return out;
}

std::vector<PackedRecord> TRACE_UnpackBlock(const std::uint8_t* bytes, std::size_t length, std::size_t max) {
    std::vector<PackedRecord> out;
    Coder c;
    Reader in{bytes, length};
    while (out.size() < max && in.left > 0) {
        std::uint32_t code = 0;
        in.Take(&code, 1);
        // Bytes not named as changed keep their value from the previous triple.
        Triple t = c.previous;
        if ((code & 3) != kNewTriple) {
            t = c.table[code >> 2];
            if (!ReadTime(in, code & 3, c)) break;
        } else {
            std::uint32_t m = 0;
            if (!in.Take(&m, 1)) break;
            if (!LINK_TakeTripleBytes(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(m), &in, &t) ||
                !ReadTime(in, (code >> 2) & 3, c))
                break;
            c.table[LINK_TripleHash(t)] = t;
        }
        c.previous = t;
        out.push_back(PackedRecord{c.a, c.b, t[0], t[1], t[2]});
    }
    return out;
}
