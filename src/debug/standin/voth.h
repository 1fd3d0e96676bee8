// Stand-in for the VOTH variant of the SYStem group: its hand-overs do nothing.
#pragma once

int EMU_VothSystemGroup();
void EMU_VothForceSystemDown();
void EMU_SendVothCommand23();
