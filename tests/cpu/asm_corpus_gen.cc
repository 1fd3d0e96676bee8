// Writes the assembler corpus as source files for the reference assembler, one per class: each
// line at its own 16-byte slot (line i at address 16 * i) so that every line's code can be found.
#include <cstdio>
#include <string>

#include "asm_corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    const char* const directive[3] = {"", "\t.h8300h\n", "\t.h8300s\n"};
    const char classes[3] = {'0', 'H', 'S'};
    const auto corpus = AsmCorpus();
    for (int c = 0; c < 3; ++c) {
        std::FILE* f = std::fopen((dir + "/corpus_" + classes[c] + ".s").c_str(), "w");
        if (!f) return 1;
        std::fputs(directive[c], f);
        std::fputs("\t.text\n", f);
        int i = 0;
        for (const auto& l : AsmCorpus()) {
            if (l.cls != classes[c]) continue;
            std::fprintf(f, "\t.org 0x%x\n\t%s\n", 16 * i++, l.ref.c_str());
        }
        std::fprintf(f, "\t.org 0x%x\n", 16 * i);
        if (std::fclose(f) != 0) return 1;
    }
    return 0;
}
