// Build-time generator of the online manual: helpgen SOURCE OUTPUT. Writes OUTPUT through a
// temporary file, so that a failed run never leaves a partial manual behind.
// (A .cc file: it has its own main and stays out of the core library.)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/help/help_build.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: helpgen SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "helpgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> database;
    std::string error;
    if (!HELP_BuildDatabase(source, &database, &error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    std::string temporary = std::string(argv[2]) + ".tmp";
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
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "helpgen: cannot replace %s\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
