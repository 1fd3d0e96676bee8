// The add-on instruments' registrations: the logic probe device "ZB::" and the EPROM simulator
// device "ESI::" join the device table, the probe's automatic arming the debugger's run
// notifications; the debugger's copy of the adapter counter answers its Count group, attach,
// system-up, end-of-run and STOre hooks and its functions.
#pragma once

void INSTR_Register();
