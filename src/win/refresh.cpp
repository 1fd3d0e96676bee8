// The refresh scheduler and the GUI scroll proportions.
#include "win/refresh.h"

#include <cstring>
#include <unordered_map>

#include "win/window_system.h"
#include "core/error.h"
#include "platform/clock.h"
#include "win/display/dlist.h"
#include "win/form.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/window_draw.h"

namespace {

constexpr std::uint32_t kUrgent = WIN_CH_REDRAW | WIN_CH_VISIBILITY | WIN_CH_CURSOR;
constexpr std::uint32_t kChanged = kUrgent | WIN_CH_LOW_PRIORITY;
constexpr std::uint8_t kTemporaryFreeze = 2;   // the freeze byte's bit 1

struct RefreshState {
    std::uint32_t pending = 0, gathered = 0;
    std::uint32_t epoch = 0;   // commits that carried refresh bits
    int rotation = 0;
    bool idleAllowed = false;
    bool aborted = false;
    std::unordered_map<const WindowRecord*, int> shift[2];
};

RefreshState& S() {
    static RefreshState s;
    return s;
}

bool Hidden(const WindowRecord* w) { return w->visibility != 0; }
bool Frozen(const WindowRecord* w) { return (w->freeze & 1) != 0; }

// A window whose own flags ask for nothing and whose content key equals that of its last draw.
bool KeyHolds(WindowRecord* w) {
    if (!w->contentKey) return false;
    return w->keyDrawn && !(w->changeFlags & kChanged) && w->contentKey(w) == w->drawnKey;
}

// A window that shows the failure of its redraw and has seen every change since.
bool HoldsFailure(const WindowRecord* w) { return w->redrawFailed && w->failedEpoch == S().epoch; }

// ORs in the pending bits and runs the check procedure with the window current, unless the
// window's content key shows that it would draw what it shows, or it holds the failure of its
// last redraw.
void Check(WindowRecord* w) {
    if (KeyHolds(w) || HoldsFailure(w)) return;
    w->changeFlags |= S().pending;
    if (w->checkProc) w->checkProc(w);
}

void Redraw(WindowRecord* w) {
    if (Frozen(w)) return;
    // A window held by a text in place of its contents (its target running, its file closed) is
    // held only while that lasts: its redraw holds it again when the reason is still there, and
    // otherwise it takes scroll events again.
    w->freeze &= static_cast<std::uint8_t>(~kTemporaryFreeze);
    int result = 0;
    // A raise of the redraw is the window's failure, not the command's; an unwind without a
    // message (an abort to the command loop) goes on to the recovery point it was meant for.
    const bool failed = CBF_Failed();
    CBF_ClearFailed();
    const bool drawn = CBF_RunCatching([&] { result = w->redraw ? w->redraw(w) : 0; });
    const bool raised = !drawn && CBF_Failed();
    CBF_SetFailed(failed);
    if (!drawn && !raised) CBF_Unwind();
    if (drawn) {
        w->redrawFailed = false;
    } else {
        // The raise showed its message; the window shows it too, in place of its contents, and
        // has seen the changes gathered so far (they are committed after this pass).
        const char* key = CBF_LastRaisedKey();
        WIN_SelectOutputArea(3);
        WIN_SetAttribute(0);
        WIN_SetPosition(0, 0);
        WIN_PutText(WIN_MessageKeyText(key));
        WIN_EndLine();
        WIN_ClearToBottom();
        w->contentHeight = 1;
        w->redrawFailed = true;
        w->failedEpoch = S().epoch + (S().gathered ? 1 : 0);
        result = 1;
    }
    WIN_AfterRedraw(w, result);
}

// Runs fn with w as the current window, restoring the previous one afterwards.
template <class Fn>
void WithCurrent(WindowRecord* w, Fn fn) {
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    fn();
    // The procedure may have destroyed the saved window; only restore one still listed.
    bool listed = false;
    for (int i = 0; i < WIN_WindowCount(); ++i) listed = listed || WIN_WindowAt(i) == saved;
    WIN_SetCurrentWindow(listed ? saved : nullptr);
}

bool InputWaiting() { return !WIN_QueueEmpty(); }

void FinishPass() { WIN_ClearMessageLine(WIN_ML_TRANSIENT); }

void ScheduledRefresh() {
    RefreshState& s = S();
    s.idleAllowed = !InputWaiting() && !(s.pending & WIN_PENDING_NO_IDLE) && !(WIN_GuiMode() && WIN_RequestsInFlight() > 0);
    const std::uint32_t start = PLAT_Clock().TickMs();
    const int count = WIN_WindowCount();
    if (s.rotation < 0 || s.rotation >= count) s.rotation = 0;

    WindowRecord* first = count > 0 ? WIN_WindowAt(0) : nullptr;
    const WinScreenArea& screen = WIN_ScreenArea();
    if (first && !Hidden(first) && first->geometry.width == screen.columns - 2 &&
        first->geometry.height == screen.lines - 2) {
        WithCurrent(first, [&] {
            Check(first);
            const std::uint32_t f = first->changeFlags;
            if ((f & kUrgent) || ((f & WIN_CH_LOW_PRIORITY) && s.idleAllowed)) Redraw(first);
        });
        if (s.rotation == 0) s.rotation = 1;
        for (int i = 1; i < WIN_WindowCount(); ++i) {
            WindowRecord* w = WIN_WindowAt(i);
            WithCurrent(w, [&] { Check(w); });
        }
        FinishPass();
        return;
    }

    bool redraws = true;
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (redraws && Hidden(w)) {
            redraws = false;
            if (s.rotation >= i) s.rotation = 0;
        }
        WithCurrent(w, [&] {
            Check(w);
            if (!redraws) return;
            const std::uint32_t f = w->changeFlags;
            const bool atRotation = i == s.rotation;
            if (f & kUrgent) {
                Redraw(w);
            } else if ((f & WIN_CH_LOW_PRIORITY) && s.idleAllowed && atRotation) {
                Redraw(w);
                ++s.rotation;
                if (static_cast<std::int32_t>(PLAT_Clock().TickMs() - start) > static_cast<std::int32_t>(WIN_REFRESH_BUDGET_MS))
                    s.idleAllowed = false;
                return;
            }
            // The rotation moves on over windows that needed nothing, but stays on a changed one
            // that could not be refreshed in this pass.
            if (atRotation && s.idleAllowed) ++s.rotation;
        });
    }
    FinishPass();
}

}  // namespace

void WIN_RefreshAllWindows() {
    bool redraws = true;
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (Hidden(w)) redraws = false;
        WithCurrent(w, [&] {
            Check(w);
            if (redraws && (w->changeFlags & kChanged)) Redraw(w);
        });
    }
    FinishPass();
}

void WIN_RefreshWindows(int all) {
    if (all)
        WIN_RefreshAllWindows();
    else
        ScheduledRefresh();
}

void WIN_AfterRedraw(WindowRecord* w, int result) {
    // The key of what was drawn, taken after the draw that may have moved its state on (the ages of
    // highlights); a failed draw leaves none, so that the next check redraws.
    w->keyDrawn = result != -1 && w->contentKey;
    if (w->keyDrawn) w->drawnKey = w->contentKey(w);
    if (result != -1) {
        WithCurrent(w, [&] {
            if ((w->changeFlags & WIN_CH_TITLE) || w->headerProc) WIN_DrawHeaderLine();
            if ((w->changeFlags & WIN_CH_REDRAW) && w->freeze == 0) WIN_FillUnusedBuffer();
            if (w->footerProc) WIN_DrawFooterLine();
            // A header form's controls take their states from the window's state of this redraw.
            if ((w->creationFlags & WIN_CF_HEADER_FORM) && w->form) WIN_DrawForm(w);
        });
        if (w->freeze & 4) w->freeze = static_cast<std::uint8_t>((w->freeze & ~4) | 1);
        w->freeze &= static_cast<std::uint8_t>(~8);
        w->changeFlags &= 0xFFFF0000u;
    }
    w->changeFlags |= WIN_CH_STATE1;
}

// Eight bytes at a time, each step a bijection of the key (an odd multiplier, then the high half
// folded into the low one), so that any one changed word changes the key; the bytes of a tail
// one at a time. Keys are compared only with keys of the same run, never stored.
std::uint64_t WIN_KeyBytes(std::uint64_t key, const void* bytes, std::size_t count) {
    constexpr std::uint64_t kPrime = 0x100000001b3ull, kWordPrime = 0x9E3779B97F4A7C15ull;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, b + i, sizeof word);
        key = (key ^ word) * kWordPrime;
        key ^= key >> 32;
    }
    for (; i < count; ++i) key = (key ^ b[i]) * kPrime;
    return key;
}

void WIN_GatherRefreshBits(std::uint32_t bits) { S().gathered |= bits; }
std::uint32_t WIN_GatheredRefreshBits() { return S().gathered; }
void WIN_CommitRefreshBits() {
    if (S().gathered) ++S().epoch;
    S().pending = S().gathered;
    S().gathered = 0;
    S().aborted = false;
}
std::uint32_t WIN_PendingRefreshBits() { return S().pending; }
void WIN_SetPendingRefreshBits(std::uint32_t bits) { S().pending = bits; }
void WIN_MarkRefreshAborted() {
    S().aborted = true;
}
bool WIN_RefreshAborted() { return S().aborted; }
int WIN_RotationIndex() { return S().rotation; }
void WIN_ResetRefresh() { S() = RefreshState{}; }

WinScrollScale WIN_ScaleScrollRange(std::int32_t total, std::int32_t position, std::int32_t visible) {
    WinScrollScale r;
    if (total <= 0) return r;   // no scroll bar
    if (position == 0 && visible >= total) {
        r.range = -2;
        return r;
    }
    const std::int64_t givenP = position;
    std::int64_t T = total, P = position, V = visible;
    if (P > 0 && P + V > T) {
        V = T - P;
        if (V <= 0) {
            P = 667, V = 333, T = 1000;
        }
    } else if (P <= 0) {
        V = P + V;
        if (V <= 0) {
            P = 0, V = 333, T = 1000;
        } else if (V >= T) {
            r.range = -2;
            return r;
        } else {
            P = 0;
        }
    }
    const std::int64_t unscaledEnd = P + V, unscaledTotal = T;
    int shift = 0;
    if (T > 32700) {
        if (T > 8388352) {
            T >>= 8, P >>= 8, V >>= 8;
            shift = 8;
        }
        while (T > 32700) {
            T >>= 1, P >>= 1, V >>= 1;
            ++shift;
        }
    }
    if (givenP > 0 && P == 0 && V < T) P = 1;   // scrolled, even if by less than a step
    if (P + V == T && P > 0 && unscaledEnd < unscaledTotal) --P;
    if (V < 1) V = 1;
    if (P == T) --P;
    r.range = static_cast<std::int32_t>(T);
    r.position = static_cast<std::int32_t>(P);
    r.visible = static_cast<std::int32_t>(V);
    r.shift = shift;
    return r;
}

namespace {
void StoreScroll(int direction, std::int32_t total, std::int32_t position, std::int32_t visible) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    const WinScrollScale r = WIN_ScaleScrollRange(total, position, visible);
    w->scrollBar[direction][0] = r.range;
    w->scrollBar[direction][1] = r.position;
    w->scrollBar[direction][2] = r.visible;
    S().shift[direction][w] = r.shift;
}
}  // namespace

void WIN_SetHScrollRange(std::int32_t total, std::int32_t position, std::int32_t visible) {
    StoreScroll(0, total, position, visible);
}
void WIN_SetVScrollRange(std::int32_t total, std::int32_t position, std::int32_t visible) {
    StoreScroll(1, total, position, visible);
}
int WIN_ScrollShift(WindowRecord* window, int direction) {
    auto& m = S().shift[direction & 1];
    auto it = m.find(window);
    return it == m.end() ? 0 : it->second;
}

void WIN_UpdateScrollBar() {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    WIN_SetHScrollRange(w->contentWidth, w->scrollColumn, w->geometry.width - w->geometry.fixedColumns);
}
void WIN_UpdateVScroll() {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    WIN_SetVScrollRange(w->contentHeight, w->scrollLine, w->geometry.height - w->geometry.headerLines);
}

int WIN_MarkCurrentWindowChanged(WindowRecord*) {
    if (WindowRecord* w = WIN_CurrentWindow()) w->changeFlags |= WIN_CH_LOW_PRIORITY;
    return 0;
}
int WIN_AlwaysChanged(WindowRecord*) { return 1; }
void WIN_NoOperation() {}
