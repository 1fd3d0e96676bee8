// Var.DRAW: the arrays to draw as channels of samples, checked here and handed to the graph window
// of the memory views: each array's elements, or the numeric members of one array of structures,
// with their width, spacing and display format.
#include "hll/hll_vardraw.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/floatformat.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "hll/view_hooks.h"

namespace {

constexpr int kMaxChannels = 3;

DrawParameters g_draw;

int SetStyle(CommandValue v) {
    g_draw.style = static_cast<int>(v);
    return 1;
}
int SetLog(CommandValue) {
    g_draw.log = true;
    return 1;
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kDrawOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "P", "POINTS", " Points  ", DRAW_POINTS, SetStyle, nullptr},
    {K, "V", "VECTOR", " Vector  ", DRAW_VECTOR, SetStyle, nullptr},
    {K, "S", "STEPS", "  Steps  ", DRAW_STEPS, SetStyle, nullptr},
    {K, "I", "IMPULSES", "Impulses ", DRAW_IMPULSES, SetStyle, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 0, SetLog, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// An optional number of the value range; false when the argument is empty.
bool ReadNumber(SoftFloat* out) {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_FLOAT | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_FLOAT) *out = r.value.f;
    else if (type & PAR_BITS_INTCLASS) *out = FLOAT_FromInt64(r.value.i);
    else return false;
    return true;
}

bool Numeric(const HllType* t) {
    switch (t->typeKind) {
    case HK_POINTER: case HK_SIGNED: case HK_ENUM: case HK_CHAR: case HK_BOOL: case HK_UNSIGNED: case HK_REAL:
        return true;
    default:
        return false;
    }
}

// The display format the graph plots an element type in.
int FormatOf(const HllType* t) {
    if (t->typeKind == HK_REAL)
        return DRAW_FORMAT_FLOAT | (t->size == 8 ? FLOATFMT_IEEEDBL : t->size == 12 ? FLOATFMT_IEEEEXT : FLOATFMT_IEEE);
    return t->typeKind == HK_SIGNED || t->typeKind == HK_ENUM || t->typeKind == HK_CHAR ? DRAW_FORMAT_SIGNED : DRAW_FORMAT_UNSIGNED;
}

// The array the expression names: its first element's address, its element type and count;
// "#hll_noarray" for any other object.
struct ArrayShape {
    AddressValue start{0, 0};
    HllType* element = nullptr;
    int count = 0;
};
ArrayShape ArrayOf(HllValue* v, const std::string& text) {
    HllType* t = HLL_Resolve(v->type);
    if (!t || (t->typeKind != HK_ARRAY && t->typeKind != HK_EXTRACT)) HLL_RaiseErrorWithText("#hll_noarray", text.c_str());
    const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
    ArrayShape a;
    a.element = HLL_Resolve(b->element);
    if (!a.element) HLL_RaiseError("#hll_nonumber");
    int lower = b->lower, upper = b->upper, offset = 0;
    if (t->typeKind == HK_EXTRACT) {
        const auto* x = static_cast<const HllExtractBounds*>(t->kindData);
        offset = (x->first - x->lower) * static_cast<int>(a.element->size);
        lower = x->first;
        upper = x->last;
    }
    a.count = upper - lower + 1;
    a.start = AddressValue{v->address + static_cast<std::uint32_t>(v->offset + offset), v->accessClass};
    return a;
}

// One channel: `count` elements of the type, `stride` bytes apart from `start`; the channels share
// the first one's width and format.
void AddChannel(AddressValue start, int count, const HllType* type, std::uint32_t stride) {
    if (g_draw.count > 0 && static_cast<int>(type->size) != g_draw.elementSize) HLL_RaiseError("#hll_nonumber");
    if (g_draw.count >= DRAW_MAX_RANGES) return;
    if (g_draw.count == 0) {
        g_draw.elementSize = static_cast<int>(type->size);
        g_draw.step = static_cast<int>(stride);
        g_draw.format = FormatOf(type);
    }
    DrawParameters::Range& r = g_draw.ranges[g_draw.count++];
    r.start = start;
    r.end = start.offset + static_cast<std::uint32_t>(std::max(0, count - 1)) * type->size;
}

}  // namespace

int HLL_CmdDraw(CommandValue) {
    HLL_ResetFormat();
    g_draw = DrawParameters{};
    g_draw.variable = true;
    std::vector<VarArgument> args;
    // The list ends at a digit too: the two numbers of the scale follow it.
    while (static_cast<int>(args.size()) < kMaxChannels && HLL_ReadFormatArgs(0) && *CBF_Cursor() != '/' &&
           !std::isdigit(static_cast<unsigned char>(*CBF_Cursor()))) {
        std::vector<VarArgument> one = HLL_ReadVarArguments(1);
        if (one.empty()) break;
        args.push_back(one[0]);
    }
    g_draw.scaleGiven = ReadNumber(&g_draw.scale);
    g_draw.offsetGiven = ReadNumber(&g_draw.offset);
    if (!g_draw.offsetGiven) g_draw.offset = FLOAT_ZERO;
    CBF_ReadOptions(kDrawOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || args.empty()) return 0;
    for (const VarArgument& a : args) {
        HLL_CurrentFormat() = a.format;
        const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_EFFECT, [&] {
            HLL_ParseAndEvaluateLvalue();
            const ArrayShape shape = ArrayOf(static_cast<HllValue*>(HLL_Current()->result), a.text);
            HllType* e = shape.element;
            if (e->typeKind == HK_STRUCT) {
                // One array of structures: its numeric members are the channels, of one size.
                if (args.size() > 1) HLL_RaiseErrorWithText("#hll_noarray", a.text.c_str());
                const auto* m = static_cast<const HllMember*>(e->kindData);
                for (std::uint32_t i = 0; m && i < (e->count & 0xFFFF); ++i) {
                    HllType* mt = HLL_Resolve(m[i].type);
                    if (!mt || !Numeric(mt)) continue;
                    if (g_draw.count && static_cast<int>(mt->size) != g_draw.elementSize)
                        HLL_RaiseErrorWithText("#hll_noarray", m[i].name);
                    AddChannel(AddressValue{shape.start.offset + m[i].bitOffset / 8, shape.start.access}, shape.count, mt, e->size);
                }
                return;
            }
            if (!Numeric(e)) HLL_RaiseError("#hll_nonumber");
            AddChannel(shape.start, shape.count, e, e->size);
        });
        if (r == -1) CBF_RaiseError("!out of memory");
        if (r == 0) HLL_ReportErrorAt(a.at);
    }
    if (g_draw.count == 0) CBF_RaiseError("#hll_nonumber");
    HLL_ViewHooks().openDrawWindow(g_draw);
    return 1;
}
