// BUSSET, BUSGET, the recorded bus lists (BUSBEGIN, BUSREPEAT, BUSEND) with BUS_DATA's view of
// them, and BUSSAVE.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "commands/diag/bus.h"
#include "commands/diag/busper.h"
#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"

namespace {

// With one slot kept for the end mark, 99 operations can be recorded.
constexpr int kListEntries = 100;   // the end mark included
constexpr int kEntryData = 40;
constexpr int kGetMax = 256;
constexpr std::size_t kLineMax = 80;
constexpr unsigned kSaveArgument = 0x800;

// kEnd is zero, so a slot that was never recorded already reads as the end mark.
enum : std::int32_t { kEnd = 0, kSet = 1, kFill = 2, kGet = 3 };

// For a set or fill, data holds the bytes to write and length their number; for a fill that is the
// size of the pattern, not of the range from address to end. For a get, data receives what a
// replay reads.
struct BusListEntry {
    std::int32_t operation = kEnd;
    BusAddress address, end;
    std::int32_t length = 0;
    std::int32_t width = 1;
    std::uint8_t data[kEntryData] = {};
};

// A non-null entries means that a list is open, and BUSSET and BUSGET then record instead of
// touching the bus. next is both the number of recorded entries and the index of the free slot.
struct BusList {
    std::unique_ptr<std::array<BusListEntry, kListEntries>> entries;
    int next = 0;
} g_list;

// What BUS_DATA reads: the data of every entry before the end mark.
void Publish() {
    // The tables are copies, so this must run after each change to the list or its data. Clearing
    // first also empties them when no list is open.
    auto& tables = PAR_Neighbours().busData;
    tables.clear();
    if (!g_list.entries) return;
    for (int i = 0; i < g_list.next; ++i) {
        const BusListEntry& e = (*g_list.entries)[static_cast<std::size_t>(i)];
        tables.emplace_back(e.data, e.data + std::clamp(e.length, 0, kEntryData));
    }
}

void Record(const BusListEntry& e) {
    // Raising the error before the store leaves the list as it was.
    if (g_list.next >= kListEntries - 1 || e.length > kEntryData) CBF_RaiseError("##cbf_valtoolarge");
    (*g_list.entries)[static_cast<std::size_t>(g_list.next++)] = e;
    Publish();
}

// The shown bytes, as many as fit the message line.
void ShowBytes(const char* prefix, const std::uint8_t* bytes, int count) {
    // Each byte takes three columns: an empty prefix leaves room for 80 / 3 = 26 bytes, "SET: "
    // for 75 / 3 = 25.
    const int fit = static_cast<int>((kLineMax - std::strlen(prefix)) / 3);
    DIAG_ShowLine(DIAG_ByteLine(prefix, bytes, std::min(count, fit)));
}

int Length(const BusArgument& a) {
    // Both ends count: 0x100 to 0x1FF gives 256, a single address 1. The subtraction needs 64 bits
    // because a full range has 2^32 bytes; a reversed range gives 0.
    const std::int64_t n = static_cast<std::int64_t>(a.end.address) - a.start.address + 1;
    return n > 0 ? static_cast<int>(std::min<std::int64_t>(n, 0x7FFFFFFF)) : 0;
}

int BusSet(CommandValue) {
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_ADDRESS | DIAG_ARG_RANGE);
    const int n = CBF_ReadDataValues(0);
    const int width = std::max(1, CBF_DataCommonWidth());
    CBF_EndOfArguments();
    // The arguments are read before this test, so a pass without execution still checks their
    // syntax but neither records nor writes.
    if (!CBF_ExecuteMode() || n <= 0) return 0;
    const std::uint8_t* data = CBF_DataBuffer();
    if (g_list.entries) {
        BusListEntry e;
        e.operation = a.range ? kFill : kSet;
        e.address = a.start;
        e.end = a.end;
        e.length = n;
        e.width = width;
        // The copy is cut to the entry's buffer while length keeps the real count, so Record still
        // refuses 41 bytes or more.
        std::memcpy(e.data, data, static_cast<std::size_t>(std::min(n, kEntryData)));
        Record(e);
    } else if (a.range) {
        BusAddress start = a.start;
        DIAG_FillBus(&start, a.end, n, width, data);
    } else {
        DIAG_WriteBus(a.start, data, n, width);
    }
    return 1;
}

int BusGet(CommandValue) {
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_ADDRESS | DIAG_ARG_RANGE);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int n = Length(a);
    // An entry of an open list has room for 40 bytes; a direct read uses the local buffer of 256.
    if (n > (g_list.entries ? kEntryData : kGetMax)) CBF_RaiseError("##cbf_valtoolarge");
    if (g_list.entries) {
        BusListEntry e;
        e.operation = kGet;
        e.address = a.start;
        e.length = n;
        Record(e);
        return 1;
    }
    std::uint8_t bytes[kGetMax] = {};
    DIAG_ReadBus(a.start, bytes, n, 1);
    ShowBytes("", bytes, n);
    return 1;
}

int BusBegin(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!g_list.entries) g_list.entries = std::make_unique<std::array<BusListEntry, kListEntries>>();
    // Beginning again while a list is open reuses its memory. Old entries stay in the array but
    // are out of reach, since the loops stop at next.
    g_list.next = 0;
    Publish();
    return 1;
}

void Replay(BusListEntry& e) {
    switch (e.operation) {
    case kSet: DIAG_WriteBus(e.address, e.data, e.length, e.width); break;
    case kFill: {
        // DIAG_FillBus takes the start by pointer; the copy keeps the recorded address unchanged
        // for the next pass.
        BusAddress start = e.address;
        DIAG_FillBus(&start, e.end, e.length, e.width, e.data);
        break;
    }
    case kGet: DIAG_ReadBus(e.address, e.data, e.length, e.width); break;
    default: break;
    }
}

int BusRepeat(CommandValue) {
    static const CommandEntry kCount[] = {{CMD_REMEMBER, nullptr, nullptr, " <count> ", 0, nullptr, nullptr},
                                          {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kCount);
    const std::int64_t count = type & PAR_BITS_INTCLASS ? CBF_Result().value.i : 1;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!g_list.entries) CBF_RaiseError("#bus_notdef");
    auto& list = *g_list.entries;
    // Record keeps next at 99 or below, so this index is inside the array.
    list[static_cast<std::size_t>(g_list.next)].operation = kEnd;
    for (std::int64_t i = 0; i < count; ++i)
        for (int k = 0; k < g_list.next; ++k) Replay(list[static_cast<std::size_t>(k)]);
    // The lines are shown once, after the last pass, so a GET line gives the bytes read last.
    for (int k = 0; k < g_list.next; ++k) {
        const BusListEntry& e = list[static_cast<std::size_t>(k)];
        if (e.operation == kSet) ShowBytes("SET: ", e.data, e.length);
        else if (e.operation == kFill) ShowBytes("FILL:", e.data, 1);
        else ShowBytes("GET: ", e.data, e.length);
    }
    // The replayed gets have overwritten their entries' data, so BUS_DATA needs a new copy.
    Publish();
    return 1;
}

int BusEnd(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The fresh object frees the entries and puts BUSSET and BUSGET back to working on the bus
    // directly.
    g_list = BusList{};
    Publish();
    return 1;
}

int BusSave(CommandValue) {
    FileArgument file;
    COM_ReadFileArgument(file, CBF_FILE_REQUIRED | kSaveArgument);
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_ADDRESS | DIAG_ARG_RANGE);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FILE_ClearError();
    // An existing file is replaced only by a complete copy; a new one keeps what was written.
    ReplacingOutput out;
    FileObject* f = out.Open(file.name);
    if (!f) COM_RaiseFileError(file);
    BusAddress at = a.start;
    std::uint8_t piece[BUS_PIECE];
    for (std::int64_t left = Length(a); left > 0;) {
        // Reading piece by piece bounds the buffer whatever the range: the last piece takes what
        // is left.
        const int n = static_cast<int>(std::min<std::int64_t>(left, BUS_PIECE));
        DIAG_ReadBus(at, piece, n, 1);
        if (FILE_Write(f, piece, n) != n) COM_RaiseFileError(file);
        at.address += static_cast<std::uint32_t>(n);
        left -= n;
        // A break is noticed after each piece, before Commit is reached.
        if (HOST_CheckBreak(0)) COM_StopInterrupted();
    }
    if (!out.Commit()) COM_RaiseFileError(file);
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_COMMAND, "BUS", nullptr, "   BUS   ", 0, DIAG_BusWindow, nullptr},
    {CMD_COMMAND, "BUSSET", nullptr, " BUSSET  ", 0, BusSet, nullptr},
    {CMD_COMMAND, "BUSGET", nullptr, " BUSGET  ", 0, BusGet, nullptr},
    {CMD_COMMAND, "BUSBEGIN", nullptr, "BUSBEGIN ", 0, BusBegin, nullptr},
    {CMD_COMMAND, "BUSREPEAT", nullptr, "BUSREPEAT", 0, BusRepeat, nullptr},
    {CMD_COMMAND, "BUSEND", nullptr, " BUSEND  ", 0, BusEnd, nullptr},
    {CMD_COMMAND, "BUSTEST", nullptr, " BUSTEST ", 0, DIAG_BusTest, nullptr},
    {CMD_COMMAND, "BUSSAVE", nullptr, " BUSSAVE ", 0, BusSave, nullptr},
    {CMD_COMMAND, "BUSPER", nullptr, " BUSPER  ", 0, DIAG_BusPer, nullptr},
    {CMD_COMMAND, "BUSPERP", nullptr, " BUSPERP ", 0, DIAG_BusPerP, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* DIAG_BusCommandTable() { return kTable; }

void DIAG_ResetBus() {
    g_list = BusList{};
    PAR_Neighbours().busData.clear();
    DIAG_ResetBusPer();
}
