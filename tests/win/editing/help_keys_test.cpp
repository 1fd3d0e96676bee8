// The online manual the build makes against the program: every help key that a command table, a
// window, a form, a softkey, a trigger compiler or the main window's parts can look up has a
// topic, and HELP, HELP.About and HELP.APropos find a command's topic by its name and its words.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "core/help/help.h"
#include "core/module.h"
#include "support/manual_source.h"
#include "win/editing/edit_fixture.h"
#include "win/guievent.h"
#include "win/help_window.h"
#include "win/menu.h"

namespace {

struct HelpKeys : EditTest {
    void SetUp() override {
        EditTest::SetUp();
        std::string error;
        const std::string db = TEST_BuildManual(&error);
        ASSERT_FALSE(db.empty()) << error;
        Write("man.zq7", db);
        HELP_Reset();
        ASSERT_EQ(HELP_OpenManualFile(Path("man.zq7").c_str()), 1);
    }
    void TearDown() override {
        HELP_Reset();
        EditTest::TearDown();
    }
    WindowRecord* Front() const { return WIN_WindowCount() ? WIN_WindowAt(0) : nullptr; }
    std::vector<std::string> Shown() {
        WindowRecord* w = Front();
        return w ? HELP_WindowTopicLines(w) : std::vector<std::string>{};
    }
};

using Keys = std::map<std::string, std::string>;   // key -> where it is named

// Every entry of a command table and of the tables below it: groups, includes and the
// sub-tables that softkeys enter.
void TableKeys(const CommandEntry* table, const std::string& where, std::set<const CommandEntry*>* seen, Keys* keys) {
    if (!table || !seen->insert(table).second) return;
    for (const CommandEntry* e = table; e->flags; ++e) {
        if (e->help && *e->help) keys->emplace(e->help, where);
        const std::uint32_t kind = CBF_Kind(e);
        if (kind == CMD_INCLUDE || kind == CMD_GROUP || kind == 8 || kind == 10)
            TableKeys(CBF_ValueTable(e->value), where, seen, keys);
    }
}

// The top-level fields of an initializer or an argument list (text between the brackets).
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields(1);
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t close = text.find('"', i + 1);
            fields.back() += text.substr(i, close - i + 1);
            i = close == std::string::npos ? text.size() : close;
            continue;
        }
        if (c == '(' || c == '{') ++depth;
        if (c == ')' || c == '}') --depth;
        if (c == ',' && depth == 0) fields.emplace_back();
        else fields.back() += c;
    }
    for (std::string& f : fields) {
        f.erase(0, f.find_first_not_of(" \t\n"));
        f.erase(f.find_last_not_of(" \t\n") + 1);
    }
    return fields;
}

bool Literal(const std::string& f) { return f.size() > 2 && f.front() == '"' && f.back() == '"' && f.find('"', 1) == f.size() - 1; }

// Help keys the sources name outside the reachable tables: the help field of every command-table
// record written out (option, keyword and softkey tables that handlers read), of the records
// that a macro writes, window keys and help contexts.
void SourceKeys(const std::string& code, const std::string& file, Keys* keys) {
    auto add = [&](const std::string& literal) { keys->emplace(literal.substr(1, literal.size() - 2), file); };
    for (const char* lead : {"helpKey = ", "helpTopic = ", "CBF_SetHelpTopic("}) {
        for (std::size_t at = code.find(lead); at != std::string::npos; at = code.find(lead, at + 1)) {
            const std::size_t open = at + std::strlen(lead), close = code.find('"', open + 1);
            if (code[open] == '"' && close != std::string::npos) add(code.substr(open, close - open + 1));
        }
    }
    // Records: {kind, keyword, alias, label, value, handler, help}.
    std::map<std::string, std::size_t> macros;   // a macro writing a record -> its help parameter
    for (std::size_t at = code.find("#define "); at != std::string::npos; at = code.find("#define ", at + 1)) {
        const std::size_t paren = code.find('(', at), brace = code.find('{', at), end = code.find('\n', at);
        if (paren > end || brace > end) continue;
        const std::string name = code.substr(at + 8, paren - at - 8);
        const std::vector<std::string> params = Fields(code.substr(paren + 1, code.find(')', paren) - paren - 1));
        const std::vector<std::string> body = Fields(code.substr(brace + 1, code.rfind('}', end) - brace - 1));
        if (body.size() != 7) continue;
        for (std::size_t p = 0; p < params.size(); ++p)
            if (params[p] == body[6]) macros[name] = p;
    }
    for (std::size_t at = code.find('{'); at != std::string::npos; at = code.find('{', at + 1)) {
        const std::size_t close = code.find_first_of("{}", at + 1);
        if (close == std::string::npos || code[close] != '}') continue;
        const std::vector<std::string> f = Fields(code.substr(at + 1, close - at - 1));
        if (f.size() == 7 && Literal(f[6]) && f[0].find("CMD_") != std::string::npos) add(f[6]);
    }
    for (const auto& [name, index] : macros) {
        for (std::size_t at = code.find(name + "("); at != std::string::npos; at = code.find(name + "(", at + 1)) {
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
            const std::size_t open = at + name.size();
            int depth = 0;
            std::size_t close = open;
            for (; close < code.size(); ++close) {
                if (code[close] == '"') close = code.find('"', close + 1);
                else if (code[close] == '(') ++depth;
                else if (code[close] == ')' && --depth == 0) break;
            }
            const std::vector<std::string> args = Fields(code.substr(open + 1, close - open - 1));
            if (index < args.size() && Literal(args[index])) add(args[index]);
        }
    }
}

// The keys, where they come from: the tables of every device, the main window's parts, the
// devices' state lines and what the sources name.
Keys ProgramKeys() {
    Keys keys;
    std::set<const CommandEntry*> seen;
    for (ModuleDescriptor* const* d = HOST_DeviceTable(); *d; ++d) {
        TableKeys((*d)->commandTable, std::string((*d)->prompt) + " command table", &seen, &keys);
        if ((*d)->stateLineWindow && *(*d)->stateLineWindow) keys.emplace((*d)->stateLineWindow, "state line");
    }
    for (int code = 0; code <= 1100; ++code)
        if (const char* key = WIN_ScreenAreaHelpKey(code)) keys.emplace(key, "main window part");
    // The analyzers build their display commands' keys from a prefix of their own and the help
    // of the shared display table: {flags, keyword, alias, label, handler, "help"[, slot]}.
    const std::filesystem::path src = std::filesystem::path(ZQ7_SOURCE_DIR) / "src";
    std::vector<std::string> displays, prefixes;
    const std::string table = TEST_ReadSourceFile(src / "instruments/analyzers/displays.cpp");
    for (std::size_t at = table.find("\n    {"); at != std::string::npos; at = table.find("\n    {", at + 1)) {
        const std::vector<std::string> f = Fields(table.substr(at + 6, table.find('}', at) - at - 6));
        if (f.size() >= 6 && Literal(f[5])) displays.push_back(f[5].substr(1, f[5].size() - 2));
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string code = TEST_ReadSourceFile(entry.path());
        SourceKeys(code, entry.path().filename().string(), &keys);
        for (std::size_t at = code.find("AmodDisplays{\""); at != std::string::npos; at = code.find("AmodDisplays{\"", at + 1))
            prefixes.push_back(code.substr(at + 14, code.find('"', at + 14) - at - 14));
    }
    EXPECT_GE(displays.size(), 10u);
    for (const std::string& prefix : prefixes)
        for (const std::string& d : displays) keys.emplace(prefix + d, "analyzer display");
    return keys;
}

TEST_F(HelpKeys, EveryKeyTheProgramCanLookUpHasATopic) {
    const Keys keys = ProgramKeys();
    std::string missing;
    int count = 0;
    for (const auto& [key, where] : keys) {
        // The popup tables keep their menu texts ("&Read", "[:edit]Edit") where the others keep
        // help keys; a help key names its device (':'), a topic ('_') or an external one ('+').
        if (key.find(':') == std::string::npos && key[0] != '_' && key[0] != '+') continue;
        if (key[0] == '[') continue;
        HELP_SetCurrentKey(key.c_str());
        if (HELP_LookupKey() == 1) continue;
        missing += "\n  " + key + "  (" + where + ")";
        ++count;
    }
    EXPECT_GT(keys.size(), 400u);   // the walk reached the tables
    EXPECT_EQ(count, 0) << "help keys without a topic in src/core/help/topics:" << missing;
}

// A command's topic by its name and its key, and by its words and a text of its summary.
TEST_F(HelpKeys, HelpAboutAndAproposFindACommandsTopic) {
    // By the long name behind ':', by the key itself, and by the key behind the prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"HELP HELP.About", "HELP.About"}, {"HELP :help.a", "HELP.About"}, {"HELP help.tree", "HELP.TREE"}};
    for (const auto& [command, heading] : cases) {
        ASSERT_TRUE(Cmd(command)) << command << " " << Key();
        ASSERT_FALSE(Shown().empty()) << command;
        EXPECT_EQ(Shown()[0], heading) << command;
        WIN_DestroyWindow(Front());
    }
    ASSERT_TRUE(Cmd("HELP.About set breakpoint")) << Key();
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0], "Break.Set");
    WIN_DestroyWindow(Front());
    // An unknown word is left out of the search; no known word raises.
    ASSERT_TRUE(Cmd("HELP.About xyzzy breakpoint")) << Key();
    ASSERT_FALSE(Shown().empty());
    WIN_DestroyWindow(Front());
    EXPECT_FALSE(Cmd("HELP.About xyzzy"));
    EXPECT_STREQ(Key(), "#help_wordnfd");

    ASSERT_TRUE(Cmd("HELP.APropos breakpoint")) << Key();
    WindowRecord* list = Front();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title, "HELP.APropos");
    EXPECT_FALSE(Cmd("HELP.APropos no such text anywhere"));
    EXPECT_STREQ(Key(), "##help_apnotf");
}

// A menu item's command that names the debugger's prompt, as the default menus write them, is
// looked up in the debugger's table: its context help shows the command's topic.
TEST_F(HelpKeys, ContextHelpOfAMenuItemFollowsTheDevicePromptOfItsCommand) {
    Write("h.men", "MENU\n(\n  MENUITEM \"s\" \"B::Step\"\n)\n");
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("h.men"))) << Key();
    const std::uint16_t id = static_cast<std::uint16_t>(GUI_MenuId(GUI_MenuModel().bar, "s"));
    const std::uint16_t help[] = {0x621C, static_cast<std::uint16_t>(0x4200 + id)};
    HOST_PutGuiEvent(help, 2);
    Events();
    ASSERT_NE(Front(), nullptr) << WIN_MessageLineText();
    EXPECT_EQ(Front()->title, "Context Help");
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0], "Step");
}

}  // namespace
