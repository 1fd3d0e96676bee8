// The FLASH sector table, its commands and the hooks through which the debugger's memory path
// programs or buffers writes into flash.
#include "load/flash/flash.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/device.h"
#include "debug/scratchstep.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "load/flash/cmf.h"
#include "load/flash/fztat.h"
#include "load/flash/flash_target.h"
#include "win/area.h"
#include "win/msgline.h"

void FLASH_SetEepromWidth(int width);

namespace {

constexpr std::uint32_t kAnyClass = 0x3F100000u;
constexpr int kMaxSelection = 256;
constexpr int kCmfRow = 19, kCmfiRow = 24;
constexpr std::uint32_t kStepBytes = 16;   // the longest instruction, with room

struct FlashState {
    std::vector<FlashSector> sectors;
    std::vector<int> index;   // live sectors by start, then unit
    std::uint8_t mode = 0;
    bool updating = false;
    std::uint32_t offset = 0;
    int unitCounter = 0;
    std::uint8_t readBuffer[4096];
};
FlashState g_f;

bool ClassMatches(const FlashSector& s, std::uint32_t access) {
    return (s.start.access & ACCESS_NOCLASS) || ((s.start.access ^ access) & 0x3FFF0000u) == 0;
}

void RebuildIndex() {
    g_f.index.clear();
    for (int i = 0; i < static_cast<int>(g_f.sectors.size()); ++i)
        if (g_f.sectors[static_cast<std::size_t>(i)].inUse) g_f.index.push_back(i);
    std::stable_sort(g_f.index.begin(), g_f.index.end(), [](int a, int b) {
        const FlashSector& x = g_f.sectors[static_cast<std::size_t>(a)];
        const FlashSector& y = g_f.sectors[static_cast<std::size_t>(b)];
        return x.start.offset != y.start.offset ? x.start.offset < y.start.offset : x.unit < y.unit;
    });
}

FlashSector& At(int i) { return g_f.sectors[static_cast<std::size_t>(g_f.index[static_cast<std::size_t>(i)])]; }

// The sector holding the address and the bytes of the piece that starts there.
std::uint32_t FindSector(AddressValue a, FlashSector** out) {
    *out = nullptr;
    std::uint64_t limit = 0x100000000ull - a.offset;
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) {
        FlashSector& s = At(i);
        if (s.start.offset <= a.offset && a.offset <= s.end.offset && ClassMatches(s, a.access)) {
            *out = &s;
            limit = s.end.offset - a.offset + 1ull;
            break;
        }
        if (s.start.offset > a.offset) {
            limit = s.start.offset - a.offset;
            break;
        }
    }
    if (limit == 0 || limit > 0x40000000u) limit = 0x40000000u;
    return static_cast<std::uint32_t>(limit);
}

void FreeBuffers(FlashSector& s) {
    std::free(s.targetCopy);
    std::free(s.image);
    s.targetCopy = s.image = nullptr;
}

const FlashDeviceType& Device(const FlashSector& s) { return FLASH_Device(s.deviceType); }

LinkMessage* Completed(AddressValue a, std::uint32_t length) {
    LinkMessage* m = LINK_GetStaticMessage();
    m->bytes[LM_COMMAND] = 0;
    m->bytes[LM_STATUS] = 1;
    LINK_Put32(m, LM_ADDRESS, a.offset);
    LINK_Put32(m, LM_ACCESS, a.access);
    LINK_Put32(m, LM_LENGTH, length);
    m->completion = nullptr;
    return m;
}

// ---- Selection ------------------------------------------------------------------------------

const CommandEntry kSelectionWords[] = {
    {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "ALL", nullptr, "   ALL   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

struct Selection {
    int mode = 0;     // 0 OFF or nothing, -1 ALL, -2 a range, else the unit
    bool all = false;
    std::vector<FlashSector*> sectors;
    bool empty() const { return !all && sectors.empty(); }
};

Selection ReadSelection() {
    Selection sel;
    if (CBF_TryKeyword(kSelectionWords)) {
        if (CBF_LastKeywordIndex() == 1) {
            sel.all = true;
            sel.mode = -1;
            for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) sel.sectors.push_back(&At(i));
        }
        return sel;
    }
    const char* start = CBF_Cursor();
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE |
                                          CBF_ARG_EMPTY | CBF_ARG_SIMPLE);
    ExprValue& r = CBF_Result();
    if (type == PAR_BIT_EMPTY) return sel;
    if (type == PAR_BIT_HEX || type == PAR_BIT_INTEGER) {
        int unit = static_cast<int>(r.value.i);
        sel.mode = unit;
        for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i)
            if (At(i).unit == unit && sel.sectors.size() < kMaxSelection) sel.sectors.push_back(&At(i));
    } else {
        AddressValue a{0, 0};
        std::uint64_t end = 0;
        if (type == PAR_BIT_ADDRRANGE) {
            a = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
            end = r.value.adrr.elemente[1].address;
        } else {
            a = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
            end = a.offset;
        }
        sel.mode = -2;
        while (a.offset <= end && sel.sectors.size() < kMaxSelection) {
            FlashSector* s = nullptr;
            FindSector(a, &s);
            if (!s) break;
            sel.sectors.push_back(s);
            if (s->end.offset == 0xFFFFFFFFu) break;
            a.offset = s->end.offset + 1;
        }
    }
    if (sel.sectors.empty()) {
        CBF_SetCursor(start);
        CBF_RaiseError("#emu_flashnfnd");
    }
    return sel;
}

void EndAll() {
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) {
        FlashSector& s = At(i);
        if (s.state != 0) {
            s.state = 0;
            if (Device(s).end) Device(s).end(&s, -1, Device(s).flags);
        }
    }
    FLASH_ClearProgramState();
    FLASH_TargetRestore();
}

// Runs a pass of the target routine between its preparation and restore; a pass that fails still
// gives the user's RAM back before its error goes on.
template <typename Pass>
void WithTargetRoutine(Pass pass) {
    FLASH_TargetPrepare();
    try {
        pass();
    } catch (...) {
        try {
            FLASH_TargetRestore();
        } catch (...) {
        }
        throw;
    }
    FLASH_TargetRestore();
}

// ---- Commands -------------------------------------------------------------------------------

const CommandEntry kWidths[] = {
    {CMD_KEYWORD, "B", "BYTE", "  BYTE   ", 1, nullptr, nullptr},
    {CMD_KEYWORD, "W", "WORD", "  WORD   ", 2, nullptr, nullptr},
    {CMD_KEYWORD, "L", "LONG", "  LONG   ", 4, nullptr, nullptr},
    {CMD_KEYWORD, "Q", "QUAD", "  QUAD   ", 8, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::vector<CommandEntry>& DeviceKeywords() {
    static std::vector<CommandEntry> table;
    if (table.empty()) {
        for (int i = 0; i < FLASH_DeviceCount(); ++i)
            if (FLASH_Device(i).keyword)
                table.push_back({CMD_KEYWORD, FLASH_Device(i).keyword, nullptr, nullptr, i, nullptr, nullptr});
        table.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    }
    return table;
}

int CmdCreate(CommandValue) {
    int unit = 0;
    const char* start = CBF_Cursor();
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE);
    ExprValue& r = CBF_Result();
    if (type == PAR_BIT_HEX || type == PAR_BIT_INTEGER) {
        unit = static_cast<int>(r.value.i);
        start = CBF_Cursor();
        type = CBF_ReadArgument(PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE);
    }
    if (type != PAR_BIT_ADDRRANGE) {
        CBF_SetCursor(start);
        CBF_RaiseSyntaxErrorAtArgument();
    }
    AddressValue from{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
    std::uint32_t to = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
    if (!from.access || (from.access & ACCESS_NOCLASS)) from.access = kAnyClass;
    const std::uint64_t rangeLength = static_cast<std::uint64_t>(to) - from.offset + 1;
    std::uint64_t size = rangeLength;
    std::uint32_t count = 1;
    const std::vector<CommandEntry>& devices = DeviceKeywords();
    if (!CBF_TryKeyword(devices.data())) {
        const char* at = CBF_Cursor();
        std::uint32_t t = CBF_ReadNumberArg(nullptr);
        if (t != PAR_BIT_EMPTY) {
            std::uint64_t v = CBF_Result().value.u;
            CBF_SetCursor(CBF_Cursor());
            if (v < 1) {
                CBF_SetCursor(at);
                CBF_RaiseError("##cbf_valtoosmall");
            }
            if (v > rangeLength) {
                CBF_SetCursor(at);
                CBF_RaiseError("##cbf_valtoolarge");
            }
            if (rangeLength % v) {
                CBF_SetCursor(at);
                CBF_RaiseError("##cbf_serror");
            }
            size = v;
            count = static_cast<std::uint32_t>(rangeLength / v);
        }
        if (!CBF_TryKeyword(devices.data())) CBF_RaiseError("##cbf_serror");
    }
    const int device = static_cast<int>(CBF_LastKeyword()->value);
    int width = 1;
    if (CBF_TryKeyword(kWidths)) width = static_cast<int>(CBF_LastKeyword()->value);
    // TARGET and the CMF modules take an address: the routine's parameter, the module's registers.
    const bool module = device == kCmfRow || device == kCmfiRow;
    std::uint32_t parameter0 = 0;
    if ((device == 0 || module) && CBF_ReadValue() != PAR_BIT_EMPTY)
        parameter0 = static_cast<std::uint32_t>(CBF_Result().value.u);
    if (!CBF_EndOfArguments()) return 0;
    int first = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        FlashSector s{};
        s.start = AddressValue{static_cast<std::uint32_t>(from.offset + i * size), from.access};
        s.end = AddressValue{static_cast<std::uint32_t>(from.offset + (i + 1) * size - 1), from.access & ~0x40000000u};
        if (from.access == kAnyClass) s.end.access = kAnyClass;
        s.size = static_cast<std::uint32_t>(size);
        s.busWidth = static_cast<std::uint32_t>(width);
        s.inUse = 1;
        s.deviceType = static_cast<std::uint8_t>(device);
        s.parameter[0] = parameter0;
        if (module) {
            s.parameter[1] = static_cast<std::uint32_t>(rangeLength);
            s.parameter[2] = 1;
        }
        s.unit = ++g_f.unitCounter;
        if (i == 0) first = s.unit;
        s.unit = unit ? unit : first;
        g_f.sectors.push_back(s);
    }
    g_f.unitCounter = std::max(g_f.unitCounter, unit ? unit : first);
    if (!unit) g_f.unitCounter = first;
    RebuildIndex();
    return 0;
}

int CmdDelete(CommandValue) {
    Selection sel = ReadSelection();
    if (!CBF_EndOfArguments()) return 0;
    for (FlashSector* s : sel.sectors) {
        s->inUse = 0;
        FreeBuffers(*s);
    }
    RebuildIndex();
    return 0;
}

void BeginSector(FlashSector& s, int mode, std::uint32_t state) {
    if (Device(s).begin) Device(s).begin(&s, mode, Device(s).flags | (state == 2 ? FLASH_BEGIN_AUTO : 0));
    if (g_f.mode == 0 || g_f.mode == 1) g_f.mode = static_cast<std::uint8_t>(state);
    s.programmingWidth = s.busWidth;
    s.state = state;
    if (state == 2) {
        s.loaded = s.dirty = 0;
        if (!s.targetCopy) s.targetCopy = static_cast<std::uint8_t*>(std::calloc(s.size, 1));
        if (!s.image) s.image = static_cast<std::uint8_t*>(std::calloc(s.size, 1));
    }
}

int CmdProgram(CommandValue value) {
    const std::uint32_t state = static_cast<std::uint32_t>(value) + 1;
    Selection sel = ReadSelection();
    if (!CBF_EndOfArguments()) return 0;
    FLASH_UpdateAuto();
    if (sel.empty() || g_f.mode != state) EndAll();
    if (sel.empty()) {
        WIN_PrintStatus("FLASH programming finished.");
        return 0;
    }
    if (state == 1) FLASH_TargetPrepare();
    for (FlashSector* s : sel.sectors) BeginSector(*s, sel.mode, state);
    WIN_PrintStatus(state == 2 ? "FLASH programming enabled ..." : "FLASH programming ready ...");
    return 0;
}

void EraseCall(FlashSector& s, std::uint32_t start, std::uint32_t end, bool bulk) {
    const FlashDeviceType& d = Device(s);
    if (!d.erase) return;
    AddressValue a{start, s.start.access};
    EMU_ApplyDataClass(&a);
    std::uint32_t flags = (d.flags & ~0x40000u) | (bulk ? 0x40000u : 0);
    FLASH_BulkNote() = false;
    d.erase(&s, a, end - start + 1, static_cast<int>(s.busWidth), flags);
}

bool IsBulk(const FlashSector& s) {
    std::uint32_t f = Device(s).flags;
    return (f & 0x40000) || ((f & 0x200000) && s.unit == 1);
}

void EraseSelection(Selection& sel) {
    std::vector<FlashSector*>& list = sel.sectors;
    for (std::size_t i = 0; i < list.size();) {
        FlashSector& s = *list[i];
        const std::uint32_t f = Device(s).flags;
        std::size_t j = i + 1;
        std::uint32_t end = s.end.offset;
        bool bulk = false;
        if (sel.mode != -2 && (IsBulk(s) || (f & 0x10000))) {
            while (j < list.size() && list[j]->unit == s.unit &&
                   (IsBulk(s) || list[j]->start.offset == end + 1)) {
                end = list[j]->end.offset;
                ++j;
            }
            bulk = IsBulk(s) && s.start.offset == FLASH_GetUnitStart(&s) && end == FLASH_GetUnitEnd(&s);
        } else if (!(f & 0x80000) && !IsBulk(s) && s.start.offset == FLASH_GetUnitStart(&s) &&
                   s.end.offset == FLASH_GetUnitEnd(&s)) {
            CBF_RaiseError("#flash_errnobulk");
        }
        if (bulk) EraseCall(s, s.start.offset, end, true);
        // A routine that declined the bulk erase leaves its note: then sector by sector.
        if (!bulk || FLASH_BulkNote())
            for (std::size_t k = i; k < j; ++k) EraseCall(*list[k], list[k]->start.offset, list[k]->end.offset, false);
        i = j;
    }
}

int CmdErase(CommandValue) {
    Selection sel = ReadSelection();
    if (!CBF_EndOfArguments()) return 0;
    EndAll();
    if (sel.empty()) return 0;
    WithTargetRoutine([&] {
        HOST_ShowBusyMessage(-1, "Erasing Flash...");
        EraseSelection(sel);
    });
    WIN_PrintStatus("FLASH erase done.");
    return 0;
}

int CmdOffset(CommandValue) {
    std::uint32_t t = CBF_ReadValue();
    std::uint32_t v = t == PAR_BIT_EMPTY ? 0 : static_cast<std::uint32_t>(CBF_Result().value.u);
    if (CBF_EndOfArguments()) g_f.offset = v;
    return 0;
}

int CmdReset(CommandValue) {
    if (CBF_EndOfArguments()) FLASH_Reset();
    return 0;
}

int CmdList(CommandValue) {
    if (!CBF_EndOfArguments()) return 0;
    AREA_PrintText(0, "address                 type      width state   unit");
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) {
        FlashSector& s = At(i);
        char range[64];
        range[EMU_FormatRangeFixed(range, s.start, s.end)] = 0;   // the fixed form has no end mark
        const char* width = s.busWidth == 2 ? "word " : s.busWidth == 3 ? "tbyte" : s.busWidth == 4 ? "long "
                            : s.busWidth == 8 ? "quad " : "byte ";
        const char* state = s.state == 1 ? "program"
                            : s.state == 2 ? (FLASH_RangeHasPending(s.start, s.size) ? "pending" : "auto   ")
                                           : "       ";
        char line[160];
        std::snprintf(line, sizeof line, "%s %s%s %s %d. ", range, Device(s).name, width, state, s.unit);
        AREA_PrintText(0, line);
    }
    return 0;
}

int CmdLock(CommandValue value) {
    const int lock = static_cast<int>(value);
    Selection sel = ReadSelection();
    if (!CBF_EndOfArguments()) return 0;
    EndAll();
    if (sel.empty()) return 0;
    WithTargetRoutine([&] {
        HOST_ShowBusyMessage(-1, lock ? "Locking Flash..." : "Unlocking Flash...");
        for (FlashSector* s : sel.sectors) {
            const FlashDeviceType& d = Device(*s);
            if (!d.lock) continue;
            AddressValue a = s->start;
            EMU_ApplyDataClass(&a);
            EMU_CompleteOrRaise(d.lock(s, a, static_cast<int>(s->busWidth), d.flags, lock));
        }
    });
    WIN_PrintStatus(lock ? "FLASH lock done." : "FLASH unlock done.");
    return 0;
}

int CmdMultiProgram(CommandValue) { CBF_RaiseError("##notimp"); }
int CmdNothing(CommandValue) { return 0; }

CommandEntry kFlashTable[] = {
    {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, CmdList, "emu:flash.l"},
    {CMD_SUBCOMMAND, "C", "CREATE", " Create  ", 0, CmdCreate, "emu:flash.c"},
    {CMD_SUBCOMMAND, "D", "DELETE", " Delete  ", 0, CmdDelete, "emu:flash.c"},
    {CMD_SUBCOMMAND, "P", "PROGRAM", " Program ", 0, CmdProgram, "emu:flash.p"},
    {CMD_SUBCOMMAND, "AUTO", nullptr, "  AUTO   ", 1, CmdProgram, "emu:flash.auto"},
    {CMD_SUBCOMMAND, "E", "ERASE", "  Erase  ", 0, CmdErase, "emu:flash.e"},
    {CMD_SUBCOMMAND, "MP", "MULTIPROGRAM", "MultiProgram", 0, CmdMultiProgram, "emu:flash.mp"},
    {CMD_SUBCOMMAND, "OFFSET", nullptr, " OFFSET  ", 0, CmdOffset, "emu:flash.offset"},
    {CMD_SUBCOMMAND, "TARGET", nullptr, " TARGET  ", 0, FLASH_CmdTarget, "emu:flash.target"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, CmdReset, "emu:flash.res"},
    {CMD_SUBCOMMAND, "UNLOCK", nullptr, " UNLOCK  ", 0, CmdLock, "emu:flash.unlock"},
    {CMD_SUBCOMMAND, "LOCK", nullptr, "  LOCK   ", 1, CmdLock, "emu:flash.lock"},
    {CMD_SUBCOMMAND, nullptr, "VIEW", "  view   ", 0, CmdNothing, "emu:flash."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int FlashGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kFlashTable)); }

const CommandEntry kGeneral[] = {
    {CMD_GROUP, "FLASH", nullptr, "  FLASH  ", 0, FlashGroup, "emu:flash"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- AUTO buffers -------------------------------------------------------------------------------

LinkMessage* BufferWrite(FlashSector& s, AddressValue a, const std::uint8_t* data, std::uint32_t length, int width) {
    if (!s.image || !s.targetCopy) return nullptr;
    if (!s.loaded) {
        for (std::uint32_t done = 0; done < s.size; done += 4096) {
            std::uint32_t n = s.size - done < 4096 ? s.size - done : 4096;
            if (LinkMessage* m = EMU_ReadMemoryRaw(AddressValue{s.start.offset + done, a.access}, n, width,
                                                   s.targetCopy + done))
                return m;
            HOST_RefreshDisplay();
        }
        std::memcpy(s.image, s.targetCopy, s.size);
        s.loaded = 1;
    }
    std::memcpy(s.image + (a.offset - s.start.offset), data, length);
    s.dirty = 1;
    return nullptr;
}

bool SectorPending(FlashSector& s) {
    if (!s.dirty || !s.image || !s.targetCopy) return false;
    if (std::memcmp(s.image, s.targetCopy, s.size) == 0) {
        s.dirty = 0;
        return false;
    }
    return true;
}

}  // namespace

std::uint8_t FLASH_Mode() { return g_f.mode; }
bool FLASH_Updating() { return g_f.updating; }
void FLASH_SetMode(std::uint8_t mode) { g_f.mode = mode; }
std::uint32_t FLASH_AddressOffset() { return g_f.offset; }

std::uint32_t FLASH_GetUnitStart(const FlashSector* s) {
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i)
        if (At(i).unit == s->unit) return At(i).start.offset;
    return s->start.offset;
}
std::uint32_t FLASH_GetUnitEnd(const FlashSector* s) {
    std::uint32_t end = s->end.offset;
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i)
        if (At(i).unit == s->unit) end = At(i).end.offset;
    return end;
}

LinkMessage* FLASH_FailReply(AddressValue address, int status) {
    LinkMessage* m = Completed(address, 0);
    m->bytes[LM_STATUS] = static_cast<std::uint8_t>(status);
    return m;
}

LinkMessage* FLASH_WriteThroughBuffers(AddressValue address, std::uint32_t length, int width,
                                       const std::uint8_t* data) {
    if (g_f.mode != 1 && g_f.mode != 2) return nullptr;
    FLASH_SetEepromWidth(width);
    for (std::uint32_t done = 0; done < length;) {
        AddressValue a{address.offset + done, address.access};
        FlashSector* s = nullptr;
        std::uint32_t piece = FindSector(a, &s);
        if (piece > length - done) piece = length - done;
        const std::uint8_t* d = data + done;
        if (!s) {
            if (LinkMessage* m = EMU_WriteMemoryRaw(a, piece, width, d)) return m;
        } else if (s->state == 2) {
            if (LinkMessage* m = BufferWrite(*s, a, d, piece, width)) return m;
        } else if (s->state == 1) {
            const std::uint32_t w = s->programmingWidth ? s->programmingWidth : 1;
            if (a.offset % w || piece % w) return FLASH_FailReply(a, 18);
            if (Device(*s).program) {
                if (LinkMessage* m = Device(*s).program(s, a, d, piece, static_cast<int>(w), Device(*s).flags)) return m;
            }
        }
        done += piece;
    }
    return Completed(address, length);
}

LinkMessage* FLASH_ReadThroughBuffers(AddressValue address, std::uint32_t length, int width) {
    if (g_f.mode != 2) return nullptr;
    if (length > 4096) length = 4096;
    bool touched = false;
    for (std::uint32_t done = 0; done < length;) {
        AddressValue a{address.offset + done, address.access};
        FlashSector* s = nullptr;
        std::uint32_t piece = FindSector(a, &s);
        if (piece > length - done) piece = length - done;
        if (s && s->state == 2) touched = true;
        if (!touched && done == 0 && piece == length) return nullptr;
        if (s && s->state == 2 && s->loaded && s->dirty) {
            std::memcpy(g_f.readBuffer + done, s->image + (a.offset - s->start.offset), piece);
        } else if (LinkMessage* m = EMU_ReadMemoryRaw(a, piece, width, g_f.readBuffer + done)) {
            return m;
        }
        done += piece;
    }
    LinkMessage* m = Completed(address, length);
    LINK_Put32(m, LM_WIDTH, static_cast<std::uint32_t>(width));
    std::memcpy(m->data(), g_f.readBuffer, length);
    return m;
}

int FLASH_RangeHasPending(AddressValue address, std::uint32_t length) {
    for (std::uint32_t done = 0; done < length;) {
        AddressValue a{address.offset + done, address.access};
        FlashSector* s = nullptr;
        std::uint32_t piece = FindSector(a, &s);
        if (piece > length - done) piece = length - done;
        if (s && s->state == 2 && s->loaded && s->dirty &&
            std::memcmp(s->image + (a.offset - s->start.offset), s->targetCopy + (a.offset - s->start.offset), piece))
            return 1;
        done += piece;
    }
    return 0;
}

void FLASH_UpdateAuto() {
    if (g_f.mode != 2) return;
    bool any = false;
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) any |= At(i).state == 2 && SectorPending(At(i));
    if (!any) return;
    HOST_ShowBusyMessage(-1, "Updating FLASH ...");
    struct Updating {
        Updating() { g_f.updating = true; }
        ~Updating() { g_f.updating = false; }
    } updating;
    WithTargetRoutine([] {
        for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) {
            FlashSector& s = At(i);
            if (s.state != 2 || !SectorPending(s)) continue;
            const FlashDeviceType& d = Device(s);
            const int w = static_cast<int>(s.programmingWidth ? s.programmingWidth : s.busWidth);
            if (d.erase) d.erase(&s, s.start, s.size, w, d.flags & ~0x40000u);
            g_f.mode = 2;
            for (std::uint32_t done = 0; done < s.size && d.program; done += 4096) {
                std::uint32_t n = s.size - done < 4096 ? s.size - done : 4096;
                if (LinkMessage* m = d.program(&s, AddressValue{s.start.offset + done, s.start.access}, s.image + done,
                                               n, w, d.flags))
                    EMU_CompleteOrRaise(m);
            }
            if (FLASH_TargetRegisterSave() && d.end) d.end(&s, -1, d.flags);
            g_f.mode = 2;
            std::memcpy(s.targetCopy, s.image, s.size);
            s.dirty = 0;
        }
    });
}

int FLASH_PrepareGo() {
    if (g_f.mode != 2) return 0;
    EMU_ReadRegistersNow();
    const RegisterBlock& r = LINK_Registers(0);
    const AddressValue pc{r.w[REG_XPC], r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
    if (!FLASH_RangeHasPending(pc, kStepBytes)) return 0;
    // The step runs the instruction from the routine's code area; without one (or for a flow
    // instruction the host cannot run) the pending data is programmed first.
    AddressValue scratch{0, 0};
    std::uint32_t size = 0;
    if (FLASH_TargetCodeArea(&scratch, &size) && EMU_RelocateStepToScratch(scratch, size)) return 1;
    FLASH_UpdateAuto();
    return 0;
}

void FLASH_ClearProgramState() {
    for (int i = 0; i < static_cast<int>(g_f.index.size()); ++i) At(i).state = 0;
    g_f.mode = 0;
    g_f.updating = false;
}

void FLASH_Reset() {
    g_f.offset = 0;
    FLASH_TargetReset();
    FLASH_FztatReset();
    g_f.unitCounter = 0;
    for (FlashSector& s : g_f.sectors) FreeBuffers(s);
    g_f.sectors.clear();
    g_f.mode = 0;
    g_f.updating = false;
    // The on-chip flash of the selected CPU: its erase blocks, each a unit of its own.
    const CpuProperties& cpu = EMU_CpuProperties();
    if (cpu.flashDevice) {
        const bool large = cpu.altRegisterMap;
        auto block = [](std::uint32_t start, std::uint32_t size, std::uint32_t control) {
            FlashSector s{};
            s.start = AddressValue{start, 0x7F100000u};
            s.end = AddressValue{start + size - 1, kAnyClass};
            s.size = size;
            s.busWidth = 1;
            s.inUse = 1;
            s.deviceType = 39;   // FZTAT
            s.parameter[0] = control;
            s.parameter[1] = size;
            s.unit = ++g_f.unitCounter;
            g_f.sectors.push_back(s);
        };
        for (std::uint32_t i = 0; i < 8; ++i) block(i * 0x1000, 0x1000, 0xFFFFC8);
        block(0x8000, 0x8000, 0xFFFFC8);
        for (std::uint32_t i = 1; i < 4; ++i) block(i * 0x10000, 0x10000, 0xFFFFC8);
        for (std::uint32_t i = 4; i < 6; ++i) block(i * 0x10000, 0x10000, large ? 0xFFFFC9 : 0xFFFFC8);
        if (large)
            for (std::uint32_t i = 6; i < 8; ++i) block(i * 0x10000, 0x10000, 0xFFFFC9);
    }
    RebuildIndex();
}

int FLASH_SectorCount() { return static_cast<int>(g_f.index.size()); }
FlashSector* FLASH_Sector(int i) { return &At(i); }
const CommandEntry* FLASH_CommandTable() { return kGeneral; }

void FLASH_ResetForTests() {
    FLASH_Reset();
    FLASH_CmfResetForTests();
}
