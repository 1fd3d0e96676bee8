// The bus integrator module's hardware operations: the configuration and state messages, the
// presence test with the PLD load and the trace-memory self test, and PLD image files.
#pragma once
#include <cstdint>

#include "instruments/analyzers/integrator/settings.h"

struct IntegDevice {
    bool builtInPld = true;           // reset loads the built-in images
    bool idleState = true;            // the module is off, stopped or held (sub-code 1 of message 20)
    IntegRecordState record;          // SIZE and Stack as the group keeps them
    bool diagHookAdded = false;
};
IntegDevice& INTEG_Device();

// Message 20 with the configuration record: false for a failed status (shown).
bool INTEG_SendConfig(std::uint8_t parameter = 0);
// Message 50 with a state command and the Stack pre-fill: false for a failed status (shown).
bool INTEG_SendProgram(std::uint8_t command);
// The presence test: the integrator's address, the built-in PLD images when enabled, the attach.
// False when there is none or its PLD load failed.
bool INTEG_Detect();
// The self test of level 0 (quick: 256 records) or 1 (the whole trace memory): false after a
// mismatch ("!!Calvenor trace ram error").
bool INTEG_SelfTest(int level);
// A PLD image file (Intel HEX) of a variant sent to the integrator: false when it is refused.
// "!!illegal file" is raised for a file that is none.
bool INTEG_LoadPldFile(const char* name, std::uint8_t variant);
// The DIAG command's hook, added once: 0x1120 compares the streams with raw records, 0x1121 reads
// raw records only, 0 ends both (each uploads again); 1 lists the two codes while an integrator
// is present.
void INTEG_AddDiagHook();
void INTEG_ResetDeviceForTests();
