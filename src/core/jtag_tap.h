// The IEEE 1149.1 TAP controller: its sixteen states, the state each TCK leads to for TMS 0 and 1,
// the states' names as Jam programs write them, and the shortest TMS path between two states,
// which the JTAG player walks and the modelled chain follows.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

enum JtagTap : std::uint8_t {
    TAP_RESET, TAP_IDLE, TAP_DRSELECT, TAP_DRCAPTURE, TAP_DRSHIFT, TAP_DREXIT1, TAP_DRPAUSE, TAP_DREXIT2,
    TAP_DRUPDATE, TAP_IRSELECT, TAP_IRCAPTURE, TAP_IRSHIFT, TAP_IREXIT1, TAP_IRPAUSE, TAP_IREXIT2, TAP_IRUPDATE,
    TAP_STATES,
};

inline constexpr JtagTap kTapNext[TAP_STATES][2] = {
    {TAP_IDLE, TAP_RESET},         {TAP_IDLE, TAP_DRSELECT},      {TAP_DRCAPTURE, TAP_IRSELECT},
    {TAP_DRSHIFT, TAP_DREXIT1},    {TAP_DRSHIFT, TAP_DREXIT1},    {TAP_DRPAUSE, TAP_DRUPDATE},
    {TAP_DRPAUSE, TAP_DREXIT2},    {TAP_DRSHIFT, TAP_DRUPDATE},   {TAP_IDLE, TAP_DRSELECT},
    {TAP_IRCAPTURE, TAP_RESET},    {TAP_IRSHIFT, TAP_IREXIT1},    {TAP_IRSHIFT, TAP_IREXIT1},
    {TAP_IRPAUSE, TAP_IRUPDATE},   {TAP_IRPAUSE, TAP_IREXIT2},    {TAP_IRSHIFT, TAP_IRUPDATE},
    {TAP_IDLE, TAP_DRSELECT},
};

inline constexpr const char* kTapNames[TAP_STATES] = {
    "RESET",   "IDLE",    "DRSELECT", "DRCAPTURE", "DRSHIFT", "DREXIT1", "DRPAUSE", "DREXIT2",
    "DRUPDATE", "IRSELECT", "IRCAPTURE", "IRSHIFT", "IREXIT1", "IRPAUSE", "IREXIT2", "IRUPDATE",
};

// The TMS bits of the shortest way from one state to another (none when they are the same). On
// the TAP graph the shortest ways between the stable states are the standard ones, and every way
// out of a shift state's exit to anywhere but its own pause passes its update state.
inline std::vector<int> JTAG_TapPath(JtagTap from, JtagTap to) {
    std::array<int, TAP_STATES> before{}, tms{};
    before.fill(-1);
    before[from] = from;
    std::array<JtagTap, TAP_STATES> queue{};
    int head = 0, tail = 0;
    queue[tail++] = from;
    while (head < tail && before[to] < 0) {
        const JtagTap s = queue[head++];
        for (int bit = 0; bit < 2; ++bit) {
            const JtagTap n = kTapNext[s][bit];
            if (before[n] >= 0) continue;
            before[n] = s;
            tms[n] = bit;
            queue[tail++] = n;
        }
    }
    std::vector<int> path;
    for (int s = to; s != from; s = before[s]) path.insert(path.begin(), tms[s]);
    return path;
}
