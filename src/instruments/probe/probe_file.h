// The analyzer data file (little-endian): a 32-byte magic, the recording's time origin and sample
// period, its rate flags, {record size 17, record-number count, last record, reference record},
// the line map (1,056 16-bit record bits, 0xFFFF for a line not recorded), then 17-byte records
// {time, 8 lane bytes, flag byte}, oldest first, one per hardware sample.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instruments/probe/probe.h"
#include "trace/items.h"

inline constexpr char ZB_FILE_MAGIC[32] = "quarnex port analyzer2 data   \x1A";
inline constexpr std::size_t ZB_FILE_MAP = 80;
inline constexpr std::size_t ZB_FILE_RECORDS = ZB_FILE_MAP + 2 * ZB_LINES;   // 2,192
inline constexpr std::uint32_t ZB_FILE_RECORD_BYTES = 17;
inline constexpr std::uint16_t ZB_FILE_NO_LINE = 0xFFFF;

struct ZbFileHeader {
    std::uint64_t origin = 0, period = 0;
    std::uint8_t rateMode = 0, doubleRate = 0, quadRate = 0, soc = 0;
    std::uint32_t recordSize = ZB_FILE_RECORD_BYTES, count = 0;
    std::int32_t last = -1, ref = 0;
};

// Writes the header and line map into the first ZB_FILE_RECORDS bytes of out.
void ZB_PutFileHeader(const ZbFileHeader& h, const std::array<std::int32_t, ZB_LINES>& map, std::uint8_t* out);
// Reads them back: false for another magic, a record size other than 17 or a line map naming a
// bit beyond a record's data words (such a file would be read past its records).
bool ZB_ParseFileHeader(const std::uint8_t* bytes, std::size_t size, ZbFileHeader* h,
                        std::array<std::int32_t, ZB_LINES>* map);
// The file of records first..last of a source, and a file's bytes (plain or packed) loaded as the
// file source ("#ana_invmagic", "#com_unpackf" for what cannot be one).
std::vector<std::uint8_t> ZB_BuildFile(ProbeSource* s, std::int32_t first, std::int32_t last);
// A file's bytes, unpacked in place when packed, with their header and line map; raises what
// ZB_LoadFileBytes does for a file that is none or whose records are not all there.
void ZB_ReadFileImage(std::vector<std::uint8_t>& bytes, ZbFileHeader* h, std::array<std::int32_t, ZB_LINES>* map);
int ZB_LoadFileBytes(std::vector<std::uint8_t> bytes);
// The data files' writer, shared by the analyzer-type instruments: the bytes through a temporary
// sibling that replaces the file only when all was written; and the packed form of plain bytes.
void ZB_WriteThroughTemporary(const char* name, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ZB_PackedImage(const std::vector<std::uint8_t>& plain);
// The options of SAVE: true for /PACK.
bool ZB_ReadSaveOptions();
// The VHDL testbench of the display items (lines as std_logic, words as vectors; times left out)
// over records first..last.
std::string ZB_ExportText(ProbeSource* s, const std::vector<TraceItem>& items, std::int32_t first, std::int32_t last,
                          const std::function<void(std::int64_t, std::int64_t)>& progress);
