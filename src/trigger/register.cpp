// Registration of the trigger-program compilers.
#include "trigger/register.h"

#include <strings.h>

#include <iterator>

#include "core/reset.h"
#include "debug/breakmem.h"
#include "trace/trigger_ram.h"
#include "trigger/flow.h"
#include "trigger/frontend.h"
#include "trigger/icd.h"
#include "trigger/timing.h"

namespace {

const char* FileName() { return ANA_TriggerFileName().c_str(); }
// The data comparators come with the analyzers after generation 3.
const char* DataWidths() { return FANA_Generation() > 3 ? "B,B0,B1,W0" : " "; }

// The published description of the compiler that serves the system; names are kept upper-case.
const char* LevelName(int level) {
    if (level < 0) return "";
    if (TRIG_IcdSystem()) {
        const SmallProgramInfo& info = ANAICD_State().info;
        return level < info.levelCount ? info.levels[level].c_str() : "";
    }
    const TriggerProgramInfo& info = FANA_State().info;
    return level < static_cast<int>(std::size(info.levels)) ? info.levels[level].c_str() : "";
}
template <class Counters, class Value>
int Find(const Counters& counters, const char* name, std::uint64_t* value, Value of) {
    for (std::size_t k = 0; k < std::size(counters); ++k)
        if (!counters[k].name.empty() && strcasecmp(counters[k].name.c_str(), name) == 0) {
            *value = of(counters[k]);
            return static_cast<int>(k);
        }
    return -1;
}
const char* CounterName(int index) {
    auto name = [index](const auto& counters) -> const char* {
        return index >= 0 && index < static_cast<int>(std::size(counters)) ? counters[index].name.c_str() : "";
    };
    return TRIG_IcdSystem() ? name(ANAICD_State().info.counters) : name(FANA_State().info.counters);
}
int FindCounter(const char* name, std::uint64_t* value) {
    if (TRIG_IcdSystem()) return Find(ANAICD_State().info.counters, name, value, [](const auto& c) { return c.preset; });
    return Find(FANA_State().info.counters, name, value, [](const auto& c) { return c.value; });
}

void ResetForTests() {
    FANA_ResetForTests();
    ANAICD_ResetForTests();
    ZBTA_ResetForTests();
    ANA_ResetTriggerFrontEndForTests();
}

}  // namespace

void TRIG_Register() {
    AnaTriggerHooks& h = ANA_TriggerHooks();
    h.compileDefault = ANA_CompileTriggerProgram;
    h.fileName = FileName;
    h.commands = ANA_TriggerCommands();
    h.dataWidths = DataWidths;
    ANA_ProgramInfoReaders() = {LevelName, FindCounter, CounterName};
    EMU_SetTriggerRecompiler(ANA_RecompileTriggerProgram);
    HOST_RegisterReset(ResetForTests);
}
