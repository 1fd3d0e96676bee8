// The ELF loader's state (one record for the running load).
#pragma once
#include <cstdint>
#include <vector>

#include "load/dwarf/dwarf2.h"

struct SectionRecord;
struct SymbolModule;

struct ElfSection {
    std::uint32_t offset = 0, size = 0, address = 0;
};

struct ElfSections {
    ElfSection debug, line, info, abbrev, dline, loc, str, macinfo, sfnames, srcinfo, stab, stabstr;
    ElfSection vdebug, vline, vdbstrtab, mdebug;
    ElfSection relDebug, relInfo, relLine, relDline, relStab;
    std::uint32_t infoAlign = 0;
    bool lineSeen = false;
    int relKind = 0;  // 0 none, 1 REL, 2 RELA: the last relocation section with a size
    std::vector<std::uint8_t> abbrevData, locData, strData;
    std::uint32_t symtabOffset = 0, symtabSize = 0, symtabCount = 0;
};

struct ElfOptions {
    Dw2Options dw;
    bool fpu = false, codeSec = false, logLoad = false, fastGlobTypes = false, stabsOnly = false, dwarfOnly = false;
    bool cpp = false, gcc3 = false, chill = false, wrs = false, absLines = false, relPath = false, chainedStab = false;
};

inline constexpr int kElfMaxReloc = 16;
struct ElfRelocEntry {
    char name[16] = {};
    char after[16] = {};
    std::uint32_t address = 0;
};

struct ElfLoadState {
    int state = 0;
    std::vector<std::uint8_t> image;  // the whole file
    bool bigEndian = false;
    std::uint32_t entry = 0, phoff = 0, shoff = 0;
    std::uint32_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    char* shstrtab = nullptr;
    std::uint32_t shstrtabSize = 0;
    char* strtab = nullptr;
    std::uint32_t strtabSize = 0;
    std::uint32_t nextHeader = 0, nextSymbol = 0;
    std::uint32_t xferAddress = 0, xferCount = 0, xferOffset = 0;
    int xferBack = 1;
    ElfSections sec;
    ElfOptions options;
    SymbolModule* global = nullptr;
    // Relocation mode.
    ElfRelocEntry reloc[kElfMaxReloc];
    int relocCount = 0;
    std::vector<SectionRecord*> sectionRecords;
    // The distances sections and symbols moved, modulo 2^32 like the addresses they are added to.
    std::vector<std::uint32_t> sectionOffsets;
    std::vector<std::uint32_t> symbolOffsets;
    std::uint32_t textOffset = 0, dataOffset = 0, bssOffset = 0;
    std::uint32_t commonStart = 0;
    std::vector<std::uint8_t> relocated[6];  // .debug_info, .debug_line, .debug_macinfo, .debug, .line, .stab copies
    // The relocated .stab copy the stabs reader reads in place of the load file, which waits here.
    FileObject* stabCopy = nullptr;
    FileObject* savedFile = nullptr;
};
