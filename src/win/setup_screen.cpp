// The SETUP commands of the screen: its size, the softkey layout, the screen and bar modes, the
// character translation, track mode and the pull-down menu bar. What a mode changes on a display
// is the front end's; these commands store the values and lay the screen out again.
#include <algorithm>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "expr/expr.h"
#include "win/display/dlist.h"
#include "win/display/screen_image.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/setup_internal.h"
#include "win/window.h"
#include "win/window_system.h"

namespace {

constexpr int kMinColumns = 40, kMinLines = 10;
constexpr int kMinSoftkeys = 4, kMaxSoftkeys = 50;
constexpr std::uint32_t kSoftkeyLayoutChanged = 0x800;   // the pending change bit of a new layout
constexpr int kBarModeCapability = 82;                   // nonzero: the display has bar modes

// Keyword values carry their setting plus this, so that 0 stands for "none given".
constexpr int kBias = 1;
int KeywordValue(CommandValue v) { return static_cast<int>(v); }
constexpr std::uint32_t K = CMD_KEYWORD;
constexpr CommandEntry kHead = {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"};
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

std::int64_t ReadOptional(std::int64_t lower, std::int64_t upper, std::int64_t absent) {
    if (CBF_ReadOptionalNumber(nullptr, nullptr) & PAR_BIT_EMPTY) return absent;
    const std::int64_t v = PAR_Result().value.i;
    if (v < lower) CBF_RaiseValueTooSmall();
    if (v > upper) CBF_RaiseValueTooLarge();
    return v;
}

// Lays the screen out again for a new softkey layout; with windows open the layout waits.
void ApplySoftkeyLayout() {
    if (WIN_WindowCount() > 0) CBF_RaiseError("#com_setsoftwex");
    WIN_GatherRefreshBits(kSoftkeyLayoutChanged);
    WIN_LayoutSoftkeys();
}

const CommandEntry kPlacements[] = {
    kHead,
    {K, "B", "BOTTOM", " Bottom  ", 1 + kBias, KeywordValue, nullptr},
    {K, "R", "RIGHT", "  Right  ", 2 + kBias, KeywordValue, nullptr},
    {K, "BOTH", nullptr, "  BOTH   ", 3 + kBias, KeywordValue, nullptr},
    kEnd,
};

const CommandEntry kScreenModes[] = {
    kHead,
    {K, "OFF", nullptr, "   OFF   ", 3 + kBias, KeywordValue, nullptr},
    {K, "H", "HARD", "  Hard   ", 0 + kBias, KeywordValue, nullptr},
    {K, "L", "LINE", "  Line   ", 1 + kBias, KeywordValue, nullptr},
    {K, "S", "SOFT", "  Soft   ", 2 + kBias, KeywordValue, nullptr},
    kEnd,
};
constexpr int kLineMode = 1, kSoftMode = 2;

const CommandEntry kSubModes[] = {
    kHead,
    {K, "F", "FIXED", "  Fixed  ", 0 + kBias, KeywordValue, nullptr},
    {K, "M", "MOUSE", "  Mouse  ", 1 + kBias, KeywordValue, nullptr},
    {K, "S", "SOFTWARE", "Software ", 2 + kBias, KeywordValue, nullptr},
    {K, "A", "AUTO", "  Auto   ", 3 + kBias, KeywordValue, nullptr},
    kEnd,
};

const CommandEntry kBarModes[] = {
    kHead,
    {K, "OFF", nullptr, "   OFF   ", 0 + kBias, KeywordValue, nullptr},
    {K, "H", "HARD", "  Hard   ", 2 + kBias, KeywordValue, nullptr},
    {K, "S", "SOFT", "  Soft   ", 1 + kBias, KeywordValue, nullptr},
    kEnd,
};

// The flags of the display character table: bit 0 seven-bit codes, bit 1 non-printable codes as
// ".", bit 2 blank mode, bit 3 double-byte characters.
constexpr int kBlankMode = 4;
const CommandEntry kCodeSets[] = {
    kHead,
    {K, "FULL8", nullptr, "  FULL8  ", 0 + kBias, KeywordValue, nullptr},
    {K, "FULL7", nullptr, "  FULL7  ", 1 + kBias, KeywordValue, nullptr},
    {K, "PART8", nullptr, "  PART8  ", 2 + kBias, KeywordValue, nullptr},
    {K, "PART7", nullptr, "  PART7  ", 3 + kBias, KeywordValue, nullptr},
    {K, "DBCS", nullptr, "  DBCS   ", 8 + kBias, KeywordValue, nullptr},
    kEnd,
};
const CommandEntry kBlanks[] = {
    kHead,
    {K, "SPACE", nullptr, "  SPACE  ", 0 + kBias, KeywordValue, nullptr},
    {K, "BLANK", nullptr, "  BLANK  ", kBlankMode + kBias, KeywordValue, nullptr},
    kEnd,
};

}  // namespace

int SETUP_ReSize(CommandValue) {
    WinScreenState& s = WIN_Screen();
    const int maxColumns = std::max(s.maxColumns, s.columns), maxLines = std::max(s.maxLines, s.lines);
    const int columns = static_cast<int>(ReadOptional(kMinColumns, maxColumns, s.columns));
    const int lines = static_cast<int>(ReadOptional(kMinLines, maxLines, s.lines));
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_ShowMessageText(("columns: " + std::to_string(columns) + "., lines: " + std::to_string(lines) + ".").c_str());
    if (columns != s.columns || lines != s.lines) WIN_ResizeScreen(columns, lines);
    return 1;
}

int SETUP_Softkey(CommandValue) {
    const int placement = CBF_ReadTableKeyword(kPlacements);
    const int limit = placement ? static_cast<int>(ReadOptional(kMinSoftkeys, kMaxSoftkeys, kMaxSoftkeys)) : 0;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!placement) return 1;
    WinScreenState& s = WIN_Screen();
    s.softkeyPlacement = placement - kBias;
    s.softkeyLimit = limit;
    ApplySoftkeyLayout();
    return 1;
}

int SETUP_SoftName(CommandValue) {
    std::uint8_t on = WIN_Screen().softkeyNames ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_Screen().softkeyNames = on != 0;
    SETUP_ShowOnOff("softkey names: ", on != 0);
    ApplySoftkeyLayout();
    return 1;
}

int SETUP_ScreenMode(CommandValue) {
    const int mode = CBF_ReadTableKeyword(kScreenModes);
    const bool withSubMode = mode - kBias == kLineMode || mode - kBias == kSoftMode;
    const int subMode = withSubMode ? CBF_ReadTableKeyword(kSubModes) : 0;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WinScreenState& s = WIN_Screen();
    if (mode) s.screenMode = mode - kBias;
    // The sub-mode is how the marks follow the pointer (the mark animation).
    if (subMode) s.markAnimation = subMode - kBias;
    return 1;
}

int SETUP_BarMode(CommandValue) {
    WinScreenState& s = WIN_Screen();
    const int mode = s.caps[kBarModeCapability] ? CBF_ReadTableKeyword(kBarModes) : 0;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (mode) s.barMode = mode - kBias;
    return 1;
}

int SETUP_AsciiText(CommandValue) {
    const int codes = CBF_ReadTableKeyword(kCodeSets);
    const int blanks = CBF_ReadTableKeyword(kBlanks);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int now = WIN_CharTranslationFlags();
    const int flags = (codes ? codes - kBias : now & ~kBlankMode) | (blanks ? blanks - kBias : now & kBlankMode);
    WIN_SetCharTranslation(flags);
    WIN_SendCharsetSetting(flags);
    WIN_ForceRedraw();
    return 1;
}

int SETUP_TrackMode(CommandValue) {
    std::uint8_t on = WIN_Screen().trackMode ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_Screen().trackMode = on != 0;
    SETUP_ShowOnOff("track mode: ", on != 0);
    return 1;
}

// A GUI draws its own menu bar: only a character screen gives line 0 to the pull-down menus.
int SETUP_PullDown(CommandValue) {
    WinScreenState& s = WIN_Screen();
    std::uint8_t on = s.pullDown ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    s.pullDown = on != 0;
    s.pullDownState = s.pullDown && !WIN_DisplayGui();
    SETUP_ShowOnOff("pulldown: ", s.pullDown);
    return 1;
}
