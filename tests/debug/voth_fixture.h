// The debugger on the simulated VOTH emulator: the controller's firmware runs, so that the VOTH
// messages reach the simulated controller and the simulator behind it.
#pragma once
#include "debug/flagmem.h"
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
    LINK_SetSystemMode(11);
}
