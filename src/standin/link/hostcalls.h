// STAND-IN for the host callback table of the controller and module services: the runtime core
// has no table of procedure slots yet, so there is nothing to fill.
#pragma once

void LINK_InstallHostCallbacks();
