// The PER window: the PER command group (view, Program, ReProgram), the installed description and
// the windows that show it or a private one, and the drawing of a description's registers from
// the target.
#include "views/per/per_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/numformat.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/device.h"
#include "debug/popup.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "hll/hll_format.h"
#include "link/backend.h"
#include "views/data_marks.h"
#include "views/dump.h"
#include "views/per/per.h"
#include "views/regwin.h"
#include "win/compile_entry.h"
#include "win/help_window.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// Change counts 0..4 of a bit select the register window's age attributes: 0 the plain value,
// 4 the newest change.
const std::uint32_t kPlain = EMU_RegisterAgeAttribute(0);
constexpr int kChangeNewest = 4;
constexpr std::uint32_t kNoMarksKind = 0x400;          // a system kind without breakpoint marks
constexpr std::uint32_t kBreakpointKinds = 0xFF0000;

struct PerView {
    bool follows = true;                 // shows the installed description
    PerBlock own;                        // a private description
    const PerDescription* shown = nullptr;
    std::vector<PerItem> lines;          // this window's line records (fold and condition marks)
    bool spotLight = false;
    bool aging = false;                  // the target's run state changed since the last redraw
    std::uint32_t changesSeen = 0;
    std::uint32_t argument = 0;
    // The element last clicked: its item and the header of its group.
    const PerItem* selected = nullptr;
    const PerItem* selectedHeader = nullptr;
    std::uint64_t selectedValue = 0;     // what the selected bit field showed
    int selectedTree = -1;               // the line record of a tree node clicked
    bool editHold = false;               // an edit prepared after an OUT waits on the command line
};

struct PerWindows {
    std::map<WindowRecord*, PerView> views;
    std::string defaultName;
    // The window being drawn, for PER.ARG.
    const PerView* drawing = nullptr;
} g_pw;

const PerDescription* DescriptionOf(const PerView& v) {
    return v.follows ? PER_Current() : v.own.bytes ? v.own.Header() : nullptr;
}

void TakeLines(PerView& v) {
    const PerDescription* d = DescriptionOf(v);
    v.shown = d;
    v.lines.clear();
    if (d) v.lines.assign(d->lines, d->lines + d->lineCount);
}

void SetGeometry(WindowRecord* w, const PerView& v) {
    const PerDescription* d = DescriptionOf(v);
    w->contentWidth = d ? static_cast<int>(d->width) : 1;
    w->contentHeight = d ? static_cast<int>(d->visibleLines) : 0;
}

// ---- Reading ----------------------------------------------------------------------------------

int RegisterBytes(std::uint32_t sizeCode) {
    static const int kBytes[] = {1, 2, 4, 3, 8};
    return kBytes[std::min<std::uint32_t>(sizeCode & 0xFF, 4)];
}

// The register size of a bit field from its read-function name ("d.b", "d.w.le", ...).
int ReadFunctionBytes(const char* name) {
    if (!std::strncmp(name, "d.tb", 4)) return 3;
    switch (name[2]) {
        case 'w': return 2;
        case 'l': return 4;
        case 'q': return 8;
        default: return 1;
    }
}

struct GroupRead {
    std::uint8_t buffer[PER_GROUP_MAX] = {};
    bool failed = false;
    bool little = false;
    const PerGroup* group = nullptr;
    std::uint8_t saved[PER_OUT_MAX] = {};   // the OUT register's value before the group was read
    AddressValue restore{0, 0};             // SAVEOUT: where it goes back (class 0: nowhere)
    AddressValue address{0, 0};             // the group's address (base applied) for the marks
    bool marks = false;                     // a sequence has no address of its own
};

// An address whose class is a BASE index is an offset from that entry.
AddressValue Resolve(const PerDescription& d, std::uint32_t offset, std::uint32_t access) {
    if (access >= 0x10000) return AddressValue{offset, access};
    if (access >= d.expressionCount) return AddressValue{offset, ACCESS_D};
    PerExprEntry& e = d.expressions[access];
    if (e.pending) {
        e.pending = 0;
        if (EMU_ParseValueString(e.text, PAR_BIT_ADDRESS | PAR_BITS_INTCLASS) & (PAR_BIT_ADDRESS | PAR_BITS_INTCLASS)) {
            const ExprValue& r = PAR_Result();
            AddressValue a = r.type == PAR_BIT_ADDRESS
                                 ? AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access}
                                 : AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
            if (r.type != PAR_BIT_ADDRESS) EMU_ApplyDataClass(&a);
            e.value = a.offset;
            e.access = a.access;
        }
    }
    return AddressValue{e.value + offset, e.access};
}

std::uint64_t Register(const GroupRead& g, std::uint32_t offset, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t at = offset + static_cast<std::uint32_t>(g.little ? bytes - 1 - i : i);
        v = (v << 8) | (at < PER_GROUP_MAX ? g.buffer[at] : 0);
    }
    return v;
}

// Runs a sequence of an SGROUP: SET writes its data to its address, GETX reads into the group
// buffer at the offset its first data byte gives, SETX writes from there, CONSTX copies its data
// into the buffer at the offset its address's low byte gives. 1, or the first failing status.
int RunSequence(const PerDescription& d, const PerSeqStep* step, std::uint8_t* buffer) {
    for (; step; step = step->next) {
        const AddressValue a = Resolve(d, step->address, step->access);
        const int width = static_cast<int>(step->width);
        const std::uint32_t at = step->data[0], n = std::min<std::uint32_t>(step->length, PER_OUT_MAX);
        int status = 1;
        switch (step->kind) {
            case 1: status = EMU_WriteMemoryBlock(a, n, width, step->data, 0); break;
            case 2:
                if (at + n <= PER_GROUP_MAX) status = EMU_ReadMemoryBlock(a, n, width, buffer + at);
                break;
            case 3:
                if (at + n <= PER_GROUP_MAX) status = EMU_WriteMemoryBlock(a, n, width, buffer + at, 0);
                break;
            case 4: {
                const std::uint32_t to = step->address & 0xFF;
                std::memcpy(buffer + to, step->data, n);
                break;
            }
        }
        if (status != 1) return status;
    }
    return 1;
}

// Statuses that leave a group unreadable and let the next one be drawn; any other ends the redraw.
bool Unreadable(int status) { return status == 16 || status == 17 || status == 22 || status == 37; }

bool ReadGroup(const PerDescription& d, const PerGroup& grp, GroupRead* out) {
    out->group = &grp;
    out->little = grp.byteOrder == 1 || (grp.byteOrder == 0 && EMU_IsLittleEndian());
    if (grp.readSequence) {
        const int status = RunSequence(d, grp.readSequence, out->buffer);
        out->failed = status != 1;
        return status == 1 || Unreadable(status);
    }
    // A write-only register reads back only where the debugger keeps a shadow of it.
    const AddressValue where = Resolve(d, grp.address, grp.access);
    out->address = where;
    out->marks = true;
    if (grp.writeOnly && !LINK_IsShadowedAddress(where.offset, where.access | 0x80000000u, grp.length)) {
        out->failed = true;
        return true;
    }
    if (grp.outFlag) {
        // The first element of the OUT data before the read; a mask keeps the old value's bits,
        // and SAVEOUT puts the old value back once the group was read.
        const AddressValue o = Resolve(d, grp.outAddress, grp.outAccess);
        const bool save = grp.outMode & 1;
        bool masked = false;
        for (int i = 0; i < grp.outWidth; ++i) masked = masked || grp.outMask[i];
        std::uint8_t data[PER_OUT_MAX] = {};
        std::memcpy(data, grp.outData, grp.outWidth);
        if (save || masked) {
            const int status = EMU_ReadMemoryBlock(o, grp.outWidth, grp.outWidth, out->saved);
            if (status != 1) {
                out->failed = true;
                return Unreadable(status);
            }
            for (int i = 0; i < grp.outWidth; ++i)
                data[i] = static_cast<std::uint8_t>((data[i] & ~grp.outMask[i]) | (out->saved[i] & grp.outMask[i]));
        }
        EMU_WriteMemoryBlock(o, grp.outWidth, grp.outWidth, data, 0);
        if (save) out->restore = o;
    }
    const AddressValue a = where;
    int status = 1;
    if (grp.port) {
        for (std::uint32_t at = 0; at < grp.length && status == 1; at += grp.width)
            status = EMU_ReadMemoryBlock(a, std::min(grp.width, grp.length - at), static_cast<int>(grp.width), out->buffer + at);
    } else {
        status = EMU_ReadMemoryBlock(a, grp.length, static_cast<int>(grp.width), out->buffer);
    }
    out->failed = status != 1;
    return status == 1 || Unreadable(status);
}

// ---- Drawing ----------------------------------------------------------------------------------

void PutAt(int column, int line, const std::string& text, std::uint32_t attribute) {
    WIN_SetPosition(column, line);
    WIN_SetAttribute(attribute);
    WIN_PutChars(text.c_str(), static_cast<int>(text.size()));
}

// Left of a register value, a blank in the colour of the breakpoints on its bytes (systems that
// show no breakpoint marks leave the column alone).
// A "?" button four columns from the window's right edge, never over the caption.
constexpr int kHelpButtonWidth = 3;
int HelpColumn(const WindowRecord* w, const PerItem& r) {
    return std::max(r.right + 2, w->scrollColumn + w->geometry.width - kHelpButtonWidth - 1);
}

void DrawBreakpointMark(int column, int line, const GroupRead& g, std::uint32_t offset, int bytes) {
    if (column < 0 || !g.marks || (LINK_SystemKind() & kNoMarksKind)) return;
    std::uint32_t words[8] = {};
    const AddressValue a{g.group->port ? g.address.offset : g.address.offset + offset, g.address.access};
    DATA_GetBreakpointFlags(a, bytes, words, 1);
    const std::uint32_t o = DATA_OrWords(words, bytes);
    PutAt(column, line, " ", (o & kBreakpointKinds) ? DATA_SeparatorColour(o) << 8 : kPlain);
}

std::string Hex(std::uint64_t v, int digits) {
    char b[20];
    std::snprintf(b, sizeof b, "%0*llX", digits, static_cast<unsigned long long>(v));
    std::string s = b;
    return s.substr(s.size() - static_cast<std::size_t>(digits));
}

// The highest change count of the bits low..high of a register at offset.
std::uint32_t ChangeAttribute(const PerView& v, const GroupRead& g, std::uint32_t offset, int bytes, int low, int high) {
    if (!v.spotLight || !g.group->changeCounts) return kPlain;
    int most = 0;
    for (int bit = low; bit <= high && bit < bytes * 8; ++bit) {
        const int byte = g.little ? bit / 8 : bytes - 1 - bit / 8;
        const std::uint32_t index = (offset + static_cast<std::uint32_t>(byte)) * 8 + static_cast<std::uint32_t>(bit % 8);
        if (offset + static_cast<std::uint32_t>(byte) < g.group->length) most = std::max<int>(most, g.group->changeCounts[index]);
    }
    return EMU_RegisterAgeAttribute(most);
}

// The bits of the group buffer against their last values: a changed bit gets the newest count,
// an unchanged one fades by a level at each redraw after a change of the run state.
void MarkChanges(const PerView& v, const GroupRead& g) {
    PerGroup& grp = *const_cast<PerGroup*>(g.group);
    if (!v.spotLight || !grp.previousBits || g.failed) return;
    for (std::uint32_t i = 0; i < grp.length * 8; ++i) {
        const std::uint8_t bit = (g.buffer[i / 8] >> (i % 8)) & 1;
        if (grp.changeState == 1) {
            grp.previousBits[i] = bit;
            grp.changeCounts[i] = 0;
            continue;
        }
        if (bit != grp.previousBits[i]) grp.changeCounts[i] = kChangeNewest;
        else if (grp.changeCounts[i] && v.aging) --grp.changeCounts[i];
        grp.previousBits[i] = bit;
    }
    grp.changeState = 2;
}

std::string FieldValueText(const PerFieldDesc& d, std::uint64_t value, int room) {
    const std::size_t slots = d.mask == 0xFF ? 256 : std::size_t{d.mask} + 1;
    if (value < slots && d.slotWidth) {
        std::string slot(d.texts + value * d.slotWidth, d.slotWidth);
        if (slot.find_first_not_of(' ') != std::string::npos) return slot;
    }
    char b[24];
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(value));
    std::string hex = b;
    if (std::isalpha(static_cast<unsigned char>(hex[0]))) hex = "0" + hex;
    return static_cast<int>(hex.size()) > room ? "?" : hex;
}

void DrawItem(const PerView& v, const PerItem& it, int baseLine, const GroupRead& g) {
    const int line = baseLine + it.top;
    const int width = it.right - it.left + 1;
    switch (it.field) {
        case PerField::None:
            PutAt(it.left, line, static_cast<const char*>(it.text), kPlain);
            return;
        case PerField::Value:
        case PerField::Hex: {
            const int bytes = RegisterBytes(static_cast<std::uint32_t>(it.text2));
            DrawBreakpointMark(it.left - 1, line, g, it.parameter, bytes);
            std::string text;
            if (it.text2 & PER_SIZE_HIDE) text.assign(static_cast<std::size_t>(bytes * 2), 'X');
            else if (g.failed) text.assign(static_cast<std::size_t>(bytes * 2), '?');
            else text = Hex(Register(g, it.parameter, bytes), bytes * 2);
            PutAt(it.left, line, text, g.failed ? kPlain : ChangeAttribute(v, g, it.parameter, bytes, 0, bytes * 8 - 1));
            return;
        }
        case PerField::Bit:
        case PerField::BitField:
        case PerField::Event:
        case PerField::SetClear: {
            const auto& d = *static_cast<const PerFieldDesc*>(it.text);
            const int bytes = ReadFunctionBytes(reinterpret_cast<const char*>(it.text2));
            const std::string name = d.name;
            const int nameCols = it.field == PerField::Bit ? std::max(4, static_cast<int>(name.size()) + 1) : static_cast<int>(name.size());
            std::string text = name;
            text.resize(static_cast<std::size_t>(nameCols), ' ');
            PutAt(it.left, line, text, kPlain);
            if (g.failed) return;
            const int bits = d.highBit - d.lowBit + 1;
            const std::uint64_t reg = Register(g, d.offset, bytes);
            const std::uint64_t value = (reg >> d.lowBit) & (bits >= 64 ? ~0ull : (1ull << bits) - 1);
            if (&it == v.selected) const_cast<PerView&>(v).selectedValue = value;
            std::string shown = FieldValueText(d, value, d.slotWidth + d.pad);
            shown.resize(static_cast<std::size_t>(std::max(0, width - nameCols)), ' ');
            PutAt(it.left + nameCols, line, shown, ChangeAttribute(v, g, d.offset, bytes, d.lowBit, d.highBit));
            return;
        }
        case PerField::HexMask: {
            const auto& d = *static_cast<const PerFieldDesc*>(it.text);
            const std::string name = d.name;
            PutAt(it.left, line, name, kPlain);
            if (g.failed) return;
            const int bytes = RegisterBytes(static_cast<std::uint32_t>(it.text2));
            const int bits = d.highBit - d.lowBit + 1;
            const std::uint64_t reg = Register(g, d.offset, bytes);
            const std::uint64_t value = ((reg >> d.lowBit) & (bits >= 64 ? ~0ull : (1ull << bits) - 1)) * d.multiplier + d.addend;
            PutAt(it.left + static_cast<int>(name.size()), line, Hex(value, RegisterBytes(d.displaySize) * 2), kPlain);
            return;
        }
        case PerField::Ascii: {
            const char c = g.failed ? '?' : static_cast<char>(g.buffer[it.parameter % PER_GROUP_MAX]);
            PutAt(it.left, line, std::string(" ") + (std::isprint(static_cast<unsigned char>(c)) ? c : '.') + " ", kPlain);
            return;
        }
        case PerField::In:
            PutAt(it.left, line, static_cast<const char*>(it.text), kPlain);
            return;
        case PerField::Button:
            PutAt(it.left, line, std::string("[") + static_cast<const char*>(it.text) + "] ", kPlain);
            return;
    }
}

// The first true branch of an IF statement is drawn; the later ones of the statement vanish.
// A group's caption line and its header record both point at the group.
bool IsCaptionOrHeader(const PerItem& r) {
    return (r.kind & 0xFF) == PER_KIND_GROUP || ((r.kind & 0xFF) == PER_KIND_TEXT && r.help);
}

bool GroupVisible(PerView& v, const PerDescription& d, const PerGroup& grp) {
    if (grp.condition < 0 || static_cast<std::uint32_t>(grp.condition) >= d.expressionCount) return true;
    PerExprEntry& e = d.expressions[grp.condition];
    if (e.pending) {
        e.pending = 0;
        if (e.kind == 2) {
            e.value = 1;
        } else {
            const std::uint32_t type = EMU_ParseValueString(e.text, PAR_BIT_BOOLEAN);
            if (!(type & PAR_BIT_BOOLEAN)) return true;
            e.value = PAR_Result().value.u != 0;
        }
        if (e.value) {
            // The later branches vanish: their group headers and the captions above them.
            for (PerItem& r : v.lines) {
                if (!IsCaptionOrHeader(r) || !(r.kind & PER_SHOWN)) continue;
                const auto* other = static_cast<const PerGroup*>(r.help);
                if (other->chain == grp.chain && other->condition != grp.condition && other->condition >= 0 &&
                    other->condition > grp.condition) {
                    r.kind = static_cast<std::uint16_t>((r.kind & ~PER_SHOWN) | PER_HIDDEN_IF);
                }
            }
        }
    }
    return e.value != 0;
}

// Draws a shown group from the target; false when its read failed for the whole redraw.
bool DrawGroup(PerView& v, const PerDescription& d, const PerItem& header) {
    const auto& grp = *static_cast<const PerGroup*>(header.help);
    if (!header.text || !GroupVisible(v, d, grp)) return true;
    static GroupRead read;
    read = GroupRead{};
    if (!ReadGroup(d, grp, &read)) return false;
    MarkChanges(v, read);
    for (const PerItem* it = static_cast<const PerItem*>(header.text); it->kind; ++it) DrawItem(v, *it, header.top, read);
    if (read.restore.access) EMU_WriteMemoryBlock(read.restore, grp.outWidth, grp.outWidth, read.saved, 0);
    return true;
}

void ShowErrorText() {
    WIN_SetPosition(WIN_Output().clipLeft, WIN_Output().clipTop);
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    EMU_PrintErrorText();
}

int Redraw(WindowRecord* w) {
    auto found = g_pw.views.find(w);
    if (found == g_pw.views.end()) return 0;
    PerView& v = found->second;
    // A redraw would run the OUT again under the user's edit: the window waits for the line.
    if (v.editHold && *CBF_CommandLineText()) return 1;
    v.editHold = false;
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kPlain);
    WIN_ClearArea();
    const PerDescription* d = DescriptionOf(v);
    if (!d) return 1;
    if (EMU_State().runState && !d->runTime) {
        // Registers of a running target cannot be read: the window says why and tries again.
        EMU_SetError(EMU_ERR_RUN);
        ShowErrorText();
        return -1;
    }
    for (PerItem& r : v.lines)
        if (r.kind & PER_HIDDEN_IF) r.kind = static_cast<std::uint16_t>((r.kind & ~PER_HIDDEN_IF) | PER_SHOWN);
    for (std::uint32_t i = 0; i < d->expressionCount; ++i) d->expressions[i].pending = d->expressions[i].kind;
    g_pw.drawing = &v;
    for (const PerItem& r : v.lines) {
        if (!r.kind || (r.kind & PER_HIDDEN_TREE) || !(r.kind & PER_SHOWN)) continue;
        // A caption belongs to its group: a branch whose condition is false shows neither.
        if ((r.kind & 0xFF) == PER_KIND_TEXT && r.help && !GroupVisible(v, *d, *static_cast<const PerGroup*>(r.help))) continue;
        if (r.extra && (r.kind & 0xFF) != PER_KIND_GROUP) PutAt(HelpColumn(w, r), r.top, "[?]", kPlain);
        switch (r.kind & 0xFF) {
            case PER_KIND_TREE:
                PutAt(r.left, r.top, std::string(r.text2 ? "+ " : "- ") + static_cast<const char*>(r.text), kPlain);
                break;
            case PER_KIND_TEXT:
                PutAt(r.left, r.top, static_cast<const char*>(r.text), kPlain);
                break;
            case PER_KIND_GROUP:
                if (DrawGroup(v, *d, r)) break;
                g_pw.drawing = nullptr;
                WIN_ClearArea();
                ShowErrorText();
                return -1;
        }
    }
    g_pw.drawing = nullptr;
    v.aging = false;
    return 1;
}

int Check(WindowRecord* w) {
    auto found = g_pw.views.find(w);
    if (found == g_pw.views.end()) return 1;
    PerView& v = found->second;
    if (v.follows && v.shown != PER_Current()) {
        TakeLines(v);
        SetGeometry(w, v);
    }
    const std::uint32_t changes = EMU_TargetChangeCount();
    if (changes != v.changesSeen) {
        v.changesSeen = changes;
        v.aging = true;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord* w) { g_pw.views.erase(w); }

// ---- Editing -----------------------------------------------------------------------------------

// The help topic of a tree node or caption whose "?" button lies at a content position.
const PerItem* HelpAt(WindowRecord* w, const PerView& v, int column, int line) {
    for (const PerItem& r : v.lines) {
        if (!r.kind || !r.extra || (r.kind & 0xFF) == PER_KIND_GROUP || (r.kind & PER_HIDDEN_TREE) || !(r.kind & PER_SHOWN)) continue;
        const int at = HelpColumn(w, r);
        if (r.top == line && column >= at && column < at + kHelpButtonWidth) return &r;
    }
    return nullptr;
}

// An online topic opens the manual there; another is a help file and topic after a comma, for the
// external viewer.
void ShowHelp(const PerItem& r) {
    if (r.kind & PER_HELP_ONLINE) {
        HELP_ShowCurrentKey(r.extra);
        return;
    }
    std::string topic = r.extra;
    topic.erase(std::remove(topic.begin(), topic.end(), '"'), topic.end());
    WIN_RunWindowCommand(("HELP.WINHELP \"" + topic + "\"").c_str());
}

// The element under a content position: the item of a shown group, its header beside it.
bool SelectAt(PerView& v, int column, int line) {
    v.selected = v.selectedHeader = nullptr;
    for (const PerItem& r : v.lines) {
        if (!r.kind || (r.kind & 0xFF) != PER_KIND_GROUP || !(r.kind & PER_SHOWN) || (r.kind & PER_HIDDEN_TREE) || !r.text) continue;
        if (line < r.top || line > r.bottom) continue;
        for (const PerItem* it = static_cast<const PerItem*>(r.text); it->kind; ++it) {
            if (it->field == PerField::None || r.top + it->top != line || column < it->left || column > it->right) continue;
            v.selected = it;
            v.selectedHeader = &r;
            return true;
        }
    }
    return false;
}

std::string AddressText(AddressValue a) {
    char b[64];
    EMU_FormatAddress(b, a);
    return b;
}

// The width switch of a register of `bytes` bytes and the byte order of its group.
std::string FormatText(int bytes, const PerGroup& grp) {
    static const char* const kWidths[] = {"", "", "%W ", "%TB ", "%L ", "", "", "", "%Q "};
    std::string s = kWidths[std::min(bytes, 8)];
    if (grp.byteOrder == 1) s += "%LE ";
    if (grp.byteOrder == 2) s += "%BE ";
    return s;
}

std::string HexNumber(std::uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

std::uint64_t FieldMask(int low, int bits) { return (bits >= 64 ? ~0ull : (1ull << bits) - 1) << low; }

// Selects the register behind the selected group's OUT: "D.O" of its first element, or of the
// second when asked and there is one; masked bits go as don't-care bits. False without an OUT.
bool RunOut(const PerView& v, bool second) {
    const PerDescription* d = DescriptionOf(v);
    const PerGroup* grp = v.selectedHeader ? static_cast<const PerGroup*>(v.selectedHeader->help) : nullptr;
    if (!d || !grp || !grp->outFlag) return false;
    const int width = grp->outWidth, first = second && (grp->outMode & 2) ? width : 0;
    const bool little = grp->byteOrder == 1 || (grp->byteOrder == 0 && EMU_IsLittleEndian());
    std::uint64_t value = 0, mask = 0;
    for (int i = 0; i < width && first + i < PER_OUT_MAX; ++i) {
        const int at = first + (little ? width - 1 - i : i);
        value = (value << 8) | grp->outData[at];
        mask = (mask << 8) | grp->outMask[at];
    }
    char number[80];
    if (mask) number[WIN_FormatBitmask64(number, value, mask)] = 0;
    else std::snprintf(number, sizeof number, "0x%llX", static_cast<unsigned long long>(value));
    WIN_RunWindowCommand(("D.O " + AddressText(Resolve(*d, grp->outAddress, grp->outAccess)) + " " + FormatText(width, *grp) +
                          number).c_str());
    return true;
}

// Writes the selected bit field: to `value`, or its shown value plus one (cut to the field's bits),
// through Data.Set (Data.Out for a port group) so that the change goes as a typed command goes.
void WriteField(PerView& v, bool increment, std::uint64_t value) {
    if (!v.selected || !v.selectedHeader) return;
    const PerItem& it = *v.selected;
    if (it.field != PerField::Bit && it.field != PerField::BitField && it.field != PerField::Event && it.field != PerField::SetClear)
        return;
    const PerDescription* d = DescriptionOf(v);
    const auto& grp = *static_cast<const PerGroup*>(v.selectedHeader->help);
    if (!d || grp.readOnly) return;
    const auto& f = *static_cast<const PerFieldDesc*>(it.text);
    const char* rf = reinterpret_cast<const char*>(it.text2);
    const int bytes = ReadFunctionBytes(rf);
    const int bits = f.highBit - f.lowBit + 1;
    const std::string set = grp.port ? "D.O " : "D.S ";
    const std::string format = FormatText(bytes, grp);
    const AddressValue base = Resolve(*d, grp.address, grp.access);
    auto at = [&](std::uint32_t offset) { return AddressValue{grp.port ? base.offset : base.offset + offset, base.access}; };
    auto shifted = [&](std::uint32_t offset, int low) {
        return increment ? std::string(rf) + "(" + AddressText(at(offset)) + ")+" + HexNumber(1ull << low)
                         : HexNumber((value & FieldMask(0, bits)) << low);
    };
    if (it.field == PerField::SetClear && (f.setOffset != f.offset || f.clearOffset != f.offset)) {
        WIN_RunWindowCommand((set + AddressText(at(f.clearOffset)) + " " + format + "(~(" + shifted(f.clearOffset, f.clearLowBit) +
                              ")&" + HexNumber(FieldMask(f.clearLowBit, bits)) + ")").c_str());
        WIN_RunWindowCommand((set + AddressText(at(f.setOffset)) + " " + format + "((" + shifted(f.setOffset, f.setLowBit) + ")&" +
                              HexNumber(FieldMask(f.setLowBit, bits)) + ")").c_str());
        return;
    }
    // The group's event bits of this register are written 0 unless they are the field's own.
    std::uint64_t events = 0;
    if (grp.eventMask)
        for (int i = 0; i < bytes && f.offset + static_cast<std::uint32_t>(i) < grp.length; ++i)
            events = (events << 8) | grp.eventMask[f.offset + static_cast<std::uint32_t>(i)];
    const std::uint64_t m = FieldMask(f.lowBit, bits);
    const std::string x = it.field == PerField::Event ? HexNumber(events & m) : shifted(f.offset, f.lowBit);
    const std::string expression = "(" + std::string(rf) + "(" + AddressText(at(f.offset)) + ")&~" + HexNumber(events | m) + ")|((" + x +
                                   ")&" + HexNumber(m) + ")";
    const std::string target = set + AddressText(at(f.offset)) + " " + format;
    // An OUT of several elements reads with the first and writes with the second: the value is
    // computed before the second is selected.
    if (grp.outFlag && (grp.outMode & 2)) {
        RunOut(v, false);
        WIN_RunWindowCommand(("E " + expression).c_str());
        RunOut(v, true);
        WIN_RunWindowCommand((target + "eval()").c_str());
        return;
    }
    RunOut(v, false);
    WIN_RunWindowCommand((target + expression).c_str());
}

// ---- Trees --------------------------------------------------------------------------------------

bool IsNode(const PerItem& r) { return (r.kind & 0xFF) == PER_KIND_TREE && (r.kind & PER_TREENODE); }
std::size_t SubtreeEnd(const PerView& v, std::size_t node) {
    return std::min(v.lines.size(), node + 1 + (v.lines[node].parameter & 0xFFFF));
}

// Folds or unfolds a node of this window's line records: its subtree's records are hidden or shown
// (nested closed nodes stay folded) and the records below move by the subtree's height.
void ToggleTree(WindowRecord* w, PerView& v, std::size_t node) {
    PerItem& n = v.lines[node];
    const std::size_t end = SubtreeEnd(v, node);
    const bool closing = n.text2 == 0;
    int last = n.bottom;
    for (std::size_t i = node + 1; i < end; ++i) {
        PerItem& r = v.lines[i];
        if (!r.kind) continue;
        if (closing) {
            if (r.kind & PER_HIDDEN_TREE) continue;
            last = std::max<int>(last, r.bottom);
            r.kind = static_cast<std::uint16_t>(r.kind | PER_HIDDEN_TREE);
        } else {
            r.kind = static_cast<std::uint16_t>(r.kind & ~PER_HIDDEN_TREE);
            last = std::max<int>(last, r.bottom);
            if (IsNode(r) && r.text2) i = SubtreeEnd(v, i) - 1;
        }
    }
    const int height = (last - n.bottom) * (closing ? -1 : 1);
    for (std::size_t i = end; i < v.lines.size(); ++i) {
        v.lines[i].top = static_cast<std::int16_t>(v.lines[i].top + height);
        v.lines[i].bottom = static_cast<std::int16_t>(v.lines[i].bottom + height);
    }
    n.text2 = closing;
    w->contentHeight = std::max(0, w->contentHeight + height);
    w->changeFlags |= WIN_CH_REDRAW;
}

// The shown tree node whose marker or caption lies at a content position (-1 none).
int TreeAt(const PerView& v, int column, int line) {
    for (std::size_t i = 0; i < v.lines.size(); ++i) {
        const PerItem& r = v.lines[i];
        if (IsNode(r) && !(r.kind & PER_HIDDEN_TREE) && r.top == line && column >= r.left && column <= r.right) return static_cast<int>(i);
    }
    return -1;
}

// Folds every open node at the top level; unfolds closed nodes pass after pass until none is left.
void FoldAll(WindowRecord* w, PerView& v, bool fold) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < v.lines.size(); ++i) {
            const PerItem& r = v.lines[i];
            if (!IsNode(r) || (r.kind & PER_HIDDEN_TREE) || (r.text2 != 0) != !fold) continue;
            ToggleTree(w, v, i);
            again = !fold;
            if (fold) i = SubtreeEnd(v, i) - 1;
        }
    }
}

// ---- Register values, IN and buttons --------------------------------------------------------------

const PerGroup* SelectedGroup(const PerView& v) {
    return v.selectedHeader ? static_cast<const PerGroup*>(v.selectedHeader->help) : nullptr;
}
bool IsValue(const PerItem* it) { return it && (it->field == PerField::Value || it->field == PerField::Hex); }
bool IsBitField(const PerItem* it) {
    return it && (it->field == PerField::Bit || it->field == PerField::BitField || it->field == PerField::Event ||
                  it->field == PerField::SetClear);
}

// The register address of the selected element: the group's for a port group.
AddressValue SelectedAddress(const PerView& v, const PerDescription& d) {
    const PerGroup& grp = *SelectedGroup(v);
    const AddressValue base = Resolve(d, grp.address, grp.access);
    return AddressValue{grp.port ? base.offset : base.offset + v.selected->parameter, base.access};
}

// Puts a Data.Set (Data.Out for a port group) of the selected register on the command line, for
// the user to complete; nothing for read-only groups and sequences.
void EditValue(PerView& v) {
    const PerDescription* d = DescriptionOf(v);
    const PerGroup* grp = SelectedGroup(v);
    if (!d || !grp || !IsValue(v.selected) || grp->readOnly || grp->readSequence) return;
    v.editHold = RunOut(v, true);
    const int bytes = RegisterBytes(static_cast<std::uint32_t>(v.selected->text2));
    const std::string line = (grp->port ? "D.O " : "D.S ") + AddressText(SelectedAddress(v, *d)) + " " + FormatText(bytes, *grp);
    CBF_EditCommandLine(line.c_str(), -1);
}

// The IN button reads its register on demand (not in sequences).
void ReadIn(PerView& v) {
    const PerDescription* d = DescriptionOf(v);
    const PerGroup* grp = SelectedGroup(v);
    if (!d || !grp || grp->readSequence) return;
    RunOut(v, false);
    static const char* const kWidths[] = {"", "", " /W", " /TB", " /L", "", "", "", " /Q"};
    const std::string command = "D.I " + AddressText(SelectedAddress(v, *d)) + kWidths[std::min<std::uint32_t>(grp->width, 8)];
    WIN_RunWindowCommand(command.c_str());
}

// ---- Local menus ----------------------------------------------------------------------------------

constexpr int kValueMenuEntries = 64, kValueTextMax = 49;
int MenuSet(CommandValue);
int MenuValue(CommandValue);
int MenuFold(CommandValue);
const CommandEntry kSetMenu[] = {
    {CMD_SOFTKEY, "", "", "  Set    ", 0, MenuSet, "Set..."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kTreeMenu[] = {
    {CMD_SOFTKEY, "", "", "Hide all ", 1, MenuFold, "Hide all"},
    {CMD_SOFTKEY, "", "", "Show all ", 0, MenuFold, "Show all"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
struct ValueMenu {
    std::string texts[kValueMenuEntries];
    CommandEntry entries[kValueMenuEntries + 1] = {};
} g_valueMenu;

PerView* CurrentView() {
    auto found = g_pw.views.find(WIN_CurrentWindow());
    return found == g_pw.views.end() ? nullptr : &found->second;
}
int MenuSet(CommandValue) {
    if (PerView* v = CurrentView()) EditValue(*v);
    return 1;
}
int MenuValue(CommandValue value) {
    if (PerView* v = CurrentView()) WriteField(*v, false, static_cast<std::uint64_t>(value));
    return 1;
}
int MenuFold(CommandValue fold) {
    if (PerView* v = CurrentView()) FoldAll(WIN_CurrentWindow(), *v, fold != 0);
    return 1;
}

// The value texts of the selected bit field, the shown one checked, locked in read-only groups.
const CommandEntry* BuildValueMenu(const PerView& v) {
    const auto& f = *static_cast<const PerFieldDesc*>(v.selected->text);
    const PerGroup& grp = *SelectedGroup(v);
    const int bits = f.highBit - f.lowBit + 1;
    const int values = bits >= 6 ? kValueMenuEntries : 1 << bits;
    int n = 0;
    for (int value = 0; value < values && f.slotWidth; ++value) {
        const std::string slot(f.texts + static_cast<std::size_t>(value) * f.slotWidth, f.slotWidth);
        const std::size_t used = slot.find_last_not_of(' ');
        if (used == std::string::npos) continue;
        std::string text;
        for (std::size_t k = 0; k <= used && text.size() < kValueTextMax; ++k) {
            const char c = slot[k];
            if (c == '&' || (c == '[' && k == 0)) text += c;
            text += c;
        }
        g_valueMenu.texts[n] = text.substr(0, kValueTextMax);
        std::uint32_t flags = CMD_SOFTKEY;
        if (static_cast<std::uint64_t>(value) == v.selectedValue) flags |= WIN_MENU_ENTRY_CHECKED;
        if (grp.readOnly) flags |= CMD_LOCKED;
        g_valueMenu.entries[n] = CommandEntry{flags, "", "", "         ", value, MenuValue, g_valueMenu.texts[n].c_str()};
        ++n;
    }
    g_valueMenu.entries[n] = CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    return n ? g_valueMenu.entries : nullptr;
}

const CommandEntry* MenuFor(const PerView& v) {
    if (v.selectedTree >= 0) return kTreeMenu;
    const PerGroup* grp = SelectedGroup(v);
    if (!grp) return nullptr;
    if (IsValue(v.selected)) {
        // The debugger's address pop-up on the register, with "Set..." unless the group is read-only.
        const PerDescription* d = DescriptionOf(v);
        if (!d) return nullptr;
        EMU_SelectPopupAddress(SelectedAddress(v, *d));
        EMU_OpenAddressPopup();
        static std::vector<CommandEntry> menu;
        return EMU_MenuWithAddressPopup(grp->readOnly ? kSetMenu + 1 : kSetMenu, menu);
    }
    if (IsBitField(v.selected)) return BuildValueMenu(v);
    return nullptr;
}

// The status line of the selected element: its address (an SGROUP's offset, a port group's
// address with "/" and the offset), a bit field's bit range, then the element's description.
void StatusLine(WindowRecord* w) {
    auto found = g_pw.views.find(w);
    if (found == g_pw.views.end()) return;
    const PerView& v = found->second;
    const PerDescription* d = DescriptionOf(v);
    const PerGroup* grp = SelectedGroup(v);
    if (!d || !grp || !v.selected) return;
    const PerItem& it = *v.selected;
    const std::uint32_t offset = IsBitField(&it) ? static_cast<const PerFieldDesc*>(it.text)->offset : it.parameter;
    std::string text;
    if (grp->readSequence) {
        text = HexNumber(offset);
    } else {
        const AddressValue base = Resolve(*d, grp->address, grp->access);
        text = grp->port ? AddressText(base) + "/" + std::to_string(offset) : AddressText(AddressValue{base.offset + offset, base.access});
    }
    if (IsBitField(&it)) {
        const auto& f = *static_cast<const PerFieldDesc*>(it.text);
        text += "  " + std::to_string(f.lowBit) + "--" + std::to_string(f.highBit);
    }
    if (it.help) text += "  " + std::string(static_cast<const char*>(it.help));
    WIN_PutString(text.c_str());
}

// A register value's, bit field's or mask field's description as the window's tooltip.
void ShowDescription(WindowRecord* w, const PerView& v) {
    const PerItem* it = v.selected;
    if (!it || !it->help || !(IsValue(it) || IsBitField(it) || it->field == PerField::HexMask)) return;
    const int top = v.selectedHeader->top + it->top - w->scrollLine;
    WIN_SetTooltip(w, static_cast<const char*>(it->help), 0, it->left - w->scrollColumn, top, it->right - w->scrollColumn, top);
}

// Messages: 1 the local menu is about to open, 2 a click selects (a tree node folds, an IN button
// reads, a button runs its command), 4 a double click (or Enter) edits a value or increments a bit
// field, 100 the selected register becomes the tracked address.
int WindowProc(WindowRecord* w, int message) {
    auto found = g_pw.views.find(w);
    if (found == g_pw.views.end()) return 0;
    PerView& v = found->second;
    const int column = w->cursorColumn + w->scrollColumn, line = w->cursorLine + w->scrollLine;
    switch (message) {
        case WIN_MSG_CONTEXT:
            w->localMenu = MenuFor(v);
            return 0;
        case WIN_MSG_PRESS: {
            if (const PerItem* help = HelpAt(w, v, column, line)) {
                ShowHelp(*help);
                return 1;
            }
            v.selectedTree = TreeAt(v, column, line);
            if (v.selectedTree >= 0) {
                v.selected = v.selectedHeader = nullptr;
                ToggleTree(w, v, static_cast<std::size_t>(v.selectedTree));
                return 1;
            }
            SelectAt(v, column, line);
            WIN_ActivateWindow(w);
            ShowDescription(w, v);
            if (v.selected && v.selected->field == PerField::In) ReadIn(v);
            if (v.selected && v.selected->field == PerField::Button && v.selected->extra) WIN_RunWindowCommand(v.selected->extra);
            return 1;
        }
        case WIN_MSG_DOUBLE:
            if (IsValue(v.selected)) EditValue(v);
            else if (IsBitField(v.selected)) WriteField(v, true, 0);
            return 1;
        case WIN_MSG_CLICKED: {
            const PerDescription* d = DescriptionOf(v);
            if (!d || !IsValue(v.selected)) return 1;
            const AddressValue a = SelectedAddress(v, *d);
            EMU_SetTrackProgramAddress(a);
            EMU_SetTrackDataAddress(a);
            return 1;
        }
        default:
            return 0;
    }
}

// ---- Commands ----------------------------------------------------------------------------------

const char* DefaultName() {
    char sub[256] = {};
    EMU_CopyCpuSubName(sub);
    g_pw.defaultName = std::string("per") + sub + ".per";
    std::transform(g_pw.defaultName.begin(), g_pw.defaultName.end(), g_pw.defaultName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return g_pw.defaultName.c_str();
}

// Compiles a named file (or the default file when name is empty); false after an error.
bool CompileFile(const std::string& name, bool defaultFile) {
    static std::string text;
    if (!EDIT_ReadSource(name.c_str(), !defaultFile, defaultFile, &text) &&
        !(defaultFile && EDIT_ReadSource(name.c_str(), true, false, &text))) {
        CBF_RaiseError(FILE_LastErrorKey());
    }
    return EDIT_CompileSource(2, name.c_str(), nullptr, PER_Compile, [](char*) { return text; }, 0, nullptr) != 4;
}


// The node whose caption equals the name, else one that holds it, without regard to case: it is
// unfolded when closed and its line returned (0 when none matches).
int OpenTree(WindowRecord* w, PerView& v, const std::string& name) {
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string n = upper(name);
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < v.lines.size(); ++i) {
            const PerItem& r = v.lines[i];
            if (!IsNode(r) || !r.text) continue;
            const std::string caption = upper(static_cast<const char*>(r.text));
            if (pass == 0 ? caption != n : caption.find(n) == std::string::npos) continue;
            if (r.text2) ToggleTree(w, v, i);
            return r.top;
        }
    return 0;
}

// The option at the cursor: "/SL" or "/SpotLight" alone, not a path that starts with '/'.
bool AtOption() {
    const char* p = CBF_Cursor();
    if (*p != '/') return false;
    std::string word;
    for (++p; *p && *p != ' ' && *p != '\t'; ++p) word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return word == "SL" || word == "SPOTLIGHT";
}

int ViewCommand(CommandValue) {
    char file[FILE_PATH_MAX] = {};
    CBF_SkipBlanks();
    if (*CBF_Cursor() && *CBF_Cursor() != '"' && !AtOption() && !std::isdigit(static_cast<unsigned char>(*CBF_Cursor())))
        CBF_ReadFileArg(file, CBF_FILE_OPTIONAL);
    std::string tree;
    std::uint32_t argument = 0;
    CBF_SkipBlanks();
    if (*CBF_Cursor() == '"') {
        CBF_ReadStringArg();
        tree = PAR_Result().value.s;
    } else if (*CBF_Cursor() && !AtOption()) {
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS);
        argument = static_cast<std::uint32_t>(type & PAR_BIT_ADDRESS ? PAR_Result().value.adr.address : PAR_Result().value.u);
    }
    bool spotLight = HLL_SpotLightSetting();
    CBF_SkipBlanks();
    while (AtOption()) {
        spotLight = true;
        CBF_SetCursor(CBF_Cursor() + std::strcspn(CBF_Cursor(), " \t"));
        CBF_SkipBlanks();
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PerView v;
    if (*file) {
        v.follows = false;
        if (CompileFile(file, false)) v.own = PER_TakePending();
    } else if (!PER_Current()) {
        if (CompileFile(DefaultName(), true)) PER_Install();
    }
    v.spotLight = spotLight;
    v.argument = argument;
    v.changesSeen = EMU_TargetChangeCount();
    WindowRecord* w = WIN_CreateWindow(0x80009, 0, 0, 0, 0, 0);
    if (!w) return 1;
    PerView& view = g_pw.views[w] = std::move(v);
    TakeLines(view);
    SetGeometry(w, view);
    w->title = "PER";
    w->helpKey = "emu:per.-W";
    w->redraw = Redraw;
    w->checkProc = Check;
    w->destroyNotify = Destroyed;
    w->windowProc = WindowProc;
    w->infoPrinter = StatusLine;
    if (!tree.empty()) w->scrollLine = OpenTree(w, view, tree);
    WIN_ShowNewWindow();
    return 1;
}

int ReProgramCommand(CommandValue) {
    char file[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(file, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const bool named = *file != 0;
    if (CompileFile(named ? file : DefaultName(), !named)) PER_Install();
    return 1;
}

// The editor's compile installs what it compiled, as PER.ReProgram does.
void EditorCompile(const char* name, const char* text) {
    PER_Compile(name, text);
    PER_Install();
}
const EditorDescriptor kPerEditor{.name = "PER", .fileKind = CBF_FILE_OPTIONAL, .compile = EditorCompile,
                                  .checkTyped = PER_CheckTypedLine, .checkFinished = PER_CheckLine};

int ProgramCommand(CommandValue) {
    EDIT_OpenEditorWindow(&kPerEditor);
    return 1;
}

CommandEntry kPerTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, ViewCommand, "emu:per.view"},
    {CMD_SUBCOMMAND, "P", "PROGRAM", " Program ", 0, ProgramCommand, "emu:per.program"},
    {CMD_SUBCOMMAND, "RP", "REPROGRAM", "ReProgram", 0, ReProgramCommand, "emu:per.reprogram"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int PerGroupCommand(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kPerTable)); }

CommandEntry kCommands[] = {
    {CMD_GROUP, "PER", nullptr, "   PER   ", 0, PerGroupCommand, "emu:per"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

CommandEntry* PER_CommandTable() { return kCommands; }

std::uint32_t PER_WindowArgument() { return g_pw.drawing ? g_pw.drawing->argument : 0; }

void PER_ArgFunction(void* result, void* const*) {
    const std::uint64_t v = PER_WindowArgument();
    std::memcpy(result, &v, sizeof v);
}

void PER_EvalFunction(void* result, void* const* args) {
    std::int64_t index = 0;
    std::memcpy(&index, args[0], sizeof index);
    ParAddress out{PAR_ADDRESS, 0, 0, 0};
    auto found = g_pw.views.find(WIN_CurrentWindow());
    const PerDescription* d = found == g_pw.views.end() ? nullptr : DescriptionOf(found->second);
    if (d && index >= 0 && static_cast<std::uint64_t>(index) < d->expressionCount) {
        out.address = d->expressions[index].value;
        out.access = d->expressions[index].access;
    }
    std::memcpy(result, &out, sizeof out);
}

int PER_SelectAt(WindowRecord* w, int column, int line) {
    auto found = g_pw.views.find(w);
    return found != g_pw.views.end() && SelectAt(found->second, column, line);
}

void PER_ChooseValue(WindowRecord* w, std::uint64_t value) {
    auto found = g_pw.views.find(w);
    if (found != g_pw.views.end()) WriteField(found->second, false, value);
}

void PER_ResetWindowsForTests() {
    g_pw.views.clear();
    g_pw.drawing = nullptr;
}
