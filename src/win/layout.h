// Static layouts: tables of texts and draw procedures (FormField records) painted into a window,
// with selection masks that separate the fixed parts from the parts that change, and the click on
// one of their items.
#pragma once

#include <cstdint>

#include "win/form.h"

// Paints the items matching `mask` with the output position as origin.
void WIN_DrawLayout(const FormField* layout, std::uint16_t mask = 0xFFFF);
// Area 3 of the current window at (0, 0): a full redraw clears it, updates the scroll bars and
// paints with `fullMask`; otherwise only the items of `updateMask` are painted.
void WIN_ShowLayout(const FormField* layout, std::uint16_t fullMask, std::uint16_t updateMask);
// Attribute 0 and masks -1 / -2: items whose mask is 1 are painted on a full redraw only.
void WIN_ShowLayoutFull(const FormField* layout);
// The layout last shown in the window (null when none).
const FormField* WIN_WindowLayout(WindowRecord* window);

// A click on the current window: when the cursor is in the body on a tagged cell, the item under
// it whose mask shares a bit with `mask` (any bit for the other two) gets its procedure called and
// its help topic becomes current. The first two consider text items only. 1 when an item was found.
int WIN_ClickLayoutItem(const FormField* layout, std::uint16_t mask);
int WIN_ClickLayoutItemAny(const FormField* layout);
int WIN_ClickLayoutItemAllKinds(const FormField* layout);
