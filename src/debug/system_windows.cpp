/*
 * Builds the forms behind three SYStem windows and the comma-separated CPU list that two of them
 * offer in a pull-down. Each open function refills its own field vector in g_w and hands it to
 * WIN_OpenFormWindow, together with a mask and CopySystemState as the check routine. Radio and
 * check fields point straight at bytes of the live settings, while text fields carry a Shown value
 * that TextField turns into text through ShownText. Both mode boxes share g_w.mode, which
 * CopySystemState refreshes from the emulator state. The two CPU-dependent windows run
 * EMU_SetupCpu first if their mask is still negative.
 */
#include "debug/system_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cmd.h"
#include "core/numformat.h"
#include "win/form_builder.h"
#include "debug/system.h"
#include "debug/voth.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "win/form.h"
#include "win/window.h"

namespace {

// Multi-device chain kinds: the MultiCore numbers are shown only there.
constexpr std::uint32_t kChainKinds = SK_CONTROLLER | 0x40000 | 0x80000;

// What a text field shows.
enum Shown : std::int32_t {
    // These values travel as the parameter of a FormField, so a new one also needs a case in
    // ShownText; without it the field shows an empty text.
    kCpuName, kJtagClock, kBrkVector, kKeyCode, kPort, kTimeReq, kIrPre, kIrPost, kDrPre, kDrPost, kTapState,
    kTckLevel,
};

// Keeps what the forms refer to beyond the builder functions: the fields hold the address of mode,
// and the choice lists are passed on as bare character pointers. Each form has its own vector, so
// rebuilding one leaves the fields of the others alone.
struct WindowsState {
    std::uint8_t mode = 0;   // the system state as the Mode fields show it
    std::string cpuChoices, vothCpuChoices;
    std::vector<FormField> system, voth, multiCore;
};
WindowsState g_w;

// The trailing point belongs to the shown number: the default keyCode 0xFFFFFFFF appears as
// "4294967295.".
std::string Decimal(std::uint32_t v) { return std::to_string(v) + "."; }

std::string ShownText(std::int32_t what) {
    const SystemSettings& s = EMU_Settings();
    char text[64] = {};
    switch (what) {
        // The name must fit the 64 bytes of text with its terminator; the buffer starts zeroed.
        case kCpuName: EMU_CopyCpuName(text); return text;
        case kJtagClock: {
            static const char* const kExt[] = {"EXT", "EXT/2", "EXT/4", "EXT/8", "EXT/16", "EXT/32", "EXT/64"};
            // Sources 1 to 7 index the table one lower, so 3 shows "EXT/4". Source 0, or a value
            // above 7, falls through to the frequency.
            if (s.clockSource >= 1 && s.clockSource <= 7) return kExt[s.clockSource - 1];
            // The formatter's return value is taken as the text length, so the string is cut by
            // count and not by a terminator.
            return std::string(text, static_cast<std::size_t>(WIN_FormatFrequency(text, s.jtagClock)));
        }
        case kBrkVector: return Decimal(s.brkVector);
        case kKeyCode: return Decimal(s.keyCode);
        case kPort: return s.portText;
        case kTimeReq:
            return std::string(text, static_cast<std::size_t>(
                                         WIN_FormatTimeTrimmed(text, static_cast<std::int64_t>(EMU_Voth().timeReq))));
        case kIrPre: return Decimal(s.irPre);
        case kIrPost: return Decimal(s.irPost);
        case kDrPre: return Decimal(s.drPre);
        case kDrPost: return Decimal(s.drPost);
        case kTapState: {
            // The order is the numbering of tapState: the default 7 shows "Select-DR-Scan". A
            // value of 16 or more has no name and is shown as a number, such as "16.".
            static const char* const kStates[] = {
                "Exit2-DR", "Exit1-DR", "Shift-DR", "Pause-DR", "Select-IR-Scan", "Update-DR", "Capture-DR",
                "Select-DR-Scan", "Exit2-IR", "Exit1-IR", "Shift-IR", "Pause-IR", "Run-Test/Idle", "Update-IR",
                "Capture-IR", "Test-Logic Reset"};
            return s.tapState < 16 ? kStates[s.tapState] : Decimal(s.tapState);
        }
        case kTckLevel: return Decimal(s.tckLevel);
        default: return "";
    }
}

int TextField(const FormField* f, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, ShownText(f->parameter));
}

// A text field of the SYStem windows: its setting's text.
struct Builder : FormBuilder {
    // Hides the base class's Text, hence the qualified call inside. It fixes TextField as the text
    // source and passes the Shown value as the field's parameter.
    void Text(int column, int line, int right, const char* command, Shown shown, std::uint16_t mask = FORM_ALWAYS,
              std::intptr_t kind = 16, const char* choices = "") {
        FormBuilder::Text(column, line, right, command, TextField, shown, mask, kind, choices);
    }
};

// Yields the address of a byte inside the object EMU_Settings returns by reference, so a field
// sees later changes without the form being rebuilt. The parameter type admits only uint8_t
// members, since the void pointer no longer tells the size.
void* Setting(std::uint8_t SystemSettings::*field) { return &(EMU_Settings().*field); }

// The MemAccess box of either variant: its "while running" choice, Denied, and the CPU access.
void Access(Builder& b, int column, const char* running, const char* runningCommand) {
    // Both variants store their "while running" choice as memAccess 2; only the label and the
    // command differ. The last argument of each radio is the value it stands for, so it must agree
    // with the coding in SystemSettings.
    b.Frame(column, 3, column + 23, 8, " MemAccess");
    b.Radio(column + 1, 4, running, runningCommand, Setting(&SystemSettings::memAccess), 2);
    b.Radio(column + 10, 4, "D", "SYS.MA D", Setting(&SystemSettings::memAccess), 3);
    b.Label(column + 1, 5, "CpuAccess");
    b.Radio(column + 1, 6, "E", "SYS.CA E", Setting(&SystemSettings::cpuAccess), 1);
    b.Radio(column + 7, 6, "D", "SYS.CA D", Setting(&SystemSettings::cpuAccess), 0);
    b.Radio(column + 13, 6, "N", "SYS.CA N", Setting(&SystemSettings::cpuAccess), 2);
}

FormField* SystemForm() {
    g_w.system.clear();
    g_w.cpuChoices = EMU_BuildCpuChoiceList(EMU_CpuTable() + 1);
    Builder b{{g_w.system}};
    b.Frame(0, 0, 15, 8, "   Mode");
    b.Radio(1, 1, "DOWN", "SYS.M DOWN", &g_w.mode, 0);
    b.Radio(1, 2, "ND", "SYS.M ND", &g_w.mode, 10);
    b.Radio(1, 3, "GO", "SYS.M GO", &g_w.mode, 2);
    b.Radio(1, 4, "ATTACH", "SYS.M ATTACH", &g_w.mode, 4);
    b.Radio(1, 5, "SB", "SYS.M SB", &g_w.mode, 1);
    // Has no command: state 12 can be displayed here, but the row names nothing to send.
    b.Radio(1, 6, "Up (StandBy)", nullptr, &g_w.mode, 12);
    b.Radio(1, 7, "UP", "SYS.M UP", &g_w.mode, 11);
    b.Frame(17, 0, 40, 2, "    CPU");
    b.Text(18, 1, 39, "SYS.CPU ", kCpuName, FORM_ALWAYS, FORM_PULL_DOWN, g_w.cpuChoices.c_str());
    Access(b, 17, "CPU", "SYS.MA CPU");
    b.Frame(42, 0, 62, 2, " JtagClock", 0x8);
    b.Text(43, 1, 61, "SYS.JC ", kJtagClock, 0x8);
    b.Frame(42, 3, 62, 10, "  Option");
    b.Check(43, 4, "IMASKASM", "SYS.O IMASKASM", Setting(&SystemSettings::imaskAsm));
    b.Check(43, 5, "IMASKHLL", "SYS.O IMASKHLL", Setting(&SystemSettings::imaskHll));
    b.Check(43, 6, "A", "SYS.O A", Setting(&SystemSettings::advanced));
    b.Check(43, 7, "EXR", "SYS.O EXR", Setting(&SystemSettings::exr));
    b.Label(43, 8, "BrkVector", 0x10);
    b.Text(53, 8, 61, "SYS.O BV ", kBrkVector, 0x10);
    b.Label(43, 9, " KEYCODE ", 0x8);
    b.Text(53, 9, 61, "SYS.O KEYCODE ", kKeyCode, 0x8);
    // Decided once, while the form is built, unlike the masks; a different system kind shows its
    // PORT box only after the form is built again.
    if (LINK_SystemKind() & (SK_MONITOR | 0x62000)) {
        b.Frame(0, 11, 62, 13, "        PORT", 0x10);
        b.Text(1, 12, 61, "SYS.PORT ", kPort, 0x10);
    }
    return b.Done();
}

FormField* VothForm() {
    g_w.voth.clear();
    g_w.vothCpuChoices = EMU_BuildCpuChoiceList(EMU_VothCpuTable());
    VothSettings& v = EMU_Voth();
    Builder b{{g_w.voth}};
    b.OffOnReset(0, 12, "  system", "SYS.D", "SYS.U", "SYS.RES", &v.upFlag, "  Down   ", "   Up    ");
    b.Frame(14, 0, 24, 6, "   Mode");
    b.Radio(15, 1, "RES", "SYS.M RES", &g_w.mode, 0);
    b.Radio(15, 2, "AI", "SYS.M AI", &g_w.mode, 6);
    b.Radio(15, 3, "AE", "SYS.M AE", &g_w.mode, 7);
    b.Radio(15, 4, "EI", "SYS.M EI", &g_w.mode, 8);
    b.Radio(15, 5, "EE", "SYS.M EE", &g_w.mode, 9);
    b.Frame(26, 0, 48, 2, "    CPU");
    b.Text(27, 1, 47, "SYS.CPU ", kCpuName, FORM_ALWAYS, FORM_PULL_DOWN, g_w.vothCpuChoices.c_str());
    Access(b, 26, "R", "SYS.MA R");
    b.Label(27, 7, " TimeReq ");
    b.Text(37, 7, 47, "SYS.TR ", kTimeReq);
    b.Frame(50, 0, 62, 10, "  Option");
    b.Check(51, 1, "V33", "SYS.O V33", &v.optV33);
    b.Check(51, 2, "EAE", "SYS.O EAE", &v.optEae, 0x4);
    b.Check(51, 3, "RAME", "SYS.O RAME", &v.optRame);
    b.Check(51, 4, "NEWMAP", "SYS.O NEWMAP", &v.optNewMap, 0x10);
    b.Check(51, 5, "SUBCLK", "SYS.O SUBCLK", &v.optSubClk, 0x8);
    b.Check(51, 6, "RW", "SYS.O ROMWRITE", &v.optRomWrite);
    b.Check(51, 7, "LRAM", "SYS.O LRAM", &v.optLargeRam);
    b.Check(51, 8, "IMASKASM", "SYS.O IMASKASM", Setting(&SystemSettings::imaskAsm));
    b.Check(51, 9, "IMASKHLL", "SYS.O IMASKHLL", Setting(&SystemSettings::imaskHll));
    b.Frame(64, 0, 74, 10, "  Option");
    static const char* const kTpu[] = {"TPU0", "TPU1", "TPU2", "TPU3", "TPU4", "TPU5"};
    static const char* const kTpuCommands[] = {"SYS.O TPU0", "SYS.O TPU1", "SYS.O TPU2",
                                               "SYS.O TPU3", "SYS.O TPU4", "SYS.O TPU5"};
    for (int i = 0; i < 6; ++i) b.Check(65, 1 + i, kTpu[i], kTpuCommands[i], &v.optTpu[i]);
    static const char* const kT8[] = {"T8_0", "T8_1", "T8_2", "T8_3"};
    static const char* const kT8Commands[] = {"SYS.O T8_0", "SYS.O T8_1", "SYS.O T8_2", "SYS.O T8_3"};
    // T8_2 and T8_3 carry mask 0x8, the first two are unconditional.
    for (int i = 0; i < 4; ++i) b.Check(70, 1 + i, kT8[i], kT8Commands[i], &v.optT8[i], i >= 2 ? 0x8 : FORM_ALWAYS);
    // This box and the next one occupy the same lines under different mask bits, and both select
    // operatingMode. The array position is the stored value, so reordering the names changes their
    // meaning: 2 is EXP16M8 here but EXP16M16 in the second box.
    b.Frame(0, 11, 74, 13, "    CPU", 0x10);
    static const char* const kH300[] = {"EXP1M8", "EXP1M16", "EXP16M8", "EXP16M16",
                                        "ROM1M8", "ROM16M8", "SINGLE64K", "SINGLE1M"};
    static const char* const kH300Commands[] = {"SYS.CPU EXP1M8", "SYS.CPU EXP1M16", "SYS.CPU EXP16M8",
                                                "SYS.CPU EXP16M16", "SYS.CPU ROM1M8", "SYS.CPU ROM16M8",
                                                "SYS.CPU SINGLE64K", "SYS.CPU SINGLE1M"};
    for (int i = 0; i < 8; ++i) b.Radio(1 + 9 * i, 12, kH300[i], kH300Commands[i], &v.operatingMode, i, 0x10);
    b.Frame(0, 11, 74, 13, "    CPU", 0x4 | 0x8);
    static const char* const kH8s[] = {"EXP64K8", "EXP16M8", "EXP16M16", "ROM64K8", "ROM16M8", "SINGLE64K", "SINGLE16M"};
    static const char* const kH8sCommands[] = {"SYS.CPU EXP64K8", "SYS.CPU EXP16M8", "SYS.CPU EXP16M16",
                                               "SYS.CPU ROM64K8", "SYS.CPU ROM16M8", "SYS.CPU SINGLE64K",
                                               "SYS.CPU SINGLE16M"};
    for (int i = 0; i < 7; ++i) b.Radio(1 + 10 * i, 12, kH8s[i], kH8sCommands[i], &v.operatingMode, i, 0x4 | 0x8);
    return b.Done();
}

FormField* MultiCoreForm() {
    g_w.multiCore.clear();
    Builder b{{g_w.multiCore}};
    // Read at build time. For other kinds the two device boxes are still drawn, but stay empty.
    const bool numbers = (LINK_SystemKind() & kChainKinds) != 0;
    // The devices before and after the core in the chain, each a box of its bit counts.
    auto devices = [&](int column, int width, const char* ir, const char* irCommand, Shown irBits, const char* dr,
                       const char* drCommand, Shown drBits) {
        b.Frame(column, 0, column + width, 3, "");
        if (!numbers) return;
        b.Label(column + 1, 1, ir);
        b.Text(column + 9, 1, column + width - 1, irCommand, irBits);
        b.Label(column + 1, 2, dr);
        b.Text(column + 9, 2, column + width - 1, drCommand, drBits);
    };
    b.Label(0, 1, "TDI");
    devices(5, 17, "IRPRE", "SYS.MC IRPRE ", kIrPre, "DRPRE", "SYS.MC DRPRE ", kDrPre);
    b.Label(24, 1, "core");
    devices(30, 18, "IRPOST", "SYS.MC IRPOST ", kIrPost, "DRPOST", "SYS.MC DRPOST ", kDrPost);
    b.Label(50, 1, "TDO");
    b.Check(0, 5, "TriState", "SYS.MC TS ", Setting(&SystemSettings::triState));
    b.Check(12, 5, "Slave", "SYS.MC S ", Setting(&SystemSettings::slave));
    b.Label(0, 7, "TAPState");
    b.Text(10, 7, 30, "SYS.MC TAPS ", kTapState);
    b.Label(32, 7, "TCKLevel");
    b.Text(42, 7, 48, "SYS.MC TCKL ", kTckLevel);
    return b.Done();
}

// Every check copies the system state into the Mode fields, so that they follow changes made
// elsewhere.
void CopySystemState() {
    // The state numbers are the radio values themselves: 11 marks UP in the one form, 7 marks AE
    // in the other, and 0 marks DOWN or RES. Any nonzero state counts as up for the VOTH switch.
    const int state = EMU_State().systemState;
    g_w.mode = static_cast<std::uint8_t>(state);
    if (LINK_SystemKind() & SK_VOTH) EMU_Voth().upFlag = state != 0;
}

}  // namespace

// Joins the first word of each usable entry with commas. The table ends at an entry whose flags
// are 0; a null table gives an empty list.
std::string EMU_BuildCpuChoiceList(const CommandEntry* e) {
    std::string list;
    for (; e && e->flags; ++e) {
        if (e->flags & CMD_DISABLED) continue;
        // A non-empty alias wins over the keyword. Leading blanks are skipped and the name ends at
        // the first blank or control character, so "  ABC 12" contributes "ABC". The unsigned
        // comparison keeps bytes above 0x7F inside the name.
        const char* name = e->alias && *e->alias ? e->alias : e->keyword;
        if (!name) continue;
        while (*name == ' ') ++name;
        std::size_t n = 0;
        while (static_cast<unsigned char>(name[n]) > ' ') ++n;
        if (!n) continue;
        list.append(name, n);
        list += ',';
    }
    // Each name was added with a comma behind it, so the last one goes; an empty list has none to
    // remove.
    if (!list.empty()) list.pop_back();
    return list;
}

// The field masks come from the CPU set-up, which has not run while they are -1.
WindowRecord* EMU_SystemWindow() {
    if (EMU_Settings().formMask < 0) EMU_SetupCpu();
    // The mask is passed as a function, so each call reads the current formMask and not the value
    // at opening.
    return WIN_OpenFormWindow(SystemForm(), "SYStem", [] { return EMU_Settings().formMask; }, CopySystemState);
}
WindowRecord* EMU_VothSystemWindow() {
    // At -1 every mask bit is set, which would select both overlapping CPU boxes of VothForm at
    // once.
    if (EMU_Voth().windowMask < 0) EMU_SetupCpu();
    return WIN_OpenFormWindow(VothForm(), "SYStem", [] { return EMU_Voth().windowMask; }, CopySystemState);
}
// None of this form's fields has a mask of its own, so the constant -1 serves and no CPU set-up is
// needed first.
WindowRecord* EMU_MultiCoreWindow() { return WIN_OpenFormWindow(MultiCoreForm(), "SYStem.MultiCore", -1, CopySystemState); }
