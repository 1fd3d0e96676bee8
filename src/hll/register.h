// Registration of the HLL engine (called by the composition root).
#pragma once

void HLL_Register();
