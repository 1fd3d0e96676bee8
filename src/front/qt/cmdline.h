// The command-line window's construction, layout and posting, and the frame's layout.
#pragma once

#include "front/qt/frame.h"

namespace qtfe {

void GUI_BuildCommandWindow(CommandWindow* c);
void GUI_LayoutCommandWindow(CommandWindow* c);
// Posts the edit field's lines: several lines as Enter after each; Enter (1) clears the field.
void GUI_PostCommandLines(int subKind);
void GUI_LayoutFrame(bool report);
// The prompt's width in pixels and the soft keys a command window of that width shows.
int GUI_CommandPromptWidth(int promptLength);
int GUI_SoftKeysThatFit(int width);

}  // namespace qtfe
