// The layer check: no source file includes a header of a layer above its own. The order comes
// from the build (lowest first); stand-ins belong to the composition root's level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// Rank of the layer a path below src/ belongs to (the longest matching folder), -1 if none. A
// stand-in folder named after a layer is part of that layer; other stand-ins sit with the root.
int Rank(const std::vector<std::string>& layers, const std::string& path) {
    std::string p = path;
    if (p.rfind("standin/", 0) == 0) {
        const std::size_t end = p.find('/', 8);
        const std::string unit = p.substr(8, end == std::string::npos ? std::string::npos : end - 8);
        const bool isLayer = std::find(layers.begin(), layers.end(), unit) != layers.end();
        p = isLayer ? p.substr(8) : "app/";
    }
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string dir = layers[i] + "/";
        if (p.rfind(dir, 0) == 0 && dir.size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = dir.size();
        }
    }
    return best;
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

// "file: includes header" for every include of a higher layer under root (a src/ folder).
std::vector<std::string> UpwardIncludes(const fs::path& root, const std::vector<std::string>& layers) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string self = fs::relative(entry.path(), root).generic_string();
        const int own = Rank(layers, self);
        if (own < 0) continue;   // the process entry sits above every layer
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const std::string header = IncludedHeader(line);
            if (!header.empty() && Rank(layers, header) > own) found.push_back(self + ": includes " + header);
        }
    }
    return found;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

}  // namespace

TEST(Layers, NoSourceIncludesAHigherLayer) {
    const auto layers = Split(ZQ7_LAYERS);
    ASSERT_GT(layers.size(), 4u);
    const auto found = UpwardIncludes(fs::path(ZQ7_SOURCE_DIR) / "src", layers);
    std::string text;
    for (const auto& f : found) text += f + "\n";
    EXPECT_TRUE(found.empty()) << text;
}

TEST(Layers, TheCheckFindsAnUpwardInclude) {
    const fs::path root = fs::temp_directory_path() / ("zq7_layers_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "core/a.cpp", "#include \"core/a.h\"\n#include <vector>\n");
    Write(root / "core/a.h", "#pragma once\n");
    Write(root / "win/w.h", "#pragma once\n#include \"core/a.h\"\n");
    Write(root / "front/headless/f.cpp", "#include \"win/w.h\"\n");
    Write(root / "standin/x/s.cpp", "#include \"app/app.h\"\n");
    Write(root / "win/y.cpp", "#include \"standin/win/h.h\"\n");
    const std::vector<std::string> layers = {"core", "win", "front/headless", "app"};
    EXPECT_TRUE(UpwardIncludes(root, layers).empty());
    // An include of a higher layer, also from a sub-folder and through spacing, is found.
    Write(root / "core/files/b.cpp", "  #  include \"win/w.h\"\n");
    Write(root / "win/x.cpp", "#include \"front/headless/f.h\"\n");
    Write(root / "core/c.cpp", "#include \"standin/win/h.h\"\n");
    auto found = UpwardIncludes(root, layers);
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "core/c.cpp: includes standin/win/h.h");
    EXPECT_EQ(found[1], "core/files/b.cpp: includes win/w.h");
    EXPECT_EQ(found[2], "win/x.cpp: includes front/headless/f.h");
    fs::remove_all(root);
}
