// The 32-bit ELF values the loader reads: identification bytes, the byte offsets of the header,
// program header, section header, symbol and REL entry fields, and the type, flag and index
// values it tests.
#pragma once
#include <cstdint>

// Identification bytes and the values accepted in them.
enum : std::uint32_t {
    EI_CLASS = 4, EI_DATA = 5, EI_VERSION = 6,
    ELFCLASS32 = 1, ELFDATA2MSB = 2, EV_CURRENT = 1,
};

// ELF header fields.
enum : std::uint32_t {
    E_VERSION = 20, E_ENTRY = 24, E_PHOFF = 28, E_SHOFF = 32, E_PHENTSIZE = 42, E_PHNUM = 44, E_SHENTSIZE = 46,
    E_SHNUM = 48, E_SHSTRNDX = 50,
    ELF_HEADER_SIZE = 52,
};

// Program header fields and the one segment type loaded.
enum : std::uint32_t {
    P_TYPE = 0, P_OFFSET = 4, P_VADDR = 8, P_PADDR = 12, P_FILESZ = 16,
    ELF_PHDR_USED_SIZE = 20,  // the bytes of the fields above
    PT_LOAD = 1,
};

// Section header fields, section types and flags.
enum : std::uint32_t {
    SH_NAME = 0, SH_TYPE = 4, SH_FLAGS = 8, SH_ADDR = 12, SH_OFFSET = 16, SH_SIZE = 20, SH_ADDRALIGN = 32,
    ELF_SHDR_USED_SIZE = 36,  // the bytes up to and with sh_addralign
    SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3, SHT_RELA = 4, SHT_NOBITS = 8, SHT_REL = 9,
    SHF_WRITE = 0x1, SHF_ALLOC = 0x2, SHF_EXECINSTR = 0x4,
};

// Section indices with a meaning of their own.
enum : std::uint32_t { SHN_COMMON = 0xFFF2 };

// Symbol table entries: fields, size and the symbol types taken.
enum : std::uint32_t {
    ST_NAME = 0, ST_VALUE = 4, ST_SIZE = 8, ST_INFO = 12, ST_SHNDX = 14,
    ELF_SYM_SIZE = 16,
    STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2, STT_LOPROC = 13,
};

// REL entries: fields, size and the two relocation types applied (a 32-bit field in either
// numbering the target compilers use).
enum : std::uint32_t {
    R_OFFSET = 0, R_INFO = 4,
    ELF_REL_SIZE = 8,
    R_WORD32 = 1, R_WORD32_ALT = 2,
};
