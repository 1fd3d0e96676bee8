// The add-info rules with their lookups, the sYmbol.AddInfo commands and the rule list window.
#include "sym/sym_addinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/services.h"
#include "debug/address.h"
#include "sym/sym.h"
#include "sym/sym_windows.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// Both lists are scanned from the front and the first hit wins, so their order is part of the
// result. Code that changes them ends in Rebuild, except a reset, which leaves nothing to sort,
// and SYM_AddScalingNode, which leaves that step to its caller. Lookups hand out pointers into
// these vectors, so adding, deleting or sorting can make an earlier result stale.
struct AddInfoState {
    std::vector<AddInfoEntry> names;      // type, member and variable rules, by name
    std::vector<AddInfoEntry> addresses;  // Scaled rules of address ranges
} g_ai;

// Compares exactly n characters; the caller has to make sure that both texts are that long. Case
// folding covers a to z only, by subtracting 32 ('a' 97 becomes 'A' 65), so it does not depend on
// the locale and other characters must match exactly.
bool SameText(const char* a, const char* b, std::size_t n) {
    if (SYM_Settings().caseSensitive) return std::strncmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int x = (a[i] >= 'a' && a[i] <= 'z') ? a[i] - 32 : a[i], y = (b[i] >= 'a' && b[i] <= 'z') ? b[i] - 32 : b[i];
        if (x != y) return false;
    }
    return true;
}

// Without a wildcard the lengths must agree before the text is compared. With one, only the parts
// before and after the "?" are compared. The rule "ab?c" has prefix length 2 and suffix length 1:
// "abXYc" matches, while "abc" with its 3 characters is below the minimum of 4.
bool NameMatches(const AddInfoEntry& e, const char* name) {
    const std::size_t n = std::strlen(name);
    if (!e.wildcard) return n == e.name.size() && SameText(name, e.name.c_str(), n);
    // The "?" stands for at least one character.
    if (n < e.prefixLength + e.suffixLength + 1) return false;
    // The length check above keeps prefix and suffix from overlapping in the name and keeps the
    // pointer to the suffix inside it.
    return SameText(name, e.name.c_str(), e.prefixLength) &&
           SameText(name + n - e.suffixLength, e.name.c_str() + e.name.size() - e.suffixLength, e.suffixLength);
}

// Returns the first rule in sorted order that fits the target and the name, or null. A null member
// means that the member is not compared, as for types and variables. A member name must match in
// full length, since the wildcard lengths describe the type name only.
const AddInfoEntry* FindName(std::uint32_t target, const char* name, const char* member) {
    if (!name) return nullptr;
    for (const AddInfoEntry& e : g_ai.names)
        if (SYM_AddInfoTargetOf(e) == target && NameMatches(e, name) &&
            (!member || (e.member.size() == std::strlen(member) && SameText(member, e.member.c_str(), e.member.size()))))
            return &e;
    return nullptr;
}

// Must run after a change to the rules. The stable sort keeps rules with equal keys in the order
// they were added, so of two rules with the same name and target the older one is found first. The
// caches are dropped last, when the new order is in place.
void Rebuild() {
    std::stable_sort(g_ai.names.begin(), g_ai.names.end(),
                     [](const AddInfoEntry& a, const AddInfoEntry& b) { return a.name < b.name; });
    std::stable_sort(g_ai.addresses.begin(), g_ai.addresses.end(),
                     [](const AddInfoEntry& a, const AddInfoEntry& b) { return a.start < b.start; });
    SYM_InvalidateCaches();
}

// ---- Commands: the name and the rule keyword, whose handler reads the rule's operands ---------------

AddInfoEntry g_pending;

#define PROMPT(name, text)                                                                        \
    const CommandEntry name[] = {{CMD_REMEMBER, nullptr, nullptr, text, 0, nullptr, nullptr}, \
                                 {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}}
PROMPT(kTypePrompt, " <type>  ");
PROMPT(kMemberPrompt, "<member> ");
PROMPT(kVarPrompt, "  <var>  ");
#undef PROMPT

// An empty result means that no name was given; MakeRule and MemberCommand test for it.
std::string ReadName(const CommandEntry* prompt) {
    char word[256] = {};
    CBF_PushPromptArg(prompt, word);
    CBF_ReadNameArg(255, word);
    return word;
}

// An absent string becomes an empty one, so optional texts need no separate flag. The result is a
// copy that the caller owns.
std::string ReadText() {
    if (EMU_ParseArg(PAR_BIT_STRING | PAR_BIT_EMPTY) != PAR_BIT_STRING) return "";
    return CBF_Result().value.s;
}

// A number or range into number 1 and 2; false when absent.
bool ReadCount(std::uint32_t* n1, std::uint32_t* n2) {
    // A single number sets the second one to 0, which Count later takes as "no range". When the
    // operand is absent neither output is written, so the caller decides what that means.
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_RANGE | PAR_BIT_EMPTY);
    if (type == PAR_BIT_EMPTY) return false;
    const ExprValue& v = CBF_Result();
    if (type == PAR_BIT_RANGE) {
        *n1 = static_cast<std::uint32_t>(v.value.r.elemente[0]);
        *n2 = static_cast<std::uint32_t>(v.value.r.elemente[1]);
    } else {
        *n1 = static_cast<std::uint32_t>(v.value.u);
        *n2 = 0;
    }
    return true;
}

// A factor or offset: a real, or an integer converted; false when absent.
bool ReadReal(SoftFloat* out) {
    // The parsed type decides which member of the value union is valid, so it has to be checked
    // before the value is read. An absent operand leaves *out as it was.
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_FLOAT | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_EMPTY);
    if (type == PAR_BIT_EMPTY) return false;
    const ExprValue& v = CBF_Result();
    *out = type == PAR_BIT_FLOAT ? v.value.f : FLOAT_FromInt64(v.value.i);
    return true;
}

int RuleZString(CommandValue) {
    CBF_EndOfArguments();
    g_pending.kind |= SYM_AI_ZSTRING;
    return 1;
}
// The count is optional. Its absence is marked in number2, because 0 there already means a single
// number; RuleText checks the same mark.
int RuleNString(CommandValue) {
    if (!ReadCount(&g_pending.number1, &g_pending.number2)) g_pending.number2 = SYM_AI_NO_VALUE;
    CBF_EndOfArguments();
    g_pending.kind |= SYM_AI_NSTRING;
    return 1;
}
int RuleMostDerived(CommandValue) {
    g_pending.text1 = ReadText();
    g_pending.text2 = ReadText();
    CBF_EndOfArguments();
    g_pending.kind |= SYM_AI_MOSTDERIVED;
    return 1;
}
// Unlike NSTRING, this rule needs its number or range and raises an error without it. The two
// texts after it may be absent.
int RuleDescriptor(CommandValue) {
    if (!ReadCount(&g_pending.number1, &g_pending.number2)) CBF_RaiseError("##cbf_serror");
    g_pending.text1 = ReadText();
    g_pending.text2 = ReadText();
    CBF_EndOfArguments();
    g_pending.kind |= SYM_AI_DESCRIPTOR;
    return 1;
}
// The operands are positional: the offset is read only after a factor, and the text only after
// both. An operand that is left out keeps the value the fresh pending entry has.
int RuleScaled(CommandValue) {
    if (ReadReal(&g_pending.factor) && ReadReal(&g_pending.offset)) g_pending.text1 = ReadText();
    CBF_EndOfArguments();
    g_pending.kind |= SYM_AI_SCALED;
    return 1;
}

#define RULE(keyword, alias, label, handler) {CMD_KEYWORD, keyword, alias, label, 0, handler, nullptr}
#define END {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}
// Each table lists the rules allowed for a target, and the zero entry ends it. Variables share the
// member table, and addresses accept only the scaled rule.
const CommandEntry kTypeRules[] = {RULE("ZSTRING", nullptr, " ZSTRING ", RuleZString),
                                   RULE("NSTRING", nullptr, " NSTRING ", RuleNString),
                                   RULE("MD", "MOSTDERIVED", "MostDerived", RuleMostDerived),
                                   RULE("DESCRIPTOR", nullptr, "DESCRIPTOR", RuleDescriptor), END};
const CommandEntry kMemberRules[] = {RULE("ZSTRING", nullptr, " ZSTRING ", RuleZString),
                                     RULE("MD", "MOSTDERIVED", "MostDerived", RuleMostDerived),
                                     RULE("S", "SCALED", " Scaled  ", RuleScaled), END};
const CommandEntry kAddressRules[] = {RULE("S", "SCALED", " Scaled  ", RuleScaled), END};
#undef RULE
#undef END

// Reads the rule into the pending entry and keeps it (in execute mode); a missing name ends the
// command without a rule.
void MakeRule(std::uint32_t target, const std::string& name, const std::string& member, const CommandEntry* rules) {
    // The keyword handlers receive no entry, so they fill g_pending. It must be cleared first, or
    // operands of the previous command would remain in the new rule.
    g_pending = AddInfoEntry{};
    g_pending.name = name;
    g_pending.member = member;
    // The target sits from bit 16 upward and the handler ORs its rule into the same field, so this
    // assignment has to come before the keyword is run.
    g_pending.kind = target << 16;
    if (name.empty() || (target == SYM_AI_MEMBER && member.empty())) {
        CBF_EndOfArguments();
        return;
    }
    CBF_ReadKeywordAndRun(rules);
    // Only the first "?" is the wildcard; a further one belongs to the suffix and is compared
    // literally. For "ab?c" q is 2, which gives a prefix of 2 and a suffix of 4 - 2 - 1 = 1.
    const std::size_t q = name.find('?');
    if (q != std::string::npos) {
        g_pending.wildcard = true;
        g_pending.prefixLength = static_cast<std::uint32_t>(q);
        g_pending.suffixLength = static_cast<std::uint32_t>(name.size() - q - 1);
    }
    if (CBF_ExecuteMode()) SYM_AddAddInfoEntry(g_pending);
}

int TypeCommand(CommandValue) {
    const std::string name = ReadName(kTypePrompt);
    MakeRule(SYM_AI_TYPE, name, "", kTypeRules);
    return 1;
}
int MemberCommand(CommandValue) {
    const std::string name = ReadName(kTypePrompt);
    // Without a type name the member is not asked for; MakeRule then ends the command on the empty
    // name.
    const std::string member = name.empty() ? "" : ReadName(kMemberPrompt);
    MakeRule(SYM_AI_MEMBER, name, member, kMemberRules);
    return 1;
}
int VarCommand(CommandValue) {
    const std::string name = ReadName(kVarPrompt);
    MakeRule(SYM_AI_VARIABLE, name, "", kMemberRules);
    return 1;
}
int AddressCommand(CommandValue) {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    const ExprValue v = CBF_Result();
    g_pending = AddInfoEntry{};
    if (type == PAR_BIT_ADDRRANGE) {
        g_pending.start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        g_pending.end = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address);
        g_pending.accessClass = v.value.adrr.elemente[0].access;
    } else {
        // A single address: the range from it to the address - 1 (the whole space round).
        g_pending.start = static_cast<std::uint32_t>(v.value.adr.address);
        // Start 0x1000 gives end 0xFFF, a range that wraps and that SYM_FindAddInfoAt accepts.
        // Start 0 gives 0xFFFFFFFF by unsigned wraparound, which is the whole space without a
        // wrap.
        g_pending.end = g_pending.start - 1;
        g_pending.accessClass = v.value.adr.access;
    }
    CBF_ReadKeywordAndRun(kAddressRules);
    // Outside execute mode the line is only parsed: the pending entry is filled, but the rule list
    // stays unchanged.
    if (CBF_ExecuteMode()) {
        g_ai.addresses.push_back(g_pending);
        Rebuild();
    }
    return 1;
}
int DeleteCommand(CommandValue) {
    const std::string name = ReadText();
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_DeleteAddInfoEntries(name.c_str());
    return 1;
}
int (*g_asap2Loader)(CommandValue) = nullptr;

// A registered loader takes over the whole command, including reading its arguments. Without one
// the optional file name is still consumed, so the line parses, and no rules change.
int LoadAsap2Command(CommandValue value) {
    if (g_asap2Loader) return g_asap2Loader(value);
    char file[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(file, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_ResetAddInfo();
    return 1;
}

// ---- The list window ----------------------------------------------------------------------------

// The debugger core's column width for addresses and names.
constexpr int kCoreNameWidth = 18;

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}
// A second number of 0 means a single value: 4 and 0 give "0x4", 1 and 0x10 give "0x1--0x10".
std::string Count(std::uint32_t n1, std::uint32_t n2) { return n2 ? Hex(n1) + "--" + Hex(n2) : Hex(n1); }
std::string Real(SoftFloat f) {
    char text[FLOAT_FORMAT_MAX + 1] = {};
    return std::string(text, static_cast<std::size_t>(FLOAT_FormatDefault(text, f)));
}
std::string Names(const AddInfoEntry& e) { return e.text1 + (e.text2.empty() ? "" : " " + e.text2); }

std::string RuleText(const AddInfoEntry& e) {
    switch (SYM_AddInfoRuleOf(e)) {
        case SYM_AI_ZSTRING: return "ZSTRING";
        case SYM_AI_NSTRING: return "NSTRING " + (e.number2 == SYM_AI_NO_VALUE ? "" : Count(e.number1, e.number2));
        case SYM_AI_MOSTDERIVED: return "MostDerived = " + Names(e);
        case SYM_AI_DESCRIPTOR: return "DESCRIPTOR " + Count(e.number1, e.number2) + " = " + Names(e);
        case SYM_AI_SCALED: {
            std::string s = "Scaled ";
            // A factor of one and an offset of zero have no effect and are left out. A negative
            // offset brings its own sign, so "+" is added only to the others.
            if (!FLOAT_Equal(e.factor, FLOAT_ONE)) s += "*" + Real(e.factor) + " ";
            if (!FLOAT_IsZero(e.offset)) s += (FLOAT_IsNegative(e.offset) ? "" : "+") + Real(e.offset) + " ";
            if (!e.text1.empty()) s += "\"" + e.text1 + "\"";
            return s;
        }
        default: return "";
    }
}

// At least one blank follows the text even if it is too long for the column: 20 characters in a
// column of 19 give 21, so neighbouring columns never run together.
std::string Padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(std::max(width, static_cast<int>(text.size()) + 1)), ' ');
    return text;
}

// The rows show the name rules first and the address rules after them. With 4 name rules, row 5 is
// the address rule at index 1. The caller must keep row below the sum of both sizes.
std::string RowText(std::size_t row, int nameWidth, int memberWidth) {
    if (row < g_ai.names.size()) {
        const AddInfoEntry& e = g_ai.names[row];
        const std::uint32_t target = SYM_AddInfoTargetOf(e);
        const std::string member = target == SYM_AI_TYPE ? "(type)" : target == SYM_AI_VARIABLE ? "(variable)" : e.member;
        return Padded(e.name, nameWidth) + Padded(member, memberWidth) + RuleText(e);
    }
    const AddInfoEntry& e = g_ai.addresses[row - g_ai.names.size()];
    char range[64] = {};
    EMU_FormatRangeFixed(range, AddressValue{e.start, e.accessClass}, AddressValue{e.end, e.accessClass});
    return Padded(range, nameWidth) + Padded("", memberWidth) + RuleText(e);
}

int ListRedraw(WindowRecord* w) {
    // The name column also holds address ranges, so it does not get narrower than the core width.
    // With a symbol name width of 12 it becomes 19, and the member column 13.
    const int nameWidth = std::max(SYM_Settings().nameWidth, kCoreNameWidth) + 1;
    const int memberWidth = SYM_Settings().nameWidth + 1;
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(Padded("name/address", nameWidth) + Padded("member", memberWidth) + "info");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    const std::size_t rows = g_ai.names.size() + g_ai.addresses.size();
    // Only the clipped lines are drawn. A negative top is raised to 0, since the line becomes an
    // unsigned row index. Lines past the last rule are still filled with blanks, which removes old
    // text after rules were deleted.
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        if (static_cast<std::size_t>(line) < rows) WIN_PutText(RowText(static_cast<std::size_t>(line), nameWidth, memberWidth));
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The number of rules can change while the window is open, so the height is set again on each
    // redraw.
    w->contentHeight = static_cast<int>(rows);
    return 1;
}

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 2, 0, 0, 0);
    if (!w) return 1;
    w->title = "sYmbol.AddInfo.List";
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = ListRedraw;
    w->contentWidth = 100;
    w->contentHeight = static_cast<int>(g_ai.names.size() + g_ai.addresses.size());
    w->requestedHeight = std::max(5, w->contentHeight + 1);
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

// The zero entry at the end terminates the table and must stay last.
CommandEntry SYM_AddInfoTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "T", "TYPE", "  Type   ", 0, TypeCommand, "emu:y.ai.type"},
    {CMD_SUBCOMMAND, "M", "MEMBER", " Member  ", 0, MemberCommand, "emu:y.ai.member"},
    {CMD_SUBCOMMAND, "V", "VAR", "   Var   ", 0, VarCommand, "emu:y.ai.var"},
    {CMD_SUBCOMMAND, "A", "ADDRESS", " Address ", 0, AddressCommand, "emu:y.ai.address"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, ListCommand, "emu:y.ai.list"},
    {CMD_SUBCOMMAND, "D", "DELETE", " Delete  ", 0, DeleteCommand, "emu:y.ai.delete"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:y.ai.reset"},
    {CMD_SUBCOMMAND, "LOADASAP2", nullptr, "LOADASAP2", 0, LoadAsap2Command, "emu:y.ai.loadasap2"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SYM_AddInfoGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_AddInfoTable)); }

void SYM_AddAddInfoEntry(const AddInfoEntry& entry) {
    g_ai.names.push_back(entry);
    Rebuild();
}

// Appends an address rule and returns it for the caller to complete. It neither sorts nor drops
// the caches, so SYM_RebuildAddInfoIndex has to follow once the rules are filled in. The reference
// is good only until the next node is added or the list is sorted.
AddInfoEntry& SYM_AddScalingNode(std::uint32_t kind, AddressValue start, std::uint32_t end) {
    AddInfoEntry& e = g_ai.addresses.emplace_back();
    e.kind = kind;
    e.start = start.offset;
    e.end = end;
    e.accessClass = start.access;
    return e;
}

void SYM_RebuildAddInfoIndex() { Rebuild(); }

void SYM_SetAsap2Loader(int (*loader)(CommandValue value)) { g_asap2Loader = loader; }

// Compares the stored name exactly, with case and with "?" as a plain character, so "ab?c" removes
// that rule and not the ones it would match. All targets with this name go; address rules stay.
void SYM_DeleteAddInfoEntries(const char* name) {
    std::erase_if(g_ai.names, [&](const AddInfoEntry& e) { return e.name == name; });
    Rebuild();
}

void SYM_ResetAddInfo() {
    g_ai = AddInfoState{};
    SYM_InvalidateCaches();
}

const AddInfoEntry* SYM_FindTypeAddInfo(const char* typeName) { return FindName(SYM_AI_TYPE, typeName, nullptr); }
const AddInfoEntry* SYM_FindMemberAddInfo(const char* typeName, const char* member) {
    return member ? FindName(SYM_AI_MEMBER, typeName, member) : nullptr;
}
const AddInfoEntry* SYM_FindVariableAddInfo(const char* name) { return FindName(SYM_AI_VARIABLE, name, nullptr); }
// Both ends belong to the range. If the end is below the start, the range wraps: 0x1000 to 0xFFF
// accepts 0x2000 by the first test and 0x10 by the second. Where ranges overlap, the one with the
// lowest start is returned.
const AddInfoEntry* SYM_FindAddInfoAt(std::uint32_t address) {
    for (const AddInfoEntry& e : g_ai.addresses) {
        const bool wraps = e.end < e.start;
        if (wraps ? (address >= e.start || address <= e.end) : (address >= e.start && address <= e.end)) return &e;
    }
    return nullptr;
}
