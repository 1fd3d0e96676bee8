// Stand-in for the interface option block (header bytes 28-31 of start, stop and configuration
// messages) and the trigger bus: no options, the parameter length of a message without them.
#pragma once

struct LinkMessage;

// Fills the option bytes; returns the parameter length to send (40 with the block).
int EMU_BuildInterfaceOptions(LinkMessage* message);
void EMU_PollTrBus();
void EMU_TrBusReset();
