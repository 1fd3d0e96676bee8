// The window module's state record, shared by its own files (records, show and placement, areas).
#pragma once

#include "win/window.h"

struct WinState {
    WindowRecord* list[WIN_MAX_WINDOWS] = {};   // z-order, front first
    int count = 0;
    WindowRecord* slots[WIN_MAX_WINDOWS] = {};
    WindowRecord* current = nullptr;
    WindowRecord* active = nullptr;
    std::uint32_t redrawFlags = 0;
    int defaultColumns = 80, defaultLines = 25;
    int defaultFontClass = 0;
    WinScreenArea area;
    WinPendingPlacement pending;
    int prefix = 0;
    int creationMode = 0;
    int printing = 0;
    bool temporaryOpen = false;
};

WinState& WIN_State();
// The command text (behind the prompt) of the command being executed, or null outside one.
const char* WIN_CreationCommandText();
