// The compiler of "diag.per": one statement a line, run through the argument readers. Pass 0 checks
// a line's form for the editor; the build pass checks each statement against the state and lays
// it out. A compile that fails keeps the definition in use.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "commands/diag/bus.h"
#include "commands/diag/busper.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "win/compile_entry.h"
#include "win/window_system.h"

namespace {

// The count is inclusive of both ends, so a range of exactly 4096 bytes passes and 4097 is
// refused.
constexpr int kMaxGroupBytes = 4096;
constexpr int kMaxTreeDepth = 10;
constexpr int kMaxSkip = 100;
// Fields of up to 8 bits get one slot per value, at most 256; a wider field gets a single slot and
// accepts one choice text at most.
constexpr int kChoiceBitsMax = 8;

enum class Pass { Check, Build };

// The line that following statements add to. LINE and HIDE fill it with a register; text and
// inline fields open it with hasRegister false, which is how BIT and IN know to refuse it.
struct Line {
    bool open = false;      // a current line
    bool hasRegister = false;
    int index = 0;          // its line in the group
    // Counts one past that bit: a fresh byte register starts at 8. It drops by bitsPerLine when
    // the fields wrap to another line, not with each field placed.
    int bitPosition = 0;    // the top bit still free on the line
    int registerBits = 0;
    int valueRight = 0;     // the value field's last column
    std::uint32_t offset = 0;
    std::string comment;
    int lastLow = -1;       // the last bit field's low bit on this line
};

// An open tree, closed again by TREE.END. The node is kept as an index into the main table because
// that vector may move its entries as it grows.
struct Tree {
    int node = 0, entriesAtOpen = 0, linesAtOpen = 0;
};

// The whole working state of a compile or a line check. It is replaced as a unit by ResetState, so
// widths, base, byte order and open trees do not leak from one text into the next.
struct State {
    Pass pass = Pass::Check;
    int registerNameWidth = 6, bitNameWidth = 9, configWidth = 8, bitsPerLine = 8;
    int order = 0, base = -1;
    int lineCounter = 0, cursor = 0, widest = 0, hiddenLines = 0;
    int group = -1, previousGroup = -1, caption = -1;   // caption: the current group's main entry
    // The first blocks COPY once the group has content; the second stops inline fields from
    // joining the caption's line once a line exists below it.
    bool groupHasEntries = false, groupHasLine = false;
    Line line;
    std::vector<Tree> trees;
    BusWindowDefinition def;
};
State g;
// Points to a const definition: whoever still holds the old pointer keeps a complete, unchanging
// definition while a later compile installs another.
std::shared_ptr<const BusWindowDefinition> g_current;

// Column where the bit fields of a LINE begin: 6 + 5 = 11 with the default name width, 6 + 7 = 13
// once CONFIG chose 24 bits, because six hex digits need more room.
int ValueColumn() { return g.registerNameWidth + (g.configWidth == 24 ? 7 : 5); }
bool Building() { return g.pass == Pass::Build; }

[[noreturn]] void Raise(const char* key) { CBF_RaiseError(key); }

// ---- Argument readers ---------------------------------------------------------------------------

const CommandEntry kNumberPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<number> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kSkipPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <skip>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

std::int64_t ReadNumber() {
    CBF_ReadNumberArg(kNumberPrompt);
    return CBF_Result().value.i;
}

// Leaves *out untouched when no number follows, so callers preset their default there and can tell
// an omitted argument from a given one by the result.
bool OptionalNumber(std::int64_t* out, const CommandEntry* prompt = kNumberPrompt) {
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, prompt);
    if (!(type & PAR_BITS_INTCLASS)) return false;
    *out = CBF_Result().value.i;
    return true;
}

// Both limits are allowed values. The error refers to the current argument, so call this before
// another argument is read.
std::int64_t InRange(std::int64_t v, std::int64_t low, std::int64_t high) {
    if (v < low) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (v > high) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return v;
}

std::string ReadText() {
    CBF_ReadStringArg();
    return CBF_Result().value.s;
}

// <name[,comment]>: split at the first comma.
std::pair<std::string, std::string> ReadNamed() {
    const std::string text = ReadText();
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return {text, {}};
    return {text.substr(0, comma), text.substr(comma + 1)};
}

// Skips blanks but leaves the quote unread. This is how optional arguments are told from a string
// that comes after them.
bool TextFollows() {
    CBF_SkipBlanks();
    return *CBF_Cursor() == '"';
}

// <bit> or <low>--<high>: bit numbers, read as plain numbers so that a range may run downwards.
std::pair<int, int> ReadBits() {
    CBF_SkipBlanks();
    const char* p = CBF_Cursor();
    auto number = [&p]() -> std::int64_t {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) CBF_RaiseAtArgument("##cbf_serror");
        const std::uint64_t v = CBF_ParseNumberText(&p, 0, nullptr);
        if (*p == '.') ++p;
        // Anything above 31 becomes 32, which keeps the value small enough for the int result and
        // still fails the limit check below.
        return v > 31 ? 32 : static_cast<std::int64_t>(v);
    };
    std::int64_t low = number(), high = low;
    if (p[0] == '-' && p[1] == '-') {
        p += 2;
        high = number();
    }
    // The number or range must end at a blank or at the end of the text, so a single dash as in
    // 3-5 is refused here.
    if (*p && *p != ' ' && *p != '\t') CBF_RaiseAtArgument("##cbf_simplerange");
    CBF_SetCursor(p);
    CBF_SkipBlanks();
    // 7--4 and 4--7 both give {4, 7}. The swap comes before the limit check so that testing high
    // alone covers both ends.
    if (low > high) std::swap(low, high);
    if (high > 31) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return {static_cast<int>(low), static_cast<int>(high)};
}

// Yields at least one element: an empty text gives one empty choice, and "Off,On," gives three
// with the last one empty. Blanks around the commas are kept.
std::vector<std::string> SplitChoices(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// ---- Layout helpers -----------------------------------------------------------------------------

int RegisterBits(int size) {
    // Indexed by the register size code, in which long is 2 and tbyte is 3, hence 32 before 24. A
    // size of -1 must have been refused before this is called.
    static const int kBits[] = {8, 16, 32, 24};
    return kBits[size];
}
int RegisterDigits(int size) { return RegisterBits(size) / 4; }

void Widen(int right) { g.widest = std::max(g.widest, right); }

// Valid while g.group is 0 or more. The reference points into a vector, so do not hold it across
// the addition of another group.
BusPerGroup& CurrentGroup() { return g.def.groups[static_cast<std::size_t>(g.group)]; }
BusPerItem& CurrentHeader() {
    // The last header belongs to the current group because DoGroup adds both together. After a
    // TREE statement g.group is -1 while this search could still find an older header, so the
    // group or line has to be checked first.
    for (auto it = g.def.main.rbegin(); it != g.def.main.rend(); ++it)
        if (it->role == BusPerRole::Header) return *it;
    Raise("##per_nogroup");
}

void RequireGroup() {
    if (g.group < 0) Raise("##per_nogroup");
}

// A new line of the current group; the line counter advances with it.
int NewGroupLine() {
    BusPerGroup& grp = CurrentGroup();
    // The returned index is relative to the group, while the line counter counts window lines.
    // With the header's top at 5, the first line gets index 0 and sets bottom to 5, since bottom
    // is inclusive.
    const int index = grp.lines++;
    CurrentHeader().bottom = static_cast<std::int16_t>(CurrentHeader().top + grp.lines - 1);
    ++g.lineCounter;
    return index;
}

void AddRegister(BusPerItem item) {
    if (!Building()) return;
    g.groupHasEntries = true;
    // Register columns count from the group header's column, so that column is added to get the
    // window column.
    Widen(CurrentHeader().column + item.right);
    g.def.registers.push_back(std::move(item));
    CurrentGroup().registerEnd = static_cast<int>(g.def.registers.size());
}

void AddMain(BusPerItem item) {
    // A right of -1 means the extent is not known yet, as for a new caption, header or tree node;
    // such entries do not affect the width.
    if (item.right >= 0) Widen(item.right);
    g.def.main.push_back(std::move(item));
}

// The line inline fields go on: the caption's line when they open a captioned group, else the
// current line (a new one when there is none).
int InlineLine() {
    RequireGroup();
    // Applies while the captioned group has no line yet. With the caption "CTRL" at column 0 the
    // cursor is 4: the caption ends at column 3, the header moves up to the caption's line at
    // column 4, and the cursor restarts at 0 because register columns count from the header. The
    // line counter stays, since DoGroup already counted the caption's line.
    if (!g.groupHasLine && !g.line.open && g.caption >= 0 && CurrentGroup().lines == 0) {
        BusPerItem& caption = g.def.main[static_cast<std::size_t>(g.caption)];
        BusPerItem& header = CurrentHeader();
        caption.right = static_cast<std::int16_t>(caption.column + g.cursor - 1);
        header.top = caption.top;
        header.column = static_cast<std::int16_t>(caption.column + g.cursor);
        CurrentGroup().lines = 1;
        header.bottom = header.top;
        g.cursor = 0;
        g.line = Line{};
        g.line.open = true;
        g.groupHasLine = true;
        return 0;
    }
    // The cursor is reset here, so callers must get their line from this function before they use
    // g.cursor as a column.
    if (!g.line.open) {
        g.line = Line{};
        g.line.open = true;
        g.line.index = NewGroupLine();
        g.cursor = 0;
        g.groupHasLine = true;
    }
    return g.line.index;
}

// Builds an entry one line high. The right column is inclusive, and -1 marks an extent that is
// open or set later.
BusPerItem Item(std::uint16_t mask, BusPerRole role, int line, int column, int right) {
    BusPerItem it;
    it.mask = mask;
    it.role = role;
    it.top = it.bottom = static_cast<std::int16_t>(line);
    it.column = static_cast<std::int16_t>(column);
    it.right = static_cast<std::int16_t>(right);
    return it;
}

// Returns two different codes. For a group it is the access width in bytes, with 0 for AUTO; for a
// register it is the size code. LONG thus gives 4 for a group but 2 for a register. An empty
// sub-keyword gives 0, meaning AUTO or BYTE, and an unknown one gives -1, which callers must
// refuse.
int SizeOf(const std::string& sub, bool group) {
    static const char* const kGroupSizes[] = {"AUTO", "BYTE", "WORD", "TBYTE", "LONG"};
    static const char* const kSizes[] = {"BYTE", "WORD", "LONG", "TBYTE"};
    if (group) {
        if (sub.empty()) return 0;
        for (int i = 0; i < 5; ++i)
            if (sub == kGroupSizes[i]) return i;
    } else {
        if (sub.empty()) return 0;
        for (int i = 0; i < 4; ++i)
            if (sub == kSizes[i]) return i;
    }
    return -1;
}

// ---- Statements ---------------------------------------------------------------------------------

void DoConfig() {
    std::int64_t width = 0, perLine = 0;
    if (OptionalNumber(&width)) {
        InRange(width, 8, 24);
        // The width is rounded up to whole bytes, so 12 becomes 16 and 20 becomes 24. The bits per
        // line are still limited by the width as written.
        const int rounded = width <= 8 ? 8 : width <= 16 ? 16 : 24;
        int lineBits = rounded;
        if (OptionalNumber(&perLine)) lineBits = static_cast<int>(InRange(perLine, 4, width));
        if (rounded != 8 || lineBits != 8) {
            g.configWidth = rounded;
            g.bitsPerLine = lineBits;
        }
    }
    CBF_EndOfArguments();
}

void DoWidth() {
    std::int64_t names = 0, bits = 0;
    if (OptionalNumber(&names)) {
        g.registerNameWidth = static_cast<int>(InRange(names, 3, 40));
        if (OptionalNumber(&bits)) g.bitNameWidth = static_cast<int>(InRange(bits, 6, 20));
    }
    CBF_EndOfArguments();
}

void DoBase() {
    CBF_SkipBlanks();
    // Remembers where the argument starts so that its source text can be stored next to the
    // evaluated address and kind.
    const char* start = CBF_Cursor();
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_ADDRESS);
    std::string text(start, static_cast<std::size_t>(CBF_Cursor() - start));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    CBF_EndOfArguments();
    g.def.bases.push_back(BusPerBase{text, a.start.address, a.start.kind});
    // Later groups without a kind of their own refer to this entry by index; groups already laid
    // out keep the base they had.
    g.base = static_cast<int>(g.def.bases.size()) - 1;
}

void DoEndian(const std::string& sub) {
    static const char* const kOrders[] = {"DEF", "LE", "BE"};
    // A bare ENDIAN counts as DEF. The order is copied into a group when GROUP runs, so a change
    // affects the groups that follow it.
    int order = sub.empty() ? 0 : -1;
    for (int i = 0; i < 3; ++i)
        if (sub == kOrders[i]) order = i;
    if (order < 0) Raise("##cbf_invkeyw");
    CBF_EndOfArguments();
    g.order = order;
}

void DoGroup(const std::string& keyword, const std::string& sub) {
    const int size = SizeOf(sub, true);
    if (size < 0) Raise("##cbf_invkeyw");
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_ADDRESS | DIAG_ARG_RANGE);
    std::pair<std::string, std::string> caption;
    const bool captioned = TextFollows();
    if (captioned) caption = ReadNamed();
    CBF_EndOfArguments();
    // Computed in 64 bits: a range over the whole 32-bit address space would wrap to 0 in 32 bits,
    // and an end below the start would look huge instead of negative.
    const std::int64_t length = static_cast<std::int64_t>(a.end.address) - a.start.address + 1;
    if (length < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (length > kMaxGroupBytes) CBF_RaiseError("##cbf_valtoolarge");
    BusPerGroup grp;
    grp.start = a.start.address;
    grp.kind = a.start.kind;
    // A range without a kind stands on the latest BASE, and kind then holds the index of that
    // base. The missing base is an error in the build pass alone, because a single checked line
    // knows nothing of the statements above it.
    if (!grp.kind) {
        if (Building() && g.base < 0) Raise("##per_nobase");
        grp.base = g.base;
        grp.kind = static_cast<std::uint32_t>(std::max(0, g.base));
    }
    grp.length = static_cast<std::uint32_t>(length);
    int width = size;
    if (size == 0) {
        // AUTO starts from the CONFIG width. With 16 bits, start 0x10 and length 8 are read as
        // longs, start 0x12 and length 6 as words, and an odd start or length forces bytes.
        width = g.configWidth / 8;
        if (width == 2 && grp.start % 4 == 0 && grp.length % 4 == 0) width = 4;
        if (grp.start % 2 || grp.length % 2) width = 1;
    }
    grp.width = static_cast<std::uint32_t>(width);
    grp.writeOnly = keyword == "WGROUP";
    grp.readOnly = keyword == "RGROUP";
    grp.order = g.order;
    if (!Building()) return;
    // The group starts with an empty run at the end of the register table; AddRegister moves the
    // end on as entries arrive.
    grp.firstRegister = grp.registerEnd = static_cast<int>(g.def.registers.size());
    const int depthColumn = static_cast<int>(g.trees.size()) * 2;
    g.caption = -1;
    g.cursor = 0;
    if (captioned) {
        BusPerItem c = Item(BUSPER_CAPTION, BusPerRole::GroupCaption, g.lineCounter + 1, depthColumn, -1);
        c.text = caption.first;
        c.comment = caption.second;
        g.caption = static_cast<int>(g.def.main.size());
        AddMain(std::move(c));
        g.lineCounter += 2;
        g.cursor = static_cast<int>(caption.first.size());
    }
    BusPerItem header = Item(BUSPER_HEADER, BusPerRole::Header, g.lineCounter, depthColumn, -1);
    // One above the top stands for a group without lines; NewGroupLine moves it down.
    header.bottom = static_cast<std::int16_t>(g.lineCounter - 1);
    header.parameter = grp.start;
    header.index = static_cast<int>(g.def.groups.size());
    AddMain(std::move(header));
    // COPY without a number takes its source from here. Directly after a TREE statement this is
    // -1, so such a COPY raises an error.
    g.previousGroup = g.group;
    g.group = static_cast<int>(g.def.groups.size());
    g.def.groups.push_back(grp);
    g.groupHasEntries = g.groupHasLine = false;
    g.line = Line{};
}

void DoLine(const std::string& keyword, const std::string& sub) {
    const int size = SizeOf(sub, false);
    if (size < 0) Raise("##cbf_invkeyw");
    const bool hide = keyword == "HIDE";
    const std::int64_t offset = ReadNumber();
    // HIDE accepts negative offsets and offsets beyond the group because its register is not read.
    if (!hide && offset < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    const auto [name, comment] = ReadNamed();
    CBF_EndOfArguments();
    if (!Building()) return;
    if (static_cast<int>(name.size()) > g.registerNameWidth) Raise("##cbf_valtoolarge");
    RequireGroup();
    if (!hide && offset >= CurrentGroup().length) Raise("##per_overflow");
    const int line = NewGroupLine();
    // Offsets are stored in 16 bits, so a HIDE at -4 is kept as 0xFFFC.
    const auto param = static_cast<std::uint32_t>(offset) & 0xFFFF;
    BusPerItem c = Item(BUSPER_CAPTION, BusPerRole::Text, line, 0, g.registerNameWidth - 1);
    c.parameter = param;
    c.text = name;
    c.comment = comment;
    AddRegister(c);
    // The value field is one column wider than its digits: with the default name width a byte
    // takes columns 6 to 8.
    BusPerItem v = Item(BUSPER_VALUE, BusPerRole::Value, line, g.registerNameWidth,
                        g.registerNameWidth + RegisterDigits(size));
    v.parameter = param;
    v.size = size;
    v.hide = hide;
    v.comment = comment;
    const int valueRight = v.right;
    AddRegister(std::move(v));
    g.cursor = ValueColumn();
    // Longs move the cursor on by 4 columns to clear their digits. Words need 2 more when they are
    // hidden or when the name width is at most 4.
    if (size == 2) g.cursor += 4;
    else if (size == 1 && (hide || ValueColumn() <= 9)) g.cursor += 2;
    // The values follow the field order of Line, so a change to that struct must be matched here.
    // Bits are taken from the top down, so the free position starts at the register's full width.
    g.line = Line{true, true, line, RegisterBits(size), RegisterBits(size), valueRight, param, comment, -1};
    g.groupHasLine = true;
}

void DoTextLine(bool endsLine) {
    const auto [text, comment] = ReadNamed();
    CBF_EndOfArguments();
    if (!Building()) return;
    RequireGroup();
    const int length = static_cast<int>(text.size());
    if (endsLine) {
        const int line = NewGroupLine();
        // An empty text adds no entry but still takes up a line, which makes it a spacer. The line
        // stays open, so inline fields can follow behind the text.
        if (!text.empty()) {
            BusPerItem c = Item(BUSPER_CAPTION, BusPerRole::Text, line, 0, length - 1);
            c.text = text;
            c.comment = comment;
            AddRegister(std::move(c));
        }
        g.line = Line{};
        g.line.open = true;
        g.line.index = line;
        g.groupHasLine = true;
        g.cursor = length;
        return;
    }
    // The text stands at the cursor of the current line, which it does not end.
    const int line = InlineLine();
    if (!text.empty()) {
        BusPerItem c = Item(BUSPER_CAPTION, BusPerRole::Text, line, g.cursor, g.cursor + length - 1);
        c.text = text;
        c.comment = comment;
        AddRegister(std::move(c));
    }
    g.cursor += length;
}

// A two-bit field takes up to 4 choices. A field of 9 bits or more takes one, matching the single
// slot that AddFieldBlock gives it.
void CheckChoices(int low, int high, std::size_t choices) {
    const int bits = high - low + 1;
    if (bits <= kChoiceBitsMax ? choices > (std::size_t{1} << bits) : choices > 1) Raise("##per_toomany");
}

int AddFieldBlock(int low, int high, const std::vector<std::string>& choices, int choiceWidth, int fill) {
    BusPerBitField f;
    f.low = low;
    f.high = high;
    f.choiceWidth = choiceWidth;
    f.fill = fill;
    const int bits = high - low + 1;
    // The mask is right-aligned: bits 4 to 7 give 0xF, not 0xF0. A full 32-bit field is handled
    // apart because shifting a 32-bit value by 32 is undefined.
    f.mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const std::size_t slots = bits <= kChoiceBitsMax ? std::size_t{1} << bits : 1;
    for (std::size_t i = 0; i < slots; ++i) {
        // Values without a choice text get blanks, and each slot is padded to the same width.
        // Callers pass a width no smaller than the longest choice, so no text is cut.
        std::string s = i < choices.size() ? choices[i] : std::string();
        s.resize(static_cast<std::size_t>(choiceWidth), ' ');
        f.slots.push_back(std::move(s));
    }
    g.def.fields.push_back(std::move(f));
    return static_cast<int>(g.def.fields.size()) - 1;
}

// Offset 0x10 with bits 4 to 7 gives 0x07840010. Bit numbers end at 31 and so need five bits,
// which keeps low clear of the 0x800000 flag.
std::uint32_t FieldParameter(std::uint32_t offset, int low, int high) {
    return (offset & 0xFFFF) | static_cast<std::uint32_t>(low) << 16 | 0x800000u | static_cast<std::uint32_t>(high) << 24;
}

int Longest(const std::vector<std::string>& choices) {
    std::size_t n = 0;
    for (const std::string& c : choices) n = std::max(n, c.size());
    return static_cast<int>(n);
}

void DoBit() {
    const auto [low, high] = ReadBits();
    const auto [name, comment] = ReadNamed();
    const std::vector<std::string> choices = SplitChoices(ReadText());
    CBF_EndOfArguments();
    if (static_cast<int>(name.size()) > g.bitNameWidth - 2) Raise("##cbf_valtoolarge");
    CheckChoices(low, high, choices.size());
    if (!Building()) return;
    if (!g.line.open || !g.line.hasRegister) Raise("##per_noline");
    if (high >= g.line.registerBits) Raise("##cbf_valtoolarge");
    // Fields of a register must be given from the top bit down: after 7--4 the next may start at
    // bit 3 at most.
    if (g.line.lastLow >= 0 && high >= g.line.lastLow) Raise("##per_overlap");
    // Bit fields need a value that ends before their column. With default widths a word ends at
    // column 10 and fits before column 11, while a long ends at 14 and is refused.
    if (g.line.valueRight >= ValueColumn()) Raise("##per_notbyte");
    const int bits = high - low + 1;
    const int nameField = std::max(4, static_cast<int>(name.size()) + 1);
    // Each bit owns a cell of bitNameWidth columns, and the name takes its part of them. One bit
    // named "EN" at width 9 uses 4 for the name and leaves 5: choices "0,1" then get width 1 and
    // fill 4, while "Off,On" exceeds the limit of 1 and takes all 5 with no fill.
    const int space = bits * g.bitNameWidth - nameField;
    const int longest = Longest(choices);
    if (longest > space) Raise("##per_toolong");
    int choiceWidth = space, fill = 0;
    if (longest <= space - 4) {
        choiceWidth = longest;
        fill = space - longest;
    }
    // Moves down until the field's low bit fits on the line. In a 16-bit register with 8 bits per
    // line, field 7--4 adds one line and lowers the position from 16 to 8.
    while (low < g.line.bitPosition - g.bitsPerLine) {
        g.line.index = NewGroupLine();
        g.line.bitPosition -= g.bitsPerLine;
    }
    int column = g.cursor + (g.line.bitPosition - high - 1) * g.bitNameWidth;
    // A field that crosses the wrap would start left of the bit area. For 9--6 at position 8 and
    // width 9 the column is 18 too small, so it is moved to the cursor and the fill shrinks by 18.
    if (column < g.cursor) {
        fill = std::max(0, fill - (g.cursor - column));
        column = g.cursor;
    }
    BusPerItem n = Item(BUSPER_CAPTION, BusPerRole::Text, g.line.index, column, column + nameField - 1);
    n.text = name;
    n.comment = comment;
    n.parameter = g.line.offset;
    AddRegister(std::move(n));
    BusPerItem v = Item(BUSPER_VALUE, BusPerRole::BitField, g.line.index, column + nameField,
                        g.cursor + (g.line.bitPosition - low) * g.bitNameWidth - 1);
    v.parameter = FieldParameter(g.line.offset, low, high);
    v.size = g.line.registerBits == 8 ? 0 : g.line.registerBits == 16 ? 1 : g.line.registerBits == 24 ? 3 : 2;
    v.comment = comment;
    v.text = name;
    v.index = AddFieldBlock(low, high, choices, choiceWidth, fill);
    AddRegister(std::move(v));
    g.line.lastLow = low;
}

std::int64_t ReadOffset() {
    const std::int64_t offset = ReadNumber();
    if (offset < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    return offset;
}

void DoBitFld(const std::string& sub) {
    const int size = SizeOf(sub, false);
    if (size < 0) Raise("##cbf_invkeyw");
    const std::int64_t offset = ReadOffset();
    const auto [low, high] = ReadBits();
    const auto [name, comment] = ReadNamed();
    const std::vector<std::string> choices = SplitChoices(ReadText());
    CBF_EndOfArguments();
    CheckChoices(low, high, choices.size());
    if (!Building()) return;
    if (g.group < 0) Raise("##per_noline");
    if (high >= RegisterBits(size)) Raise("##cbf_valtoolarge");
    // Taken after the checks, since it may add a line to the group, and before g.cursor is read,
    // since it may reset it.
    const int line = InlineLine();
    const int nameLength = static_cast<int>(name.size());
    const int choiceWidth = Longest(choices);
    const auto off = static_cast<std::uint32_t>(offset);
    if (nameLength) {
        BusPerItem n = Item(BUSPER_CAPTION, BusPerRole::Text, line, g.cursor, g.cursor + nameLength - 1);
        n.text = name;
        n.comment = comment;
        n.parameter = off;
        AddRegister(std::move(n));
    }
    // An item without choice text still gets one column, so that right does not fall left of
    // column; the cursor moves on by the choice width itself.
    BusPerItem v = Item(BUSPER_VALUE, BusPerRole::BitField, line, g.cursor + nameLength,
                        g.cursor + nameLength + std::max(1, choiceWidth) - 1);
    v.parameter = FieldParameter(off, low, high);
    v.size = size;
    v.text = name;
    v.comment = comment;
    v.index = AddFieldBlock(low, high, choices, choiceWidth, 0);
    AddRegister(std::move(v));
    g.cursor += nameLength + choiceWidth;
}

void DoHexField(const std::string& sub, bool mask) {
    const int size = SizeOf(sub, false);
    if (size < 0) Raise("##cbf_invkeyw");
    const std::int64_t offset = ReadOffset();
    BusPerHexMask m;
    if (mask) {
        const auto bits = ReadBits();
        m.low = bits.first;
        m.high = bits.second;
        m.multiplier = static_cast<std::uint32_t>(ReadNumber());
        std::int64_t addend = 0;
        // The addend is optional: a quote here already starts the name, and the addend stays 0.
        if (!TextFollows() && OptionalNumber(&addend)) m.addend = static_cast<std::uint32_t>(addend);
    }
    const auto [name, comment] = ReadNamed();
    CBF_EndOfArguments();
    if (!Building()) return;
    RequireGroup();
    if (offset >= CurrentGroup().length) Raise("##per_overflow");
    const int line = InlineLine();
    const int nameLength = static_cast<int>(name.size());
    const auto off = static_cast<std::uint32_t>(offset);
    if (nameLength) {
        BusPerItem n = Item(BUSPER_CAPTION, BusPerRole::Text, line, g.cursor, g.cursor + nameLength - 1);
        n.text = name;
        n.comment = comment;
        n.parameter = off;
        AddRegister(std::move(n));
    }
    const int digits = RegisterDigits(size);
    BusPerItem v = Item(BUSPER_VALUE, mask ? BusPerRole::HexMask : BusPerRole::Value, line, g.cursor + nameLength,
                        g.cursor + nameLength + digits - 1);
    v.parameter = off;
    v.size = size;
    v.comment = comment;
    v.text = name;
    if (mask) {
        // Stored in the build pass alone; the item finds its multiplier, addend and bit range
        // through this index.
        g.def.masks.push_back(m);
        v.index = static_cast<int>(g.def.masks.size()) - 1;
    }
    AddRegister(std::move(v));
    g.cursor += nameLength + digits;
}

void DoIn() {
    CBF_EndOfArguments();
    if (!Building()) return;
    if (!g.line.open || !g.line.hasRegister) Raise("##per_noline");
    // The item stands at the cursor and takes its offset and comment from the LINE or HIDE that
    // opened the current line.
    BusPerItem v = Item(BUSPER_VALUE, BusPerRole::In, g.line.index, g.cursor, g.cursor + 10);
    v.text = " BUSGET ";
    v.parameter = g.line.offset;
    v.comment = g.line.comment;
    AddRegister(std::move(v));
}

void DoButton() {
    const std::string label = ReadText();
    const std::string command = ReadText();
    CBF_EndOfArguments();
    if (!Building()) return;
    RequireGroup();
    const int line = InlineLine();
    const int length = static_cast<int>(label.size());
    BusPerItem v = Item(BUSPER_VALUE, BusPerRole::Button, line, g.cursor, g.cursor + length + 1);
    v.text = label;
    v.command = command;
    AddRegister(std::move(v));
    // The button is two columns wider than its label and one blank column follows: "Go" at column
    // 4 covers 4 to 7, and the next field starts at 9.
    g.cursor += length + 3;
}

void DoCopy() {
    std::int64_t skip = 0;
    if (OptionalNumber(&skip, kSkipPrompt)) InRange(skip, 0, kMaxSkip);
    CBF_EndOfArguments();
    if (!Building()) return;
    RequireGroup();
    int source = g.previousGroup;
    if (skip > 0) {
        source = -1;
        std::int64_t found = 0;
        // The search runs backwards and meets the current group's own header first, so a skip of 1
        // means the group before it. Unlike the form without a number, it also finds groups on the
        // far side of a TREE statement.
        for (auto it = g.def.main.rbegin(); it != g.def.main.rend(); ++it)
            if (it->role == BusPerRole::Header && ++found > skip) {
                source = it->index;
                break;
            }
    }
    if (source < 0) Raise("##per_nogroup");
    if (g.groupHasEntries || CurrentGroup().lines) Raise("##per_notempty");
    const BusPerGroup from = g.def.groups[static_cast<std::size_t>(source)];
    BusPerGroup& grp = CurrentGroup();
    // The group shares the source's register entries instead of duplicating them. Their offsets
    // are relative, so the same entries serve the new group's own start address; a change to one
    // of them would show in both groups.
    grp.firstRegister = from.firstRegister;
    grp.registerEnd = from.registerEnd;
    grp.lines = from.lines;
    CurrentHeader().bottom = static_cast<std::int16_t>(CurrentHeader().top + grp.lines - 1);
    g.lineCounter += from.lines;
    g.groupHasEntries = true;
    g.line = Line{};
}

void DoTree(const std::string& sub) {
    const bool end = sub == "END";
    if (!end && !sub.empty() && sub != "OPEN" && sub != "CLOSE") Raise("##cbf_invkeyw");
    std::string name;
    if (!end && TextFollows()) name = ReadText();
    CBF_EndOfArguments();
    if (!Building()) return;
    if (!end) {
        if (static_cast<int>(g.trees.size()) >= kMaxTreeDepth) Raise("#per_treenest");
        BusPerItem node = Item(BUSPER_TREE, BusPerRole::Tree, g.lineCounter + 1, static_cast<int>(g.trees.size()) * 2, -1);
        node.text = name;
        // A plain TREE starts closed, just like TREE.CLOSE.
        node.closed = sub != "OPEN";
        // These are the positions just behind the node, worked out before the node is added and
        // the counter moved. TREE.END measures the subtree from them.
        g.trees.push_back(Tree{static_cast<int>(g.def.main.size()), static_cast<int>(g.def.main.size()) + 1,
                               g.lineCounter + 2});
        AddMain(std::move(node));
        g.lineCounter += 2;
        // A tree boundary ends the current group, so register statements raise an error until the
        // next GROUP.
        g.group = -1;
        g.line = Line{};
        return;
    }
    if (g.trees.empty()) Raise("#per_treenest");
    const Tree t = g.trees.back();
    g.trees.pop_back();
    // Counts main-table entries including nested tree nodes and their contents; a tree without
    // entries is refused.
    const int entries = static_cast<int>(g.def.main.size()) - t.entriesAtOpen;
    if (entries == 0) Raise("#per_treenogrp");
    BusPerItem& node = g.def.main[static_cast<std::size_t>(t.node)];
    node.subtree = entries;
    node.parameter = static_cast<std::uint32_t>(entries);
    // The hidden flag lies outside the kind mask, so the entries keep their kind. The counter
    // returns to just below the node so that later entries close the gap. A closed inner tree has
    // already given back its lines, so the outer tree does not count them twice.
    if (node.closed) {
        for (int i = t.entriesAtOpen; i < t.entriesAtOpen + entries; ++i)
            g.def.main[static_cast<std::size_t>(i)].mask |= BUSPER_HIDDEN;
        const int lines = g.lineCounter - t.linesAtOpen;
        g.hiddenLines += lines;
        g.lineCounter = t.linesAtOpen;
    }
    g.group = -1;
    g.line = Line{};
}

struct Keyword {
    const char* word;
    void (*run)(const std::string& keyword, const std::string& sub);
};
// Related keywords share one function and are told apart by the keyword passed in. Matching is
// exact against the upper-case word from ReadWord.
const Keyword kKeywords[] = {
    {"GROUP", DoGroup},
    {"WGROUP", DoGroup},
    {"RGROUP", DoGroup},
    {"LINE", DoLine},
    {"HIDE", DoLine},
    {"IN", [](const std::string&, const std::string&) { DoIn(); }},
    {"BIT", [](const std::string&, const std::string&) { DoBit(); }},
    {"TEXTLINE", [](const std::string&, const std::string&) { DoTextLine(true); }},
    {"TEXTFLD", [](const std::string&, const std::string&) { DoTextLine(false); }},
    {"BITFLD", [](const std::string&, const std::string& s) { DoBitFld(s); }},
    {"HEXFLD", [](const std::string&, const std::string& s) { DoHexField(s, false); }},
    {"HEXMASK", [](const std::string&, const std::string& s) { DoHexField(s, true); }},
    {"BUTTON", [](const std::string&, const std::string&) { DoButton(); }},
    {"COPY", [](const std::string&, const std::string&) { DoCopy(); }},
    {"TREE", [](const std::string&, const std::string& s) { DoTree(s); }},
    {"CONFIG", [](const std::string&, const std::string&) { DoConfig(); }},
    {"WIDTH", [](const std::string&, const std::string&) { DoWidth(); }},
    {"BASE", [](const std::string&, const std::string&) { DoBase(); }},
    {"ENDIAN", [](const std::string&, const std::string& s) { DoEndian(s); }},
};
// Keywords that take no sub-keyword.
bool TakesSub(const std::string& k) {
    return k != "IN" && k != "BIT" && k != "TEXTLINE" && k != "TEXTFLD" && k != "BUTTON" && k != "COPY" &&
           k != "CONFIG" && k != "WIDTH" && k != "BASE";
}

// Takes letters alone and stops at a dot, digit or blank, so the result may be empty. Upper-casing
// makes keywords independent of case.
std::string ReadWord() {
    std::string word;
    const char* p = CBF_Cursor();
    while (std::isalpha(static_cast<unsigned char>(*p))) word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    CBF_SetCursor(p);
    return word;
}

void Statement(void*) {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    const std::string keyword = ReadWord();
    std::string sub;
    if (*CBF_Cursor() == '.') {
        CBF_SetCursor(CBF_Cursor() + 1);
        sub = ReadWord();
    }
    // The argument readers start at their argument.
    CBF_SkipBlanks();
    const Keyword* found = nullptr;
    for (const Keyword& k : kKeywords)
        if (keyword == k.word) found = &k;
    if (!found || (!sub.empty() && !TakesSub(keyword))) {
        // Puts the cursor back on the keyword so that the error points there rather than behind
        // the sub-keyword.
        CBF_SetCursor(start);
        CBF_RaiseError(found ? "##cbf_invkeyw" : "##cbf_invcomm");
    }
    found->run(keyword, sub);
}

// A comment line or a blank one.
bool Ignored(const std::string& line, std::size_t* start) {
    *start = line.find_first_not_of(" \t\r\n");
    if (*start == std::string::npos) return true;
    return line[*start] == ';' || line.compare(*start, 2, "//") == 0;
}

// The statement's text without a trailing "//" or ";" comment (outside quotes).
std::string WithoutComment(const std::string& text) {
    // In TEXTLINE "a;b" ; note the first semicolon is inside quotes and stays, and the text is cut
    // at the second. Quotes simply toggle; there is no escape for them.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (quoted) continue;
        if (text[i] == ';' || text.compare(i, 2, "//") == 0) return text.substr(0, i);
    }
    return text;
}

void ResetState(Pass pass) {
    g = State{};
    g.pass = pass;
}

void RunLine(const std::string& line, int number) {
    std::size_t start = 0;
    if (Ignored(line, &start)) return;
    const std::string text = WithoutComment(line.substr(start));
    // The indent is passed along because the statement text was cut free of it; without it a
    // column in that text would not match the source line.
    EDIT_RunStatement(text.c_str(), number, static_cast<int>(start), Statement, nullptr);
}

}  // namespace

void BUSWIN_Compile(const char*, const char* text) {
    WIN_SetBusy();
    const std::vector<std::string> lines = EDIT_SplitLines(text);
    // Needed first because an earlier statement that raised an error leaves its half-built state
    // behind.
    ResetState(Pass::Build);
    for (std::size_t i = 0; i < lines.size(); ++i) RunLine(lines[i], static_cast<int>(i));
    if (!g.trees.empty()) EDIT_RaiseAtLine("#per_treenest", lines.empty() ? 0 : static_cast<int>(lines.size()) - 1);
    auto def = std::make_shared<BusWindowDefinition>(std::move(g.def));
    def->visibleLines = g.lineCounter;
    // Visible lines leave out those in closed trees; the total adds them back.
    def->totalLines = g.lineCounter + g.hiddenLines;
    def->width = g.widest + 1;
    // The new definition is installed as the last step of the build, so an error raised while the
    // lines run leaves the previous one in place.
    g_current = std::move(def);
    ResetState(Pass::Check);
}

void BUSWIN_CheckLine(const char* line) {
    // Each typed line is checked against default settings, without effects from the lines around
    // it.
    ResetState(Pass::Check);
    RunLine(line, 0);
}

std::shared_ptr<const BusWindowDefinition> BUSWIN_Current() { return g_current; }

void BUSWIN_ResetForTests() {
    g_current.reset();
    ResetState(Pass::Check);
}
