// The common load and save options: what each keyword sets in the LoadOptions, the writer settings
// and the driver's private settings; every Data.LOAD starts from their defaults.
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "load/load_internal.h"
#include "sym/sym.h"

int LOAD_OptDiffLoad(CommandValue);
int LOAD_OptHiperLoad(CommandValue);

namespace {

LoadOptions& O() { return LOAD_Options(); }
LoadWriterSettings& W() { return LOAD_Writer(); }

int OptVerify(CommandValue v) {
    W().verifyMode = static_cast<int>(v);
    if (v == 0) O().noVerifyFlag = 1;
    return 0;
}
int OptPVerify(CommandValue) {
    W().partialVerify = 15;
    return 0;
}
int OptNoClear(CommandValue) { return O().clearSymbols = 0; }
int OptNoCode(CommandValue) { return O().loadCode = 0; }
int OptNoReg(CommandValue) { return O().setRegisters = 0; }
int OptNoBreak(CommandValue) {
    LOAD_State().noBreak = true;
    return 0;
}
int OptNoSymbol(CommandValue) {
    O().loadSymbols = 0;
    O().clearSymbols = 0;
    return 0;
}
int OptMultiFile(CommandValue) {
    LOAD_State().multiFile = true;
    return 0;
}
int OptDualPort(CommandValue) { return W().dualPort = 1; }
int OptVm(CommandValue v) {
    W().virtualMemory = static_cast<int>(v);
    O().loadCode = 1;
    return 0;
}
int OptWidth(CommandValue v) { return W().width = static_cast<int>(v); }

std::uint32_t OptionalValue(std::uint32_t fallback) {
    std::uint32_t type = CBF_ReadValue();
    if (type == PAR_BIT_EMPTY) return fallback;
    return static_cast<std::uint32_t>(CBF_Result().value.u);
}

int OptBsplit(CommandValue) {
    W().splitStride = OptionalValue(1);
    W().splitOffset = OptionalValue(0);
    return 0;
}
int OptSwap(CommandValue) {
    W().splitStride = 2;
    W().splitOffset = 0;
    W().swap = 1;
    return 0;
}
int OptSourcePath(CommandValue) {
    char dir[256] = {};
    if (!CBF_ReadDirectoryArg(dir)) std::strcpy(dir, ".");
    std::strcpy(O().sourcePath, dir);
    return 0;
}
int OptPath(CommandValue) {
    char dir[256] = {};
    if (!CBF_ReadDirectoryArg(dir)) std::strcpy(dir, ".");
    char* list = LOAD_State().pathList;
    if (std::strlen(list) + std::strlen(dir) + 2 < sizeof LOAD_State().pathList) {
        if (*list) std::strcat(list, " ");
        std::strcat(list, dir);
    }
    return 0;
}
int OptFlag(CommandValue v) {
    *reinterpret_cast<std::uint32_t*>(v) = 1;
    return 0;
}
int OptNothing(CommandValue) { return 0; }
int OptStripPart(CommandValue) {
    const char* start = CBF_Cursor();
    if ((*start >= '0' && *start <= '9')) {
        O().stripPathCount = OptionalValue(0);
        return 0;
    }
    char word[300] = {};
    CBF_ReadWordArg(255, nullptr, word);
    if (std::strlen(word) >= 32) {
        CBF_SetCursor(start);
        CBF_RaiseValueTooLarge();
    }
    std::strcpy(O().stripPathText, word);
    return 0;
}
int OptTypeMax(CommandValue) {
    O().typeMax = OptionalValue(0);
    return 0;
}
int OptGo(CommandValue) { return O().startAfterLoad = 1; }
const CommandEntry kMagicPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <magic> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
int OptTask(CommandValue) {
    std::uint32_t type = CBF_ReadNumberArg(kMagicPrompt);
    LOAD_State().task = type == PAR_BIT_EMPTY ? 0 : static_cast<std::uint32_t>(CBF_Result().value.u);
    return 0;
}
int OptName(CommandValue) {
    char word[16] = {};
    CBF_ReadWordArg(9, kNamePrompt, word);
    std::strcpy(LOAD_State().programName, word);
    return 0;
}
int OptMap(CommandValue v) { return O().mapMode = static_cast<std::uint32_t>(v); }

#define FIELD(f) reinterpret_cast<CommandValue>(&LOAD_State().options.f)

CommandEntry g_loadOptions[] = {
    {CMD_KEYWORD, "V", "VERIFY", " Verify  ", 1, OptVerify, "emu:d.load.verify"},
    {CMD_KEYWORD, "PV", "PVERIFY", " PVerify ", 0, OptPVerify, "emu:d.load.pverify"},
    {CMD_KEYWORD, "NV", "NOVERIFY", "NoVerify ", 0, OptVerify, "emu:d.load.noverify"},
    {CMD_KEYWORD, "CP", "COMPARE", " ComPare ", 2, OptVerify, "emu:d.load.compare"},
    {CMD_KEYWORD, "DIFF", nullptr, "  DIFF   ", 3, OptVerify, "emu:d.load.diff"},
    {CMD_KEYWORD, "NC", "NOCLEAR", " NoClear ", 0, OptNoClear, "emu:d.load.noclear"},
    {CMD_KEYWORD, "NOCODE", nullptr, " NOCODE  ", 0, OptNoCode, "emu:d.load.nocode"},
    {CMD_KEYWORD, "NR", "NOREG", "  NOREG  ", 0, OptNoReg, "emu:d.load.noreg"},
    {CMD_KEYWORD, "NB", "NOBREAK", " NoBreak ", 0, OptNoBreak, "emu:d.load.nobreak"},
    {CMD_KEYWORD, "NY", "NOSYMBOL", "NosYmbol ", 0, OptNoSymbol, "emu:d.load.nosymbol"},
    {CMD_KEYWORD, "MF", "MULTIFILE", nullptr, 0, OptMultiFile, "emu:d.load.multifile"},
    {CMD_KEYWORD, "M", "MORE", "  More   ", 0, OptMultiFile, "emu:d.load.more"},
    {CMD_KEYWORD, "DP", "DUALPORT", "DualPort ", 0, OptDualPort, "emu:d.load.dualport"},
    {CMD_KEYWORD, "VM", nullptr, "   VM    ", 1, OptVm, "emu:d.load.vm"},
    {CMD_KEYWORD, "PVM", "PLUSVM", " PlusVM  ", 2, OptVm, "emu:d.load.plusvm"},
    {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 1, OptWidth, "emu:d.load.byte"},
    {CMD_KEYWORD, "W", "WORD", "  Word   ", 2, OptWidth, "emu:d.load.word"},
    {CMD_KEYWORD, "L", "LONG", "  Long   ", 4, OptWidth, "emu:d.load.long"},
    {CMD_KEYWORD, "Q", "QUAD", "  Quad   ", 8, OptWidth, "emu:d.load.quad"},
    {CMD_KEYWORD, "BSPLIT", nullptr, " BSPLIT  ", 0, OptBsplit, "emu:d.load.bsplit"},
    {CMD_KEYWORD, "SWAP", nullptr, "  SWAP   ", 0, OptSwap, "emu:d.load.swap"},
    {CMD_KEYWORD, "SOURCEPATH", nullptr, "SOURCEPATH", 0, OptSourcePath, "emu:d.load.sourcepath"},
    {CMD_KEYWORD, "PATH", nullptr, "  PATH   ", 0, OptPath, "emu:d.load.path"},
    {CMD_KEYWORD, "SPATH", "STRIPPATH", "StripPATH", FIELD(stripPath), OptFlag, "emu:d.load.strippath"},
    {CMD_KEYWORD, "SPART", "STRIPPART", "StripPART", 0, OptStripPart, "emu:d.load.strippart"},
    {CMD_KEYWORD, "CPATH", "CUTPATH", " CutPATH ", FIELD(cutPath), OptFlag, "emu:d.load.cutpath"},
    {CMD_KEYWORD, "LPATH", "LOWERPATH", "LowerPATH", FIELD(lowerPath), OptFlag, "emu:d.load.lowerpath"},
    {CMD_KEYWORD, "NS", "NOSOURCE", nullptr, 0, OptNothing, "emu:d.load.nosource"},
    {CMD_KEYWORD, "MACRO", nullptr, "  MACRO  ", FIELD(macro), OptFlag, "emu:d.load.macro"},
    {CMD_KEYWORD, "COL", "COLUMNS", " COLumns ", FIELD(columns), OptFlag, "emu:d.load.columns"},
    {CMD_KEYWORD, "I", "INCLUDE", " Include ", FIELD(include), OptFlag, "emu:d.load.include"},
    {CMD_KEYWORD, "SL", "SINGLELINE", "SingleLine", FIELD(singleLine), OptFlag, "emu:d.load.singleline"},
    {CMD_KEYWORD, "ML", "MULTILINE", "MultiLine", FIELD(multiLine), OptFlag, "emu:d.load.multiline"},
    {CMD_KEYWORD, "TYPEMAX", nullptr, " TYPEMAX ", 0, OptTypeMax, "emu:d.load.typemax"},
    {CMD_KEYWORD, "HIPERLOAD", nullptr, "HIPERLOAD", 0, LOAD_OptHiperLoad, "emu:d.load.hiperload"},
    {CMD_KEYWORD, "DIFFLOAD", nullptr, "DIFFLOAD ", 0, LOAD_OptDiffLoad, "emu:d.load.diffload"},
    {CMD_KEYWORD, "GO", nullptr, "   GO    ", 0, OptGo, "emu:d.load.go"},
    {CMD_KEYWORD, "TASK", nullptr, "  TASK   ", 0, OptTask, "emu:d.load.task"},
    {CMD_KEYWORD, "NAME", nullptr, "  NAME   ", 0, OptName, "emu:d.load.name"},
    {CMD_KEYWORD, "MAP", nullptr, "   MAP   ", 1, OptMap, "emu:d.load.map"},
    {CMD_KEYWORD, "NOMAP", nullptr, "  NOMAP  ", 2, OptMap, "emu:d.load.nomap"},
    {CMD_KEYWORD, "DIAG", nullptr, "  DIAG   ", FIELD(diag), OptFlag, "emu:d.load.diag"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry g_saveOptions[] = {
    {CMD_KEYWORD, "BSPLIT", nullptr, " BSPLIT  ", 0, OptBsplit, "emu:d.save.bsplit"},
    {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 1, OptWidth, "emu:d.save.byte"},
    {CMD_KEYWORD, "W", "WORD", "  Word   ", 2, OptWidth, "emu:d.save.word"},
    {CMD_KEYWORD, "L", "LONG", "  Long   ", 4, OptWidth, "emu:d.save.long"},
    {CMD_KEYWORD, "Q", "QUAD", "  Quad   ", 8, OptWidth, "emu:d.save.quad"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* LOAD_CommonLoadOptions() { return g_loadOptions; }
const CommandEntry* LOAD_CommonSaveOptions() { return g_saveOptions; }

void LOAD_SortLines(std::uint32_t bits) {
    if (O().singleLine) bits &= ~SYM_LOAD_MULTILINE;
    if (O().multiLine) bits |= SYM_LOAD_MULTILINE;
    SYM_SortLines(bits);
}

// The private settings live in the writer and the driver; their resets are there.
void LOAD_ResetCommonOptions() {}

