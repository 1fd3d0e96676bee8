// Registration of the symbol database (called by the composition root).
#pragma once

void SYM_Register();
