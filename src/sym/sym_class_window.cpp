// sYmbol.Class: the class hierarchy of a C++ class, its base classes (and with /Nested the members
// of class type) as a tree.
#include <algorithm>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_windows.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

constexpr char kVertical = 0x0A;
constexpr char kBranch = 0x0B, kLastBranch = 0x09, kHorizontal = 0x05;
// Once the list holds 200 classes it stops growing. Classes met later are still drawn, but their
// repeats are no longer recognised, and kMaxDepth then ends the descent.
constexpr std::size_t kRemembered = 200;
constexpr int kMaxDepth = 80;

// The type is kept by name, not by pointer, so a redraw after the symbols changed looks it up
// afresh.
struct ClassWindow {
    std::string name;
    bool nested = false;
} g_class;

bool IsClass(const HllType* t) { return t && (t->typeKind == HK_STRUCT || t->typeKind == HK_UNION); }

// A member's class, also through one pointer.
const HllType* MemberClass(const HllType* t) {
    // One level is followed: a Node* member yields Node, while a Node** member leads to another
    // pointer type and yields null.
    if (t && t->typeKind == HK_POINTER) t = static_cast<const HllType*>(t->kindData);
    return IsClass(t) ? t : nullptr;
}

std::string Name(const HllType* t) { return t->name ? std::string(t->name, t->nameLength) : std::string(); }

struct Child {
    const HllType* type;
    bool base;
};

std::vector<Child> Children(const HllType* t, bool nested) {
    std::vector<Child> out;
    // This has to come before the header, the member array and the count are read, so that
    // whatever the hook changes in the type is seen below.
    if ((t->typeFlags & 0x10) && SYM_Hooks().completeType) SYM_Hooks().completeType(const_cast<HllType*>(t));
    const HllClassHeader* h = SYM_ClassHeader(t);
    const auto* m = static_cast<const HllMember*>(t->kindData);
    // Bases fill the front of the member array. With baseCount 2 and count 5, entries 0 and 1 are
    // bases and 2 to 4 are members; without a header everything counts as a member.
    const std::uint32_t bases = h ? h->baseCount : 0;
    for (std::uint32_t i = 0; m && i < t->count; ++i) {
        if (i < bases) {
            if (m[i].type) out.push_back({m[i].type, true});
        } else if (nested && !(m[i].attributes & 0x08)) {
            if (const HllType* c = MemberClass(m[i].type)) out.push_back({c, false});
        }
    }
    return out;
}

void Lines(const HllType* t, const std::string& prefix, int depth, std::vector<const HllType*>& seen,
           std::vector<std::string>& out) {
    if (depth >= kMaxDepth) return;
    const std::vector<Child> children = Children(t, g_class.nested);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const bool last = i + 1 == children.size();
        const Child& c = children[i];
        // A member may lead back to its own class, as a Node* inside Node does, so a repeated one
        // gets " ..." and is not expanded. Bases are expanded wherever they occur.
        const bool again = !c.base && std::find(seen.begin(), seen.end(), c.type) != seen.end();
        out.push_back(prefix + (last ? kLastBranch : kBranch) + kHorizontal + kHorizontal + Name(c.type) + (again ? " ..." : ""));
        if (again) continue;
        if (seen.size() < kRemembered) seen.push_back(c.type);
        // Either prefix adds five columns, which keeps siblings aligned. A name in the first level
        // starts at column 3, and the branch of its children at column 5.
        Lines(c.type, prefix + (last ? std::string(5, ' ') : std::string(1, kVertical) + "    "), depth + 1, seen, out);
    }
}

std::vector<std::string> Text() {
    const HllType* t = SYM_FindTypeByName(g_class.name.c_str(), 0);
    if (!t) return {};
    std::vector<std::string> out{Name(t)};
    std::vector<const HllType*> seen{t};
    Lines(t, "", 0, seen, out);
    return out;
}

int Redraw(WindowRecord* w) {
    const std::vector<std::string> lines = Text();
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        if (line < static_cast<int>(lines.size())) {
            WIN_PutText(lines[static_cast<std::size_t>(line)]);
        }
        // Rows behind the last tree line are blanked too, which removes the rest of a longer tree
        // drawn before.
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = static_cast<int>(lines.size());
    return 1;
}

int NestedOption(CommandValue) {
    g_class.nested = true;
    return 1;
}
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "N", "NESTED", " Nested  ", 0, NestedOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kClassPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <class> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int ClassCommand(CommandValue) {
    const char* at = CBF_Cursor();
    char word[256] = {};
    CBF_ReadWordArg(255, kClassPrompt, word);
    std::string name = word;
    if (name == "struct" || name == "union") {
        char second[256] = {};
        CBF_ReadWordArg(255, kClassPrompt, second);
        name += std::string(" ") + second;
    }
    // The reset must precede the options, because NestedOption writes straight into this record.
    g_class = ClassWindow{};
    CBF_ReadSlashOptions(kOptions);
    CBF_EndOfArguments();
    if (!SYM_FindTypeByName(name.c_str(), 0)) {
        CBF_SetCursor(at);
        CBF_RaiseError(SYM_PendingErrorKey() ? SYM_PendingErrorKey() : "##sym_notfnd");
    }
    if (!CBF_ExecuteMode()) return 1;
    // Text() reads this name, so it must be set before the content height is computed below.
    g_class.name = name;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 0, 0, 0, 0);
    if (!w) return 1;
    w->title = "sYmbol.Class " + name;
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = Redraw;
    w->contentWidth = 60;
    w->contentHeight = static_cast<int>(Text().size());
    // A tree of one line asks for 3 rows, one of 100 lines for 25.
    w->requestedHeight = std::max(3, std::min(w->contentHeight, 25));
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

CommandEntry SYM_ClassCommands[] = {
    {CMD_SUBCOMMAND, "C", "CLASS", "  Class  ", 0, ClassCommand, "emu:y.c"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
