/*
 * Packs and unpacks snoop records column by column, since the same byte position in successive
 * records often repeats. Both directions start each column with a previous byte of 0 and must
 * update it alike, or repeats would restore wrong values.
 */
#include "link/snoop_upload.h"

namespace {

// The longest runs each code byte carries.
constexpr int kMaxLiterals = 128, kMaxRepeats = 64;
constexpr std::uint8_t kRepeat = 0x80, kLiteralsThenRepeat = 0xC0;

}  // namespace

// The column 0 0 0 5 5 5 becomes 82 00 05 81: three repeats of the initial 0, one literal 5, two
// repeats of it. The combined form is never produced here, only decoded.
std::vector<std::uint8_t> LINK_SnoopEncode(const std::uint8_t* records, int count) {
    std::vector<std::uint8_t> out;
    for (int p = 0; p < LINK_SNOOP_RECORD; ++p) {
        auto at = [&](int k) { return records[k * LINK_SNOOP_RECORD + p]; };
        std::uint8_t last = 0;
        for (int k = 0; k < count;) {
            int same = 0;
            while (k + same < count && same < kMaxRepeats && at(k + same) == last) ++same;
            if (same > 0) {
                out.push_back(static_cast<std::uint8_t>(kRepeat | (same - 1)));
                k += same;
                continue;
            }
            // Literals up to the next run of three equal bytes, which a repeat carries better.
            int n = 0;
            while (k + n < count && n < kMaxLiterals &&
                   !(n > 0 && k + n + 1 < count && at(k + n) == at(k + n - 1) && at(k + n + 1) == at(k + n)))
                ++n;
            // n is at least 1, because the run test is skipped for the first literal.
            out.push_back(static_cast<std::uint8_t>(n - 1));
            for (int i = 0; i < n; ++i) out.push_back(at(k + i));
            last = at(k + n - 1);
            k += n;
        }
    }
    return out;
}

// Fails when the code ends early or a run passes the end of its column; records may then be partly
// written. Code left over after the last column is ignored.
bool LINK_SnoopDecode(const std::uint8_t* code, std::size_t length, std::uint8_t* records, int count) {
    std::size_t in = 0;
    for (int p = 0; p < LINK_SNOOP_RECORD; ++p) {
        std::uint8_t last = 0;
        int k = 0;
        auto put = [&](std::uint8_t b) {
            if (k >= count) return false;
            records[k++ * LINK_SNOOP_RECORD + p] = last = b;
            return true;
        };
        while (k < count) {
            if (in >= length) return false;
            const std::uint8_t c = code[in++];
            int literals = 0, repeats = 0;
            if (c < kRepeat) {
                literals = c + 1;
            } else if ((c & kLiteralsThenRepeat) == kLiteralsThenRepeat) {
                // 0xC5 means two literals, then two repeats of the second.
                literals = (c & 3) + 1;
                repeats = ((c >> 2) & 15) + 1;
            } else {
                repeats = (c & 0x3F) + 1;
            }
            for (int i = 0; i < literals; ++i)
                if (in >= length || !put(code[in++])) return false;
            for (int i = 0; i < repeats; ++i)
                if (!put(last)) return false;
        }
    }
    return true;
}
