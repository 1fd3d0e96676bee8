// The program flow of the trace list: the instructions reconstructed from the program fetches,
// each shown as a line of its own between the bus cycles (behind its last fetch, in front of the
// data cycles it makes), with the source lines it begins.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "trace/items.h"

// The list modes the list-mode items set (1 << their mode code; Mix sets Asm and Hll).
enum : std::uint32_t {
    TLM_LABEL = 0x1, TLM_ASM = 0x2, TLM_HLL = 0x4, TLM_COMMENT = 0x10, TLM_ADDRESS = 0x20, TLM_NOFETCH = 0x40,
    TLM_HLLONLY = 0x80, TLM_DIAG = 0x4000, TLM_TIME = 0x100000, TLM_CODE = 0x1000000,
};
inline constexpr std::uint8_t TRACE_MODE_MIX = 0xFE;   // the Mix item's code: Asm and Hll together
std::uint32_t TRACE_ListModes(const std::vector<TraceItem>& items);
bool TRACE_ListShowsFlow(std::uint32_t modes);

// A line of the flow: its text, the record whose time columns it shows (TIme), if any, and the
// address of its instruction.
struct FlowLine {
    std::string text;
    std::int32_t timeRecord = TRACE_NOT_GIVEN;
    std::uint32_t address = 0;   // the instruction's
    bool instruction = false;    // an instruction's line (else a source line)
};
// The line of the instruction whose first fetch is the record, behind the record column.
std::string TRACE_InstructionLine(std::int32_t record, std::uint32_t modes);
// Where an instruction line's text begins: behind the record column and the arrow cell.
std::size_t TRACE_FlowTextStart();
// For each record first..last of the current source the flow lines in front of its record line,
// and behind the last one the lines of an instruction that the source's last record completes.
struct FlowLines {
    std::vector<std::vector<FlowLine>> before;
    std::vector<FlowLine> after;
};
FlowLines TRACE_FlowLines(std::uint32_t modes, std::int32_t first, std::int32_t last);
