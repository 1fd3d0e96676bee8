/*
 * An empty body, so a call to it changes nothing here.
 */
#include "standin/link/debug/store.h"

void EMU_StoreSystem() {}
