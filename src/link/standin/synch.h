// Stand-in for SYnch: no other debugger takes part, so no notice goes out and nothing is waited for.
#pragma once
#include <cstdint>

void EMU_SynchSendAnswer(int cut);
int EMU_SynchNotify(char notice);      // 1 when the notice went out
void EMU_SynchGo(std::uint32_t flags);
void EMU_SynchWaitStart();
void EMU_SynchReset();
