// Var.DRAW: the arrays to draw as channels of samples, checked here; the draw window that shows
// them is not built yet, so a valid command ends with "not available".
#include "hll/hll_vardraw.h"

#include <cctype>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"

namespace {

constexpr int kMaxChannels = 3;

int NoOption(CommandValue) { return 1; }
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kDrawOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "P", "POINTS", " Points  ", 0, NoOption, nullptr},
    {K, "V", "VECTOR", " Vector  ", 1, NoOption, nullptr},
    {K, "S", "STEPS", "  Steps  ", 2, NoOption, nullptr},
    {K, "I", "IMPULSES", "Impulses ", 3, NoOption, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 4, NoOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

bool Numeric(const HllType* t) {
    switch (t->typeKind) {
    case HK_POINTER: case HK_SIGNED: case HK_ENUM: case HK_CHAR: case HK_BOOL: case HK_UNSIGNED: case HK_REAL:
        return true;
    default:
        return false;
    }
}

// The element type of the array the expression names; "#hll_noarray" for any other object.
HllType* ElementOf(HllValue* v, const std::string& text) {
    HllType* t = HLL_Resolve(v->type);
    if (!t || (t->typeKind != HK_ARRAY && t->typeKind != HK_EXTRACT)) HLL_RaiseErrorWithText("#hll_noarray", text.c_str());
    return HLL_Resolve(static_cast<const HllArrayBounds*>(t->kindData)->element);
}

}  // namespace

int HLL_CmdDraw(CommandValue) {
    HLL_ResetFormat();
    std::vector<VarArgument> args;
    // The list ends at a digit too: the two numbers of the scale follow it.
    while (static_cast<int>(args.size()) < kMaxChannels && HLL_ReadFormatArgs(0) && *CBF_Cursor() != '/' &&
           !std::isdigit(static_cast<unsigned char>(*CBF_Cursor()))) {
        std::vector<VarArgument> one = HLL_ReadVarArguments(1);
        if (one.empty()) break;
        args.push_back(one[0]);
    }
    for (int i = 0; i < 2; ++i) EMU_ParseArg(PAR_BIT_FLOAT | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    CBF_ReadOptions(kDrawOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || args.empty()) return 0;
    std::uint32_t elementSize = 0;
    for (const VarArgument& a : args) {
        HLL_CurrentFormat() = a.format;
        const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_EFFECT, [&] {
            HLL_ParseAndEvaluateLvalue();
            HllType* e = ElementOf(static_cast<HllValue*>(HLL_Current()->result), a.text);
            if (!e) HLL_RaiseError("#hll_nonumber");
            if (e->typeKind == HK_STRUCT) {
                // One array of structures: its numeric members are the channels, of one size.
                if (args.size() > 1) HLL_RaiseErrorWithText("#hll_noarray", a.text.c_str());
                const auto* m = static_cast<const HllMember*>(e->kindData);
                for (std::uint32_t i = 0; m && i < (e->count & 0xFFFF); ++i) {
                    HllType* mt = HLL_Resolve(m[i].type);
                    if (!mt || !Numeric(mt)) continue;
                    if (elementSize && mt->size != elementSize) HLL_RaiseErrorWithText("#hll_noarray", m[i].name);
                    elementSize = mt->size;
                }
                return;
            }
            if (!Numeric(e) || (elementSize && e->size != elementSize)) HLL_RaiseError("#hll_nonumber");
            elementSize = e->size;
        });
        if (r == -1) CBF_RaiseError("!out of memory");
        if (r == 0) HLL_ReportErrorAt(a.at);
    }
    CBF_RaiseError("!!not available");
}
