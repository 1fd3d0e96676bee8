/*
 * Shows flags, registers and the stack words from SP in a window, and turns clicks on them into
 * command texts, tooltips and pop-up menus. EMU_RegisterViewCommand parses the options, creates
 * the window, stores a RegisterView for it in g_rw and installs the callbacks, which find that
 * view again through ViewOf. Redraw reads the registers and the stack, keeps what it drew in the
 * view and paints from there. Clicks, menus and the footer use those kept values, so they refer to
 * what is on the screen and not to a newer target state.
 */
#include "views/regwin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "cpu/cpucode.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/cts_hooks.h"
#include "debug/device.h"
#include "debug/popup.h"
#include "debug/task_hooks.h"
#include "debug/regcmds.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sym/sym.h"
#include "views/dump.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// Size of the kept register copy. Redraw copies this many words out of a register block, and the
// REG_ indexes used on the copy must stay below it.
constexpr int kRegisters = 40;
constexpr int kFlagBits = 32;
// Upper limit of one stack read: 510 lines of 4 bytes or 1020 lines of 2. ReadStack clamps to it,
// which keeps the fixed buffers of RegisterView and StackRead from overflowing.
constexpr int kStackBytes = 2040;
// Indexed by age: 0 is the normal attribute, 4 marks a value that has just changed.
constexpr std::uint32_t kAgeAttributes[5] = {0x2000000, 0x2005800, 0x2005A00, 0x2005C00, 0x2005E00};
constexpr std::uint32_t kLabelAttribute = 0x7E00;

// The values index kShapes, so the two must keep the same order.
enum Layout { kH8300 = 0, kExtended = 1, kExr = 2 };

struct LayoutShape {
    int width, height, stackColumn, registerColumn, digits;
};
// The columns follow from the text widths. With kExtended a register takes 3 name columns, a blank
// and 8 digits from column 6 to 17, and a stack line takes 3 + 1 + 8 columns from 21 to 32, inside
// a width of 34. Changing the digits or a label width means moving the columns too.
constexpr LayoutShape kShapes[3] = {{26, 10, 17, 7, 4}, {34, 10, 21, 6, 8}, {36, 13, 23, 8, 8}};

struct FlagItem {
    const char* label;
    char letter;
    int bit;   // bits 0-7 CCR, 8-15 EXR
};
// The position in the table is the screen line and also the item number of a click, so ItemAt,
// FlagValue and kFlagNames depend on this order.
constexpr FlagItem kFlags[8] = {{"Cy", 'C', 0}, {"V", 'V', 1}, {"Zr", 'Z', 2}, {"Neg", 'N', 3},
                                {"U", 'U', 4},  {"H", 'H', 5}, {"UI", 'U', 6}, {"I", 'I', 7}};

struct RegisterView {
    int layout = kExtended;
    int context = 0;   // 0 foreground, -1 background, -2 system, 1 a task
    std::uint32_t task = 0;
    bool spotLight = false;
    int addressWidth = 4;
    // 1 until the first draw, then 2. While it is 1 there are no earlier values to compare with,
    // so nothing counts as changed.
    int firstDraw = 1;
    std::uint32_t changesSeen = 0;
    AddressValue stackOrigin{};
    AddressValue drawnOrigin{};   // SP and class of the stack area as last drawn, for its clicks
    std::uint8_t stack[kStackBytes] = {};
    std::uint8_t stackAge[kStackBytes] = {};
    // The values as last drawn. They are the base for the next comparison and the source for
    // menus, tooltips and command texts.
    std::uint32_t regs[kRegisters] = {};
    std::uint8_t regAge[kRegisters] = {};
    std::uint8_t flagAge[kFlagBits] = {};
    // Flags use a third range, kFlagItem + flag, and -1 means that nothing is selected.
    int selected = -1;   // register index, or 1000 + stack line
    std::vector<CommandEntry> menu;   // a register's pop-up, as built when it last opened
};

struct RegisterWindows {
    // Keyed by the address of the window record. Map nodes do not move, so a RegisterView pointer
    // stays valid while other windows are added or removed.
    std::map<const WindowRecord*, RegisterView> views;
    // This field and the two below hold the options of the command being parsed; a new window gets
    // copies, so later commands do not alter open windows.
    bool spotLight = false;
    int context = 0;
    std::uint32_t task = 0;
};
RegisterWindows g_rw;

// Returns nullptr for a window without a view, for instance after the reset for tests; the
// callbacks that need the view then do nothing and return.
RegisterView* ViewOf(const WindowRecord* w) {
    auto it = g_rw.views.find(w);
    return it == g_rw.views.end() ? nullptr : &it->second;
}

// Packs CCR into bits 0-7 and EXR into bits 8-15, the numbering of FlagItem::bit and flagAge: CCR
// 0x85 and EXR 0x07 give 0x0785.
std::uint32_t FlagWord(const std::uint32_t* regs) { return (regs[REG_CCR] & 0xFF) | ((regs[REG_EXR] & 0xFF) << 8); }

// The bits of a register the shown state knows: over a recorded trace some stay open.
std::uint32_t Known(int reg) { return EMU_CtsActive() ? EMU_CtsHooks().knownBits(reg) : 0xFFFFFFFFu; }
// Packed like FlagWord, so one bit number tests both a flag's value and whether it is known.
std::uint32_t KnownFlags() { return (Known(REG_CCR) & 0xFF) | ((Known(REG_EXR) & 0xFF) << 8); }

// Keeps an age within 0 to 4. A change sets 4 even when the target did not run, for example after
// an edit; without further changes, four draws with a run before each lead through 3, 2 and 1 back
// to 0.
void Age(std::uint8_t& age, bool changed, bool ageing) {
    if (changed) age = 4;
    else if (ageing && age > 0) --age;
}

// Compares what the window shows now with its last draw: a changed value gets age 4, an unchanged
// one fades by one step only when the target ran since the last draw.
void UpdateAges(RegisterView& v, const std::uint32_t* regs, const std::uint8_t* stack, std::uint32_t length,
                AddressValue origin) {
    // Must be taken before changesSeen is updated. Without this test, repeated draws of a stopped
    // target would fade the highlights.
    const bool ran = EMU_TargetChangeCount() != v.changesSeen;
    v.changesSeen = EMU_TargetChangeCount();
    // When SP or its class has moved, byte i belongs to another address and comparing it with the
    // old byte i would mark false changes. The stack copy and its ages start afresh then, while
    // registers and flags keep theirs unless this is the first draw.
    if (v.firstDraw == 1 || origin.offset != v.stackOrigin.offset || origin.access != v.stackOrigin.access) {
        std::memcpy(v.stack, stack, length);
        std::memset(v.stackAge, 0, sizeof v.stackAge);
        if (v.firstDraw == 1) {
            std::memcpy(v.regs, regs, sizeof v.regs);
            std::memset(v.regAge, 0, sizeof v.regAge);
            std::memset(v.flagAge, 0, sizeof v.flagAge);
        }
        v.stackOrigin = origin;
    }
    // Both words are needed before the copy below overwrites v.regs. Old 0x01 and new 0x05 differ
    // in 0x04, so only bit 2, the Z flag, gets age 4.
    const std::uint32_t oldFlags = FlagWord(v.regs), newFlags = FlagWord(regs);
    for (int i = 0; i < kRegisters; ++i) Age(v.regAge[i], v.firstDraw != 1 && regs[i] != v.regs[i], ran);
    for (int b = 0; b < kFlagBits; ++b)
        Age(v.flagAge[b], v.firstDraw != 1 && ((oldFlags ^ newFlags) >> b & 1), ran);
    for (std::uint32_t i = 0; i < length; ++i) Age(v.stackAge[i], v.firstDraw != 1 && stack[i] != v.stack[i], ran);
    // The new values become the base of the next comparison, so this has to follow the ageing
    // loops.
    std::memcpy(v.regs, regs, sizeof v.regs);
    std::memcpy(v.stack, stack, length);
    v.firstDraw = 2;
}

// Without the spotlight option each age maps to the normal attribute, so callers can pass ages
// without checking the option.
std::uint32_t AttributeOf(const RegisterView& v, int age) { return v.spotLight ? kAgeAttributes[age] : kAgeAttributes[0]; }

void PutAt(int column, int line, const char* text, std::uint32_t attribute) {
    WIN_SetPosition(column, line);
    WIN_SetAttribute(attribute);
    WIN_PutString(text);
}

// A digit whose bits are not all known shows "?".
void DrawRegister(const RegisterView& v, int column, int line, const char* name, std::uint32_t value, int digits,
                  int age, std::uint32_t known) {
    char text[24];
    std::snprintf(text, sizeof text, "%-3s", name);
    PutAt(column, line, text, kAgeAttributes[0]);
    std::snprintf(text, sizeof text, " %0*X", digits, value);
    // text[0] is the blank, so digit d is text[1 + d], counted from the left. With 4 digits, value
    // 0x1234 and known 0xFF0F, d = 2 tests bits 4-7, finds them open and the text becomes " 12?4".
    for (int d = 0; d < digits; ++d)
        if ((known >> (4 * (digits - 1 - d)) & 0xF) != 0xF) text[1 + d] = '?';
    PutAt(column + 3, line, text, AttributeOf(v, age));
}

void DrawFlags(const RegisterView& v, const std::uint32_t* regs) {
    const std::uint32_t flags = FlagWord(regs), known = KnownFlags();
    for (int i = 0; i < 8; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%-3s", kFlags[i].label);
        PutAt(0, i, text, kAgeAttributes[0]);
        text[0] = ' ';
        // Unknown wins over the value: an open bit shows a question mark, a set one its letter and
        // a clear one an underscore.
        text[1] = !(known >> kFlags[i].bit & 1) ? '?' : (flags >> kFlags[i].bit & 1) ? kFlags[i].letter : '_';
        text[2] = 0;
        PutAt(3, i, text, AttributeOf(v, v.flagAge[kFlags[i].bit]));
    }
    if (v.layout != kExr) return;
    char text[8];
    // IL is a field of three bits, EXR bits 0-2, which FlagWord puts at 8-10. One unknown bit
    // makes the whole digit a question mark, and the most recently changed bit decides the
    // highlight.
    std::snprintf(text, sizeof text, " %X", flags >> 8 & 7);
    if ((known >> 8 & 7) != 7) text[1] = '?';
    PutAt(0, 8, "IL ", kAgeAttributes[0]);
    PutAt(3, 8, text, AttributeOf(v, std::max({v.flagAge[8], v.flagAge[9], v.flagAge[10]})));
    PutAt(0, 9, "Tsk", kAgeAttributes[0]);
    // Blank for the foreground, B or S for background and system; a task has context 1 and so
    // shows the digit 1, not its task number.
    const char indicator = v.context == 0 ? ' ' : v.context == -1 ? 'B' : v.context == -2 ? 'S' : "0123456789ABCDEF"[v.context & 15];
    text[0] = ' ';
    text[1] = indicator;
    text[2] = 0;
    PutAt(3, 9, text, kAgeAttributes[0]);
}

void DrawRegisters(const RegisterView& v, const std::uint32_t* regs) {
    const LayoutShape& s = kShapes[v.layout];
    const int col = s.registerColumn;
    for (int i = 0; i < 8; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, v.layout == kH8300 ? "R%d" : "ER%d", i);
        // The mask is needed because the format only pads: %04X would print more than four digits
        // for a larger value and run towards the stack column.
        const std::uint32_t value = v.layout == kH8300 ? regs[i] & 0xFFFF : regs[i];
        DrawRegister(v, col, i, name, value, s.digits, v.regAge[i], Known(i));
    }
    const std::uint32_t pc = v.layout == kH8300 ? regs[REG_PC] & 0xFFFF : regs[REG_PC];
    DrawRegister(v, col, 8, "PC", pc, s.digits, v.regAge[REG_PC], Known(REG_PC));
    // CCR takes the highest age among its eight flags, so it lights up together with the flag that
    // changed.
    const int flagAge = *std::max_element(v.flagAge, v.flagAge + 8);
    DrawRegister(v, col, 9, "CCR", regs[REG_CCR] & 0xFF, 2, flagAge, Known(REG_CCR));
    if (v.layout == kH8300) DrawRegister(v, 0, 9, "BNK", regs[REG_PCPAGE] & 0xFF, 2, v.regAge[REG_PCPAGE], Known(REG_PCPAGE));
    if (v.layout == kExr) {
        const int exrAge = *std::max_element(v.flagAge + 8, v.flagAge + 16);
        DrawRegister(v, col, 10, "EXR", regs[REG_EXR] & 0xFF, 2, exrAge, Known(REG_EXR));
    }
}

// The stack lines: the label ("SP>" or the distance from SP), then the word in the attribute of
// the highest age among its bytes, or question marks for a word that did not read.
void DrawStack(const RegisterView& v, int lines, std::uint32_t length, const std::uint8_t* status) {
    const LayoutShape& s = kShapes[v.layout];
    const int width = v.addressWidth;
    for (int i = 0; i < lines; ++i) {
        char label[8];
        if (i == 0) std::snprintf(label, sizeof label, "SP>");
        else std::snprintf(label, sizeof label, "+%02X", (i * width) & 0xFF);
        PutAt(s.stackColumn, i, label, kLabelAttribute);
        const std::uint32_t at = static_cast<std::uint32_t>(i * width);
        // Skips just the value: the labels go on to the last line even where the stack area or the
        // buffer ends, and no partial word is drawn.
        if (at + static_cast<std::uint32_t>(width) > length) continue;
        std::string text = " ";
        bool bad = false;
        int age = 0;
        std::uint32_t value = 0;
        for (int b = 0; b < width; ++b) {
            // One byte with a status other than 1 turns the entire word into question marks.
            bad = bad || status[at + b] != 1;
            age = std::max<int>(age, v.stackAge[at + b]);
            // The byte at the lowest address is the most significant one: 12 34 becomes 0x1234.
            value = value << 8 | v.stack[at + b];
        }
        char digits[20];
        if (bad) text += std::string(static_cast<std::size_t>(2 * width), '?');
        else std::snprintf(digits, sizeof digits, "%0*X", 2 * width, value), text += digits;
        PutAt(s.stackColumn + 3, i, text.c_str(), AttributeOf(v, age));
    }
}

// The stack area the window shows below SP: its origin and the bytes that read (status 1).
struct StackRead {
    AddressValue origin{};
    std::uint32_t length = 0;
    std::uint8_t data[kStackBytes] = {}, status[kStackBytes] = {};
};

// A window taller than its layout gets more stack lines; a shorter one still draws the full
// layout, so the registers do not depend on the window height.
int BodyLines(const RegisterView& v, const WindowRecord* w) {
    return std::max<int>(kShapes[v.layout].height, w->geometry.height - w->geometry.headerLines);
}

void ReadStack(const RegisterView& v, const RegisterBlock& block, int lines, StackRead& r) {
    const int width = v.addressWidth;
    // Register 7 is the stack pointer; the H8/300 layout uses its low 16 bits only.
    const std::uint32_t sp = v.layout == kH8300 ? block.w[7] & 0xFFFF : block.w[7];
    r.origin = AddressValue{sp, block.w[REG_DCLASS] ? block.w[REG_DCLASS] : ACCESS_D};
    std::uint64_t length = static_cast<std::uint64_t>(lines) * static_cast<std::uint64_t>(width);
    // A stack top of 0 sets no limit. Otherwise the area ends just before it: SP 0xFF00 and top
    // 0xFF10 leave 16 bytes of a wanted 40. An SP above the top gives length 0, and the lines show
    // labels alone.
    if (const std::uint32_t top = EMU_RegisterStackTop()) length = top < sp ? 0 : std::min<std::uint64_t>(length, top - sp);
    // Stops the read at the end of the 32-bit address space; SP 0xFFFFFFF0 leaves 16 bytes. The
    // sum is done in 64 bits because 0x100000000 does not fit in 32.
    length = std::min<std::uint64_t>(length, 0x100000000ull - sp);
    length = std::min<std::uint64_t>(length, kStackBytes);
    r.length = static_cast<std::uint32_t>(length);
    if (r.length) {
        LinkMessage* m = EMU_ReadMemory(r.origin, r.length, 1, 0);
        // If either step fails, no byte counts as read, whatever the call left in the status
        // array, and the words appear as question marks.
        if (!m || EMU_ReadMemoryWithStatus(r.origin, r.length, m, r.data, r.status) != 1) std::memset(r.status, 0, r.length);
    }
}

int Redraw(WindowRecord* w) {
    RegisterView* v = ViewOf(w);
    if (!v) return 0;
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kAgeAttributes[0]);
    WIN_ClearArea();
    RegisterBlock& block = EMU_RegistersOfFrame(v->context, v->task);
    // The area has been cleared already, so the window stays empty. The kept values remain those
    // of the last good draw, and the block's own status is preferred as the error.
    if (!block.w[REG_VALID]) {
        EMU_SetError(static_cast<int>(block.w[REG_LASTSTATUS] ? block.w[REG_LASTSTATUS] : EMU_ERR_NOTDEF));
        return -1;
    }
    const int lines = BodyLines(*v, w);
    StackRead r;
    ReadStack(*v, block, lines, r);
    const std::uint32_t n = r.length;
    v->drawnOrigin = r.origin;
    // Both branches must fill v->stack, v->regs and firstDraw, because DrawStack, the menus and
    // the footer read the view's copies. Without the spotlight the ages are left at zero.
    if (v->spotLight) UpdateAges(*v, block.w, r.data, n, r.origin);
    else std::memcpy(v->stack, r.data, n), std::memcpy(v->regs, block.w, sizeof v->regs), v->firstDraw = 2;
    DrawFlags(*v, block.w);
    DrawRegisters(*v, block.w);
    DrawStack(*v, lines, n, r.status);
    return 1;
}

// What the draw shows: the registers, the stack bytes and their status, the window's shape and the
// symbols of its footer; with the highlights on, their ages too, and while any fades, every run.
std::uint64_t ContentKey(WindowRecord* w) {
    // Reads the same inputs as Redraw but leaves the view unchanged. Anything new that Redraw or
    // Footer shows has to enter the key as well, or a change in it would not alter the key.
    const RegisterView* v = ViewOf(w);
    if (!v) return 0;
    RegisterBlock& block = EMU_RegistersOfFrame(v->context, v->task);
    std::uint64_t key = WIN_KeyBytes(WIN_KEY_SEED, block.w, sizeof block.w);
    // Without valid registers nothing but the error state matters, and SP could not be used for a
    // stack read.
    if (!block.w[REG_VALID]) return key;
    const int lines = BodyLines(*v, w);
    StackRead r;
    ReadStack(*v, block, lines, r);
    // The registers whose known bits the draw functions ask for; one added there belongs here too.
    const std::uint32_t known[] = {Known(0), Known(1), Known(2), Known(3), Known(4), Known(5), Known(6), Known(7),
                                   Known(REG_PC), Known(REG_CCR), Known(REG_EXR), Known(REG_PCPAGE)};
    const std::int64_t shape[] = {lines, w->geometry.width, v->selected, v->firstDraw, SYM_Generation()};
    key = WIN_KeyBytes(key, known, sizeof known);
    key = WIN_KeyBytes(key, shape, sizeof shape);
    key = WIN_KeyBytes(key, &r.origin, sizeof r.origin);
    key = WIN_KeyBytes(key, r.data, r.length);
    key = WIN_KeyBytes(key, r.status, r.length);
    if (v->spotLight) {
        key = WIN_KeyBytes(key, v->regAge, sizeof v->regAge);
        key = WIN_KeyBytes(key, v->flagAge, sizeof v->flagAge);
        key = WIN_KeyBytes(key, v->stackAge, sizeof v->stackAge);
        const auto fading = [](const std::uint8_t* a, std::size_t n) { return std::any_of(a, a + n, [](std::uint8_t x) { return x != 0; }); };
        // Ages fade one step per draw after a run, even if the values are the same. Adding the
        // change count gives a new key for each run until all ages are 0; otherwise the highlights
        // could stay on.
        if (fading(v->regAge, sizeof v->regAge) || fading(v->flagAge, sizeof v->flagAge) ||
            fading(v->stackAge, sizeof v->stackAge)) {
            const std::uint32_t changes = EMU_TargetChangeCount();
            key = WIN_KeyBytes(key, &changes, sizeof changes);
        }
    }
    return key;
}

// Item numbers share one int: registers below 1000, stack lines from 1000, flags from 2000 to
// 2008. The range tests rely on stack lines staying below 1000.
constexpr int kStackItem = 1000, kFlagItem = 2000, kIlFlag = 8;
const char* const kFlagNames[9] = {"C", "V", "Z", "N", "U", "H", "UI", "I", "IL"};

// Which item a click at (column, line) hits: a register's index, kStackItem + line for a stack
// line, kFlagItem + flag (0-7 the CCR bits, 8 IL), -1 none.
int ItemAt(const RegisterView& v, int column, int line) {
    const LayoutShape& s = kShapes[v.layout];
    if (column >= s.stackColumn) return kStackItem + line;
    if (column < 5 && line >= 0 && line < 8) return kFlagItem + line;
    if (column < 5 && line == 8 && v.layout == kExr) return kFlagItem + kIlFlag;
    if (column < s.registerColumn) return -1;
    if (line < 8) return line;
    if (line == 8) return REG_PC;
    if (line == 9) return REG_CCR;
    if (line == 10 && v.layout == kExr) return REG_EXR;
    return -1;
}

const char* NameOf(const RegisterView& v, int index) {
    // The buffer is shared by all calls: the next call overwrites the name, so use or copy it at
    // once.
    static char name[8];
    if (index < 8) std::snprintf(name, sizeof name, v.layout == kH8300 ? "R%d" : "ER%d", index);
    else std::snprintf(name, sizeof name, "%s", index == REG_PC ? "PC" : index == REG_CCR ? "CCR" : "EXR");
    return name;
}

// The bytes of a register as the window shows it.
int WidthOf(const RegisterView& v, int index) {
    if (index == REG_CCR || index == REG_EXR) return 1;
    return v.layout == kH8300 ? 2 : 4;
}

// Counts from the SP of the last draw, so a click hits the word shown even if SP has changed
// since. Item 1003 with 4-byte words and origin 0xFFEF00 gives 0xFFEF0C. Valid only while a stack
// line is selected.
AddressValue StackAddress(const RegisterView& v) {
    return AddressValue{v.drawnOrigin.offset + static_cast<std::uint32_t>((v.selected - kStackItem) * v.addressWidth),
                        v.drawnOrigin.access};
}

bool IsRegister(int item) { return item >= 0 && item < kStackItem; }
bool IsFlagItem(int item) { return item >= kFlagItem && item <= kFlagItem + kIlFlag; }

// A flag's value: its bit, or the IL field.
std::uint32_t FlagValue(const RegisterView& v, int flag) {
    const std::uint32_t flags = FlagWord(v.regs);
    return flag == kIlFlag ? flags >> 8 & 7 : flags >> kFlags[flag].bit & 1;
}

// " /T " and the context, for the commands of a view that is not the foreground.
std::string ContextSuffix(const RegisterView& v) {
    // Foreground commands need no option. Background gives " /T B", task 0x1234 gives " /T
    // 0x1234", so that the command acts on the context the window shows.
    if (v.context == 0) return "";
    char text[24];
    if (v.context == 1) std::snprintf(text, sizeof text, " /T 0x%X", v.task);
    else std::snprintf(text, sizeof text, " /T %s", v.context == -1 ? "B" : "S");
    return text;
}

// The Register.Set text of the selected register or flag: its name and a blank, then (with the
// value asked for) its current value.
std::string SetText(const RegisterView& v, bool value) {
    // Needs a register or flag selected, which the callers check first. A set Z flag with its
    // value asked for gives "R.S Z 0x1" in a foreground view.
    char text[64];
    if (IsFlagItem(v.selected)) {
        const int flag = v.selected - kFlagItem;
        std::snprintf(text, sizeof text, "R.S %s ", kFlagNames[flag]);
        std::string t = text;
        if (value) std::snprintf(text, sizeof text, "0x%X", FlagValue(v, flag)), t += text;
        return t + ContextSuffix(v);
    }
    const int width = WidthOf(v, v.selected);
    // Width 4 is a case of its own because shifting a 32-bit value by 32 is undefined; width 2
    // gives 0xFFFF and width 1 gives 0xFF.
    const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    std::snprintf(text, sizeof text, "R.S %s ", NameOf(v, v.selected));
    std::string t = text;
    if (value) std::snprintf(text, sizeof text, "0x%X", v.regs[v.selected] & mask), t += text;
    return t + ContextSuffix(v);
}

// Menu functions receive just the value of their entry, so the view is found through the current
// window.
const RegisterView* MenuView() {
    WindowRecord* w = WIN_CurrentWindow();
    return w ? ViewOf(w) : nullptr;
}

// "Set ..." and "Modify ...": the command line gets the Register.Set of the selected register.
int MenuSet(CommandValue modify) {
    // The entry's value decides: 0 for "Set ..." leaves the value open, 1 for "Modify ..." fills
    // in the current one. The command is only placed on the command line, for the user to finish.
    const RegisterView* v = MenuView();
    if (v && (IsRegister(v->selected) || IsFlagItem(v->selected))) CBF_SetCommandLine(SetText(*v, modify != 0).c_str());
    return 1;
}

// A value of a flag field, chosen from its menu.
int MenuFlagValue(CommandValue value) {
    const RegisterView* v = MenuView();
    if (!v || !IsFlagItem(v->selected)) return 1;
    char text[48];
    std::snprintf(text, sizeof text, "R.S %s 0x%X", kFlagNames[v->selected - kFlagItem], static_cast<unsigned>(value));
    // Runs the command at once, since the menu entry already names the complete value.
    WIN_RunWindowCommand((text + ContextSuffix(*v)).c_str());
    return 1;
}

const LocalMenuEntry kSetMenu[] = {
    {CMD_SOFTKEY, "", "", "  Set    ", 0, MenuSet, "Set ..."},
    {CMD_SOFTKEY, "", "", " Modify  ", 1, MenuSet, "Modify ..."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#define FLAG_VALUE(n) {CMD_SOFTKEY, "", "", "         ", n, MenuFlagValue, #n}
// Not const, because PrepareMenu rewrites the flags to move the check mark. The windows share this
// table, so the mark is set anew at each opening. Eight entries cover the three bits of IL.
LocalMenuEntry kFieldMenu[] = {
    FLAG_VALUE(0), FLAG_VALUE(1), FLAG_VALUE(2), FLAG_VALUE(3), FLAG_VALUE(4), FLAG_VALUE(5), FLAG_VALUE(6), FLAG_VALUE(7),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef FLAG_VALUE

// Before the pop-up opens: a multi-bit flag offers its values (the current one checked), a flag
// its Set and Modify, a register those and the memory displays through it, a stack value the
// debugger's address pop-up.
void PrepareMenu(WindowRecord* w, RegisterView& v) {
    // Has to come before the IsFlagItem test, which is true for IL as well and would give it the
    // plain Set and Modify menu.
    if (v.selected == kFlagItem + kIlFlag) {
        const std::uint32_t current = FlagValue(v, kIlFlag);
        for (LocalMenuEntry& e : kFieldMenu) {
            // The closing row has flags 0; it must stay 0, or the end of the table would be lost.
            if (!e.flags) break;
            e.flags = static_cast<std::uint32_t>(e.value) == current ? CMD_SOFTKEY | WIN_MENU_ENTRY_CHECKED : CMD_SOFTKEY;
        }
        w->localMenu = kFieldMenu;
    } else if (IsFlagItem(v.selected)) {
        w->localMenu = kSetMenu;
    } else if (IsRegister(v.selected)) {
        // A register may hold a pointer: the memory it points to is one choice away.
        EMU_SelectPopupRegister(NameOf(v, v.selected));
        EMU_OpenAddressPopup();
        w->localMenu = EMU_MenuWithAddressPopup(kSetMenu, v.menu);
    } else if (v.selected >= kStackItem && v.selected < kFlagItem) {
        EMU_SelectPopupAddress(StackAddress(v));
        EMU_OpenAddressPopup();
        w->localMenu = EMU_AddressPopupMenu();
    } else {
        // Clears the menu of an earlier click, which would otherwise still be attached to the
        // window.
        w->localMenu = nullptr;
    }
}

// The status of the selection: the variable a selected register holds at the PC, or a stack
// line's address and the symbol there.
void Footer(WindowRecord* w) {
    const RegisterView* v = ViewOf(w);
    if (!v) return;
    // The symbol database is asked only once it has been set up.
    const bool symbols = SYM_Hooks().autoLoadEntriesExist != nullptr;
    if (IsRegister(v->selected)) {
        if (symbols) SYM_PrintVariableAt(v->regs[REG_PC], static_cast<std::uint32_t>(v->selected), -2);
        return;
    }
    if (v->selected < kStackItem || v->selected >= kFlagItem) return;
    const AddressValue at = StackAddress(*v);
    char text[16];
    const int n = EMU_FormatAddressFixed(text, at);
    WIN_PutChars(text, n);
    WIN_PutString("  ");
    // The symbol gets what is left of the line after the address and two blanks: width 34 and a
    // 10-character address leave 22. A narrow window gives 0 and not a negative width.
    if (symbols) SYM_PrintAddressSymbolWidth(at.offset, std::max(0, w->geometry.width - n - 2), 0, 0);
}

int WindowProc(WindowRecord* w, int message) {
    RegisterView* v = ViewOf(w);
    if (!v) return 0;
    if (message == WIN_MSG_CONTEXT) {
        // The selection has to be set first, since PrepareMenu and later the chosen menu entry
        // work from it.
        v->selected = ItemAt(*v, w->cursorColumn, w->cursorLine);
        PrepareMenu(w, *v);
        return 0;   // the window system opens the pop-up of the local menu
    }
    if (message == WIN_MSG_PRESS || message == 13 || message == WIN_MSG_DOUBLE) {
        v->selected = ItemAt(*v, w->cursorColumn, w->cursorLine);
        if (message == WIN_MSG_PRESS && IsRegister(v->selected)) {
            const int width = WidthOf(*v, v->selected);
            const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
            const std::string tip = EMU_FormatValueInBases(v->regs[v->selected] & mask, width);
            const int column = kShapes[v->layout].registerColumn;
            // The tooltip area covers the name, the blank and the digits: an ER register at column
            // 6 spans columns 6 to 17, CCR columns 6 to 11.
            WIN_SetTooltip(w, tip.c_str(), 0, column, w->cursorLine, column + 3 + 2 * width, w->cursorLine);
        }
        // A double click prepares the command that sets the register (a flag with its value).
        if (message == WIN_MSG_DOUBLE && IsRegister(v->selected)) CBF_SetCommandLine(SetText(*v, false).c_str());
        // Flags go on the command line with their present value, registers without one.
        if (message == WIN_MSG_DOUBLE && IsFlagItem(v->selected)) CBF_SetCommandLine(SetText(*v, true).c_str());
        if (message == WIN_MSG_DOUBLE && v->selected >= kStackItem && v->selected < kFlagItem) {
            // On a stack value: the memory edit of that word, in the stack's width.
            DATA_BuildSetCommand(StackAddress(*v), nullptr, DATA_CellKindOf(v->addressWidth == 2 ? 2 : 3, 0), 0);
        }
        if (message == WIN_MSG_DOUBLE || message == 13) w->changeFlags |= WIN_CH_REDRAW;
        return 1;
    }
    return 0;
}

// Requests a redraw each time without comparing anything; ContentKey is where the contents are
// summed up.
int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// The key is the record's address, so the entry must go with the window: a later window at the
// same address would otherwise find the old view.
void Destroyed(WindowRecord* w) { g_rw.views.erase(w); }

int SpotLightOption(CommandValue) {
    g_rw.spotLight = true;
    return 1;
}
// The values are the context numbers of RegisterView, so TaskOption can store them directly; 1 is
// missing here because it stands for a task.
CommandEntry kContexts[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "F", "FORE", "  Fore   ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "B", "BACK", "  Back   ", -1, nullptr, nullptr},
    {CMD_KEYWORD, "S", "SYSTEM", " System  ", -2, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// /Task: Fore, Back, System, or a task (as task awareness reads one).
int TaskOption(CommandValue) {
    // Keywords are tried first; anything else is read as a task, and its number then counts only
    // together with context 1.
    if (CBF_TryKeyword(kContexts)) {
        g_rw.context = static_cast<int>(CBF_LastKeyword()->value);
        return 1;
    }
    g_rw.task = EMU_TaskHooks().parseTask();
    g_rw.context = 1;
    return 1;
}
CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "SL", "SPOTLIGHT", "SpotLight", 0, SpotLightOption, nullptr},
    {CMD_KEYWORD, "T", "TASK", "  Task   ", 0, TaskOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// The byte count controls just the binary part, so callers mask the value beforehand. 0x41 with 1
// byte gives Hex 0x41, Dec 65, Bin 01000001 and Ascii 'A'; with 2 bytes the binary is
// 00000000.01000001.
std::string EMU_FormatValueInBases(std::uint32_t value, int bytes) {
    char text[160];
    std::snprintf(text, sizeof text, "Hex: 0x%X\nDec: %u\nBin: ", value, value);
    std::string s = text;
    for (int b = bytes - 1; b >= 0; --b) {
        for (int bit = 7; bit >= 0; --bit) s += (value >> (8 * b + bit) & 1) ? '1' : '0';
        if (b) s += '.';
    }
    // Adds the character for printable codes only, from blank to tilde, judged on the whole value
    // and not on its low byte.
    if (value >= 32 && value <= 126) s += std::string("\nAscii: '") + static_cast<char>(value) + "'";
    return s;
}

// Ages outside 0 to 4 are limited to that range, so the table is never read out of bounds.
std::uint32_t EMU_RegisterAgeAttribute(int age) { return kAgeAttributes[std::clamp(age, 0, 4)]; }

int EMU_RegisterWindowLayout(const WindowRecord* w) {
    const RegisterView* v = ViewOf(w);
    return v ? v->layout : -1;
}

int EMU_RegisterViewCommand(std::intptr_t) {
    // The options outlive a command in g_rw, so they are cleared first; otherwise a /SpotLight or
    // /Task given earlier would apply to this window too.
    g_rw.spotLight = false;
    g_rw.context = 0;
    g_rw.task = 0;
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    // Outside execute mode the command ends after its arguments have been parsed, and no window is
    // created.
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(0x80009, 0, 0, 0x12, 0x20, 0);
    if (!w) return 1;
    // The view is stored before the callbacks are installed and the window is shown, because
    // Redraw finds nothing to draw without it.
    RegisterView& v = g_rw.views[w];
    v = RegisterView{};
    const CpuCode& cpu = CPU_Current();
    v.layout = cpu.cls == CpuClass::H8_300 ? kH8300 : EMU_CpuHasExr() ? kExr : kExtended;
    v.spotLight = g_rw.spotLight;
    v.context = g_rw.context;
    v.task = g_rw.task;
    v.addressWidth = v.layout == kH8300 ? 2 : 4;
    // Runs from before the window opened must not count as a change for the ageing.
    v.changesSeen = EMU_TargetChangeCount();
    const LayoutShape& shape = kShapes[v.layout];
    w->kindNumber = 30;
    w->title = "Register";
    w->contentWidth = shape.width;
    // One line more for the footer under the registers and the stack.
    w->contentHeight = shape.height + 1;
    w->requestedWidth = shape.width;
    w->requestedHeight = shape.height + 1;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->contentKey = ContentKey;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    w->footerProc = Footer;
    WIN_ShowNewWindow();
    return 1;
}

// Windows still open lose their views here; their callbacks then find none and return early.
void EMU_ResetRegisterWindowsForTests() { g_rw = RegisterWindows{}; }
