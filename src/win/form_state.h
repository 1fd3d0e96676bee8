// The form state each window keeps beside its record: field mask, header-form lines, default
// control, the character-mode click flag and the sizes of its control-state buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/form.h"

struct FormWindowState {
    int slot = -1;
    const void* form = nullptr;
    std::uint16_t mask = 0xFFFF;
    int headerLines = 0;
    int defaultControl = -1;
    bool itemClicked = false;
    bool icons = false;                  // the labels keep their icons whatever the setting
    const FormField* layout = nullptr;   // the static layout last shown in the window
    std::size_t capacity = 0;            // bytes of one stream; 0: no state buffers
};

// The window's record (made fresh when the window or its form changed since it was kept).
FormWindowState& FORM_State(WindowRecord* window);
void FORM_ResetGuiState();
