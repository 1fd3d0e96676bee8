// The analyzer data file: SAVE writes a record range of the current source (plain, or wrapped by
// gzip or packed), LOAD reads one back and serves it through the Analyzer's file source; EXPORT
// writes the decoded records for other tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/source.h"

inline constexpr int ANA_MAGIC_SIZE = 32;
inline constexpr int ANA_HEADER_SIZE = 24;
inline constexpr int ANA_DATA_OFFSET = ANA_MAGIC_SIZE + ANA_HEADER_SIZE;
inline constexpr int ANA_SIM_LAYOUT = 2;
inline constexpr int ANA_SIM_RECORD_SIZE = 26;   // address, two data words, time, six status bytes
inline constexpr int ANA_SECOND_ADDRESS_SIZE = 8;
inline constexpr int ANA_LINE_MAP_SIZE = 2112;   // the port analyzer's line map behind the header
inline constexpr int ANA_GZIP_LEVEL = 6;

enum AnaWrapper : int { ANA_PLAIN = 0, ANA_ZIP = 1, ANA_PACK = 2 };

// The 32 magic bytes of a data file.
std::vector<std::uint8_t> ANA_FileMagic();
// The 32 magic bytes of another data file of the family (the text, blank-filled, then the end mark).
std::vector<std::uint8_t> ANA_MagicOf(const char* text);
// The file's bytes (unwrapped) for records start..end of the source: header and records.
std::vector<std::uint8_t> ANA_FileImage(TraceSource* source, std::int32_t start, std::int32_t end);
// Writes the image through a temporary file renamed over the target only once it is complete.
void ANA_WriteFile(const std::string& name, const std::vector<std::uint8_t>& image, AnaWrapper wrapper);
TraceSource* ANA_FileSource();

// The export file's bytes for records start..end: the export header, then per record its class,
// lanes, address, data and the time in nanoseconds from the zero mark; all adds the status bytes,
// the auxiliary words and the second address.
std::vector<std::uint8_t> ANA_ExportImage(TraceSource* source, std::int32_t start, std::int32_t end, bool all);
inline constexpr int ANA_EXPORT_HEAD_SIZE = ANA_DATA_OFFSET + 8;
inline constexpr int ANA_EXPORT_RECORD_SIZE = 32;
inline constexpr int ANA_EXPORT_ALL_SIZE = 62;

int ANA_SaveCommand(CommandValue);
int ANA_ExportCommand(CommandValue);
// EXPORT over another live source (an instrument's recording; null: the analyzer's).
int ANA_ExportFrom(TraceSource* live);
int ANA_LoadCommand(CommandValue);
// The file's bytes as a data file: "#ana_invmagic" when they are none; the live data untouched.
void ANA_LoadImage(std::vector<std::uint8_t> bytes);
// The plain bytes of a PackedFile (through a temporary file beside it); false when it is none.
bool ANA_UnpackFile(const std::string& packed, std::vector<std::uint8_t>& plain);
// A data file's bytes, a PackedFile's unpacked: "#FILE_ERRNFD" when it cannot be read,
// "#ana_invmagic" when packed data does not unpack.
std::vector<std::uint8_t> ANA_ReadDataFile(const char* name);

// The options the data file commands share, read into ANA_FileOptions() (cleared before the read):
// FILE takes the loaded file's records in place of the live ones, ZIP, PACK and NoCompress choose
// the wrapper (the option's value).
struct AnaFileOptions {
    AnaWrapper wrapper = ANA_PLAIN;
    bool fromFile = false;
};
AnaFileOptions& ANA_FileOptions();
int ANA_FileOption(CommandValue);
int ANA_WrapperOption(CommandValue value);
void ANA_ResetFileForTests();
