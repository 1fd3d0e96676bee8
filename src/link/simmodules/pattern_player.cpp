/*
 * Keeps a list of output steps and plays one of them for each step action. PATPLAY_Answer sorts
 * the messages: a load fills the steps, a control message moves the player's state and a poll
 * reports that state in one byte. A step plays only when the player is armed and not stopped. Any
 * other message is left untouched, so the module that owns the player can answer it.
 */
#include "link/simmodules/pattern_player.h"

#include <algorithm>

#include "link/message.h"

namespace {

enum : std::uint8_t { kControl = 60, kPoll = 61, kLoad = 62 };
enum : std::uint8_t { kOff = 0, kArm = 1, kStep = 2, kRestart = 3, kInit = 4 };
enum : std::uint8_t { kWaitFlag = 0x01, kStopFlag = 0x02, kRestartFlag = 0x04, kDelayFlag = 0x08 };
enum : std::uint8_t { kPollWait = 0x01, kPollStopped = 0x02, kPollNotTriggered = 0x04, kPollActive = 0x10 };
constexpr int kHeadBytes = 9, kStepBytes = 9;

std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void PlayOne(PatternPlayer& p) {
    if (!p.armed || p.stopped) return;
    // Set even when the list is empty, in which case the player stops without having put anything
    // out.
    p.triggered = true;
    if (p.position >= p.steps.size()) {
        p.stopped = true;
        return;
    }
    const PatternPlayerStep& s = p.steps[p.position];
    // In a delay step the word is a counter, not a level, so the output stays and is logged again.
    if (!(s.flags & kDelayFlag)) p.output = s.word;
    p.played.push_back(p.output);
    p.waiting = (s.flags & kWaitFlag) != 0;
    // Stop wins over restart and leaves position on the stopping step; a restart action is then
    // needed to play on.
    if (s.flags & kStopFlag) p.stopped = true;
    else if (s.flags & kRestartFlag) p.position = 0;
    else ++p.position;
}

void Control(PatternPlayer& p, LinkMessage* m) {
    const std::uint8_t action = m->bytes[LM_SUBCODE];
    p.actions.push_back(action);
    p.trigger = m->bytes[LM_ADDRESS];
    p.clock = m->bytes[LM_ADDRESS + 1];
    switch (action) {
    // Only arming is dropped here: position and output survive, so a later arm goes on where the
    // pattern was.
    case kOff: p.armed = false; break;
    case kArm: p.armed = true; break;
    case kStep: PlayOne(p); break;
    case kRestart: p.position = 0; p.stopped = p.triggered = p.waiting = false; break;
    case kInit:
        p.armed = p.stopped = p.triggered = p.waiting = false;
        p.position = 0;
        p.output = p.standby;
        break;
    default: break;
    }
}

void Load(PatternPlayer& p, LinkMessage* m, std::uint32_t lengths) {
    p.loadBytes.push_back(lengths & 0xFFFF);
    const std::uint32_t first = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE / kStepBytes);
    const std::uint8_t* d = m->data();
    if (first == 0) {
        // Only the load that begins at step 0 carries the head, whose bytes 1-8 are the standby
        // word; byte 0 is passed over. The word reaches the output at the next init action.
        p.standby = Get64(d + 1);
        d += kHeadBytes;
    }
    // The list only grows. Loading 3 steps at 4 makes it at least 7 long, and a shorter pattern
    // leaves the old steps behind its end.
    if (p.steps.size() < first + n) p.steps.resize(first + n);
    for (std::uint32_t k = 0; k < n; ++k, d += kStepBytes) p.steps[first + k] = PatternPlayerStep{d[0], Get64(d + 1)};
}

}  // namespace

bool PATPLAY_Answer(PatternPlayer& p, LinkMessage* m, std::uint32_t lengths) {
    switch (m->bytes[LM_COMMAND]) {
    case kControl: Control(p, m); return true;
    case kLoad: Load(p, m, lengths); return true;
    case kPoll:
        m->data()[0] = static_cast<std::uint8_t>((p.stopped ? kPollStopped : 0) |
                                                 (p.armed && !p.triggered ? kPollNotTriggered : 0) |
                                                 (p.waiting ? kPollWait : 0) |
                                                 (p.armed && p.triggered && !p.stopped ? kPollActive : 0));
        return true;
    default: return false;
    }
}
