// What the symbol layer's windows share.
#pragma once

struct WindowRecord;

// The check procedure of a window that shows the symbol database: redrawn when it changed.
int SYM_RedrawOnSymbolChange(WindowRecord* window);
