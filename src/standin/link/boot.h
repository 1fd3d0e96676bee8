// Stand-in for the controller boot and the coredump: nothing is booted, a coredump is only counted.
#pragma once

void LINK_SaveCoredump(int reason);
int LINK_BootController(int force);   // 1: nothing to boot
int LINK_BeginAttach();               // the controller's answer; -1 none
void LINK_BootStepRestart();
unsigned LINK_ControllerVersion();    // 3 before any boot
void LINK_AddControllerVersionLines();

// Tests.
int LINK_StandinCoredumps();
int LINK_StandinLastCoredumpReason();
int LINK_StandinBoots();
void LINK_StandinResetBoot();
