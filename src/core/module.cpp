#include "core/services.h"
#include "core/module.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/general.h"
#include "core/cmdend.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/timing.h"


namespace {

constexpr int kMaxDevices = 16;

struct ModuleState {
    // The general device, then the devices the composition root registered, then null.
    std::vector<ModuleDescriptor*> builtin;
    std::vector<ModuleDescriptor> pristine;   // built-in descriptors before numbering
    ModuleDescriptor* const* table = nullptr;
    ModuleDescriptor* current = nullptr;
    ModuleDescriptor* commandLine = nullptr;
    CommandEntry devices[2 + kMaxDevices + 1] = {};
    int levelCounters[3] = {};
    ModuleBusRelease busRelease = nullptr;
    std::uint32_t busValue = 1;   // the idle owner's
    char busLabel[10] = " KORVEL  ";
};
ModuleState g_mod;

void FillGeneralRecords();

ModuleDescriptor* const* Table() {
    if (!g_mod.table) {
        if (g_mod.builtin.empty()) {
            g_mod.builtin = {GEN_GeneralDescriptor(), nullptr};
            g_mod.pristine = {*g_mod.builtin[0]};
        }
        g_mod.table = g_mod.builtin.data();
        FillGeneralRecords();
    }
    return g_mod.table;
}

void FillGeneralRecords() {
    ModuleDescriptor* gen = Table()[0];
    CommandHandler hook = gen ? gen->selectHook : nullptr;
    CommandValue value = reinterpret_cast<CommandValue>(gen);
    g_mod.devices[0] = CommandEntry{CMD_DEVICE, "", nullptr, "", value, hook, ":"};
    g_mod.devices[1] = CommandEntry{CMD_DEVICE, "", nullptr, "   ::    ", value, hook, ":"};
    for (int i = 2; i < 2 + kMaxDevices + 1; ++i) g_mod.devices[i] = CommandEntry{};
}

void AppendDigit(char* text, std::size_t size, char digit) {
    std::size_t n = std::strlen(text);
    if (n + 1 < size) {
        text[n] = digit;
        text[n + 1] = 0;
    }
}

void Renumber(ModuleDescriptor* d, char digit) {
    if (char* colon = std::strchr(d->prompt, ':')) {
        std::size_t at = static_cast<std::size_t>(colon - d->prompt);
        if (at + 4 <= sizeof d->prompt) std::snprintf(colon, sizeof d->prompt - at, "%c::", digit);
    }
    AppendDigit(d->shortName, sizeof d->shortName, digit);
    AppendDigit(d->name, sizeof d->name, digit);
    for (int i = 5; d->label[i]; ++i) {
        if (d->label[i] == ' ') {
            d->label[i] = digit;
            break;
        }
    }
}

}  // namespace

ModuleDescriptor* const* HOST_DeviceTable() { return Table(); }

void HOST_SetDeviceTable(ModuleDescriptor* const* table) {
    g_mod.table = table;
    Table();
    g_mod.current = g_mod.commandLine = Table()[0];
    FillGeneralRecords();
}

ModuleDescriptor* HOST_GeneralDevice() { return Table()[0]; }

ModuleDescriptor* HOST_CurrentDevice() {
    if (!g_mod.current) g_mod.current = Table()[0];
    return g_mod.current;
}
void HOST_SetCurrentDevice(ModuleDescriptor* device) { g_mod.current = device; }
ModuleDescriptor* HOST_CommandLineDevice() {
    if (!g_mod.commandLine) g_mod.commandLine = Table()[0];
    return g_mod.commandLine;
}
void HOST_SetCommandLineDevice(ModuleDescriptor* device) { g_mod.commandLine = device; }

const CommandEntry* HOST_DevicesTable() { return g_mod.devices; }

void HOST_NumberDevices() {
    ModuleDescriptor* const* t = Table();
    FillGeneralRecords();
    char counter = '1';
    int slot = 2;
    for (int i = 1; t[i]; ++i) {
        ModuleDescriptor* d = t[i];
        if (!d->selectHook) continue;
        bool dup = false;
        for (int j = 1; j < i && !dup; ++j)
            dup = t[j]->selectHook && std::strcmp(t[j]->shortName, d->shortName) == 0;
        if (dup && counter < '9') Renumber(d, ++counter);
        if (slot < 2 + kMaxDevices)
            g_mod.devices[slot++] = CommandEntry{CMD_DEVICE, d->shortName, d->name, d->label,
                                                 reinterpret_cast<CommandValue>(d), d->selectHook,
                                                 d->helpPrefix};
    }
}

int* HOST_CommandLevelCounter(int index) { return &g_mod.levelCounters[(index >= 0 && index < 3) ? index : 0]; }

void HOST_BroadcastCommandDone(int completed) {
    for (int& c : g_mod.levelCounters)
        if (c > 0) --c;
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if ((*d)->afterCommand) (*d)->afterCommand(completed);
}

void HOST_BroadcastCleanup() {
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if ((*d)->cleanup) (*d)->cleanup();
}

void HOST_BroadcastStartupDone() {
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if ((*d)->startupDone) (*d)->startupDone();
    HOST_SetCurrentDevice(HOST_DefaultDevice());
    CBF_UseModuleFunctions();
}

void HOST_BroadcastExit() {
    // A device whose exit fails (a target it cannot take down) has shown its error; the other
    // devices still close what they hold and the program still ends, so that QUIT always quits.
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if (void (*hook)() = (*d)->exitHook) CBF_RunCatching([hook] { hook(); });
}

void HOST_BroadcastEvent(int code) {
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if ((*d)->eventHook) (*d)->eventHook(code);
}

int HOST_OfferEvent(int code) {
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if ((*d)->eventHook && (*d)->eventHook(code)) return 1;
    return 0;
}

int HOST_CollectBanners(const char** out) {
    int n = 0;
    for (ModuleDescriptor* const* d = Table(); *d; ++d)
        if ((*d)->banner && (*d)->banner[0]) out[n++] = (*d)->banner;
    return n;
}

ModuleDescriptor* HOST_DefaultDevice() {
    ModuleDescriptor* const* t = Table();
    auto first = [&](auto pred) -> ModuleDescriptor* {
        for (int i = 0; t[i]; ++i)
            if (pred(t[i]->shortName)) return t[i];
        return nullptr;
    };
    if (auto* d = first([](const char* n) { return n[0] == 'E' && !(n[1] == 'S'); })) return d;
    if (auto* d = first([](const char* n) { return n[0] == 'B'; })) return d;
    if (auto* d = first([](const char* n) { return n[0] == 'E'; })) return d;
    if (auto* d = first([](const char* n) { return n[0] == 'Z'; })) return d;
    return t[0];
}

int HOST_SelectByPrefixValue(CommandValue value) {
    return CBF_RunModuleCommand(reinterpret_cast<ModuleDescriptor*>(value));
}

void HOST_ClaimModuleBus(ModuleBusRelease release, std::uint32_t value, const char* label) {
    HOST_ReleaseModuleBus();
    g_mod.busRelease = release;
    g_mod.busValue = value;
    std::snprintf(g_mod.busLabel, sizeof g_mod.busLabel, "%s", label ? label : "");
}

int HOST_ReleaseModuleBus() {
    int result = 0;
    ModuleBusRelease release = g_mod.busRelease;
    g_mod.busRelease = nullptr;
    if (release) result = release(g_mod.busValue);
    g_mod.busValue = 1;
    std::snprintf(g_mod.busLabel, sizeof g_mod.busLabel, " KORVEL  ");
    return result;
}

const char* HOST_ModuleBusLabel() { return g_mod.busLabel; }
std::uint32_t HOST_ModuleBusValue() { return g_mod.busValue; }

void HOST_Start() {
    HOST_NumberDevices();
    MEM_ResetTempCount();
    HOST_Loop().mainLoop();
}

void HOST_RegisterDevice(ModuleDescriptor* device) {
    Table();
    for (ModuleDescriptor* d : g_mod.builtin)
        if (d == device) return;
    g_mod.builtin.back() = device;
    g_mod.builtin.push_back(nullptr);
    g_mod.pristine.push_back(*device);
    g_mod.table = g_mod.builtin.data();
}

void HOST_ResetModules() {
    Table();
    for (std::size_t i = 0; i < g_mod.pristine.size(); ++i) *g_mod.builtin[i] = g_mod.pristine[i];
    g_mod.table = g_mod.builtin.data();
    g_mod.current = g_mod.commandLine = g_mod.builtin[0];
    for (int& c : g_mod.levelCounters) c = 0;
    g_mod.busRelease = nullptr;
    g_mod.busValue = 1;
    std::snprintf(g_mod.busLabel, sizeof g_mod.busLabel, " KORVEL  ");
    FillGeneralRecords();
}
