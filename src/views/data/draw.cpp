// Data.DRAW: the arrays, their numeric format, the scale and offset and the drawing style.
#include "views/data/draw.h"

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"
#include "views/data/values.h"

namespace {

// Reads up to DRAW_MAX_RANGES address ranges, an optional scale and offset and the style keywords
// into g_options, then passes the whole block to DATA_OpenDrawWindow. The option callbacks write
// straight into g_options, so the command clears it before parsing. g_last is set only once a
// command is about to open the window, so DATA_LastDrawParameters still returns the earlier block
// after a parse-only call.
DrawParameters g_options, g_last;

int SetStyle(CommandValue v) {
    g_options.style = static_cast<int>(v);
    return 1;
}
int SetTrack(CommandValue) {
    g_options.track = true;
    return 1;
}
int SetLog(CommandValue) {
    g_options.log = true;
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {K, "P", "POINTS", " Points  ", DRAW_POINTS, SetStyle, nullptr},
    {K, "V", "VECTOR", " Vector  ", DRAW_VECTOR, SetStyle, nullptr},
    {K, "S", "STEPS", "  Steps  ", DRAW_STEPS, SetStyle, nullptr},
    {K, "I", "IMPULSES", "Impulses ", DRAW_IMPULSES, SetStyle, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 0, SetLog, nullptr},
    kEnd,
};

constexpr std::uint32_t kFlags = CBF_ARG_SIMPLE | CBF_ARG_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_FORMAT;

// An optional float; false when the argument is empty.
bool ReadFloat(SoftFloat* out) {
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_FLOAT | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    // An integer is converted, so 2 and 2.0 both serve as a scale. On an empty argument *out keeps
    // its value.
    if (type & PAR_BIT_FLOAT) *out = r.value.f;
    else if (type & PAR_BITS_INTCLASS) *out = FLOAT_FromInt64(r.value.i);
    else return false;
    return true;
}

}  // namespace

int DATA_DrawCommand(std::intptr_t) {
    g_options = DrawParameters{};
    DATA_FormatWord() = DATA_FORMAT_DEFAULT;
    for (int i = 0; i < DRAW_MAX_RANGES; ++i) {
        CBF_SkipBlanks();
        DATA_ParseFormatOption(true);
        // Taken after the blanks and any format option, so that a number read here as a float can
        // be parsed a second time by ReadFloat.
        const char* before = CBF_Cursor();
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_FLOAT | kFlags);
        const ExprValue& r = PAR_Result();
        if (type & PAR_BIT_FLOAT) {
            // A float ends the ranges: it is the scale.
            CBF_SetCursor(before);
            break;
        }
        if (!(type & PAR_BIT_ADDRRANGE)) break;
        DrawParameters::Range& range = g_options.ranges[g_options.count++];
        range.start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        range.end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        EMU_ApplyDataClass(&range.start);
    }
    g_options.scaleGiven = ReadFloat(&g_options.scale);
    // The offset is looked for only after a scale, so a single number is the scale.
    if (g_options.scaleGiven) g_options.offsetGiven = ReadFloat(&g_options.offset);
    // Read once after the loop: one element width and format serves all the ranges, and the step
    // equals the width.
    const std::uint32_t word = DATA_FormatWord();
    g_options.elementSize = g_options.step = DATA_FormatWidth(word);
    g_options.format = DATA_FormatCode(word);
    CBF_SkipBlanks();
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Checked after the execute-mode return, so a parse-only call without ranges ends with 0
    // instead of this error.
    if (g_options.count == 0) CBF_RaiseError("##cbf_morearg");
    g_last = g_options;
    DATA_OpenDrawWindow(g_options);
    return 1;
}

const DrawParameters& DATA_LastDrawParameters() { return g_last; }
void DATA_ResetDrawForTests() { g_last = g_options = DrawParameters{}; }
