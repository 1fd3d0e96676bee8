// Values that general functions read from higher subsystems: the found flag of the search
// commands, the return code of the last host command, the trace tracking and reference times, the
// instruments' presence words, the results of the last Jam run, the bus diagnostic data, the TDIAG
// duration. Their owners publish them here (the expression layer
// cannot call up to read them); until an owner exists the value stays neutral.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeneralNeighbourValues {
    std::int8_t found = 0;               // found flag of the last search command
    std::int32_t osReturn = 0;           // return code of the last OS.Window/Hidden/Area command
    std::int64_t trackTime = 0;          // tracking time of the trace windows
    std::int64_t referenceTime = 0;      // reference time of the trace display
    std::uint32_t probePresent = 0;      // presence word of the probe module
    std::uint32_t stimuliPresent = 0;    // presence word of the stimuli generator
    std::int32_t jamExitCode = 0;        // exit code of the last Jam run
    struct JamExport {
        std::int64_t value;
        std::string text;
    };
    std::vector<JamExport> jamExports;   // items the last Jam run exported
    std::vector<std::vector<std::int64_t>> busData;  // tables of the bus diagnostic data
    std::int64_t tdiagMs = 0;            // duration the last TDIAG measured
};

GeneralNeighbourValues& PAR_Neighbours();
// The window system gives the selected text when it is asked (a registration, not reset).
void PAR_SetSelectionProvider(std::string (*provider)());

// DIALOG.STRING() and DIALOG.BOOLEAN(): the readers of the dialog controls, given by the window
// system (they raise their own errors). Not touched by the reset.
struct GeneralDialogReaders {
    std::string (*string)(const char* label) = nullptr;
    int (*boolean)(const char* label) = nullptr;
};
void PAR_SetDialogReaders(const GeneralDialogReaders& readers);
