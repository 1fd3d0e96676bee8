// The dialog language's compiler: statements into the field array and control state blocks.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/softfloat.h"
#include "expr/expr.h"
#include "win/compile_entry.h"
#include "win/dialog.h"
#include "win/dialog_internal.h"

namespace {

enum Statement {
    S_POS, S_POSX, S_POSY, S_SPACE, S_HEADER, S_ICON, S_CLOSE, S_HELP, S_OPEN, S_CLOSEBLOCK, S_CONTROL,
};

struct Keyword {
    const char* word;
    Statement statement;
    int kind;   // field kind of a control
};

const Keyword kKeywords[] = {
    {"POS", S_POS, 0},          {"POSX", S_POSX, 0},           {"POSY", S_POSY, 0},
    {"SPACE", S_SPACE, 0},      {"HEADER", S_HEADER, 0},       {"ICON", S_ICON, 0},
    {"CLOSE", S_CLOSE, 0},      {"HELP", S_HELP, 0},           {"(", S_OPEN, 0},
    {")", S_CLOSEBLOCK, 0},     {"BUTTON", S_CONTROL, 14},     {"DEFBUTTON", S_CONTROL, 27},
    {"EDIT", S_CONTROL, 16},    {"DEFEDIT", S_CONTROL, 28},    {"MEDIT", S_CONTROL, 29},
    {"DEFMEDIT", S_CONTROL, 30}, {"CHECKBOX", S_CONTROL, 12},  {"CHOOSEBOX", S_CONTROL, 13},
    {"PULLDOWN", S_CONTROL, 19}, {"LISTBOX", S_CONTROL, 31},   {"DLISTBOX", S_CONTROL, 32},
    {"MLISTBOX", S_CONTROL, 33}, {"COMBOBOX", S_CONTROL, 34},  {"DEFCOMBOBOX", S_CONTROL, 36},
    {"DYNCOMBOBOX", S_CONTROL, 38}, {"DYNDEFCOMBOBOX", S_CONTROL, 39}, {"TEXT", S_CONTROL, 17},
    {"STATIC", S_CONTROL, 37},  {"BOX", S_CONTROL, 4},         {"LINE", S_CONTROL, 0},
    {"VLINE", S_CONTROL, 0},
};

// Layout state: positions in half columns and quarter lines. A form's positions and edges are
// 16-bit words: every value read and every place reached stays within them.
constexpr int kGridLimit = INT16_MAX;

struct Layout {
    int column = 0, line = 0;
    int width = 22, height = 4;
    int lastLine = 0;
    std::string help;
};

// What one statement line read.
struct Parsed {
    const Keyword* keyword = nullptr;
    std::string text, command;
    bool hasText = false, hasCommand = false;
    int values[4] = {};
    bool given[4] = {};
};

// Raises at the statement's line when the next control would stand or reach off the grid.
void CheckPlace(const Layout& l, int lineNumber) {
    for (const int v : {l.column, l.line, l.column + l.width - 1, l.line + l.height - 1}) {
        if (v > kGridLimit) EDIT_RaiseAtLine("##cbf_valtoolarge", lineNumber);
        if (v < -kGridLimit) EDIT_RaiseAtLine("##cbf_valtoosmall", lineNumber);
    }
}

const Keyword* FindKeyword(const std::string& word) {
    for (const Keyword& k : kKeywords)
        if (word == k.word) return &k;
    return nullptr;
}

// A layout value in grid units: an integer counts cells (`perCell` units each), a Float rounds to
// the grid.
bool ReadGridValue(int perCell, int* out) {
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_FLOAT | PAR_BITS_INTCLASS, nullptr);
    if (type & PAR_BIT_EMPTY) return false;
    const ExprValue& r = PAR_Result();
    std::int64_t units;
    if (type & PAR_BIT_FLOAT) {
        // round(2v) as the integer part of (4v + 1) halved; vertical likewise with 8v.
        SoftFloat scaled = FLOAT_ScalePower2(perCell == 2 ? 2 : 3, r.value.f);
        units = FLOAT_ToInt64(FLOAT_Add(scaled, FLOAT_ONE)) / 2;
    } else {
        const std::int64_t cells = static_cast<std::int64_t>(r.value.i);
        units = std::clamp<std::int64_t>(cells, -kGridLimit, kGridLimit) * perCell;
    }
    if (units > kGridLimit) CBF_RaiseAtArgument("##cbf_valtoolarge");
    if (units < -kGridLimit) CBF_RaiseAtArgument("##cbf_valtoosmall");
    *out = static_cast<int>(units);
    return true;
}

std::string ReadString() {
    if (CBF_ReadStringArg() & PAR_BIT_EMPTY) return {};
    return PAR_Result().value.s;
}

bool LineEnds() {
    CBF_SkipBlanks();
    return *CBF_Cursor() == 0;
}

void ReadStatement(void* p) {
    Parsed& s = *static_cast<Parsed*>(p);
    switch (s.keyword->statement) {
        case S_POS: case S_POSX: case S_POSY: {
            // Units of each place: 2 half columns or 4 quarter lines per cell. POS: left top width
            // height; POSX and POSY: increment width height.
            static const int kPos[4] = {2, 4, 2, 4}, kPosX[4] = {2, 2, 4, 0}, kPosY[4] = {4, 2, 4, 0};
            const int* units = s.keyword->statement == S_POS ? kPos : s.keyword->statement == S_POSX ? kPosX : kPosY;
            for (int i = 0; i < 4 && units[i] && !LineEnds(); ++i) s.given[i] = ReadGridValue(units[i], &s.values[i]);
            break;
        }
        case S_SPACE: case S_OPEN: case S_CLOSEBLOCK:
            break;
        case S_HEADER: case S_ICON: case S_HELP:
            s.text = ReadString();
            s.hasText = true;
            break;
        case S_CLOSE:
            if (!LineEnds()) {
                s.command = ReadString();
                s.hasCommand = true;
            }
            break;
        case S_CONTROL:
            s.text = ReadString();
            s.hasText = true;
            if (!LineEnds()) {
                s.command = ReadString();
                s.hasCommand = true;
            }
            break;
    }
    CBF_EndOfArguments();
}

bool StartsWith(const std::string& line, char c) {
    const std::size_t i = line.find_first_not_of(" \t");
    return i != std::string::npos && line[i] == c;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The block behind line `at`: the next non-blank line must be "(" alone; the block runs to the
// matching ")". Returns the index of the ")" line.
std::size_t ReadBlock(const std::vector<std::string>& lines, std::size_t at, DialogAction* action) {
    std::size_t i = at + 1;
    while (i < lines.size() && Blank(lines[i])) ++i;
    if (i >= lines.size() || !StartsWith(lines[i], '(') ||
        lines[i].find_first_not_of(" \t", lines[i].find('(') + 1) != std::string::npos)
        EDIT_RaiseAtLine("#openmissing", static_cast<int>(i < lines.size() ? i : at));
    int depth = 1;
    action->kind = DialogAction::Block;
    action->text.clear();
    action->lines = 0;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
        if (StartsWith(lines[j], '(')) ++depth;
        if (StartsWith(lines[j], ')') && --depth == 0) return j;
        action->text += lines[j];
        action->text += '\0';
        ++action->lines;
    }
    EDIT_RaiseAtLine("#closemissing", static_cast<int>(lines.size() ? lines.size() - 1 : 0));
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void SetText(std::vector<char>& buffer, const std::string& text, std::size_t room) {
    buffer.assign(std::max(room, text.size()) + 1, 0);
    std::memcpy(buffer.data(), text.data(), text.size());
}

bool IsList(int kind) { return kind == 19 || (kind >= 31 && kind <= 34) || kind == 36 || kind == 38 || kind == 39; }
bool IsCombo(int kind) { return kind == 34 || kind == 36 || kind == 38 || kind == 39; }

// Adds the field and state block of a control.
void AddControl(DialogDefinition& d, Layout& l, const Parsed& s, const std::string& name, const DialogAction& action) {
    const int kind = s.keyword->kind;
    const bool framed = kind == 4 || kind == 0;
    DialogControl& c = d.controls.emplace_back();
    c.owner = &d;
    c.name = Upper(name);
    c.kind = kind;
    c.action = action;
    std::size_t capacity = 0;
    std::string text = s.text;
    std::string first = text.substr(0, text.find(','));
    if (kind == 16 || kind == 28 || kind == 29 || kind == 30 || kind == 31 || kind == 32 || kind == 33) capacity = 255;
    else if (kind == 38 || kind == 39) capacity = 1024;
    else if (kind == 19 || kind == 34 || kind == 36) capacity = text.size();
    else if (kind == 17 || kind == 37) capacity = text.size() + 1;
    else if (kind == 12 || kind == 13) capacity = 1;
    if (IsCombo(kind)) std::replace(text.begin(), text.end(), ',', '\1');
    SetText(c.text, text, capacity);
    if (IsList(kind)) SetText(c.value, kind == 19 || IsCombo(kind) ? first : std::string(), 255);

    FormField f{};
    f.mask = 2;
    f.column = static_cast<std::int16_t>(l.column);
    f.line = static_cast<std::int16_t>(l.line);
    f.rightEdge = static_cast<std::int16_t>(l.column + l.width - 1);
    f.bottomEdge = static_cast<std::int16_t>(l.line + l.height - 1);
    f.kind = kind;
    f.procedure = DIALOG_FieldProcedure(kind);
    f.value = static_cast<std::uint32_t>(capacity);
    f.text = c.text.data();
    f.variable = (framed || kind == 17 || kind == 37) ? nullptr : &c;
    if (!framed && !l.help.empty()) {
        d.texts.push_back(l.help);
        f.helpTopic = d.texts.back().c_str();
    }
    d.fields.push_back(f);
    l.lastLine = l.line;
    l.line += l.height;
}

void ApplyLayout(Layout& l, const Parsed& s) {
    const int* v = s.values;
    const bool* g = s.given;
    switch (s.keyword->statement) {
        case S_POS:
            if (g[0]) {
                l.column = v[0];
                if (!g[1]) l.line -= l.height;
            }
            if (g[1]) l.line = v[1];
            if (g[2] && v[2] > 0) l.width = v[2];
            if (g[3] && v[3] > 0) l.height = v[3];
            break;
        case S_POSX:
            l.line = l.lastLine;
            l.column += l.width + (g[0] ? v[0] : 1);
            if (g[1] && v[1] > 0) l.width = v[1];
            if (g[2] && v[2] > 0) l.height = v[2];
            break;
        case S_POSY:
            l.line = l.lastLine + l.height + (g[0] ? v[0] : 1);
            if (g[1] && v[1] > 0) l.width = v[1];
            if (g[2] && v[2] > 0) l.height = v[2];
            break;
        case S_SPACE:
            l.line += 1;
            break;
        default:
            break;
    }
}

}  // namespace

std::unique_ptr<DialogDefinition> DIALOG_Compile(const char* text) {
    auto d = std::make_unique<DialogDefinition>();
    Layout l;
    const std::vector<std::string> lines = EDIT_SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line[0] == ';' || line.rfind("//", 0) == 0) continue;
        std::string name;
        std::size_t blank = line.find_first_of(" \t");
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && (blank == std::string::npos || colon < blank)) {
            name = line.substr(0, colon);
            // The statement behind the name; a name alone is no statement (an empty keyword).
            const std::size_t statement = blank == std::string::npos ? blank : line.find_first_not_of(" \t", blank);
            line = statement == std::string::npos ? std::string() : line.substr(statement);
            blank = line.find_first_of(" \t");
        }
        const std::string word = Upper(line.substr(0, blank));
        Parsed s;
        s.keyword = FindKeyword(word);
        if (!s.keyword) EDIT_RaiseAtLine("##cbf_invcomm", static_cast<int>(i));
        const std::size_t args = blank == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", blank);
        const std::string rest = args == std::string::npos ? std::string() : line.substr(args);
        EDIT_RunStatement(rest.c_str(), static_cast<int>(i), static_cast<int>(lines[i].size() - rest.size()), ReadStatement, &s);
        DialogAction action;
        switch (s.keyword->statement) {
            case S_HEADER: d->title = s.text; break;
            case S_ICON: d->icon = s.text; break;
            case S_HELP: l.help = s.text; break;
            case S_CLOSE:
                if (s.hasCommand) {
                    d->closeAction = DialogAction{DialogAction::Command, s.command, 0};
                } else {
                    i = ReadBlock(lines, i, &d->closeAction);
                }
                break;
            case S_CONTROL: {
                CheckPlace(l, static_cast<int>(i));
                const int kind = s.keyword->kind;
                const bool acts = !(kind == 17 || kind == 37 || kind == 4 || kind == 0);
                if (acts) {
                    if (s.hasCommand) action = DialogAction{DialogAction::Command, s.command, 0};
                    else i = ReadBlock(lines, i, &action);
                }
                AddControl(*d, l, s, name, action);
                break;
            }
            default:
                ApplyLayout(l, s);
                CheckPlace(l, static_cast<int>(i));
                break;
        }
    }
    FormField end{};
    d->fields.push_back(end);
    return d;
}
