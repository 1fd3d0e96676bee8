// The generator's windows: the Mode form, the Set and Get forms over the port data, the NAME list
// and the IN and OUT views. Each follows the module: its check polls the state and copies what
// its fields show.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "core/args.h"
#include "instruments/stimuli/stimuli.h"
#include "win/form_builder.h"
#include "win/guievent.h"
#include "win/header_lines.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr const char* kModeLabels[] = {"   Out   ", "   In    ", "OutEnable", " InRise  ", " InFall  ", " InCRise ", " InCFall "};
constexpr std::uint8_t kModeCodes[] = {STG_MODE_OUT,    STG_MODE_IN,      STG_MODE_OUTENABLE, STG_MODE_INRISE,
                                       STG_MODE_INFALL, STG_MODE_INCRISE, STG_MODE_INCFALL};
constexpr int kBarCells = 32;

// A form's fields and the command texts they point at, kept until the form is built again.
struct Form {
    std::vector<FormField> fields;
    std::deque<std::string> texts;
    FormBuilder Begin() {
        fields.clear();
        texts.clear();
        return FormBuilder{fields};
    }
    const char* Keep(const std::string& text) { return texts.emplace_back(text).c_str(); }
};
struct Forms {
    Form mode, set, get, in, out;
    std::array<std::uint8_t, 64> bits{};   // one byte per line bit of the data shown
    const std::array<std::uint8_t, 8>* shown = nullptr;
};
Forms g_forms;

void FollowState() {
    STG_PollState();
    for (int p = 0; p < 8; ++p) STG().modeCodes[static_cast<std::size_t>(p)] = STG_ModeCode(p);
    if (g_forms.shown)
        for (int line = 0; line < 64; ++line)
            g_forms.bits[static_cast<std::size_t>(line)] = static_cast<std::uint8_t>(STG_LineValue(line, *g_forms.shown));
}

// A line's value in hexadecimal with "0x", as wide as the line.
int ValueText(const FormField* f, char* buffer, std::uint8_t* state) {
    const int line = f->parameter;
    const int digits = line < STG_FIRST_WORD ? 2 : line < STG_FIRST_LONG ? 4 : line < STG_ALL_PORTS ? 8 : 16;
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits,
                  g_forms.shown ? static_cast<unsigned long long>(STG_LineValue(line, *g_forms.shown)) : 0ull);
    return WIN_FormFieldText(buffer, state, text);
}

FormField* DataForm(Form& form, const char* verb) {
    FormBuilder f = form.Begin();
    for (int port = 0; port < 8; ++port) {
        const int y = port;
        f.Label(0, y, STG_LineName(STG_FIRST_PORT + port));
        for (int bit = 7; bit >= 0; --bit) {
            const int line = port * 8 + bit;
            f.Check(10 + (7 - bit) * 4, y, "", form.Keep(std::string(verb) + " " + STG_Lines()[line].defaultName),
                    &g_forms.bits[static_cast<std::size_t>(line)]);
        }
        f.Text(44, y, 50, form.Keep(std::string(verb) + " " + STG_Lines()[STG_FIRST_PORT + port].defaultName + " "), ValueText,
               STG_FIRST_PORT + port);
    }
    for (int w = STG_FIRST_WORD; w <= STG_ALL_PORTS; ++w) {
        const int y = 9 + (w - STG_FIRST_WORD);
        f.Label(0, y, STG_Lines()[w].defaultName);
        f.Text(10, y, 30, form.Keep(std::string(verb) + " " + STG_Lines()[w].defaultName + " "), ValueText, w);
    }
    return f.Done();
}

// An analog channel's row: the voltage (one digit, a point, two digits, truncated), the mode of an
// input and a bar of its value.
int ChannelText(const FormField* f, char* buffer, std::uint8_t* state) {
    const int line = f->parameter, channel = STG_Lines()[line].code & 7;
    const StgState& s = STG().state;
    int value;
    std::string mode;
    if (line < STG_FIRST_OUTPUT) {
        const int m = s.analogModes[static_cast<std::size_t>(channel)];
        value = STG_ReadAnalogInput(channel, m);
        mode = m == 2 ? "(diff) " : m == 3 ? "(pdiff)" : "       ";
    } else {
        value = s.analogOutputs[static_cast<std::size_t>(channel)];
    }
    const int centivolts = value * 1000 / STG_VOLT_STEPS;
    char text[80];
    std::snprintf(text, sizeof text, "%d.%02dV %s |%-*s|", centivolts / 100, centivolts % 100, mode.c_str(), kBarCells,
                  std::string(static_cast<std::size_t>(value * kBarCells / 255), '=').c_str());
    return WIN_FormFieldText(buffer, state, text);
}

constexpr int kValueColumn = 10;
FormField* ChannelForm(Form& form, int first, int end, const char* command) {
    FormBuilder f = form.Begin();
    f.Label(0, 0, "          0V      1V      2V      3V      4V      5V");
    for (int line = first; line < end; ++line) {
        const int y = 1 + line - first;
        f.Label(0, y, STG_Lines()[line].label);
        f.Text(kValueColumn, y, 60, form.Keep(std::string(command) + STG_Lines()[line].defaultName + " "), ChannelText, line);
    }
    return f.Done();
}

WindowRecord* Open(FormField* form, const char* title, const std::array<std::uint8_t, 8>* shown) {
    g_forms.shown = shown;
    FollowState();
    return WIN_OpenFormWindow(form, title, -1, FollowState);
}

// The OUT view under the mouse: a click on a row sets that output to the value under the cursor,
// a press within a cell of a bar's end drags it, a double click offers "OUT.S" for the channel.
constexpr int kOutputBarColumn = kValueColumn + 8;   // behind "2.50V  |"
int g_dragged = -1;                                  // the output channel being dragged

// The output channel of the row under the cursor and the value at its column; false off the rows
// (and, for a bar, off the bar and its two marks). Beyond the bar's ends the value is clamped.
bool OutputAtCursor(WindowRecord* w, bool bar, int* channel, std::int32_t* value, int* column) {
    int line = 0;
    if (!WIN_CursorContentCell(w, column, &line, nullptr)) return false;
    *channel = line - 1;
    *value = std::clamp((*column - kOutputBarColumn + 1) * 255 / kBarCells, 0, 255);
    if (bar && (*column < kOutputBarColumn - 1 || *column > kOutputBarColumn + kBarCells)) return false;
    return *channel >= 0 && *channel < STG_LINES - STG_FIRST_OUTPUT;
}

// The NAME list: every line of the all-lines keyword table (each port before its bits, then the
// words), its pin (the default name centred) and its name; a double click offers NAME.S for it.
constexpr int kNameColumn = 10;

const std::vector<int>& NameListLines() {
    static const std::vector<int> lines = [] {
        std::vector<int> out;
        for (int port = 0; port < 8; ++port) {
            out.push_back(STG_FIRST_PORT + port);
            for (int bit = 0; bit < 8; ++bit) out.push_back(port * 8 + bit);
        }
        for (int w = STG_FIRST_WORD; w <= STG_ALL_PORTS; ++w) out.push_back(w);
        return out;
    }();
    return lines;
}

int NameListRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("   pin   ");
    WIN_TabToColumn(kNameColumn);
    WIN_PutText("name");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    int y = 0;
    for (const int line : NameListLines()) {
        char pin[STG_NAME];
        STG_CentreLabel(STG_Lines()[line].defaultName, pin);
        WIN_SetPosition(0, y++);
        WIN_PutText(pin);
        WIN_TabToColumn(kNameColumn);
        WIN_PutText(STG_Lines()[line].label);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int NameListProc(WindowRecord* w, int message) {
    if (message != WIN_MSG_DOUBLE) return 0;
    const int row = w->cursorLine;
    if (row < 0 || row >= static_cast<int>(NameListLines().size())) return 1;
    const int line = NameListLines()[static_cast<std::size_t>(row)];
    WIN_EditCommandText("", (std::string("NAME.S ") + STG_Lines()[line].defaultName + " ").c_str(), -1);
    return 1;
}

int OutputViewProc(WindowRecord* w, int message) {
    int channel = 0, column = 0;
    std::int32_t value = 0;
    switch (message) {
    case WIN_MSG_PRESS: {
        if (!OutputAtCursor(w, true, &channel, &value, &column)) break;
        const int end = STG().state.analogOutputs[static_cast<std::size_t>(channel)] * kBarCells / 255;
        if (std::abs(column - (kOutputBarColumn + end - 1)) <= 1) {
            g_dragged = channel;
            return 1;
        }
        STG_WriteAnalogOutput(channel, value);
        w->changeFlags |= WIN_CH_REDRAW;
        return 1;
    }
    case WIN_MSG_MOVE:
        if (g_dragged < 0) break;
        // The dragged bar follows the cursor's column on any row.
        OutputAtCursor(w, false, &channel, &value, &column);
        if (WIN_CursorContentCell(w, nullptr, nullptr, nullptr)) {
            STG_WriteAnalogOutput(g_dragged, value);
            w->changeFlags |= WIN_CH_REDRAW;
        }
        return 1;
    case WIN_MSG_RELEASE:
        if (g_dragged < 0) break;
        g_dragged = -1;
        return 1;
    case WIN_MSG_DOUBLE:
        if (!OutputAtCursor(w, false, &channel, &value, &column)) break;
        WIN_EditCommandText("", (std::string("OUT.S ") + STG_LineName(STG_FIRST_OUTPUT + channel) + " ").c_str(), -1);
        return 1;
    default: break;
    }
    return WIN_HandleFormMessage(w, message);
}

}  // namespace

void STG_OpenModeWindow() {
    Form& form = g_forms.mode;
    FormBuilder f = form.Begin();
    for (int port = 0; port < 8; ++port) {
        const std::string name = STG_Lines()[STG_FIRST_PORT + port].defaultName;
        f.Label(0, port, STG_LineName(STG_FIRST_PORT + port));
        for (int k = 0; k < 7; ++k)
            f.Radio(10 + k * 11, port, kModeLabels[k], form.Keep("Mode " + name + " " + STG_ModeWord(kModeCodes[k])),
                    &STG().modeCodes[static_cast<std::size_t>(port)], kModeCodes[k]);
    }
    Open(f.Done(), "STG Mode", nullptr);
}

void STG_OpenDataWindow(bool input) {
    if (input) Open(DataForm(g_forms.get, "Get"), "STG Get", &STG().state.input);
    else Open(DataForm(g_forms.set, "Set"), "STG Set", &STG().state.output);
}

void STG_OpenNameList() {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return;
    w->title = "STG NAME";
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;   // a name set or reset shows at once
        return 1;
    };
    w->contentWidth = w->requestedWidth = kNameColumn + STG_NAME - 1;
    w->contentHeight = static_cast<int>(NameListLines().size());
    w->redraw = NameListRedraw;
    w->windowProc = NameListProc;
    WIN_ShowNewWindow();
}

void STG_OpenChannelView(bool outputs) {
    if (outputs) {
        if (WindowRecord* w = Open(ChannelForm(g_forms.out, STG_FIRST_OUTPUT, STG_LINES, "OUT.S "), "STG OUT", nullptr)) {
            w->windowProc = OutputViewProc;
            g_dragged = -1;
        }
    } else Open(ChannelForm(g_forms.in, STG_FIRST_INPUT, STG_FIRST_OUTPUT, "IN.M "), "STG IN", nullptr);
}
