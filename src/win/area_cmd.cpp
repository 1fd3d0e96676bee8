// The AREA command group.
#include <cctype>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "expr/expr.h"
#include "win/area.h"
#include "win/display/startup.h"

namespace {

const CommandEntry kNamePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kColumnsPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<columns>", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kLinesPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <lines> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A size argument: `fallback` when empty, else checked against lower..upper.
int ReadSize(const CommandEntry* prompt, int fallback, int lower, int upper, bool* given) {
    std::uint32_t type = CBF_ReadOptionalNumber(prompt, nullptr);
    if (type & PAR_BIT_EMPTY) return fallback;
    std::int64_t v = static_cast<std::int64_t>(PAR_Result().value.u);
    if (v < lower) CBF_RaiseValueTooSmall();
    if (v > upper) CBF_RaiseValueTooLarge();
    *given = true;
    return static_cast<int>(v);
}

// "/Create" (also the default) or "/Append", any case, abbreviated to at least one letter.
bool ReadAppendOption() {
    CBF_SkipBlanks();
    const char* p = CBF_Cursor();
    if (*p != '/') return false;
    const char* word = p + 1;
    int n = 0;
    while (std::isalpha(static_cast<unsigned char>(word[n]))) ++n;
    auto matches = [&](const char* full) {
        if (n == 0 || n > static_cast<int>(std::strlen(full))) return false;
        for (int i = 0; i < n; ++i)
            if (std::toupper(static_cast<unsigned char>(word[i])) != full[i]) return false;
        return true;
    };
    bool append = matches("APPEND");
    if (!append && !matches("CREATE")) CBF_RaiseSyntaxErrorAtArgument();
    CBF_SetCursor(word + n);
    return append;
}

int AreaOpenWindow(CommandValue) {
    int area = AREA_ReadAreaName();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AREA_OpenWindow(area < 0 ? 0 : area);
    return 1;
}

int AreaSelect(CommandValue) {
    int area = AREA_ReadAreaName();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AREA_SelectArea(area < 0 ? 0 : area);
    return 1;
}

int AreaCreate(CommandValue) {
    char name[AREA_NAME_LENGTH + 1];
    AREA_ReadNameArg(name);
    bool sized = false;
    int columns = ReadSize(kColumnsPrompt, WIN_Screen().columns - 2, 10, 4096, &sized);
    int lines = ReadSize(kLinesPrompt, WIN_Screen().lines - 3, 2, 32767, &sized);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    int area = *name ? AREA_FindName(name) : -1;
    if (area < 0) {
        area = AREA_Create(name, columns, lines);
    } else if (sized) {
        AREA_Resize(area, columns, lines);
    }
    AREA_SelectArea(area);
    return 1;
}

int AreaOpenLog(CommandValue) {
    char name[AREA_NAME_LENGTH + 1];
    AREA_ReadNameArg(name);
    if (!*name) CBF_RaiseError("##cbf_serror");
    int area = AREA_FindName(name);
    if (area < 0) CBF_RaiseAtArgument("##com_invarea");
    char file[FILE_PATH_MAX];
    CBF_ReadFileArg(file, CBF_FILE_REQUIRED);
    bool append = ReadAppendOption();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AREA_CloseLog(area);
    std::uint32_t flags = FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_TEXT |
                          (append ? FILE_FLAG_OPEN_ALWAYS : FILE_FLAG_CREATE);
    FileObject* f = FILE_Open(file, flags);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    if (append) FILE_Seek(f, FILE_GetSize(f));
    AREA_Get(area).logFile = f;
    return 1;
}

int AreaCloseLog(CommandValue) {
    int area = AREA_ReadAreaName();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (area >= 0) {
        AREA_CloseLog(area);
    } else {
        for (int i = 0; i < AREA_Count(); ++i) AREA_CloseLog(i);
    }
    return 1;
}

int AreaClear(CommandValue) {
    int area = AREA_ReadAreaName();
    CBF_EndOfArguments();
    if (CBF_ExecuteMode() && area >= 0) AREA_Clear(area);
    return CBF_ExecuteMode() ? 1 : 0;
}

int AreaReset(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AREA_ResetAll();
    return 1;
}

const CommandEntry kAreaTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", nullptr, " [name]  ", 0, AreaOpenWindow, ":area."},
    {CMD_SUBCOMMAND, "S", "SELECT", " Select  ", 0, AreaSelect, ":area.s"},
    {CMD_SUBCOMMAND, "C", "CREATE", " Create  ", 0, AreaCreate, ":area.c"},
    {CMD_SUBCOMMAND, "OPEN", nullptr, "  OPEN   ", 0, AreaOpenLog, ":area.open"},
    {CMD_SUBCOMMAND, "CLOSE", nullptr, "  CLOSE  ", 0, AreaCloseLog, ":area.close"},
    {CMD_SUBCOMMAND, "CLEAR", nullptr, "  CLEAR  ", 0, AreaClear, ":area.clear"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, AreaReset, ":area.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

void AREA_ReadNameArg(char* padded) {
    char word[AREA_NAME_LENGTH + 1];
    if (CBF_ReadWordArg(AREA_NAME_LENGTH | 0x8000, kNamePrompt, word) == 0) {
        *padded = 0;
        return;
    }
    AREA_PadName(word, padded);
}

int AREA_ReadAreaName() {
    char name[AREA_NAME_LENGTH + 1];
    AREA_ReadNameArg(name);
    if (!*name) return -1;
    int area = AREA_FindName(name);
    if (area < 0) CBF_RaiseAtArgument("##com_invarea");
    return area;
}

const CommandEntry* COM_AreaGroupTable() { return kAreaTable; }
int COM_AreaGroup(CommandValue subTable) { return CBF_DispatchGroup(subTable); }
