// Build-time generator of the online manual: helpgen OUTPUT MESSAGES [TOPICS...]. Writes OUTPUT
// through a temporary file, so that a failed run never leaves a partial manual behind.
// (A .cc file: it has its own main and stays out of the core library.)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/help/help_build.h"

namespace {

bool Read(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: helpgen OUTPUT MESSAGES [TOPICS...]\n");
        return 2;
    }
    std::string messages;
    std::vector<HelpSourceFile> topics;
    for (int i = 2; i < argc; ++i) {
        std::string text;
        if (!Read(argv[i], &text)) {
            std::fprintf(stderr, "helpgen: cannot read %s\n", argv[i]);
            return 1;
        }
        if (i == 2) messages = text;
        else topics.push_back({argv[i], text});
    }
    std::vector<std::uint8_t> database;
    std::string error;
    if (!HELP_BuildManual(messages, topics, &database, &error)) {
        std::fprintf(stderr, "helpgen: %s\n", error.c_str());
        return 1;
    }
    std::string temporary = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(database.data()),
                  static_cast<std::streamsize>(database.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "helpgen: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "helpgen: cannot replace %s\n", argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
