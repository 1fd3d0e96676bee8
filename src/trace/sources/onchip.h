// The on-chip trace method: its command group (hidden while the trace is not available, which on
// every H8 derivative it is), its state machine and its sources; its files are the Logger's.
#pragma once
#include "core/cmd.h"
#include "trace/source.h"

TraceSource* ONCHIP_LiveSource();
bool ONCHIP_Available();
// Not available again, its command group hidden.
void ONCHIP_Reset();
void ONCHIP_AutoArmOnGo();
void ONCHIP_AutoStopOnBreak();
void ONCHIP_SelectSources();
int ONCHIP_Group(CommandValue);
