// The probe's timing analyser: its instance of the trigger compiler, the "TIMING" editor and the
// Program and ReProgram entries that the probe's analyzer front ends call with their callbacks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trigger/small.h"

// What the calling analyzer does for the compiler.
struct ZbtaCallbacks {
    void (*off)();
    void (*init)();
    void (*arm)();
    void (*writeRam)(const std::uint8_t* image);
    // The counters' kinds (the low byte of their keyword's code: 0x2E EVENT, 0x7F TIME, 0 none)
    // and presets (events as counted, times in ticks of 256 time units).
    void (*setTiming)(std::uint32_t kind0, std::uint8_t kind1, std::uint8_t kind2, std::uint64_t preset0,
                      std::uint64_t preset1, std::uint64_t preset2);
    int (*isArmed)();
};
inline constexpr std::uint8_t ZBTA_KIND_EVENT = 0x2E, ZBTA_KIND_TIME = 0x7F;

struct ZbtaState {
    ZbtaCallbacks callbacks{};
    std::string programName;
    SmallHolds holds;
    SmallProgramInfo info;
    bool fromFile = false;          // warnings are shown only in editor compiles
};
ZbtaState& ZBTA_State();

// The entries: check and keep the callbacks, then open the editor or compile the file named on the
// command line (the default program when none is named).
int COMZMBX_Program_Parse(const ZbtaCallbacks& callbacks);
int COMZMBX_ReProgram_Parse(const ZbtaCallbacks& callbacks);
void ZBTA_CompileFile(const char* name, const char* text);
void ZBTA_CompileEditor(const char* name, const char* text);
void ZBTA_LoadDefaultProgram();
// The compile alone (raises on the first error); the image goes through callbacks 4 and 5.
void ZBTA_CompileText(const char* text, bool fromFile);
const std::vector<TriggerCompiler::Warning>& ZBTA_Warnings();
// The "TIMING" editor's softkeys and help topic for a text that ends at the cursor.
TriggerCompiler::Context ZBTA_ContextParse(const std::string& textToCursor);
// SET_ZBTA_DT_CR ... SET_ZBTA_DT_DEFAULTS, the table the analyzer groups include as "timectrl".
const CommandEntry* ZBTA_TimingCommands();
void ZBTA_ResetForTests();
