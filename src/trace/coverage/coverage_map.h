// The code-coverage map of the program memory: one flag byte per address in pages of 256, what
// was executed, where instructions start and which directions of the conditional branches were
// seen; its rating texts, and its file.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr std::uint8_t COV_EXECUTED = 0x01, COV_START = 0x02, COV_BRANCH = 0x04;
inline constexpr std::uint8_t COV_FALL_OPEN = 0x08, COV_TAKEN_OPEN = 0x10, COV_FOREIGN = 0x20;
inline constexpr std::uint32_t COV_PROGRAM_CLASS = 0x11000000u;
inline constexpr std::uint32_t COV_PAGE = 256;

// The coverage file: magic, header (the map's access class), then per page its address and bytes.
inline constexpr std::size_t COV_MAGIC_SIZE = 32, COV_HEADER_SIZE = 16, COV_RECORD_SIZE = 4 + COV_PAGE;
// The magic: the name, nine blanks, 0x1A and a zero byte.
std::string COV_Magic();

struct CoverageMap {
    std::map<std::uint32_t, std::array<std::uint8_t, COV_PAGE>> pages;   // by the page's first address
    std::uint32_t space = COV_PROGRAM_CLASS;

    std::uint8_t* Write(std::uint32_t address);               // the byte, its page made when missing
    std::uint8_t Read(std::uint32_t address) const;           // 0 on a missing page
    bool Has(std::uint32_t address) const { return pages.count(address & ~(COV_PAGE - 1)) != 0; }
};

// The flow flags of the disassembler that the marking reads.
inline constexpr std::uint32_t COV_FLOW_CONDITIONAL = 0x02 | 0x08, COV_FLOW_UNMARKED = 0x80 | 0x100;

// Marks the instructions of a run one after the other, resolving the direction of the branch
// before each from whether it fell through.
// With a sink for new code, each instruction covered for the first time and each branch whose
// second direction was just seen go to it by their address range.
class CoverageMarker {
public:
    using NewCode = void (*)(std::uint32_t start, std::uint32_t end);
    explicit CoverageMarker(CoverageMap& map, NewCode sink = nullptr) : map_(map), sink_(sink) {}
    // outcome: 0 the previous instruction fell through to this one, 1 it went elsewhere, 2 unknown.
    void Mark(std::uint32_t address, std::uint32_t length, std::uint32_t flow, int outcome);

private:
    CoverageMap& map_;
    NewCode sink_;
    std::uint8_t* pending_ = nullptr;
    std::uint32_t lastStart_ = 0, lastEnd_ = 0;   // the range of the instruction marked last
};

// The 10-character rating of a range, and whether it is "        ok".
std::string COV_Rating(const CoverageMap& map, std::uint32_t start, std::uint32_t length, bool* ok = nullptr);

// The run list: consecutive addresses of one rating key (flag byte AND 0x19).
struct CoverageRun {
    std::uint32_t start, length;
    std::uint8_t key;
};
std::vector<CoverageRun> COV_Runs(const CoverageMap& map);

// The counts of a summary line over a range.
struct CoverageCounts {
    std::uint32_t covered = 0, branches = 0, takenOpen = 0, fallOpen = 0;
};
CoverageCounts COV_Count(const CoverageMap& map, std::uint32_t start, std::uint32_t end);

std::vector<std::uint8_t> COV_FileImage(const CoverageMap& map);
// The map of a file image; the map is left untouched unless the whole image is a coverage file.
enum CoverageParse { COV_PARSED, COV_NO_MAGIC, COV_CUT };
CoverageParse COV_ParseImage(const std::vector<std::uint8_t>& bytes, CoverageMap* out);
