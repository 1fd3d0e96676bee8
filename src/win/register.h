// Registration of the window system (called by the composition root).
#pragma once

void WIN_Register();
