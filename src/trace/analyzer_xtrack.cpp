/*
 * Sends the zero point of the trace time to a peer instance as a 12-byte packet when the
 * zero-changed hook fires. The command resolves the peer's name, stores its address and installs
 * SendZeroTime as that hook; a reset removes the hook and forgets the address.
 */
#include "trace/analyzer_xtrack.h"

#include <cstdint>

#include "core/args.h"
#include "core/error.h"
#include "core/general.h"
#include "debug/synch.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "trace/source.h"

namespace {

// The track packet: class and kind bytes, the code, then the time as two little-endian words.
constexpr std::uint8_t kTrackClass = 16, kTrackKind = 1, kZeroCode = 'Z', kTrackCode = 'T';
constexpr int kPacketBytes = 12;
constexpr int kNameMax = 80;

struct XTrack {
    bool on = false;
    SynchAddress target;
} g_xtrack;

const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The zero time as the other instance reads it: from the start of the recording.
void SendZeroTime() {
    if (!g_xtrack.on) return;
    const TraceSource* s = ANA_LiveSource();
    // Where the source has no first time, the origin is 0 and the zero point is sent unshifted.
    const std::uint64_t origin = TRACE_HasTime(*s->firstTime) ? *s->firstTime : 0;
    const std::uint64_t t = static_cast<std::uint64_t>(COM_ZeroPoint()) - origin;
    std::uint8_t packet[kPacketBytes] = {kTrackClass, kTrackKind, kZeroCode, kTrackCode};
    // Lowest byte first: a time of 0x1234 puts 0x34 in packet[4] and 0x12 in packet[5].
    for (int i = 0; i < 8; ++i) packet[4 + i] = static_cast<std::uint8_t>(t >> (8 * i));
    EMU_SynchInterCom().send(g_xtrack.target, packet, kPacketBytes);
}

}  // namespace

int ANA_XTrackCommand(CommandValue) {
    char name[kNameMax + 1] = {};
    if (!CBF_AtArgumentEnd()) CBF_ReadWordArg(kNameMax, kNamePrompt, name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TRACE_MarkListsForUpdate();
    if (!name[0]) {
        ANA_ResetXTrack();
        return 1;
    }
    SynchAddress target;
    // Resolved into a local, so a name that fails leaves the present target and hook untouched.
    if (!EMU_SynchInterCom().resolve(name, &target)) CBF_RaiseError("#win_icnnf");
    g_xtrack.on = true;
    g_xtrack.target = target;
    COM_SetZeroChangedHook(SendZeroTime);
    return 1;
}

void ANA_ResetXTrack() {
    if (g_xtrack.on) COM_SetZeroChangedHook(nullptr);
    g_xtrack = XTrack{};
}
