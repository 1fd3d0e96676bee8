// The spool output of the character printer drivers ("PS", "LJ", "NEC", "RAW"): per driver slot a
// device opened at the start of a job, its line end, and a command run when the output is closed
// (to hand the file to a print spooler). The state exists from the slot's first configuration line.
#pragma once
#include <cstdint>
#include <string>

#include "commands/print/prt_stream.h"

struct PrinterEntry;
struct PrtGraphicCell;

// The current state is chosen by each request: the slot being served.
void PRT_SpoolSelect(int slot);
bool PRT_SpoolConfigured();
// One configuration line: "SPOOL=", "DEV=", "EOL=CR", "EOL=LF", "EOL=CRLF"; the reply is empty or
// the refusal.
void PRT_SpoolConfigure(const std::string& line, std::uint8_t* reply);
// Each answers 0, or -1 when there is no state, nothing open or the file refused.
int PRT_SpoolOpen();
int PRT_SpoolClose();     // then runs the spool command, when one is set
int PRT_SpoolByte(int byte);
int PRT_SpoolBlock(const void* data, std::size_t n);
int PRT_SpoolText(const char* text);
int PRT_SpoolLineEnd();
void PRT_SpoolShutdown();
// The query answer of the driver: its list when the state exists, else empty.
void PRT_SpoolQuery(std::uint8_t* reply, const char* longName, std::uint8_t b1, std::uint8_t b2,
                    const PrinterEntry* entries, int count);
// Tests: every slot's state dropped (open outputs closed).
void PRT_ResetSpool();

// The shared text decoder of the character drivers: the request's codes from `p` to `end`, one
// callback per event. A failing callback (-1) ends the request with the failure reply.
struct CharDriverSink {
    void* context;
    int (*attribute)(void* context, std::uint8_t attribute);
    int (*character)(void* context, std::uint8_t value, const std::uint8_t** p, const std::uint8_t* end);
    int (*lineEnd)(void* context);
    int (*trailingBlanks)(void* context);   // nonzero: a blank run before a line end is dropped
    // Drivers that print dots take graphic cells in their dot forms here (count: the run's cells);
    // without it they come as characters.
    int (*graphic)(void* context, const PrtGraphicCell& cell, int count);
};
// Decodes one text sub-stream from *p (behind code 5 or 15) up to its sub-code 4; -1 on a failure.
int PRT_DecodeText(const CharDriverSink& sink, const std::uint8_t** p, const std::uint8_t* end);
