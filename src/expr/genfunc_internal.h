// Shared by the files of the general expression functions: reading argument copies and writing
// the result area in the value form of the result type, and the handlers the table names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/softfloat.h"
#include "expr/expr.h"

namespace genf {

// Argument copies: 64-bit integers, zero-terminated texts, SoftFloat, Bitmask.
inline std::int64_t Int(const void* arg) {
    std::int64_t v;
    std::memcpy(&v, arg, sizeof v);
    return v;
}
inline const char* Text(const void* arg) { return static_cast<const char*>(arg); }
// The length of a text argument, never beyond the value part of a result record.
inline std::size_t TextLength(const void* arg) { return strnlen(Text(arg), PAR_TEXT_MAX); }
inline SoftFloat Float(const void* arg) {
    SoftFloat f;
    std::memcpy(&f, arg, sizeof f);
    return f;
}
inline std::uint64_t MaskValue(const void* arg) {
    std::uint64_t v;
    std::memcpy(&v, arg, sizeof v);
    return v;
}
inline std::uint64_t MaskMask(const void* arg) {
    std::uint64_t m;
    std::memcpy(&m, static_cast<const char*>(arg) + 8, sizeof m);
    return m;
}

// Results.
inline void PutInt(void* result, std::int64_t v) { std::memcpy(result, &v, sizeof v); }
inline void PutBool(void* result, bool on) { PutInt(result, on ? 1 : 0); }
inline void PutFloat(void* result, SoftFloat f) { std::memcpy(result, &f, sizeof f); }
inline void PutMask(void* result, std::uint64_t value, std::uint64_t mask) {
    std::memcpy(result, &value, sizeof value);
    std::memcpy(static_cast<char*>(result) + 8, &mask, sizeof mask);
}
// Copies n characters (cut to the longest String) and the terminating zero.
inline void PutText(void* result, const char* text, std::size_t n) {
    if (n > PAR_TEXT_MAX) n = PAR_TEXT_MAX;
    char* out = static_cast<char*>(result);
    if (n) std::memmove(out, text, n);
    out[n] = 0;
}
inline void PutText(void* result, const char* text) {
    PutText(result, text ? text : "", text ? strnlen(text, PAR_TEXT_MAX) : 0);
}

}  // namespace genf

#define GENF_HANDLER(name) \
    void name([[maybe_unused]] void* result, [[maybe_unused]] void* const* args)

// Strings, conversions, formats and floats (genfunc_string.cpp).
GENF_HANDLER(GENF_StringChar);
GENF_HANDLER(GENF_StringCut);
GENF_HANDLER(GENF_StringFind);
GENF_HANDLER(GENF_StringLen);
GENF_HANDLER(GENF_StringLower);
GENF_HANDLER(GENF_StringMid);
GENF_HANDLER(GENF_StringScan);
GENF_HANDLER(GENF_StringUpper);
GENF_HANDLER(GENF_ConvTimeS);
GENF_HANDLER(GENF_ConvTimeMs);
GENF_HANDLER(GENF_ConvTimeUs);
GENF_HANDLER(GENF_ConvSignedByte);
GENF_HANDLER(GENF_ConvSignedWord);
GENF_HANDLER(GENF_ConvSignedLong);
GENF_HANDLER(GENF_ConvSame);
GENF_HANDLER(GENF_ConvMaskValue);
GENF_HANDLER(GENF_ConvMaskMask);
GENF_HANDLER(GENF_ConvIntToMask);
GENF_HANDLER(GENF_ConvFloatToInt);
GENF_HANDLER(GENF_FloatSqrt);
GENF_HANDLER(GENF_FloatLog);
GENF_HANDLER(GENF_FloatLog10);
GENF_HANDLER(GENF_FloatExp);
GENF_HANDLER(GENF_FloatExp10);
GENF_HANDLER(GENF_FormatHex);
GENF_HANDLER(GENF_FormatDecimal);
GENF_HANDLER(GENF_FormatUDecimal);
GENF_HANDLER(GENF_FormatBinary);
GENF_HANDLER(GENF_FormatFloat);

// Host files, directories, environment and clock (genfunc_os.cpp).
GENF_HANDLER(GENF_OsDir);
GENF_HANDLER(GENF_OsFile);
GENF_HANDLER(GENF_OsFileTime);
GENF_HANDLER(GENF_OsFileDate);
GENF_HANDLER(GENF_OsFileDate2);
GENF_HANDLER(GENF_OsFileSize);
GENF_HANDLER(GENF_OsFilePath);
GENF_HANDLER(GENF_OsFileName);
GENF_HANDLER(GENF_OsFileExtension);
GENF_HANDLER(GENF_OsFileLink);
GENF_HANDLER(GENF_OsTmpFile);
GENF_HANDLER(GENF_OsPwd);
GENF_HANDLER(GENF_OsPsd);
GENF_HANDLER(GENF_OsPhd);
GENF_HANDLER(GENF_OsPtd);
GENF_HANDLER(GENF_OsPpd);
GENF_HANDLER(GENF_OsId);
GENF_HANDLER(GENF_OsEnv);
GENF_HANDLER(GENF_NodeName);
GENF_HANDLER(GENF_ClockUnix);
GENF_HANDLER(GENF_ClockSeconds);
GENF_HANDLER(GENF_ClockTime);
GENF_HANDLER(GENF_ClockDate);

// Parser state, fixed answers and the reserved records (genfunc_state.cpp).
GENF_HANDLER(GENF_Random);
GENF_HANDLER(GENF_Radix);
GENF_HANDLER(GENF_Eval);
GENF_HANDLER(GENF_EvalType);
GENF_HANDLER(GENF_False);
GENF_HANDLER(GENF_EmptyText);
GENF_HANDLER(GENF_VersionBuild);
GENF_HANDLER(GENF_OsSymbol);
GENF_HANDLER(GENF_OsSegment);

// Values kept by subsystems not built yet (genfunc_neighbours.cpp) and the window system.
GENF_HANDLER(GENF_Found);
GENF_HANDLER(GENF_Warnings);
GENF_HANDLER(GENF_HelpMessage);
GENF_HANDLER(GENF_OsReturn);
GENF_HANDLER(GENF_TrackTime);
GENF_HANDLER(GENF_SelectionString);
GENF_HANDLER(GENF_DialogString);
GENF_HANDLER(GENF_DialogBoolean);
GENF_HANDLER(GENF_WindowName);
GENF_HANDLER(GENF_Zembrix);
GENF_HANDLER(GENF_Stg);
GENF_HANDLER(GENF_JamExportValue);
GENF_HANDLER(GENF_JamExportString);
GENF_HANDLER(GENF_JamExitCode);
GENF_HANDLER(GENF_BusData);
GENF_HANDLER(GENF_DiagTdiag);

// The buses of the emulator (genfunc_bus.cpp).
GENF_HANDLER(GENF_BusFiRead);
GENF_HANDLER(GENF_BusFmRead);
GENF_HANDLER(GENF_BusFcRead);
GENF_HANDLER(GENF_BusEeRead);
GENF_HANDLER(GENF_BusPbRead);
GENF_HANDLER(GENF_BusPaRead);
GENF_HANDLER(GENF_BusFdRead);
GENF_HANDLER(GENF_BusFrRead);
GENF_HANDLER(GENF_BusFtRead);
GENF_HANDLER(GENF_BusFbRead);
GENF_HANDLER(GENF_BusFdDword);
GENF_HANDLER(GENF_BusFrDword);

// Clears the neighbour values (genfunc_neighbours.cpp).
void GENF_ResetNeighbours();
