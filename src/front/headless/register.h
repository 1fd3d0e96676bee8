// Registration of the headless front end (called by the composition root).
#pragma once

void GUI_Register();
