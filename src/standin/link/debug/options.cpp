#include "standin/link/debug/options.h"

#include "link/message.h"

int EMU_BuildInterfaceOptions(LinkMessage* m) {
    LINK_Put32(m, LM_WIDTH, 0);
    return 40;
}
void EMU_PollTrBus() {}
void EMU_TrBusReset() {}
