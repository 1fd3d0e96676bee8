#include "standin/link/boot.h"

namespace {

struct BootStandin {
    int coredumps = 0;
    int lastReason = 0;
    int boots = 0;
};
BootStandin g_boot;

}  // namespace

void LINK_SaveCoredump(int reason) {
    ++g_boot.coredumps;
    g_boot.lastReason = reason;
}
int LINK_BootController(int) {
    ++g_boot.boots;
    return 1;
}
int LINK_BeginAttach() { return -1; }
void LINK_BootStepRestart() {}
unsigned LINK_ControllerVersion() { return 3; }
void LINK_AddControllerVersionLines() {}

int LINK_StandinCoredumps() { return g_boot.coredumps; }
int LINK_StandinLastCoredumpReason() { return g_boot.lastReason; }
int LINK_StandinBoots() { return g_boot.boots; }
void LINK_StandinResetBoot() { g_boot = BootStandin{}; }
