// IFTEST: the debug interface's throughput and latency, measured with adapter messages that the
// interface answers itself, printed on the message line.
#pragma once
#include "core/cmd.h"

// The adapter's test messages (command byte).
enum : std::uint8_t { IFTEST_UPLOAD = 21, IFTEST_DOWNLOAD = 22, IFTEST_WARP = 23, IFTEST_ECHO = 24 };
inline constexpr int IFTEST_BLOCK = 15360, IFTEST_WARP_BLOCK = 3968;

int LINK_IfTestCommand(CommandValue value);
// The stream blocks a trace upload over Ethernet takes per transfer: IFTEST's warp step measures
// transfers of that many (none while it is 0).
void LINK_SetWarpBlockCount(int blocks);
// The link's general commands (IFTEST, IFCONFIG).
const CommandEntry* LINK_GeneralCommandTable();
