// The analyzers of four levels of 128 64-bit entries: the icd analyser and the probe's timing
// analyser. Both select up to four of sixteen input lines per level through multiplexers, have
// three counters and two flags, and write hold lengths into entries that change the level or
// restart a tested counter. Their instances differ in words, keys, limits and where the image goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "trigger/lang.h"
#include "trigger/machine.h"

inline constexpr int SMALL_LEVELS = 4, SMALL_ENTRIES = 128;
inline constexpr std::size_t SMALL_IMAGE_SIZE = SMALL_LEVELS * SMALL_ENTRIES * 8;

// The four hold lengths (0..16) the entries get.
struct SmallHolds {
    int cr = 2, f = 2, lv = 1, muxlv = 10;
};

// The published description: level names, and the counters' and flags' names, kinds and presets.
struct SmallProgramInfo {
    int levelCount = 0;
    std::string levels[SMALL_LEVELS];
    struct Slot {
        std::string name;
        Kw keyword = Kw::None;
        std::uint64_t preset = 0, upper = 0;
        bool range = false, below = false;
    } counters[3], flags[2];
    std::uint8_t onUsage = 0;   // bits 0-2 a Count.ON of counter 0-2, bit 4 a Sample.ON
};

struct SmallTables {
    const TrigLanguage* language;
    TrigMachine machine;
    // Keys of the resources.
    const char *mux12P2Global, *mux12P2Level, *markerNoLine, *mux21P1Global, *mux21P1Level, *slotUse, *slotEnd,
        *flagThird, *flagGlobal, *flagLevel, *gotoTwice, *contLast, *valTooLarge, *valZero, *valRange, *holdFault;
    std::uint64_t eventLimit;     // counts below this
    std::uint64_t timeLimit;      // times at most this
    std::uint64_t eventDefault;
    bool rangeFromZeroIsBelow;    // a range 0--b is one counter below b + 1
    bool onDefaults;              // Count.ON and Sample.ON are set unless the program uses them
};

// What a compile produces: the image and the counter settings.
struct SmallResult {
    alignas(8) std::uint8_t image[SMALL_IMAGE_SIZE] = {};   // run as 64-bit entries
    Kw kinds[3] = {Kw::None, Kw::None, Kw::None};
    std::uint64_t presets[3] = {};
};

class SmallCompiler : public TriggerCompiler {
public:
    SmallCompiler(const SmallTables& tables, SmallHolds& holds, SmallProgramInfo& info)
        : TriggerCompiler(*tables.language), T(tables), holds_(holds), info_(info) {}
    SmallResult result;

protected:
    const SmallTables& T;
    SmallHolds& holds_;
    SmallProgramInfo& info_;

private:
    std::vector<int> globalLines_;
    std::vector<int> levelLines_[SMALL_LEVELS];
    struct Slot {
        int name = -1;
        bool partnerOf = false;
    } counterSlots_[3];
    int flagSlots_[2];

    int LevelCapacity() const override { return SMALL_LEVELS; }
    void ResetResources() override;
    void NoteLine(int what) override;
    void AddLine(int line, bool pass2);
    int MuxOf(int line, int level) const;
    std::uint64_t Selections(int level) const;
    void TakeCounterSlot(TrigDecl& d, const char* key);
    void EmitOperand() override;
    void EmitCount(int name, std::uint8_t op) override;
    void EmitFlag(int name, std::uint8_t op) override;
    void EmitGoto(int target) override;
    void EmitContinue() override;
    void CounterValue(TrigDecl& d, std::uint32_t type, const ExprValue& v) override;
    void CounterDefault(TrigDecl& d) override;
    void AssignResources() override;
    void BuildImage() override;
    std::uint64_t Hold(int n);
    int FlagSlot(int name) const;
};

// The hidden tuning commands of both analyzers: variables 1 to 4 show the setting with its label
// and read a new one (0..16, else `key`), 5 shows all four and restores the defaults.
int SMALL_HoldsCommand(SmallHolds& holds, int variable, const char* const labels[4], const char* key);
