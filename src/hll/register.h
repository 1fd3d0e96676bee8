// Registration of the HLL engine (called by the composition root).
#pragma once

void HLL_Register();
// Gives the symbol database the demangler and the manglers of this layer (again after a test
// set the database up anew).
void HLL_InstallSymbolHooks();
