// What the simulation layer asks of the debugger above it, through this one record; the debugger
// fills it in its registration. Until then every entry answers as an absent debugger does.
#pragma once

struct SimHooks {
    // The debugger's little-endian target option: nonzero joins the parts of a narrow bus with
    // the first part in the least significant bits.
    int (*littleEndian)();
};
SimHooks& SIM_Hooks();
