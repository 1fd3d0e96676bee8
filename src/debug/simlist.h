// The window of SIM.List: the loaded simulation models, their files and names.
#pragma once

void EMU_OpenModelList();
