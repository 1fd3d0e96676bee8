// The add-on instruments' registrations: the logic probe device "ZB::" and the EPROM simulator
// device "ESI::" join the device table, the probe's automatic arming the debugger's run
// notifications.
#pragma once

void INSTR_Register();
