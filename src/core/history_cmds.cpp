// The HISTory command group and its STOre item.
#include <cstring>
#include <string>

#include "core/services.h"
#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/history.h"
#include "core/log.h"
#include "core/cmdend.h"
#include "core/store.h"
#include "core/store_backup.h"

namespace {

const CommandEntry kSizePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <size>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int HistType(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return HOST_Display().openHistoryWindow() ? 1 : 0;
}

int HistSize(CommandValue) {
    std::uint32_t type = CBF_ReadNumberArg(kSizePrompt);
    std::int64_t n = COM_HistorySize();
    if (type != PAR_BIT_EMPTY) {
        n = CBF_Result().value.i;
        if (n < 1) CBF_RaiseValueTooSmall();
        if (n > COM_HISTORY_MAX) CBF_RaiseValueTooLarge();
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COM_SetHistorySize(static_cast<int>(n));
    return 1;
}

int HistSave(CommandValue) {
    char name[FILE_PATH_MAX];
    CBF_ReadFileArg(name, 2 | CBF_FILE_DEFAULTNAME);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COM_MakeBackupFile(name);
    FileObject* f = FILE_Open(name, FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_TEXT |
                                        FILE_FLAG_COMMAND);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    HOST_WriteHeaderLine(f);
    for (int i = 0; i < COM_HistoryCount(); ++i) {
        std::string line = std::string(" ") + COM_HistoryEntry(i);
        FILE_WriteLine(f, line.c_str());
    }
    FILE_Close(f);
    return 1;
}

int HistExecute(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || CBF_StringExecution() == 0 || COM_HistoryCount() == 0) return 1;
    std::string newest = COM_HistoryEntry(COM_HistoryCount() - 1);
    return CBF_ExecuteCommand(newest.c_str());
}

std::string ReadString() {
    if (CBF_ReadStringArg() == PAR_BIT_EMPTY) return {};
    return CBF_Result().value.s;
}

int SetCmd(CommandValue) {
    std::string text = ReadString();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COM_AddCommandHistory(text.c_str());
    COM_LogAsComment();
    return 1;
}

int SetFile(CommandValue) {
    std::string label = ReadString();
    std::string command = ReadString();
    std::string directory = ReadString();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COM_AddFileHistory(label.c_str(), command.c_str(), directory.c_str());
    COM_LogAsComment();
    return 1;
}

int SetRecall(CommandValue list) {
    std::string text = ReadString();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    COM_AddRecallEntry(static_cast<int>(list), text.c_str(), -1);
    COM_LogAsComment();
    return 1;
}

const CommandEntry kSetTable[] = {
    {CMD_KEYWORD, "CMD", nullptr, "   CMD   ", 0, SetCmd, ":hist.set"},
    {CMD_KEYWORD, "FILE", nullptr, "  FILE   ", 0, SetFile, ":hist.set"},
    {CMD_KEYWORD, "HLL", nullptr, "   HLL   ", COM_RECALL_HLL, SetRecall, ":hist.set"},
    {CMD_KEYWORD, "ADDRESS", nullptr, " ADDRESS ", COM_RECALL_ADDRESS, SetRecall, ":hist.set"},
    {CMD_KEYWORD, "RANGE", nullptr, "  RANGE  ", COM_RECALL_RANGE, SetRecall, ":hist.set"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int HistSet(CommandValue) {
    const CommandEntry* r = CBF_ReadKeywordArg(kSetTable);
    return r->handler(r->value);
}

const CommandEntry kHistoryTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "TYPE", nullptr, "  TYPE   ", 0, HistType, ":hist.type"},
    {CMD_SUBCOMMAND, "SIZE", nullptr, "  SIZE   ", 0, HistSize, ":hist.size"},
    {CMD_SUBCOMMAND, "SAVE", nullptr, "  SAVE   ", 0, HistSave, ":hist.save"},
    {CMD_SUBCOMMAND, "X", "EXECUTE", " eXecute ", 0, HistExecute, ":hist.execute"},
    {CMD_SUBCOMMAND, "S", "SET", "   Set   ", 0, HistSet, ":hist.set"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* COM_HistoryGroupTable() { return kHistoryTable; }

int COM_HistoryGroup(CommandValue subTable) { return CBF_DispatchGroup(subTable); }

int COM_StoreHistory(CommandValue) {
    COM_StoreDecimal("HISTORY.SIZE", COM_HistorySize());
    for (int i = 0; i < COM_HistoryCount(); ++i)
        COM_StoreLine(("HISTORY.SET CMD " + COM_QuoteString(COM_HistoryEntry(i))).c_str());
    for (int n = COM_FILE_HISTORY - 1; n >= 0; --n) {
        const FileHistoryEntry* e = COM_FileHistoryEntry(n);
        if (!e) continue;
        COM_StoreLine(("HISTORY.SET FILE " + COM_QuoteString(e->label) + " " + COM_QuoteString(e->command) + " " +
                       COM_QuoteString(e->directory))
                          .c_str());
    }
    static const char* const kLists[3] = {"HLL ", "ADDRESS ", "RANGE "};
    char text[257];
    for (int list = 0; list < 3; ++list) {
        for (int n = COM_RECALL_ENTRIES - 1; n >= 0; --n) {
            if (COM_GetRecallEntry(list, n, text)) continue;
            COM_StoreLine((std::string("HISTORY.SET ") + kLists[list] + COM_QuoteString(text)).c_str());
        }
    }
    COM_StoreBlankLine();
    return 1;
}
