// Three small control groups: TARGET (the target pod's MAP and reset-out lines and the download
// of an Intel-hex image into the pod), TrOnchip (the on-chip trace's CONVert switch) and the
// analyzer's trigger delay that TrOnchip shares.
#pragma once
#include <cstdint>
#include <vector>

int EMU_TargetGroup(std::intptr_t value);
int EMU_TrOnchipGroup(std::intptr_t value);
// Analyzer.TDelay: a cycle count, or a percentage of the trace depth with "%".
int EMU_TriggerDelayCommand(std::intptr_t value);
int EMU_TrOnchipStore(std::intptr_t value);
void EMU_TargetReset();
// An Intel-hex file into an image of half the file's size: the end of the highest data byte.
// Malformed text raises "!!illegal file"; a bad checksum is shown and the record kept.
std::uint32_t EMU_ReadIntelHexImage(const char* name, std::vector<std::uint8_t>& image);
std::uint8_t EMU_TrOnchipConvert();
std::uint32_t EMU_TriggerDelay();
std::uint32_t& EMU_TraceDepth();   // the analyzer's depth in cycles (a setting until it reports one)
void EMU_ResetTargetForTests();
