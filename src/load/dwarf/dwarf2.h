// The DWARF 2 reader: compilation units of .debug_info with their abbreviations, types and
// location expressions, the line programs of .debug_line, and the debug pass that the readers
// share (built-in types, language, the post-processing at the end of a load).
//
// The reader works over sections held in memory. The ELF loader hands it the bytes it already
// holds; an object loader that only knows file positions (COFF) uses DW2_OpenFileSections, which
// reads the sections out of the open load file first.
#pragma once
#include <cstdint>
#include <vector>

struct SymbolModule;

// One debug section as the reader sees it: its bytes, size and link-time address (sh_addr).
struct Dw2Section {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t address = 0;
};

struct Dw2Sections {
    Dw2Section info, abbrev, line, loc, str, macinfo;
    std::uint32_t infoAlign = 0;  // .debug_info's alignment, 1 stored as 0
    bool bigEndian = true;
};

// Load options of the ELF option table that the readers consult.
struct Dw2Options {
    bool anySym = false, globTypes = false, ghills = false, forceLines = false, bugfix = false, bugfix2 = false;
    bool noMerge = false, mri = false, gnu = false, cfront = false, metrowerks = false;
    int pack = -1;  // -1 off, 0 PACK, 2 FASTPACK
};
Dw2Options& DW2_Options();

// ---- The pass --------------------------------------------------------------------------------
// Opens the .debug_info pass: working tables, built-in types, language, the "Global" module as
// the outermost scope.
void DW2_Start(const Dw2Sections& sections, SymbolModule* global);
// One slice over .debug_info: 1 to be called again, 0 when the section is done.
int DW2_ReadInfoStep();
// Starts the line programs (from the program's first module).
void DW2_StartLines();
// One slice of the line programs: 1 to be called again, 0 when every module is done.
int DW2_ReadLineStep();
// One slice of .debug_macinfo over the modules (1 while modules remain).
int DW2_ReadMacrosStep();
// The end of the pass: post-processing of functions and types, then the working tables go.
void DW2_Finish();
// The C++ steps of the post-processing, for every reader that makes C++ classes (the DWARF pass
// runs them from DW2_Finish):
// completes the classes whose class header keeps spare entries for virtual bases (only when C++
// was seen and CFRONT is off; GNU places the base objects behind the members and uses the
// compiler's _vb$ members), then lets forward references take over the type they name;
void DBG_ResolveClassLayouts(bool cppSeen, bool cfront, bool gnu);
// gives functions and variables typed by an alias record (an abstract origin or a declaration) the
// record's name and the type behind it;
void DBG_ResolveAliasRecords();
// strips the numeric prefixes C++ compilers give local variables (_1x, __2_3__y);
void DBG_StripCppLocalPrefixes();
// the CFRONT names: numeric prefixes of locals and the "__" tails of enumeration constants.
void DBG_CfrontNames();
// Frees everything the pass holds (also after a failed load).
void DW2_Cleanup();
// Statistics of the last pass, for tests.
std::uint32_t DW2_BytesConsumed();

// "@" and the next number of the load's generated-name counter; returns the length.
int DW2_GeneratedName(char* buffer);
void DW2_ResetGeneratedNames();

// ---- DWARF 1 -----------------------------------------------------------------------------------
// .debug and .line of DWARF Version 1. The pass runs after a DWARF 2 pass of the same load (or on
// its own); DW2_Finish then post-processes both.
struct Dw1Sections {
    Dw2Section debug, line;
    Dw2Section srcinfo, sfnames;  // the extension sections that name a unit's files
    bool bigEndian = true;
};
void DW1_Start(const Dw1Sections& sections, SymbolModule* global);
int DW1_ReadDebugStep();
void DW1_StartLines();
int DW1_ReadLineStep();
// The line reader that splits each unit's table by the source files of its .debug_srcinfo entry
// (the load option INCLUDE with a .debug_srcinfo section).
int DW1_ReadLineSrcInfoStep();

// ---- Object loaders that know only file positions (COFF) -----------------------------------
// The DWARF sections of the open load file, each by file offset, size and link-time address
// (a size of 0: the section is absent). The sections are read into memory here and the pass is
// opened over them; the caller then runs DW2_ReadInfoStep, DW2_StartLines, DW2_ReadLineStep and
// DW2_Finish like the ELF loader, and DW2_Cleanup in its clean-up.
struct Dw2FileSection {
    std::uint32_t offset = 0, size = 0, address = 0;
};
struct Dw2FileSections {
    Dw2FileSection info, abbrev, line, loc, str, macinfo;
};
void DW2_OpenFileSections(const Dw2FileSections& sections, bool bigEndian, SymbolModule* global);

// ---- Location expressions ---------------------------------------------------------------------
struct Dw2Location {
    std::uint32_t value = 0;
    std::uint8_t kind = 0x40;  // 0 constant, 0x10 register, 0x20 register-relative, 0x40 memory, 255 number
    std::uint32_t baseRegister = 0;
    bool deref = false;
};
// Decodes [p, end); returns where decoding stopped, or null when the expression is not supported.
// frameRegister is the register DW_OP_fbreg counts from.
const std::uint8_t* DW2_DecodeLocation(const std::uint8_t* p, const std::uint8_t* end, bool bigEndian,
                                       int frameRegister, Dw2Location* out);
// The location of a virtual base as the current C++ compilers give it (the object's table pointer
// read, the base's offset read from the table that many bytes before where it points, added to
// the object's address): true with that distance.
bool DW2_VirtualBaseEntry(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t* distance);
// A DWARF register number as a register index of the register model; -1 when it has none.
int DW2_MapRegister(std::uint32_t n);
