// Registration of the expression layer (called by the composition root).
#pragma once

void PAR_Register();
