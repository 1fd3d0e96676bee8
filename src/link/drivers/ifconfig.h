// IFCONFIG: the form window of the debug interface's network configuration (its addresses, RARP,
// BOOTP, DHCP and full duplex, saved back to the interface), the host side's addresses, the link
// type, and the interface's traffic statistics, read every second.
#pragma once
#include "core/cmd.h"

// The group's table: IFCONFIG opens the window; IFCONFIG.IP and IFCONFIG.NAME take what is typed
// into its text fields.
const CommandEntry* LINK_IfconfigGroup();
void LINK_ResetIfconfigForTests();
