// The standard output of a command run by the shell: the real tools' output the tests compare with.
#pragma once
#include <cstdio>
#include <string>

inline std::string TEST_ToolOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}
