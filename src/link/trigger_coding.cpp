// The trigger-RAM coding of message 83.
#include "link/trigger_coding.h"

namespace {

constexpr std::size_t kMinRun = 3, kMaxBlock = 0x7FFF;
std::uint32_t Swap(std::uint32_t v) { return __builtin_bswap32(v); }

}  // namespace

std::vector<std::uint32_t> LINK_PackTriggerWords(const std::uint32_t* words, std::size_t count) {
    std::vector<std::uint32_t> out;
    std::size_t i = 0, literalHead = SIZE_MAX;
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && words[i + run] == words[i] && run < kMaxBlock) ++run;
        if (run >= kMinRun) {
            out.push_back(Swap(static_cast<std::uint32_t>(LINK_TRIGGER_RUN | run)));
            out.push_back(words[i]);
            literalHead = SIZE_MAX;
            i += run;
            continue;
        }
        if (literalHead == SIZE_MAX || Swap(out[literalHead]) >= kMaxBlock) {
            literalHead = out.size();
            out.push_back(0);
        }
        out.push_back(words[i++]);
        out[literalHead] = Swap(Swap(out[literalHead]) + 1);
    }
    return out;
}

std::vector<std::uint32_t> LINK_UnpackTriggerWords(const std::uint32_t* coded, std::size_t count, std::size_t limit) {
    std::vector<std::uint32_t> out;
    std::size_t i = 0;
    while (i < count && out.size() < limit) {
        const std::uint32_t head = Swap(coded[i++]);
        const std::size_t n = head & kMaxBlock;
        if (head & LINK_TRIGGER_RUN) {
            if (i >= count || out.size() + n > limit) return {};
            out.insert(out.end(), n, coded[i++]);
        } else {
            if (i + n > count || out.size() + n > limit) return {};
            out.insert(out.end(), coded + i, coded + i + n);
            i += n;
        }
    }
    return out.size() == limit ? out : std::vector<std::uint32_t>{};
}
