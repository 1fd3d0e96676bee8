// Writes the controller firmware files the modelled controller boots: the header with the
// version record and two empty sections, one file per path given. Real firmware is the hardware's
// data, which the program does not carry.
#include <cstdio>

#include "link/firmware_file.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s file...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!WriteFirmware(argv[i], {}, {})) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i]);
            return 1;
        }
    }
    return 0;
}
