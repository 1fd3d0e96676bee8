// The hook records: each record of function pointers that a layer declares for a unit of another
// library is listed in the table of docs/architecture.md with the file that fills it, and no other
// source file assigns its fields or calls its setter. The owner's own file, which defines the
// accessor and the answers of the absent unit, may set them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct HookRecord {
    std::string name;
    std::string header;                  // below src/
    std::vector<std::string> fillers;    // below src/; empty: no unit fills it yet
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The `code` cells of a table row ("| `A` | `b.h` | `c.cpp`, `d.cpp` | text |").
std::vector<std::vector<std::string>> CodeCells(const std::string& row) {
    std::vector<std::vector<std::string>> cells;
    std::stringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');   // before the first bar
    while (std::getline(in, cell, '|')) {
        std::vector<std::string> codes;
        for (std::size_t i = cell.find('`'); i != std::string::npos; i = cell.find('`', i)) {
            const std::size_t end = cell.find('`', i + 1);
            if (end == std::string::npos) break;
            codes.push_back(cell.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        cells.push_back(codes);
    }
    return cells;
}

// The rows of the table under the heading "## Hook records".
std::vector<HookRecord> ParseTable(const std::string& doc) {
    std::vector<HookRecord> records;
    const std::size_t start = doc.find("\n## Hook records\n");
    if (start == std::string::npos) return records;
    std::stringstream in(doc.substr(start + 1));
    std::string line;
    std::getline(in, line);   // the heading
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) break;
        if (line.rfind("|", 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        const auto cells = CodeCells(line);
        if (cells.size() < 3 || cells[0].size() != 1 || cells[1].size() != 1) continue;   // the head rows
        records.push_back(HookRecord{cells[0][0], cells[1][0], cells[2]});
    }
    return records;
}

// The names of function-pointer types declared below root (`using F = R (*)(...)`,
// `typedef R (*F)(...)`): a member of one is a function pointer too.
std::set<std::string> PointerAliases(const fs::path& root) {
    const std::regex alias(R"(\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)\s*\(|\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)\s*\()");
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const std::string text = ReadFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), alias); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1].matched ? (*it)[1] : (*it)[2]);
    }
    return names;
}

// What a header says of a record: its fields, its accessor (`R& X();`) and its setter
// (`void X(const R& ...)`).
struct Declared {
    std::set<std::string> fields;
    std::size_t pointers = 0;   // of them function pointers
    std::string accessor;
    std::string setter;
};

Declared Declaration(const std::string& header, const std::string& name, const std::set<std::string>& aliases) {
    Declared d;
    std::smatch m;
    const std::size_t open = header.find("struct " + name + " {");
    const std::size_t close = open == std::string::npos ? open : header.find("\n};", open);
    if (close != std::string::npos) {
        const std::string body = header.substr(open, close - open);
        // Function pointers, each of a comma list too (`void (*a)(), (*b)();`).
        const std::regex pointer(R"(\(\s*\*\s*(\w+)\s*\)\s*\()");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), pointer); it != std::sregex_iterator(); ++it)
            if (d.fields.insert((*it)[1]).second) ++d.pointers;
        // Members of a named type, one or a comma list of them (`HostCallback read, write;`); those
        // of a function-pointer type count as pointers.
        const std::regex member(R"(\n\s*(?:const\s+)?([\w:]+(?:<[^;\n>]*>)?)\s*[*&]?\s+(\w+(?:\s*,\s*\w+)*)\s*(?:=[^;\n]*)?;)");
        const std::regex word(R"(\w+)");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), member); it != std::sregex_iterator(); ++it) {
            const std::string type = (*it)[1];
            if (type == "return" || type == "using" || type == "typedef") continue;
            const std::string names = (*it)[2];
            for (auto w = std::sregex_iterator(names.begin(), names.end(), word); w != std::sregex_iterator(); ++w)
                if (d.fields.insert(w->str()).second && aliases.count(type)) ++d.pointers;
        }
    }
    if (std::regex_search(header, m, std::regex("\\n" + name + "& (\\w+)\\(\\);"))) d.accessor = m[1];
    if (std::regex_search(header, m, std::regex("\\nvoid (\\w+)\\(const " + name + "&"))) d.setter = m[1];
    return d;
}

// The files below root (a src/ folder) that assign a field of the record or call its setter, other
// than the owner's file (which defines the accessor or the setter).
std::set<std::string> Fillers(const fs::path& root, const std::string& name, const Declared& d) {
    const std::regex binding("\\b(?:" + name + "|auto)\\s*[&*]?\\s*(\\w+)\\s*(=\\s*(\\w+)\\(\\))?");
    const std::regex assignment(R"((\w+)(\(\))?\s*(?:\.|->)\s*(\w+)\s*=[^=])");
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string text = ReadFile(entry.path());
        const bool names = text.find(name) != std::string::npos ||
                           (!d.accessor.empty() && text.find(d.accessor + "()") != std::string::npos) ||
                           (!d.setter.empty() && text.find(d.setter + "(") != std::string::npos);
        if (!names) continue;
        const std::string self = fs::relative(entry.path(), root).generic_string();
        if ((!d.accessor.empty() && text.find("\n" + name + "& " + d.accessor + "() {") != std::string::npos) ||
            (!d.setter.empty() && text.find("\nvoid " + d.setter + "(const " + name + "&") != std::string::npos))
            continue;   // the owner's file
        if (!d.setter.empty() && text.find(d.setter + "(") != std::string::npos) found.insert(self);
        // Variables bound to the record: declared of its type, or `auto& x = Accessor()`.
        std::set<std::string> bound;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), binding); it != std::sregex_iterator(); ++it) {
            const std::string call = (*it)[3];
            if (it->str().rfind("auto", 0) != 0 || call == d.accessor) bound.insert((*it)[1]);
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), assignment); it != std::sregex_iterator(); ++it) {
            const std::string object = (*it)[1];
            const bool call = (*it)[2].matched;
            const bool ofRecord = call ? object == d.accessor : bound.count(object) != 0;
            if (ofRecord && d.fields.count((*it)[3])) found.insert(self);
        }
    }
    return found;
}

// "record: text" for every record the table names wrongly or whose fields another file fills.
std::vector<std::string> Misfilled(const fs::path& root, const std::vector<HookRecord>& records) {
    const std::set<std::string> aliases = PointerAliases(root);
    std::vector<std::string> problems;
    for (const HookRecord& r : records) {
        const Declared d = Declaration(ReadFile(root / r.header), r.name, aliases);
        if (d.fields.empty() || (d.accessor.empty() && d.setter.empty())) {
            problems.push_back(r.name + ": no record with an accessor or a setter in " + r.header);
            continue;
        }
        const std::set<std::string> allowed(r.fillers.begin(), r.fillers.end());
        for (const std::string& file : Fillers(root, r.name, d))
            if (!allowed.count(file)) problems.push_back(r.name + ": filled in " + file);
    }
    return problems;
}

// The library folder of a path below src/: its first folder, two for the front ends.
std::string LibraryOf(const std::string& path) {
    const std::size_t first = path.find('/');
    if (path.rfind("front/", 0) != 0) return path.substr(0, first);
    return path.substr(0, path.find('/', first + 1));
}

// "record (header): filled in file" for every record of function pointers (at least two thirds of
// its members, one alone too: not a state record holding a callback) with an accessor
// or a setter that a file of another library fills while the table does not list it.
std::vector<std::string> Unlisted(const fs::path& root, const std::vector<HookRecord>& records) {
    std::set<std::string> listed;
    for (const HookRecord& r : records) listed.insert(r.name);
    const std::set<std::string> aliases = PointerAliases(root);
    const std::regex record(R"(\nstruct (\w+) \{)");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const std::string header = fs::relative(entry.path(), root).generic_string();
        const std::string text = ReadFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), record); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            if (listed.count(name)) continue;
            const Declared d = Declaration(text, name, aliases);
            if (d.pointers == 0 || 3 * d.pointers < 2 * d.fields.size()) continue;
            if (d.accessor.empty() && d.setter.empty()) continue;
            for (const std::string& file : Fillers(root, name, d))
                if (LibraryOf(file) != LibraryOf(header)) found.push_back(name + " (" + header + "): filled in " + file);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

}  // namespace

TEST(HookRecords, EachIsFilledOnlyWhereTheTableSays) {
    const auto records = ParseTable(ReadFile(fs::path(ZQ7_SOURCE_DIR) / "docs/architecture.md"));
    ASSERT_GT(records.size(), 10u);
    std::string text;
    for (const auto& p : Misfilled(fs::path(ZQ7_SOURCE_DIR) / "src", records)) text += p + "\n";
    EXPECT_EQ(text, "");
    // And every record another library fills is in the table.
    text.clear();
    for (const auto& p : Unlisted(fs::path(ZQ7_SOURCE_DIR) / "src", records)) text += p + "\n";
    EXPECT_EQ(text, "");
}

TEST(HookRecords, TheCheckFindsAFillerTheTableDoesNotName) {
    const fs::path root = fs::temp_directory_path() / ("zq7_hooks_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string doc =
        "# x\n\n## Hook records\n\n| record | header | filled by | absent |\n|---|---|---|---|\n"
        "| `LowHooks` | `low/hooks.h` | `high/register.cpp` | nothing |\n"
        "| `LowSink` | `low/sink.h` | — | nothing |\n"
        "| `Missing` | `low/none.h` | — | nothing |\n\n## Next\n";
    const auto records = ParseTable(doc);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[1].fillers.empty());
    Write(root / "low/hooks.h", "#pragma once\nusing LowFn = int (*)(int);\nstruct LowHooks {\n    int (*ask)(int);\n"
                                "    void (*tell)();\n    LowFn slot;\n    LowFn first, second;\n};\nLowHooks& LOW_Hooks();\n");
    Write(root / "low/hooks.cpp", "#include \"low/hooks.h\"\nLowHooks g;\nLowHooks& LOW_Hooks() { return g; }\n"
                                  "void LOW_Reset() { g.ask = nullptr; }\n");
    Write(root / "low/sink.h", "#pragma once\nstruct LowSink {\n    void (*add)();\n};\nvoid LOW_SetSink(const LowSink& s);\n");
    Write(root / "low/none.h", "#pragma once\n");
    Write(root / "high/register.cpp", "void Reg() {\n    LowHooks& h = LOW_Hooks();\n    h.ask = Ask;\n"
                                      "    LOW_Hooks().tell = Tell;\n}\n");
    // Reading a field, comparing it and another record's field of the same name are no filling.
    Write(root / "high/use.cpp", "int U() {\n    Other h;\n    h.ask = Ask;\n    LowHooks& l = LOW_Hooks();\n"
                                 "    if (l.ask == nullptr) return LOW_Hooks().ask(1);\n    return 0;\n}\n");
    EXPECT_EQ(Misfilled(root, records), std::vector<std::string>{"Missing: no record with an accessor or a setter in low/none.h"});
    // A field through a bound variable, through the accessor, and a setter call elsewhere are found.
    Write(root / "high/other.cpp", "void O() {\n    auto& hooks = LOW_Hooks();\n    hooks.tell = Tell;\n}\n");
    Write(root / "mid/m.cpp", "void M() { LOW_Hooks()->ask = Ask; }\n");
    Write(root / "mid/n.cpp", "void N() { LOW_Hooks().slot = Slot; }\n");
    Write(root / "mid/s.cpp", "void S() { LOW_SetSink(LowSink{Add}); }\n");
    Write(root / "mid/t.cpp", "void T() { LOW_Hooks().second = Slot; }\n");   // declared in a comma list
    const std::vector<std::string> expected = {
        "LowHooks: filled in high/other.cpp",
        "LowHooks: filled in mid/m.cpp",
        "LowHooks: filled in mid/n.cpp",
        "LowHooks: filled in mid/t.cpp",
        "LowSink: filled in mid/s.cpp",
        "Missing: no record with an accessor or a setter in low/none.h",
    };
    auto found = Misfilled(root, records);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // A record the table leaves out is found once a file of another library fills it; its own
    // library may use it freely, and a state record with callbacks is none.
    Write(root / "low/state.h", "#pragma once\nstruct LowState {\n    void (*step)();\n    void (*stop)();\n};\n"
                                "LowState& LOW_State();\nstruct LowContext {\n    void (*step)();\n    void (*stop)();\n"
                                "    int count;\n    int limit;\n};\nLowContext& LOW_Context();\n");
    Write(root / "low/state.cpp", "void Own() { LOW_State().step = Step; }\n");
    EXPECT_TRUE(Unlisted(root, records).empty());
    Write(root / "high/state.cpp", "void Fill() { LOW_State().step = Step; LOW_Context().step = Step; }\n");
    EXPECT_EQ(Unlisted(root, records), std::vector<std::string>{"LowState (low/state.h): filled in high/state.cpp"});
    // So is a record of one pointer, and one whose members are of a function-pointer type named
    // in another header, declared in a comma list, while a record of plain members is none.
    Write(root / "low/more.h", "#pragma once\nstruct LowOne {\n    void (*only)();\n};\nLowOne& LOW_One();\n"
                               "struct LowPair {\n    LowFn read, write;\n};\nvoid LOW_SetPair(const LowPair& p);\n"
                               "struct LowPlain {\n    int read, write;\n};\nLowPlain& LOW_Plain();\n");
    Write(root / "high/more.cpp", "void More() {\n    LOW_One().only = Only;\n    LOW_SetPair(LowPair{Read, Write});\n"
                                  "    LOW_Plain().read = 1;\n}\n");
    const std::vector<std::string> unlisted = {
        "LowOne (low/more.h): filled in high/more.cpp",
        "LowPair (low/more.h): filled in high/more.cpp",
        "LowState (low/state.h): filled in high/state.cpp",
    };
    EXPECT_EQ(Unlisted(root, records), unlisted);
    fs::remove_all(root);
}
