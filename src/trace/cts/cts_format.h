// The trace list's nested display of the trace context: the lines around a record as the folds of
// the call nesting show them, built from the nodes of the blocks they walk through within a
// deadline, for the CPU-state list to paint.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cts {

// Kinds of the display's lines; those with bit 0x0001 carry the record number, which the first
// line of a record keeps alone (a record line that loses it becomes LINE_REPEATED).
enum : std::uint16_t {
    LINE_RECORD = 0x0001,      // a record, with the list's columns
    LINE_INSTRUCTION = 0x0002, // a call instruction, behind the record line of its first fetch
    LINE_SOURCE = 0x0004,      // a source line begun at the record
    LINE_VALUE = 0x1000,       // a value text: a line's variable, a parameter, a return value
    LINE_EXIT = 0x1301,        // a function's exit
    LINE_LINE_END = 0x1500,    // the end of a source line that calls nothing
    LINE_RETURN = 0x1600,      // the calling line going on after its call returned
    LINE_REPEATED = 0x5100,    // a record line behind another line of the same record
    LINE_ENTRY = 0x5201,       // a function's entry, with its parameters below it
    LINE_STAT_MARK = 0x5400,   // a statistics mark: the symbol of its value (a task switch: the task's)
    LINE_EXCEPTION = 0x5800,   // an exception taken at the record
};
inline constexpr std::uint16_t LINE_NUMBERED = 0x0001;

struct DisplayLine {
    std::uint16_t kind;
    std::int32_t record;
    std::uint32_t address;   // the instruction's
    int depth;               // the call depth it is indented by
    int lineNumber;          // a source line's number, else 0
    std::string marks;       // the four tree-mark cells of an entry, a source line or its end, else blanks
    std::string text;
    // The lines with times: an entry's runs from the function's entry; an exit's, a line end's
    // and a return line's to the record of the next line of those three kinds (none when that
    // lies beyond the lines built).
    std::int32_t timeTo;
};
// Whether a line is an entry, or one whose time runs to the next such line (an entry or an exit
// also when it gave up the record number to a line above).
constexpr bool IsEntry(std::uint16_t kind) { return (kind | LINE_NUMBERED) == LINE_ENTRY; }
constexpr bool TimedToNext(std::uint16_t kind) {
    return (kind | LINE_NUMBERED) == LINE_EXIT || kind == LINE_LINE_END || kind == LINE_RETURN;
}
inline constexpr std::int32_t kNoTimeTo = static_cast<std::int32_t>(0x80000000u);

struct DisplayLines {
    std::vector<DisplayLine> lines;
    std::size_t anchor = 0;     // the first line at or after the record asked for
    bool incomplete = false;    // the deadline cut the walk short: ask again later
};

inline constexpr std::uint32_t kFormatDeadlineMs = 1000;
// At least `before` lines in front of the record's first line (fewer at the trace's start) and
// `after` from it on, none of the records beyond `through`. The trace must have been processed
// for the views (CTS_ProcessTrace).
DisplayLines FormatNestingLines(std::int32_t record, int before, int after, std::int32_t through = 0x7FFFFFFF,
                                std::uint32_t deadlineMs = kFormatDeadlineMs);

// A function's name at its address, else the address; the text of the source line that starts
// at an address (its number out), blank-trimmed, else empty.
std::string FunctionName(std::uint32_t address);
std::string SourceText(std::uint32_t address, int* number = nullptr);
std::string Joined(const std::vector<std::string>& values);

}  // namespace cts
