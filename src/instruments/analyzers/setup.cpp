/*
 * Turns the arguments of trigger set-up commands into small value records, and turns such records
 * back into STOre lines and display text. The readers work on the command's argument cursor, so
 * their calls must follow the order of the arguments, and a value they refuse raises an error
 * there. No module settings are kept here: results go back by value or through the caller's
 * pointers. The keyword tables and the name tables share their numbers and must change together.
 */
#include "instruments/analyzers/setup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/store.h"

namespace {

constexpr int kMaxShare = 1000;
// Longer digit strings are refused before conversion, so a huge number can't overflow; 0050%
// passes as 50, but 00050% counts as too long.
constexpr std::size_t kMaxShareDigits = 4;
constexpr std::uint64_t kMaxWidth = 64000;
constexpr std::uint64_t kDelayUnit = 1280;
// Whole units are compared, so the largest time accepted is 2^31 * 1280 - 1 = 2,748,779,069,439.
constexpr std::uint64_t kDelayUnitsLimit = std::uint64_t{1} << 31;

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kTimePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <time>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kDefaultWord[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEFAULT", nullptr, " DEFAULT ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kConditionWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "L", "LOW", "   Low   ", AMOD_COND_LOW, nullptr, nullptr},
    {K, "H", "HIGH", "  High   ", AMOD_COND_HIGH, nullptr, nullptr},
    {K, "F", "FALLING", " Falling ", AMOD_COND_FALLING, nullptr, nullptr},
    {K, "R", "RISING", " Rising  ", AMOD_COND_RISING, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Indexed by the condition values of the table above; the leading blank lets the word follow a
// line name directly in a stored line.
const char* const kConditionWords_[] = {" LOW", " HIGH", " FALLING", " RISING"};
const CommandEntry kSyncClocks[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "SCLK0", nullptr, "  SCLK0  ", 0, nullptr, nullptr},
    {K, "SCLK1", nullptr, "  SCLK1  ", 1, nullptr, nullptr},
    {K, "SCLK2", nullptr, "  SCLK2  ", 2, nullptr, nullptr},
    {K, "SCLK3", nullptr, "  SCLK3  ", 3, nullptr, nullptr},
    {K, "WORD", nullptr, "  WORD   ", AMOD_SYNC_WORD, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kEdgeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "N", "NONE", "  None   ", 0, nullptr, nullptr},
    {K, "R", "RISING", " RISING  ", 1, nullptr, nullptr},
    {K, "F", "FALLING", " FALLING ", 2, nullptr, nullptr},
    {K, "B", "BOTH", "  BOTH   ", 3, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kPolarities[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "+", nullptr, "    +    ", 0, nullptr, nullptr},
    {K, "-", nullptr, "    -    ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const char* const kEdgeNames[] = {"NONE", "RISING", "FALLING", "BOTH"};
constexpr std::uint8_t kWordBits = 0xF;

std::int64_t TimeOrNumber() {
    CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    return v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i;
}

}  // namespace

// Looks past the digits without moving the cursor: only digits directly followed by % make a
// share. 50% gives share 50; for 50 alone the cursor stays before the digits and the argument is
// read as a time of 50. DEFAULT leaves the record as constructed.
AmodDelay AMOD_ReadDelay() {
    AmodDelay d;
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    std::size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(c[digits]))) ++digits;
    if (digits > 0 && c[digits] == '%') {
        const long share = digits > kMaxShareDigits ? kMaxShare + 1 : std::strtol(c, nullptr, 10);
        if (share > kMaxShare) CBF_RaiseAtArgument("##cbf_serror");
        CBF_SetCursor(c + digits + 1);
        d.share = static_cast<std::int32_t>(share);
    } else if (!CBF_TryKeyword(kDefaultWord)) {
        CBF_PushArgument(kTimePrompt);
        const std::int64_t t = TimeOrNumber();
        // The sign is checked first because the cast below would turn a negative time into a huge
        // unsigned one, reported as too large.
        if (t < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
        if (static_cast<std::uint64_t>(t) / kDelayUnit >= kDelayUnitsLimit) CBF_RaiseAtArgument("##cbf_valtoolarge");
        d.time = static_cast<std::uint64_t>(t);
        d.share = AMOD_DELAY_TIME;
    }
    return d;
}

std::uint64_t AMOD_ReadWidth() {
    const std::int64_t t = TimeOrNumber();
    if (t < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (static_cast<std::uint64_t>(t) > kMaxWidth) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return static_cast<std::uint64_t>(t);
}

std::int32_t AMOD_ReadCount() {
    CBF_ReadNumberArg(nullptr);
    const std::int64_t n = CBF_Result().value.i;
    if (n < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (n > INT32_MAX) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return static_cast<std::int32_t>(n);
}

std::uint64_t AMOD_ReadTime() {
    // An empty argument gives 0, and a negative one is lifted to 0 below, where the width and
    // count readers raise an error.
    if (CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY) == PAR_BIT_EMPTY) return 0;
    const ExprValue& v = CBF_Result();
    return static_cast<std::uint64_t>(std::max<std::int64_t>(v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i, 0));
}

AmodValueMask AMOD_ReadValueMask() {
    CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_BITMASK);
    const ExprValue& v = CBF_Result();
    if (v.type == PAR_BIT_BITMASK)
        return AmodValueMask{static_cast<std::uint32_t>(v.value.bitmask.value_bits),
                             static_cast<std::uint32_t>(v.value.bitmask.mask_bits)};
    // Mask 0 makes every bit count, unlike the record's own default mask of 0xFF.
    return AmodValueMask{static_cast<std::uint32_t>(v.value.u), 0};
}

std::uint8_t AMOD_ReadPolarity() { return static_cast<std::uint8_t>(CBF_ReadKeywordArg(kPolarities)->value); }

std::int32_t AMOD_ReadCondition() { return static_cast<std::int32_t>(CBF_ReadKeywordArg(kConditionWords)->value); }

std::vector<AmodTsyncLine> AMOD_ReadTsyncLines(int (*readLine)(), std::size_t most) {
    std::vector<AmodTsyncLine> lines;
    while (!CBF_AtArgumentEnd()) {
        const int line = readLine();
        const std::int32_t condition = AMOD_ReadCondition();
        // Dropping the earlier pair before the size check lets a full list still change a line it
        // holds. With most = 2, the pairs A Low, B High, A Rising end as B High, A Rising, so the
        // line named again also moves to the end.
        std::erase_if(lines, [&](const AmodTsyncLine& t) { return t.line == line; });
        if (lines.size() == most) CBF_RaiseAtArgument("##cbf_valtoolarge");
        lines.push_back(AmodTsyncLine{line, condition});
    }
    return lines;
}

AmodSyncClock AMOD_ReadSyncClock() {
    AmodSyncClock c;
    c.which = static_cast<int>(CBF_ReadKeywordArg(kSyncClocks)->value);
    if (c.which == AMOD_SYNC_WORD) c.word = AMOD_ReadValueMask();
    // An SCLK must be followed by an edge; after WORD and its value the edge may be missing and
    // stays 0, None.
    if (c.which != AMOD_SYNC_WORD || !CBF_AtArgumentEnd())
        c.edge = static_cast<std::uint8_t>(CBF_ReadKeywordArg(kEdgeWords)->value);
    return c;
}

// Slot 4 of edges belongs to WORD, so which indexes the array directly. Choosing an SCLK changes
// just its own edge and leaves word and mask as they were.
void AMOD_ApplySyncClock(const AmodSyncClock& c, std::array<std::uint8_t, 5>* edges, std::uint8_t* word,
                         std::uint8_t* mask) {
    (*edges)[static_cast<std::size_t>(c.which)] = c.edge;
    if (c.which != AMOD_SYNC_WORD) return;
    *word = static_cast<std::uint8_t>(c.word.value & kWordBits);
    *mask = static_cast<std::uint8_t>(c.word.mask & kWordBits);
}

const char* AMOD_EdgeWord(int edge) { return kEdgeNames[edge & 3]; }

const char* AMOD_ConditionWord(std::int32_t condition) { return kConditionWords_[condition & 3]; }

// Works from the highest digit down, and a don't-care bit hides the value bit under it: value 4,
// mask 3 and 4 bits give 0y01XX.
std::string AMOD_BitMask(std::uint32_t value, std::uint32_t mask, int bits) {
    std::string s = "0y";
    for (int b = bits - 1; b >= 0; --b) s += (mask >> b & 1) ? 'X' : (value >> b & 1) ? '1' : '0';
    return s;
}

std::string AMOD_DelayText(const AmodDelay& d) {
    if (d.share == AMOD_DELAY_DEFAULT) return "DEFAULT";
    if (d.share >= 0) return std::to_string(d.share) + "%";
    char text[64];
    text[WIN_FormatTimeTrimmed(text, static_cast<std::int64_t>(d.time))] = 0;
    return text;
}

void AMOD_StoreDelay(const std::string& keyword, const AmodDelay& d) {
    if (d.share == AMOD_DELAY_TIME) COM_StoreTime(keyword.c_str(), static_cast<std::int64_t>(d.time));
    else COM_StoreLine((keyword + " " + AMOD_DelayText(d)).c_str());
}

void AMOD_StoreTsync(const std::string& keyword, std::span<const AmodTsyncLine> lines,
                     std::string (*name)(std::int32_t line)) {
    std::string text = keyword;
    // Entries with a negative line are left out; if none remain, the keyword is stored alone.
    for (const AmodTsyncLine& t : lines)
        if (t.line >= 0) text += " " + name(t.line) + AMOD_ConditionWord(t.condition);
    COM_StoreLine(text.c_str());
}
