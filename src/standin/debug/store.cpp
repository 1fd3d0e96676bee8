#include "standin/debug/store.h"

void EMU_StoreSystem() {}
