// The argument stack: one ArgumentContext per argument read so far on the line being parsed.
//
// Every reader pushes a context describing what it expects (a keyword table or a prompt record) so
// that check mode can show the prompt, softkeys and help of the argument under the cursor and an
// error can point at the argument's first column. Columns are offsets from the line start.
//
// Several stacks exist (the command line's, the interpreter's own, a private one per nested run, one
// per input context); exactly one is in force. Entry 0 is the base; `top` indexes the newest entry.
#pragma once
#include <cstdint>

#include "core/cmd.h"

inline constexpr int CBF_ARG_STACK_SIZE = 100;

struct ArgumentContext {
    const CommandEntry* description = nullptr;  // keyword table or prompt record
    const CommandEntry* record = nullptr;       // what matched / what was read
    std::int16_t start = 0;                     // first column of the argument
    std::int16_t end = -1;                      // column behind it, -1 while open
};

struct ArgumentStack {
    ArgumentContext entries[CBF_ARG_STACK_SIZE];
    int top = 0;
};

// The table holding only the form header ("  [ok]   ", "_cbf_entryok"): the base entry's description.
extern const CommandEntry CBF_HeaderOnlyTable[];

// ---- The stack in force -------------------------------------------------------------------
ArgumentStack* CBF_ArgumentStack();
void CBF_SetArgumentStack(ArgumentStack* stack);
ArgumentContext* CBF_TopArgument();
int CBF_ArgumentTop();                    // index of the top entry
// Cuts the stack back to index `top`; that entry is reopened (end -1, no record).
void CBF_ResetArgumentsTo(int top);
// Drops entries above `top` without touching the entry at `top` (undoing pushes).
void CBF_PopArgumentsTo(int top);

// Null: 0, nothing pushed. Full: "#cbf_stackov". Otherwise closes the current entry and pushes
// {description, no record, start = cursor column, end -1}. At the end of the text: in execute mode
// returns the execute mode, in check mode stops the parse quietly. Otherwise returns 1.
int CBF_PushArgument(const CommandEntry* description);
// The same without the end-of-text rule (used while matching includes). Returns 1, 0 for null.
int CBF_PushArgumentRaw(const CommandEntry* description);
// As CBF_PushArgument, but the new entry starts where the current one ended; overflow raises
// through the window system's raise.
int CBF_PushArgumentAt(const CommandEntry* description);
// The current entry's start := cursor column; at the end of the text in check mode a quiet stop.
void CBF_MarkArgumentStart();
// Records a record in the current entry (help topic for kinds 1-3 and 14, command start for the
// first kind 1 or 14 of a line; closes the entry).
void CBF_SetArgumentRecord(const CommandEntry* record);
// top := base; the base gets the header-only table and end -1.
void CBF_ResetArguments();

// The interpreter's own stack (a window command inside another command).
void CBF_SaveArgumentStack();
void CBF_RestoreArgumentStack();

// Nested runs: saves the stack in force and installs `priv` (reset); CBF_EndNestedArguments puts the
// saved one back. CBF_RestoreOuterArguments restores the innermost saved stack early (once).
struct OuterArguments {
    ArgumentStack* stack = nullptr;
    int top = 0;
    bool restored = false;
    OuterArguments* prev = nullptr;
};
void CBF_BeginNestedArguments(OuterArguments* save, ArgumentStack* priv);
void CBF_EndNestedArguments(OuterArguments* save);
void CBF_RestoreOuterArguments();
bool CBF_OuterArgumentsSaved();           // a nested run is in progress and not yet restored

// The stack kept for the command line's prompt display after a command ended or failed.
const ArgumentStack* CBF_HandedOverStack();
int CBF_HandedOverTop();
void CBF_NoteHandOver(const ArgumentStack* stack, int top);

// Tests: command-line stack in force, reset.
void CBF_ResetArgumentStacks();
