// The stab entry types (the type byte with its external bit clear).
#pragma once
#include <cstdint>

enum : std::uint8_t {
    N_UNDF = 0x00, N_ABS = 0x02, N_TEXT = 0x04, N_DATA = 0x06, N_BSS = 0x08, N_INDR = 0x0A, N_SETT = 0x16,
    N_SETV = 0x1C, N_FN = 0x1E, N_GSYM = 0x20, N_FUN = 0x24, N_STSYM = 0x26, N_LCSYM = 0x28, N_OPT = 0x3C,
    N_RSYM = 0x40, N_SLINE = 0x44, N_DSLINE = 0x46, N_BSLINE = 0x48, N_SO = 0x64, N_LSYM = 0x80,
    N_BINCL = 0x82, N_SOL = 0x84, N_PSYM = 0xA0, N_EINCL = 0xA2, N_LBRAC = 0xC0, N_EXCL = 0xC2, N_RBRAC = 0xE0,
};
