// The COFF values the loader reads: the byte offsets of the file header, section header, symbol
// and line-number entry fields, their sizes, the section flags and the symbols' storage classes.
#pragma once
#include <cstdint>

// File header: the magic's first byte (the second the processor variant: 0 H8/300, 1 H8/300H,
// 2 H8S, 3 and 4 the H8/300H and the H8S in normal mode), fields, size.
enum : std::uint32_t {
    COFF_MAGIC = 0x83, COFF_MAGIC_LAST_VARIANT = 4,
    COFF_VARIANT_H8300 = 0, COFF_VARIANT_H8300H_NORMAL = 3, COFF_VARIANT_H8S_NORMAL = 4,
    F_NSCNS = 2, F_SYMPTR = 8, F_NSYMS = 12, F_OPTHDR = 16,
    FILHSZ = 20,
};

// Section header: fields, size, flags.
enum : std::uint32_t {
    S_PADDR = 8, S_VADDR = 12, S_SIZE = 16, S_SCNPTR = 20, S_LNNOPTR = 28, S_NLNNO = 34, S_FLAGS = 36,
    SCNHSZ = 40,
    STYP_TEXT = 0x20, STYP_DATA = 0x40, STYP_BSS = 0x80,
    STYP_DEBUG_INFO = 0xC003,  // the flags of a .debug_* section
    NLNNO_OVERFLOW = 0xFFFF,   // s_nlnno: the line entries run up to the symbol table
};

// Symbol table entries: fields of a symbol, of its auxiliary entry, and the entry size.
enum : std::uint32_t {
    N_NAME = 0, N_OFFSET = 4,  // a long name: four zero bytes, then its string-table offset
    N_VALUE = 8, N_SCNUM = 12, N_TYPE = 14, N_SCLASS = 16, N_NUMAUX = 17,
    SYMESZ = 18,
    X_TAGNDX = 0, X_FSIZE = 4, X_LNNO = 4, X_SIZE = 6, X_DIMEN = 8,
    X_FNAME_OFFSET = 4, X_FNAME_OFFSET_ALT = 14,  // a .file entry's name in the string table
};

// Line-number entries: the symbol index or address, the line number, the entry size.
enum : std::uint32_t { L_ADDR = 0, L_LNNO = 6, LINESZ = 8 };

// Fundamental types and derived-type codes of the type word.
enum : std::uint32_t {
    T_CHAR = 2, T_SHORT = 3, T_INT = 4, T_UCHAR = 12, T_USHORT = 13, T_UINT = 14,
    DT_ARY = 3, N_TMASK = 15, N_BTSHFT = 4,
};

// Storage classes.
enum : std::uint8_t {
    C_AUTO = 1, C_EXT = 2, C_STAT = 3, C_REG = 4, C_EXTDEF = 5, C_LABEL = 6, C_MOS = 8, C_ARG = 9,
    C_STRTAG = 10, C_MOU = 11, C_UNTAG = 12, C_TPDEF = 13, C_ENTAG = 15, C_MOE = 16, C_REGPARM = 17,
    C_FIELD = 18, C_BLOCK = 100, C_FCN = 101, C_EOS = 102, C_FILE = 103, C_ALIAS = 105, C_EXT2 = 114,
};
