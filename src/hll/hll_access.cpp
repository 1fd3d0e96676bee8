// Access paths through arrays and structures, and the text of a printed value without its quotes.
#include "hll/hll_access.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "hll/hll_entries.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_value.h"
#include "sym/sym.h"
#include "win/output.h"

namespace {

// Longest text taken from the printer. Buffers are declared one byte longer, so a terminator at
// the clamped index 257 still lands inside them.
constexpr int kStringText = 257;

// Kinds at which Walk stops successfully. A kind that is neither listed here nor an array,
// structure or union makes Walk give up.
bool Scalar(std::uint8_t k) {
    switch (k) {
    case HK_POINTER: case HK_SIGNED: case HK_UNSIGNED: case HK_REAL: case HK_ENUM: case HK_RANGE: case HK_SET:
    case HK_CHAR: case HK_BOOL: case HK_METHODPTR: case HK_BIT:
        return true;
    default:
        return false;
    }
}

// True when a member's type is the enclosing type itself or an array of it. Walk skips such
// members, since entering one would lead back to the same type. Both sides must be resolved types,
// because they are compared by pointer.
bool OwnType(const HllType* member, const HllType* s) {
    const HllType* m = HLL_Resolve(const_cast<HllType*>(member));
    if (m == s) return true;
    return m && m->typeKind == HK_ARRAY && HLL_Resolve(static_cast<const HllArrayBounds*>(m->kindData)->element) == s;
}

// Appends the path from the type at `start` down to the element holding x; the element's start,
// or false when no element fits.
bool Walk(std::string& path, HllType* type, std::uint32_t start, int width, std::uint32_t x, std::uint32_t* at) {
    const char* separator = ".";
    // A null type ends the loop at once: the path stays as it came and the start is reported
    // unchanged.
    for (HllType* t = HLL_Resolve(type); t; ) {
        // A nonzero width lets the walk stop at a whole aggregate. With width 8 and x at the start
        // of an 8-byte structure, the path names the structure; with width 0 it goes on into its
        // first member.
        if ((width && x == start && static_cast<std::uint32_t>(width) == t->size) || Scalar(t->typeKind)) break;
        if (t->typeKind == HK_ARRAY) {
            const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
            HllType* e = HLL_Resolve(b->element);
            // A zero element size would divide by zero in the next step.
            if (!e || !e->size) return false;
            // With start 0x1000, 4-byte elements and x = 0x100E the index is 0xE / 4 = 3 and start
            // becomes 0x100C. The lower bound is added for the text only, so a lower bound of 1
            // prints [4].
            const std::uint32_t index = (x - start) / e->size;
            start += index * e->size;
            path += "[" + std::to_string(b->lower + static_cast<std::int64_t>(index)) + "]";
            t = e;
            separator = ".";
            continue;
        }
        if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) return false;
        const auto* members = static_cast<const HllMember*>(t->kindData);
        const int count = static_cast<int>(t->count & 0xFFFF);
        const HllMember* chosen = nullptr;
        for (int i = 0; i < count && members; ++i) {
            const HllMember& m = members[i];
            // Left out are members without a type, those with bit 0x08 set (static, with no place
            // in the object) and those that would lead back to t.
            if (!m.type || (m.attributes & 0x08) || OwnType(m.type, t)) continue;
            // A nonzero bitSize marks a bit field; its width is taken from the magnitude. Other
            // members count with 8 bits per byte of their type.
            const std::uint32_t bits = m.bitSize ? static_cast<std::uint32_t>(m.bitSize < 0 ? -m.bitSize & 31 : m.bitSize & 31)
                                                 : 8 * HLL_Resolve(m.type)->size;
            // The end is rounded up to a whole byte: 5 bits at bit offset 35 give (35 + 5 + 7) / 8
            // = 5, so the field ends before start + 5.
            const std::uint32_t end = start + (m.bitOffset + bits + 7) / 8;
            if (end <= x) continue;
            // Members of a union overlap, so several can reach x. The first one is kept unless it
            // is no structure and a later one is, because a structure gives a more detailed path.
            if (t->typeKind == HK_UNION) {
                if (!chosen) chosen = &m;
                else if (HLL_Resolve(chosen->type)->typeKind != HK_STRUCT && HLL_Resolve(m.type)->typeKind == HK_STRUCT) chosen = &m;
                continue;
            }
            chosen = &m;
            break;
        }
        // x lies beyond the last usable member. The path may already have been extended by then,
        // so callers must not use it after a false return.
        if (!chosen) return false;
        path += separator;
        path.append(chosen->name, chosen->nameLength);
        if (t->typeKind == HK_STRUCT) start += chosen->bitOffset / 8;
        // A bit field ends the path, with start at the byte holding its first bit.
        if (chosen->bitSize) break;
        t = HLL_Resolve(chosen->type);
    }
    *at = start;
    return true;
}

std::uint32_t ArgumentAddress(const void* arg) {
    ParAddress p;
    std::memcpy(&p, arg, sizeof p);
    return static_cast<std::uint32_t>(p.address);
}

}  // namespace

int HLL_FormatDataAddressShort(char* buffer, int size, int width, std::uint32_t x) {
    SymbolItem* item = SYM_FindDataSymbolBelow(x);
    // Nothing is written to the buffer here, so a caller that needs an empty text must set it
    // beforehand.
    if (!item || size <= 0) return 0;
    std::string text(item->name, item->nameLength);
    std::uint32_t at = item->start;
    if (item->kind == SYM_KIND_VARIABLE && x <= item->end) {
        // Walk works on a copy, so a failed walk leaves the plain variable name in text and the
        // offset counts from the variable's start.
        std::string path = text;
        std::uint32_t element = item->start;
        if (Walk(path, HLL_SymbolType(item), item->start, width, x, &element)) {
            text = path;
            at = element;
        }
    }
    // For x = 0x2006 in an element starting at 0x2004 this appends "+0x2"; at the exact start
    // nothing is added.
    if (x > at) {
        char offset[16];
        std::snprintf(offset, sizeof offset, "+0x%X", x - at);
        text += offset;
    }
    // A text that is too long is cut to size - 1 characters, and the returned length is that of
    // the cut text.
    const int n = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

std::string HLL_VariableAtAddressText(std::uint32_t x) {
    SymbolItem* item = SYM_FindDataSymbolBelow(x);
    if (!item || item->kind != SYM_KIND_VARIABLE || x > item->end) return "  ";
    std::string path(item->name, item->nameLength);
    std::uint32_t element = item->start;
    // Width 0 sends the walk past aggregates down to a scalar or a bit field, whose value can be
    // printed on one line.
    if (!Walk(path, HLL_SymbolType(item), item->start, 0, x, &element)) return "  ";
    if (x != element) {
        // The element's size tells its last byte from one inside it.
        HllType* t = nullptr;
        // The path is parsed again as an expression for its type alone. If that fails, t stays
        // null and the byte is marked as an inside one.
        HLL_RunExpression(path.c_str(), path.size(), VAR_OPEN_EFFECT, [&] {
            HLL_ParseAndEvaluateTypeOnly();
            t = HLL_Resolve(static_cast<HllValue*>(HLL_Current()->result)->type);
        });
        // For a 4-byte element at 0x100, 0x103 is the last byte, while 0x101 and 0x102 are inside.
        const bool last = t && x == element + t->size - 1;
        return std::string(" ") + (last ? HLL_MARK_LAST_BYTE : HLL_MARK_INSIDE);
    }
    char printed[kStringText + 1] = {};
    HLL_ResetFormat();
    HLL_CurrentFormat().sw[VF_OPEN] = static_cast<std::int8_t>(VAR_OPEN_EFFECT);
    HLL_CurrentFormat().sw[VF_SPOTLIGHT] = 0;
    // The printer writes to the current output device, which the callback turns to the local
    // buffer. The saved device must be put back before that buffer goes out of scope.
    const OutputDevice saved = WIN_Output();
    const int r = HLL_RunExpression(path.c_str(), path.size(), VAR_OPEN_EFFECT, [&] {
        HLL_ParseAndEvaluateLvalue();
        WIN_OutputToText(printed, kStringText);
        HLL_SetColours(HLL_MessageColours());
        HLL_PrintEntryLine(path.c_str(), static_cast<HllValue*>(HLL_Current()->result));
        // The column after printing is the text's length; it is clamped to keep the terminator in
        // the buffer.
        printed[WIN_Output().column < kStringText ? WIN_Output().column : kStringText] = 0;
    });
    WIN_Output() = saved;
    return r == 1 ? std::string(printed) : path + " = ?";
}

void HLL_FnVarName(void* result, void* const* args) {
    char* out = static_cast<char*>(result);
    // Set first because the formatter leaves the buffer untouched when it finds no symbol. The
    // result is also empty outside execute mode.
    out[0] = 0;
    if (!CBF_ExecuteMode()) return;
    HLL_FormatDataAddressShort(out, static_cast<int>(PAR_TEXT_MAX), 0, ArgumentAddress(args[0]));
}

void HLL_FnString(void* result, void* const* args) {
    char* out = static_cast<char*>(result);
    out[0] = 0;
    if (!CBF_ExecuteMode()) return;
    const char* text = static_cast<const char*>(args[0]);
    char printed[kStringText + 1] = {};
    HLL_ResetFormat();
    HLL_CurrentFormat().sw[VF_STRING] = 1;
    HLL_CurrentFormat().sw[VF_WIDESTRING] = 1;
    HLL_CurrentFormat().sw[VF_OPEN] = static_cast<std::int8_t>(VAR_OPEN_EFFECT);
    HLL_CurrentFormat().sw[VF_SPOTLIGHT] = 0;
    const OutputDevice saved = WIN_Output();
    const int r = HLL_RunExpression(text, std::strlen(text), VAR_OPEN_EFFECT, [&] {
        HLL_ParseAndEvaluateLvalue();
        WIN_OutputToText(printed, kStringText);
        HLL_SetColours(HLL_MessageColours());
        HLL_BeginValueLine();
        HLL_PrintFormattedValue(static_cast<HllValue*>(HLL_Current()->result));
        printed[WIN_Output().column < kStringText ? WIN_Output().column : kStringText] = 0;
    });
    // Put back before the errors below are raised; otherwise a raise would leave the output device
    // pointing at this function's local buffer.
    WIN_Output() = saved;
    if (r == -1) CBF_RaiseError("!out of memory");
    if (r == 0) HLL_ReportErrorAt(nullptr);
    std::string s = printed;
    // Only a pair of quotes is removed: "abc" loses both, while a single quote character alone is
    // kept by the length test.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    std::snprintf(out, PAR_TEXT_MAX + 1, "%s", s.c_str());
}
