// The icd analyser: the trigger unit of systems of kind 0x8000, four levels of 128 entries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trigger/lang.h"
#include "trigger/small.h"

inline constexpr std::size_t ANAICD_SETTINGS_SIZE = 33;   // the data of the settings message

struct IcdState {
    SmallHolds holds;
    bool defaultLoad = false;      // the reset's default program: the bank flag of the block write
    SmallProgramInfo info;
    // The hardware's copy.
    std::uint8_t image[SMALL_IMAGE_SIZE] = {};
    std::uint8_t bank = 0;
    std::uint8_t settings[ANAICD_SETTINGS_SIZE] = {};
    int writes = 0;
};
IcdState& ANAICD_State();

void ANAICD_CompileText(const char* text, bool nonEditor);
const std::vector<TriggerCompiler::Warning>& ANAICD_Warnings();
// The icd editor's softkeys for a text that ends at the cursor.
TriggerCompiler::Context ANAICD_ContextParse(const std::string& textToCursor);
const CommandEntry* ANAICD_TopSoftkeys();
// The reset: the four defaults and "s.e".
void ANAICD_Compile();
void ANAICD_CompileFromEditor(const char* name, const char* text);
void ANAICD_CompileForReProgram(const char* name, const char* text);
int ANAICD_SetDtCmd(CommandValue variable);
const CommandEntry* ANAICD_TuningCommands();
void ANAICD_ResetForTests();
