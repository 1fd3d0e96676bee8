// The COVerage group: the coverage map filled from the executed instructions of a trace, set and
// cleared by hand, saved and loaded, and shown as address runs, per module and per function, and
// as the rating column of Data.List.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/source.h"

struct CoverageMap;
struct WindowRecord;

int TRACE_CoverageGroup(CommandValue);
// Adds the instructions the records of a source executed; with marks, a marker breakpoint of
// those types on each instruction it covers first and each branch it completes.
void COV_AddTrace(TraceSource* s, CoverageMap& map, std::uint32_t marks = 0);
// Writes the file in place of the old one only when complete.
void COV_SaveFile(const std::string& name, const CoverageMap& map);
// Reads a file into a map of its own (raises the file's error or "#ana_invmagic").
void COV_LoadFile(const std::string& name, CoverageMap* out);
// The 10-character rating of a range of the program's map.
std::string TRACE_CoverageRating(std::uint32_t address, std::uint32_t length, bool* ok);
// The lines of a coverage window.
std::vector<std::string> TRACE_CoverageLines(const WindowRecord* w);
// The command an entry of a coverage window's local menu runs (Setup, Goto, List, Add, Load,
// Save, Init by their place; empty for Goto, which opens its dialog).
std::string TRACE_CoverageMenuCommand(const WindowRecord* w, int action);
CoverageMap* TRACE_CoverageMap();
void TRACE_ResetCoverage();
