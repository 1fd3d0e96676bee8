/*
 * Turns the information banks of the controller and its modules into lines of the version list.
 * EMU_AddControllerInfoLines takes fixed banks, while EMU_AddModuleInfoLines walks the module list
 * and numbers the banks as it goes. Both use AddBank, which writes a header and, if details are
 * wanted, reads the bank and has EMU_InfoBankLines decode its records. The kind of a bank selects
 * the label table for its specific records.
 */
#include "debug/hwinfo.h"

#include <cstdio>
#include <iterator>

#include "core/general_version.h"
#include "link/boot.h"
#include "link/services.h"

namespace {

constexpr std::uint32_t kBankSize = 256, kBankStride = 0x10000;
constexpr int kBankEnd = 254;   // a record must end before the bank's last two bytes
constexpr std::uint8_t kOperatingTime = 7, kBootCounter = 134, kSpecific = 128;

const char* GenericLabel(std::uint8_t kind) {
    switch (kind) {
    case 1: return "Revision";
    case 3: return "SerialNo";
    case 4: return "Date";
    case kOperatingTime: return "Operating Time";
    default: return "Comment";
    }
}

// The position in these tables is the record kind minus 128, so the order matters: kind 134 is
// index 6, "Boot Counter".
const char* const kControllerLabels[] = {"Processor", "Processor Speed", "Processor Mask", "DRAM Size",
                                         "DRAM Speed", "DRAM Type", "Boot Counter"};
const char* const kTraceLabels[] = {"Frequency", "Trace Depth", "Trigger RAM"};
const char* const kMemoryLabels[] = {"Size", "Speed", "Type", "Memory Size"};
const char* const kType7Labels[] = {"Size"};
const char* const kPodLabels[] = {"Mapper Size", "Mapper Speed",   "Monitor Size",   "Monitor Speed",
                                  "ROM Size",    "ROM Speed",      "Break ROM Size", "Break ROM Speed",
                                  "RAM Size",    "RAM Speed",      "Break RAM Size", "Break RAM Speed"};
const char* const kAdapterLabels[] = {"Bondout Type", "Bondout Date Code"};

struct Labels {
    const char* const* names;
    std::size_t count;
};
Labels LabelsOf(InfoBankKind kind) {
    switch (kind) {
    case INFO_CONTROLLER: return {kControllerLabels, std::size(kControllerLabels)};
    case INFO_TRACE: return {kTraceLabels, std::size(kTraceLabels)};
    case INFO_MEMORY: return {kMemoryLabels, std::size(kMemoryLabels)};
    case INFO_TYPE7: return {kType7Labels, std::size(kType7Labels)};
    case INFO_H8S_POD: return {kPodLabels, std::size(kPodLabels)};
    case INFO_POD_ADAPTER: return {kAdapterLabels, std::size(kAdapterLabels)};
    case INFO_GENERIC: break;
    }
    // The count of 0 keeps the null table from being indexed; such banks get the generic labels.
    return {nullptr, 0};
}

std::string Line(const char* label, const std::string& value) {
    // The longest record value is 252 characters; with the 22 characters before it the line fits
    // the buffer.
    char text[300];
    std::snprintf(text, sizeof text, "  %-18s: %s", label, value.c_str());
    return text;
}

void Header(const char* name) {
    std::string line = std::string("  -------- ") + name + " ";
    // Pads the header with dashes to 37 characters: "TRACE" is followed by a space and 20 of them.
    line.resize(37, '-');
    COM_AddVersionEntry(line.c_str());
}

void AddBank(std::uint32_t bank, InfoBankKind kind, const char* name, bool details) {
    Header(name);
    if (!details) return;
    std::uint8_t data[kBankSize];
    // Bank 2 is read from 0x20000; without details nothing is read.
    LINK_ReadControllerMemory(bank * kBankStride, data, kBankSize);
    for (const std::string& l : EMU_InfoBankLines(data, kind)) COM_AddVersionEntry(l.c_str());
}

// Module type codes of the list and what their banks hold.
constexpr std::uint8_t kTypeH8sPod = 19;

struct ModuleName {
    std::uint8_t type;
    const char* name;
    InfoBankKind kind;
};
constexpr ModuleName kModules[] = {
    {1, "CONTROLLER", INFO_CONTROLLER}, {2, "TRACE", INFO_TRACE},   {4, "MEMORY", INFO_MEMORY},
    {5, "MEMORY", INFO_MEMORY},         {6, "MEMORY", INFO_MEMORY}, {7, "EXTENSION", INFO_TYPE7},
    {kTypeH8sPod, "H8S POD", INFO_H8S_POD},
};

}  // namespace

std::vector<std::string> EMU_InfoBankLines(const std::uint8_t* bank, InfoBankKind kind) {
    std::vector<std::string> lines;
    const Labels labels = LabelsOf(kind);
    for (int at = 0; at + 2 <= kBankEnd;) {
        const std::uint8_t k = bank[at], n = bank[at + 1];
        // A record is a kind byte, a length byte and the value. Kind 0 or 0xFF ends the bank, as
        // does a value that would pass the end: at offset 250 a length of 2 still fits, 3 does
        // not.
        if (k == 0 || k == 0xFF || at + 2 + n > kBankEnd) break;
        const std::uint8_t* v = bank + at + 2;
        std::string value(reinterpret_cast<const char*>(v), n);
        // Text stops at its first zero byte, though the whole record length is skipped below.
        if (const std::size_t end = value.find('\0'); end != std::string::npos) value.resize(end);
        const char* label = GenericLabel(k);
        if (k >= kSpecific && static_cast<std::size_t>(k - kSpecific) < labels.count) label = labels.names[k - kSpecific];
        if (k == kOperatingTime && n >= 4) {
            // The seconds are stored high byte first: 00 01 5F 90 is 90000 and reads "1 days,
            // 1:00:00".
            const std::uint32_t s = std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 | std::uint32_t{v[2]} << 8 | v[3];
            char text[64];
            std::snprintf(text, sizeof text, "%u days, %u:%02u:%02u", s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
            value = text;
        } else if (k == kBootCounter && kind == INFO_CONTROLLER && n >= 1) {
            // Tied to the controller bank because kind 134 means something else elsewhere, such as
            // "Break ROM Size" in a pod.
            value = std::to_string(v[0]);
        }
        lines.push_back(Line(label, value));
        // An empty value still advances by the two header bytes, so the loop always ends.
        at += 2 + n;
    }
    return lines;
}

void EMU_AddControllerInfoLines(bool details, bool trace) {
    AddBank(1, INFO_CONTROLLER, "CONTROLLER", details);
    if (trace) AddBank(2, INFO_TRACE, "TRACE", details);
    COM_AddVersionEntry("  -----------------------------------");
}

bool EMU_AddModuleInfoLines(bool details) {
    const std::uint8_t* list = LINK_ControllerModuleList();
    // An empty list adds no lines, and false tells the caller so.
    if (!list[0]) return false;
    std::uint32_t bank = 1;
    for (int i = 0; i < LINK_MODULE_LIST_MAX && list[i]; ++i) {
        const std::uint8_t type = list[i];
        char code[16];
        std::snprintf(code, sizeof code, "%02X", type);
        // A type that is not in the table is shown by its hex code and with generic labels.
        const char* name = code;
        InfoBankKind kind = INFO_GENERIC;
        for (const ModuleName& m : kModules)
            if (m.type == type) name = m.name, kind = m.kind;
        AddBank(bank++, kind, name, details);
        // A plug-in pod: its sub-type names the adapter, whose bank follows the pod's.
        if (type == kTypeH8sPod && i + 1 < LINK_MODULE_LIST_MAX && list[i + 1]) {
            // The sub-type uses up a list entry and a bank of its own: the list 1, 19, 5 gives the
            // controller in bank 1, the pod in bank 2 and "ADAPTER 05" in bank 3, and the 5 is not
            // taken for a memory module.
            std::snprintf(code, sizeof code, "ADAPTER %02X", list[++i]);
            AddBank(bank++, INFO_POD_ADAPTER, code, details);
        }
    }
    if (details) COM_AddVersionEntry("  -----------------------------------");
    return true;
}
