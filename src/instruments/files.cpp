#include "instruments/files.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "core/files/file.h"
#include "win/msgline.h"

namespace {

constexpr std::uint8_t kEndOfFile = 0x1A;

// Two upper-case hex digits.
std::uint8_t Hex(const std::vector<std::uint8_t>& text, std::size_t* at, bool* bad) {
    auto digit = [&](std::uint8_t c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        *bad = true;
        return 0;
    };
    if (*at + 2 > text.size()) {
        *bad = true;
        return 0;
    }
    const int v = digit(text[*at]) << 4 | digit(text[*at + 1]);
    *at += 2;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

bool INSTR_ParseIntelHex(const std::vector<std::uint8_t>& text, std::vector<std::uint8_t>* image) {
    std::vector<std::uint8_t> buffer(text.size() / 2, 0);
    std::size_t length = 0, at = 0;
    std::uint32_t base = 0;
    bool lineStart = true;
    while (at < text.size() && text[at] != kEndOfFile) {
        const std::uint8_t c = text[at];
        if (c == '\r' || c == '\n') {
            ++at;
            lineStart = true;
            continue;
        }
        if (lineStart && (c == ' ' || c == '$')) {
            while (at < text.size() && text[at] != '\n') ++at;
            continue;
        }
        if (c != ':') return false;
        ++at;
        lineStart = false;
        bool bad = false;
        const std::uint8_t count = Hex(text, &at, &bad), hi = Hex(text, &at, &bad), lo = Hex(text, &at, &bad),
                           type = Hex(text, &at, &bad);
        std::uint32_t sum = count + hi + lo + type;
        std::vector<std::uint8_t> data(count);
        for (std::uint8_t& b : data) sum += b = Hex(text, &at, &bad);
        sum += Hex(text, &at, &bad);
        if (bad) return false;
        if (sum & 0xFF) WIN_ShowMessage("!!wrong checksum");
        if (type == 0) {
            const std::size_t address = base + (static_cast<std::uint32_t>(hi) << 8 | lo);
            if (address + count > buffer.size()) return false;
            if (count) std::memcpy(buffer.data() + address, data.data(), count);
            length = std::max(length, address + count);
        } else if (type == 4 && count >= 2) {
            base = static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16;
        }
    }
    buffer.resize(length);
    image->swap(buffer);
    return true;
}

std::vector<std::uint8_t> INSTR_ReadWholeFile(const char* name) {
    FileObject* f = FILE_Open(name, FILE_FLAG_READ | FILE_RAISE_MASK);
    std::vector<std::uint8_t> bytes(FILE_GetSize(f));
    const int n = bytes.empty() ? 0 : FILE_Read(f, bytes.data(), static_cast<int>(bytes.size()));
    FILE_Close(f);
    bytes.resize(static_cast<std::size_t>(std::max(n, 0)));
    return bytes;
}

std::vector<std::uint8_t> INSTR_ReadIntelHexFile(const char* name) {
    std::vector<std::uint8_t> image;
    if (!INSTR_ParseIntelHex(INSTR_ReadWholeFile(name), &image)) CBF_RaiseError("!!illegal file");
    return image;
}
