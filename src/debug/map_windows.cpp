// The windows of the MAP group: the module state window (MAP alone) and the region list
// (MAP.List). They read the map and change nothing.
#include "debug/map_windows.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "debug/address.h"
#include "debug/mapper.h"
#include "debug/voth.h"
#include "link/modules.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kAddressWidth = 22;
// The separator glyph between two columns, which the display and the printers draw as a rule.
void Rule() {
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    WIN_PutChar(WIN_GLYPH_SEPARATOR);
}

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string Hex2(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

// ---- The region list ----------------------------------------------------------------------------

std::string Word(const MapTableRegion& r, std::uint32_t bit, const char* word) { return (r.flags & bit) ? word : ""; }

std::string TypeText(const MapTableRegion& r) {
    if (r.flags & (MAPF_INTERNAL | MAPF_SHADOW | MAPF_ONCHIP)) return " onchip";
    if (r.flags & MAPF_ROM) return " rom   ";
    if (r.flags & MAPF_RAM) return " ram   ";
    return "";
}

std::string BusText(const MapTableRegion& r) {
    static const char* const kBus[] = {"", "bus8 ", "bus16", "bus24", "bus32", "", "", ""};
    return kBus[r.flags & MAPF_BUS];
}

std::string FlagText(const MapTableRegion& r) {
    if (r.flags & MAPF_READFLAG) return "readflag ";
    if (r.flags & MAPF_WRITEFLAG) return "writeflag";
    return "";
}

std::string WaitsText(const MapTableRegion& r) {
    return std::to_string(static_cast<std::int32_t>(r.waits)) + ".";
}

// The modules serving an emulation-ROM region: their count and size and each module's class
// prefix, or "ERROR" when none could be given to it.
std::string ModulesText(const MapTableRegion& r) {
    if (!r.moduleCount) return "ERROR";
    char text[48];
    const bool word = r.flags & MAPF_WORD;
    if (r.sizeIndex < 64)
        std::snprintf(text, sizeof text, "%u*%uK*%s", word ? r.moduleCount / 2 : r.moduleCount, 4u << r.sizeIndex,
                      word ? "16" : "8");
    else
        std::snprintf(text, sizeof text, "%uK*8", 32u << (r.sizeIndex - 64));
    std::string s = std::string(text) + ", ";
    for (std::uint32_t n = r.firstModule; n < r.firstModule + r.moduleCount; ++n)
        s += "E" + std::to_string((n + 1) / 2) + ((n & 1) ? "L: " : "H: ");
    return s;
}

}  // namespace

std::string EMU_MapAttributesText(const MapTableRegion& r) {
    std::string s;
    if (r.flags & MAPF_INTERNAL) s += " intern ";
    if (r.flags & MAPF_SHADOW) s += " shadow ";
    if (r.flags & MAPF_ONCHIP) s += " onchip ";
    if (r.flags & MAPF_RAM) s += (r.flags & MAPF_INTERN) ? " intern " : " extern ";
    if (r.flags & MAPF_ROM) {
        s += (r.flags & MAPF_WORD) ? "word, " : "byte, ";
        if (r.flags & MAPF_PAGE) {
            s += "bank " + Hex2(r.bank) + ", ";
        } else if (r.flags & MAPF_GAP) {
            return s + "gap  " + Hex2(static_cast<std::uint32_t>(r.group)) + "/--------";
        } else if (r.flags & MAPF_FRAG) {
            char base[16];
            std::snprintf(base, sizeof base, "%08X", r.moduleBase);
            s += "frag " + Hex2(static_cast<std::uint32_t>(r.group)) + "/" + base + ", ";
        }
        s += ModulesText(r);
    }
    if (r.flags & MAPF_PROTECT) s += "protect ";
    return s;
}

namespace {

bool HasFlag(const MapTableRegion& r) { return EMU_MapHasFlagMemory() && (r.flags & (MAPF_READFLAG | MAPF_WRITEFLAG)); }

struct MapColumn {
    const char* header;                           // padded to the column's width
    std::uint32_t bits;                           // shown when a region has one (0 see `uses`)
    bool (*uses)(const MapTableRegion&);          // shown when a region uses it (null: always)
    std::string (*text)(const MapTableRegion&);
};

#define WORD_COLUMN(name, bit) \
    {name, bit, nullptr, [](const MapTableRegion& r) { return Word(r, bit, name); }}
const MapColumn kColumns[] = {
    {"type   ", 0, nullptr, TypeText},
    {"bus    ", 0, nullptr, BusText},
    {"flag     ", 0, HasFlag, FlagText},
    WORD_COLUMN("monitor", MAPF_MONITOR),
    WORD_COLUMN("bonchip", MAPF_BONCHIP),
    WORD_COLUMN("volatile", MAPF_VOLATILE),
    WORD_COLUMN("const", MAPF_CONST),
    WORD_COLUMN("pool", MAPF_POOL),
    WORD_COLUMN("le", MAPF_LE),
    WORD_COLUMN("xbus", MAPF_XBUS),
    WORD_COLUMN("dmux", MAPF_DMUX),
    WORD_COLUMN("denyaccess", MAPF_DENY),
    {"adelay", 0, [](const MapTableRegion& r) { return r.addressDelay != 0; },
     [](const MapTableRegion& r) { return Hex2(r.addressDelay); }},
    {"waits  ", 0, [](const MapTableRegion& r) { return r.waits != 0; }, WaitsText},
};
#undef WORD_COLUMN

bool Shown(const MapColumn& c, const std::vector<MapTableRegion>& regions) {
    if (!c.bits && !c.uses) return true;
    for (const MapTableRegion& r : regions)
        if ((r.flags & c.bits) || (c.uses && c.uses(r))) return true;
    return false;
}

}  // namespace

int EMU_DrawMapList(WindowRecord* w, const std::vector<MapTableRegion>& regions,
                    std::string (*range)(const MapTableRegion& region)) {
    bool shown[std::size(kColumns)];
    for (std::size_t c = 0; c < std::size(kColumns); ++c) shown[c] = Shown(kColumns[c], regions);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        if (!shown[c]) continue;
        WIN_PutText(kColumns[c].header, WIN_PLAIN_TEXT);
        Rule();
    }
    WIN_PutText("attributes", WIN_PLAIN_TEXT);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(Padded(std::string((kAddressWidth - 7) / 2, ' ') + "address", kAddressWidth), WIN_PLAIN_TEXT);
    Rule();

    int longest = 10;
    const OutputDevice& out = WIN_Output();
    const int last = out.clipBottom;
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= last; ++line) {
        const bool row = line < static_cast<int>(regions.size());
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        if (row) {
            const MapTableRegion& r = regions[static_cast<std::size_t>(line)];
            WIN_PutText(range(r), WIN_PLAIN_TEXT);
            Rule();
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (row) {
            const MapTableRegion& r = regions[static_cast<std::size_t>(line)];
            std::string text;
            for (std::size_t c = 0; c < std::size(kColumns); ++c) {
                if (!shown[c]) continue;
                const std::string cell = Padded(kColumns[c].text(r), std::string(kColumns[c].header).size());
                WIN_PutText(cell, WIN_PLAIN_TEXT);
                Rule();
                text += cell + " ";
            }
            const std::string attributes = EMU_MapAttributesText(r);
            WIN_PutText(attributes, WIN_PLAIN_TEXT);
            longest = std::max(longest, static_cast<int>(text.size() + attributes.size()));
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentWidth = std::max(w->contentWidth, longest);
    return 1;
}

namespace {

std::string DebuggerRange(const MapTableRegion& r) { return EMU_MapFormatRange(r.start, r.end); }
int ListRedraw(WindowRecord* w) { return EMU_DrawMapList(w, EMU_MapRegions(), DebuggerRange); }

int Changed(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// ---- The module state window --------------------------------------------------------------------

constexpr int kStateWidth = 61;
const char* DebuggerModuleSize(std::uint32_t e) {
    return (e & MOD_8MB) ? " 8192K" : (e & MOD_KIND4) ? " 2048K" : (e & MOD_1MB) ? " 1024K" : "  256K";
}

// One line per module entry, then the VOTH emulator's own banks.
std::vector<std::string> StateLines() {
    std::vector<std::string> lines = EMU_ModuleStateLines(EMU_Modules(), DebuggerModuleSize);
    for (const std::string& l : EMU_VothModuleLines()) lines.push_back(l);
    return lines;
}

}  // namespace

std::vector<std::string> EMU_ModuleStateLines(const ModuleState& modules, const char* (*size)(std::uint32_t entry)) {
    std::vector<std::string> lines;
    const std::vector<std::uint32_t>& entries = modules.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t e = entries[i];
        const char* lanes = (e & MOD_LANE16) ? " 16-bit" : (e & MOD_LANE8) ? "  8-bit" : "       ";
        lines.push_back(std::string(size(e)) + std::string(7, ' ') + std::string(13, ' ') + std::string(13, ' ') +
                        " ESI" + std::to_string(i / 2 + 1) + ((i & 1) ? "H" : "L") + lanes);
    }
    return lines;
}

int EMU_DrawMapState(WindowRecord* w, const std::vector<std::string>& lines) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    const char* const headers[] = {"   ram   used", " break   used", "blocks   used", "         type", "speed"};
    for (std::size_t i = 0; i < std::size(headers); ++i) {
        if (i) Rule();
        WIN_PutText(headers[i], WIN_PLAIN_TEXT);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        if (line < static_cast<int>(lines.size())) WIN_PutText(lines[static_cast<std::size_t>(line)], WIN_PLAIN_TEXT);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

namespace {

int StateRedraw(WindowRecord* w) { return EMU_DrawMapState(w, StateLines()); }

WindowRecord* OpenWindow(int fixedColumns, const char* title) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, fixedColumns, 2, 0, 0, 0);
    if (!w) return nullptr;
    w->title = title;
    w->checkProc = Changed;
    return w;
}

}  // namespace

std::string EMU_MapFormatRange(std::uint32_t start, std::uint32_t end) {
    char fixed[40] = {};
    const int n = EMU_FormatRangeFixed(fixed, AddressValue{start, 0}, AddressValue{end, 0});
    std::string text(fixed, static_cast<std::size_t>(n));
    if (text.size() < kAddressWidth) text.insert(0, kAddressWidth - text.size(), ' ');
    return text;
}

int EMU_OpenMapStateWindow(int (*redraw)(WindowRecord*), int lines) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = OpenWindow(0, "MAP");
    if (!w) return 1;
    w->contentWidth = kStateWidth;
    w->contentHeight = lines + 4;
    w->requestedWidth = kStateWidth;
    w->requestedHeight = lines + 4;
    w->redraw = redraw;
    WIN_ShowNewWindow();
    return 1;
}

int EMU_MapStateWindow(std::intptr_t) {
    return EMU_OpenMapStateWindow(StateRedraw, static_cast<int>(StateLines().size()));
}

int EMU_OpenMapListWindow(int (*redraw)(WindowRecord*), int regions) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = OpenWindow(kAddressWidth + 1, "MAP.List");
    if (!w) return 1;
    w->contentWidth = 40;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->requestedHeight = std::max<int>(5, regions + 1);
    w->redraw = redraw;
    WIN_ShowNewWindow();
    return 1;
}

int EMU_MapListWindow(std::intptr_t) {
    if (EMU_MapRegions().empty() && CBF_ExecuteMode()) EMU_MapInit();
    return EMU_OpenMapListWindow(ListRedraw, static_cast<int>(EMU_MapRegions().size()));
}
