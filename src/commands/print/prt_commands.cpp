// The PRinTer command group: selections by name, page size and offset, the file, the open file,
// the clipboard and the hard copy.
#include <cctype>
#include <cstring>
#include <string>

#include "commands/print/prt_job.h"
#include "commands/print/prt_settings.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "expr/expr.h"
#include "win/msgline.h"

namespace {

using namespace prt_detail;

constexpr int kListFileKind = 7;   // ".lst"
constexpr int kSmallestColumns = 10, kLargest = 250;

const CommandEntry kPrinterPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<printer>", 0, nullptr, ":prt."},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kFormatPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <format>  ", 0, nullptr, ":prt.ft"},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kColumnsPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<columns>", 0, nullptr, ":prt.size"},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kLinesPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <lines> ", 0, nullptr, ":prt.size"},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int SelectCommand(CommandValue value) {
    const auto kind = static_cast<PrinterKind>(value);
    char word[16] = {};
    CBF_ReadWordArg(8, kind == PRT_KIND_PRINTER ? kPrinterPrompt : kFormatPrompt, word);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::string name = word;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.empty()) {
        PRT_OpenSettingsForm();
        return 1;
    }
    const std::vector<PrinterListEntry>& list = PRT_List(kind);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].unique != name && list[i].entry.Name() != name) continue;
        PRT_ClosePrinterOutput();
        Select(kind, static_cast<int>(i));
        return 1;
    }
    CBF_RaiseAtArgument("##prt_notexist");
}

// An optional number in [low, high]; -1 when absent. The errors point at the argument.
int OptionalNumber(const CommandEntry* prompt, int low, int high, bool zeroAllowed) {
    char buffer[64];
    if (CBF_ReadOptionalNumber(prompt, buffer) == PAR_BIT_EMPTY) return -1;
    const std::int64_t v = PAR_Result().value.i;
    if (v == 0 && zeroAllowed) return 0;
    if (v < low) CBF_RaiseValueTooSmall();
    if (v > high) CBF_RaiseValueTooLarge();
    return static_cast<int>(v);
}

int SizeCommand(CommandValue) {
    const int columns = OptionalNumber(kColumnsPrompt, kSmallestColumns, kLargest, true);
    const int lines = OptionalNumber(kLinesPrompt, 0, kLargest, true);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PRT_List(PRT_KIND_FILE);
    SetSize(columns, lines);
    char text[80];
    SizeText(text, sizeof text);
    WIN_PrintStatus(text);
    return 1;
}

int OffsetCommand(CommandValue) {
    const int columns = OptionalNumber(kColumnsPrompt, 0, kLargest, true);
    const int lines = OptionalNumber(kLinesPrompt, 0, kLargest, true);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    SetOffset(columns, lines);
    return 1;
}

int FileCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, kListFileKind | CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PRT_ClosePrinterOutput();
    if (name[0]) SetFileName(name);
    SetDestination(PRT_TO_FILE);
    return 1;
}

int OpenCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, kListFileKind | CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PRT_ClosePrinterOutput();
    const std::string file = name[0] ? name : PRT_FileName();
    if (!OpenFile(file.c_str())) CBF_RaiseAtArgument(FILE_LastErrorKey());
    return 1;
}

int CloseCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) PRT_ClosePrinterOutput();
    return 1;
}

int ClipboardCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PRT_ClosePrinterOutput();
    SetDestination(PRT_TO_CLIPBOARD);
    return 1;
}

int HardCopyCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) PRT_StartHardCopy();
    return 1;
}

enum : std::size_t { kOpenRecord = 5, kCloseRecord = 6 };
CommandEntry g_table[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "SELECT", " select  ", PRT_KIND_PRINTER, SelectCommand, ":prt."},
    {CMD_SUBCOMMAND, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, ":prt.size"},
    {CMD_SUBCOMMAND, "OFFSET", nullptr, " OFFSET  ", 0, OffsetCommand, ":prt.offset"},
    {CMD_SUBCOMMAND, "FT", "FILETYPE", "FileType ", PRT_KIND_FILE, SelectCommand, ":prt.ft"},
    {CMD_SUBCOMMAND, "OPEN", nullptr, "  OPEN   ", 0, OpenCommand, ":prt.open"},
    {CMD_SUBCOMMAND | CMD_HIDDEN, "CLOSE", nullptr, "  CLOSE  ", 0, CloseCommand, ":prt.close"},
    {CMD_SUBCOMMAND, "FILE", nullptr, "  FILE   ", 0, FileCommand, ":prt.file"},
    {CMD_SUBCOMMAND, "CT", "CLIPTYPE", "ClipType ", PRT_KIND_CLIP, SelectCommand, ":prt.ct"},
    {CMD_SUBCOMMAND, "CB", "CLIPBOARD", "ClipBoard", 0, ClipboardCommand, ":prt.cb"},
    {CMD_SUBCOMMAND, "HC", "HARDCOPY", "HardCopy ", 0, HardCopyCommand, ":prt.hc"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* PRT_GroupTable() { return g_table; }

int PRT_Group(CommandValue subTable) {
    // Exactly one of OPEN and CLOSE is offered: CLOSE while a file is open.
    const bool open = FileOpen();
    auto show = [](CommandEntry& e, bool on) { e.flags = on ? e.flags & ~CMD_HIDDEN : e.flags | CMD_HIDDEN; };
    show(g_table[kOpenRecord], !open);
    show(g_table[kCloseRecord], open);
    PRT_List(PRT_KIND_PRINTER);
    return CBF_DispatchGroup(subTable);
}
