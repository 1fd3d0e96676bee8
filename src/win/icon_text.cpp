// Reading and writing icon texts.
#include "win/icon_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const char kPixels[] = "XrgybmcxwRGYBMCW";

struct BitWriter {
    std::vector<bool> bits;
    void Put(std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bits.push_back((value >> i) & 1u);
    }
};

struct BitReader {
    std::vector<bool> bits;
    std::size_t at = 0;
    std::uint32_t Get(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++at)
            if (at < bits.size() && bits[at]) v |= 1u << i;
        return v;
    }
};

char SixBitChar(int v) {
    if (v < 10) return static_cast<char>('0' + v);
    if (v < 37) return static_cast<char>('@' + v - 10);
    if (v < 63) return static_cast<char>('a' + v - 37);
    return '$';
}

int SixBitValue(char c) {
    if (c < '0') return 63;
    if (c <= '9') return c - '0';
    if (c >= '@' && c <= 'Z') return c - '@' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 37;
    return 63;
}

using Plane = std::array<std::array<bool, ICON_SIZE>, ICON_SIZE>;

// One plane (rows of bits), in rows; returns the bits it takes.
void PutPlane(BitWriter& w, const Plane& p) {
    int top = ICON_SIZE, bottom = -1, left = ICON_SIZE, right = -1;
    for (int r = 0; r < ICON_SIZE; ++r)
        for (int c = 0; c < ICON_SIZE; ++c)
            if (p[r][c]) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
    if (bottom < 0) top = bottom = left = right = 0;   // an empty plane: one cleared pixel
    const int width = right - left + 1, height = bottom - top + 1;
    w.Put(static_cast<std::uint32_t>(width - 1), 4);
    if (width != ICON_SIZE) w.Put(static_cast<std::uint32_t>(left), 4);
    w.Put(static_cast<std::uint32_t>(height - 1), 4);
    if (height != ICON_SIZE) w.Put(static_cast<std::uint32_t>(top), 4);
    auto same = [&](int a, int b) {
        for (int c = left; c <= right; ++c)
            if (p[a][c] != p[b][c]) return false;
        return true;
    };
    for (int r = top; r <= bottom; ++r) {
        int copy = -1;
        for (int q = r - 1; q >= top; --q)
            if (same(r, q)) {
                copy = q;
                break;
            }
        if (copy < 0) {
            w.Put(0, 1);
            for (int c = left; c <= right; ++c) w.Put(p[r][c] ? 1 : 0, 1);
        } else if (copy == r - 1) {
            w.Put(1, 1);
            w.Put(0, 1);
        } else {
            w.Put(1, 1);
            w.Put(1, 1);
            w.Put(static_cast<std::uint32_t>(copy), 4);
        }
    }
}

Plane Transposed(const Plane& p) {
    Plane t{};
    for (int r = 0; r < ICON_SIZE; ++r)
        for (int c = 0; c < ICON_SIZE; ++c) t[c][r] = p[r][c];
    return t;
}

// Encodes with one palette order; the bits.
std::vector<bool> EncodeWith(const IconPixels& px, const std::string& palette, bool defaultPalette) {
    BitWriter w;
    if (defaultPalette) {
        w.Put(0, 1);
    } else {
        w.Put(1, 1);
        w.Put(static_cast<std::uint32_t>(palette.size()), 5);
        for (char c : palette) w.Put(static_cast<std::uint8_t>(c), 7);
    }
    for (std::size_t m = 1; m < palette.size(); m <<= 1) {
        Plane p{};
        for (int r = 0; r < ICON_SIZE; ++r)
            for (int c = 0; c < ICON_SIZE; ++c)
                p[r][c] = (palette.find(px[r][c]) & m) != 0;
        BitWriter rows, columns;
        PutPlane(rows, p);
        PutPlane(columns, Transposed(p));
        const bool transposed = columns.bits.size() < rows.bits.size();
        w.Put(transposed ? 1 : 0, 1);
        const std::vector<bool>& chosen = transposed ? columns.bits : rows.bits;
        w.bits.insert(w.bits.end(), chosen.begin(), chosen.end());
    }
    return w.bits;
}

bool StartsAfterBlanks(const std::string& line, char c) {
    const std::size_t i = line.find_first_not_of(" \t");
    return i != std::string::npos && line[i] == c;
}

IconEncoding EncodingOf(const std::string& content) {
    if (!content.empty() && content[0] == '=') return ICON_SIGNATURE;
    return std::any_of(content.begin(), content.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })
               ? ICON_RLE
               : ICON_NATIVE;
}

// Inline content counts as an icon when it is a SIGNATURE or only digits, commas and pixels.
bool InlineIcon(const std::string& content) {
    if (!content.empty() && content[0] == '=') return true;
    return std::all_of(content.begin(), content.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == ',' || ICON_Colour(c) >= 0;
    });
}

}  // namespace

int ICON_Colour(char c) {
    if (const char* p = std::strchr(kPixels, c); p && c) return static_cast<int>(p - kPixels);
    switch (c) {
        case ' ': return 16;
        case '@': return 17;
        case 's': return 18;
        case 'S': return 19;
        default: return -1;
    }
}

IconPixels ICON_Blank() {
    IconPixels p;
    for (auto& row : p) row.fill(' ');
    return p;
}

void ICON_ParseRow(const std::string& text, std::array<char, ICON_SIZE>* row) {
    row->fill(' ');
    int at = 0, count = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            count = count * 10 + (c - '0');
            continue;
        }
        for (int i = 0; i < std::max(count, 1) && at < ICON_SIZE; ++i) (*row)[static_cast<std::size_t>(at++)] = c;
        count = 0;
    }
}

std::string ICON_WriteRow(const std::array<char, ICON_SIZE>& row, IconEncoding encoding) {
    int length = ICON_SIZE;
    while (length > 0 && row[static_cast<std::size_t>(length - 1)] == ' ') --length;
    if (encoding == ICON_NATIVE) return std::string(row.data(), static_cast<std::size_t>(length));
    std::string out;
    for (int i = 0; i < length;) {
        int n = 1;
        while (i + n < length && row[static_cast<std::size_t>(i + n)] == row[static_cast<std::size_t>(i)]) ++n;
        if (n >= 10) out += "1" + std::to_string(n % 10);
        else if (n >= 2) out += std::to_string(n);
        out += row[static_cast<std::size_t>(i)];
        i += n;
    }
    return out;
}

IconPixels ICON_DecodeSignature(const std::string& encoded) {
    IconPixels px = ICON_Blank();
    if (encoded.empty()) return px;
    BitReader r;
    for (char c : encoded) {
        const int v = SixBitValue(c);
        for (int i = 0; i < 6; ++i) r.bits.push_back((v >> i) & 1);
    }
    std::string palette = " @";
    if (r.Get(1)) {
        const std::uint32_t size = r.Get(5);
        palette.clear();
        for (std::uint32_t i = 0; i < size; ++i) palette += static_cast<char>(r.Get(7));
    }
    std::array<std::array<std::uint32_t, ICON_SIZE>, ICON_SIZE> index{};
    for (std::size_t m = 1; m < palette.size(); m <<= 1) {
        const bool transposed = r.Get(1) != 0;
        const int width = static_cast<int>(r.Get(4)) + 1;
        const int left = width == ICON_SIZE ? 0 : static_cast<int>(r.Get(4));
        const int height = static_cast<int>(r.Get(4)) + 1;
        const int top = height == ICON_SIZE ? 0 : static_cast<int>(r.Get(4));
        Plane p{};
        for (int row = top; row < top + height && row < ICON_SIZE; ++row) {
            if (r.Get(1) == 0) {
                for (int c = left; c < left + width && c < ICON_SIZE; ++c) p[row][c] = r.Get(1) != 0;
            } else {
                const int from = r.Get(1) == 0 ? row - 1 : static_cast<int>(r.Get(4));
                for (int c = left; c < left + width && c < ICON_SIZE; ++c)
                    if (from >= 0 && from < ICON_SIZE) p[row][c] = p[from][c];
            }
        }
        if (transposed) p = Transposed(p);
        for (int row = 0; row < ICON_SIZE; ++row)
            for (int c = 0; c < ICON_SIZE; ++c)
                if (p[row][c]) index[row][c] |= static_cast<std::uint32_t>(m);
    }
    for (int row = 0; row < ICON_SIZE; ++row)
        for (int c = 0; c < ICON_SIZE; ++c)
            px[row][c] = index[row][c] < palette.size() ? palette[index[row][c]] : ' ';
    return px;
}

std::string ICON_EncodeSignature(const IconPixels& px) {
    std::string palette;
    for (const auto& row : px)
        for (char c : row)
            if (palette.find(c) == std::string::npos) palette += c;
    std::sort(palette.begin(), palette.end());
    if (palette == " ") return "";   // all blank: an empty content
    std::vector<bool> best;
    if (palette == " @") {
        best = EncodeWith(px, palette, true);
    } else {
        // A single colour has no planes: a palette of blank and that colour keeps it exact.
        if (palette.size() == 1) palette = " " + palette;
        std::sort(palette.begin(), palette.end());
        // Every ordering is tried for small palettes; beyond eight colours only the sorted one.
        std::string order = palette;
        bool first = true;
        do {
            std::vector<bool> bits = EncodeWith(px, order, false);
            if (first || bits.size() < best.size()) best = bits;
            first = false;
        } while (palette.size() <= 8 && std::next_permutation(order.begin(), order.end()));
    }
    std::string out;
    for (std::size_t i = 0; i < best.size(); i += 6) {
        int v = 0;
        for (std::size_t k = 0; k < 6 && i + k < best.size(); ++k)
            if (best[i + k]) v |= 1 << k;
        out += SixBitChar(v);
    }
    return out;
}

bool ICON_Find(const std::string& text, int n, IconOccurrence* out) {
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(at, eol - at);
        if (StartsAfterBlanks(line, '[')) {
            // A block: rows up to a "]" line.
            std::size_t rowAt = eol + 1, end = text.size();
            std::vector<std::string> rows;
            while (rowAt < text.size()) {
                std::size_t e = text.find('\n', rowAt);
                if (e == std::string::npos) e = text.size();
                const std::string row = text.substr(rowAt, e - rowAt);
                if (StartsAfterBlanks(row, ']')) {
                    end = rowAt;
                    break;
                }
                rows.push_back(row);
                rowAt = e + 1;
            }
            if (++count == n) {
                out->block = true;
                out->start = std::min(eol + 1, text.size());
                out->end = end;
                out->pixels = ICON_Blank();
                std::string all;
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    std::string row = rows[r];
                    if (!row.empty() && row.back() == '\r') row.pop_back();
                    all += row;
                    if (r < ICON_SIZE) ICON_ParseRow(row, &out->pixels[r]);
                }
                out->encoding = EncodingOf(all) == ICON_SIGNATURE ? ICON_RLE : EncodingOf(all);
                return true;
            }
            at = end < text.size() ? text.find('\n', end) : text.size();
            at = at == std::string::npos ? text.size() : at + 1;
            continue;
        }
        for (std::size_t q = line.find("\"["); q != std::string::npos; q = line.find("\"[", q + 2)) {
            const std::size_t close = line.find(']', q + 2);
            if (close == std::string::npos) break;
            const std::string content = line.substr(q + 2, close - q - 2);
            if (!InlineIcon(content)) continue;
            if (++count == n) {
                out->block = false;
                out->start = at + q + 2;
                out->end = at + close;
                out->encoding = EncodingOf(content);
                if (out->encoding == ICON_SIGNATURE) {
                    out->pixels = ICON_DecodeSignature(content.substr(1));
                } else {
                    out->pixels = ICON_Blank();
                    std::size_t r = 0, from = 0;
                    for (; r < ICON_SIZE && from <= content.size(); ++r) {
                        std::size_t comma = content.find(',', from);
                        if (comma == std::string::npos) comma = content.size();
                        ICON_ParseRow(content.substr(from, comma - from), &out->pixels[r]);
                        from = comma + 1;
                    }
                }
                return true;
            }
        }
        at = eol + 1;
    }
    return false;
}

std::string ICON_Write(const IconPixels& px, IconEncoding encoding, bool block) {
    if (encoding == ICON_SIGNATURE && !block) {
        const std::string encoded = ICON_EncodeSignature(px);
        return encoded.empty() ? std::string() : "=" + encoded;   // all blank: an empty content
    }
    if (encoding == ICON_SIGNATURE) encoding = ICON_RLE;
    std::string out;
    for (int r = 0; r < ICON_SIZE; ++r) {
        out += ICON_WriteRow(px[static_cast<std::size_t>(r)], encoding);
        if (block) out += '\n';
        else if (r + 1 < ICON_SIZE) out += ',';
    }
    return out;
}
