/*
 * An empty body, so a call to it changes nothing here.
 */
#include "standin/link/hostcalls.h"

void LINK_InstallHostCallbacks() {}
