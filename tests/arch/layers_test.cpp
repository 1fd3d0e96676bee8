// The layer check: a source file includes headers of its own library and of the libraries below it,
// that is the ones its library links, directly or through them. The link graph is the one the
// build declares (one "<folder>: <folders it links>" line per library, written at configure time).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using LinkGraph = std::map<std::string, std::vector<std::string>>;

// The graph, and the folders in the order the build declares them (lowest first) when asked.
LinkGraph ParseGraph(std::istream& in, std::vector<std::string>* order = nullptr) {
    LinkGraph graph;
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (order) order->push_back(line.substr(0, colon));
        std::vector<std::string>& below = graph[line.substr(0, colon)];
        std::stringstream rest(line.substr(colon + 1));
        for (std::string dir; rest >> dir;) below.push_back(dir);
    }
    return graph;
}

// The library folder a path below src/ belongs to (the longest matching folder), "" if none.
std::string LayerOf(const LinkGraph& graph, const std::string& path) {
    std::string best;
    for (const auto& [dir, below] : graph)
        if (path.rfind(dir + "/", 0) == 0 && dir.size() > best.size()) best = dir;
    return best;
}

// The folder itself and every folder it links, directly or through another.
std::set<std::string> Reachable(const LinkGraph& graph, const std::string& dir) {
    std::set<std::string> seen{dir};
    std::vector<std::string> open{dir};
    while (!open.empty()) {
        const std::string next = open.back();
        open.pop_back();
        const auto it = graph.find(next);
        if (it == graph.end()) continue;
        for (const std::string& d : it->second)
            if (seen.insert(d).second) open.push_back(d);
    }
    return seen;
}

// The quoted header of an include line ("" for any other line): blanks may stand around '#'.
std::string IncludedHeader(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    const std::size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// "file: includes header" for every include under root (a src/ folder) of a library that the
// file's library does not link.
std::vector<std::string> IncludesNotBelow(const fs::path& root, const LinkGraph& graph) {
    std::map<std::string, std::set<std::string>> allowed;
    for (const auto& [dir, below] : graph) allowed[dir] = Reachable(graph, dir);
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string self = fs::relative(entry.path(), root).generic_string();
        const std::string own = LayerOf(graph, self);
        if (own.empty()) continue;   // the process entry sits above every library
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const std::string header = IncludedHeader(line);
            const std::string layer = header.empty() ? std::string() : LayerOf(graph, header);
            if (!layer.empty() && !allowed[own].count(layer)) found.push_back(self + ": includes " + header);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// "X_Register after Y_Register" for each registration call of the wiring text that comes after the
// call of a layer the build declares later. A call's layer is that of the included header
// declaring it; calls of no included header are not ranked.
std::vector<std::string> WiringOutOfOrder(const std::string& wiring, const fs::path& root,
                                          const LinkGraph& graph, const std::vector<std::string>& order) {
    std::map<std::string, std::size_t> rankOf;   // registration call -> place of its layer
    std::stringstream lines(wiring);
    for (std::string line; std::getline(lines, line);) {
        const std::string header = IncludedHeader(line);
        if (header.empty() || !fs::exists(root / header)) continue;
        const auto place = std::find(order.begin(), order.end(), LayerOf(graph, header));
        std::ifstream in(root / header);
        for (std::string decl; std::getline(in, decl);)
            if (decl.rfind("void ", 0) == 0 && decl.find("_Register();") != std::string::npos)
                rankOf[decl.substr(5, decl.find('(') - 5)] = static_cast<std::size_t>(place - order.begin());
    }
    std::vector<std::string> found;
    std::vector<std::pair<std::string, std::size_t>> done;   // call, rank
    for (std::size_t i = wiring.find("_Register();"); i != std::string::npos; i = wiring.find("_Register();", i + 1)) {
        std::size_t begin = i;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(wiring[begin - 1])) || wiring[begin - 1] == '_')) --begin;
        const std::string call = wiring.substr(begin, i + 9 - begin);
        const auto it = rankOf.find(call);
        if (it == rankOf.end()) continue;
        for (const auto& [earlier, rank] : done)
            if (rank > it->second) found.push_back(call + " after " + earlier);
        done.emplace_back(call, it->second);
    }
    return found;
}

// The levels of a layer's inner order, lowest first, from the table under the heading: each level's
// units (`dir/unit`: a header and its source) and folders (`dir/sub/`).
std::vector<std::vector<std::string>> ParseLevels(const std::string& doc, const std::string& heading) {
    std::vector<std::vector<std::string>> levels;
    const std::size_t start = doc.find("\n" + heading + "\n");
    if (start == std::string::npos) return levels;
    std::stringstream in(doc.substr(start + heading.size() + 2));
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) break;
        if (line.rfind("|", 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        std::vector<std::string> units;
        for (std::size_t i = line.find('`'); i != std::string::npos; i = line.find('`', i)) {
            const std::size_t end = line.find('`', i + 1);
            if (end == std::string::npos) break;
            units.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        if (!units.empty()) levels.push_back(units);
    }
    return levels;
}

// The level of a path below src/, -1 for a file of no level. A unit named in the table is more
// specific than a folder holding it, and a deeper folder than the one around it.
int LevelOf(const std::vector<std::vector<std::string>>& levels, const std::string& path) {
    const std::string unit = fs::path(path).replace_extension().generic_string();
    int level = -1;
    std::size_t best = 0;   // the length of the entry that gave the level; a unit beats every folder
    for (std::size_t l = 0; l < levels.size(); ++l)
        for (const std::string& u : levels[l]) {
            const bool folder = u.back() == '/';
            const std::size_t weight = folder ? u.size() : std::string::npos;
            if ((folder ? path.rfind(u, 0) == 0 : unit == u) && weight > best) {
                level = static_cast<int>(l);
                best = weight;
            }
        }
    return level;
}

// What a level check reports for the files of one folder under root (a src/ folder): each file of
// no level ("file: has no level"), and each header of a higher level a file reaches, directly
// ("file: includes header") or through the headers it includes and their units' other files
// ("file: includes header through bridge", the first header on the way).
std::vector<std::string> LevelFaults(const fs::path& root, const std::string& folder,
                                     const std::vector<std::vector<std::string>>& levels) {
    std::map<std::string, std::vector<std::string>> includes;   // file -> its quoted headers
    std::map<std::string, std::vector<std::string>> unitFiles;  // unit -> its files
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string self = fs::relative(entry.path(), root).generic_string();
        unitFiles[fs::path(self).replace_extension().generic_string()].push_back(self);
        std::vector<std::string>& list = includes[self];
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (const std::string header = IncludedHeader(line); header.rfind(folder + "/", 0) == 0)
                list.push_back(header);
    }
    std::vector<std::string> found;
    for (const auto& [file, direct] : includes) {
        const int own = LevelOf(levels, file);
        if (own < 0) {
            found.push_back(file + ": has no level");
            continue;
        }
        const std::string ownUnit = fs::path(file).replace_extension().generic_string();
        std::set<std::string> seenUnits{ownUnit}, reported;
        std::vector<std::pair<std::string, std::string>> open;   // header, the bridge it was reached by
        for (const std::string& h : direct) open.emplace_back(h, "");
        while (!open.empty()) {
            const auto [header, bridge] = open.back();
            open.pop_back();
            if (LevelOf(levels, header) > own) {
                if (reported.insert(header).second)
                    found.push_back(file + ": includes " + header + (bridge.empty() ? "" : " through " + bridge));
                continue;
            }
            const std::string unit = fs::path(header).replace_extension().generic_string();
            if (!seenUnits.insert(unit).second) continue;
            for (const std::string& member : unitFiles[unit])
                for (const std::string& next : includes[member]) open.emplace_back(next, bridge.empty() ? header : bridge);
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

TEST(Layers, NoSourceIncludesALibraryItDoesNotLink) {
    std::ifstream in(ZQ7_LINK_GRAPH);
    const LinkGraph graph = ParseGraph(in);
    // The build's graph: the root links every library but the Qt front end, which the program
    // loads as a module.
    ASSERT_GT(graph.size(), 4u);
    ASSERT_TRUE(graph.count("app"));
    std::set<std::string> reached = Reachable(graph, "app");
    if (graph.count("front/qt")) {
        EXPECT_FALSE(reached.count("front/qt"));
        reached.merge(Reachable(graph, "front/qt"));
    }
    EXPECT_EQ(reached.size(), graph.size());
    std::string text;
    for (const auto& f : IncludesNotBelow(fs::path(ZQ7_SOURCE_DIR) / "src", graph)) text += f + "\n";
    EXPECT_EQ(text, "");
}

TEST(Layers, TheCheckFindsAnIncludeOfEachKindThatIsNotBelow) {
    const fs::path root = fs::temp_directory_path() / ("zq7_layers_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // cpu and win both sit on core without linking each other; link sits on both.
    std::istringstream declared(
        "core: \nwin: core\ncpu: core\nlink: win cpu\nfront/headless: win\n"
        "app: core win cpu link front/headless\n");
    const LinkGraph graph = ParseGraph(declared);
    Write(root / "core/a.cpp", "#include \"core/a.h\"\n#include <vector>\n#include \"zlib.h\"\n");
    Write(root / "core/a.h", "#pragma once\n");
    Write(root / "win/w.h", "#pragma once\n#include \"core/a.h\"\n");
    Write(root / "link/l.cpp", "#include \"core/a.h\"\n#include \"cpu/c.h\"\n");   // through win and cpu
    Write(root / "link/standin/s.cpp", "#include \"win/w.h\"\n");
    Write(root / "front/headless/f.cpp", "#include \"win/w.h\"\n");
    Write(root / "app/main.cpp", "#include \"front/headless/f.h\"\n#include \"link/l.h\"\n");
    EXPECT_TRUE(IncludesNotBelow(root, graph).empty());
    // Upward (also from a sub-folder and through spacing), sideways to a library that is earlier
    // but not linked, from a front end into a library beside it, and from a stand-in upward.
    Write(root / "core/files/b.cpp", "  #  include \"win/w.h\"\n");
    Write(root / "cpu/c.cpp", "#include \"win/w.h\"\n");
    Write(root / "front/headless/g.cpp", "#include \"link/l.h\"\n");
    Write(root / "link/standin/t.cpp", "#include \"app/app.h\"\n");
    const std::vector<std::string> expected = {
        "core/files/b.cpp: includes win/w.h",
        "cpu/c.cpp: includes win/w.h",
        "front/headless/g.cpp: includes link/l.h",
        "link/standin/t.cpp: includes app/app.h",
    };
    EXPECT_EQ(IncludesNotBelow(root, graph), expected);
    fs::remove_all(root);
}

TEST(Layers, AboveTraceTheLayersFanOut) {
    // The build's own graph refuses an include between the layers that stand beside each other on
    // trace, while each may include trace and instruments the trigger compilers.
    std::ifstream in(ZQ7_LINK_GRAPH);
    const LinkGraph graph = ParseGraph(in);
    const fs::path root = fs::temp_directory_path() / ("zq7_fan_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "osaware/a.cpp", "#include \"trace/source.h\"\n");
    Write(root / "trigger/b.cpp", "#include \"trace/source.h\"\n");
    Write(root / "instruments/c.cpp", "#include \"trigger/lang.h\"\n#include \"trace/source.h\"\n");
    EXPECT_TRUE(IncludesNotBelow(root, graph).empty());
    Write(root / "osaware/d.cpp", "#include \"trigger/lang.h\"\n");
    Write(root / "trigger/e.cpp", "#include \"osaware/task.h\"\n");
    Write(root / "instruments/f.cpp", "#include \"osaware/task.h\"\n");
    const std::vector<std::string> expected = {
        "instruments/f.cpp: includes osaware/task.h",
        "osaware/d.cpp: includes trigger/lang.h",
        "trigger/e.cpp: includes osaware/task.h",
    };
    EXPECT_EQ(IncludesNotBelow(root, graph), expected);
    fs::remove_all(root);
}

TEST(Layers, InsideTraceTheEngineSitsBelowTheRecordingSources) {
    std::ifstream doc(fs::path(ZQ7_SOURCE_DIR) / "docs/architecture.md");
    std::stringstream text;
    text << doc.rdbuf();
    const auto levels = ParseLevels(text.str(), "## Inside trace");
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(LevelOf(levels, "trace/items.cpp"), 0);
    EXPECT_EQ(LevelOf(levels, "trace/sources/logger.h"), 1);
    // A unit named on its own stands where the table puts it, not where its folder stands.
    EXPECT_EQ(LevelOf(levels, "trace/protocol/engine.h"), 0);
    EXPECT_EQ(LevelOf(levels, "trace/protocol/queries.cpp"), 1);
    EXPECT_EQ(LevelOf(levels, "trace/register.cpp"), 2);
    std::string found;
    for (const auto& f : LevelFaults(fs::path(ZQ7_SOURCE_DIR) / "src", "trace", levels)) found += f + "\n";
    EXPECT_EQ(found, "");
}

TEST(Layers, TheTraceLevelCheckFindsAFileOfNoLevelAndAnUpwardIncludeThroughAnyPath) {
    // engine: a/, b, d; sources: s, and c which a folder of the engine holds.
    const std::vector<std::vector<std::string>> levels = {{"trace/a/", "trace/b", "trace/d"}, {"trace/s", "trace/a/c"}};
    const fs::path root = fs::temp_directory_path() / ("zq7_trace_levels_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // A source may include the engine; engine units include each other.
    Write(root / "trace/s.cpp", "#include \"trace/s.h\"\n#include \"trace/b.h\"\n");
    Write(root / "trace/s.h", "#pragma once\n");
    Write(root / "trace/b.h", "#pragma once\n#include \"trace/a/x.h\"\n");
    Write(root / "trace/b.cpp", "#include \"trace/b.h\"\n#include \"core/y.h\"\n");
    Write(root / "trace/a/x.h", "#pragma once\n");
    EXPECT_TRUE(LevelFaults(root, "trace", levels).empty());
    // Upward directly, to a unit the table lifts out of its folder (x.cpp); through the source of
    // a header included (b.h, by x.cpp); through a file of no level, which is found itself.
    Write(root / "trace/a/x.cpp", "#include \"trace/a/x.h\"\n#include \"trace/a/c.h\"\n");
    Write(root / "trace/b.cpp", "#include \"trace/b.h\"\n#include \"trace/bridge.h\"\n");
    Write(root / "trace/bridge.h", "#pragma once\n#include \"trace/s.h\"\n");
    Write(root / "trace/d.cpp", "#include \"trace/s.h\"\n");
    const std::vector<std::string> expected = {
        "trace/a/x.cpp: includes trace/a/c.h",
        "trace/b.cpp: includes trace/s.h through trace/bridge.h",
        "trace/b.h: includes trace/a/c.h through trace/a/x.h",
        "trace/bridge.h: has no level",
        "trace/d.cpp: includes trace/s.h",
    };
    EXPECT_EQ(LevelFaults(root, "trace", levels), expected);
    fs::remove_all(root);
}

TEST(Layers, TheWiringRegistersTheLayersInTheirDeclaredOrder) {
    std::ifstream in(ZQ7_LINK_GRAPH);
    std::vector<std::string> order;
    const LinkGraph graph = ParseGraph(in, &order);
    const fs::path src = fs::path(ZQ7_SOURCE_DIR) / "src";
    std::ifstream wiring(src / "app/wiring.cpp");
    std::stringstream text;
    text << wiring.rdbuf();
    EXPECT_EQ(WiringOutOfOrder(text.str(), src, graph, order), std::vector<std::string>{});
    // The check itself: a layer registered after one declared later is found, whether that one
    // links it (win and link) or only stands above it in the order (win and cpu).
    const fs::path root = fs::temp_directory_path() / ("zq7_wiring_" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::istringstream declared("core: \nwin: core\ncpu: core\nlink: win cpu\n");
    std::vector<std::string> smallOrder;
    const LinkGraph small = ParseGraph(declared, &smallOrder);
    Write(root / "core/register.h", "#pragma once\nvoid CORE_Register();\n");
    Write(root / "win/register.h", "#pragma once\nvoid WIN_Register();\n");
    Write(root / "cpu/register.h", "#pragma once\nvoid CPU_Register();\n");
    Write(root / "link/register.h", "#pragma once\nvoid LINK_Register();\n");
    const std::string includes = "#include \"core/register.h\"\n#include \"cpu/register.h\"\n"
                                 "#include \"link/register.h\"\n#include \"win/register.h\"\n";
    EXPECT_TRUE(WiringOutOfOrder(includes + "CORE_Register();\nWIN_Register();\nCPU_Register();\nLINK_Register();\n",
                                 root, small, smallOrder).empty());
    EXPECT_EQ(WiringOutOfOrder(includes + "CORE_Register();\nLINK_Register();\nCPU_Register();\nWIN_Register();\n",
                               root, small, smallOrder),
              (std::vector<std::string>{"CPU_Register after LINK_Register", "WIN_Register after LINK_Register",
                                        "WIN_Register after CPU_Register"}));
    fs::remove_all(root);
}
