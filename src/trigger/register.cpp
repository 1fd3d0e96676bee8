// Registration of the trigger-program compilers.
#include "trigger/register.h"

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
    EMU_SetTriggerRecompiler(ANA_RecompileTriggerProgram);
    HOST_RegisterReset(ResetForTests);
}
