/*
 * Keeps what a trace executed as one flag byte per address and answers questions about it.
 * CoverageMarker is fed the instructions in execution order; a conditional branch starts with both
 * directions open, and the instruction after it closes the one that was seen. The rating, run list
 * and counts only read these bytes and never make a page. The image functions turn the pages into
 * the file's bytes and back.
 */
#include "trace/coverage/coverage_map.h"

#include <algorithm>
#include <cstring>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Start, branch and foreign bits are left out, so they never split a run.
constexpr std::uint8_t kKeyBits = COV_EXECUTED | COV_FALL_OPEN | COV_TAKEN_OPEN;

}  // namespace

// 21 characters, nine blanks and two closing bytes make the 32 of COV_MAGIC_SIZE. The zero is
// appended on its own because a C string literal would end at it.
std::string COV_Magic() { return std::string("quarnex coverage data") + std::string(9, ' ') + "\x1a" + std::string(1, '\0'); }

// The pointer stays good while other pages are added, since std::map does not move its nodes;
// CoverageMarker holds one from one instruction to the next.
std::uint8_t* CoverageMap::Write(std::uint32_t address) {
    auto& page = pages[address & ~(COV_PAGE - 1)];   // made zeroed
    return &page[address & (COV_PAGE - 1)];
}

std::uint8_t CoverageMap::Read(std::uint32_t address) const {
    const auto it = pages.find(address & ~(COV_PAGE - 1));
    return it == pages.end() ? 0 : it->second[address & (COV_PAGE - 1)];
}

// For example, a new branch gets 0x1F on its first byte; outcome 0 for the next instruction makes
// it 0x17, and outcome 1 after a later pass makes it 0x07, with both directions seen.
void CoverageMarker::Mark(std::uint32_t address, std::uint32_t length, std::uint32_t flow, int outcome) {
    constexpr std::uint8_t kOpen = COV_FALL_OPEN | COV_TAKEN_OPEN;
    if (pending_ && outcome != 2) {
        // Taken before the bit is cleared, so that a branch already complete is not reported
        // again.
        const bool open = (*pending_ & kOpen) != 0;
        *pending_ = static_cast<std::uint8_t>(*pending_ & ~(outcome ? COV_TAKEN_OPEN : COV_FALL_OPEN));
        // The last range is still that of the branch here; it is replaced further down.
        if (sink_ && open && !(*pending_ & kOpen)) sink_(lastStart_, lastEnd_);
    }
    pending_ = nullptr;
    // Comes after the branch before was resolved, so an unmarked instruction still settles its
    // direction.
    if (flow & COV_FLOW_UNMARKED) return;
    std::uint8_t* first = map_.Write(address);
    if (flow & COV_FLOW_CONDITIONAL) {
        // Only the first pass opens the directions; without the test each pass would forget those
        // already seen.
        if (!(*first & COV_BRANCH)) *first |= COV_BRANCH | kOpen;
        pending_ = first;
    }
    lastStart_ = address;
    lastEnd_ = address + std::max<std::uint32_t>(length, 1) - 1;
    // Must come before the flags are set, as zero means never covered. A branch is not reported
    // here but when its second direction is seen.
    if (sink_ && !pending_ && *first == 0) sink_(lastStart_, lastEnd_);
    *first |= COV_EXECUTED | COV_START;
    // Further bytes get no start bit, which is how COV_Runs knows them; a start bit already there
    // stays.
    for (std::uint32_t i = 1; i < length; ++i) *map_.Write(address + i) |= COV_EXECUTED;
}

// Bits set on some byte gather in one value, bits set on all bytes in the other. Flags 03 01 01 00
// give 03 and 00, hence "partial". Open directions count only once the whole range is executed,
// and a length of 0 rates as "never".
std::string COV_Rating(const CoverageMap& map, std::uint32_t start, std::uint32_t length, bool* ok) {
    std::uint8_t any = 0, all = 0xFF;
    // Counts in 64 bits so that a range up to 0xFFFFFFFF ends instead of wrapping to 0.
    for (std::uint64_t a = start; a < std::uint64_t{start} + length; ++a) {
        const std::uint8_t f = map.Read(static_cast<std::uint32_t>(a));
        any |= f;
        all &= f;
    }
    if (length == 0) all = 0;
    const char* text = "        ok";
    if (!(any & COV_EXECUTED)) text = "     never";
    else if (!(all & COV_EXECUTED)) text = "   partial";
    else if ((any & COV_FALL_OPEN) && (any & COV_TAKEN_OPEN)) text = "  branches";
    else if (any & COV_FALL_OPEN) text = (any & COV_FOREIGN) ? " only exec" : "     taken";
    else if (any & COV_TAKEN_OPEN) text = (any & COV_FOREIGN) ? "  not exec" : " not taken";
    if (ok) *ok = std::strcmp(text, "        ok") == 0;
    return text;
}

std::vector<CoverageRun> COV_Runs(const CoverageMap& map) {
    std::vector<CoverageRun> runs;
    if (map.pages.empty()) return runs;
    CoverageRun cur{0, 0, 0};
    // The length is 0 before the first address, so code at address 0 does not leave an empty run
    // in front.
    auto close = [&](std::uint64_t next) {
        if (cur.length) runs.push_back(cur);
        cur = CoverageRun{static_cast<std::uint32_t>(next), 0, 0};
    };
    std::uint64_t at = 0;   // the next address not yet in a run
    for (const auto& [base, page] : map.pages) {
        if (base > at) {   // a stretch without pages: never executed
            // A gap has key 0: it lengthens a run of that key and ends one of any other.
            if (cur.key) close(at);
            cur.length += static_cast<std::uint32_t>(base - at);
        }
        for (std::uint32_t i = 0; i < COV_PAGE; ++i) {
            const std::uint8_t f = page[i];
            std::uint8_t key = static_cast<std::uint8_t>(f & kKeyBits);
            // The further bytes of a partly covered branch stay in its run.
            if ((cur.key & (COV_FALL_OPEN | COV_TAKEN_OPEN)) && (f & COV_EXECUTED) && !(f & COV_START)) key = cur.key;
            // A four-byte branch with 1F 01 01 01 thus stays one run of key 0x19 instead of
            // splitting after its first byte.
            if (key != cur.key) {
                close(base + i);
                cur.key = key;
            }
            ++cur.length;
        }
        // In 64 bits the last page gives 0x100000000, which skips the tail below.
        at = std::uint64_t{base} + COV_PAGE;
    }
    if (at <= 0xFFFFFFFFull) {
        if (cur.key) close(at);
        cur.length += static_cast<std::uint32_t>(0x100000000ull - at);
    }
    if (cur.length) runs.push_back(cur);
    return runs;
}

CoverageCounts COV_Count(const CoverageMap& map, std::uint32_t start, std::uint32_t end) {
    CoverageCounts c;
    bool open = false;
    // The end is inclusive, and the 64-bit counter lets it be 0xFFFFFFFF.
    for (std::uint64_t a = start; a <= end; ++a) {
        if (!map.Has(static_cast<std::uint32_t>(a))) continue;
        const std::uint8_t f = map.Read(static_cast<std::uint32_t>(a));
        if ((f & COV_EXECUTED) && !open) ++c.covered;
        if (f & COV_START) open = false;
        if (f & (COV_BRANCH | COV_FOREIGN)) ++c.branches;
        // A branch with neither direction seen counts in both open totals.
        if (f & COV_TAKEN_OPEN) {
            ++c.takenOpen;
            open = true;
        }
        if (f & COV_FALL_OPEN) {
            ++c.fallOpen;
            open = true;
        }
    }
    return c;
}

std::vector<std::uint8_t> COV_FileImage(const CoverageMap& map) {
    const std::string magic = COV_Magic();
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    Put32(out, map.space);
    // Fills the 12 header bytes after the access class with zeros.
    out.resize(COV_MAGIC_SIZE + COV_HEADER_SIZE, 0);
    for (const auto& [base, page] : map.pages) {
        Put32(out, base);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

CoverageParse COV_ParseImage(const std::vector<std::uint8_t>& bytes, CoverageMap* out) {
    const std::string magic = COV_Magic();
    if (bytes.size() < COV_MAGIC_SIZE || std::strncmp(reinterpret_cast<const char*>(bytes.data()), magic.c_str(), COV_MAGIC_SIZE) != 0)
        return COV_NO_MAGIC;
    const std::size_t body = COV_MAGIC_SIZE + COV_HEADER_SIZE;
    // A header without records passes and gives an empty map.
    if (bytes.size() < body || (bytes.size() - body) % COV_RECORD_SIZE != 0) return COV_CUT;
    CoverageMap m;
    m.space = Get32(bytes.data() + COV_MAGIC_SIZE);
    for (std::size_t at = body; at < bytes.size(); at += COV_RECORD_SIZE) {
        // The address is cut to its page's start; of two records for one page the later wins.
        auto& page = m.pages[Get32(bytes.data() + at) & ~(COV_PAGE - 1)];
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), COV_PAGE, page.begin());
    }
    *out = std::move(m);
    return COV_PARSED;
}
