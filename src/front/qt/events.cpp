// The dispatch state and the GuiEvents the Qt front end posts.
#include <exception>
#include <vector>

#include "core/driver.h"
#include "front/qt/frame.h"
#include "front/qt/linux_answers.h"
#include "front/qt/qt_front.h"

namespace qtfe {
namespace {

// Packs input and window changes into events of 16-bit words, the event number first, and passes
// them to the core through GUI_PostEvent. The dispatch state in g_events decides there whether an
// event is accepted. An exception from the core is parked beside it until GUI_RethrowPending
// throws it again, which must happen outside Qt's event handlers.
struct EventState {
    int dispatch = GUI_STATE_RUNNING;
    std::exception_ptr pending;   // thrown by the core inside an event handler
};
EventState g_events;

}  // namespace

int GUI_DispatchState() { return g_events.dispatch; }
void GUI_SetDispatchState(int state) { g_events.dispatch = state; }

void GUI_RethrowPending() {
    if (!g_events.pending) return;
    std::exception_ptr e = g_events.pending;
    // Cleared before throwing, so that the same exception is not raised a second time.
    g_events.pending = nullptr;
    std::rethrow_exception(e);
}

// Returns 0 when the event is dropped because the state is running, and 1 when it was handed on,
// even if the core threw. The state turns busy before the call, so code run by the event already
// sees it; further events are accepted while busy.
int GUI_PostEvent(const std::uint16_t* words, int byteLength) {
    if (g_events.dispatch == GUI_STATE_RUNNING) return 0;
    g_events.dispatch = GUI_STATE_BUSY;
    // The window system may handle the event at once and run a command here; what it throws
    // (the end of the process) must not unwind through Qt's event handlers.
    try {
        // Bytes are rounded up to whole words: 7 bytes make 4 words.
        HOST_PutGuiEvent(words, (byteLength + 1) / 2);
    } catch (...) {
        // The first exception is kept; one that follows while it is pending is dropped.
        if (!g_events.pending) g_events.pending = std::current_exception();
    }
    return 1;
}

int GUI_PostWords(std::initializer_list<std::uint16_t> words) {
    return GUI_PostEvent(words.begin(), static_cast<int>(words.size()) * 2);
}

// The head words, then the text: its bytes and a NUL when the length is odd.
int GUI_PostWithText(std::initializer_list<std::uint16_t> head, const std::string& text) {
    std::vector<std::uint16_t> words(head);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; i += 2) {
        // The casts stop a signed char above 0x7F from spilling ones into the high byte. The low
        // byte comes first: "abc" becomes 0x6261, 0x0063.
        const std::uint8_t lo = static_cast<std::uint8_t>(text[i]);
        const std::uint8_t hi = i + 1 < n ? static_cast<std::uint8_t>(text[i + 1]) : 0;
        words.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    // The length counts the padding, 3 text bytes after 4 head words giving 8 + 4 = 12, so the
    // head must carry the text's true length.
    return GUI_PostEvent(words.data(), static_cast<int>(head.size() * 2 + (n + 1) / 2 * 2));
}

void GUI_PostCommandLine(const std::string& line, int caret, int subKind) {
    const std::string text = line.substr(0, 4100);
    GUI_PostWithText({0x6202, static_cast<std::uint16_t>(text.size()), static_cast<std::uint16_t>(caret),
                      static_cast<std::uint16_t>(subKind)},
                     text);
}

void GUI_PostCloseRequest() { GUI_PostWords({0x6215}); }
void GUI_PostSingleKey(int character) { GUI_PostWords({0x620f, static_cast<std::uint16_t>(character & 0xFF)}); }

void GUI_PostScreenSize() {
    const FrameWindow* f = GUI_Frame();
    if (!f) return;
    const QSize s = f->ScreenPixels();
    GUI_PostWords({0x6206, static_cast<std::uint16_t>(s.width()), static_cast<std::uint16_t>(s.height()),
                   static_cast<std::uint16_t>(f->SoftKeysShown())});
}

// Word 1 counts the windows and each adds eight words, so two windows make 18 words. Without a
// frame the event still goes out, with a count of 0.
void GUI_ReportPlacements() {
    std::vector<std::uint16_t> words{0x6210, 0};
    if (const FrameWindow* f = GUI_Frame()) {
        for (const CellWindowPlace& p : f->Placements()) {
            words.insert(words.end(), {static_cast<std::uint16_t>(p.slot), 0, static_cast<std::uint16_t>(p.left),
                                       static_cast<std::uint16_t>(p.top), 0, 0, 0, 0});
            ++words[1];
        }
    }
    GUI_PostEvent(words.data(), static_cast<int>(words.size()) * 2);
}

// Nothing is posted in MDI mode. Coordinates left of or above the screen origin wrap to 16 bits,
// -8 becoming 0xFFF8.
void GUI_ReportFrameRect() {
    const FrameWindow* f = GUI_Frame();
    if (!f || f->Mdi()) return;
    const QRect g = f->geometry();
    GUI_PostWords({0x621a, 0, static_cast<std::uint16_t>(g.left()), static_cast<std::uint16_t>(g.top()),
                   static_cast<std::uint16_t>(g.width()), static_cast<std::uint16_t>(g.height() + SM_CYMENU)});
}

void GUI_PostKeyFind(int slot, int kind, const std::string& find, const std::string& replace) {
    // Both lengths share one word, so each text is cut to what a byte can count. Finding "ab" and
    // replacing with "xyz" posts 0x0302 and the text "abxyz".
    const std::string a = find.substr(0, 255), b = replace.substr(0, 255);
    GUI_PostWithText({0x6213, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(kind),
                      static_cast<std::uint16_t>(a.size() | (b.size() << 8))},
                     a + b);
}

}  // namespace qtfe
