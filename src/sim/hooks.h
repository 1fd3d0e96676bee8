// What the simulation layer asks of the layers above it, through this one record; the debugger
// fills it in its registration. Until then every entry answers as an absent debugger does.
#pragma once
#include <cstdint>

// The synchronisation options of several simulator instances.
enum : std::uint32_t {
    SIM_SYNCH_MASTER_GO = 1,
    SIM_SYNCH_MASTER_BRK = 2,
    SIM_SYNCH_SLAVE_GO = 4,
    SIM_SYNCH_SLAVE_BRK = 8,
};

struct SimHooks {
    // The debugger's little-endian target option: nonzero joins the parts of a narrow bus with
    // the first part in the least significant bits.
    int (*littleEndian)();
    std::uint32_t (*systemKind)();
    void (*startTarget)();
    std::uint32_t (*synchOptions)();
    // Message areas: the index of a named area (-1 none), a line printed into an area.
    int (*findArea)(const char* name);
    void (*printArea)(int area, const char* text);
    // The literal message of a model error.
    void (*showMessage)(const char* key);
    void (*openModelList)();
    // The terminal windows of the simulation-model method: a typed character (-1 none), a
    // character to show (-1 while the last is pending), the channel's status bits.
    int (*terminalGetInput)(int channel);
    int (*terminalPutOutput)(int channel, int character);
    int (*terminalStatus)(int channel);
    // The memory-mapped terminal channels ({input, output} address pairs) and FDX buffers
    // ({start, end} pairs), whose reads end a time slice: the words written, at most max.
    int (*terminalChannels)(std::uint32_t* words, int max);
    int (*fdxBuffers)(std::uint32_t* words, int max);
};
SimHooks& SIM_Hooks();
