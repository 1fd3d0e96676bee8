// The SETUP commands and the colour palette.
#include "win/setup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/args.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/cmdend.h"
#include "core/files/file.h"
#include "core/general.h"
#include "core/module.h"
#include "core/numformat.h"
#include "core/store_backup.h"
#include "expr/expr.h"
#include "expr/radix_cmd.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/edit_buffer.h"
#include "win/form.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/setup_internal.h"
#include "win/window.h"
#include "win/window_system.h"

namespace {

// Everything the palette and configuration functions share. SETUP_Reset replaces it as a whole,
// which also takes generation back to 0.
struct SetupState {
    SetupColour palette[SETUP_COLOURS];
    std::string configFile;
    bool configFileSet = false;
    bool backups = false;
    unsigned generation = 0;   // counts the palette's changes
};
SetupState g_setup;

constexpr std::int64_t kTimePerMs = 12800000;

// One configuration line to the SCREEN driver; the reply is not an error here.
void SendScreenLine(const std::string& text) {
    // Four header bytes come before the text. The buffer is cleared and 8 bytes larger than the
    // longest text kept, so a text cut to HOST_CONFIG_LINE still fits and has zeros behind it.
    std::uint8_t req[HOST_CONFIG_LINE + 8] = {};
    const std::size_t n = std::min<std::size_t>(text.size(), HOST_CONFIG_LINE);
    HOST_PutU16(req, static_cast<std::uint32_t>(n + 3));
    req[2] = HOST_SLOT_SCREEN;
    req[3] = DRV_CONFIG;
    std::memcpy(req + 4, text.data(), n);
    HOST_SendDriverRequest(req);
}

// The same form goes to the driver and into the configuration file, for example "PALETTE 3 = 255 0
// 0", and SETUP_ReadPalette has to be able to parse it. A change of the format must be made in
// both places.
std::string PaletteLine(int index) {
    const SetupColour& c = g_setup.palette[index];
    char line[64];
    std::snprintf(line, sizeof line, "PALETTE %d = %u %u %u", index, c.red, c.green, c.blue);
    return line;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A decimal number at p with the blanks and tabs behind it; false when none.
bool Number(const char*& p, long* out) {
    // strtol alone would also take a sign or leading blanks. Insisting on a digit here keeps the
    // results from being negative and leaves p unmoved on failure.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    *out = std::strtol(p, &end, 10);
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    return true;
}

// ---- Commands ----------------------------------------------------------------------------------

// The core's flags that SETUP switches, by the command's value.
struct CoreFlag {
    bool (*get)();
    void (*set)(bool);
    const char* shown;
};
const CoreFlag kCoreFlags[] = {
    {COM_HoldDirectory, COM_SetHoldDirectory, "hold directory: "},
    {COM_WarnStop, COM_SetWarnStop, "warning stop: "},
};

// The pattern of most commands here: the current setting is loaded first, so an argument that
// leaves it untouched keeps it; then the arguments are read to their end in either mode, and
// nothing is changed unless the command really executes.
int SetupCoreFlag(CommandValue value) {
    const CoreFlag& f = kCoreFlags[value];
    std::uint8_t on = f.get() ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    f.set(on != 0);
    SETUP_ShowOnOff(f.shown, on != 0);
    return 1;
}

// The device's prompt, names and label become the new name; the prefix command shows them, as its
// records point into the descriptor.
int SetupDevName(CommandValue) {
    constexpr int kNameMax = 7, kLabelWidth = 9;
    char name[kNameMax + 1] = {};
    CBF_ReadWordArg(kNameMax, nullptr, name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ModuleDescriptor* d = HOST_CurrentDevice();
    // An empty name, no current device or a device without selectHook ends the command quietly,
    // with the descriptor unchanged.
    if (!name[0] || !d || !d->selectHook) return 1;
    for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    const std::size_t n = std::strlen(name);
    std::snprintf(d->prompt, sizeof d->prompt, "%s::", name);
    std::snprintf(d->shortName, sizeof d->shortName, "%s", name);
    std::snprintf(d->name, sizeof d->name, "%s", name);
    // Centres the name in the nine-column label, an odd blank going to the right: a name of 4
    // letters gets 2 blanks before it and 3 behind. With at most 7 letters neither side can become
    // negative.
    const std::size_t left = (kLabelWidth - n) / 2;
    std::snprintf(d->label, sizeof d->label, "%*s%s%*s", static_cast<int>(left), "", name,
                  static_cast<int>(kLabelWidth - n - left), "");
    CBF_SelectModule();
    return 1;
}

// A value with a time unit is taken as the interval between updates, a plain number as the updates
// per second; both end up as milliseconds. Either way the resulting rate is shown.
int SetupUrate(CommandValue) {
    static const CommandEntry kPrompt[] = {
        {CMD_REMEMBER, nullptr, nullptr, " <rate>  ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    CBF_PushArgument(kPrompt);
    const std::uint32_t type = CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_TIME | CBF_ARG_EMPTY | CBF_ARG_OWNCONTEXT);
    CBF_SetArgumentRecord(kPrompt);
    // Stays -1 when no argument is given, and then the interval is left alone and only shown. 0
    // can't serve for that, as it stands for an unlimited rate.
    std::int64_t interval = -1;
    if (type & PAR_BIT_TIME) {
        interval = PAR_Result().value.t.time / kTimePerMs;
        if (interval < 0) CBF_RaiseValueTooSmall();
    } else if (!(type & PAR_BIT_EMPTY)) {
        const std::int64_t rate = PAR_Result().value.i;
        if (rate < 0) CBF_RaiseValueTooSmall();
        if (rate > 1000) CBF_RaiseValueTooLarge();
        // Whole milliseconds only: rate 3 becomes 333 ms and is shown as 3 again, but rate 300
        // becomes 3 ms and is shown as 333. The limit of 1000 keeps the quotient at 1 or more, as
        // 0 would mean unlimited.
        interval = rate == 0 ? 0 : 1000 / rate;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (interval >= 0) HOST_SetDisplayInterval(static_cast<std::uint32_t>(interval));
    const std::uint32_t ms = HOST_DisplayInterval();
    if (ms == 0) {
        WIN_ShowMessageText("update rate: unlimited");
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "update rate: %u. updates per second", 1000 / ms);
        WIN_ShowMessageText(text);
    }
    return 1;
}

int SetupBackup(CommandValue) {
    std::uint8_t on = g_setup.backups ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_setup.backups = on != 0;
    COM_SetBackupFiles(g_setup.backups);
    SETUP_ShowOnOff("backup files: ", g_setup.backups);
    return 1;
}

// Dialog buttons and labels keep the icons in front of their texts for the display.
int SetupIcons(CommandValue) {
    std::uint8_t on = WIN_FormIcons() ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_SetFormIcons(on != 0);
    SETUP_ShowOnOff("icons: ", on != 0);
    return 1;
}

// Both bounds are inclusive. Without an argument the result is 0 and is not checked against them,
// so 0 can lie outside the range; a caller for which that matters has to look at given.
std::int64_t ReadBounded(std::int64_t lower, std::int64_t upper, bool* given) {
    const std::uint32_t type = CBF_ReadOptionalNumber(nullptr, nullptr);
    *given = !(type & PAR_BIT_EMPTY);
    if (!*given) return 0;
    const std::int64_t v = PAR_Result().value.i;
    if (v < lower) CBF_RaiseValueTooSmall();
    if (v > upper) CBF_RaiseValueTooLarge();
    return v;
}

int SetupTabSize(CommandValue) {
    bool given = false;
    const std::int64_t size = ReadBounded(1, 20, &given);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without an argument the width stays, and the message below reports the current one.
    if (given) WIN_SetTabWidth(static_cast<int>(size));
    WIN_ShowMessageText(("tabsize: " + std::to_string(WIN_Output().tabWidth) + ".").c_str());
    return 1;
}

// QUITDO (value 0) and RESTARTDO (1): a script file to remember, or none.
int SetupScriptFile(CommandValue value) {
    char name[FILE_PATH_MAX] = {};
    constexpr std::uint32_t kScriptFiles = 5;   // the file kind of ".cmm"
    CBF_ReadFileArg(name, kScriptFiles | CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (value ? COM_SetRestartScript : COM_SetQuitScript)(name);
    return 1;
}

// The file kinds SETUP.EXTension names, by their number in the default-extension table.
int KindValue(CommandValue v) { return static_cast<int>(v); }
constexpr std::uint32_t K = CMD_KEYWORD;
// The numbers start at 1 because SetupExtension takes 0 as no keyword read. They are table indices
// handed on unchanged, so a row can move but its number can't; DO has the same number 5 that
// SetupScriptFile uses for script files.
const CommandEntry kFileKinds[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "OS", nullptr, "   OS    ", 1, KindValue, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 2, KindValue, nullptr},
    {K, "SLOG", nullptr, "  SLOG   ", 3, KindValue, nullptr},
    {K, "STO", nullptr, "   STO   ", 4, KindValue, nullptr},
    {K, "DO", nullptr, "   DO    ", 5, KindValue, nullptr},
    {K, "AL", nullptr, "   AL    ", 6, KindValue, nullptr},
    {K, "PRT", nullptr, "   PRT   ", 7, KindValue, nullptr},
    {K, "AP", nullptr, "   AP    ", 8, KindValue, nullptr},
    {K, "BAK", nullptr, "   BAK   ", CBF_KIND_BACKUP, KindValue, nullptr},
    {K, "ASM", nullptr, "   ASM   ", 10, KindValue, nullptr},
    {K, "PERF", nullptr, "  PERF   ", 11, KindValue, nullptr},
    {K, "BNK", nullptr, "   BNK   ", 12, KindValue, nullptr},
    {K, "PER", nullptr, "   PER   ", 13, KindValue, nullptr},
    {K, "TADATA", nullptr, " TADATA  ", 14, KindValue, nullptr},
    {K, "TAPROG", nullptr, " TAPROG  ", 15, KindValue, nullptr},
    {K, "PATPROG", nullptr, " PATPROG ", 16, KindValue, nullptr},
    {K, "PATCODE", nullptr, " PATCODE ", 17, KindValue, nullptr},
    {K, "COV", nullptr, "   COV   ", 18, KindValue, nullptr},
    {K, "MENU", nullptr, "  MENU   ", 19, KindValue, nullptr},
    {K, "DIALOG", nullptr, " DIALOG  ", 20, KindValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The default extension of a file kind: what a file name without one gets; BAK is the extension
// of backup files, and an empty one turns backups off.
int SetupExtension(CommandValue) {
    const int kind = CBF_ReadTableKeyword(kFileKinds);
    // The kind is required, unlike the extension behind it, which may be empty and is then passed
    // on as such.
    if (kind == 0) CBF_RaiseAtArgument("##cbf_morearg");
    char extension[CBF_EXTENSION_LENGTH + 1] = {};
    CBF_ReadWordArg(CBF_EXTENSION_LENGTH, nullptr, extension);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CBF_SetDefaultExtension(kind, extension);
    return 1;
}

int SetupRedraw(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_ForceRedraw();
    return 1;
}

// Kept for old scripts: they take no argument and change nothing.
int SetupNothing(CommandValue) {
    CBF_EndOfArguments();
    return CBF_ExecuteMode() ? 1 : 0;
}

// How loud the program is: the display plays the sounds up to this level.
int SoundLevelValue(CommandValue v) { return static_cast<int>(v); }
constexpr int kSoundKeywordBias = 1;   // a keyword's value: the level plus this, so that 0 is none
// Each value is one above the level it sets: ERROR carries 2 and sets level 1, ON carries 5 and
// sets level 4. Without the shift, OFF would look like a missing keyword.
const CommandEntry kSoundLevels[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0 + kSoundKeywordBias, SoundLevelValue, nullptr},
    {CMD_KEYWORD, "ERROR", nullptr, "  ERROR  ", 1 + kSoundKeywordBias, SoundLevelValue, nullptr},
    {CMD_KEYWORD, "ON", nullptr, "   ON    ", 4 + kSoundKeywordBias, SoundLevelValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SetupSound(CommandValue) {
    const int level = CBF_ReadTableKeyword(kSoundLevels);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without a keyword the level stays as it is.
    if (level > 0) WIN_Screen().soundLevel = level - kSoundKeywordBias;
    return 1;
}

// Times in the windows with an exponent instead of in the fixed form.
int SetupTimeForm(CommandValue) {
    std::uint8_t on = WIN_TimeExponentDisplay() ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_SetTimeExponentDisplay(on != 0);
    return 1;
}

// The configuration file's text through an edit buffer, rewritten with the palette.
void RewriteConfiguration() {
    const std::string& path = SETUP_ConfigFile();
    if (path.empty()) return;
    // Must be asked before the load below, after which the buffer would be found in any case. It
    // tells a buffer that was already open, which has to survive, from one loaded just for this
    // rewrite.
    const bool loaded = EDIT_FindBuffer(path.c_str()) != nullptr;
    EditBuffer* b = EDIT_FindOrLoadText(path.c_str());
    // Fetches what has been typed in the display's editor before the text is replaced; otherwise
    // the new text would be built from an older state of the buffer.
    EDIT_TakeTextFromGui(b);
    EDIT_SetBufferText(b, SETUP_WritePalette(b->text));
    EDIT_SaveBuffer(b);
    // Only a buffer that was loaded here and that nobody uses is dropped again.
    if (!loaded && b->users == 0) EDIT_DiscardBuffer(b);
}

// Three forms: without an index it opens the colour window, with an index alone it sets the entry
// to a colour as constructed, and with components behind the index it sets those.
int SetupColor(CommandValue) {
    bool given = false;
    const std::int64_t index = ReadBounded(0, SETUP_COLOURS - 1, &given);
    SetupColour colour;
    if (given) {
        CBF_SkipBlanks();
        if (*CBF_Cursor()) {
            bool any = false;
            unsigned* parts[] = {&colour.red, &colour.green, &colour.blue};
            // A component left out reads as 0, since the flag in any is not looked at: an index
            // followed by just 65535 gives full red with green and blue 0. The order of parts is
            // the order of the arguments.
            for (unsigned* part : parts) *part = static_cast<unsigned>(ReadBounded(0, 65535, &any));
            colour.isDefault = false;
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The file's palette first, so that entries set by others are kept.
    std::string text;
    if (!SETUP_ConfigFile().empty()) {
        // An open buffer goes before the file on disk, because it may hold changes that are not
        // saved yet.
        if (EditBuffer* b = EDIT_FindBuffer(SETUP_ConfigFile().c_str())) {
            EDIT_TakeTextFromGui(b);
            text = b->text;
        } else {
            EDIT_ReadSource(SETUP_ConfigFile().c_str(), false, false, &text);
        }
    }
    SETUP_ReadPalette(text);
    if (!given) {
        // Opened after the palette was read, so that the window starts from the configuration's
        // colours.
        SETUP_OpenColourWindow();
        return 1;
    }
    // Has to come after SETUP_ReadPalette, which drops the whole palette in memory and would take
    // the new colour with it.
    SETUP_SetColour(static_cast<int>(index), colour);
    return 1;
}

// The number before each handler is the value it is called with, and it tells commands sharing a
// handler apart: HOLDDIR 0 and WARNSTOP 1 index kCoreFlags, QUITDO 0 and RESTARTDO 1 choose the
// script to set. Reordering kCoreFlags means changing these numbers too. The row of zeros ends the
// table.
const CommandEntry kSetupTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "BAK", "BAKFILE", " BAKfile ", 0, SetupBackup, ":setup.bak"},
    {CMD_SUBCOMMAND, "URATE", nullptr, "  URATE  ", 0, SetupUrate, ":setup.urate"},
    {CMD_SUBCOMMAND, "COLOR", nullptr, "  COLOR  ", 0, SetupColor, ":setup.color"},
    {CMD_SUBCOMMAND, "TS", "TABSIZE", " TabSize ", 0, SetupTabSize, ":setup.ts"},
    {CMD_SUBCOMMAND, "QUITDO", nullptr, " QUITDO  ", 0, SetupScriptFile, ":setup.quitdo"},
    {CMD_SUBCOMMAND, "SOFTKEY", nullptr, " SOFTKEY ", 0, SETUP_Softkey, ":setup.softkey"},
    {CMD_SUBCOMMAND, "SOFTNAME", nullptr, "SOFTNAME ", 0, SETUP_SoftName, ":setup.softname"},
    {CMD_SUBCOMMAND, "SM", "SCRMODE", " ScrMode ", 0, SETUP_ScreenMode, ":setup.sm"},
    {CMD_SUBCOMMAND, "BM", "BARMODE", " BarMode ", 0, SETUP_BarMode, ":setup.bm"},
    {CMD_SUBCOMMAND, "DRV", "DRIVER", " DRiVer  ", 0, SETUP_Driver, ":setup.drv"},
    {CMD_SUBCOMMAND, "ASCIITEXT", nullptr, "ASCIITEXT", 0, SETUP_AsciiText, ":setup.asciitext"},
    {CMD_SUBCOMMAND, "HOLDDIR", nullptr, " HOLDDIR ", 0, SetupCoreFlag, ":setup.holddir"},
    {CMD_SUBCOMMAND, "WARNSTOP", nullptr, "WARNSTOP ", 1, SetupCoreFlag, ":setup.warnstop"},
    {CMD_SUBCOMMAND, "TRACKMODE", nullptr, "TRACKMODE", 0, SETUP_TrackMode, ":setup.trackmode"},
    {CMD_SUBCOMMAND, "DEVNAME", nullptr, " DEVNAME ", 0, SetupDevName, ":setup.devname"},
    {CMD_SUBCOMMAND, "ICONS", nullptr, "  ICONS  ", 0, SetupIcons, ":setup.icons"},
    {CMD_SUBCOMMAND, "EXT", "EXTENSION", "EXTension", 0, SetupExtension, ":setup.ext"},
    {CMD_SUBCOMMAND, "RD", "REDRAW", " ReDraw  ", 0, SetupRedraw, ":setup.rd"},
    {CMD_SUBCOMMAND, "SOUND", nullptr, "  SOUND  ", 0, SetupSound, ":setup.sound"},
    {CMD_SUBCOMMAND, "TIMEFORM", nullptr, "TIMEFORM ", 0, SetupTimeForm, ":setup.timeform"},
    {CMD_SUBCOMMAND, "RADIX", nullptr, "  RADIX  ", 0, PAR_RadixCommand, ":radix"},
    // Not offered (no label), still accepted.
    {CMD_SUBCOMMAND, "CC", "CCLEAR", nullptr, 0, SetupNothing, ":setup.cc"},
    {CMD_SUBCOMMAND, "MEM", "MEMORY", nullptr, 0, SetupNothing, ":setup.mem"},
    {CMD_SUBCOMMAND, "STAT", "STATISTIC", nullptr, 0, SetupNothing, ":setup.stat"},
    {CMD_SUBCOMMAND, "RS", "RESIZE", nullptr, 0, SETUP_ReSize, ":setup.rs"},
    {CMD_SUBCOMMAND, "RESTARTDO", nullptr, nullptr, 1, SetupScriptFile, ":setup.restartdo"},
    {CMD_SUBCOMMAND, "PULLDOWN", nullptr, nullptr, 0, SETUP_PullDown, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// The index is not checked and must lie in 0 to SETUP_COLOURS - 1. The reference shows the live
// entry, which the next palette read or colour change overwrites.
const SetupColour& SETUP_Colour(int index) { return g_setup.palette[index]; }

void SETUP_ShowOnOff(const char* what, bool on) {
    WIN_ShowMessageText((std::string(what) + (on ? "ON" : "OFF")).c_str());
}

// The entry is stored first, because both the rewritten file and the lines for the driver are
// built from g_setup. The index is not checked here; SetupColor and SETUP_ApplyColourAnswer bound
// it before they call.
void SETUP_SetColour(int index, const SetupColour& colour) {
    g_setup.palette[index] = colour;
    ++g_setup.generation;
    RewriteConfiguration();
    // The driver gets the whole palette again and not just the changed entry: a bare PALETTE line
    // first, then one line for each entry that is not default. An entry set back to default has no
    // line of its own.
    SendScreenLine("PALETTE");
    for (int i = 0; i < SETUP_COLOURS; ++i)
        if (!g_setup.palette[i].isDefault) SendScreenLine(PaletteLine(i));
    WIN_ForceRedraw();
}

// Takes 13 bytes: the index in byte 0, then red, green and blue as 32-bit numbers at offsets 1, 5
// and 9. An index beyond the palette is ignored without a message.
void SETUP_ApplyColourAnswer(const std::uint8_t* answer) {
    const int index = answer[0];
    if (index >= SETUP_COLOURS) return;
    SETUP_SetColour(index, SetupColour{false, HOST_GetU32(answer + 1), HOST_GetU32(answer + 5), HOST_GetU32(answer + 9)});
}

// Compare it for a difference, not for a number of changes: one SETUP.COLOR with an index raises
// it twice, once for reading the palette and once for setting the colour.
unsigned SETUP_PaletteGeneration() { return g_setup.generation; }

// Replaces the palette by what the text holds. Entries the text doesn't name fall back to default,
// so an empty text clears them all, and of two lines for one index the later wins.
void SETUP_ReadPalette(const std::string& text) {
    ++g_setup.generation;
    for (SetupColour& c : g_setup.palette) c = SetupColour{};
    bool inSection = false;
    for (const std::string& line : EDIT_SplitLines(text.c_str())) {
        if (StartsWith(line, "SCREEN=")) {
            inSection = true;
            continue;
        }
        // A section ends at an empty line, as the configuration reader reads it.
        if (line.find_first_not_of(" \t") == std::string::npos) inSection = false;
        if (!inSection || !StartsWith(line, "PALETTE ")) continue;
        // Skips the 8 characters of "PALETTE ". In "PALETTE 3 = 255 0 0" Number then takes 3 and
        // the blank, which leaves p on the equals sign.
        const char* p = line.c_str() + 8;
        long n = 0, r = 0, g = 0, b = 0;
        if (!Number(p, &n)) continue;
        if (*p != '=') continue;
        ++p;
        if (*p == ' ') ++p;
        // Each call moves p on to the next component. A line with fewer than three numbers is
        // skipped as a whole, and text behind the third is ignored.
        if (!Number(p, &r) || !Number(p, &g) || !Number(p, &b)) continue;
        if (n < 0 || n >= SETUP_COLOURS) continue;
        g_setup.palette[n] = SetupColour{false, static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b)};
    }
}

// Works in three stretches: everything up to and including the first SCREEN= line is copied, the
// section is filtered, and the remainder is held back in rest until the palette lines are in
// place. Each line comes out ended by a single newline.
std::string SETUP_WritePalette(const std::string& text) {
    const std::vector<std::string> lines = EDIT_SplitLines(text.c_str());
    std::string out;
    std::size_t i = 0;
    while (i < lines.size() && !StartsWith(lines[i], "SCREEN=")) out += lines[i++] + "\n";
    // Without a section one is appended, with an empty line before it to close whatever section
    // the text ends in. The loop below then has nothing left to read.
    if (i == lines.size()) out += "\nSCREEN=\n";
    else out += lines[i++] + "\n";
    // The section's own lines stay, its palette lines are written anew behind them.
    std::string rest;
    bool inSection = true;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Once cleared it stays cleared, so the closing empty line and all behind it go to rest.
        // The palette lines therefore land before that empty line; behind it SETUP_ReadPalette
        // would no longer see them.
        if (line.find_first_not_of(" \t") == std::string::npos) inSection = false;
        if (inSection) {
            if (!StartsWith(line, "PALETTE ")) out += line + "\n";
        } else {
            rest += line + "\n";
        }
    }
    // Default entries are not written. As the old palette lines were dropped above, this is how an
    // entry set back to default disappears from the file.
    for (int n = 0; n < SETUP_COLOURS; ++n)
        if (!g_setup.palette[n].isDefault) out += PaletteLine(n) + "\n";
    return out + rest;
}

// A null or empty path counts as set, too: it means no configuration file, and SETUP_ConfigFile
// won't fall back to the host's name.
void SETUP_SetConfigFile(const char* path) {
    g_setup.configFile = path ? path : "";
    g_setup.configFileSet = true;
}

// Until a path is set, the name is taken from the host anew on each call and cut at its first
// comma, so "a.cfg,b" gives "a.cfg". configFileSet stays false, which lets a later change of the
// host's name through.
const std::string& SETUP_ConfigFile() {
    if (!g_setup.configFileSet) {
        std::string name = HOST_ConfigName();
        const std::size_t comma = name.find(',');
        if (comma != std::string::npos) name.resize(comma);
        g_setup.configFile = name;
    }
    return g_setup.configFile;
}

const CommandEntry* SETUP_GroupTable() { return kSetupTable; }
int SETUP_Group(CommandValue subTable) { return CBF_DispatchGroup(subTable); }
// Resets just the state kept here. Settings handed on to other modules, such as tab width, icons
// or sound level, stay as they are.
void SETUP_Reset() { g_setup = SetupState{}; }
