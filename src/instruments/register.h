// The add-on instruments' registrations: the logic probe device "ZB::" joins the device table, its
// automatic arming the debugger's run notifications.
#pragma once

void INSTR_Register();
