// What the symbol text loader shares with the S-record loader: the reset, the word reader, the
// module lines and the symbols added to the current module.
#pragma once
#include <cstdint>

struct SymbolModule;

int SREC_Reset();
// A word up to a blank, CR or LF (stored with a NUL); returns the terminator; SREC_WordLength()
// is its length.
int SREC_ReadWord(char* buffer, int limit);
int SREC_WordLength();
// The line after its '$'.
void SREC_ModuleLine();
// The program's range widened by the current module's.
void SREC_WidenProgram();
void SREC_AddSymbol(const char* name, int length, std::uint32_t address, std::uint32_t access, bool translate,
                    bool toGlobal);
SymbolModule*& SREC_CurrentModule();
SymbolModule*& SREC_GlobalModule();
// A character that must exist: the end of the file is the file layer's error.
int SREC_Need();
