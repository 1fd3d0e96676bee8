// The debugger's view of addresses: the AddressValue, the classes that addresses without one
// get, the text forms of addresses and ranges, the tracked addresses, and the argument readers
// for addresses, ranges, value lists and floats.
#pragma once
#include <cstdint>

struct AddressValue {
    std::uint32_t offset;
    std::uint32_t access;
};

inline constexpr std::uint32_t ACCESS_P = 0x11000000u;
inline constexpr std::uint32_t ACCESS_D = 0x21000000u;
inline constexpr std::uint32_t ACCESS_BIT = 0x20000u;
inline constexpr std::uint32_t ACCESS_NOCLASS = 0x100000u;
inline constexpr std::uint32_t ACCESS_HOST = 0xE0000u;
inline constexpr std::uint32_t ACCESS_USR = 0xF0000u;

// ---- Classes ---------------------------------------------------------------------------------
std::uint32_t EMU_ApplyDataClass(AddressValue* address);
std::uint32_t EMU_ApplyProgramClass(AddressValue* address);
void EMU_ApplyDataClassWrapper(AddressValue* address);
void EMU_SetTrackProgramAddress(AddressValue address);
void EMU_SetTrackDataAddress(AddressValue address);
bool EMU_TrackProgramAddress(AddressValue* out);
bool EMU_TrackDataAddress(AddressValue* out);
// No window's address is tracked any more (another kind of window became the active one).
void EMU_ClearTrackAddresses();

// ---- Text forms ------------------------------------------------------------------------------
int EMU_FormatAddressFixed(char* buffer, AddressValue address);   // 10, not terminated
int EMU_FormatAddress(char* buffer, AddressValue address);        // terminated
int EMU_FormatRangeFixed(char* buffer, AddressValue start, AddressValue end);
int EMU_FormatRange(char* buffer, AddressValue start, AddressValue end);
void EMU_PrintAddressFixed(AddressValue address);
void EMU_PrintAddress(AddressValue address);
void EMU_PrintRangeFixed(AddressValue start, AddressValue end);
void EMU_PrintRange(AddressValue start, AddressValue end);
// The four-character class prefix.
const char* EMU_ClassPrefix(std::uint32_t access);

// ---- Readers ----------------------------------------------------------------------------------
std::uint32_t EMU_ParseArg(std::uint32_t flags);
std::uint32_t EMU_ParseValueString(const char* text, std::uint32_t flags);

struct DataList {
    std::uint8_t data[256];
    std::uint8_t mask[256];
    int length;
    int elementWidth;
    int masked;
    int littleEndian;
    std::uint32_t format;
};
const DataList& EMU_DataList();
void EMU_ParseDataList(std::uint32_t flags);
void EMU_AppendDataValue(std::uint64_t value, std::uint64_t mask);

int EMU_IsLittleEndian();
void EMU_SetLittleEndian(int on);

// Tests.
void EMU_ResetAddressForTests();
