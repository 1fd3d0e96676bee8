// Small string and memory routines shared by all subsystems.
#pragma once
#include <cstddef>
#include <cstdint>

// a-z to upper case; every other code unchanged.
inline int STR_ToUpper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

void STR_FillShorts(std::uint16_t* dst, int n, std::uint16_t value);
void STR_FillInts(std::uint32_t* dst, int n, std::uint32_t value);
void STR_FillLongs(std::uint32_t* dst, int n, std::uint32_t value);

// Copies at most n characters of src up to (not including) stop or the terminator into dst and
// terminates dst (dst holds n + 1). Returns the count; *end (when given) points at the first
// character not copied.
int STR_CopyUntilChar(char* dst, const char* src, int n, int stop, const char** end = nullptr);
// Copies at most n characters up to the terminator and terminates dst; returns the count.
int STR_CopyBounded(char* dst, const char* src, int n);
// 0 when the n bytes are equal, else the number of bytes from the first difference to the end.
int STR_CompareBytes(const void* a, const void* b, int n);
// Compares two texts: 0 and *exact := true when identical; otherwise the difference of the mapped
// characters at the first position where the mapping table (256 bytes, null: identity) tells them
// apart (0 when only unmapped differences exist).
int STR_CompareWithTable(const char* a, const char* b, const std::uint8_t* map, bool* exact);
// Index of c in the n bytes, or -1.
int STR_FindChar(const char* s, int n, int c);
int STR_FindByte(const std::uint8_t* s, int n, int c);
// Index of the last c before position pos (exclusive), or -1.
int STR_FindCharReverse(const char* s, int pos, int c);
