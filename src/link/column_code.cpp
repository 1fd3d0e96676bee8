/*
 * Turns a strided byte column into run-length codes and back. The packer first tries a plain
 * repeat of the running last byte, then gathers literals, joining a short literal run and the
 * repeats after it into one code byte. Both directions update the caller's last byte, so packer
 * and unpacker must start it at the same value and take the columns in the same order.
 */
#include "link/column_code.h"

namespace {

constexpr std::uint8_t kRepeat = 0x80, kMixed = 0xC0;
constexpr std::size_t kMaxLiterals = 128, kMaxRepeats = 64, kMixedLiterals = 4, kMixedRepeats = 16;

}  // namespace

void LINK_PackColumn(const std::uint8_t* in, std::size_t count, std::size_t stride, std::uint8_t* last,
                     std::vector<std::uint8_t>* out) {
    auto at = [&](std::size_t i) { return in[i * stride]; };
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 0;
        while (i + run < count && run < kMaxRepeats && at(i + run) == *last) ++run;
        if (run > 0) {
            out->push_back(static_cast<std::uint8_t>(kRepeat | (run - 1)));
            i += run;
            continue;
        }
        // Literals up to the place where a byte repeats the one before it.
        std::size_t j = i + 1;
        while (j < count && j - i < kMaxLiterals && at(j) != at(j - 1)) ++j;
        const std::size_t literals = j - i;
        std::size_t repeats = 0;
        if (literals <= kMixedLiterals)
            while (j + repeats < count && repeats < kMixedRepeats && at(j + repeats) == at(j - 1)) ++repeats;
        // With last byte 0, the column 5 7 7 7 gives two literals and two repeats: 0xC5, 5, 7.
        if (repeats > 0)
            out->push_back(static_cast<std::uint8_t>(kMixed | (repeats - 1) << 2 | (literals - 1)));
        else
            out->push_back(static_cast<std::uint8_t>(literals - 1));
        for (std::size_t k = i; k < j; ++k) out->push_back(at(k));
        *last = at(j - 1);
        i = j + repeats;
    }
}

long LINK_UnpackColumn(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t count,
                       std::size_t stride, std::uint8_t* last) {
    std::size_t p = 0, o = 0;
    while (o < count) {
        if (p >= length) return -1;
        const std::uint8_t c = in[p++];
        std::size_t literals = 0, repeats = 0;
        if ((c & kMixed) == kMixed) {
            literals = (c & 3u) + 1;
            repeats = ((c >> 2) & 15u) + 1;
        } else if (c & kRepeat) {
            repeats = (c & 0x3Fu) + 1;
        } else {
            literals = c + 1u;
        }
        // Both bounds are tested before a code writes, so neither buffer is overrun; on -1 the
        // codes before it have already filled part of out and moved the last byte.
        if (o + literals + repeats > count || p + literals > length) return -1;
        for (std::size_t k = 0; k < literals; ++k) out[(o++) * stride] = *last = in[p++];
        for (std::size_t k = 0; k < repeats; ++k) out[(o++) * stride] = *last;
    }
    return static_cast<long>(p);
}
