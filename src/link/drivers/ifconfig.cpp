/*
 * Shows the interface's network settings in a form window and lets the user edit, save and watch
 * them. Opening reads the configuration into g_if; the switches and the typed IP and NAME commands
 * change only that copy and mark it changed, and the save button writes it back. The field
 * procedures are called by the window: a null buffer asks for a state, and a state of 1 means
 * pressed. Statistics are refreshed before a redraw or by their own button.
 */
#include "link/drivers/ifconfig.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/timing.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/interface_config.h"
#include "win/form_builder.h"

namespace {

constexpr std::uint32_t kRefreshMs = 1000;
constexpr std::uint16_t kAlways = 1, kWithDhcp = 2;   // field masks: the host name only with DHCP
constexpr int kPlain = 3;                              // a text shown, not edited
constexpr int kDisabled = 2;                           // a button's state that the display greys

// One state serves the window and the typed commands, so both edit the same unsaved copy.
struct IfconfigState {
    InterfaceConfig config;
    std::string linkType;
    bool changed = false;
    std::uint32_t lastRefresh = 0;
    bool refreshed = false;
};
IfconfigState g_if;
// At file scope because the window goes on using the fields after Form() has returned.
std::vector<FormField> g_form;

// The statistics rows: label, chart and counter.
struct StatisticRow {
    const char* label;
    const char* command;
    int counter;
};
constexpr StatisticRow kStatistics[] = {
    {"recv packets", "PROFILE.RECV", 4}, {"send packets", "PROFILE.SEND", 3}, {"kbytes", "PROFILE.KBYTE", 6},
    {"collisions", "PROFILE.COL", 5},     {"retries", "PROFILE.RETRY", 1},   {"resyncs", "PROFILE.RESYNC", 0},
    {"errors", "PROFILE.ERROR", 2},
};

std::uint32_t StatisticValue(int counter) {
    // Counter 6 counts bytes and is shown in whole kilobytes, rounded down: 5000 shows as 4.
    const std::uint32_t v = LINK_InterfaceStatistic(counter);
    return counter == 6 ? v / 1024 : v;
}

// Read-only texts by the field's parameter.
enum : int { kPhy, kHostIp, kHostPhy, kLinkType, kStatistic0 };

std::string ShownText(int which) {
    const InterfaceConfig& c = g_if.config;
    switch (which) {
    case kPhy: return IFCONFIG_FormatPhy(c.phy);
    case kHostIp: return IFCONFIG_FormatIp(c.hostIp);
    case kHostPhy: return IFCONFIG_FormatPhy(c.hostPhy);
    case kLinkType: return g_if.linkType;
    // Values from kStatistic0 on are rows of kStatistics: 6 is row 2, the kbytes, which reads
    // counter 6. New fixed texts must go before kStatistic0 in the enum and get a case here.
    default: {
        char t[16];
        std::snprintf(t, sizeof t, "%u.", StatisticValue(kStatistics[which - kStatistic0].counter));
        return t;
    }
    }
}

// A press does nothing. The plain state is set after WIN_FormFieldText, which is handed the same
// state byte, so that it is the value that stays.
int PlainText(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state == 1) return 0;
    WIN_FormFieldText(buffer, state, ShownText(f->parameter));
    *state = kPlain;
    return static_cast<int>(std::strlen(buffer));
}

int IpText(const FormField*, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, IFCONFIG_FormatIp(g_if.config.ip));
}

int NameText(const FormField*, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, g_if.config.name);
}

// The switches by the field's parameter: pressed they toggle (not when not available), and DHCP
// on turns RARP and BOOTP off.
std::uint8_t* SwitchByte(int which) {
    InterfaceConfig& c = g_if.config;
    // The order must match the switch labels in Form() and kDhcpSwitch, since the field's
    // parameter is the index; it is not range checked.
    std::uint8_t* bytes[] = {&c.rarp, &c.bootp, &c.dhcp, &c.fullDuplex};
    return bytes[which];
}
constexpr int kDhcpSwitch = 2;

int Switch(const FormField* f, char* buffer, std::uint8_t* state) {
    std::uint8_t& value = *SwitchByte(f->parameter);
    if (!buffer) return value;
    if (*state != 1 || value == IFCONFIG_NOT_AVAILABLE) return 0;
    // The byte is 0 or 1 here, because the not available mark was turned away above.
    value ^= 1;
    // With RARP on and BOOTP not available, switching DHCP on clears RARP and leaves BOOTP's mark
    // alone; clearing that too would make the switch usable.
    if (f->parameter == kDhcpSwitch && value) {
        for (std::uint8_t* other : {&g_if.config.rarp, &g_if.config.bootp})
            if (*other != IFCONFIG_NOT_AVAILABLE) *other = 0;
    }
    g_if.changed = true;
    return 0;
}

// Disabled, and doing nothing, while nothing changed.
int Save(const FormField*, char* buffer, std::uint8_t* state) {
    // The button is greyed by this answer; the test below still guards a press that arrives while
    // nothing is changed.
    if (!buffer) return g_if.changed ? 0 : kDisabled;
    if (*state != 1 || !g_if.changed) return 0;
    HOST_ShowBusy();
    g_if.changed = false;
    LINK_WriteInterfaceConfig(g_if.config);
    return 0;
}

// The button and the redraw check share this, so a manual refresh also restarts the one second
// interval.
void ReadStatistics() {
    LINK_ReadInterfaceStatistics();
    g_if.lastRefresh = HOST_GetTickCount();
    g_if.refreshed = true;
}

// Before each redraw: the statistics, at most once a second.
void Check() {
    // The refreshed flag forces a read at the first redraw after opening; lastRefresh alone could
    // not tell a fresh start from a recent read.
    if (!g_if.refreshed || HOST_GetTickCount() - g_if.lastRefresh >= kRefreshMs) ReadStatistics();
}

// Compared with 1 rather than tested for nonzero, since the byte can also hold the not available
// mark.
int Mask() { return kAlways | (g_if.config.dhcp == 1 ? kWithDhcp : 0); }

int StatisticsButton(const FormField*, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) ReadStatistics();
    return 0;
}

FormField* Form() {
    // The fields are rebuilt at each opening; without the clear, a second opening would append to
    // the first one's.
    g_form.clear();
    FormBuilder b{g_form};
    // A label's leading tab keeps its blanks: the display shows the whole text.
    b.Label(0, 0, "\tip address", kAlways);
    // The blank at the end of the command parts it from the typed text, which SetIp takes as the
    // rest of the line.
    b.Text(18, 0, 36, "IFCONFIG.IP ", IpText, 0, kAlways);
    const char* const shown[] = {"\tphy address", "\thost ip address", "\thost phy address"};
    for (int i = 0; i < 3; ++i) {
        b.Label(0, 1 + i, shown[i], kAlways);
        // Relies on kPhy, kHostIp and kHostPhy following each other in the order of the labels
        // above.
        b.Text(18, 1 + i, 36, "", PlainText, kPhy + i, kAlways);
    }
    const char* const switches[] = {"RARP enable", "BOOTP enable", "DHCP", "full duplex"};
    for (int i = 0; i < 4; ++i) {
        b.Check(0, 5 + i, switches[i], "", nullptr, kAlways);
        // The procedure is set on the field just added, so no other field may be added in between.
        g_form.back().procedure = Switch;
        g_form.back().parameter = i;
    }
    b.Label(0, 9, "\tDHCP host name", kWithDhcp);
    b.Text(18, 9, 36, "IFCONFIG.NAME ", NameText, 0, kWithDhcp);
    b.Button(0, 10, "Save Configuration", "");
    g_form.back().procedure = Save;
    b.Label(0, 12, "configuration:", kAlways);
    b.Text(18, 12, 36, "", PlainText, kLinkType, kAlways);
    for (int i = 0; i < static_cast<int>(std::size(kStatistics)); ++i) {
        b.Button(0, 14 + i, kStatistics[i].label, kStatistics[i].command);
        b.Text(18, 14 + i, 36, "", PlainText, kStatistic0 + i, kAlways);
    }
    b.Button(0, 22, "test", "IFTEST");
    b.Button(10, 22, "statistics", "");
    g_form.back().procedure = StatisticsButton;
    return b.Done();
}

int Open(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // Reading afresh discards edits that were not saved. The link type is worked out from this
    // configuration and has to follow it.
    g_if.config = LINK_ReadInterfaceConfig();
    g_if.linkType = LINK_InterfaceLinkType(g_if.config);
    g_if.changed = false;
    g_if.refreshed = false;
    WIN_OpenFormWindow(Form(), "IFCONFIG", Mask, Check);
    return 1;
}

// What the field's line holds after the command: the rest of the line.
std::string RestOfLine() {
    std::string text = CBF_Cursor();
    // The cursor is moved even when the command is not executed, so the typed text counts as used
    // up in both cases.
    CBF_CursorToEnd();
    return text;
}

int SetIp(CommandValue) {
    const std::string text = RestOfLine();
    if (!CBF_ExecuteMode()) return 1;
    if (!IFCONFIG_ParseIp(text.c_str(), g_if.config.ip)) CBF_RaiseError("!!invalid IP address");
    g_if.changed = true;
    return 1;
}

int SetName(CommandValue) {
    const std::string text = RestOfLine();
    if (!CBF_ExecuteMode()) return 1;
    // Cleared first so that a shorter name keeps no tail of the old one: "lab" over "printer"
    // would otherwise leave "labnter". Longer input is cut to IFCONFIG_NAME bytes.
    std::memset(g_if.config.name, 0, sizeof g_if.config.name);
    std::memcpy(g_if.config.name, text.data(), std::min<std::size_t>(text.size(), IFCONFIG_NAME));
    g_if.changed = true;
    return 1;
}

constexpr std::uint32_t C = CMD_SUBCOMMAND;
const CommandEntry kGroup[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "STATE", "  state  ", 0, Open, ":ifconfig"},
    // The form's text fields: the address and the DHCP host name typed into them.
    {C, "IP", nullptr, "   IP    ", 0, SetIp, ":ifconfig"},
    {C, "NAME", nullptr, "  NAME   ", 0, SetName, ":ifconfig"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* LINK_IfconfigGroup() { return kGroup; }

// Drops the edited copy and its flags but leaves g_form, which the next opening rebuilds.
void LINK_ResetIfconfigForTests() { g_if = IfconfigState{}; }
