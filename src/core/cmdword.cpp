// Reading command words, matching them in tables and dispatching to the handlers.
#include <cstring>
#include <string>

#include "core/services.h"
#include "core/argstack.h"
#include "core/cmd_state.h"
#include "core/error.h"
#include "core/general.h"
#include "core/module.h"
#include "core/str.h"


namespace {

InterpState& S() { return CBF_State(); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool KindAccepts(std::uint32_t kind, int wordEnd) {
    switch (kind) {
        case CMD_COMMAND: case CMD_SUBCOMMAND: case CMD_GROUP:
            return wordEnd == CBF_END_DOT || wordEnd == CBF_END_BLANK;
        case CMD_DEVICE:
            return wordEnd == CBF_END_COLON;
        case CMD_PREFIX:
            return wordEnd == CBF_END_DOT;
        case CMD_KEYWORD: case CMD_CHOICE: case CMD_CHOICE2:
            return wordEnd == CBF_END_BLANK;
        case CMD_INCLUDE:
            return true;
        default:
            return false;
    }
}

// The included tables on the way from a table to the record found in it, outermost first.
struct IncludeChain {
    const CommandEntry* tables[CBF_ARG_STACK_SIZE];
    int depth = 0;
};

// What a search compares each record with: the current word, its end and the argument level the
// search started at. Read once per search: every command line searches tables of hundreds of
// records.
struct SearchKey {
    const char* word;
    char first, second;
    int wordEnd;
    int top;
};

// The rest of a name whose first character is the word's.
bool SameRest(const char* name, const SearchKey& key) {
    if (key.first == 0) return true;
    return name[1] == key.second && (key.second == 0 || std::strcmp(name + 2, key.word + 2) == 0);
}

// The first characters are compared here and the second ones before the whole names: most records
// differ in the first, and many that share it in the second.
bool NameMatches(const CommandEntry* r, const SearchKey& key) {
    const char* keyword = r->keyword;
    if (keyword && keyword[0] == key.first && SameRest(keyword, key)) return true;
    const char* alias = r->alias;
    return alias && alias[0] == key.first && SameRest(alias, key);
}

// Finds the record for the current word in `table` and the tables it includes, in table order,
// without touching the argument stack; `missed` tells that an included table held no match.
const CommandEntry* FindRecord(const CommandEntry* table, const SearchKey& key, IncludeChain& chain, bool& missed) {
    for (const CommandEntry* r = table; r && r->flags; ++r) {
        const std::uint32_t flags = r->flags;
        if (flags == CMD_INCLUDE) {
            if (const CommandEntry* sub = CBF_ValueTable(r->value)) {
                // An included table is searched as an argument level of its own.
                if (key.top + chain.depth + 1 >= CBF_ARG_STACK_SIZE) CBF_RaiseError("#cbf_stackov");
                chain.tables[chain.depth++] = sub;
                bool inner = false;
                if (const CommandEntry* hit = FindRecord(sub, key, chain, inner)) return hit;
                --chain.depth;
            }
            missed = true;
            continue;
        }
        if ((flags & CMD_HIDDEN) || !NameMatches(r, key) || !KindAccepts(flags & CMD_KIND_MASK, key.wordEnd)) continue;
        if (flags & (CMD_DISABLED | CMD_LOCKED)) {
            S().lockedSeen = true;
            continue;
        }
        return r;
    }
    return nullptr;
}

// Records the match, skips blanks and runs the record's handler (or its sub-keyword).
int RunRecord(const CommandEntry* r, bool needKeyword) {
    CBF_SetArgumentRecord(r);
    CBF_SkipBlanks();
    if (r->handler) return r->handler(r->value);
    if (r->flags == CMD_GROUP && !CBF_RunSubKeyword(CBF_ValueTable(r->value)) && needKeyword)
        CBF_RaiseNeedKeyword();
    return 0;
}

[[noreturn]] void RaiseNotFound() {
    S().cursor = S().wordStart;
    CBF_RaiseInvalidCommand();
}

// Reads a word and runs its record from `table` only.
int ReadAndRunIn(const CommandEntry* table) {
    CBF_ReadCommandWord();
    const CommandEntry* r = CBF_MatchCommand(table);
    if (!r) RaiseNotFound();
    return RunRecord(r, true);
}

int RunDefaultRecord(const CommandEntry* subTable) {
    const CommandEntry* def = &subTable[1];
    S().pendingHelp = def->help;
    S().helpTopic = def->help;
    if (def->flags & CMD_DISABLED) CBF_RaiseError("##cbf_invcomm");
    if (def->flags & CMD_LOCKED) CBF_RaiseError("##cbf_lockcomm");
    return def->handler ? def->handler(def->value) : 0;
}

}  // namespace

void CBF_ReadCommandWord() {
    InterpState& s = S();
    s.wordStart = s.cursor;
    s.lockedSeen = false;
    s.wordEnd = 0;
    s.word[0] = 0;
    int n = 0;
    for (;;) {
        char c = *s.cursor;
        if (c == 0) {
            if (!s.executeMode) CBF_StopQuietly();
            s.wordEnd = CBF_END_BLANK;
            break;
        }
        if (IsBlank(c)) {
            ++s.cursor;
            s.wordEnd = CBF_END_BLANK;
            break;
        }
        if (c == '\n') {
            s.wordEnd = CBF_END_BLANK;
            break;
        }
        if (c == '.') {
            ++s.cursor;
            if (s.executeMode && *s.cursor == 0) {
                s.wordEnd = CBF_END_BLANK;
            } else if (IsBlank(*s.cursor)) {
                ++s.cursor;
                s.wordEnd = CBF_END_BLANK;
            } else {
                s.wordEnd = CBF_END_DOT;
            }
            break;
        }
        if (c == ':') {
            ++s.cursor;
            if (*s.cursor == ':') ++s.cursor;
            s.wordEnd = CBF_END_COLON;
            break;
        }
        if (n == CBF_WORD_MAX) {
            s.cursor = s.wordStart;
            CBF_RaiseError("##cbf_toolongspec");
        }
        s.word[n++] = static_cast<char>(STR_ToUpper(static_cast<unsigned char>(c)));
        s.word[n] = 0;
        ++s.cursor;
    }
}

const CommandEntry* CBF_MatchCommand(const CommandEntry* table) {
    // The record is found first; then the included tables on its way become argument levels, as
    // if each had been pushed while it was searched. A searched table that held no match leaves
    // the level it was searched from reset.
    InterpState& s = S();
    const SearchKey key{s.word, s.word[0], s.word[0] ? s.word[1] : '\0', s.wordEnd, CBF_ArgumentTop()};
    IncludeChain chain;
    bool missed = false;
    const CommandEntry* hit = FindRecord(table, key, chain, missed);
    if (missed) CBF_ResetArgumentsTo(key.top);
    if (hit)
        for (int i = 0; i < chain.depth; ++i) CBF_PushArgumentRaw(chain.tables[i]);
    return hit;
}

int CBF_DispatchCommand(const CommandEntry* table) {
    InterpState& s = S();
    int result = CBF_PushArgument(table);
    if (*s.cursor == '&') {
        const char* p = s.cursor;
        while (*p && !IsBlank(*p) && *p != '=') ++p;
        if (*p == '=') CBF_AssignMacro(p);
        return 0;
    }
    if (*s.cursor == 0 || IsBlank(*s.cursor)) return result;
    CBF_ReadCommandWord();
    if (s.wordEnd == CBF_END_COLON)
        CBF_PushArgument(CBF_GeneralCommandTable());
    else if (s.word[0] == 0)
        CBF_RaiseInvalidCommand();
    int mark = CBF_ArgumentTop();
    const CommandEntry* before = CBF_TopArgument()->description;
    const CommandEntry* r = CBF_MatchCommand(before);
    if (!r) {
        CBF_PopArgumentsTo(mark);
        CBF_ResetArgumentsTo(mark);
        CBF_PushArgumentRaw(CBF_GeneralCommandTable());
        r = CBF_MatchCommand(CBF_GeneralCommandTable());
        if (!r) {
            CBF_PopArgumentsTo(mark);
            CBF_ResetArgumentsTo(mark);
            RaiseNotFound();
        }
    }
    CBF_SetArgumentRecord(r);
    CBF_SkipBlanks();
    // A prefix command: the rest of the line is a command of the same table.
    if (r->flags == CMD_PREFIX) CBF_PushArgument(before);
    if (r->handler) return r->handler(r->value);
    if (r->flags == CMD_GROUP && !CBF_RunSubKeyword(CBF_ValueTable(r->value)))
        CBF_RaiseNeedKeyword();
    return 0;
}

int CBF_ReadKeywordAndRun(const CommandEntry* table) {
    CBF_PushArgument(table);
    return ReadAndRunIn(table);
}

int CBF_RunKeywordInTable(const CommandEntry* table) { return ReadAndRunIn(table); }

int CBF_RunSubKeyword(const CommandEntry* table) {
    if (S().wordEnd != CBF_END_DOT) return 0;
    CBF_ReadKeywordAndRun(table);
    return 1;
}

int CBF_RunSubKeywordIn(const CommandEntry* table) {
    if (S().wordEnd != CBF_END_DOT) return 0;
    CBF_RunKeywordInTable(table);
    return 1;
}

int CBF_DispatchGroup(CommandValue subTable) {
    const CommandEntry* sub = CBF_ValueTable(subTable);
    if (S().wordEnd == CBF_END_DOT) return CBF_ReadKeywordAndRun(sub);
    return RunDefaultRecord(sub);
}

int CBF_RunMatchedEntry(CommandValue subTable) {
    const CommandEntry* sub = CBF_ValueTable(subTable);
    if (S().wordEnd == CBF_END_DOT) return CBF_RunKeywordInTable(sub);
    return RunDefaultRecord(sub);
}

int CBF_TryKeywordRun(const CommandEntry* table) {
    if (*S().cursor == 0) return 0;
    CBF_ReadKeywordAndRun(table);
    return 1;
}

int CBF_ReadOptionalKeyword(const CommandEntry* table) {
    char c = *S().cursor;
    if (c == ',' || c == 0 || c == '/') {
        if (c == ',') ++S().cursor;
        CBF_PushArgument(table);
        return 0;
    }
    CBF_ReadKeywordAndRun(table);
    return 1;
}

int CBF_RunModuleCommand(ModuleDescriptor* device) {
    InterpState& s = S();
    HOST_SetCurrentDevice(device);
    CBF_UseModuleFunctions();
    CBF_SkipBlanks();
    if (s.executeMode && *s.cursor == 0) {
        CBF_SelectModule();
        s.cmdlineCursor = static_cast<int>(std::strlen(s.cmdline));
        CBF_DispatchCommand(device->commandTable);
        CBF_EndCommand(2);
        return 2;
    }
    return CBF_DispatchCommand(device->commandTable);
}

void CBF_AssignMacro(const char* equals) {
    InterpState& s = S();
    if (!s.executeMode) return;
    (void)equals;
    HOST_Script().assignMacroExpression(s.cursor);
}

bool CBF_AtWordEnd() {
    char c = *S().cursor;
    return c == 0 || IsBlank(c) || c == '.' || c == ':';
}

bool CBF_AtArgumentEnd() {
    char c = *S().cursor;
    return c == 0 || IsBlank(c) || c == ',' || c == ';';
}

bool CBF_AtBlank() { return IsBlank(*S().cursor); }

int CBF_SkipBlanks() {
    while (IsBlank(*S().cursor)) ++S().cursor;
    return static_cast<unsigned char>(*S().cursor);
}

const char* CBF_RequireMoreInput() {
    if (*S().cursor) return S().cursor;
    if (!S().executeMode) CBF_StopQuietly();
    return nullptr;
}
