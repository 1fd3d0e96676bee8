// GUI forms: the control definitions sent once (opcode 49), the control-state stream built at each
// refresh and the differences against the stream the display last received (opcode 50).
//
// State records: {type, u16 index, state} for faces, two value bytes more for the gauge, and for
// texts and lists a u16 capacity C and a slot of C + 1 bytes with a zero-terminated text. The
// stream ends with a zero type byte. Both streams share one layout, so records compare in place.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "win/window_system.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/form_internal.h"
#include "win/form_state.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

// Streams beyond this size are refused like a failed allocation.
constexpr std::size_t kStreamLimit = 1u << 20;
constexpr std::size_t kGap = 128;

struct GuiState {
    int streamSlot = 0;
    int continuations = 0;
    bool icons = false;
};
GuiState g_gui;

int Version() { return WIN_DisplayVersion(); }

// The label as the display gets it: without its icon prefix unless the display shows icons and
// they are on (or the form keeps them), or the icon is all the label holds (the button would show
// nothing without it).
const char* ShownIcon(const char* t, bool keep) {
    const char* rest = FORM_SkipIcon(t);
    if (Version() < 48) return rest;
    if (g_gui.icons || keep || rest == t) return t;
    while (*rest == ' ') ++rest;
    return *rest ? FORM_SkipIcon(t) : t;
}

constexpr int kStaticText = 5;

int GuiCode(int kind, int v) {
    static const int kCodes[WIN_FORM_KINDS] = {5, 1, 2, 3, 4, 6, -1, 2, 1, 3, 6, 7, 1, 2, 3, 1, 6, 7, 8, 9,
                                               9, 10, 10, 11, 11, 12, 2, 13, 14, 0, 0, 0, 0, 0, 20, 3, 21, 22, 0, 0};
    switch (kind) {
        case 29: return v < 34 ? 6 : 15;
        case 30: return v < 34 ? 14 : 16;
        case 31: return v <= 40 ? 9 : 17;
        case 32: return v <= 40 ? 9 : 18;
        case 33: return v <= 40 ? 9 : 19;
        case 38: return v < 55 ? 21 : 23;
        case 39: return v < 64 ? 21 : 24;
        default: return kind >= 0 && kind < WIN_FORM_KINDS ? kCodes[kind] : -1;
    }
}

struct StateRecord {
    int type = 0;
    bool text = false;     // carries capacity and text slot
    bool list = false;     // state 255, the field's own text
    bool ownText = false;  // the field's own text when it has no procedure
    int capacity = 0;
};

// A text field that gives no capacity still shows its text: it gets room for a line of text.
constexpr std::uint32_t kDefaultTextCapacity = 80;
int Capacity(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value ? value : kDefaultTextCapacity, 0xFFFF));
}

// The records a field contributes to the stream (0, 1 or 2).
int Records(const FormField* f, int v, StateRecord out[2]) {
    const int k = static_cast<int>(f->kind);
    const int cap = Capacity(f->value);
    auto text = [&](int type, bool own) {
        out[0] = {type, true, false, own, cap};
        return 1;
    };
    auto pair = [&](int type, int valueCapacity) {
        out[0] = {type, true, true, false, cap};
        out[1] = {type, true, false, false, valueCapacity};
        return 2;
    };
    switch (k) {
        case 1: case 8: case 12: case 15: out[0] = {1}; return 1;
        case 2: case 7: case 13: case 26: out[0] = {2}; return 1;
        case 3: case 9: case 14: case 27: case 35: out[0] = {3}; return 1;
        case 5: case 10: case 16: case 21: case 22: case 28: case 29: case 30: return text(6, false);
        case 11: case 17: case 23: case 24: return text(7, true);
        case 25: return text(12, true);
        case 18: out[0] = {8}; return 1;
        case 19: out[0] = {9, true, false, false, 50}; return 1;
        case 20: return pair(9, 50);
        case 31: return pair(v < 41 ? 9 : 17, 50);
        case 32: return pair(v < 41 ? 9 : 18, 50);
        case 33: return pair(v < 41 ? 9 : 19, v < 41 ? 50 : cap);
        case 34: case 36: return pair(20, 256);
        case 38: case 39: return pair(20, 4096);
        default: return 0;
    }
}

std::size_t RecordBytes(const StateRecord& r) {
    if (r.text) return 6 + static_cast<std::size_t>(r.capacity) + 1;
    return r.type == 8 ? 6 : 4;
}

// The stream keeps the state items' kinds as the display receives them.
bool TextType(int type) { return DL_StateItemHasText(type); }

// Bytes of the record at p, 0 for an unknown type or one that does not fit in `left` bytes.
std::size_t StreamRecordBytes(const std::uint8_t* p, std::size_t left) {
    std::size_t n = 0;
    if (left < 4) return 0;
    if (p[0] >= 1 && p[0] <= 3) n = 4;
    else if (p[0] == 8) n = 6;
    else if (TextType(p[0]) && left >= 6) n = 7 + (static_cast<std::size_t>(p[4]) | static_cast<std::size_t>(p[5]) << 8);
    return n <= left ? n : 0;
}

std::size_t StreamCapacity(const FormField* form, int v) {
    std::size_t total = 1;
    FORM_Walk(form, 0, 0, [&](const FormField* f, const FormPlace&, int) {
        StateRecord r[2];
        const int n = FORM_Counted(f) ? Records(f, v, r) : 0;
        for (int i = 0; i < n; ++i) total += RecordBytes(r[i]);
        return FormStep::Go;
    });
    return total;
}

int FaceState(const FormField* f) {
    const FormKindInfo* k = FORM_KindInfo(f);
    int state = 0;
    if (f->procedure) {
        std::uint8_t ignored = 0;
        state = f->procedure(f, nullptr, &ignored);
    } else if (k->face == FormFace::Check) {
        state = WIN_FieldTicked(f) ? 1 : 0;
    } else if (k->face == FormFace::Choice) {
        state = WIN_FieldChoiceState(f);
    }
    if (WIN_FieldDisabled(f)) state += 2;
    return std::clamp(state, 0, 255);
}

void Put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The fields' procedures answer for the current window: the window whose states are built.
class CurrentWindowScope {
public:
    explicit CurrentWindowScope(WindowRecord* w) : saved_(WIN_CurrentWindow()) { WIN_SetCurrentWindow(w); }
    ~CurrentWindowScope() { WIN_SetCurrentWindow(saved_); }
    CurrentWindowScope(const CurrentWindowScope&) = delete;
    CurrentWindowScope& operator=(const CurrentWindowScope&) = delete;

private:
    WindowRecord* saved_;
};

void BuildStates(WindowRecord* w, const FormField* form, std::uint16_t mask, std::uint8_t* out, std::size_t cap) {
    const CurrentWindowScope current(w);
    const int v = Version();
    std::size_t at = 0;
    int index = 0;
    FormWindowState& s = FORM_State(w);
    FORM_Walk(form, 0, 0, [&](const FormField* f, const FormPlace&, int) {
        if (!FORM_Counted(f)) return FormStep::Go;
        const int my = index++;
        if (!(f->mask & mask)) return FormStep::Go;
        StateRecord r[2];
        const int n = Records(f, v, r);
        for (int i = 0; i < n; ++i) {
            const std::size_t bytes = RecordBytes(r[i]);
            if (at + bytes + 1 > cap) return FormStep::Stop;
            std::uint8_t* p = out + at;
            p[0] = static_cast<std::uint8_t>(r[i].type);
            Put16(p + 1, my);
            if (!r[i].text) {
                p[3] = static_cast<std::uint8_t>(FaceState(f));
                if (r[i].type == 8) {
                    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
                    std::uint8_t state = 0;
                    if (f->procedure) f->procedure(f, buffer, &state);
                    p[3] = state;
                    p[4] = static_cast<std::uint8_t>(buffer[0]);
                    p[5] = static_cast<std::uint8_t>(buffer[1]);
                }
            } else {
                std::uint8_t state = 0;
                std::string text;
                if (r[i].list) {
                    state = 255;
                    text = WIN_FieldLabel(f);
                } else if (r[i].ownText && !f->procedure) {
                    text = WIN_FieldLabel(f);
                } else {
                    text = FORM_ProcText(f, &state);
                }
                p[3] = state;
                Put16(p + 4, r[i].capacity);
                const std::size_t n2 = std::min<std::size_t>(text.size(), static_cast<std::size_t>(r[i].capacity));
                std::memcpy(p + 6, text.data(), n2);
                std::memset(p + 6 + n2, 0, static_cast<std::size_t>(r[i].capacity) + 1 - n2);
            }
            at += bytes;
        }
        if (f->kind == 35) s.defaultControl = my;
        return FormStep::Go;
    });
    out[at] = 0;
}

void Continue(std::size_t needed, int opcode) {
    if (!WIN_ListNearlyFull(needed + 100)) return;
    WIN_ListPut8(DL_CONTROLS_CONTINUED);
    WIN_SendUpdate(2);
    WIN_ListPut8(opcode);
    WIN_ListPut8(g_gui.streamSlot);
    ++g_gui.continuations;
}

// The text part of a control definition, with its terminating zero.
std::string DefinitionText(const FormField* f, int code, bool keepIcons) {
    const char* t = WIN_FieldLabel(f);
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::string s;
    switch (code) {
        case 5:
            t = ShownIcon(t, keepIcons);
            if (*t == '\t') {
                s.push_back('\t');
                for (++t; *t && static_cast<unsigned char>(*t) >= ' '; ++t) s.push_back(*t);
                break;
            }
            if (*t == 11) s.push_back(*t++);
            while (*t == ' ') ++t;
            for (; *t && !blank(*t); ++t) s.push_back(*t);
            break;
        case 1: case 2: case 3: case 13: case 22: {
            t = ShownIcon(t, keepIcons);
            while (*t == ' ') ++t;
            // An icon's blanks are background pixels, not the end of the label.
            const char* label = FORM_SkipIcon(t);
            s.assign(t, label);
            for (t = label; *t && !(blank(t[0]) && blank(t[1])); ++t) s.push_back(*t);
            break;
        }
        case 4:
            if (*t == '\t') s = t + 1;
            else {
                while (*t == ' ') ++t;
                s = t;
            }
            break;
        case 9: case 17: case 18: case 19: case 21: case 23: case 24:
            s = t;
            break;
        default:
            break;
    }
    s.push_back('\0');
    return s;
}

int Byte(int v) { return v < 0 ? 255 : std::min(v, 254); }

}  // namespace

void FORM_ResetGuiState() { g_gui = GuiState{}; }
void WIN_SetFormIcons(bool on) { g_gui.icons = on; }
bool WIN_FormIcons() { return g_gui.icons; }

std::uint8_t* WIN_FormStateStream(WindowRecord* w) {
    if (!w) return nullptr;
    const FormWindowState& s = FORM_State(w);
    return s.capacity && w->controlState.size() >= 2 * s.capacity + 256 ? w->controlState.data() : nullptr;
}

std::uint8_t* WIN_FormPreviousStream(WindowRecord* w) {
    std::uint8_t* p = WIN_FormStateStream(w);
    return p ? p + FORM_State(w).capacity + kGap : nullptr;
}

void WIN_ContinueControlStream(std::size_t needed) { Continue(needed, DL_FORM_UPDATE); }
void WIN_ContinueControlStreamCreate(std::size_t needed) { Continue(needed, DL_FORM_CONTROLS); }

void WIN_BuildFormControls(WindowRecord* w) {
    const FormField* form = FORM_WindowForm(w);
    if (!form) return;
    const bool fine = FORM_FineGrid(w);
    const int v = Version();
    g_gui.streamSlot = w->slotId;
    const std::uint16_t mask = FORM_State(w).mask;
    const bool keepIcons = FORM_State(w).icons;
    FORM_Walk(form, 0, 0, [&](const FormField* f, const FormPlace& p, int) {
        if (!FORM_Counted(f)) return FormStep::Go;
        if (!(f->mask & mask)) {
            // A field the window's mask leaves out keeps its control index as an empty text.
            WIN_ContinueControlStreamCreate(6);
            for (int b : {kStaticText, 0, 0, 0, 0, 0}) WIN_ListPut8(b);
            return FormStep::Go;
        }
        const int code = GuiCode(static_cast<int>(f->kind), v);
        const std::string text = DefinitionText(f, code, keepIcons);
        int right = p.right, bottom = p.bottom, column = p.column, line = p.line;
        if (!fine) {
            const bool wide = f->kind == 0 || f->kind == 4;
            if (right >= 0) right = wide ? right * 2 + 1 : right * 2 - 1;
            if (bottom >= 0) bottom = bottom * 4 + 3;
            column *= 2;
            line *= 4;
        }
        WIN_ContinueControlStreamCreate(5 + text.size());
        WIN_ListPut8(code);
        WIN_ListPut8(Byte(right));
        WIN_ListPut8(Byte(bottom));
        WIN_ListPut8(Byte(column));
        WIN_ListPut8(Byte(line));
        WIN_ListPutBytes(text.data(), text.size());
        return FormStep::Go;
    });

    FormWindowState& s = FORM_State(w);
    s.capacity = 0;
    const std::size_t cap = StreamCapacity(form, v);
    bool ok = cap <= kStreamLimit;
    if (ok) {
        try {
            w->controlState.assign(2 * cap + 256, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        w->controlState.clear();
        w->controlState.shrink_to_fit();
        WIN_ShowMessageKey("#win_dlgovf");
        return;
    }
    std::fill(w->controlState.begin() + static_cast<long>(cap + kGap),
              w->controlState.begin() + static_cast<long>(2 * cap + kGap), 0xFF);
    s.capacity = cap;
    if (w->previousCells) {
        const std::size_t n = static_cast<std::size_t>(w->bufferColumns) * static_cast<std::size_t>(w->bufferLines);
        std::fill(w->previousCells, w->previousCells + n, 0xFFFFFFFFu);
    }
}

void WIN_SendFormControls(WindowRecord* w, const FormField* form, std::int32_t parameter) {
    if (!w || !WIN_DisplayGui() || Version() <= 50) return;
    w->form = const_cast<FormField*>(form);
    w->formParameter = parameter;
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_FORM_CONTROLS);
    WIN_ListPut8(w->slotId);
    WIN_BuildFormControls(w);
    WIN_ListPut8(DL_CONTROLS_END);
    WIN_ListPut8(DL_END);
    const bool held = WIN_GuiEventsHeld();
    WIN_HoldGuiEvents();
    WIN_SendBuiltList();
    if (!held) {
        WIN_SetGuiEventHold(false);
        WIN_ReleaseGuiEvents();
    }
    WIN_FlushDisplay();
}

void WIN_BuildControlStates(const FormField* array, std::uint16_t mask) {
    WindowRecord* w = WIN_CurrentWindow();
    std::uint8_t* out = WIN_FormStateStream(w);
    if (out) BuildStates(w, array, mask, out, FORM_State(w).capacity);
}

int WIN_DiffControlStates(const std::uint8_t* fresh, std::uint8_t* previous, std::size_t capacity) {
    int sent = 0;
    std::size_t at = 0;
    while (at < capacity && fresh[at] != 0) {
        const std::uint8_t* p = fresh + at;
        std::uint8_t* q = previous + at;
        const std::size_t bytes = StreamRecordBytes(p, capacity - at);
        if (bytes == 0) break;
        bool differs = false;
        std::size_t out = bytes;
        if (!TextType(p[0])) {
            differs = std::memcmp(p, q, bytes) != 0;
        } else {
            const std::size_t slot = bytes - 6;
            const char* a = reinterpret_cast<const char*>(p + 6);
            const char* b = reinterpret_cast<const char*>(q + 6);
            const bool textDiffers = std::strncmp(a, b, slot) != 0;
            // A list's entries (state 255) are compared by their texts only.
            differs = textDiffers || std::memcmp(p, q, p[3] == 255 ? 3 : 4) != 0;
            out = 4 + strnlen(a, slot - 1) + 1;
        }
        if (differs) {
            WIN_ContinueControlStream(out);
            WIN_ListPutBytes(p, 4);
            if (TextType(p[0])) {
                const char* a = reinterpret_cast<const char*>(p + 6);
                WIN_ListPutBytes(a, out - 5);
                WIN_ListPut8(0);
            } else if (bytes > 4) {
                WIN_ListPutBytes(p + 4, bytes - 4);
            }
            std::memcpy(q, p, bytes);
            ++sent;
        }
        at += bytes;
    }
    return sent;
}

void WIN_InvalidateControl(WindowRecord* w, int index) {
    std::uint8_t* fresh = WIN_FormStateStream(w);
    if (!fresh) return;
    std::uint8_t* previous = WIN_FormPreviousStream(w);
    const std::size_t cap = FORM_State(w).capacity;
    std::size_t at = 0;
    while (at < cap && fresh[at] != 0) {
        const std::size_t bytes = StreamRecordBytes(fresh + at, cap - at);
        if (bytes == 0) break;
        if ((fresh[at + 1] | fresh[at + 2] << 8) == index) {
            previous[at + 3] = 255;
            if (TextType(fresh[at])) previous[at + 6] = 0xFF;
        }
        at += bytes;
    }
}

void WIN_SendDialogUpdates(WindowRecord* w) {
    if (!w || !WIN_DisplayGui() || !(w->creationFlags & WIN_CF_FORM)) return;
    if ((w->creationFlags & 0x78) && Version() < 48) return;
    const FormField* form = FORM_WindowForm(w);
    std::uint8_t* fresh = WIN_FormStateStream(w);
    if (!form || !fresh) return;
    FormWindowState& s = FORM_State(w);
    BuildStates(w, form, s.mask, fresh, s.capacity);
    g_gui.streamSlot = w->slotId;
    if (WIN_ListNearlyFull(104)) WIN_SendUpdate(2);
    const int continuations = g_gui.continuations;
    WIN_ListPut8(DL_FORM_UPDATE);
    WIN_ListPut8(w->slotId);
    const int sent = WIN_DiffControlStates(fresh, WIN_FormPreviousStream(w), s.capacity);
    if (sent == 0 && continuations == g_gui.continuations) {
        WIN_ListUnwrite(2);
        return;
    }
    WIN_ListPut8(DL_CONTROLS_END);
}
