// The analyzer's trigger RAM and its control block on the emulator: link message 83 carries the
// image in coded chunks, message 84 the 56-byte control block.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

// With the image flag writes `length` bytes of image in chunks; without it and with length 56
// sends the control block; other lengths send nothing. Only emulators with the analyzer take it.
void ANA_WriteTriggerRam(int image, const void* data, std::uint32_t length);
// The icd analyser's 4,096-byte block (the bank byte set for the reset's default program) and its
// counter settings: per counter whether it counts events and its value, and the ON-usage byte.
inline constexpr std::uint32_t ANA_TRIGGER_BLOCK = 4096, ANA_TRIGGER_SETTINGS = 33;
void ANA_WriteTriggerBlock(const std::uint8_t* block, int bank);
void ANA_SendTriggerSettings(const std::uint8_t events[3], const std::uint64_t values[3], std::uint8_t onUsage,
                             std::uint8_t* settings);

// PLOAD / PLOAD2 <file>: on the VOTH emulator the whole file becomes the trigger RAM; on trace
// modules of the module bus the resource file (a short one raises "#sapod_filefail"); without
// emulator hardware the file is only opened. The recording is switched off after it.
int ANA_PloadCommand(std::intptr_t);

struct CommandEntry;
// What the Analyzer asks of the trigger-program compilers above it; the trigger layer fills it.
struct AnaTriggerHooks {
    void (*compileDefault)();             // the reset's program (the empty or default program)
    const char* (*fileName)();            // the file the current program came from, "" for none
    CommandEntry* commands;               // Program, ReProgram and the hidden tuning commands
    const char* (*dataWidths)();          // A.DSEL(): the DATA widths, " " without data comparators
};
AnaTriggerHooks& ANA_TriggerHooks();

// The readers of the compiled program's published description (level and counter names); the
// trigger layer fills them, without it no level and no counter has a name.
struct AnaProgramInfoReaders {
    const char* (*levelName)(int level);                           // "" for a level without a name
    int (*findCounter)(const char* name, std::uint64_t* value);    // its index, or -1
    const char* (*counterName)(int index);                         // "" for a counter without a name
};
AnaProgramInfoReaders& ANA_ProgramInfoReaders();
// The level of that name, or -1.
int ANA_FindLevel(const char* name);
