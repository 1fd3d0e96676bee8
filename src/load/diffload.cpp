// The differential load's side of the writer. The transfer through a target-resident agent is not
// part of this system yet: the option is refused, so every load writes its code the normal way.
#include "core/cmd.h"
#include "core/error.h"
#include "load/load_internal.h"

int LOAD_OptDiffLoad(CommandValue) { CBF_RaiseError("#notimp"); }

int DIFF_Mode() { return 0; }
int DIFF_RecordBlock(std::uint32_t, std::uint32_t, const std::uint8_t*) { return 1; }
int DIFF_RecordFill(std::uint32_t, std::uint32_t, std::uint8_t) { return 1; }
void DIFF_BeginLoad() {}
int DIFF_Transfer() { return 0; }
void DIFF_EndLoad() {}
void DIFF_Reset() {}
void DIFF_ResetForTests() {}
