// The debugger on the simulated VOTH emulator: the controller's firmware runs, so that the VOTH
// messages reach the simulated controller and the simulator behind it.
#pragma once
#include "debug/exception.h"
#include "debug/flagmem.h"
#include "debug/voth.h"
#include "link/boot.h"
#include "link/adapter.h"
#include "link/scan.h"
#include "link/simvoth.h"
#include "runcontrol_fixture.h"

inline void VOTH_AttachSimulated() {
    ScriptedEmulator::Uninstall();
    LINK_SimAdapterSetModules({48});
    LINK_InitLinkState();
    LINK_ScanModuleBus();
    LINK_SelectBackEnd(SK_VOTH);
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_START_FIRMWARE;
    LINK_SendControllerMessage(m, 16);
    EMU_MapInit();
    EMU_FlagLockGroup();
    EMU_ExceptionReset();
    // The pod of the H8S/2338 family, its defaults, and up.
    EMU_ResetVothForTests();
    LINK_SetVothCpuTypeForTests(0xFA);
    EMU_SystemReset();
    EMU_VothModeWorker(9);
}
