// The analyzer's STOre item: every setting as the command that sets it, in an order that a DO
// of the script replays into the same configuration.
#include <string>

#include "core/store.h"
#include "instruments/probe/probe.h"

namespace {

// A STOre keyword behind the user's group prefix.
std::string Key(const std::string& rest) { return ZB_Traits().storePrefix + rest; }

// A line of the device by its current name, so that the stored lines follow the stored names.
std::string LineName(std::int32_t line) {
    return ZB_User() == ZB_USER_DEVICE ? ZB_LineName(line) : "x." + std::to_string(line);
}

// The order of these three tables is part of the code: a setting's number is the index of its
// word, for the clock words after ZB_CLOCK_TRIGGER is subtracted.
const char* const kClockWords[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
const char* const kAsyncModes[] = {"DATA", "CLOCK", "SYNC", "LONGER", "SHORTER", "GLITCH+", "GLITCH-", "GLITCH"};
const char* const kClockModes[] = {"50MHZ", "100MHZ", "200MHZ", "400MHZ"};


// RESET comes first, so the lines after it build on the defaults and not on whatever was set
// before the replay.
void StorePart1(const ZbProbe& p) {
    const ZbSettings& s = p.s;
    COM_StoreLine(Key("RESET").c_str());
    COM_StoreDecimal(Key("RATE").c_str(), s.rate);
    if (s.rateMode == ZB_RATE_TRANSIENT) COM_StoreLine(Key("RATE TRANSIENT").c_str());
    if (s.rateMode == ZB_RATE_MUX) COM_StoreLine(Key("RATE MUX").c_str());
    // The rate mode has to stand before this line: while the rate is fixed,
    // ZB_UpdateDeviceSettings turns 200 and 400 MHz back to 100 MHz.
    COM_StoreLine((Key("MODE ") + kClockModes[s.clockMode & 3]).c_str());
    COM_StoreLine(s.memoryMode == ZB_STACK ? Key("MODE STACK").c_str() : Key("MODE FIFO").c_str());
    if (p.id.soc) COM_StoreLine((Key("MODE ") + ZB_LayoutWord(s.layout)).c_str());
    COM_StoreOnOff(Key("AUTOTEST").c_str(), s.autoTest != 0);
    COM_StoreOnOff(Key("AUTOARM").c_str(), s.autoArm);
    // The setting counts hardware records and the stored number counts samples: size 1023 at 200
    // MHz (shift 1) is written as 2046. Widening before the shift keeps large sizes from
    // overflowing.
    COM_StoreDecimal(Key("SIZE").c_str(), static_cast<std::int64_t>(s.size) << p.d.shift);
    COM_StoreBlankLine();
}

// The settings are not const here because the switch tables below carry their addresses.
void StorePart2(ZbProbe& p) {
    ZbSettings& s = p.s;
    if (p.id.soc) {
        std::string line = Key("SELECT");
        // Unused slots hold -1 and are skipped, so the lines close up but keep their order; with
        // none selected the bare keyword is stored.
        for (std::int32_t l : s.select)
            if (l >= 0) line += " " + LineName(l);
        COM_StoreLine(line.c_str());
    }
    // Edges 0 to 3 belong to the single clocks; the fifth, index 4, goes out with the word below.
    for (int k = 0; k < 4; ++k)
        COM_StoreLine((Key("SYNCCLOCK SCLK") + std::to_string(k) + " " + AMOD_EdgeWord(s.syncEdges[static_cast<std::size_t>(k)])).c_str());
    COM_StoreLine((Key("SYNCCLOCK WORD ") + AMOD_BitMask(s.syncWord, s.syncWordMask, 4) + " " + AMOD_EdgeWord(s.syncEdges[4])).c_str());
    std::string clock;
    // Values from ZB_CLOCK_TRIGGER up are the special sources, not lines, so they are tested
    // first. A negative value leaves the text empty and stores CSELECT without a name.
    if (s.clockLine >= ZB_CLOCK_TRIGGER) clock = kClockWords[(s.clockLine - ZB_CLOCK_TRIGGER) & 3];
    else if (s.clockLine >= 0) clock = LineName(s.clockLine);
    COM_StoreLine((Key("CSELECT ") + clock).c_str());
    constexpr std::uint32_t K = CMD_KEYWORD;
    // A table entry's value is the address of the setting's byte, not its state, so the settings
    // must outlive the table.
    auto flag = [](std::uint8_t& f) { return reinterpret_cast<CommandValue>(&f); };
    const CommandEntry sources[] = {
        {K, "TSYNC", nullptr, "  TSYNC  ", flag(s.sources[ZB_SRC_TSYNC]), nullptr, nullptr},
        {K, "ASYNC", nullptr, "  ASYNC  ", flag(s.sources[ZB_SRC_ASYNC]), nullptr, nullptr},
        {K, "BA", "BUSA", "  BusA   ", flag(s.sources[ZB_SRC_BUSA]), nullptr, nullptr},
        {K, "P", "PROGRAM", " Program ", flag(s.sources[ZB_SRC_PROGRAM]), nullptr, nullptr},
        {K, "PATTERN", nullptr, " PATTERN ", flag(s.sources[ZB_SRC_PATTERN]), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    COM_StoreSwitchTable(Key("TSELECT ").c_str(), sources);
    AMOD_StoreDelay(Key("TPREDELAY"), s.preDelay);
    COM_StoreTime(Key("TWIDTH").c_str(), static_cast<std::int64_t>(s.width));
    COM_StoreDecimal(Key("TCOUNT").c_str(), s.count);
    AMOD_StoreDelay(Key("TDELAY"), s.delay);
    // LineName is passed along so that these lines are spelled as in SELECT and CSELECT.
    AMOD_StoreTsync(Key("TSYNC.SELECT"), s.tsync, LineName);
    const CommandEntry outputs[] = {
        {K, "A", nullptr, "    A    ", flag(s.outputs[ZB_OUT_A]), nullptr, nullptr},
        {K, "B", nullptr, "    B    ", flag(s.outputs[ZB_OUT_B]), nullptr, nullptr},
        {K, "BA", "BUSA", "  BusA   ", flag(s.outputs[ZB_OUT_BUSA]), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    COM_StoreSwitchTable(Key("TOUT ").c_str(), outputs);
    COM_StoreLine((Key("ASYNC.MODE ") + kAsyncModes[s.asyncMode & 7]).c_str());
    COM_StoreTime(Key("ASYNC.TIME").c_str(), static_cast<std::int64_t>(s.asyncTime));
    COM_StoreLine((Key("ASYNC.DATA ") + AMOD_BitMask(s.asyncData.value, s.asyncData.mask, 8)).c_str());
    COM_StoreLine(s.asyncDataPol ? Key("ASYNC.DATAPOL - ").c_str() : Key("ASYNC.DATAPOL + ").c_str());
    COM_StoreLine((Key("ASYNC.CLOCK ") + AMOD_BitMask(s.asyncClock.value, s.asyncClock.mask, 8)).c_str());
    COM_StoreLine(s.asyncClockPol ? Key("ASYNC.CLOCKPOL - ").c_str() : Key("ASYNC.CLOCKPOL + ").c_str());
    COM_StoreBlankLine();
}

}  // namespace

// The low four bits are the exponent of the slot count, the next four the width in bytes, as in
// ZB_UpdateDeviceSettings: 0x42 gives 1 << 2 and 4 * 8, so 4X32.
std::string ZB_LayoutWord(std::int8_t layout) {
    return std::to_string(1 << (layout & 0xF)) + "X" + std::to_string(((layout >> 4) & 0xF) * 8);
}

// Part 1 the lines up to SIZE, part 2 the rest, 0 both.
int ZB_StoreAnalyzer(CommandValue part) {
    // Without an available analyzer nothing is written, and the result is still 1.
    if (!ZB_Available()) return 1;
    if (part != 2) StorePart1(ZB());
    if (part != 1) StorePart2(ZB());
    if (part != 1 && ZB_User() == ZB_USER_DEVICE) ZB_StoreStatSort();
    return 1;
}
