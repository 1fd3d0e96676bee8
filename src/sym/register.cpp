// The symbol database's registrations: the database set up, the debugger core as its target, its
// lines and frames for the debugger's commands, the assembler's source labels as user symbols, and
// its reset.
#include "sym/register.h"

#include <cstdio>

#include "core/reset.h"
#include "debug/asm_commands.h"
#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/line_hooks.h"
#include "debug/setup.h"
#include "sym/sym.h"
#include "sym/sym_addinfo.h"
#include "sym/sym_autoload.h"
#include "sym/sym_browser.h"
#include "sym/sym_commands.h"
#include "sym/sym_frame.h"
#include "sym/sym_function.h"
#include "sym/sym_target.h"

namespace {

// Line records hold bare offsets, so both ends take the access class of the queried address. On 0
// the outputs stay untouched.
int FindLine(AddressValue a, AddressValue* start, AddressValue* end) {
    int count = 0;
    const LineRecord* l = SYM_FindLine(a.offset, &count, 1);
    if (!l) return 0;
    *start = AddressValue{l->start, a.access};
    *end = AddressValue{l->end, a.access};
    return 1;
}

int SourceLine(AddressValue a, char* file, int size, int* line) {
    int count = 0;
    const LineRecord* l = SYM_FindLine(a.offset, &count, 1);
    // A line without a source record counts as not found, like an address without a line.
    const SourceRecord* s = l ? SYM_LineSource(l) : nullptr;
    if (!s) return 0;
    // A path longer than the buffer is cut to size - 1 characters and still terminated.
    std::snprintf(file, static_cast<std::size_t>(size), "%s", s->path);
    *line = l->firstLine;
    return 1;
}

int VariableAt(AddressValue a, char* name, int size) {
    const SymbolItem* item = SYM_FindVariableAt(0, a.offset, -1);
    // The lookup can also answer with other item kinds, such as a label or function; these are
    // rejected.
    if (!item || item->kind != SYM_KIND_VARIABLE) return 0;
    // SYM_QuotedName takes no buffer size, so it writes into this large array and snprintf then
    // cuts the text to the caller's size.
    char text[4096] = {};
    SYM_QuotedName(text, item);
    std::snprintf(name, static_cast<std::size_t>(size), "%s", text);
    return 1;
}

int FunctionAt(AddressValue a, char* buffer, int size) {
    char text[4096] = {};
    const int n = SYM_FormatAddressFunction(text, a.offset);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    // This is the formatter's own result; it does not shrink when the copy above was cut.
    return n;
}

int FormatLine(AddressValue a, char* buffer, int size) {
    char text[512] = {};
    int count = 0;
    // Checked first so that an address without a line gives an empty string and 0 instead of
    // formatted text. The buffer must hold at least one character.
    if (!SYM_FindLine(a.offset, &count, 1)) {
        buffer[0] = 0;
        return 0;
    }
    int n = SYM_FormatAddressLine(text, a.offset);
    // The precision n limits the copy to the length the formatter reported, while size limits it
    // to the buffer. The returned n is not reduced by a cut.
    std::snprintf(buffer, static_cast<std::size_t>(size), "%.*s", n, text);
    return n;
}

// As in FindLine, the range takes the class of the queried address, and end is the last address
// inside the function.
int FindFunction(AddressValue a, AddressValue* start, AddressValue* end) {
    const FunctionRecord* f = SYM_FindFunction(a.offset);
    if (!f) return 0;
    *start = AddressValue{f->start, a.access};
    *end = AddressValue{f->end, a.access};
    return 1;
}

// The exit point of a function is its final return instruction: a break placed there is reached
// before the return runs (the function's last byte would be inside that instruction).
int FunctionExit(AddressValue a, AddressValue* exit) {
    const FunctionRecord* f = SYM_FindFunction(a.offset);
    // Rejects records too short for a two-byte instruction, including those with end = start - 1,
    // so the address computed below never lies before the start.
    if (!f || f->end <= f->start) return 0;
    std::uint8_t code[2] = {};
    // Since end is inclusive, a function at 0x1000 to 0x1023 has its last instruction word at
    // 0x1022.
    AddressValue last{f->end - 1, a.access};
    if (EMU_ReadMemoryHidingBreaks(last, code, 2) != 1) return 0;
    // 54 70 is RTS and 56 70 is RTE on the H8. A function ending in anything else, such as a jump
    // or padding, reports no exit.
    bool ret = (code[0] == 0x54 || code[0] == 0x56) && code[1] == 0x70;
    if (!ret) return 0;
    *exit = last;
    return 1;
}

// A null function means unwinding from the current program counter. The hook answers 1 whatever
// the unwinder returns.
int Unwind(int levels, const AddressValue* function, AddressValue* returnAddress) {
    // Zeroed so that an access class the unwinder leaves unset reads 0 and falls back to ACCESS_P.
    SymUnwindResult out{};
    SYM_UnwindFrames(levels, function ? function->offset : SYM_CurrentPC(), &out);
    *returnAddress = AddressValue{out.pc, out.accessClass ? out.accessClass : ACCESS_P};
    return 1;
}

// Like Unwind, but it starts at the current program counter in every case and also hands back ER6
// and ER7 of the frame reached.
int UnwindRegisters(int levels, std::uint32_t* er6, std::uint32_t* er7, AddressValue* pc) {
    SymUnwindResult out{};
    SYM_UnwindFrames(levels, SYM_CurrentPC(), &out);
    *er6 = out.er6;
    *er7 = out.er7;
    *pc = AddressValue{out.pc, out.accessClass ? out.accessClass : ACCESS_P};
    return 1;
}

int NextLine(std::uint32_t* address, int backwards) {
    // Folds every result other than 1 into 0, so the hook's caller sees only found or not found.
    return SYM_NextLineAddress(address, backwards) == 1 ? 1 : 0;
}

}  // namespace

void SYM_Register() {
    SYM_Init();
    SYM_UseDebuggerTarget();
    // A reference to the shared table: each assignment takes effect at once, and hooks not
    // assigned here keep their values.
    EmuLineHooks& lines = EMU_LineHooks();
    lines.findLine = FindLine;
    lines.formatLine = FormatLine;
    lines.findFunction = FindFunction;
    lines.functionExit = FunctionExit;
    lines.unwind = Unwind;
    lines.unwindRegisters = UnwindRegisters;
    lines.nextLineAddress = NextLine;
    lines.browseWildcard = SYM_BrowseWildcard;
    lines.pollWhileRunning = SYM_PollAutoRelocation;
    lines.sourceLine = SourceLine;
    lines.variableAt = VariableAt;
    lines.functionAt = FunctionAt;
    EMU_SetSymbolFunctions(SYM_SymbolFunction, SYM_SegmentFunction);
    EMU_SetSymbolFunctionTable(SYM_ExpressionFunctions());
    AsmLabelSink labels;
    labels.add = SYM_AddUserLabel;
    labels.finish = SYM_FinishUserSymbols;
    EMU_SetAssemblerLabelSink(labels);
    EMU_SetSymbolCommands(SYM_CommandGroup());
    EMU_AddBreakCommands(SYM_BreakCommands());
    EMU_SetSourcePathStore(SYM_StoreSourcePath);
    EMU_SetSetupCommand("Y", SYM_SetupCommand);
    // Also the live record. Hooks left out here, such as completeType and warnOverlap, stay as
    // they were, and SYM_ResetHooks would drop those set below.
    SymHooks& hooks = SYM_Hooks();
    hooks.selectDefaultLanguage = SYM_SelectDefaultLanguage;
    hooks.addInfoReset = SYM_ResetAddInfo;
    // Not the function given to the line hooks' field of the same name: this one is offered
    // ambiguous names and answers with a SYM_BROWSE_ value.
    hooks.browseWildcard = SYM_BrowseAmbiguous;
    hooks.autoLoadReset = SYM_ResetAutoLoad;
    hooks.autoLoadForAddress = SYM_AutoLoadForAddress;
    hooks.autoLoadEntriesExist = SYM_AutoLoadEntriesExist;
    HOST_RegisterReset(SYM_ResetAll);
}
