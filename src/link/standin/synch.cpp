#include "link/standin/synch.h"

void EMU_SynchSendAnswer(int) {}
int EMU_SynchNotify(char) { return 0; }
void EMU_SynchGo(std::uint32_t) {}
void EMU_SynchWaitStart() {}
void EMU_SynchReset() {}
