// The menu language's compiler: statements into a tree of MenuNode records.
#include <cctype>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/module.h"
#include "expr/expr.h"
#include "win/compile_entry.h"
#include "win/menu.h"

namespace {

// Turns the text of a menu program into a tree of MenuNode records in one pass.
// MENU_CompileProgram hands each line that is neither blank nor a comment to Statement, and both
// share the cursor Compiler::at, which the block readers move ahead so that the loop goes on
// behind the block. A stack of levels tells where the next node belongs; IF and ELSE blocks push a
// level with the parent of the one around it. Statements such as DEFAULT or ENABLE only set a flag
// for a later node. Errors raise at the current line, so no half-built program is returned.
constexpr int kMaxLevels = 29;

// The parent pointer aims into a vector, which is sound because nodes are added to the innermost
// list only: the list holding the parent cannot grow while the parent's block is open.
struct Level {
    MenuNode* parent = nullptr;   // null: the program's top level
    bool transparent = false;     // an IF or ELSE block: its nodes belong to the level around it
    std::string help;
};

struct Compiler {
    const std::vector<std::string>* lines = nullptr;
    std::size_t at = 0;
    MenuProgram program;
    std::vector<Level> levels;
    // Null right after a "(", so a second "(" without a node in between is refused. Adding to the
    // same list may move the node, and Add sets the pointer anew each time.
    MenuNode* last = nullptr;     // the node defined last at the current level
    bool nextDefault = false, nextTearoff = false, nextDisabled = false;
    bool skipElse = false;        // an IF block was taken: a following ELSE block is skipped

    int Line() const { return static_cast<int>(at); }
    // The column of a position inside the current line.
    int Column(const char* p) const { return static_cast<int>(p - (*lines)[at].c_str()); }
    [[noreturn]] void Fail(const char* key) const { EDIT_RaiseAtLine(key, Line()); }
    MenuNode* Parent() const { return levels.back().parent; }
    std::vector<MenuNode>& List() { return Parent() ? Parent()->children : program.top; }
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// A double-quoted string at p (a doubled quote stands for one); false when none starts there.
bool ReadString(const Compiler& c, const char*& p, std::string* out) {
    // The position moves past blanks even when no string follows, and out then keeps its content.
    // A text without a closing quote raises; "a""b" gives a"b.
    p = SkipBlanks(p);
    if (*p != '"') return false;
    out->clear();
    for (++p;; ++p) {
        if (!*p) c.Fail("##cbf_serror");
        if (*p == '"') {
            if (p[1] != '"') break;
            ++p;
        }
        *out += *p;
    }
    ++p;
    return true;
}

void NothingMore(const Compiler& c, const char* p) {
    if (*SkipBlanks(p)) c.Fail("##cbf_nomorearg");
}

// A Boolean expression evaluated now (IF, ENABLE).
bool Condition(const char* text, int line, int column) {
    struct Result {
        bool value = false;
    } r;
    // Line and column are passed on so that an error in the expression is reported at its place in
    // the menu source. The outcome is built into the tree and stays until the next compile.
    EDIT_RunStatement(
        text, line, column,
        [](void* p) {
            CBF_PushArgument(CBF_ValuePrompt);
            CBF_ReadArgument(PAR_BIT_BOOLEAN | CBF_ARG_OWNCONTEXT);
            static_cast<Result*>(p)->value = PAR_Result().value.u != 0;
            CBF_EndOfArguments();
        },
        &r);
    return r.value;
}

// The block behind the current line, between lines of `open` and `close` alone; returns its lines.
std::vector<std::string> ReadBlock(Compiler& c, char open, char close) {
    const std::vector<std::string>& lines = *c.lines;
    std::size_t i = c.at + 1;
    while (i < lines.size() && Blank(lines[i])) ++i;
    auto startsWith = [](const std::string& l, char ch) {
        const std::size_t k = l.find_first_not_of(" \t");
        return k != std::string::npos && l[k] == ch;
    };
    // The opening character must stand alone on the first line that is not blank. If it does not,
    // the error is placed on that line, or on the statement when only blank lines follow.
    if (i >= lines.size() || !startsWith(lines[i], open) || !Blank(lines[i].substr(lines[i].find(open) + 1))) {
        c.at = i < lines.size() ? i : c.at;
        c.Fail("#openmissing");
    }
    std::vector<std::string> block;
    // Only the first character of a line counts for the nesting. For the lines (, a, (, b, ), )
    // the result is a, (, b, ) and the cursor rests on the last one, so the caller's loop goes on
    // behind it.
    int depth = 1;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
        if (startsWith(lines[j], open)) ++depth;
        if (startsWith(lines[j], close) && --depth == 0) {
            c.at = j;
            return block;
        }
        block.push_back(lines[j]);
    }
    c.at = lines.empty() ? 0 : lines.size() - 1;
    c.Fail("#closemissing");
}

MenuCommand BlockCommand(const std::vector<std::string>& block) {
    MenuCommand m;
    m.kind = MenuCommand::Block;
    for (const std::string& l : block) {
        m.text += l;
        // Each line gets its own NUL, so the text has to be used with its size: the lines "a" and
        // "bc" make 5 bytes and a count of 2.
        m.text += '\0';
    }
    m.lines = static_cast<int>(block.size());
    return m;
}

std::string IconText(const std::vector<std::string>& block) {
    std::string icon;
    for (const std::string& l : block) icon += l + "\n";
    return icon;
}

MenuCommand LineCommand(const std::string& text) {
    MenuCommand m;
    m.kind = MenuCommand::Line;
    m.text = text;
    return m;
}

// Adds to the innermost list and uses up a pending ENABLE, whatever the kind of node. The returned
// reference is valid until the next node goes into the same list.
MenuNode& Add(Compiler& c, std::uint32_t kind, const std::string& label) {
    MenuNode n;
    n.kind = kind;
    n.label = label;
    n.helpTopic = c.levels.back().help;
    if (c.nextDisabled) n.kind |= MENU_FLAG_DISABLED;
    c.nextDisabled = false;
    std::vector<MenuNode>& list = c.List();
    list.push_back(std::move(n));
    c.last = &list.back();
    return list.back();
}

// The kind of the innermost real (not IF or ELSE) level: 0 at the top level.
std::uint32_t LevelKind(const Compiler& c) {
    const MenuNode* p = c.Parent();
    return p ? p->kind & 0x7F : 0;
}

// Popup kinds run from 4 to 7: the plain kind 4, plus 1 for default, plus 2 for tear-off.
bool InPopup(std::uint32_t k) { return k >= 4 && k <= 7; }

// Skips the "(" block behind line c.at (an IF or ELSE whose block is not compiled).
void SkipBlock(Compiler& c) { ReadBlock(c, '(', ')'); }

// Behind a skipped or taken IF block: the ELSE chain.
void HandleElse(Compiler& c, bool taken);

void OpenTransparent(Compiler& c) {
    ReadBlock(c, '(', ')');   // only to check the block's shape; the lines are compiled in place
}

// Compiles IF cond: a true block is part of the current level.
void CompileIf(Compiler& c, const char* condition) {
    const bool value = Condition(condition, c.Line(), c.Column(condition));
    if (value) {
        // The block's "(" line opens a level whose nodes go to the current parent.
        std::size_t i = c.at + 1;
        const std::vector<std::string>& lines = *c.lines;
        while (i < lines.size() && Blank(lines[i])) ++i;
        const std::size_t save = c.at;
        // Leaves the cursor on the closing line, which is why i was worked out before and is put
        // back after it.
        OpenTransparent(c);   // raises #openmissing / #closemissing like any block
        // The level is pushed below, and the main loop then steps past the "(" line, so Statement
        // never sees that line.
        c.at = i;             // continue at the "(" line, which pushes the level
        (void)save;
        // The top level counts as one, so this refuses a block once 29 are open, IF blocks
        // included.
        if (static_cast<int>(c.levels.size()) > kMaxLevels) c.Fail("##menu_nestov");
        // A copy, so a HELP inside the IF block ends with that block, while its nodes go to the
        // parent around it.
        Level l = c.levels.back();
        l.transparent = true;
        c.levels.push_back(l);
        return;
    }
    // The lines of a false block are not compiled at all, so neither their statements nor their
    // nested conditions are looked at.
    SkipBlock(c);
    HandleElse(c, false);
}

void HandleElse(Compiler& c, bool taken) {
    const std::vector<std::string>& lines = *c.lines;
    std::size_t i = c.at + 1;
    while (i < lines.size() && Blank(lines[i])) ++i;
    if (i >= lines.size()) return;
    const char* p = SkipBlanks(lines[i].c_str());
    std::string word;
    while (*p && *p != ' ' && *p != '\t') word += *p++;
    // Only blank lines may stand between the block and its ELSE. With anything else there, the
    // cursor stays where it is and normal compiling goes on.
    if (Upper(word) != "ELSE") return;
    // Set before CompileIf is called, because the column of the condition is measured from the
    // start of the line at the cursor.
    c.at = i;
    p = SkipBlanks(p);
    std::string rest = p;
    std::string next;
    const char* q = p;
    while (*q && *q != ' ' && *q != '\t') next += *q++;
    if (taken) {
        SkipBlock(c);
        // Once a block was taken, the rest of an ELSE IF chain is skipped block by block without
        // evaluating its conditions.
        if (Upper(next) == "IF") HandleElse(c, true);
        return;
    }
    if (Upper(next) == "IF") {
        CompileIf(c, SkipBlanks(q));
        return;
    }
    if (!rest.empty()) c.Fail("##cbf_nomorearg");
    // The ELSE block is compiled as part of the current level.
    std::size_t j = c.at + 1;
    while (j < lines.size() && Blank(lines[j])) ++j;
    OpenTransparent(c);
    c.at = j;
    Level l = c.levels.back();
    l.transparent = true;
    c.levels.push_back(l);
}

void Statement(Compiler& c, const std::string& line) {
    const char* p = SkipBlanks(line.c_str());
    std::string word;
    while (*p && *p != ' ' && *p != '\t') word += *p++;
    word = Upper(word);
    const std::uint32_t level = LevelKind(c);
    const bool top = c.Parent() == nullptr;
    std::string label;
    if (c.skipElse && word != "ELSE") c.skipElse = false;

    if (word == "(") {
        NothingMore(c, p);
        if (!c.last) c.Fail("##menu_nobegr");
        if (static_cast<int>(c.levels.size()) > kMaxLevels) c.Fail("##menu_nestov");
        Level l;
        // The block belongs to the node defined last, and it inherits the help topic in force
        // around it.
        l.parent = c.last;
        l.help = c.levels.back().help;
        c.levels.push_back(l);
        c.last = nullptr;
        return;
    }
    if (word == ")") {
        NothingMore(c, p);
        if (c.levels.size() <= 1) c.Fail("##menu_noendr");
        const bool transparent = c.levels.back().transparent;
        MenuNode* parent = c.levels.back().parent;
        c.levels.pop_back();
        // Behind an IF block the last node inside it stays the last one, so a "(" that follows can
        // give one body to whichever popup the IF or ELSE chose.
        c.last = transparent ? c.last : parent;
        if (transparent) HandleElse(c, true);
        return;
    }
    if (word == "MENU" || word == "BUTTONS") {
        if (!top) c.Fail("##menu_nesterr");
        ReadString(c, p, &label);
        if (word == "BUTTONS" && label.empty()) c.Fail("##cbf_serror");
        NothingMore(c, p);
        // A name without a ':' gets the current device's prefix, so the device at compile time
        // decides what it is stored as. An empty name stays empty, which is how the main menu is
        // found.
        if (!label.empty() && label.find(':') == std::string::npos) {
            const ModuleDescriptor* d = HOST_CurrentDevice();
            if (d && d->helpPrefix) label = d->helpPrefix + label;
        }
        Add(c, word == "MENU" ? MENU_KIND_MENU : MENU_KIND_BUTTONS, Upper(label));
        return;
    }
    if (word == "TOOLBAR") {
        if (!top) c.Fail("##menu_nesterr");
        NothingMore(c, p);
        Add(c, MENU_KIND_TOOLBAR, "");
        return;
    }
    if (word == "POPUP") {
        if (level != MENU_KIND_MENU && !InPopup(level)) c.Fail("##menu_nesterr");
        if (!ReadString(c, p, &label)) c.Fail("##cbf_serror");
        NothingMore(c, p);
        // DEFAULT and TEAROFF in front of a popup give 4 + 1 + 2 = 7. Both flags are used up here;
        // an item uses only DEFAULT.
        std::uint32_t kind = MENU_KIND_POPUP + (c.nextDefault ? 1 : 0) + (c.nextTearoff ? 2 : 0);
        c.nextDefault = c.nextTearoff = false;
        Add(c, kind, label);
        return;
    }
    if (word == "MENUITEM") {
        if (level != MENU_KIND_MENU && !InPopup(level) && level != MENU_KIND_BUTTONS) c.Fail("##menu_nesterr");
        if (!ReadString(c, p, &label)) c.Fail("##cbf_serror");
        std::string command;
        const bool hasCommand = ReadString(c, p, &command);
        NothingMore(c, p);
        MenuNode& n = Add(c, c.nextDefault ? MENU_KIND_DEFAULT_ITEM : MENU_KIND_ITEM, label);
        c.nextDefault = false;
        // Without a command string the lines of the following "(" block become the script. Reading
        // a block adds no nodes, so the reference n stays valid.
        n.command = hasCommand ? LineCommand(command) : BlockCommand(ReadBlock(c, '(', ')'));
        MenuNode& added = c.List().back();
        // The word STOP, in any case, is not run as a normal command: it marks the entry with an
        // id that sending leaves in place.
        if (Upper(added.command.text) == "STOP" && added.command.kind == MenuCommand::Line) added.id = MENU_STOP_ID;
        return;
    }
    if (word == "TOOLITEM") {
        if (level != MENU_KIND_TOOLBAR) c.Fail("##menu_nesterr");
        if (!ReadString(c, p, &label)) c.Fail("##cbf_serror");
        std::string first, second;
        const bool one = ReadString(c, p, &first);
        const bool two = one && ReadString(c, p, &second);
        NothingMore(c, p);
        Add(c, MENU_KIND_ITEM, label);
        MenuNode& n = c.List().back();
        if (two) {
            // With two strings the first is the icon and the second the command line.
            n.icon = first;
            n.command = LineCommand(second);
        } else if (one) {
            // One string and one block: a block of "[" lines is the icon, a "(" block the command.
            const std::vector<std::string>& lines = *c.lines;
            std::size_t i = c.at + 1;
            while (i < lines.size() && Blank(lines[i])) ++i;
            // Only looks ahead and leaves the cursor alone, since ReadBlock has to find the
            // opening line itself.
            const bool iconBlock = i < lines.size() && *SkipBlanks(lines[i].c_str()) == '[';
            if (iconBlock) {
                n.icon = IconText(ReadBlock(c, '[', ']'));
                n.command = LineCommand(first);
            } else {
                n.icon = first;
                n.command = BlockCommand(ReadBlock(c, '(', ')'));
            }
        } else {
            // The icon must be read first: ReadBlock leaves the cursor on the "]" line, and the
            // second call looks for its "(" from there.
            n.icon = IconText(ReadBlock(c, '[', ']'));
            n.command = BlockCommand(ReadBlock(c, '(', ')'));
        }
        if (n.command.kind == MenuCommand::Line && Upper(n.command.text) == "STOP") n.id = MENU_STOP_ID;
        return;
    }
    if (word == "SEPARATOR") {
        if (level != MENU_KIND_MENU && !InPopup(level) && level != MENU_KIND_TOOLBAR) c.Fail("##menu_nesterr");
        NothingMore(c, p);
        Add(c, MENU_KIND_SEPARATOR, "");
        return;
    }
    if (word == "DEFAULT" || word == "TEAROFF" || word == "ADD") {
        NothingMore(c, p);
        if (word == "DEFAULT") c.nextDefault = true;
        else if (word == "TEAROFF") c.nextTearoff = true;
        else c.program.added = true;
        return;
    }
    if (word == "ENABLE") {
        // Stored negated and applied to the next node only; the nodes after it are enabled again.
        c.nextDisabled = !Condition(SkipBlanks(p), c.Line(), c.Column(SkipBlanks(p)));
        return;
    }
    if (word == "HELP") {
        ReadString(c, p, &label);
        NothingMore(c, p);
        // Holds for nodes added from here on in this level and for blocks opened later in it, not
        // for earlier nodes. HELP without a string clears the topic.
        c.levels.back().help = label;
        return;
    }
    if (word == "IF") {
        CompileIf(c, SkipBlanks(p));
        return;
    }
    if (word == "ELSE") {
        // Reached only behind a taken block that HandleElse did not see (it looks ahead itself).
        c.Fail("##cbf_serror");
    }
    // The position in this table is the marker's mode, so the order must stay that of MENU_ADDHERE
    // to MENU_AFTER.
    static const char* const kMarkers[] = {"ADDHERE", "REPLACE", "DELETE", "BEFORE", "AFTER"};
    for (int mode = 0; mode < 5; ++mode) {
        if (word != kMarkers[mode]) continue;
        // Markers edit the level they stand in, so they are accepted only inside a block.
        if (top) c.Fail("##menu_nesterr");
        ReadString(c, p, &label);
        NothingMore(c, p);
        MenuNode& n = Add(c, MENU_KIND_MARKER, label);
        n.id = static_cast<std::uint32_t>(mode);
        return;
    }
    c.Fail("##cbf_invcomm");
}

}  // namespace

bool MenuNode::HasChildren() const {
    // Answers from the kind alone: a popup with no entries still counts. The popup title is ruled
    // out separately, as its kind without the disabled flag is that of a toolbar.
    const std::uint32_t k = kind & 0x7F;
    if (kind == MENU_POPUP_TITLE) return false;
    return k == MENU_KIND_MENU || (k >= 4 && k <= 7) || k == MENU_KIND_TOOLBAR || k == MENU_KIND_BUTTONS;
}

MenuProgram MENU_CompileProgram(const char* fileName, const char* text) {
    Compiler c;
    const std::vector<std::string> lines = EDIT_SplitLines(text);
    c.lines = &lines;
    c.program.fileName = fileName ? fileName : "";
    c.levels.push_back(Level{});
    // The cursor itself is the loop variable, so statements that read blocks can move it. The
    // lines must not change meanwhile, because columns are worked out from pointers into them.
    for (c.at = 0; c.at < lines.size(); ++c.at) {
        const std::string& line = lines[c.at];
        const char* p = SkipBlanks(line.c_str());
        // Comment lines are dropped only here. Blocks are read from the raw lines, so a script
        // keeps its own comments.
        if (!*p || *p == ';' || (p[0] == '/' && p[1] == '/')) continue;
        Statement(c, line);
    }
    // Nodes are kept by value: the pointers of the levels die with the compiler.
    return std::move(c.program);
}
