// The link options: the text after RXN= in the configuration, which chooses the built-in
// simulator, a monitor line or driver library, or the hardware, and two debugging switches.
#pragma once

// 0 the line goes on to the adapter driver, 1 the adapter driver is replaced by the empty one,
// 2 the line is not a link option.
int LINK_ParseLinkOptions(const char* line);

// The debugger device's link kind chosen by the options: 0 none (the module list decides),
// 4 the built-in simulator, 8 a monitor line or driver library.
int LINK_LinkKind();
int LINK_LinkIsDll();               // the link name is a driver library
const char* LINK_LinkName();        // the monitor line or library of COM, NET, /de and DLL
int LINK_AdapterEnabled();          // the module-bus adapter is used
int LINK_PassiveMode();             // PAS: no emulator controller is used
int LINK_ControllerDebugMode();     // DEB

void LINK_ResetLinkOptionsForTests();
