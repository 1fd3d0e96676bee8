// The columns that every list of symbols shows: where an item lives, what kind it is, and the frame
// of a function.
#include <algorithm>
#include <cstdio>
#include <string>

#include "debug/address.h"
#include "sym/sym_frame.h"
#include "sym/sym_lists.h"

namespace {

std::string RegisterName(std::int64_t reg) {
    char text[128] = {};
    SYM_RegisterLocationName(text, reg);
    return text;
}

std::string RegisterSet(std::uint32_t mask) {
    std::string s = "[";
    bool first = true;
    for (int r = 0; r < 32; ++r)
        if (mask & (1u << r)) {
            if (!first) s += ",";
            s += RegisterName(r);
            first = false;
        }
    return s + "]";
}

}  // namespace

std::string SYM_FitText(std::string text, int width) {
    if (width <= 0) return "";
    if (static_cast<int>(text.size()) > width) {
        text.resize(static_cast<std::size_t>(width));
        text.back() = SYM_CUT_MARKER;
    }
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

std::string SYM_CentredText(const std::string& text, int width) {
    const int left = std::max(0, (width - static_cast<int>(text.size())) / 2);
    return SYM_FitText(std::string(static_cast<std::size_t>(left), ' ') + text, width);
}

std::string SYM_ItemLocationText(const SymbolItem* item, int width) {
    const std::uint8_t cls = item->itemClass;
    // A register variable keeps its register (or register-location word) where others keep their
    // address.
    if (item->kind == SYM_KIND_VARIABLE && (cls & SYM_CLASS_REGISTER)) return SYM_CentredText(RegisterName(item->start), width);
    if (item->kind == SYM_KIND_VARIABLE && (cls & SYM_CLASS_FRAME) && !(cls & SYM_CLASS_STATIC)) {
        const std::string reg = RegisterName(SYM_Settings().frameRegister);
        const bool narrow = width < static_cast<int>(reg.size()) + 19;
        char offsets[40];
        if (narrow) std::snprintf(offsets, sizeof offsets, "%04X--%04X", item->start & 0xFFFF, item->end & 0xFFFF);
        else std::snprintf(offsets, sizeof offsets, "%08X--%08X", item->start, item->end);
        return SYM_FitText(reg + "+" + offsets, width);
    }
    if (item->start == 0xFFFFFFFFu && item->end == 0) return SYM_CentredText("none", width);
    char text[64] = {};
    if (item->end + 1 == item->start) {
        EMU_FormatAddress(text, AddressValue{item->start, item->location});
        return SYM_FitText(text, width);
    }
    const int n = EMU_FormatRangeFixed(text, AddressValue{item->start, item->location}, AddressValue{item->end, item->location});
    return SYM_FitText(std::string(text, static_cast<std::size_t>(n)), width);
}

std::string SYM_ScopeKindText(const SymbolItem* item, int width) {
    std::string text;
    switch (item->kind) {
        case SYM_KIND_MODULE: text = "MODULE"; break;
        case SYM_KIND_FUNCTION:
        case SYM_KIND_VARIABLE: {
            const HllType* t = static_cast<const SymbolTyped*>(item)->type;
            if (t && t->name && t->nameLength) text.assign(t->name, t->nameLength);
            else if (t) {
                char canonical[1024] = {};
                SYM_TypeCanonicalText(const_cast<HllType*>(t), canonical);
                text = canonical;
            }
            if (text.empty()) text = item->kind == SYM_KIND_FUNCTION ? "FUNCTION" : "VARIABLE";
            break;
        }
        case SYM_KIND_BLOCK: text = (item->itemClass & SYM_CLASS_MODULE_LOCAL) ? "BLOCK (inline)" : "BLOCK"; break;
        case SYM_KIND_INC_MODULE: text = "INC-MODULE"; break;
        case SYM_KIND_LABEL: break;
        case SYM_KIND_PROGRAM: text = "PROGRAM"; break;
        default: text = "UNKNOWN"; break;
    }
    return SYM_FitText(text, width);
}

std::string SYM_FrameInfoText(const FunctionFrameInfo* frame) {
    std::string s = (frame->flags & FRAME_ANALYSED) ? "" : "* ";
    struct Word {
        std::uint32_t bit;
        const char* text;
    };
    static const Word kWords[] = {{FRAME_R6, "r6 "},         {FRAME_LONG_ARGS, "long "}, {FRAME_FAR, "far "},
                                  {FRAME_BANKED, "banked "}, {FRAME_DOUBLE, "double "}, {0x10, "swapped "},
                                  {FRAME_HITACHI, "hitachi "}};
    for (const Word& w : kWords)
        if (frame->flags & w.bit) s += w.text;
    s += "size: " + std::to_string(frame->sizes & 0xFFFF) + "/" +
         std::to_string(static_cast<std::int16_t>(frame->sizes >> 16));
    return s + ". push: " + RegisterSet(frame->pushMask) + " use: " + RegisterSet(frame->useMask);
}
