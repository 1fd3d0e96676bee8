// The flow analyser: the bus analyzer's trigger unit of up to eight levels of 16,384 32-bit words,
// ten multiplexers fed by six pre-multiplexers, four counters and two data comparators.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "trigger/lang.h"

inline constexpr std::uint32_t FANA_BLOCK_WORDS = 16384;
inline constexpr std::size_t FANA_CONTROL_SIZE = 56;
inline constexpr std::uint32_t FANA_DEFAULT_WORD = 0x100, FANA_BUS_OUTPUTS = 0xF00000;

// The published description of the program, read by the analyzer's displays.
struct TriggerProgramInfo {
    int startLevel = 0;
    std::uint8_t sampling[2] = {};
    struct Counter {
        std::string name;     // empty: unused
        Kw keyword = Kw::None;
        int mode = 0;
        bool range = false;
        int partner = -1;
        std::uint64_t value = 0;
    } counters[4];
    std::string levels[8];    // empty: the level does not exist
    int levelCount = 0;
};

// What the flow analyser keeps between commands.
struct FlowState {
    int generation = 0;                      // 0: the controller's (LINK_AnalyzerGeneration)
    std::uint32_t writtenBlocks = 0;
    std::string storedText;
    bool hasStoredText = false;
    bool quiet = false;                      // address marks are not placed again
    bool builtIn = false;                    // the empty program, which is not stored
    TriggerProgramInfo info;
    // The hardware's copy: what the last programming wrote.
    std::vector<std::uint32_t> ram;          // the words written (their count is the written length)
    std::uint8_t control[FANA_CONTROL_SIZE] = {};
};
FlowState& FANA_State();

// Compiles a program text into the analyzer (raises on the first error).
void FANA_CompileText(const char* text, bool nonEditor);
// The warnings of the last compile.
const std::vector<TriggerCompiler::Warning>& FANA_Warnings();
int FANA_Generation();
// The editor's softkeys and help topic for a text that ends at the cursor.
TriggerCompiler::Context FANA_ContextParse(const std::string& textToCursor);
// The softkeys before any context is known.
const CommandEntry* FANA_TopSoftkeys();
void FANA_ResetForTests();
