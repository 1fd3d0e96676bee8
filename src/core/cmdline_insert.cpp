// The command line's insertions: chosen values, softkeys, remembered arguments and dropped files.
#include <cstring>
#include <string>

#include "core/services.h"
#include "core/args.h"
#include "core/argstack.h"
#include "core/cmdline.h"
#include "core/files/hostconv.h"
#include "core/history.h"
#include "core/module.h"

namespace {

struct InsertState {
    int recallList = -1;   // list the last remembered-argument softkey used
    int recallIndex = -1;  // its entry last inserted (0 newest)
};
InsertState g_ins;

// The commands a dropped file becomes, by the index of its extension in the FileKind table.
const char* const kDropCommands[22] = {
    nullptr,  nullptr, "TYPE ",   "TYPE ",   "CD.DO ", "CD.DO ",  "A.LOAD ", "TYPE ",
    "A.P ",   "DUMP ", "TYPE ",   "PERF.P ", "SYS.BF ", "PER ",   "A.LOAD ", "A.P ",
    "P.P ",   "P.LOAD ", "A.COV.LOAD ", "MENU.P ", "DIALOG.P ", nullptr,
};

bool SameExtension(const char* a, const char* b, bool foldCase) {
    if (!foldCase) return std::strcmp(a, b) == 0;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

const char* DropCommand(const char* name) {
    const char* ext = FILE_FindExtension(FILE_GetNamePart(name));
    if (!ext) return "D.LOAD ";
    bool fold = FILE_Conventions().nameCase != 0;
    char known[10];
    for (int kind = 0; kind < 22; ++kind) {
        CBF_GetDefaultExtension(kind, known);
        if (known[0] && kDropCommands[kind] && SameExtension(ext, known, fold)) return kDropCommands[kind];
    }
    return "D.LOAD ";
}

// The recall list a remembered-argument record keeps its texts in (its value: 1 HLL, 2 ADDRESS,
// 3 RANGE), -1 for none.
int RecallListOf(const CommandEntry* r) {
    return r->value >= 1 && r->value <= 3 ? static_cast<int>(r->value) - 1 : -1;
}

std::string RecalledText(const CommandEntry* r) {
    int list = RecallListOf(r);
    if (list < 0) return r->alias ? r->alias : "";
    int next = list == g_ins.recallList ? g_ins.recallIndex + 1 : 0;
    char text[257];
    // Step over empty entries; after the oldest one the newest comes again.
    for (int tries = 0; tries < COM_RECALL_ENTRIES; ++tries, ++next) {
        if (next >= COM_RECALL_ENTRIES) next = 0;
        if (!COM_GetRecallEntry(list, next, text)) {
            g_ins.recallList = list;
            g_ins.recallIndex = next;
            return text;
        }
    }
    return {};
}

}  // namespace

void CBF_InsertTextAt(int a, int b, const char* text) {
    int p = CBF_PromptLength();
    std::string line = CBF_CommandLineText();
    int from = a - p < 0 ? 0 : a - p;
    int to = b - p < from ? from : b - p;
    std::string tail = to < static_cast<int>(line.size()) ? line.substr(static_cast<std::size_t>(to)) : std::string();
    if (static_cast<int>(line.size()) > from) line.resize(static_cast<std::size_t>(from));
    else line.append(static_cast<std::size_t>(from) - line.size(), ' ');
    if (text) {
        if (static_cast<int>(line.size() + std::strlen(text)) <= CBF_LINE_SIZE - 1) line += text;
        if (!tail.empty()) {
            if (!line.empty() && line.back() == '.') line += ' ';
            if (static_cast<int>(line.size() + tail.size()) < CBF_LINE_SIZE) line += tail;
        }
    }
    CBF_SetCommandLine(line.c_str(), CBF_CommandLineCursor());
}

void CBF_InsertArgumentText(const char* text) {
    const ArgumentStack* st = CBF_ArgumentStack();
    int cursor = CBF_GetCursorColumn();
    int p = CBF_PromptLength();
    int start = -1, end = -1;
    for (int i = 1; i <= st->top; ++i) {
        const ArgumentContext& e = st->entries[i];
        bool group = e.record && (CBF_Kind(e.record) == CMD_GROUP || CBF_Kind(e.record) == CMD_SUBCOMMAND);
        // A word that ends where the cursor stands is finished: the value goes behind it.
        if (e.end >= 0 && (e.end < cursor || (e.end == cursor && !group && e.start < cursor))) continue;
        if (group && e.end == cursor) {
            start = end = cursor;  // keep the group word and insert behind it
        } else {
            start = e.start;
            end = e.end < 0 ? p + static_cast<int>(std::strlen(CBF_CommandLineText())) : e.end;
        }
        break;
    }
    if (start < p) {
        start = end = p + static_cast<int>(std::strlen(CBF_CommandLineText()));
    }
    CBF_InsertTextAt(start, end, text);
    CBF_SetCommandLine(std::string(CBF_CommandLineText()).c_str(), start - p + static_cast<int>(std::strlen(text)));
    CBF_ParseCommandLine();
    CBF_RedrawInput();
}

void CBF_InsertChoiceText(const CommandEntry* r) {
    std::string text;
    std::uint32_t kind = CBF_Kind(r);
    if (kind == CMD_REMEMBER) {
        text = RecalledText(r);
    } else {
        text = r->alias && r->alias[0] ? r->alias : (r->keyword ? r->keyword : "");
        if (kind == CMD_COMMAND || kind == CMD_SUBCOMMAND || kind == CMD_KEYWORD || kind == CMD_CHOICE) text += ' ';
        else if (kind == CMD_DEVICE) text += "::";
        else if (kind == CMD_PREFIX || kind == CMD_GROUP) text += '.';
        g_ins.recallList = -1;
    }
    CBF_InsertArgumentText(text.c_str());
}

void CBF_PreviousArgument() {
    const ArgumentStack* st = CBF_ArgumentStack();
    int top = st->top;
    int cursor = CBF_GetCursorColumn();
    int target = top > 0 ? st->entries[top].start : CBF_PromptLength();
    if (target >= cursor && top > 1) {
        CBF_PopArgumentsTo(top - 1);
        target = st->entries[top - 1].start;
    }
    if (target < CBF_PromptLength()) target = CBF_PromptLength();
    CBF_SetCommandLine(std::string(CBF_CommandLineText()).c_str(), target - CBF_PromptLength());
    CBF_ParseCommandLine();
    CBF_RedrawInput();
}

namespace {

// The argument now offers the records of `table` (until the line is parsed again), and `records`
// shows them. Without an argument only `records` changes.
void DescendInto(ArgumentContext* argument, const CommandEntry* table, const CommandEntry** records, int count) {
    ArgumentContext local;
    ArgumentContext* target = argument ? argument : &local;
    target->description = table;
    CBF_FillSoftkeys(target, records, count, argument && argument->start <= CBF_PromptLength());
}

}  // namespace

int CBF_ApplySoftkey(ArgumentContext* argument, int index, const CommandEntry** records, int count) {
    if (index < 0 || index >= count || !records[index]) return 0;
    const CommandEntry* r = records[index];
    switch (CBF_Kind(r)) {
        case 10:
            CBF_PreviousArgument();
            return 1;
        case 8:
            // The alternatives behind the record shown before "  other  ".
            if (index > 0 && records[index - 1]) DescendInto(argument, records[index - 1] + 1, records, count);
            return 1;
        default:
            break;
    }
    if (r->flags & (CMD_DISABLED | CMD_LOCKED)) return 1;
    switch (CBF_Kind(r)) {
        case CMD_INCLUDE:
            DescendInto(argument, CBF_ValueTable(r->value), records, count);
            return 1;
        case CMD_HEADER:
            CBF_SetCommandLine(std::string(CBF_CommandLineText()).c_str(), 0);
            CBF_ExecuteCommandLine();
            return 2;
        case CMD_SOFTKEY: {
            if (r->handler) {
                r->handler(r->value);
                return 1;
            }
            ModuleDescriptor* d = HOST_CommandLineDevice();
            std::string command = std::string(d ? d->prompt : "::") + (r->keyword ? r->keyword : "");
            CBF_ExecuteWithPrompt(command.c_str());
            return 2;
        }
        default:
            CBF_InsertChoiceText(r);
            return 1;
    }
}

void CBF_CommandForDroppedFile(const char* name, int isFile) {
    std::string line;
    if (isFile) line = std::string(DropCommand(name)) + "\"" + name + "\"";
    else line = std::string(CBF_CommandLineText()) + name;
    CBF_SetCommandLine(line.substr(0, CBF_TEXT_MAX).c_str());
    CBF_ParseCommandLine();
}
