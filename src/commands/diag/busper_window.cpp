// BUSPER: the BUS register window over the compiled "diag.per", and BUSPERP, its editor. Every
// change the window makes is a BUSSET command, so that it shows in the history and the log.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands/diag/bus.h"
#include "commands/diag/busper.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/files/file.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr const char* kFileName = "diag.per";
constexpr std::uint32_t kPlain = WIN_PLAIN_TEXT;
constexpr std::uint32_t kCaptionAttribute = 0x0300;
constexpr std::uint32_t kButtonAttribute = 0x0500;
constexpr int kChoiceEntries = 64, kChoiceTextMax = 49;

// The edit kinds of the current item.
enum EditKind { kValue = 0, kBitField = 1, kIn = 2, kHexMask = 3, kTree = 4, kCaption = 5, kButton = 6, kNone = -1 };

struct View {
    std::shared_ptr<const BusWindowDefinition> def;
    std::vector<BusPerItem> main;   // the window's copy: trees open and close in it
    int lines = 0;
};
std::map<const WindowRecord*, View> g_views;

struct Current {
    const View* view = nullptr;
    int mainIndex = -1;                  // the tree node or group header
    const BusPerItem* item = nullptr;    // the register item
    EditKind kind = kNone;
    BusAddress group;                    // the group's resolved start
    bool bigEndian = false, readOnly = false;
    std::uint32_t fieldValue = 0;
} g_current;

int RegisterBytes(int size) {
    static const int kBytes[] = {1, 2, 4, 3};
    return kBytes[size];
}

std::string Hex(std::uint32_t v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", v);
    return std::string(b + 8 - digits);
}

// The group's start and kind as they are read: a range without prefix stands on its BASE.
BusAddress Resolve(const BusWindowDefinition& d, const BusPerGroup& grp) {
    if (grp.base < 0) return BusAddress{grp.start, grp.kind};
    const BusPerBase& b = d.bases[static_cast<std::size_t>(grp.base)];
    return BusAddress{b.address + grp.start, b.kind};
}

std::uint32_t RegisterAt(const std::vector<std::uint8_t>& bytes, std::uint32_t offset, int size, bool bigEndian) {
    std::uint8_t r[4] = {};
    const int n = std::min(RegisterBytes(size), static_cast<int>(sizeof r));
    for (int i = 0; i < n; ++i)
        if (offset + static_cast<std::uint32_t>(i) < bytes.size()) r[i] = bytes[offset + static_cast<std::uint32_t>(i)];
    return BUSWIN_RegisterValue(r, n, bigEndian);
}

void PutAt(int column, int line, const std::string& text, std::uint32_t attribute) {
    WIN_SetPosition(column, line);
    WIN_SetAttribute(attribute);
    WIN_PutString(text.c_str());
}

std::uint32_t FieldValue(const BusPerBitField& f, std::uint32_t reg) { return (reg >> f.low) & f.mask; }

std::string FieldText(const BusPerBitField& f, std::uint32_t v) {
    if (v < f.slots.size() && f.slots[v].find_first_not_of(' ') != std::string::npos)
        return f.slots[v] + std::string(static_cast<std::size_t>(f.fill), ' ');
    char b[12];
    std::snprintf(b, sizeof b, "%X", v);
    std::string hex = b;
    if (std::isalpha(static_cast<unsigned char>(hex[0]))) hex = "0" + hex;
    return static_cast<int>(hex.size()) > f.choiceWidth + f.fill ? "?" : hex;
}

void DrawRegister(const BusWindowDefinition& d, const BusPerGroup& grp, const BusPerItem& header, const BusPerItem& it,
                  const std::vector<std::uint8_t>& bytes) {
    const int column = header.column + it.column, line = header.top + it.top;
    const bool be = grp.order == 2;
    const std::uint32_t offset = it.parameter & 0xFFFF;
    switch (it.role) {
        case BusPerRole::Value: {
            const int digits = RegisterBytes(it.size) * 2;
            // A value column holds a blank, then the digits.
            const std::string text = it.hide || grp.writeOnly ? std::string(static_cast<std::size_t>(digits), 'X')
                                                              : Hex(RegisterAt(bytes, offset, it.size, be), digits);
            const int lead = it.right - it.column + 1 - digits;
            PutAt(column + std::max(0, lead), line, text, kPlain);
            break;
        }
        case BusPerRole::BitField: {
            const BusPerBitField& f = d.fields[static_cast<std::size_t>(it.index)];
            PutAt(column, line, FieldText(f, FieldValue(f, RegisterAt(bytes, offset, it.size, be))), kPlain);
            break;
        }
        case BusPerRole::HexMask: {
            const BusPerHexMask& m = d.masks[static_cast<std::size_t>(it.index)];
            const int bits = m.high - m.low + 1;
            const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            const std::uint32_t v = m.addend + ((RegisterAt(bytes, offset, it.size, be) >> m.low) & mask) * m.multiplier;
            PutAt(column, line, Hex(v, RegisterBytes(it.size) * 2), kPlain);
            break;
        }
        case BusPerRole::In:
        case BusPerRole::Button: PutAt(column, line, it.text, kButtonAttribute); break;
        default: PutAt(column, line, it.text, kPlain); break;
    }
}

void DrawGroup(const BusWindowDefinition& d, const BusPerItem& header) {
    const BusPerGroup& grp = d.groups[static_cast<std::size_t>(header.index)];
    std::vector<std::uint8_t> bytes(grp.length);
    // A write-only group is never read: its kind is made one that reaches no bus.
    BusAddress a = Resolve(d, grp);
    if (grp.writeOnly) a.kind = 0;
    DIAG_ReadBus(a, bytes.data(), static_cast<int>(grp.length), static_cast<int>(grp.width));
    for (int i = grp.firstRegister; i < grp.registerEnd; ++i)
        DrawRegister(d, grp, header, d.registers[static_cast<std::size_t>(i)], bytes);
}

int Redraw(WindowRecord* w) {
    auto found = g_views.find(w);
    if (found == g_views.end()) return 0;
    View& v = found->second;
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kPlain);
    WIN_ClearArea();
    if (!v.def) return 1;
    for (const BusPerItem& it : v.main) {
        if (it.mask & BUSPER_HIDDEN) continue;
        switch (it.role) {
            case BusPerRole::Header: DrawGroup(*v.def, it); break;
            case BusPerRole::GroupCaption:
                PutAt(it.column, it.top, it.text, kCaptionAttribute);
                WIN_FillToEndOfLine(WIN_BlankCell());
                break;
            case BusPerRole::Tree:
                PutAt(it.column, it.top, it.closed ? "[+] " : "[-] ", kPlain);
                PutAt(it.column + 4, it.top, it.text, kCaptionAttribute);
                break;
            default: break;
        }
    }
    return 1;
}

// ---- Trees --------------------------------------------------------------------------------------

// Shows or hides a node's subtree; nested closed nodes keep theirs hidden. The later entries move
// by the lines that appeared or went.
void Toggle(WindowRecord* w, View& v, std::size_t node) {
    BusPerItem& n = v.main[node];
    const bool closing = !n.closed;
    const std::size_t end = node + 1 + static_cast<std::size_t>(n.subtree);
    int lastLine = n.bottom;
    for (std::size_t i = node + 1; i < end; ++i) {
        BusPerItem& it = v.main[i];
        if (closing) {
            if (!(it.mask & BUSPER_HIDDEN)) lastLine = std::max<int>(lastLine, it.bottom);
            it.mask |= BUSPER_HIDDEN;
            continue;
        }
        it.mask = static_cast<std::uint16_t>(it.mask & ~BUSPER_HIDDEN);
        lastLine = std::max<int>(lastLine, it.bottom);
        if (it.role == BusPerRole::Tree && it.closed) {
            const std::size_t skip = static_cast<std::size_t>(it.subtree);
            i += skip;
        }
    }
    // Lines of a node's subtree: from below the node to the last line its shown entries reach.
    int lines = lastLine - n.bottom;
    if (lines < 0) lines = 0;
    const int delta = closing ? -lines : lines;
    for (std::size_t i = end; i < v.main.size(); ++i) {
        v.main[i].top = static_cast<std::int16_t>(v.main[i].top + delta);
        v.main[i].bottom = static_cast<std::int16_t>(v.main[i].bottom + delta);
    }
    n.closed = closing;
    v.lines += delta;
    w->contentHeight = v.lines;
    w->changeFlags |= WIN_CH_REDRAW;
}

// "Hide all" closes the outermost open nodes; "Show all" opens closed nodes until none is left.
void ToggleAll(WindowRecord* w, View& v, bool show) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < v.main.size(); ++i) {
            const BusPerItem& it = v.main[i];
            if (it.role != BusPerRole::Tree || (it.mask & BUSPER_HIDDEN)) continue;
            if (show) {
                if (it.closed) {
                    Toggle(w, v, i);
                    again = true;
                }
                continue;
            }
            if (!it.closed) Toggle(w, v, i);
            i += static_cast<std::size_t>(it.subtree);
        }
    }
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The node of that name (exactly, else one whose upper-cased name holds it), opened; its line, or
// 0 when none matches.
int FindNode(WindowRecord* w, View& v, const std::string& name) {
    const std::string wanted = Upper(name);
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < v.main.size(); ++i) {
            const BusPerItem& it = v.main[i];
            if (it.role != BusPerRole::Tree) continue;
            if (pass == 0 ? it.text != name : Upper(it.text).find(wanted) == std::string::npos) continue;
            // Its parents first, so that the node itself is shown.
            for (std::size_t p = 0; p < i; ++p) {
                const BusPerItem& parent = v.main[p];
                if (parent.role == BusPerRole::Tree && parent.closed && p + static_cast<std::size_t>(parent.subtree) >= i) Toggle(w, v, p);
            }
            if (v.main[i].closed) Toggle(w, v, i);
            return v.main[i].top;
        }
    return 0;
}

// ---- Selection and actions ----------------------------------------------------------------------

void TakeDefinition(WindowRecord* w, View& v) {
    v.def = BUSWIN_Current();
    v.main = v.def ? v.def->main : std::vector<BusPerItem>{};
    v.lines = v.def ? v.def->visibleLines : 0;
    w->contentHeight = v.lines;
    w->contentWidth = v.def ? v.def->width : 0;
    w->changeFlags |= WIN_CH_REDRAW;
    if (g_current.view == &v) g_current = Current{};
}

int Check(WindowRecord* w) {
    auto found = g_views.find(w);
    if (found != g_views.end() && found->second.def != BUSWIN_Current()) TakeDefinition(w, found->second);
    return 0;
}

bool Inside(const BusPerItem& it, int column, int line, int originColumn, int originLine) {
    const int top = originLine + it.top, bottom = originLine + it.bottom;
    const int left = originColumn + it.column;
    return line >= top && line <= bottom && column >= left && (it.right < 0 || column <= originColumn + it.right);
}

EditKind KindOf(const BusPerItem& it) {
    switch (it.role) {
        case BusPerRole::Value: return kValue;
        case BusPerRole::BitField: return kBitField;
        case BusPerRole::In: return kIn;
        case BusPerRole::HexMask: return kHexMask;
        case BusPerRole::Button: return kButton;
        default: return kNone;
    }
}

// Makes the item at a content position current.
void Select(View& v, int column, int line) {
    g_current = Current{};
    g_current.view = &v;
    if (!v.def) return;
    for (std::size_t i = 0; i < v.main.size(); ++i) {
        const BusPerItem& m = v.main[i];
        if (m.mask & BUSPER_HIDDEN) continue;
        if (m.role == BusPerRole::Tree && Inside(m, column, line, 0, 0)) {
            g_current.mainIndex = static_cast<int>(i);
            g_current.kind = kTree;
            return;
        }
        if (m.role == BusPerRole::GroupCaption && Inside(m, column, line, 0, 0)) {
            g_current.kind = kCaption;
            return;
        }
        if (m.role != BusPerRole::Header || line < m.top || line > m.bottom) continue;
        const BusPerGroup& grp = v.def->groups[static_cast<std::size_t>(m.index)];
        for (int r = grp.firstRegister; r < grp.registerEnd; ++r) {
            const BusPerItem& it = v.def->registers[static_cast<std::size_t>(r)];
            if (!Inside(it, column, line, m.column, m.top)) continue;
            g_current.mainIndex = static_cast<int>(i);
            g_current.item = &it;
            g_current.kind = KindOf(it);
            g_current.group = Resolve(*v.def, grp);
            g_current.bigEndian = grp.order == 2;
            g_current.readOnly = grp.readOnly;
            if (it.role == BusPerRole::BitField) {
                // The field's value as last drawn, for the choice menu's mark.
                std::vector<std::uint8_t> bytes(grp.length);
                BusAddress a = g_current.group;
                if (grp.writeOnly) a.kind = 0;
                DIAG_ReadBus(a, bytes.data(), static_cast<int>(grp.length), static_cast<int>(grp.width));
                const BusPerBitField& f = v.def->fields[static_cast<std::size_t>(it.index)];
                g_current.fieldValue = FieldValue(f, RegisterAt(bytes, it.parameter & 0xFFFF, it.size, g_current.bigEndian));
            }
            return;
        }
        return;
    }
}

std::uint32_t CurrentAddress() { return g_current.group.address + (g_current.item->parameter & 0xFFFF); }

std::string AddressText() {
    char text[16];
    BUS_FormatAddress(BusAddress{CurrentAddress(), g_current.group.kind}, text);
    return text;
}

void RunField(std::uint32_t v, bool increment) {
    if (!g_current.item || g_current.kind != kBitField || g_current.readOnly) return;
    const BusPerItem& it = *g_current.item;
    const int low = static_cast<int>(it.parameter >> 16 & 0x7F), high = static_cast<int>(it.parameter >> 24 & 0x7F);
    const std::string command = BUSWIN_FieldCommand(g_current.group.kind, CurrentAddress(), RegisterBytes(it.size),
                                                    g_current.bigEndian, low, high, v, increment);
    WIN_RunWindowCommand(command.c_str());
}

void EditValue() {
    if (g_current.readOnly || !g_current.item) return;
    static const char* const kPrefixes[] = {"", "%WORD ", "%LONG ", "%TBYTE "};
    const std::string line = "BUSSET " + AddressText() + " " + kPrefixes[g_current.item->size] +
                             (g_current.bigEndian ? "%BE " : "");
    CBF_SetCommandLine(line.c_str(), static_cast<int>(line.size()));
}

void Act(WindowRecord* w, View& v, bool second) {
    switch (g_current.kind) {
        case kValue:
            if (!second) EditValue();
            break;
        case kBitField:
            if (!second) RunField(1, true);
            break;
        case kIn: WIN_RunWindowCommand(("D.I " + AddressText()).c_str()); break;
        case kTree: Toggle(w, v, static_cast<std::size_t>(g_current.mainIndex)); break;
        case kButton: WIN_RunWindowCommand(g_current.item->command.c_str()); break;
        default: break;
    }
}

// ---- Local menus --------------------------------------------------------------------------------

int MenuFold(CommandValue show) {
    auto found = g_views.find(WIN_CurrentWindow());
    if (found != g_views.end()) ToggleAll(WIN_CurrentWindow(), found->second, show != 0);
    return 1;
}
int MenuChoice(CommandValue slot) {
    RunField(static_cast<std::uint32_t>(slot), false);
    return 1;
}
const CommandEntry kTreeMenu[] = {
    {CMD_SOFTKEY, "", "", "Hide all ", 0, MenuFold, "Hide all"},
    {CMD_SOFTKEY, "", "", "Show all ", 1, MenuFold, "Show all"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
struct ChoiceMenu {
    std::string texts[kChoiceEntries], keys[kChoiceEntries];
    CommandEntry entries[kChoiceEntries + 1] = {};
} g_choices;

const CommandEntry* ChoiceMenuFor(const View& v) {
    const BusPerBitField& f = v.def->fields[static_cast<std::size_t>(g_current.item->index)];
    int n = 0;
    for (std::size_t slot = 0; slot < f.slots.size() && n < kChoiceEntries; ++slot) {
        const std::string& s = f.slots[slot];
        const std::size_t used = s.find_last_not_of(' ');
        if (used == std::string::npos) continue;
        std::string text;
        for (std::size_t k = 0; k <= used; ++k) {
            if (s[k] == '&' || (s[k] == '[' && k == 0)) text += s[k];
            text += s[k];
        }
        g_choices.texts[n] = text.substr(0, kChoiceTextMax);
        std::uint32_t flags = CMD_SOFTKEY;
        if (slot == g_current.fieldValue) flags |= WIN_MENU_ENTRY_CHECKED;
        if (g_current.readOnly) flags |= CMD_LOCKED;
        // Character mode shows the softkey text: nine characters.
        g_choices.keys[n] = g_choices.texts[n].substr(0, 9);
        g_choices.keys[n].resize(9, ' ');
        g_choices.entries[n] = CommandEntry{flags, "", "", g_choices.keys[n].c_str(), static_cast<CommandValue>(slot),
                                            MenuChoice, g_choices.texts[n].c_str()};
        ++n;
    }
    g_choices.entries[n] = CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    return n ? g_choices.entries : nullptr;
}

void ItemInformation(WindowRecord*) {
    if (!g_current.item) return;
    std::string text = AddressText() + "  ";
    const BusPerItem& it = *g_current.item;
    if (it.role == BusPerRole::BitField)
        text += std::to_string(it.parameter >> 16 & 0x7F) + "--" + std::to_string(it.parameter >> 24 & 0x7F) + "  ";
    text += it.comment;
    WIN_PutString(text.c_str());
}

// Messages: 1 the local menu, 2 the cursor moves onto the window, 4 activation, 102 the second
// activation (buttons, IN and trees only; the window is deselected afterwards).
int WindowProc(WindowRecord* w, int message) {
    auto found = g_views.find(w);
    if (found == g_views.end()) return 0;
    View& v = found->second;
    switch (message) {
        case WIN_MSG_CONTEXT:
            w->localMenu = nullptr;
            if (g_current.view != &v) return 0;
            if (g_current.kind == kTree) w->localMenu = kTreeMenu;
            else if (g_current.kind == kBitField) w->localMenu = ChoiceMenuFor(v);
            return 0;
        case WIN_MSG_PRESS:
            Select(v, w->cursorColumn + w->scrollColumn, w->cursorLine + w->scrollLine);
            if (g_current.kind == kNone) return 0;
            WIN_ActivateWindow(w);
            return 1;
        case WIN_MSG_DOUBLE:
        case WIN_MSG_RELEASED:
            if (g_current.view != &v) return 0;
            Act(w, v, message == WIN_MSG_RELEASED);
            if (message == WIN_MSG_RELEASED) g_current.kind = kNone;
            return 1;
        default: return 0;
    }
}

void Destroyed(WindowRecord* w) {
    auto found = g_views.find(w);
    if (found == g_views.end()) return;
    if (g_current.view == &found->second) g_current = Current{};
    g_views.erase(found);
}

// The editor's compile takes effect at once: open windows take it over at their next check. Its
// line check runs on the line being typed and on each line Enter ends.
const EditorDescriptor kEditor{.name = "PER", .fileKind = 0x50D, .compile = BUSWIN_Compile,
                               .checkTyped = BUSWIN_CheckLine, .checkFinished = BUSWIN_CheckLine};

bool Load() {
    if (BUSWIN_Current()) return true;
    static std::string text;
    if (!EDIT_ReadSource(kFileName, true, false, &text)) {
        const char* key = FILE_LastErrorKey();
        CBF_RaiseError(key && *key ? key : "#FILE_ERRPHYSICAL");
    }
    return EDIT_CompileSource(2, kFileName, &kEditor, BUSWIN_Compile, [](char*) { return text; }, 0, nullptr) != 4;
}

}  // namespace

std::uint32_t BUSWIN_RegisterValue(const std::uint8_t* bytes, int count, bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v |= static_cast<std::uint32_t>(bytes[bigEndian ? count - 1 - i : i]) << (8 * i);
    return v;
}

std::string BUSWIN_HexForm(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, v < 10 ? "0x%X" : v < 256 ? "0x%02X" : "0x%X", v);
    return b;
}

std::string BUSWIN_FieldCommand(std::uint32_t kind, std::uint32_t address, int registerBytes, bool bigEndian, int low,
                                int high, std::uint32_t v, bool increment) {
    const std::string letters = std::string(BUS_KindName(kind)).substr(0, 2);
    const std::uint32_t mask = high >= 31 ? ~0u << low : ((2u << high) - 1) & (~0u << low);
    // The register from all its bytes, in the group's order: a byte register reads one.
    std::string reg;
    if (registerBytes == 1) {
        reg = "BUS_" + letters + "READ(" + BUSWIN_HexForm(address) + ")";
    } else {
        reg = "(";
        for (int i = 0; i < registerBytes; ++i) {
            const int shift = 8 * (bigEndian ? registerBytes - 1 - i : i);
            const std::string byte = "BUS_" + letters + "READ(" + BUSWIN_HexForm(address + static_cast<std::uint32_t>(i)) + ")";
            if (i) reg += "|";
            reg += shift ? "(" + byte + "<<" + std::to_string(shift) + ")" : byte;
        }
        reg += ")";
    }
    static const char* const kWidths[] = {"", "", "%W ", "%TB ", "%L "};
    std::string c = "BUSSET " + letters + ":" + BUSWIN_HexForm(address) + " ";
    if (registerBytes > 1) c += std::string(kWidths[registerBytes]) + (bigEndian ? "%BE " : "");
    c += "(" + reg + "&" + BUSWIN_HexForm(~mask) + ")|((";
    if (increment) c += reg + "+";
    c += BUSWIN_HexForm(v << low) + ")&" + BUSWIN_HexForm(mask) + ")";
    return c;
}

int DIAG_BusPer(CommandValue) {
    std::string name;
    if (!CBF_AtArgumentEnd()) {
        CBF_ReadStringArg();
        name = CBF_Result().value.s;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Load();
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) return 1;
    View& v = g_views[w];
    TakeDefinition(w, v);
    w->title = "BUSPER";
    w->redraw = Redraw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->infoPrinter = ItemInformation;
    w->destroyNotify = Destroyed;
    if (!name.empty()) w->scrollLine = FindNode(w, v, name);
    WIN_ShowNewWindow();
    return 1;
}

int DIAG_BusPerP(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    EDIT_OpenEditor(kFileName, &kEditor, 0);
    return 1;
}

void DIAG_ResetBusPer() {
    g_current = Current{};
    BUSWIN_ResetForTests();
}
