// The debugger's assembler commands: Data.Assemble writes one assembled line, Data.PROGRAM opens
// the assembler editor, Data.ReProgram assembles a source file; all write through the checked
// memory write.
#include "debug/asm_commands.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "cpu/asm.h"
#include "cpu/asm_help.h"
#include "debug/device.h"
#include "debug/access.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/msgline.h"

namespace {

struct AsmDefaults {
    AddressValue start{0, ACCESS_P};
    std::uint32_t fillSize = 0;
    int fillMode = 0;   // 0 one copy at the address, 1 fill the range
};

struct AsmCommandState {
    AsmDefaults defaults;
    AddressValue next{0, ACCESS_P};
};
AsmCommandState g_asmc;
AsmLabelSink g_labelSink;   // a registration: the reset keeps it

void Compile(const char* name, const char* text);
const EditorDescriptor kAsmDescriptor{"(ASSEMBLER)", 10 | CBF_FILE_OPTIONAL, Compile};

// An address or a range in front of the source; false when the line starts with the source (a
// mnemonic, a label or a comment) or is empty.
bool ReadStart(AsmDefaults* d) {
    CBF_SkipBlanks();
    const char* p = CBF_Cursor();
    if (!*p || *p == ';') return false;
    std::size_t n = 0;
    while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) ++n;
    std::size_t word = 0;
    while (word < n && (std::isalnum(static_cast<unsigned char>(p[word])) || p[word] == '.' || p[word] == '_')) ++word;
    if (word == n || p[word] == ':') {
        if (const AsmKeyword* k = ASS_FindKeyword(p, word); k && k->token_kind == ASM_TK_MNEMONIC) return false;
        if (p[word] == ':') return false;   // a label
    }
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BITS_INTCLASS |
                                            CBF_ARG_SIMPLE | CBF_ARG_EMPTY);
    const ExprValue& r = PAR_Result();
    AddressValue a{0, 0};
    std::uint32_t end = 0;
    bool range = false;
    if (type & PAR_BIT_ADDRRANGE) {
        a = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        range = true;
    } else if (type & PAR_BIT_RANGE) {
        a = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[0]), 0};
        end = static_cast<std::uint32_t>(r.value.r.elemente[1]);
        range = true;
    } else if (type & PAR_BIT_ADDRESS) {
        a = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    } else if (type & PAR_BITS_INTCLASS) {
        a = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    } else {
        return false;
    }
    EMU_ApplyProgramClass(&a);
    d->start = a;
    d->fillMode = range ? 1 : 0;
    d->fillSize = range ? end - a.offset + 1 : 0;
    return true;
}

void Write(AddressValue at, const std::vector<std::uint8_t>& code) {
    EMU_WriteMemoryChecked(at, static_cast<std::uint32_t>(code.size()), 0, code.data(), 0);
}

int Assemble(CommandValue) {
    AsmDefaults d = g_asmc.defaults;
    d.start = g_asmc.next;
    d.fillMode = 0;
    ReadStart(&d);
    CBF_SkipBlanks();
    const char* sourceStart = CBF_Cursor();
    const std::string source = sourceStart;
    AsmContext& c = ASS_Context();
    c.start_address = d.start.offset;
    c.access_class = d.start.access;
    // While typing, the softkeys follow the parse.
    c.assist = CBF_ExecuteMode() ? ASS_AssistHookPlain : ASS_AssistHookHelp;
    ASS_SetHelpLineStart(sourceStart);
    const std::vector<std::uint8_t> code = ASS_AssembleLine(source, d.start.offset);
    ASS_SetHelpLineStart(nullptr);
    CBF_SetCursor(CBF_Cursor() + std::strlen(CBF_Cursor()));
    if (!CBF_ExecuteMode()) return 0;
    const std::uint32_t length = static_cast<std::uint32_t>(code.size());
    if (d.fillMode == 0) {
        g_asmc.next = AddressValue{d.start.offset + length, d.start.access};
        if (length) Write(d.start, code);
        return 1;
    }
    g_asmc.next = AddressValue{d.start.offset + d.fillSize, d.start.access};
    if (!length) return 1;
    if (length > d.fillSize) {
        WIN_ShowMessageText("range fault");
        return 1;
    }
    for (std::uint32_t at = 0; at + length <= d.fillSize; at += length) {
        if (at && HOST_CheckBreak(0)) {
            WIN_ShowMessageText("interrupted");
            break;
        }
        Write(AddressValue{d.start.offset + at, d.start.access}, code);
    }
    return 1;
}

// The editor's compile and Data.ReProgram: the whole text with its labels, then the code written
// at the start address, or range by range.
void Compile(const char*, const char* text) {
    const AsmDefaults& d = g_asmc.defaults;
    AsmContext& c = ASS_Context();
    c.access_class = d.start.access;
    c.assist = ASS_AssistHookPlain;
    std::vector<std::uint8_t> code;
    try {
        code = ASS_AssembleSource(text, d.start.offset);
    } catch (const CbfUnwind&) {
        // The editor puts the caret on the failing line and column.
        const std::size_t offset = c.error_offset;
        const char* t = text;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < offset && t[i]; ++i)
            if (t[i] == '\n') lineStart = i + 1;
        EDIT_SetCompileError(CBF_LastRaisedKey(), c.error_line > 0 ? c.error_line - 1 : 0,
                             static_cast<int>(offset - lineStart));
        throw;
    }
    // The labels become user symbols, merged into the symbol database at once.
    if (g_labelSink.add && !ASS_SourceLabels().empty()) {
        for (const auto& [name, address] : ASS_SourceLabels()) g_labelSink.add(address, d.start.access, name.c_str());
        if (g_labelSink.finish) g_labelSink.finish();
    }
    if (c.range_count == 0) {
        if (!code.empty()) Write(d.start, code);
        g_asmc.next = AddressValue{d.start.offset + static_cast<std::uint32_t>(code.size()), d.start.access};
        return;
    }
    // The code of the ranges lies one behind the other in the output.
    std::size_t at = 0;
    for (int i = 0; i < c.range_count; ++i) {
        const AsmRange& r = c.ranges[i];
        const std::size_t n = r.end - r.start;
        if (at + n > code.size()) break;
        Write(AddressValue{r.start, d.start.access},
              std::vector<std::uint8_t>(code.begin() + static_cast<long>(at), code.begin() + static_cast<long>(at + n)));
        at += n;
        g_asmc.next = AddressValue{r.end, d.start.access};
    }
}

int Program(CommandValue) {
    AsmDefaults d = g_asmc.defaults;
    if (ReadStart(&d)) g_asmc.defaults = d;
    CBF_SkipBlanks();
    if (!*CBF_Cursor()) {
        CBF_EndOfArguments();
        if (CBF_ExecuteMode()) EDIT_OpenEditor("(ASSEMBLER).asm", &kAsmDescriptor, 0);
        return 1;
    }
    EDIT_OpenEditorWindow(&kAsmDescriptor);
    return 1;
}

int ReProgram(CommandValue) {
    AsmDefaults d = g_asmc.defaults;
    if (ReadStart(&d)) g_asmc.defaults = d;
    if (!CBF_ExecuteMode()) {
        CBF_EndOfArguments();
        return 0;
    }
    // The open editor text when there is one, else the default file.
    if (EditBuffer* b = EDIT_FindBuffer("(ASSEMBLER).asm")) {
        CBF_EndOfArguments();
        static std::string text;
        EDIT_TakeTextFromGui(b);
        text = b->text;
        EDIT_CompileSource(2, "zq7.asm", &kAsmDescriptor, Compile, [](char*) { return text; }, 0, nullptr);
        return 1;
    }
    EDIT_ProgramCommand(2, "zq7.asm", &kAsmDescriptor, Compile, 0);
    return 1;
}

CommandEntry kDataTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    // The group's default entry: the memory dump of the views layer, which gives its handler.
    {CMD_COMMAND, "DUMP", nullptr, "  dump   ", 0, nullptr, "emu:d."},
    {CMD_COMMAND, "A", "ASSEMBLE", "Assemble ", 0, Assemble, "emu:d.a"},
    {CMD_COMMAND, "A", "ASS", nullptr, 0, Assemble, "emu:d.a"},
    {CMD_COMMAND, "PROGRAM", nullptr, " PROGRAM ", 0, Program, "emu:d.program"},
    {CMD_COMMAND, "RP", "REPROGRAM", "ReProgram", 0, ReProgram, "emu:d.rp"},
    {CMD_COMMAND, "AW", "ASSWIN", nullptr, 0, Program, "emu:d.program"},
    // The parts of the higher units, in EmuDataPart order: memory views, list windows, loaders,
    // the trace layer's charts.
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
constexpr std::size_t kFirstPart = sizeof kDataTable / sizeof kDataTable[0] - 5;

}  // namespace

const CommandEntry* EMU_DataGroupTable() { return kDataTable; }
void EMU_AddDataCommands(EmuDataPart part, const CommandEntry* table) {
    if (table && CBF_Kind(table) == CMD_HEADER) ++table;   // the group's own header stays
    kDataTable[kFirstPart + part].value = table ? CBF_TableValue(table) : 0;
}
void EMU_SetDataDumpHandler(CommandHandler dump) { kDataTable[1].handler = dump; }
int EMU_DataGroup(CommandValue subTable) { return CBF_DispatchGroup(subTable); }
AddressValue EMU_AssemblerNextAddress() { return g_asmc.next; }
void EMU_ResetAssemblerCommands() { g_asmc = AsmCommandState{}; }
void EMU_SetAssemblerLabelSink(const AsmLabelSink& sink) { g_labelSink = sink; }
