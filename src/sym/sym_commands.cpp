// The sYmbol group: the settings that decide how names are matched, cut, prefixed, demangled and
// shown, the small commands on the whole database, SETUP.sYmbol, and the group's table.
#include "sym/sym_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "debug/address.h"
#include "debug/regcmds.h"
#include "sym/sym.h"
#include "sym/sym_addinfo.h"
#include "sym/sym_autoload.h"
#include "sym/sym_browser.h"
#include "sym/sym_frame.h"
#include "sym/sym_lists.h"
#include "win/msgline.h"

namespace {

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

void Status(const std::string& text) { WIN_PrintStatus(text.c_str()); }

// An ON or OFF word; absent, the setting stays (a running script still gets the reader's error).
bool ReadSwitch(bool* value) {
    // The flag starts with the current value. True means that a word was given, not that anything
    // changed: outside execute mode *value keeps its old content, so callers test both.
    std::uint8_t flag = *value ? 1 : 0;
    if (!CBF_ReadOnOff(&flag)) return false;
    if (CBF_ExecuteMode()) *value = flag != 0;
    return true;
}

// Runs a settings command: status, its arguments, the status again.
template <class Show, class Read>
int WithStatus(Show show, Read read) {
    // show must read the setting itself when called, since it runs once before the change and once
    // after it; a value captured beforehand would print the old state twice.
    show();
    read();
    show();
    return 1;
}

// Builds a prompt table of one entry and the zero entry that ends it. The text is the label
// offered for the argument.
#define PROMPT(name, text)                                                                        \
    const CommandEntry name[] = {{CMD_REMEMBER, nullptr, nullptr, text, 0, nullptr, nullptr}, \
                                 {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}}
PROMPT(kPathLenPrompt, "<pathlen>");
PROMPT(kNameLenPrompt, "<namelen>");
PROMPT(kLinesPrompt, " <lines> ");
PROMPT(kCharPrompt, " <char>  ");
PROMPT(kChar2Prompt, " <char2> ");
PROMPT(kLanguagePrompt, " <lang.> ");
PROMPT(kFramePrompt, " <frame> ");
PROMPT(kStaticPrompt, " <static> ");
#undef PROMPT

// An optional number within lower..upper; false when absent. The check comes before any change.
bool ReadBounded(const CommandEntry* prompt, std::int64_t lower, std::int64_t upper, int* out) {
    // When the number is absent *out is not touched, so callers put their default there first.
    if (CBF_ReadNumberArg(prompt) == PAR_BIT_EMPTY) return false;
    // The value stays 64 bits wide until both limits are checked. Narrowed earlier, 0x100000005
    // would become 5 and pass a range of 0 to 255.
    const std::int64_t v = CBF_Result().value.i;
    if (v < lower) CBF_RaiseValueTooSmall();
    if (v > upper) CBF_RaiseValueTooLarge();
    *out = static_cast<int>(v);
    return true;
}

// ---- Settings -----------------------------------------------------------------------------------

int CaseCommand(CommandValue) {
    return WithStatus([] { Status(std::string("case sensitivity: ") + OnOff(SYM_Settings().caseSensitive)); },
                      [] {
                          bool on = SYM_Settings().caseSensitive;
                          const bool given = ReadSwitch(&on);
                          // The end of the arguments is checked before the setting changes, and
                          // the change itself waits for execute mode. The other setting commands
                          // keep the same order.
                          CBF_EndOfArguments();
                          if (given && CBF_ExecuteMode()) SYM_SetCase(on);
                      });
}

// The value column is the mode handed to SYM_SetMatch and also the index into kModes in
// MatchCommand, so the two lists must keep the same order.
const CommandEntry kMatchWords[] = {
    {CMD_KEYWORD, "E", "EXACT", "  Exact  ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "B", "BEST", "  Best   ", 1, nullptr, nullptr},
    {CMD_KEYWORD, "C", "CHOOSE", " Choose  ", 2, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int MatchCommand(CommandValue) {
    return WithStatus([] {
        static const char* const kModes[] = {"exact", "best", "choose"};
        Status(std::string("match mode: ") + kModes[SYM_Settings().match % 3]);
    }, [] {
        const bool given = CBF_TryKeyword(kMatchWords) != 0;
        // Read right after the keyword was matched, as CBF_LastKeyword refers to the latest match.
        // The 0 for an absent word is never applied, because given is tested before the change.
        const int mode = given ? static_cast<int>(CBF_LastKeyword()->value) : 0;
        CBF_EndOfArguments();
        if (given && CBF_ExecuteMode()) {
            SYM_SetMatch(mode);
            SYM_InvalidateCaches();
        }
    });
}

int ColorCodeCommand(CommandValue) {
    return WithStatus([] { Status(std::string("source color coding: ") + OnOff(SYM_Settings().colorCode)); },
                      [] {
                          bool on = SYM_Settings().colorCode;
                          const bool given = ReadSwitch(&on);
                          CBF_EndOfArguments();
                          if (given && CBF_ExecuteMode()) {
                              SYM_Settings().colorCode = on;
                              SYM_InvalidateCaches();
                          }
                      });
}

int ColorDefCommand(CommandValue) {
    char word[256] = {};
    CBF_ReadNameArg(255, word);
    // The class number is optional and defaults to 0. A missing word is reported even outside
    // execute mode.
    int cls = 0;
    if (CBF_ReadNumberArg(nullptr) != PAR_BIT_EMPTY) cls = static_cast<int>(CBF_Result().value.i);
    CBF_EndOfArguments();
    if (!word[0]) CBF_RaiseError("##cbf_serror");
    if (CBF_ExecuteMode()) {
        SYM_AddSourceKeyword(word, cls);
        SYM_InvalidateCaches();
    }
    return 1;
}

// The style of the loaded mangled names, from the style flags the loaders set (first match).
const char* DemangleStyleText(std::uint32_t style) {
    // The order of the table decides when several bits are set: 0x30 gives GCC2$, because 0x20
    // stands before 0x10. An entry with two bits, such as 0x3000, matches on either of them, and a
    // style of 0 ends as OTHER.
    struct Style {
        std::uint32_t bits;
        const char* text;
    };
    static const Style kStyles[] = {{0x4000, " (IA64)"},     {0x40, " (GCC2.)"},     {0x20, " (GCC2$)"},
                                    {0x10, " (GCC)"},        {0x3000, " (METAWARE)"}, {0x100, " (BORLAND)"},
                                    {0x2, " (GREENHILLS)"}, {0x1, " (ARM)"}};
    for (const Style& s : kStyles)
        if (style & s.bits) return s.text;
    return " (OTHER)";
}

int DemangleCommand(CommandValue) {
    return WithStatus([] {
        const SymSettings& s = SYM_Settings();
        // demangleArguments counts the other way round from a switch: 0 is shown as ON and
        // anything else as OFF. The argument state and the style appear only while the demangler
        // is on.
        std::string text = std::string("C++ demangler: ") + OnOff(s.demangle);
        if (s.demangle)
            text += std::string(", args: ") + OnOff(s.demangleArguments == 0) + DemangleStyleText(s.demangleStyle);
        Status(text);
    }, [] {
        bool on = SYM_Settings().demangle, args = SYM_Settings().demangleArguments == 0;
        const bool given = ReadSwitch(&on);
        // The second switch is read only after a first one. "ON OFF" results in
        // SYM_SetDemangle(true, -1), while a plain "ON" passes the present argument setting on
        // unchanged.
        const bool argsGiven = given && ReadSwitch(&args);
        CBF_EndOfArguments();
        if (given && CBF_ExecuteMode())
            SYM_SetDemangle(on, argsGiven ? (args ? 0 : -1) : SYM_Settings().demangleArguments);
    });
}

// Upper-cases a word in place.
void Upper(char* text) {
    // Only a to z are changed, independent of the locale; other bytes stay as they are.
    for (char* c = text; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

// Follows the case sensitivity setting. The folding covers ASCII letters, whose lower-case codes
// lie 32 above the upper-case ones.
bool SameName(const char* a, const char* b) {
    if (SYM_Settings().caseSensitive) return std::strcmp(a, b) == 0;
    for (; *a && *b; ++a, ++b) {
        const int x = (*a >= 'a' && *a <= 'z') ? *a - 32 : *a, y = (*b >= 'a' && *b <= 'z') ? *b - 32 : *b;
        if (x != y) return false;
    }
    // The loop ends at the shorter name, so both must end here to be equal: "C" against "CPP"
    // compares 0 with 'P' and fails.
    return *a == *b;
}

int LanguageCommand(CommandValue) {
    return WithStatus([] {
        const ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
        // With no current format the name is shown empty instead of being read through a null
        // pointer.
        Status(std::string("selected language: ") + (f ? f->name : ""));
    }, [] {
        char word[64] = {};
        CBF_ReadWordArg(sizeof word - 1, kLanguagePrompt, word);
        CBF_EndOfArguments();
        // Without a word the language stays, and the status is simply shown again.
        if (!word[0]) return;
        Upper(word);
        for (int i = 0; i < SYM_FormatCount(); ++i) {
            const ProgramFormat* f = SYM_Format(i);
            // Formats with an empty name cannot be selected. The word is already upper case here,
            // which matters when SameName compares exactly.
            if (!f->name[0] || !SameName(f->name, word)) continue;
            if (CBF_ExecuteMode()) {
                SYM_SetCurrentFormat(i);
                SYM_InvalidateCaches();
            }
            // Leaves on a match outside execute mode too, so the error below is raised for unknown
            // names alone, also while a command is merely checked.
            return;
        }
        CBF_RaiseAtArgument("##sym_nosuchlang");
    });
}

int AsmFrameCommand(CommandValue) {
    return WithStatus([] { Status(SYM_Settings().asmFrame ? "backtrace all frames" : "backtrace only HLL frames"); },
                      [] {
                          bool on = SYM_Settings().asmFrame;
                          const bool given = ReadSwitch(&on);
                          CBF_EndOfArguments();
                          if (given && CBF_ExecuteMode()) {
                              SYM_Settings().asmFrame = on;
                              SYM_InvalidateCaches();
                          }
                      });
}

int StripCommand(CommandValue) {
    return WithStatus([] {
        const int n = SYM_Settings().strip;
        Status(n ? "strip to " + std::to_string(n) + " characters" : std::string("full length"));
    }, [] {
        // Here a missing number is not "no change": n stays 0, which SYM_SetStrip receives and the
        // status shows as full length.
        int n = 0;
        ReadBounded(kNameLenPrompt, 0, 255, &n);
        CBF_EndOfArguments();
        if (CBF_ExecuteMode()) SYM_SetStrip(n);
    });
}

void ShowPrefix() {
    const SymSettings& s = SYM_Settings();
    std::string text = std::string("prefix: ") + (s.prefix ? std::string(1, s.prefix) : "");
    // The second character is mentioned only when set, so a single prefix gives "prefix: _" with
    // nothing behind it.
    if (s.prefix2) text += std::string(", prefix2: ") + s.prefix2;
    Status(text);
}

int PrefixCommand(CommandValue) {
    return WithStatus(ShowPrefix, [] {
        char first[8] = {}, second[8] = {};
        CBF_ReadWordArg(1, kCharPrompt, first);
        CBF_ReadWordArg(1, kChar2Prompt, second);
        CBF_EndOfArguments();
        // Without arguments both characters are 0, which clears the prefixes. A second prefix is
        // passed on only together with a first one.
        if (CBF_ExecuteMode()) SYM_SetPrefix(first[0], first[0] ? second[0] : 0);
    });
}

int PostfixCommand(CommandValue) {
    return WithStatus([] {
        const char c = SYM_Settings().postfix;
        Status(std::string("postfix: ") + (c ? std::string(1, c) : ""));
    }, [] {
        char word[8] = {};
        CBF_ReadWordArg(1, kCharPrompt, word);
        CBF_EndOfArguments();
        // An absent character leaves word[0] at 0, so the command without an argument clears the
        // postfix.
        if (CBF_ExecuteMode()) SYM_SetPostfix(word[0]);
    });
}

int CutLineCommand(CommandValue) {
    // 0 stands for an absent argument and cannot be typed, because the accepted range starts at 1.
    int n = 0;
    ReadBounded(kLinesPrompt, 1, 100, &n);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_SetCutLine(n);
    return 1;
}

int PointerCommand(CommandValue) {
    const int frame = EMU_ParseRegisterName(kFramePrompt);
    const int stat = EMU_ParseRegisterName(kStaticPrompt);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // The two registers are treated differently: a negative result leaves the frame register as it
    // was, but the static register takes its result as it comes, negative or not.
    if (frame >= 0) SYM_Settings().frameRegister = frame;
    SYM_Settings().staticRegister = stat;
    SYM_InvalidateCaches();
    return 1;
}

// ---- The whole database -------------------------------------------------------------------------

// A program by name, else the program at an address; null when neither.
SymbolProgram* ProgramOfArgument(bool* given) {
    // Remembered because the same text may be read twice, first as a name and then, from this
    // position, as an address expression.
    const char* at = CBF_Cursor();
    char word[256] = {};
    CBF_ReadNameArg(255, word);
    *given = word[0] != 0;
    if (!*given) return nullptr;
    // One or two leading backslashes are skipped for the program lookup, so prog, \prog and \\prog
    // search for the same name. The path lookup below gets the word as typed.
    if (SymbolProgram* p = SYM_FindProgramByName(word[0] == '\\' ? word + (word[1] == '\\' ? 2 : 1) : word)) return p;
    SymbolItem* item = SYM_ResolvePath(word);
    // A path may also lead to a symbol of another kind; that one is not taken as a program, and
    // the text is tried as an address instead.
    if (item && item->kind == SYM_KIND_PROGRAM) return static_cast<SymbolProgram*>(item);
    CBF_SetCursor(at);
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER);
    const ExprValue& v = CBF_Result();
    // An address result keeps its number in another field of the value than a plain number does,
    // hence the choice by type. Either is cut to 32 bits.
    return SYM_FindProgramAt(static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u));
}

int DeleteCommand(CommandValue) {
    bool given = false;
    SymbolProgram* p = ProgramOfArgument(&given);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // given has to be tested first, as p is null both without an argument and for a program that
    // was not found. The former resets the database, the latter deletes nothing.
    if (!given) SYM_Reset();
    else if (p) SYM_DeleteProgram(p);
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_ResetAll();
    return 1;
}

int GenLinesCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_GenerateLines();
    return 1;
}

int SourceReloadCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    SYM_ReloadAllSources();
    SYM_RecheckAutoLoad();
    return 1;
}

int TaskCommand(CommandValue) {
    bool on = false;
    const bool given = ReadSwitch(&on);
    CBF_EndOfArguments();
    if (given && CBF_ExecuteMode()) SYM_InvalidateCaches();
    return 1;
}

// Entries made by this macro carry 0 in the value column, whereas CMD_GROUP entries hold the table
// of their subcommands there.
#define SUB(keyword, alias, label, handler, help) \
    {CMD_SUBCOMMAND, keyword, alias, label, 0, handler, help}
// The zero entry ends the table. The CMD_INCLUDE entries before it name further tables by their
// value, among them SYM_ClassCommands with the Class command.
CommandEntry kGroup[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "NAME", "  name   ", 0, SYM_NameCommand, "emu:y."},
    {CMD_GROUP, "B", "BROWSE", " Browse  ", CBF_TableValue(SYM_BrowseTable), SYM_BrowseGroup, "emu:y.b."},
    SUB("FE", "FOREACH", " ForEach ", SYM_ForEachCommand, "emu:y.fe"),
    {CMD_GROUP, "L", "LIST", "  List   ", CBF_TableValue(SYM_ListTable), SYM_ListGroup, "emu:y.l"},
    SUB("STATE", nullptr, "  STATE  ", SYM_StateWindowCommand, "emu:y.state"),
    SUB("MATCH", nullptr, "  MATCH  ", MatchCommand, "emu:y.match"),
    SUB("LANGUAGE", nullptr, "LANGUAGE ", LanguageCommand, "emu:y.language"),
    SUB("DEM", "DEMANGLE", " DEMangle", DemangleCommand, "emu:y.demangle"),
    SUB("CASE", nullptr, "  CASE   ", CaseCommand, "emu:y.case"),
    SUB("STRIP", nullptr, "  STRIP  ", StripCommand, "emu:y.strip"),
    SUB("CUTLINE", nullptr, " CUTLINE ", CutLineCommand, "emu:y.cutline"),
    SUB("PREFIX", nullptr, " PREFIX  ", PrefixCommand, "emu:y.prefix"),
    SUB("POSTFIX", nullptr, " POSTFIX ", PostfixCommand, "emu:y.postfix"),
    SUB("CC", "COLORCODE", "ColorCode", ColorCodeCommand, "emu:y.colorcode"),
    SUB("CD", "COLORDEF", "ColorDef ", ColorDefCommand, "emu:y.colordef"),
    SUB("POINTER", nullptr, " POINTER ", PointerCommand, "emu:y.pointer"),
    SUB("ASMFRAME", nullptr, "ASMFRAME ", AsmFrameCommand, "emu:y.asmframe"),
    {CMD_GROUP, "SPATH", "SOURCEPATH", "SourcePATH", CBF_TableValue(SYM_SourcePathTable), SYM_SourcePathGroup, "emu:y.spath"},
    {CMD_GROUP, "CREATE", nullptr, " CREATE  ", CBF_TableValue(SYM_CreateTable), SYM_CreateGroup, "emu:y.create"},
    {CMD_GROUP, "NEW", nullptr, "   NEW   ", CBF_TableValue(SYM_NewTable), SYM_NewGroup, "emu:y.new"},
    {CMD_GROUP, "M", "MODIFY", " Modify  ", CBF_TableValue(SYM_ModifyTable), SYM_ModifyGroup, "emu:y.m"},
    {CMD_GROUP, "RELOC", "RELOCATE", "RELOCate ", CBF_TableValue(SYM_RelocateTable), SYM_RelocateGroup, "emu:y.reloc"},
    {CMD_GROUP, "LOAD", nullptr, "  LOAD   ", CBF_TableValue(SYM_LoadTable), SYM_LoadGroup, "emu:y.load"},
    {CMD_GROUP, "AI", "ADDINFO", " AddInfo ", CBF_TableValue(SYM_AddInfoTable), SYM_AddInfoGroup, "emu:y.ai"},
    {CMD_GROUP, "AL", "AUTOLOAD", "AutoLoad ", CBF_TableValue(SYM_AutoLoadTable), SYM_AutoLoadGroup, "emu:y.al"},
    SUB("SRELOAD", "SOURCERELOAD", "SourceRELOAD", SourceReloadCommand, "emu:y.sreload"),
    SUB("D", "DELETE", " Delete  ", DeleteCommand, "emu:y.delete"),
    SUB("RES", "RESET", "  RESet  ", ResetCommand, "emu:y.reset"),
    SUB("GENLINES", nullptr, nullptr, GenLinesCommand, "emu:y.genlines"),
    SUB("TASK", nullptr, nullptr, TaskCommand, "emu:y.task"),
    {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(SYM_CheckCommands), nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(SYM_InfoCommands), nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(SYM_ClassCommands), nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef SUB

int GroupCommand(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kGroup)); }

// A table of its own with the group as its one entry. SYM_CommandGroup returns it; it has static
// storage, so callers must not free it.
CommandEntry kGroupRecord[] = {
    {CMD_GROUP, "Y", "SYMBOL", " sYmbol  ", CBF_TableValue(kGroup), GroupCommand, "emu:y"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

CommandEntry* SYM_CommandGroup() { return kGroupRecord; }

int SYM_SetupCommand(CommandValue) {
    SymSettings& s = SYM_Settings();
    // The locals start with the current widths, so an omitted argument keeps its setting.
    int path = s.pathWidth, name = s.nameWidth;
    ReadBounded(kPathLenPrompt, 5, 250, &path);
    // The upper limit is the largest int, so the conversion in ReadBounded cannot overflow.
    ReadBounded(kNameLenPrompt, 5, 0x7FFFFFFF, &name);
    bool backslash = s.leadingBackslash;
    ReadSwitch(&backslash);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // Nothing is stored until all three arguments have been read and the end checked, so an
    // argument error cannot leave the settings half changed.
    s.pathWidth = path;
    s.nameWidth = name;
    s.leadingBackslash = backslash;
    SYM_InvalidateCaches();
    return 1;
}

void SYM_SelectDefaultLanguage() {
    static const std::uint32_t kPreferred[] = {0x2, 0x40, 0x80, 0x20, 0x100, 0x1, 0xFFFFFFFFu};
    // The preference is the outer loop, so it outweighs the position in the format table: with
    // 0x40 on format 0 and 0x2 on format 3, format 3 is chosen. The last mask accepts a named
    // format with any language flag at all.
    for (std::uint32_t bits : kPreferred)
        for (int i = 0; i < SYM_FormatCount(); ++i) {
            const ProgramFormat* f = SYM_Format(i);
            if (f->name[0] && (f->languageFlags & bits)) {
                SYM_SetCurrentFormat(i);
                return;
            }
        }
    // Reached when no named format has a language flag; format 0 then serves as the default.
    SYM_SetCurrentFormat(0);
}
