// The peripheral description compiler. Pass 1 runs every line with nothing built and counts the
// records and the data area; the block is then allocated once and pass 2 runs the text again,
// writing into it. Both passes take the same path through the handlers, so pass 2 never needs more
// than pass 1 counted; the single-line check (pass 0) runs the same handlers too.
#include "views/per/per.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "win/compile_entry.h"
#include "win/system_error_box.h"

namespace {

// The first three count records and double as the next free index in their array. C_DATA counts
// bytes, including the worst-case alignment padding of each take.
enum Counter { C_LINES, C_ITEMS, C_EXPRS, C_DATA };

// Register sizes: bits, hex digits, the size code of a value item and the read function's stem.
struct Size {
    int bits, digits;
    std::uint32_t code;
    const char* read;
};
constexpr Size kByte{8, 2, 0, "d.b"}, kWord{16, 4, 1, "d.w"}, kLong{32, 8, 2, "d.l"}, kTbyte{24, 6, 3, "d.tb"},
    kQuad{64, 16, 4, "d.q"};

// The branches of one IF statement share the same display lines, so firstLine is where each branch
// starts over and longestEnd is the furthest lineCounter a finished branch has reached.
struct IfFrame {
    int firstLine, longestEnd;
    std::int32_t enclosingCondition;
    std::uint32_t chain;
    std::vector<PerItem*> groups;   // the group headers of the statement
};

// While counting, node points at the shared scratch record, so it may be written but holds nothing
// worth reading back. In pass 2 it points into the line array, which does not move.
struct TreeFrame {
    PerItem* node;
    int line;               // the node's display line
    std::size_t records;    // line records before the node's own
    bool closed;
};

// CloseGroup() resets all of this. While counting, header stays null and group points into
// Take()'s scratch buffer, so the handlers must not base a decision on what they stored in the
// group record during that pass.
struct GroupState {
    bool open = false;
    PerItem* header = nullptr;
    PerGroup* group = nullptr;
    std::uint32_t length = 0;
    bool sgroup = false, hasOut = false, hasLine = false;
    bool captioned = false;   // its caption line is the last line so far
    // firstLine means something once hasLine is set; lines counts from there.
    int firstLine = 0, lines = 0;
    int sequence = 0;       // 0 none, 1 read, 2 write-back
    PerSeqStep** tail = nullptr;
};

// Set by a register line or a text line. A text line leaves hasRegister false, which makes BIT,
// ASCII and IN refuse it.
struct RegisterLine {
    bool valid = false, hasRegister = false;
    std::uint32_t offset = 0;
    const Size* size = &kByte;
    int top = 0;            // in the group's lines
    int lastLow = 0;        // lowest bit placed so far (BIT fields go from the top down)
    int rowTop = 0;         // the top bit of the current bit row
};

// Whatever steers a handler belongs in here: ResetState() replaces it whole before each pass, so
// both passes start from the same defaults and take the same path. A setting kept elsewhere would
// leak from pass 1 into pass 2 and could break the counts.
struct State {
    int pass = 0;
    std::size_t count[4] = {};
    // Pass 2: the block's arrays and the free pointer of the data area.
    PerItem* lines = nullptr;
    PerItem* items = nullptr;
    PerExprEntry* exprs = nullptr;
    std::uint8_t* data = nullptr;
    std::size_t dataUsed = 0, dataSize = 0;
    // Stands in for each line and item record while nothing is built; the next NewRecord() clears
    // it.
    PerItem scratchItem{};

    GroupState group;
    std::vector<PerItem*> groups;   // every group header so far (COPY)
    // Filled when a group closes, so it is one entry shorter than groups while a group is open.
    std::vector<int> groupLines;
    RegisterLine line;
    int lineCounter = 0, fieldColumn = 0, widest = 0;
    int nameWidth = 6, bitWidth = 9, defaultBits = 8, bitsPerRow = 8, configBits = 8;
    // An index into the expression entries, -1 before the first BASE; condition below uses the
    // same convention for IF.
    std::int32_t base = -1;
    int byteOrder = 0;
    bool munging = false;
    std::vector<TreeFrame> trees;
    std::vector<IfFrame> ifs;
    std::int32_t condition = -1;
    std::uint32_t chain = 0, ifCounter = 0;
    // Lines inside closed trees. They are taken off lineCounter and added back for the total line
    // count.
    int hiddenLines = 0;
    PerItem* lastHelpHolder = nullptr;
    int lastRecordEnd = 0;    // the column right of the last caption or tree node, with a blank
    bool runTime = false;
};

State g;

// A compile writes to pending and leaves current alone, so the installed description stays usable
// until PER_Install() swaps the two.
struct Installed {
    PerBlock current, pending;
    PerCompileCounts counts{};
} g_per;

// ---- Storage --------------------------------------------------------------------------------

bool Building() { return g.pass == 2; }

// The largest single take: a value-text table (256 slots of at most 255 columns), a string, or a
// group's change arrays.
constexpr std::size_t kScratch = 256 * 256 + PER_GROUP_MAX * 8;
// PerFieldDesc stores the slot width in one byte.
constexpr int kSlotMax = 255;

// Returns zeroed memory from the data area; align must be a power of two. While counting, the
// result is shared scratch that the next Take() overwrites, so two pointers held at once may be
// the same buffer.
void* Take(std::size_t n, std::size_t align = alignof(std::max_align_t)) {
    // Counts the most padding this take could need, as the real position is not known yet. With n
    // = 10 and align = 8 it counts 17; placed after 5 used bytes, the take starts at 8 and uses
    // 13.
    g.count[C_DATA] += n + align - 1;
    if (!Building()) {
        // Nothing is kept while counting: every take reuses one buffer that holds the largest.
        alignas(std::max_align_t) static std::uint8_t scratch[kScratch];
        if (n > kScratch) CBF_RaiseError("#per_internal");
        std::memset(scratch, 0, n);
        return scratch;
    }
    // Aligning the offset is enough because RunPass() places g.data itself at the strictest
    // alignment.
    std::size_t at = (g.dataUsed + align - 1) & ~(align - 1);
    if (at + n > g.dataSize) CBF_RaiseError("#per_internal");
    g.dataUsed = at + n;
    void* p = g.data + at;
    std::memset(p, 0, n);
    return p;
}

// Copies the string with its terminator into the data area, so a record can keep the pointer after
// the handler's std::string is gone.
const char* Text(const std::string& s) {
    char* p = static_cast<char*>(Take(s.size() + 1, 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The count goes up in both passes, which is what makes pass 1's totals the array sizes of pass 2.
// Records come out in statement order, and tree nodes and group headers depend on that order to
// find what belongs to them.
PerItem* NewRecord(Counter c) {
    const std::size_t index = g.count[c]++;
    if (!Building()) {
        g.scratchItem = PerItem{};
        return &g.scratchItem;
    }
    PerItem* p = (c == C_LINES ? g.lines : g.items) + index;
    *p = PerItem{};
    return p;
}

PerExprEntry* NewExpr(std::uint32_t kind, const std::string& text) {
    const std::size_t index = g.count[C_EXPRS]++;
    // Taken before the entry is chosen so that the text is charged to the data area in both
    // passes.
    const char* t = Text(text);
    static PerExprEntry scratch;
    PerExprEntry* e = Building() ? g.exprs + index : &scratch;
    *e = PerExprEntry{kind, kind, t, 0, 0};
    return e;
}

// Takes the column just right of the last one used, not the last one itself.
void Widest(int column) { g.widest = std::max(g.widest, column); }

// ---- Operands -------------------------------------------------------------------------------

[[noreturn]] void Fail(const char* key) { CBF_RaiseError(key); }
[[noreturn]] void FailAtArgument(const char* key) { CBF_RaiseAtArgument(key); }

bool AtEnd() {
    CBF_SkipBlanks();
    return *CBF_Cursor() == 0 || *CBF_Cursor() == '\n';
}

// Raises an error if an operand is left over. Optional operands must therefore be read before this
// call.
void End() {
    if (!AtEnd()) {
        CBF_PushArgument(CBF_ValuePrompt);
        FailAtArgument("##cbf_nomorearg");
    }
}

// Does no range check; callers test the signed result. They also copy what they need out of
// PAR_Result() before they parse the next operand.
std::int64_t Number() {
    CBF_SkipBlanks();
    CBF_ReadNumberArg(CBF_ValuePrompt);
    return PAR_Result().value.i;
}

// A missing operand is an error, while an empty string is accepted and returned without touching
// the result's string pointer.
std::string String() {
    if (AtEnd()) {
        CBF_PushArgument(CBF_StringPrompt);
        FailAtArgument("##cbf_serror");
    }
    CBF_SkipBlanks();
    if (CBF_ReadStringArg() & PAR_BIT_EMPTY) return {};
    return PAR_Result().value.s;
}

bool IsStringNext() {
    CBF_SkipBlanks();
    return *CBF_Cursor() == '"';
}

// The comma is optional, so lists may be separated by blanks alone.
void SkipComma() {
    CBF_SkipBlanks();
    if (*CBF_Cursor() == ',') CBF_SetCursor(CBF_Cursor() + 1);
}

// A bit number or a bit range (low bit first).
struct Bits {
    int low, high;
};
// Orders the two ends, so 7 and 4 in either order give low 4 and high 7, and a single bit 3 gives
// 3 and 3. The limit here is 63; callers still have to check the high bit against their register
// size.
Bits ReadBits(bool rangeRequired) {
    CBF_SkipBlanks();
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_RANGE) {
        const auto a = static_cast<std::int64_t>(r.value.r.elemente[0]);
        const auto b = static_cast<std::int64_t>(r.value.r.elemente[1]);
        if (a < 0 || b < 0) FailAtArgument("##cbf_valtoosmall");
        if (a > 63 || b > 63) FailAtArgument("##cbf_valtoolarge");
        return Bits{static_cast<int>(std::min(a, b)), static_cast<int>(std::max(a, b))};
    }
    if (rangeRequired) FailAtArgument("##cbf_serror");
    if (r.value.i < 0) FailAtArgument("##cbf_valtoosmall");
    if (r.value.i > 63) FailAtArgument("##cbf_valtoolarge");
    return Bits{static_cast<int>(r.value.i), static_cast<int>(r.value.i)};
}

// An address; without access class it is an offset from the current BASE.
AddressValue ReadAddress() {
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_ADDRESS) {
        AddressValue a{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        // The top bit of the access marks the description as a whole as depending on run-time
        // state.
        if (a.access & 0x80000000u) g.runTime = true;
        return a;
    }
    // Only pass 1 insists on a BASE. The single-line check cannot see the statements before its
    // line, and pass 2 runs text that pass 1 has accepted.
    if (g.base < 0 && g.pass == 1) FailAtArgument("##per_nobase");
    // Without an access class the access member carries the index of the current BASE's expression
    // entry, so the value stays an offset tied to that BASE even if a later statement sets
    // another.
    return AddressValue{static_cast<std::uint32_t>(r.value.u), static_cast<std::uint32_t>(std::max(g.base, 0))};
}

// Offsets of byte and word registers swap within the 32-bit word when munging is on.
std::uint32_t Munged(std::uint32_t offset, const Size& s) {
    // With munging on, byte offset 5 becomes 6 and word offset 4 becomes 6, while 24, 32 and 64
    // bit registers keep theirs. The swap is its own inverse, so it must be applied exactly once
    // per offset.
    if (!g.munging) return offset;
    if (s.bits == 8) return offset ^ 3;
    if (s.bits == 16) return offset ^ 2;
    return offset;
}

std::uint32_t ReadOffset(bool inGroup) {
    const std::int64_t v = Number();
    if (v < 0) FailAtArgument("##cbf_valtoosmall");
    // In a group of 16 bytes, offset 15 passes and 16 does not. The check is left to pass 1
    // because the single-line check has only a placeholder group.
    if (inGroup && g.pass == 1 && static_cast<std::uint64_t>(v) >= g.group.length) FailAtArgument("##per_overflow");
    return static_cast<std::uint32_t>(v);
}

// The text before a name's first comma is shown; the rest is its help line.
void SplitName(const std::string& text, std::string* name, const char** help) {
    // "EN,Enable" gives the name "EN" and the help "Enable". Without a comma help is null, while a
    // trailing comma gives an empty help string.
    const std::size_t comma = text.find(',');
    *name = text.substr(0, comma);
    *help = comma == std::string::npos ? nullptr : Text(text.substr(comma + 1));
}

// ---- Options ---------------------------------------------------------------------------------

const Size* FindSize(const std::string& word) {
    // Compares exactly, which works because ReadKeyword() has already upper-cased the option
    // words.
    if (word == "BYTE") return &kByte;
    if (word == "WORD") return &kWord;
    if (word == "LONG") return &kLong;
    if (word == "QUAD") return &kQuad;
    if (word == "TBYTE") return &kTbyte;
    return nullptr;
}

// The size option of a keyword (checked by the statement reader); null: AUTO.
const Size* SizeOption(const std::string& word, bool allowAuto) {
    // No option means AUTO for the group keywords and BYTE for the others. Callers that pass
    // allowAuto = false dereference the result at once; they rely on OptionsAllowed() having let
    // through nothing but size words.
    if (word.empty()) return allowAuto ? nullptr : &kByte;
    if (allowAuto && word == "AUTO") return nullptr;
    return FindSize(word);
}

std::string ReadFunctionName(const Size& s) {
    std::string n = s.read;
    // Only 16, 32 and 64 bit reads take a byte order suffix: LONG under ENDIAN.LE gives "d.l.le",
    // TBYTE stays "d.tb".
    if (s.bits > 8 && s.bits != 24 && g.byteOrder) n += g.byteOrder == 1 ? ".le" : ".be";
    return n;
}

// ---- Lines and items ---------------------------------------------------------------------------

void RequireGroup() {
    if (!g.group.open) Fail("##per_nogroup");
}

// The column where bit fields start. The default name width of 6 puts it at 11, or at 13 once
// CONFIG sets more than 16 bits.
int BitAreaColumn() { return g.nameWidth + (g.configBits > 16 ? 7 : 5); }

// A new display line of the current group; returns its line within the group.
int NewDisplayLine() {
    // The first line fixes where the group starts on the display. If lineCounter is 12, the first
    // call sets firstLine to 12 and returns 0; the next returns 1 and leaves lines at 2.
    if (!g.group.hasLine) {
        g.group.hasLine = true;
        g.group.firstLine = g.lineCounter;
    }
    const int top = g.lineCounter++ - g.group.firstLine;
    g.group.lines = top + 1;
    return top;
}

PerItem* AddItem(PerField field, int left, int width, int top) {
    PerItem* it = NewRecord(C_ITEMS);
    it->kind = static_cast<std::uint16_t>((field == PerField::None ? PER_KIND_TEXT : PER_KIND_FIELD) | PER_SHOWN);
    it->field = field;
    it->left = static_cast<std::int16_t>(left);
    // Right is the last column covered, so an item of width 0 ends one column left of its start.
    it->right = static_cast<std::int16_t>(left + width - 1);
    it->top = it->bottom = static_cast<std::int16_t>(top);
    Widest(left + width);
    return it;
}

// The offset ties the text to a register; 0xFFFFFFFF is passed for text that belongs to none.
PerItem* AddText(const std::string& text, int left, int top, std::uint32_t offset) {
    PerItem* it = AddItem(PerField::None, left, static_cast<int>(text.size()), top);
    it->text = Text(text);
    it->parameter = offset;
    return it;
}

// A field that needs a display line: in a group without one yet it moves onto the line record
// before it (normally its caption), right of that record's text.
int FieldLine() {
    // Returns a line relative to the group and may also move g.fieldColumn. Callers must therefore
    // call it before they use the column to place their item.
    if (g.group.hasLine) return g.line.valid ? g.line.top : g.group.lines - 1;
    if (g.group.captioned) {
        g.group.hasLine = true;
        g.group.firstLine = g.lineCounter - 1;
        g.group.lines = 1;
        g.fieldColumn = g.lastRecordEnd;
        return 0;
    }
    g.fieldColumn = 0;
    return NewDisplayLine();
}

void StartRegisterLine(const Size& s, std::uint32_t offset, bool hide, const std::string& name, const char* help) {
    const int top = NewDisplayLine();
    // lastLow starts one above the top bit so that the first BIT may use that bit. For a WORD,
    // lastLow is 16 and rowTop is 15.
    g.line = RegisterLine{true, true, offset, &s, top, s.bits, s.bits - 1};
    PerItem* label = AddText(name, 0, top, offset);
    label->help = help;
    PerItem* value = AddItem(PerField::Value, g.nameWidth + 1, s.digits, top);
    value->parameter = offset;
    value->text2 = s.code | (hide ? PER_SIZE_HIDE : 0);
    value->help = help;
    g.fieldColumn = BitAreaColumn();
    if (s.bits == 16 && (hide || g.fieldColumn <= 9)) g.fieldColumn += 2;
    // The longer values need more room before the next field. With a name width of 6 the value
    // starts at column 7: a LONG ends at 14 and its fields start at 15, a QUAD ends at 22 and its
    // fields start at 23.
    if (s.bits == 32) g.fieldColumn += 4;
    if (s.bits == 64) g.fieldColumn += 12;
}

// Reads the value texts (the first for value 0) into a blank-filled table of `slot` columns.
// *longestAt: where the longest text starts, for marking it when it does not fit.
std::vector<std::string> ReadTexts(int bits, const char** longestAt) {
    std::vector<std::string> texts;
    // A 2-bit field takes up to 4 texts. From 8 bits on the limit stays at 256, which also keeps a
    // 64-bit field away from an undefined shift.
    const std::size_t most = bits >= 8 ? 256 : std::size_t{1} << bits;
    std::size_t longest = 0;
    *longestAt = CBF_Cursor();
    while (!AtEnd()) {
        const char* at = CBF_Cursor();
        texts.push_back(String());
        // A strict comparison keeps the first of several equally long texts as the one to mark.
        if (texts.back().size() > longest) {
            longest = texts.back().size();
            *longestAt = at;
        }
        // Checked right after the text was read, so the error is raised at the first text too
        // many: the fifth of a 2-bit field.
        if (texts.size() > most) FailAtArgument("##per_toomany");
        SkipComma();
    }
    return texts;
}

std::size_t Longest(const std::vector<std::string>& texts) {
    std::size_t n = 0;
    for (const std::string& t : texts) n = std::max(n, t.size());
    return n;
}

// Builds the table that is indexed by field value times slot width. For 2 bits, slot 3 and the
// texts "off" and "on" it holds 12 blanks plus a terminator, with "on" at position 3; values 2 and
// 3 have no text and stay blank. HEXMASK passes 0 bits and slot 0 and gets a one-byte table and
// mask 0.
PerFieldDesc* NewDesc(const std::vector<std::string>& texts, int bits, int slot, const std::string& name) {
    auto* d = static_cast<PerFieldDesc*>(Take(sizeof(PerFieldDesc), alignof(PerFieldDesc)));
    const std::size_t slots = bits >= 8 ? 256 : std::size_t{1} << bits;
    const std::size_t width = static_cast<std::size_t>(std::max(slot, 0));
    // While counting, this is the same scratch buffer as d. The descriptor's fields are therefore
    // filled in after the table, and nothing reads them back in that pass.
    char* table = static_cast<char*>(Take(slots * width + 1, 1));
    std::memset(table, ' ', slots * width);
    for (std::size_t i = 0; i < texts.size(); ++i)
        std::memcpy(table + i * width, texts[i].data(), std::min(texts[i].size(), width));
    d->texts = table;
    d->name = Text(name);
    d->slotWidth = static_cast<std::uint8_t>(width);
    d->mask = static_cast<std::uint8_t>(bits >= 8 ? 0xFF : (1u << bits) - 1);
    return d;
}

// Points the set and clear locations at the read location. SETCLRFLD overwrites them afterwards,
// so this has to run first.
void SetBits(PerFieldDesc* d, std::uint32_t offset, Bits b) {
    d->offset = d->setOffset = d->clearOffset = offset;
    d->lowBit = d->setLowBit = d->clearLowBit = static_cast<std::uint8_t>(b.low);
    d->highBit = static_cast<std::uint8_t>(b.high);
}

std::uint32_t BitParameter(std::uint32_t offset, Bits b) {
    // Packs the low 16 bits of the offset, the low bit with 0x80 as a mark, and the high bit.
    // Offset 0x10 with bits 4 to 7 gives 0x07840010. Bit numbers end at 63, so they cannot collide
    // with the mark.
    return (offset & 0xFFFF) | ((static_cast<std::uint32_t>(b.low) | 0x80) << 16) | (static_cast<std::uint32_t>(b.high) << 24);
}

// ---- Keyword handlers --------------------------------------------------------------------------

struct Options {
    std::string first, second;
};

// Runs before any statement that starts a new group, tree node or IF branch, and at the end of the
// text. Without an open group it does nothing, so callers need not test first.
void CloseGroup() {
    if (!g.group.open) return;
    // This blank record separates the run from the next group's items, since a header stores just
    // the pointer to its first item.
    NewRecord(C_ITEMS);   // the end of the group's run
    if (PerItem* h = g.group.header) {
        h->top = static_cast<std::int16_t>(g.group.firstLine);
        // A group without display lines still gets a range of one line, as bottom is inclusive.
        h->bottom = static_cast<std::int16_t>(g.group.firstLine + std::max(g.group.lines, 1) - 1);
    }
    g.groupLines.push_back(g.group.lines);
    g.group = GroupState{};
    g.line = RegisterLine{};
}

void DoGroup(const std::string& keyword, const Options& o) {
    // Null means AUTO; the width is then worked out further down from CONFIG, the address and the
    // length.
    const Size* size = SizeOption(o.first, true);
    const bool sgroup = keyword == "SGROUP";
    AddressValue start{0, ACCESS_D};
    std::uint32_t length = 256;
    bool port = false;
    // SGROUP has no address operand. It keeps the defaults above: offset 0 and 256 bytes filled by
    // its sequence steps.
    if (!sgroup) {
        CBF_SkipBlanks();
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BITS_INTCLASS |
                                                CBF_ARG_SIMPLE);
        const ExprValue& r = PAR_Result();
        std::uint64_t first = 0, last = 0;
        bool range = true;
        if (type & PAR_BIT_ADDRRANGE) {
            start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
            first = r.value.adrr.elemente[0].address;
            last = r.value.adrr.elemente[1].address;
        } else if (type & PAR_BIT_RANGE) {
            if (g.base < 0 && g.pass == 1) FailAtArgument("##per_nobase");
            start = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[0]), static_cast<std::uint32_t>(std::max(g.base, 0))};
            first = r.value.r.elemente[0];
            last = r.value.r.elemente[1];
        } else {
            range = false;
            if (type & PAR_BIT_ADDRESS) {
                start = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
            } else {
                if (g.base < 0 && g.pass == 1) FailAtArgument("##per_nobase");
                start = AddressValue{static_cast<std::uint32_t>(r.value.u), static_cast<std::uint32_t>(std::max(g.base, 0))};
            }
        }
        if (start.access & 0x80000000u) g.runTime = true;
        // A range gives the length itself: 0x100 to 0x10F is 16 bytes. A single address must be
        // followed by a length, and that form marks the group as a port.
        if (range) {
            // The order test comes first because the subtraction is unsigned and would wrap for a
            // reversed range.
            if (last < first || last - first + 1 > PER_GROUP_MAX) FailAtArgument("##cbf_valtoolarge");
            length = static_cast<std::uint32_t>(last - first + 1);
        } else {
            const std::int64_t n = Number();
            if (n < 1) FailAtArgument("##cbf_valtoosmall");
            if (n > PER_GROUP_MAX) FailAtArgument("##cbf_valtoolarge");
            length = static_cast<std::uint32_t>(n);
            port = true;
        }
    }
    std::string caption;
    if (!AtEnd()) caption = String();
    End();

    // The old group closes after the operands have been accepted and before the new records are
    // taken. Its end record must come ahead of the new group's first item, whose position is
    // stored in the header below.
    CloseGroup();
    std::uint32_t width = size ? static_cast<std::uint32_t>(size->bits / 8) : static_cast<std::uint32_t>(g.defaultBits / 8);
    // AUTO refines a default width of 2 only. Start 0x100 with length 16 is accessed in 4-byte
    // units, 0x102 with length 6 stays at 2, and an odd start or length drops to 1.
    if (!size && !port && width == 2) {
        if (start.offset % 4 == 0 && length % 4 == 0) width = 4;
        if (start.offset % 2 || length % 2) width = 1;
    }
    auto* grp = static_cast<PerGroup*>(Take(sizeof(PerGroup), alignof(PerGroup)));
    grp->address = start.offset;
    grp->access = start.access;
    grp->condition = g.condition;
    grp->chain = g.chain;
    grp->length = length;
    grp->width = width;
    grp->writeOnly = keyword == "WGROUP";
    grp->readOnly = keyword == "RGROUP" || sgroup;
    grp->port = port;
    grp->byteOrder = static_cast<std::uint32_t>(g.byteOrder);
    grp->changeState = 1;
    // Eight bytes for each byte of the group. The two arrays are separate takes because the
    // scratch buffer is sized for one of them at PER_GROUP_MAX.
    grp->previousBits = static_cast<std::uint8_t*>(Take(std::size_t{length} * 8, 1));
    grp->changeCounts = static_cast<std::uint8_t*>(Take(std::size_t{length} * 8, 1));
    grp->caption = Text(caption);

    if (!caption.empty()) {
        PerItem* c = NewRecord(C_LINES);
        c->kind = PER_KIND_TEXT | PER_SHOWN;
        c->left = static_cast<std::int16_t>(2 * g.trees.size());
        c->right = static_cast<std::int16_t>(c->left + static_cast<int>(caption.size()) - 1);
        c->top = c->bottom = static_cast<std::int16_t>(g.lineCounter + 1);
        c->parameter = 0xFFFFFFFFu;
        c->text = grp->caption;
        c->help = grp;
        g.lineCounter += 2;
        g.lastHelpHolder = c;
        g.lastRecordEnd = c->right + 2;
        Widest(c->right + 1);
    }
    PerItem* h = NewRecord(C_LINES);
    h->kind = PER_KIND_GROUP | PER_SHOWN;
    h->parameter = start.offset;
    h->text2 = length;
    h->help = grp;
    // The group's items follow from here without a gap, because other groups cannot add items
    // until this one is closed.
    h->text = Building() ? g.items + g.count[C_ITEMS] : nullptr;
    g.group.open = true;
    // Kept null while counting. The record returned then is the shared scratch item, and
    // CloseGroup() would write line numbers into whatever it stands for by that time.
    g.group.header = Building() ? h : nullptr;
    g.group.group = grp;
    g.group.length = length;
    g.group.sgroup = sgroup;
    g.group.captioned = !caption.empty();
    g.group.sequence = sgroup ? 1 : 0;
    // Steps are appended through this pointer. WRITEBACK later redirects it to the group's second
    // list.
    g.group.tail = &grp->readSequence;
    g.groups.push_back(g.group.header);
    // ENDIF needs these headers to give all branches the same last line.
    if (!g.ifs.empty() && Building()) g.ifs.back().groups.push_back(h);
    g.fieldColumn = 0;
}

// The data list of OUT, SAVEOUT and the sequence steps, at most the 16 bytes the records hold.
const DataList& ReadData(bool masks) {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    EMU_ParseDataList((masks ? 0x40 : 0) | (g.byteOrder == 1 ? 0x8 : g.byteOrder == 2 ? 0x4 : 0));
    const DataList& l = EMU_DataList();
    // Checked before callers copy the list into the fixed arrays of a record. The cursor goes back
    // to the start so that the error marks the whole list rather than its end.
    if (l.length > PER_OUT_MAX) {
        CBF_SetCursor(start);
        Fail("##cbf_valtoolarge");
    }
    return l;
}

void DoOut(const std::string& keyword) {
    RequireGroup();
    if (g.group.hasOut) Fail("##per_alrused");
    const AddressValue a = ReadAddress();
    const DataList& l = ReadData(true);
    End();
    g.group.hasOut = true;
    PerGroup* grp = g.group.group;
    grp->outFlag = l.length > 0;
    const int width = std::max(1, l.elementWidth);
    // Bit 0 is set for SAVEOUT, bit 1 when the list holds more than one element. SAVEOUT with 4
    // bytes in 2-byte elements gives 3.
    grp->outMode = static_cast<std::uint8_t>((keyword == "SAVEOUT" ? 1 : 0) | (l.length > width ? 2 : 0));
    grp->outWidth = static_cast<std::uint8_t>(width);
    grp->outAddress = a.offset;
    grp->outAccess = a.access;
    std::memcpy(grp->outData, l.data, static_cast<std::size_t>(l.length));
    std::memcpy(grp->outMask, l.mask, static_cast<std::size_t>(l.length));
}

// SET, GETX, SETX and CONSTX arrive here as kinds 1 to 4. Steps are linked in the order they are
// written, and a group that already has an OUT cannot take any.
void DoStep(std::uint32_t kind) {
    if (g.pass == 1 && (!g.group.open || !g.group.sgroup || !g.group.sequence)) Fail("##per_notinseq");
    if (g.group.hasOut) Fail("##per_alrused");
    const AddressValue a = ReadAddress();
    const DataList& l = ReadData(false);
    End();
    auto* s = static_cast<PerSeqStep*>(Take(sizeof(PerSeqStep), alignof(PerSeqStep)));
    s->address = a.offset;
    s->access = a.access;
    s->length = static_cast<std::uint32_t>(l.length);
    s->width = static_cast<std::uint32_t>(std::max(1, l.elementWidth));
    s->kind = kind;
    std::memcpy(s->data, l.data, static_cast<std::size_t>(l.length));
    // While counting, the tail points into the scratch buffer that Take() has just cleared and
    // handed out again, so it must not be followed.
    if (!Building() || !g.group.tail) return;
    *g.group.tail = s;
    g.group.tail = &s->next;
    // An SGROUP starts read-only. The first step after WRITEBACK makes it writable, so WRITEBACK
    // without steps changes nothing here.
    if (g.group.sequence == 2) g.group.group->readOnly = 0;
}

void DoWriteBack() {
    End();
    // sequence is nonzero in an SGROUP alone, so this also rejects WRITEBACK in the other kinds of
    // group.
    if (!g.group.sequence && g.pass != 0) Fail("##per_notinseq");
    g.group.sequence = 2;
    if (g.group.group) g.group.tail = &g.group.group->writeBack;
}

void DoLine(const Options& o, bool hide) {
    const Size& s = *SizeOption(o.first, false);
    // Comes before the offset is read: without an open group the length is 0, and any offset would
    // be reported as out of range instead.
    RequireGroup();
    const std::uint32_t offset = ReadOffset(!hide);
    std::string name;
    const char* help = nullptr;
    SplitName(String(), &name, &help);
    // The value starts one column after the name area, so a longer name would run into it.
    if (static_cast<int>(name.size()) > g.nameWidth) FailAtArgument("##cbf_valtoolarge");
    End();
    StartRegisterLine(s, hide ? offset : Munged(offset, s), hide, name, help);
}

void DoBit() {
    if (!g.group.open || !g.line.valid || !g.line.hasRegister) Fail("##per_noline");
    RegisterLine& L = g.line;
    const Bits b = ReadBits(false);
    if (b.high >= L.size->bits) FailAtArgument("##cbf_valtoolarge");
    // The value digits must end left of the bit area. With a name width of 6 a WORD ends at column
    // 10, before the area at 11. A TBYTE ends at 12 and fits once CONFIG moves the area to 13. A
    // LONG ends at 14 and fits neither.
    if (g.nameWidth + 1 + L.size->digits - 1 >= BitAreaColumn()) FailAtArgument("##per_notbyte");
    // Fields must be given from the top bit down. After a field on bits 7 to 4, the next one may
    // reach up to bit 3.
    if (b.high >= L.lastLow) FailAtArgument("##per_overlap");
    std::string name;
    const char* help = nullptr;
    SplitName(String(), &name, &help);
    if (static_cast<int>(name.size()) > g.bitWidth - 2) FailAtArgument("##cbf_valtoolarge");
    SkipComma();
    const int bits = b.high - b.low + 1;
    const char* longestAt = nullptr;
    const std::vector<std::string> texts = ReadTexts(bits, &longestAt);
    End();
    // The name takes its length plus a blank, at least 4 columns; the value text gets what is left
    // of the field's cells.
    const int nameCols = std::max(4, static_cast<int>(name.size()) + 1);
    const int space = bits * g.bitWidth - nameCols;
    const int longest = static_cast<int>(Longest(texts));
    const int spare = space - longest;
    // With 4 or more spare columns the slot shrinks to the longest text and the rest becomes
    // padding. A 2-bit field of 18 columns named MODE leaves 13: a longest text of 6 gives slot 6
    // and pad 7, one of 11 gives slot 13 and no pad.
    const int slot = spare >= 4 ? longest : space;
    if (longest > space || slot > kSlotMax) {
        CBF_SetCursor(longestAt);
        Fail("##per_toolong");
    }
    // The row of the low bit; rows below the current one start new display lines.
    while (b.low <= L.rowTop - g.bitsPerRow) {
        // For 8 bits per row and a row top of 15, a field whose low bit is 7 or less moves to the
        // row topped by bit 7. The loop repeats when whole rows are skipped.
        L.rowTop -= g.bitsPerRow;
        L.top = NewDisplayLine();
    }
    const int area = BitAreaColumn();
    // A field that began in a row above is drawn from the left edge of the low bit's row. For bits
    // 9 to 6 in the row topped by bit 7 it covers the first two cells, 18 columns at the default
    // width.
    const int left = b.high <= L.rowTop ? area + (L.rowTop - b.high) * g.bitWidth : area;
    const int right = area + (L.rowTop - b.low + 1) * g.bitWidth - 1;
    PerFieldDesc* d = NewDesc(texts, bits, slot, name);
    SetBits(d, L.offset, b);
    d->pad = static_cast<std::uint8_t>(spare >= 4 ? spare : 0);
    PerItem* it = AddItem(PerField::Bit, left, right - left + 1, L.top);
    it->parameter = BitParameter(L.offset, b);
    it->text = d;
    // Here text2 holds a string pointer as an integer, while value and hex items keep a size code
    // in it. Readers must look at the field kind before they interpret it.
    it->text2 = reinterpret_cast<std::uintptr_t>(Text(ReadFunctionName(*L.size)));
    it->help = help;
    L.lastLow = b.low;
}

// BITFLD, EVENTFLD, SETCLRFLD.
void DoBitField(const std::string& keyword, const Options& o) {
    const Size& s = *SizeOption(o.first, false);
    if (!g.group.open) Fail("##per_noline");
    const std::uint32_t offset = ReadOffset(true);
    const Bits b = ReadBits(false);
    if (b.high >= s.bits) FailAtArgument("##cbf_valtoolarge");
    const int bits = b.high - b.low + 1;
    std::uint32_t setOffset = offset, clearOffset = offset;
    Bits set = b, clear = b;
    const bool setClear = keyword == "SETCLRFLD";
    if (setClear) {
        setOffset = ReadOffset(true);
        set = ReadBits(false);
        // The set and clear ranges must be as wide as the read range, since the descriptor stores
        // just their low bits and the width comes from the read range.
        if (set.high - set.low + 1 != bits || set.high >= s.bits) FailAtArgument("##cbf_serror");
        clearOffset = ReadOffset(true);
        clear = ReadBits(false);
        if (clear.high - clear.low + 1 != bits || clear.high >= s.bits) FailAtArgument("##cbf_serror");
    }
    std::string name;
    const char* help = nullptr;
    SplitName(String(), &name, &help);
    SkipComma();
    const char* longestAt = nullptr;
    const std::vector<std::string> texts = ReadTexts(bits, &longestAt);
    End();
    const int longest = static_cast<int>(Longest(texts));
    if (longest > kSlotMax) {
        CBF_SetCursor(longestAt);
        Fail("##per_toolong");
    }
    // Called before AddItem() because it may reset the column, and after the operand errors so
    // that a rejected statement does not claim a display line.
    const int top = FieldLine();
    const std::uint32_t at = Munged(offset, s);
    PerFieldDesc* d = NewDesc(texts, bits, longest, name);
    SetBits(d, at, b);
    // Each offset is munged on its own, since the three locations may lie in different registers.
    d->setOffset = Munged(setOffset, s);
    d->clearOffset = Munged(clearOffset, s);
    d->setLowBit = static_cast<std::uint8_t>(set.low);
    d->clearLowBit = static_cast<std::uint8_t>(clear.low);
    const PerField kind = setClear ? PerField::SetClear : keyword == "EVENTFLD" ? PerField::Event : PerField::BitField;
    const int width = static_cast<int>(name.size()) + longest;
    PerItem* it = AddItem(kind, g.fieldColumn, std::max(width, 1), top);
    it->parameter = BitParameter(at, b);
    it->text = d;
    it->text2 = reinterpret_cast<std::uintptr_t>(Text(ReadFunctionName(s)));
    it->help = help;
    g.fieldColumn += width;
    if (kind == PerField::Event) {
        // Counting takes a mask for every event field; building takes the group's one.
        if (!Building()) {
            // The group record lives in scratch memory here, so pass 1 cannot tell whether the
            // mask was already taken. Counting one per field gives an upper bound.
            Take(g.group.length, 1);
            return;
        }
        PerGroup* grp = g.group.group;
        if (!grp->eventMask) grp->eventMask = static_cast<std::uint8_t*>(Take(g.group.length, 1));
        const int bytes = s.bits == 16 || s.bits == 24 || s.bits == 32 ? s.bits / 8 : 1;
        for (int bit = b.low; bit <= b.high; ++bit) {
            // The highest bits belong to the first byte. Bit 9 of a LONG at offset 4 gives byte 4
            // - 1 - 1 = 2, so bit 1 of mask byte 6 is set.
            const int byte = s.bits == 16 || s.bits == 24 || s.bits == 32 ? bytes - 1 - bit / 8 : 0;
            // Skips bits whose byte lies past the end of the group, because the mask is exactly as
            // long as the group.
            if (bit / 8 >= bytes || at + static_cast<std::uint32_t>(byte) >= g.group.length) continue;
            grp->eventMask[at + static_cast<std::uint32_t>(byte)] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    }
}

// Produces two items, the name and the digits, and moves the column past both: "CNT" as a LONG
// advances it by 3 + 8 = 11.
void DoHexField(const Options& o) {
    const Size& s = *SizeOption(o.first, false);
    RequireGroup();
    const std::uint32_t offset = ReadOffset(true);
    std::string name;
    const char* help = nullptr;
    SplitName(String(), &name, &help);
    End();
    const int top = FieldLine();
    const std::uint32_t at = Munged(offset, s);
    AddText(name, g.fieldColumn, top, at)->help = help;
    PerItem* it = AddItem(PerField::Hex, g.fieldColumn + static_cast<int>(name.size()), s.digits, top);
    it->parameter = at;
    it->text2 = s.code;
    it->help = help;
    g.fieldColumn += static_cast<int>(name.size()) + s.digits;
}

void DoHexMask(const Options& o) {
    const Size& s = *SizeOption(o.first, false);
    const Size* shown = o.second.empty() || o.second == "DEFAULT" ? &s : SizeOption(o.second, false);
    RequireGroup();
    const std::uint32_t offset = ReadOffset(true);
    const Bits b = ReadBits(true);
    if (b.high >= s.bits) FailAtArgument("##cbf_valtoolarge");
    CBF_SkipBlanks();
    CBF_ReadNumberArg(CBF_ValuePrompt);
    // Copied out before the optional addend is parsed, which goes through the same result.
    const std::uint64_t multiplier = PAR_Result().value.u;
    std::uint64_t addend = 0;
    // The addend is optional and recognised by the absence of a quote, so the name after the
    // multiplier has to start with one if the addend is left out.
    if (!IsStringNext()) {
        CBF_SkipBlanks();
        CBF_ReadNumberArg(CBF_ValuePrompt);
        addend = PAR_Result().value.u;
    }
    std::string name;
    const char* help = nullptr;
    SplitName(String(), &name, &help);
    End();
    const int top = FieldLine();
    const std::uint32_t at = Munged(offset, s);
    // No value texts are needed; the descriptor carries the name, the bit range and the
    // arithmetic.
    PerFieldDesc* d = NewDesc({}, 0, 0, name);
    SetBits(d, at, b);
    d->multiplier = multiplier;
    d->addend = addend;
    // This is the size used for display. The item's text2 below keeps the size of the register
    // that is read.
    d->displaySize = static_cast<std::uint8_t>(shown->code);
    const int width = static_cast<int>(name.size()) + shown->digits;
    PerItem* it = AddItem(PerField::HexMask, g.fieldColumn, width, top);
    it->parameter = BitParameter(at, b);
    it->text = d;
    it->text2 = s.code;
    it->help = help;
    g.fieldColumn += width;
}

void DoAsciiOrIn(bool ascii) {
    End();
    if (!g.group.open || !g.line.valid || !g.line.hasRegister) Fail("##per_noline");
    PerItem* it = AddItem(ascii ? PerField::Ascii : PerField::In, g.fieldColumn, ascii ? 3 : 9, g.line.top);
    // Already munged when the register line was started, so it is used as it is.
    it->parameter = g.line.offset;
    it->text2 = g.line.size->code;
    if (!ascii) it->text = Text(" DATA.IN ");
}

void DoTextLine() {
    RequireGroup();
    std::string text;
    const char* help = nullptr;
    if (!AtEnd()) SplitName(String(), &text, &help);
    End();
    const int top = NewDisplayLine();
    // The line counts as valid, so later fields land on it, but it has no register.
    g.line = RegisterLine{true, false, 0, &kByte, top, 0, 0};
    AddText(text, 0, top, 0xFFFFFFFFu)->help = help;
    g.fieldColumn = static_cast<int>(text.size());
}

void DoTextField() {
    RequireGroup();
    const std::string whole = String();
    End();
    std::string text;
    const char* help = nullptr;
    SplitName(whole, &text, &help);
    const int top = FieldLine();
    // On a register line the text is tied to that line's register; elsewhere it gets the marker
    // for no register.
    AddText(text, g.fieldColumn, top, g.line.hasRegister ? g.line.offset : 0xFFFFFFFFu)->help = help;
    g.fieldColumn += static_cast<int>(whole.size());
}

void DoButton() {
    RequireGroup();
    const std::string caption = String();
    const std::string command = String();
    End();
    const int top = FieldLine();
    PerItem* it = AddItem(PerField::Button, g.fieldColumn, static_cast<int>(caption.size()) + 3, top);
    it->text = Text(caption);
    it->extra = Text(command);
    it->parameter = 0xFFFFFFFFu;
    g.fieldColumn += static_cast<int>(caption.size()) + 3;
}

void DoCopy() {
    std::int64_t skip = 0;
    if (!AtEnd()) {
        skip = Number();
        if (skip < 0) FailAtArgument("##cbf_valtoosmall");
        if (skip > 100) FailAtArgument("##cbf_valtoolarge");
    }
    End();
    RequireGroup();
    // COPY replaces the header's item pointer, so items already added to this group would no
    // longer be reached.
    if (g.group.hasLine) Fail("##per_notempty");
    // The current group is the last one in the list; skip 0 and 1 both mean the one before it.
    const std::size_t back = static_cast<std::size_t>(std::max<std::int64_t>(skip, 1));
    if (g.groups.size() < back + 1) Fail("##per_nogroup");
    // With five groups the current one has index 4, so COPY 3 picks index 1. The source is always
    // an earlier, closed group, which guarantees its entry in groupLines.
    const std::size_t source = g.groups.size() - 1 - back;
    const int lines = g.groupLines[source];
    // The items are shared, not duplicated. Copying from a group that is itself a copy works too,
    // since its pointer already leads to the original items.
    if (Building()) g.group.header->text = g.groups[source]->text;
    g.group.hasLine = true;
    g.group.firstLine = g.lineCounter;
    g.group.lines = lines;
    g.lineCounter += lines;
}

void DoTree(const Options& o) {
    const std::string& opt = o.first;
    if (opt == "END") {
        End();
        if (g.trees.empty()) Fail("#per_treenest");
        CloseGroup();
        // Copied because the frame is popped before its last use.
        TreeFrame t = g.trees.back();
        // Counts the records below the node. With 4 records ahead of it and 7 in all, 7 - 4 - 1
        // leaves 2. A tree without any content is rejected.
        const std::size_t records = g.count[C_LINES] - t.records - 1;
        if (records == 0) Fail("#per_treenogrp");
        g.trees.pop_back();
        t.node->parameter = static_cast<std::uint32_t>(records & 0xFFFF);
        if (t.closed) {
            // The walk needs the real line array; while counting, g.lines is null and the node is
            // the scratch record.
            if (Building())
                for (PerItem* r = t.node + 1; r < g.lines + g.count[C_LINES]; ++r)
                    if (r->kind & (PER_SHOWN | PER_HIDDEN_IF)) r->kind |= PER_HIDDEN_TREE;
            const int height = g.lineCounter - (t.line + 1);
            g.lineCounter = t.line + 1;
            g.hiddenLines += height;
        }
        return;
    }
    if (!opt.empty() && opt != "OPEN" && opt != "CLOSE") Fail("##cbf_invkeyw");
    const std::string caption = String();
    End();
    if (g.trees.size() >= PER_NEST_MAX) Fail("#per_treenest");
    CloseGroup();
    PerItem* n = NewRecord(C_LINES);
    n->kind = PER_KIND_TREE | PER_TREENODE | PER_SHOWN;
    n->left = static_cast<std::int16_t>(2 * g.trees.size());
    n->right = static_cast<std::int16_t>(n->left + static_cast<int>(caption.size()) + 1);
    n->top = n->bottom = static_cast<std::int16_t>(g.lineCounter + 1);
    n->text = Text(caption);
    // A tree starts closed unless OPEN is given.
    n->text2 = opt != "OPEN";
    Widest(n->right + 1);
    g.trees.push_back(TreeFrame{n, g.lineCounter + 1, g.count[C_LINES] - 1, opt != "OPEN"});
    g.lineCounter += 2;
    g.lastHelpHolder = n;
    g.lastRecordEnd = n->right + 2;
}

void DoHelp(const Options& o) {
    if (!o.first.empty() && o.first != "WINHELP" && o.first != "ONLINE" && o.first != "O") Fail("##cbf_invkeyw");
    const std::string topic = String();
    End();
    // Taken even when there is no caption or node to attach it to, so that both passes charge the
    // same bytes.
    const char* t = Text(topic);
    if (Building() && g.lastHelpHolder) {
        g.lastHelpHolder->extra = t;
        if (o.first == "ONLINE" || o.first == "O") g.lastHelpHolder->kind |= PER_HELP_ONLINE;
    }
}

void DoIf(const std::string& keyword) {
    std::string text;
    if (keyword == "IF" || keyword == "ELIF") {
        CBF_SkipBlanks();
        // The condition is stored as text to the end of the line and not parsed here. Moving the
        // cursor to the end afterwards lets End() succeed.
        text = CBF_Cursor();
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.pop_back();
        if (text.empty()) {
            CBF_PushArgument(CBF_ValuePrompt);
            FailAtArgument("##cbf_serror");
        }
        CBF_SetCursor(CBF_Cursor() + std::strlen(CBF_Cursor()));
    }
    End();
    if (keyword == "IF") {
        if (g.ifs.size() >= PER_NEST_MAX) Fail("#per_treenest");
    } else if (g.ifs.empty() || g.ifs.size() > PER_NEST_MAX) {
        Fail("#per_treenest");
    }
    // The branch's last group must take its line range and end record before lineCounter jumps
    // back to the start of the IF.
    CloseGroup();
    if (keyword == "ENDIF") {
        IfFrame f = std::move(g.ifs.back());
        g.ifs.pop_back();
        const int end = std::max(f.longestEnd, g.lineCounter);
        for (PerItem* h : f.groups) h->bottom = static_cast<std::int16_t>(end - 1);
        g.lineCounter = end;
        g.condition = f.enclosingCondition;
        // Chain 0 means outside any IF; numbering starts at 1 because the counter is raised before
        // use.
        g.chain = g.ifs.empty() ? 0 : g.ifs.back().chain;
        return;
    }
    // Read before NewExpr(), which raises the count. Groups that follow store this index as their
    // condition.
    const auto index = static_cast<std::int32_t>(g.count[C_EXPRS]);
    NewExpr(keyword == "ELSE" ? 2 : 1, text);
    if (keyword == "IF") {
        g.ifs.push_back(IfFrame{g.lineCounter, g.lineCounter, g.condition, ++g.ifCounter, {}});
    } else {
        IfFrame& f = g.ifs.back();
        f.longestEnd = std::max(f.longestEnd, g.lineCounter);
        // The next branch is laid over the same lines as the first.
        g.lineCounter = f.firstLine;
    }
    g.condition = index;
    g.chain = g.ifs.back().chain;
}

void DoBase() {
    CBF_SkipBlanks();
    // Saved before parsing moves the cursor, because the entry keeps the text as well as its
    // present value.
    std::string text = CBF_Cursor();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS);
    const ExprValue& r = PAR_Result();
    AddressValue a = type & PAR_BIT_ADDRESS ? AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access}
                                            : AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    const std::uint32_t variable = r.s_variable;
    End();
    if (!(type & PAR_BIT_ADDRESS)) EMU_ApplyDataClass(&a);
    if (a.access & 0x80000000u) g.runTime = true;
    // Each BASE adds a new entry instead of changing the last one, so groups described earlier
    // keep the index of the base they were written for.
    g.base = static_cast<std::int32_t>(g.count[C_EXPRS]);
    // A base that calls a function (PER.ARG(), a memory read) is evaluated again at every redraw.
    PerExprEntry* e = NewExpr(variable || text.find('(') != std::string::npos ? 1 : 0, text);
    e->pending = e->kind;
    e->value = a.offset;
    e->access = a.access;
}

void DoOrder(const Options& o, bool munging) {
    End();
    const std::string& w = o.first;
    if (munging) {
        if (w.empty() || w == "OFF") g.munging = false;
        else if (w == "LE") g.munging = EMU_IsLittleEndian() != 0;
        else if (w == "BE") g.munging = EMU_IsLittleEndian() == 0;
        else Fail("##cbf_invkeyw");
        return;
    }
    if (w.empty() || w == "DEF") g.byteOrder = 0;
    else if (w == "LE") g.byteOrder = 1;
    else if (w == "BE") g.byteOrder = 2;
    else Fail("##cbf_invkeyw");
}

void DoConfig() {
    std::int64_t width = 8, perRow = 0;
    if (!AtEnd()) {
        width = Number();
        if (width < 8) FailAtArgument("##cbf_valtoosmall");
        if (width > 24) FailAtArgument("##cbf_valtoolarge");
        if (!AtEnd()) {
            perRow = Number();
            if (perRow < 4) FailAtArgument("##cbf_valtoosmall");
            if (perRow > width) FailAtArgument("##cbf_valtoolarge");
        }
    }
    End();
    if (width < 9) return;
    g.configBits = static_cast<int>(width);
    // CONFIG 16 8 gives 16-bit access and rows of 8 bits. CONFIG 20 gives a default of 24 bits
    // and, without a second operand, rows of 24.
    g.defaultBits = width <= 16 ? 16 : 24;
    g.bitsPerRow = perRow ? static_cast<int>(perRow) : g.defaultBits;
}

void DoWidth() {
    if (!AtEnd()) {
        const std::int64_t names = Number();
        if (names < 3) FailAtArgument("##cbf_valtoosmall");
        if (names > 40) FailAtArgument("##cbf_valtoolarge");
        g.nameWidth = static_cast<int>(names);
        if (!AtEnd()) {
            const std::int64_t bits = Number();
            // At 6 columns a one-bit field can still hold a name of 4 characters, a blank and one
            // column of value text.
            if (bits < 6) FailAtArgument("##cbf_valtoosmall");
            if (bits > 20) FailAtArgument("##cbf_valtoolarge");
            g.bitWidth = static_cast<int>(bits);
        }
    }
    End();
}

// The keyword at the cursor with its dotted option words, upper-cased.
void ReadKeyword(std::string* word, Options* o) {
    CBF_SkipBlanks();
    std::string parts[3];
    int n = 0;
    const char* p = CBF_Cursor();
    while (*p && *p != ' ' && *p != '\t' && *p != '\n') {
        if (*p == '.') {
            // "hexmask.long.byte" splits into HEXMASK, LONG and BYTE; a third dot is an error.
            if (++n > 2) Fail("##cbf_invkeyw");
        } else {
            parts[n] += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        }
        ++p;
    }
    CBF_SetCursor(p);
    CBF_SkipBlanks();
    *word = parts[0];
    o->first = parts[1];
    o->second = parts[2];
}

// The statements by keyword: what a keyword allows after its dots, and what it runs.
enum KeywordRule : std::uint8_t {
    KW_ONE_OPTION,    // keyword.option at most
    KW_NO_OPTION,     // no option at all
    KW_SIZE,          // keyword.size, the size being one of the size words
    KW_GROUP_SIZE,    // as KW_SIZE, or AUTO
    KW_MASK_SIZES,    // HEXMASK.size.size
};
// The rule is checked before run is called, and the size handlers depend on that when they
// dereference their size.
struct Keyword {
    const char* word;
    KeywordRule rule;
    void (*run)(const std::string& keyword, const Options& o);
};
const Keyword kKeywords[] = {
    {"GROUP", KW_GROUP_SIZE, [](const std::string& k, const Options& o) { DoGroup(k, o); }},
    {"WGROUP", KW_GROUP_SIZE, [](const std::string& k, const Options& o) { DoGroup(k, o); }},
    {"RGROUP", KW_GROUP_SIZE, [](const std::string& k, const Options& o) { DoGroup(k, o); }},
    {"SGROUP", KW_GROUP_SIZE, [](const std::string& k, const Options& o) { DoGroup(k, o); }},
    {"OUT", KW_NO_OPTION, [](const std::string& k, const Options&) { DoOut(k); }},
    {"SAVEOUT", KW_NO_OPTION, [](const std::string& k, const Options&) { DoOut(k); }},
    {"SET", KW_ONE_OPTION, [](const std::string&, const Options&) { DoStep(1); }},
    {"GETX", KW_ONE_OPTION, [](const std::string&, const Options&) { DoStep(2); }},
    {"SETX", KW_ONE_OPTION, [](const std::string&, const Options&) { DoStep(3); }},
    {"CONSTX", KW_ONE_OPTION, [](const std::string&, const Options&) { DoStep(4); }},
    {"WRITEBACK", KW_ONE_OPTION, [](const std::string&, const Options&) { DoWriteBack(); }},
    {"LINE", KW_SIZE, [](const std::string&, const Options& o) { DoLine(o, false); }},
    {"HIDE", KW_SIZE, [](const std::string&, const Options& o) { DoLine(o, true); }},
    {"BIT", KW_NO_OPTION, [](const std::string&, const Options&) { DoBit(); }},
    {"BITFLD", KW_SIZE, [](const std::string& k, const Options& o) { DoBitField(k, o); }},
    {"EVENTFLD", KW_SIZE, [](const std::string& k, const Options& o) { DoBitField(k, o); }},
    {"SETCLRFLD", KW_SIZE, [](const std::string& k, const Options& o) { DoBitField(k, o); }},
    {"HEXFLD", KW_SIZE, [](const std::string&, const Options& o) { DoHexField(o); }},
    {"HEXMASK", KW_MASK_SIZES, [](const std::string&, const Options& o) { DoHexMask(o); }},
    {"ASCII", KW_NO_OPTION, [](const std::string&, const Options&) { DoAsciiOrIn(true); }},
    {"IN", KW_NO_OPTION, [](const std::string&, const Options&) { DoAsciiOrIn(false); }},
    {"TEXTLINE", KW_ONE_OPTION, [](const std::string&, const Options&) { DoTextLine(); }},
    {"TEXTFLD", KW_ONE_OPTION, [](const std::string&, const Options&) { DoTextField(); }},
    {"BUTTON", KW_ONE_OPTION, [](const std::string&, const Options&) { DoButton(); }},
    {"COPY", KW_NO_OPTION, [](const std::string&, const Options&) { DoCopy(); }},
    {"TREE", KW_ONE_OPTION, [](const std::string&, const Options& o) { DoTree(o); }},
    {"HELP", KW_ONE_OPTION, [](const std::string&, const Options& o) { DoHelp(o); }},
    {"IF", KW_ONE_OPTION, [](const std::string& k, const Options&) { DoIf(k); }},
    {"ELIF", KW_ONE_OPTION, [](const std::string& k, const Options&) { DoIf(k); }},
    {"ELSE", KW_ONE_OPTION, [](const std::string& k, const Options&) { DoIf(k); }},
    {"ENDIF", KW_ONE_OPTION, [](const std::string& k, const Options&) { DoIf(k); }},
    {"BASE", KW_ONE_OPTION, [](const std::string&, const Options&) { DoBase(); }},
    {"ENDIAN", KW_ONE_OPTION, [](const std::string&, const Options& o) { DoOrder(o, false); }},
    {"MUNGING", KW_ONE_OPTION, [](const std::string&, const Options& o) { DoOrder(o, true); }},
    {"CONFIG", KW_ONE_OPTION, [](const std::string&, const Options&) { DoConfig(); }},
    {"WIDTH", KW_ONE_OPTION, [](const std::string&, const Options&) { DoWidth(); }},
};

const Keyword* FindKeyword(const std::string& word) {
    // Descriptions are thousands of statements long: one hash lookup instead of a compare chain.
    static const std::unordered_map<std::string_view, const Keyword*> byWord = [] {
        // The keys are views of the string literals in the table, so they stay valid as long as
        // the map.
        std::unordered_map<std::string_view, const Keyword*> m;
        for (const Keyword& k : kKeywords) m.emplace(k.word, &k);
        return m;
    }();
    const auto it = byWord.find(word);
    return it == byWord.end() ? nullptr : it->second;
}

bool OptionsAllowed(const Keyword& k, const Options& o) {
    if (k.rule != KW_MASK_SIZES && !o.second.empty()) return false;
    switch (k.rule) {
        case KW_NO_OPTION: return o.first.empty();
        case KW_SIZE: return o.first.empty() || FindSize(o.first);
        case KW_GROUP_SIZE: return o.first.empty() || o.first == "AUTO" || FindSize(o.first);
        case KW_MASK_SIZES:
            return (o.first.empty() || FindSize(o.first)) &&
                   (o.second.empty() || o.second == "DEFAULT" || FindSize(o.second));
        // A single free option word passes here. TREE, HELP, ENDIAN and MUNGING check their own
        // words in the handler.
        default: return true;
    }
}

void Statement(void*) {
    std::string k;
    Options o;
    // Kept because ReadKeyword() moves the cursor past the word that an error has to mark.
    const char* start = CBF_Cursor();
    ReadKeyword(&k, &o);
    // An unknown keyword or option word marks the keyword.
    auto fail = [start](const char* key) {
        CBF_SetCursor(start);
        Fail(key);
    };
    const Keyword* keyword = FindKeyword(k);
    if (keyword && !OptionsAllowed(*keyword, o)) fail("##cbf_invkeyw");
    if (!keyword) {
        if (!o.second.empty()) fail("##cbf_invkeyw");
        fail("##cbf_invcomm");
    }
    keyword->run(k, o);
}

bool Ignored(const std::string& line, std::size_t* start) {
    *start = line.find_first_not_of(" \t\r\n");
    // start is also set for lines that are not ignored; callers use it to skip the indentation.
    if (*start == std::string::npos) return true;
    return line[*start] == ';' || line.compare(*start, 2, "//") == 0;
}

void ResetState(int pass) {
    g = State{};
    g.pass = pass;
}

void RunPass(int pass, const std::vector<std::string>& lines) {
    ResetState(pass);
    if (pass == 2) {
        PerBlock& b = g_per.pending;
        const PerCompileCounts& c = g_per.counts;
        // The arrays follow the description header in one block. They must be placed with the same
        // element counts that PER_Compile() used for the size, including one spare record each.
        std::uint8_t* at = b.bytes.get() + sizeof(PerDescription);
        auto place = [&](std::size_t bytes, std::size_t align) {
            at = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(at) + align - 1) & ~(align - 1));
            std::uint8_t* p = at;
            at += bytes;
            return p;
        };
        g.exprs = reinterpret_cast<PerExprEntry*>(place(sizeof(PerExprEntry) * (c.counted[C_EXPRS] + 1), alignof(PerExprEntry)));
        g.lines = reinterpret_cast<PerItem*>(place(sizeof(PerItem) * (c.counted[C_LINES] + 1), alignof(PerItem)));
        g.items = reinterpret_cast<PerItem*>(place(sizeof(PerItem) * (c.counted[C_ITEMS] + 1), alignof(PerItem)));
        g.data = place(0, alignof(std::max_align_t));
        // The data area gets all that is left. The slack covers the padding of the four
        // placements, so at least the counted number of bytes remains.
        g.dataSize = static_cast<std::size_t>(b.bytes.get() + b.size - g.data);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t start = 0;
        if (Ignored(lines[i], &start)) continue;
        const char* text = lines[i].c_str() + start;
        EDIT_RunStatement(text, static_cast<int>(i), static_cast<int>(start), Statement, nullptr);
        // Pass 2 may not outgrow what pass 1 counted.
        if (pass == 2 && (g.count[C_LINES] > g_per.counts.counted[C_LINES] || g.count[C_ITEMS] > g_per.counts.counted[C_ITEMS] ||
                          g.count[C_EXPRS] > g_per.counts.counted[C_EXPRS]))
            EDIT_RaiseAtLine("#per_internal", static_cast<int>(i));
    }
    // The last group has no following statement to close it, and its end record must be counted as
    // well.
    CloseGroup();
    if (!g.trees.empty()) EDIT_RaiseAtLine("#per_treenest", lines.empty() ? 0 : static_cast<int>(lines.size() - 1));
}

// The slack of the block's arrays' alignment.
constexpr std::size_t kSlack = 4 * alignof(std::max_align_t);

}  // namespace

void PER_Compile(const char*, const char* text) {
    const std::vector<std::string> lines = EDIT_SplitLines(text);
    // Dropping the old pending block first means that an error in pass 1 leaves PER_Install()
    // nothing to install.
    g_per.pending = PerBlock{};
    g_per.counts = PerCompileCounts{};
    RunPass(1, lines);
    std::copy(std::begin(g.count), std::end(g.count), g_per.counts.counted);
    PerCompileCounts& c = g_per.counts;
    const std::size_t size = sizeof(PerDescription) + sizeof(PerExprEntry) * (c.counted[C_EXPRS] + 1) +
                             sizeof(PerItem) * (c.counted[C_LINES] + c.counted[C_ITEMS] + 2) + c.counted[C_DATA] + kSlack;
    PerBlock block;
    block.bytes.reset(new (std::nothrow) std::uint8_t[size]);
    // The allocation does not throw, so running out of memory ends in a message and the usual
    // error path.
    if (!block.bytes) {
        LINK_ShowSystemErrorBox("out of memory for the peripheral description", ENOMEM);
        CBF_RaiseError(nullptr);
    }
    std::memset(block.bytes.get(), 0, size);
    block.size = size;
    g_per.pending = std::move(block);
    RunPass(2, lines);
    std::copy(std::begin(g.count), std::end(g.count), c.used);
    // The running count adds worst-case padding in pass 2 too, so the bytes really used come from
    // dataUsed.
    c.used[C_DATA] = g.dataUsed;
    PerDescription* d = g_per.pending.Header();
    d->lines = g.lines;
    // One more than was written: the last record is still zero from the memset and ends the list.
    d->lineCount = static_cast<std::uint32_t>(g.count[C_LINES] + 1);
    d->expressions = g.exprs;
    d->expressionCount = static_cast<std::uint32_t>(g.count[C_EXPRS]);
    d->visibleLines = static_cast<std::uint32_t>(g.lineCounter);
    d->totalLines = static_cast<std::uint32_t>(g.lineCounter + g.hiddenLines);
    d->width = static_cast<std::uint32_t>(g.widest + 1);
    d->runTime = g.runTime;
}

void PER_Install() {
    if (!g_per.pending.bytes) return;
    // The move hands over the allocation itself, so the pointers inside the description stay
    // valid. The previous block is released, and pointers taken from PER_Current() before this
    // call must not be used any more.
    g_per.current = std::move(g_per.pending);
    g_per.pending = PerBlock{};
}

// The caller becomes the owner, and a later PER_Install() finds nothing pending.
PerBlock PER_TakePending() {
    PerBlock b = std::move(g_per.pending);
    g_per.pending = PerBlock{};
    return b;
}

const PerDescription* PER_Current() { return g_per.current.bytes ? g_per.current.Header() : nullptr; }

const PerCompileCounts& PER_LastCompileCounts() { return g_per.counts; }

void PER_CheckLine(const char* line) {
    ResetState(0);
    // A placeholder group and register line, so that only the line's own operands are judged.
    static PerGroup placeholder;
    placeholder = PerGroup{};
    g.group.open = true;
    g.group.group = &placeholder;
    g.group.length = PER_GROUP_MAX;
    // Posing as an SGROUP in its read sequence lets the step keywords and WRITEBACK pass. The WORD
    // register line below likewise lets BIT, ASCII and IN be checked, with bits up to 15.
    g.group.sgroup = true;
    g.group.sequence = 1;
    g.group.hasLine = true;
    g.group.lines = 1;
    g.line = RegisterLine{true, true, 0, &kWord, 0, 16, 15};
    std::size_t start = 0;
    const std::string text = line;
    if (Ignored(text, &start)) return;
    EDIT_RunStatement(text.c_str() + start, 0, static_cast<int>(start), Statement, nullptr);
}

void PER_CheckTypedLine(const char* line) {
    // AtEnd() accepts the newline as the end of the statement, so the added characters do not
    // count as operands.
    const std::string text = std::string(line) + " \n";
    PER_CheckLine(text.c_str());
}

void PER_ResetForTests() {
    g_per = Installed{};
    ResetState(0);
}
