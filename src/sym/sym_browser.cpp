// The symbol browser: symbols found by a wildcard path in a selector window ("sYmbol.Browse",
// "sYmbol.NAME") where the user walks the scope levels, types the first letters of a name and
// activates a symbol to run a command on it; sYmbol.ForEach, which runs a command template for
// every match; and the browser offered for a symbol argument that ends in '*'.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/history.h"
#include "core/services.h"
#include "core/timing.h"
#include "sym/sym.h"
#include "sym/sym_browser.h"
#include "sym/sym_commands.h"
#include "sym/sym_lists.h"
#include "sym/sym_pattern.h"
#include "debug/address.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/header_lines.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr std::uint32_t kForEach = 0x01, kSymbols = 0x02, kVariables = 0x04, kFunctions = 0x08, kModules = 0x10,
                        kPlain = 0x20, kSource = 0x100, kSources = 0x200;
constexpr std::size_t kTemplateMax = 38;
constexpr std::size_t kTypeAheadMax = 38;
constexpr int kPathColumns = 30;
constexpr char kCut = SYM_CUT_MARKER;

struct Browser {
    std::vector<std::string> levels;  // from level 0 (program) down
    std::uint32_t mode = 0;
    std::string typeFilter;
    std::string command;       // the template ("" the default command)
    bool closeAfter = false;   // /Delete
    void (*take)(const char* name) = nullptr;   // who asked for a name, instead of a command
    std::string callerLine;    // the command whose wildcard argument opened the browser
    int callerColumn = -1;
    std::size_t callerLength = 0;
    std::vector<SymbolItem*> matches;
    bool all = false;          // the plain list of the whole name index
    std::uint32_t generation = 0;
    std::string typed;         // type-ahead
    int selected = -1;
} g_b;
int g_lastMatches = 0;

// ---- Matching ---------------------------------------------------------------------------------------

std::uint32_t PatternFlags(std::uint32_t mode) {
    std::uint32_t f = 0;
    if (mode & kPlain) f |= SYM_PATTERN_ALL_KINDS;
    if (mode & kSymbols) f |= SYM_PATTERN_LABELS;
    if (mode & kFunctions) f |= SYM_PATTERN_NO_VARIABLES;
    if (mode & kSource) f |= SYM_PATTERN_SOURCE_NAME;
    return f;
}

// The levels of a pattern text; "##sym_syntax" or "##sym_isline" at the failing column.
std::vector<std::string> Levels(const std::string& pattern, std::uint32_t mode, int column) {
    std::vector<std::string> levels;
    if (pattern.empty()) {
        levels = {"", "*", "*"};
    } else {
        SymPatternPath p;
        if (SYM_SplitPatternPath(pattern.c_str(), &p) < 0) {
            CBF_SetCursor(CBF_LineStart() + column + SYM_PendingErrorColumn());
            CBF_RaiseError(SYM_PendingErrorKey());
        }
        for (int i = 0; i < p.count; ++i) levels.push_back(p.level[i].empty() && !(mode & kPlain) ? "*" : p.level[i]);
    }
    if ((mode & (kModules | kSources)) && levels.size() == 3) levels.erase(levels.begin() + 1);
    return levels;
}

std::vector<SymbolItem*> Find(const std::vector<std::string>& levels, std::uint32_t mode, const std::string& type) {
    SymPatternPath p;
    p.count = static_cast<int>(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        p.level[i] = levels[i] == "*" ? "" : levels[i];
        p.wild[i] = levels[i].find_first_of("*?") != std::string::npos;
    }
    const SymIndex& ix = SYM_GetIndex(SYM_IX_NAMES);
    std::vector<SymbolItem*> out(ix.count + 1);
    const int n = SYM_FindByPattern(p, out.data(), type.c_str(), PatternFlags(mode), static_cast<int>(ix.count));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    // A module list holds modules only; the others no modules beside their symbols.
    if (mode & (kModules | kSources))
        std::erase_if(out, [](const SymbolItem* it) { return it->kind != SYM_KIND_MODULE; });
    return out;
}

void Recompute() {
    g_b.generation = SYM_Generation();
    g_b.matches = g_b.all ? std::vector<SymbolItem*>() : Find(g_b.levels, g_b.mode, g_b.typeFilter);
    if (g_b.all) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_NAMES);
        for (std::uint32_t i = 0; i < ix.count; ++i) g_b.matches.push_back(static_cast<SymbolItem*>(ix.items[i]));
    }
    g_lastMatches = static_cast<int>(g_b.matches.size());
    g_b.selected = g_b.matches.empty() ? -1 : 0;
}

std::string Quoted(const SymbolItem* item) {
    char text[4200] = {};
    SYM_QuotedName(text, item);
    return text;
}

std::string ScopePath(const SymbolItem* item) {
    char text[4096] = {};
    const int n = SYM_ItemPath(item, text);
    return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

// Whether the template takes the full scope path ("`*`") in place of the quoted name.
bool TakesPath(const std::string& templ) {
    const std::size_t star = templ.find('*');
    return star != std::string::npos && star + 1 < templ.size() && templ[star + 1] == '`';
}

// The template with the text in place of its first '*' (a blank and the text behind a template
// without one).
std::string ExpandText(const std::string& templ, const std::string& text) {
    const std::size_t star = templ.find('*');
    if (star == std::string::npos) return templ + " " + text;
    return templ.substr(0, star) + text + templ.substr(star + 1);
}

// The template with the symbol: its quoted name, or its full scope path for "`*`".
std::string Expand(const std::string& templ, const SymbolItem* item) {
    return ExpandText(templ, TakesPath(templ) ? ScopePath(item) : Quoted(item));
}

// The browser's default command: functions and code labels listed, variables viewed, data labels
// dumped.
std::string DefaultCommand(const SymbolItem* item) {
    const std::string name = Quoted(item);
    if (item->kind == SYM_KIND_FUNCTION) return "Data.List " + name;
    if (item->kind == SYM_KIND_VARIABLE) return "Var.View " + name;
    if (item->kind == SYM_KIND_MODULE) return "Data.List " + name + (static_cast<const SymbolModule*>(item)->source ? "\\1" : "");
    const bool code = (item->location & 0xF0000000u) == (SYM_PROGRAM_CLASS & 0xF0000000u);
    return (code ? "Data.List " : "Data.dump ") + name;
}

bool Enterable(const SymbolItem* item, std::uint32_t mode) {
    if (mode & kPlain) return false;
    if (item->kind == SYM_KIND_PROGRAM) return true;
    if (item->kind == SYM_KIND_MODULE) return !(mode & kModules);
    return item->kind == SYM_KIND_FUNCTION && (mode & kVariables);
}

// ---- The selector window ----------------------------------------------------------------------------

// The scope path up to its last backslash, right-aligned and cut at the left.
std::string PathColumn(const SymbolItem* item) {
    std::string path = ScopePath(item);
    const std::size_t slash = path.rfind('\\');
    path = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (static_cast<int>(path.size()) > kPathColumns) path = std::string(1, kCut) + path.substr(path.size() - kPathColumns + 1);
    return std::string(static_cast<std::size_t>(kPathColumns - static_cast<int>(path.size())), ' ') + path;
}

int Redraw(WindowRecord* w) {
    if (g_b.generation != SYM_Generation()) Recompute();
    const int nameWidth = SYM_Settings().nameWidth + 1;
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(SYM_FitText("symbol", nameWidth) + SYM_FitText("type", nameWidth) + "address");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(SYM_FitText(std::string(kPathColumns - 4, ' ') + "path", kPathColumns + 1));
    const int count = static_cast<int>(g_b.matches.size());
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    const int first = out.clipTop < 0 ? 0 : out.clipTop, last = out.clipBottom;
    for (int line = first; line <= last; ++line) {
        const SymbolItem* item = line < count ? g_b.matches[static_cast<std::size_t>(line)] : nullptr;
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        if (item) WIN_PutText(PathColumn(item) + " ");
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (item) {
            std::string text = SYM_FitText(std::string(item->name, item->nameLength), nameWidth);
            if (!Enterable(item, g_b.mode)) text += SYM_ScopeKindText(item, nameWidth) + SYM_ItemLocationText(item, 18);
            WIN_PutText(text);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = count;
    return last >= count - 1 ? 1 : 2;
}

int Check(WindowRecord* w) {
    if ((w->changeFlags & WIN_CH_SYMBOLS) || g_b.generation != SYM_Generation()) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void ShowSelection(WindowRecord* w) {
    if (g_b.selected < 0) return;
    w->cursorLine = static_cast<std::int16_t>(g_b.selected);
    const int half = std::max(0, (w->geometry.height - w->geometry.headerLines) / 2);
    w->scrollLine = std::max(0, g_b.selected - half);
    w->changeFlags |= WIN_CH_REDRAW;
}

// The first match whose name starts with the text (case folded, a leading prefix ignored); -1 none.
int FirstStartingWith(const std::string& text) {
    const char prefix = SYM_Settings().prefix;
    for (std::size_t i = 0; i < g_b.matches.size(); ++i) {
        const SymbolItem* it = g_b.matches[i];
        const char* name = it->name;
        std::size_t n = it->nameLength;
        if (prefix && n && name[0] == prefix && (text.empty() || text[0] != prefix)) {
            ++name;
            --n;
        }
        if (n < text.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < text.size() && same; ++k)
            same = (name[k] | 0x20) == (text[k] | 0x20) || name[k] == text[k];
        if (same) return static_cast<int>(i);
    }
    return -1;
}

void TypeAhead(WindowRecord* w, int c) {
    if (c == 8) {
        if (!g_b.typed.empty()) g_b.typed.pop_back();
    } else if (g_b.typed.size() < kTypeAheadMax) {
        g_b.typed += static_cast<char>(c);
    }
    const int at = FirstStartingWith(g_b.typed);
    if (at < 0) {
        // A text that matches nothing loses its last character; the selection stays.
        if (!g_b.typed.empty()) g_b.typed.pop_back();
        return;
    }
    g_b.selected = at;
    ShowSelection(w);
}

void Enter(WindowRecord* w, const SymbolItem* item) {
    std::string name(item->name, item->nameLength);
    if (item->kind == SYM_KIND_MODULE && (g_b.mode & kSource) && static_cast<const SymbolModule*>(item)->source) {
        const SourceRecord* s = static_cast<const SymbolModule*>(item)->source;
        name.assign(s->name, s->nameLength);
    }
    // The item's own level: its depth in the path.
    std::size_t depth = 0;
    for (const SymbolItem* p = item->parent; p; p = p->parent)
        if (p->kind != SYM_KIND_BLOCK) ++depth;
    if (item->kind == SYM_KIND_PROGRAM) depth = 0;
    else if (item->kind == SYM_KIND_MODULE) depth = 1;
    g_b.levels.resize(depth);
    if (depth == 0 && item->kind != SYM_KIND_PROGRAM) g_b.levels.push_back("*");
    g_b.levels.push_back(name);
    g_b.levels.push_back("*");
    g_b.typed.clear();
    Recompute();
    w->scrollLine = 0;
    w->changeFlags |= WIN_CH_REDRAW;
}

void Back(WindowRecord* w) {
    if (g_b.levels.size() <= 1) return;
    g_b.levels.pop_back();
    // The level left becomes the type-ahead text, so that the item just left is selected again.
    const std::string left = g_b.levels.back();
    g_b.levels.back() = "*";
    Recompute();
    g_b.typed.clear();
    for (char c : left) TypeAhead(w, static_cast<unsigned char>(c));
    w->changeFlags |= WIN_CH_REDRAW;
}

// The caller's command with the chosen name in place of its wildcard word, run as typed.
void CompleteCaller(WindowRecord* w, const SymbolItem* item) {
    std::string line = g_b.callerLine;
    line.replace(static_cast<std::size_t>(g_b.callerColumn), g_b.callerLength, Quoted(item));
    g_b.callerColumn = -1;
    WIN_DestroyWindow(w);
    COM_AddCommandHistory(line.c_str());
    CBF_ExecuteCommand(line.c_str());
}

void Activate(WindowRecord* w) {
    if (g_b.selected < 0 || g_b.selected >= static_cast<int>(g_b.matches.size())) return;
    const SymbolItem* item = g_b.matches[static_cast<std::size_t>(g_b.selected)];
    if (Enterable(item, g_b.mode)) return Enter(w, item);
    if (g_b.callerColumn >= 0) return CompleteCaller(w, item);
    if (g_b.take) {
        void (*take)(const char*) = g_b.take;
        g_b.take = nullptr;
        const std::string name = Quoted(item);
        WIN_DestroyWindow(w);
        return take(name.c_str());
    }
    const std::string command = g_b.command.empty() ? DefaultCommand(item) : Expand(g_b.command, item);
    const bool close = g_b.closeAfter;
    if (g_b.command.find('?') != std::string::npos) CBF_SetCommandLine(command.c_str());
    else WIN_RunWindowCommand(command.c_str());
    if (close) WIN_DestroyWindow(w);
}

// The pop-up: the detailed view of the selected variable. The window has no button bar, so the
// menu is set only as the pop-up opens.
constexpr const char* kDetailsView = "Var.View %open %y %i %t %l %me %hi %in ";
int ViewDetails(CommandValue) {
    if (g_b.selected < 0 || g_b.selected >= static_cast<int>(g_b.matches.size())) return 1;
    const SymbolItem* item = g_b.matches[static_cast<std::size_t>(g_b.selected)];
    if (item->kind == SYM_KIND_VARIABLE) WIN_RunWindowCommand((kDetailsView + Quoted(item)).c_str());
    return 1;
}
const LocalMenuEntry kMenu[] = {
    {CMD_SOFTKEY, "", "", " Details ", 0, ViewDetails, "[:symbols]View Details"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int WindowProc(WindowRecord* w, int message) {
    // The matches point into the database: a change since the last redraw computes them again.
    if (g_b.generation != SYM_Generation()) Recompute();
    switch (message) {
        case WIN_MSG_CONTEXT:   // the pop-up is about to open on the line under the pointer
            if (w->cursorLine >= 0 && w->cursorLine < static_cast<int>(g_b.matches.size())) g_b.selected = w->cursorLine;
            w->localMenu = kMenu;
            return 0;
        case WIN_MSG_PRESS:
            if (w->cursorLine < static_cast<int>(g_b.matches.size())) g_b.selected = w->cursorLine;
            WIN_ActivateWindow(w);
            return 1;
        case WIN_MSG_DOUBLE:
            Activate(w);
            return 1;
        default:
            if (message >= WIN_MSG_CHAR + 33 && message <= WIN_MSG_CHAR + 255) {
                TypeAhead(w, message - WIN_MSG_CHAR);
                return 1;
            }
            // Backspace shortens the typed text; with none typed it goes one level up.
            if (message == WIN_MSG_CHAR + 8) {
                if (g_b.typed.empty()) Back(w);
                else TypeAhead(w, 8);
                return 1;
            }
            return 0;
    }
}

// ---- The form line -------------------------------------------------------------------------------

WindowRecord* g_window = nullptr;  // the selector window the form belongs to

enum FormRole : std::int32_t { kPathField = 1, kBackTree, kDownTree, kTypeField, kKindChoice, kSourceBox };
constexpr const char* kKindNames[] = {"Symbols", "Variables", "Functions", "Modules"};
constexpr std::uint32_t kKindModes[] = {kSymbols, kVariables, kFunctions, kModules};
constexpr std::uint32_t kKindBits = kSymbols | kVariables | kFunctions | kModules;

std::string PathText() {
    std::string text = "\\\\";
    for (std::size_t i = 0; i < g_b.levels.size(); ++i) text += (i ? "\\" : "") + g_b.levels[i];
    return text;
}

int CopyText(char* buffer, const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), WIN_FORM_TEXT_MAX);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// A change of the form: the matches again, from the top, the whole window drawn again.
void Changed(WindowRecord* w) {
    g_b.typed.clear();
    Recompute();
    w->scrollLine = 0;
    w->changeFlags |= WIN_CH_REDRAW;
}

int FormProc(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || w != g_window) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    if (!buffer) return f->parameter == kSourceBox && (g_b.mode & kSource) ? 1 : 0;
    if (*state != 1) {
        *state = 0;   // editable: the plain state greys a GUI control
        switch (f->parameter) {
            case kPathField: return CopyText(buffer, PathText());
            case kTypeField: return CopyText(buffer, g_b.typeFilter);
            case kKindChoice:
                for (std::size_t i = 0; i < std::size(kKindModes); ++i)
                    if (g_b.mode & kKindModes[i]) return CopyText(buffer, kKindNames[i]);
                return CopyText(buffer, kKindNames[0]);
            default: return CopyText(buffer, static_cast<const char*>(f->text));
        }
    }
    switch (f->parameter) {
        case kPathField: {
            // A pattern that does not parse leaves the levels as they were.
            std::vector<std::string> levels;
            const std::string text = buffer;
            if (!CBF_RunCatching([&] { levels = Levels(text, g_b.mode, 0); })) {
                CBF_ShowErrorMessage(CBF_LastRaisedKey());
                return 0;
            }
            g_b.levels = levels;
            Changed(w);
            break;
        }
        case kBackTree: Back(w); break;
        case kDownTree:
            if (g_b.levels.size() < static_cast<std::size_t>(SYM_PATTERN_LEVELS)) g_b.levels.push_back("*");
            Changed(w);
            break;
        case kTypeField:
            g_b.typeFilter = buffer;
            while (!g_b.typeFilter.empty() && g_b.typeFilter.back() == ' ') g_b.typeFilter.pop_back();
            Changed(w);
            break;
        case kKindChoice:
            for (std::size_t i = 0; i < std::size(kKindModes); ++i)
                if (std::strcmp(buffer, kKindNames[i]) == 0) g_b.mode = (g_b.mode & ~kKindBits) | kKindModes[i];
            Changed(w);
            break;
        case kSourceBox:
            g_b.mode ^= kSource;
            Changed(w);
            break;
        default: break;
    }
    return 0;
}

constexpr FormField FormItem(int column, int right, std::intptr_t kind, FormRole role, std::uint32_t value, const char* text) {
    return FormField{1, static_cast<std::int16_t>(right), static_cast<std::int16_t>(right < 0 ? -1 : 0),
                     static_cast<std::int16_t>(column), 0, kind, FormProc, role, value, text, nullptr, nullptr, nullptr};
}

constexpr std::intptr_t kEdit = 16, kButton = 14, kLabel = 0, kList = 20, kCheck = 12;
const FormField kForm[] = {
    FormItem(0, 21, kEdit, kPathField, 4095, ""),
    FormItem(23, -1, kButton, kBackTree, 0, "[:BACKTREE]"),
    FormItem(27, -1, kButton, kDownTree, 0, "[:DOWNTREE]"),
    FormItem(31, -1, kLabel, FormRole{}, 0, "Type:"),
    FormItem(37, 52, kEdit, kTypeField, 255, ""),
    FormItem(54, 65, kList, kKindChoice, 64, "Symbols,Variables,Functions,Modules"),
    FormItem(67, -1, kCheck, kSourceBox, 0, "Source"),
    FormField{},
};

void OpenWindow() {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE | WIN_CF_TYPED_CHARS, kPathColumns + 1, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) {
        g_b.matches.clear();
        return;
    }
    w->title = "sYmbol.Browse";
    w->checkProc = Check;
    w->redraw = Redraw;
    w->windowProc = WindowProc;
    w->contentWidth = 2 * (SYM_Settings().nameWidth + 1) + 20;
    w->contentHeight = static_cast<int>(g_b.matches.size());
    w->requestedHeight = 20;
    g_window = w;
    if (!(g_b.mode & kPlain)) WIN_AttachHeaderForm(w, kForm, 0);
    WIN_ShowNewWindow();
}

// ---- Commands -----------------------------------------------------------------------------------

int ClickOption(CommandValue) {
    g_b.command.clear();
    if (EMU_ParseArg(PAR_BIT_STRING | PAR_BIT_EMPTY) == PAR_BIT_STRING)
        g_b.command = std::string(CBF_Result().value.s).substr(0, kTemplateMax);
    return 1;
}
int DeleteOption(CommandValue) {
    g_b.closeAfter = true;
    return 1;
}
const CommandEntry kBrowseOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "C", "CLICK", "  Click  ", 0, ClickOption, nullptr},
    {CMD_KEYWORD, "D", "DELETE", " Delete  ", 0, DeleteOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::uint32_t g_kinds = 0;  // ForEach: 1 variables, 2 functions, 4 static variables, 8 global items
int g_subObjects = 0;       // ForEach: SYM_SUBOBJECT_* bits
SymSubObjectLister g_lister = nullptr;
int KindOption(CommandValue bit) {
    g_kinds |= static_cast<std::uint32_t>(bit);
    return 1;
}
int SubObjectOption(CommandValue bit) {
    g_subObjects |= static_cast<int>(bit);
    return 1;
}
const CommandEntry kForEachOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "V", "VAR", "   Var   ", 1, KindOption, nullptr},
    {CMD_KEYWORD, "SV", "STATICVAR", "StaticVar", 4, KindOption, nullptr},
    {CMD_KEYWORD, "F", "FUNCTION", "Function ", 2, KindOption, nullptr},
    {CMD_KEYWORD, "G", "GLOBAL", " Global  ", 8, KindOption, nullptr},
    {CMD_KEYWORD, "M", "MEMBERS", " Members ", SYM_SUBOBJECT_MEMBERS, SubObjectOption, nullptr},
    {CMD_KEYWORD, "P", "POINTERS", "Pointers ", SYM_SUBOBJECT_POINTERS, SubObjectOption, nullptr},
    {CMD_KEYWORD, "A", "ARRAYS", " Arrays  ", SYM_SUBOBJECT_ARRAYS, SubObjectOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The pattern and, when one is given, the type filter: the rest of the argument up to a '/'.
void ReadPattern(std::string* pattern, std::string* type, int* column) {
    while (*CBF_Cursor() == ' ') CBF_SetCursor(CBF_Cursor() + 1);
    *column = CBF_CursorColumn();
    std::string text;
    for (const char* p = CBF_Cursor(); *p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '/'; ++p) text += *p;
    CBF_SetCursor(CBF_Cursor() + text.size());
    if (text.size() >= 2 && text.front() == '`' && text.back() == '`' && text.find('\\') == std::string::npos)
        text = text.substr(1, text.size() - 2);
    *pattern = text;
    std::string rest;
    while (*CBF_Cursor() == ' ') CBF_SetCursor(CBF_Cursor() + 1);
    for (const char* p = CBF_Cursor(); *p && *p != '\n' && *p != '/'; ++p) rest += *p;
    CBF_SetCursor(CBF_Cursor() + rest.size());
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    *type = pattern->empty() ? "" : rest;
}

int BrowseCommand(CommandValue mode) {
    // The window shown draws from the browser until a new one is complete: a command that is
    // refused, or only checked, leaves it as it was.
    struct Keep {
        Browser shown;
        bool taken = false;
        ~Keep() {
            if (!taken) g_b = std::move(shown);
        }
    } keep{std::move(g_b)};
    g_b = Browser{};
    g_b.mode = static_cast<std::uint32_t>(mode);
    std::string pattern;
    int column = 0;
    CBF_PushArgument(kNamePrompt);
    ReadPattern(&pattern, &g_b.typeFilter, &column);
    CBF_ReadSlashOptions(kBrowseOptions);
    CBF_EndOfArguments();
    g_b.levels = Levels(pattern, g_b.mode, column);
    if (!CBF_ExecuteMode()) return 1;
    g_b.all = (g_b.mode & kPlain) && pattern.empty() && g_b.typeFilter.empty();
    Recompute();
    if ((g_b.mode & kPlain) && !g_b.all && g_b.matches.empty()) CBF_RaiseError("##sym_notfnd");
    keep.taken = true;
    OpenWindow();
    return 1;
}

bool KindAllowed(const SymbolItem* item) {
    if (!g_kinds) return true;
    const bool global = (g_kinds & 8) == 0 || (item->itemClass & SYM_CLASS_GLOBAL);
    if (item->kind == SYM_KIND_VARIABLE)
        return (g_kinds & 5) && global && (!(g_kinds & 4) || (g_kinds & 1) || (item->itemClass & SYM_CLASS_STATIC));
    if (item->kind == SYM_KIND_FUNCTION) return (g_kinds & 2) && global;
    return false;
}

// The commands of one match: the template with the symbol, or with each of its sub-objects.
std::vector<std::string> Commands(const std::string& templ, const SymbolItem* item) {
    if (!g_subObjects) return {Expand(templ, item)};
    std::vector<std::string> parts;
    if (g_lister) g_lister(item, TakesPath(templ) ? ScopePath(item) : Quoted(item), g_subObjects, &parts);
    for (std::string& p : parts) p = ExpandText(templ, p);
    return parts;
}

int ForEachCommand(CommandValue) {
    g_kinds = 0;
    g_subObjects = 0;
    std::string templ = "b.s `*`";
    if (EMU_ParseArg(PAR_BIT_STRING | PAR_BIT_EMPTY) == PAR_BIT_STRING) templ = CBF_Result().value.s;
    std::string pattern, type;
    int column = 0;
    CBF_PushArgument(kNamePrompt);
    ReadPattern(&pattern, &type, &column);
    CBF_ReadSlashOptions(kForEachOptions);
    CBF_EndOfArguments();
    if (pattern.empty() || !CBF_ExecuteMode()) return 1;
    const std::vector<SymbolItem*> matches = Find(Levels(pattern, kForEach | kSymbols, column), kForEach | kSymbols, type);
    g_lastMatches = static_cast<int>(matches.size());
    if (matches.empty() && !templ.empty()) CBF_RaiseError("##sym_notfnd");
    if (templ.empty()) return 1;
    for (const SymbolItem* item : matches) {
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            CBF_StopQuietly();
        }
        if (!KindAllowed(item)) continue;
        for (const std::string& command : Commands(templ, item)) CBF_ExecuteCommand(command.c_str());
    }
    return 1;
}

}  // namespace

CommandEntry SYM_BrowseTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "Y", "SYMBOL", " sYmbol  ", kSymbols, BrowseCommand, "emu:y.b."},
    {CMD_SUBCOMMAND, "F", "FUNCTION", "Function ", kFunctions, BrowseCommand, "emu:y.b.f"},
    {CMD_SUBCOMMAND, "V", "VAR", "   Var   ", kVariables, BrowseCommand, "emu:y.b.v"},
    {CMD_SUBCOMMAND, "M", "MODULE", " Module  ", kModules, BrowseCommand, "emu:y.b.m"},
    {CMD_SUBCOMMAND, "SF", "SFUNCTION", "SFunction", kSource | kFunctions, BrowseCommand, "emu:y.b.sf"},
    {CMD_SUBCOMMAND, "SM", "SMODULE", " SModule ", kSource | kModules, BrowseCommand, "emu:y.b.sm"},
    {CMD_SUBCOMMAND, "S", "SOURCE", " Source  ", kSources | kSource | kFunctions, BrowseCommand, "emu:y.b.s"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SYM_BrowseGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_BrowseTable)); }
int SYM_NameCommand(CommandValue) { return BrowseCommand(kPlain); }
int SYM_ForEachCommand(CommandValue value) { return ForEachCommand(value); }
void SYM_SetSubObjectLister(SymSubObjectLister lister) { g_lister = lister; }

int SYM_BrowseWildcard(const char* text, int column) {
    const std::size_t n = std::strlen(text);
    if (!n || text[n - 1] != '*' || CBF_ExecuteMode() == 2) return SYM_BROWSE_NOT_TAKEN;
    if (!CBF_ExecuteMode()) return 1;
    std::string line = CBF_LineStart();
    if (const std::size_t nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
    g_b = Browser{};
    g_b.mode = kSymbols;
    std::string pattern = text;
    if (pattern.size() >= 2 && pattern.front() == '`' && pattern.back() == '`') pattern = pattern.substr(1, pattern.size() - 2);
    g_b.levels = Levels(pattern, g_b.mode, column);
    // The prompt the interpreter put in front of the line does not go back into it.
    const std::size_t prompt = line.find("::");
    const std::size_t blank = line.find(' ');
    const std::size_t cut = prompt != std::string::npos && (blank == std::string::npos || prompt < blank) ? prompt + 2 : 0;
    g_b.callerLine = line.substr(cut);
    g_b.callerColumn = column - static_cast<int>(cut);
    g_b.callerLength = n;
    Recompute();
    OpenWindow();
    return 2;
}

void SYM_BrowseForName(const char* filter, void (*take)(const char* name)) {
    g_b = Browser{};
    g_b.mode = kSymbols;
    g_b.levels = Levels(filter, g_b.mode, 0);
    g_b.take = take;
    Recompute();
    OpenWindow();
}

int SYM_BrowseAmbiguous(const char* name) {
    if (CBF_ExecuteMode() != 1) return SYM_BROWSE_NOT_TAKEN;
    g_b = Browser{};
    g_b.mode = kSymbols;
    SymPatternPath p;
    if (SYM_SplitPatternPath(name, &p) < 0) return SYM_BROWSE_NOT_TAKEN;
    for (int i = 0; i < p.count; ++i) g_b.levels.push_back(p.level[i].empty() ? "*" : p.level[i]);
    Recompute();
    OpenWindow();
    return SYM_BROWSE_TAKEN;
}

void SYM_FnMatches(void* result, void* const*) {
    const std::int64_t n = g_lastMatches;
    std::memcpy(result, &n, sizeof n);
}
