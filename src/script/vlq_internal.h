// Shared pieces of the script interpreter's source files (not for other modules).
#pragma once
#include <string>
#include <vector>

#include "core/cmd.h"
#include "script/vlq.h"

// The line the runner is executing and the script it belongs to; null outside a script line.
ScriptLine* VLQ_ExecutingLine();
// The executing line when its command word (behind its label) is `keyword`: the control commands
// rewrite only their own lines, never a line that reached them through RPT or an ELSE chain.
ScriptLine* VLQ_ExecutingLineFor(const char* keyword);
// Raises "#vlq_notrun" unless a script is loaded.
void VLQ_RequireScript();
// The runner returns to the main loop after this line (WAIT, INKEY and ENTER repeating).
void VLQ_RequestYield();
// Copies at most VLQ_TEXT_SIZE - 1 characters.
std::string VLQ_Bounded(const char* text);
// Help key and file kind of script files.
inline constexpr int VLQ_FILE_KIND = 5;
// Clears the event-dispatch busy flag (start of every runner step).
void VLQ_ClearDispatchBusy();
// Formats a value of the parser's result record as output text (PRINT) or macro text.
std::string VLQ_FormatResult(std::uint32_t type, bool macroText);
// Points the script table's include record at the ON CMD commands (hidden when there are none).
void VLQ_RefreshCommandInclude();

// A prompt record of an argument (kind 11) with its end record, usable where a table is expected.
struct VlqPrompt {
    CommandEntry records[2];
    operator const CommandEntry*() const { return records; }
};
constexpr VlqPrompt VLQ_Prompt(const char* label) {
    return {{{CMD_REMEMBER, nullptr, nullptr, label, 0, nullptr, nullptr},
             {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}}};
}
