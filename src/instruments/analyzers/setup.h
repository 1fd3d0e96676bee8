// The set-up pieces the analyzer-type modules share: trigger delays, TWidth, TCount, TSYNC lines
// with their conditions and value/mask patterns, read from a command's arguments and written back
// as STOre lines. Each module keeps its own settings record and names its own lines.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"

struct CommandEntry;

enum : std::int32_t { AMOD_COND_LOW = 0, AMOD_COND_HIGH = 1, AMOD_COND_FALLING = 2, AMOD_COND_RISING = 3 };
// A delay's kind: a share (0-1000, a number followed by "%"), a time, or the hardware's default.
enum : std::int32_t { AMOD_DELAY_DEFAULT = -2, AMOD_DELAY_TIME = -1 };

struct AmodTsyncLine {
    std::int32_t line = -1;
    std::int32_t condition = AMOD_COND_LOW;
};
struct AmodDelay {
    std::int32_t share = AMOD_DELAY_DEFAULT;
    std::uint64_t time = 0;
};
struct AmodValueMask {
    std::uint32_t value = 0, mask = 0xFF;   // mask bits are don't-care bits
};

// TPreDelay and TDelay: "<n>%" (at most 1000), DEFAULT, or a time whose 1,280-unit count fits 31
// bits; a negative time is too small.
AmodDelay AMOD_ReadDelay();
// TWidth: a time or number 0 .. 64,000.
std::uint64_t AMOD_ReadWidth();
// TCount: a number, not negative.
std::int32_t AMOD_ReadCount();
// A time, or a number of time units.
std::uint64_t AMOD_ReadTime();
// A set-up command of one value: `read` takes its argument; when the command is executed (not only
// checked) the value goes into `field` and `changed` sends it on.
template <typename T>
int AMOD_SetupValue(T (*read)(), T& field, int (*changed)()) {
    const T value = read();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    field = value;
    return changed();
}
// A value, or a bit mask whose X digits are don't-care bits (a plain value has mask 0).
AmodValueMask AMOD_ReadValueMask();
// "+" (0) or "-" (1).
std::uint8_t AMOD_ReadPolarity();
// Low, High, Falling or Rising.
std::int32_t AMOD_ReadCondition();
// TSYNC.SELect's pairs of a line and a condition, a line named again keeping its last pair; more
// than `most` lines are too many.
std::vector<AmodTsyncLine> AMOD_ReadTsyncLines(int (*readLine)(), std::size_t most);

// SyncClock: SCLK0-SCLK3 with an edge (None, Rising, Falling, Both), or WORD with a value or bit
// mask and an edge (None when left out); the WORD keeps 4 bits.
inline constexpr int AMOD_SYNC_WORD = 4;
struct AmodSyncClock {
    int which = 0;            // 0-3 SCLKn, AMOD_SYNC_WORD
    AmodValueMask word{0, 0};
    std::uint8_t edge = 0;
};
AmodSyncClock AMOD_ReadSyncClock();
void AMOD_ApplySyncClock(const AmodSyncClock& c, std::array<std::uint8_t, 5>* edges, std::uint8_t* word,
                         std::uint8_t* mask);
// "NONE", "RISING", "FALLING" or "BOTH".
const char* AMOD_EdgeWord(int edge);

// " LOW", " HIGH", " FALLING" or " RISING".
const char* AMOD_ConditionWord(std::int32_t condition);
// A value with its don't-care bits as a bit mask ("0y01XX") of `bits` digits.
std::string AMOD_BitMask(std::uint32_t value, std::uint32_t mask, int bits);
// "DEFAULT", the time, or the share and "%".
std::string AMOD_DelayText(const AmodDelay& d);
// The delay's STOre line under its keyword.
void AMOD_StoreDelay(const std::string& keyword, const AmodDelay& d);
// The TSYNC line list: the keyword, then each line's name and condition.
void AMOD_StoreTsync(const std::string& keyword, std::span<const AmodTsyncLine> lines,
                     std::string (*name)(std::int32_t line));
