// The online manual as the build makes it: the repository's message texts and topic files run
// through the generator.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/help/help_build.h"

inline std::string TEST_ReadSourceFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The database bytes; empty with the generator's message in *error on a fault.
inline std::string TEST_BuildManual(std::string* error) {
    const std::filesystem::path help = std::filesystem::path(ZQ7_SOURCE_DIR) / "src/core/help";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(help / "topics"))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<HelpSourceFile> topics;
    for (const auto& f : files) topics.push_back({f.filename().string(), TEST_ReadSourceFile(f)});
    std::vector<std::uint8_t> db;
    if (!HELP_BuildManual(TEST_ReadSourceFile(help / "messages.txt"), topics, &db, error)) return "";
    return std::string(db.begin(), db.end());
}
