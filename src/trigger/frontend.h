// The trigger-program front end of the bus analyzer: Analyzer.Program and Analyzer.ReProgram, the
// compile callbacks of the "TRIGGER" editor, the reset's program, the quiet recompilation after
// breakpoint changes, and the icd analyser's hidden tuning commands. The attached system decides
// at every entry which compiler serves: the icd analyser on system kind 0x8000, else the flow
// analyser.
#pragma once
#include <string>

#include "core/cmd.h"

struct EditorDescriptor;

inline constexpr std::uint32_t TRIG_ICD_SYSTEM = 0x8000;
inline constexpr int TRIG_FILE_KIND = 8;   // ".ts"

// Whether the icd analyser serves the attached system.
bool TRIG_IcdSystem();
// The file the current program was compiled from; empty for the built-in programs.
std::string& ANA_TriggerFileName();
int ANA_ProgramCmd(CommandValue);
int ANA_ReProgramCmd(CommandValue);
// The analyzer's reset: the empty (flow) or default (icd) program.
void ANA_CompileTriggerProgram();
// The flow analyser's recompilation of the stored text, or of the empty program while no text is
// stored (address marks not placed again); nonzero when the compile failed, which leaves the
// previous image.
int ANA_RecompileTriggerProgram();

void FANA_CompileFromEditor(const char* name, const char* text);
void FANA_CompileForReProgram(const char* name, const char* text);
void FANA_LoadEmptyProgram();
const EditorDescriptor* FANA_EditorDescriptor();

CommandEntry* ANA_TriggerCommands();
void ANA_ResetTriggerFrontEndForTests();
