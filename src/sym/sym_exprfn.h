// The symbol database as the debugger device's _SYMBOL and _SEGMENT expression functions.
#pragma once

void SYM_InstallExpressionReaders();
