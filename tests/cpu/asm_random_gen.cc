// Writes the random lines of each class as source files for the reference assembler, each line
// at its own slot, so that every line's code can be found.
#include <cstdio>
#include <string>

#include "asm_random.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    const char* const directive[3] = {"", "\t.h8300h\n", "\t.h8300s\n"};
    const char classes[3] = {'0', 'H', 'S'};
    for (int c = 0; c < 3; ++c) {
        std::FILE* f = std::fopen((dir + "/random_" + classes[c] + ".s").c_str(), "w");
        if (!f) return 1;
        std::fputs(directive[c], f);
        std::fputs("\t.text\n", f);
        std::uint32_t at = 0;
        for (const auto& l : AsmRandomLines(classes[c])) {
            std::fprintf(f, "\t.org 0x%x\n\t%s\n", at, l.ref.c_str());
            at += kAsmRandomSlot;
        }
        std::fprintf(f, "\t.org 0x%x\n", at);
        if (std::fclose(f) != 0) return 1;
    }
    return 0;
}
