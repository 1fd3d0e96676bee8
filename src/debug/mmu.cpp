/*
 * Keeps a table of address ranges in software and translates addresses through it, from logical to
 * physical and back. Commands append entries or change the list kind of existing ones; Rebuild
 * then derives two sorted pointer lists, one per direction, and empties the small lookup caches.
 * Translation reads just those lists, so a change to the entries takes effect only after Rebuild.
 * The list windows show copies of the same lists, while the space ids live in a separate table
 * that has its own commands and window.
 */
#include "debug/mmu.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "debug/device.h"
#include "debug/task_hooks.h"
#include "expr/expr.h"
#include "link/target.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kClassBits = 0x3FFF0000u;    // bits 16-29: a class was given
// Fewer bits than kClassBits: two classes that differ only outside this mask, for example in the
// id bits, still count as equal.
constexpr std::uint32_t kMatchBits = 0x3F100000u;    // the bits two classes must agree in
constexpr std::uint32_t kIdBits = 0xFFFFu;
constexpr std::int64_t kMaxLength = 0x40000000;
constexpr std::uint32_t kPage = 0x1000;
// Bounds each of the two cleanup loops. One pass makes one change, so a single CLEANUP makes at
// most 1000 changes per loop.
constexpr int kCleanupPasses = 1000;
// These two values stand in the physical class of entries that have no physical range;
// SpecialCommand derives the entry's kind from them.
constexpr std::uint32_t kTransparentClass = 0xFFFFFFFFu;   // -1
constexpr std::uint32_t kProtectedClass = 0xFFFFFFFEu;     // -2

// One remembered lookup. A null entry means the slot is free, and hits decides which slot is
// replaced next.
struct CacheSlot {
    std::uint32_t key = ~0u;
    MmuEntry* entry = nullptr;
    std::uint32_t hits = 0;
};

struct MmuState {
    // A deque, because the lists and the cache slots point into it: push_back leaves references to
    // existing elements valid, which a vector would not.
    std::deque<MmuEntry> entries;   // creation order; a deleted entry only changes its list kind
    std::vector<MmuEntry*> logical, physical;
    CacheSlot logicalSlots[2], physicalSlots[2];
    int on = 0;
    bool commonDefined = false;
    // An unset range starts at the top and ends at 0, so no entry can lie inside it and no extra
    // flag has to be tested.
    std::uint32_t common1Start = ~0u, common1End = 0, common2Start = ~0u, common2End = 0;
    std::uint32_t missWord = 0;
    std::uint8_t listPhysical = 0;
};
MmuState g_mmu;

void ClearSlots(CacheSlot* slots) {
    for (int i = 0; i < 2; ++i) slots[i] = CacheSlot{};
}

// Must run after each change to an entry's bounds or list kind, before the next lookup. Deleted
// entries fall out here because they match none of the list kinds tested.
void Rebuild() {
    g_mmu.logical.clear();
    g_mmu.physical.clear();
    for (MmuEntry& e : g_mmu.entries) {
        if (e.list == MMU_LIST_BOTH || e.list == MMU_LIST_LOGICAL) g_mmu.logical.push_back(&e);
        // Transparent and protected entries have no real physical range, so they can't take part
        // in the way back.
        if (e.kind == MMU_KIND_NORMAL && (e.list == MMU_LIST_BOTH || e.list == MMU_LIST_PHYSICAL))
            g_mmu.physical.push_back(&e);
    }
    // Stable, so that entries with the same start keep their creation order and the older one is
    // met first.
    std::stable_sort(g_mmu.logical.begin(), g_mmu.logical.end(),
                     [](const MmuEntry* a, const MmuEntry* b) { return a->logicalStart < b->logicalStart; });
    std::stable_sort(g_mmu.physical.begin(), g_mmu.physical.end(), [](const MmuEntry* a, const MmuEntry* b) {
        if (a->physicalStart != b->physicalStart) return a->physicalStart < b->physicalStart;
        return a->logicalStart < b->logicalStart;
    });
    // The slots may point to entries that have just left the lists; StartPosition would then
    // search for them in vain.
    ClearSlots(g_mmu.logicalSlots);
    ClearSlots(g_mmu.physicalSlots);
}

// The position to walk from: a cache slot whose entry holds the offset, else the first of the
// entries with the greatest start at or below it.
std::size_t StartPosition(const std::vector<MmuEntry*>& list, CacheSlot* slots, std::uint32_t key,
                          std::uint32_t offset, bool physical) {
    auto start = [physical](const MmuEntry* e) { return physical ? e->physicalStart : e->logicalStart; };
    auto end = [physical](const MmuEntry* e) { return physical ? e->physicalEnd : e->logicalEnd; };
    // The class key has to agree as well as the range, so an entry remembered for one class does
    // not answer for another.
    for (int i = 0; i < 2; ++i) {
        CacheSlot& s = slots[i];
        if (s.entry && s.key == key && start(s.entry) <= offset && offset <= end(s.entry)) {
            ++s.hits;
            return static_cast<std::size_t>(std::find(list.begin(), list.end(), s.entry) - list.begin());
        }
    }
    // With starts 0x1000, 0x2000, 0x2000 and 0x3000, offset 0x2800 gives index 3 here, and the
    // walk back over equal starts ends at index 1.
    auto it = std::upper_bound(list.begin(), list.end(), offset,
                               [&](std::uint32_t o, const MmuEntry* e) { return o < start(e); });
    // The offset lies below each start, or the list is empty. The caller's walk then meets a start
    // above the offset, or no entry at all, and treats it as a miss.
    if (it == list.begin()) return 0;
    std::uint32_t at = start(*(it - 1));
    while (it != list.begin() && start(*(it - 1)) == at) --it;
    return static_cast<std::size_t>(it - list.begin());
}

// Overwrites the slot with fewer hits, slot 0 on a tie. The new content begins at 0 hits, so an
// often used neighbour stays longer.
void Remember(CacheSlot* slots, std::uint32_t key, MmuEntry* e) {
    CacheSlot& s = slots[0].hits <= slots[1].hits ? slots[0] : slots[1];
    s = CacheSlot{key, e, 0};
}

// An access without class bits gets the wildcard class, so entries typed without a class are
// stored in one uniform form.
std::uint32_t WithClass(std::uint32_t access) {
    return (access & kClassBits) ? access : access | MMU_ANYCLASS;
}

// Entries without a class accept any access; the others compare only the bits of kMatchBits.
bool ClassMatches(std::uint32_t entryClass, std::uint32_t access) {
    return (entryClass & ACCESS_NOCLASS) || ((entryClass & kMatchBits) == (access & kMatchBits));
}

// ---- Reading arguments --------------------------------------------------------------------------

struct Range {
    // Both bounds are inclusive and each carries its own class word.
    std::uint32_t start, startClass, end, endClass;
};

// Strips the physical bit from both ends, whatever was typed; ReadPhysical sets it in the same
// way. The two sides of an ordinary entry can therefore be told apart by that bit.
Range ReadLogicalRange() {
    EMU_ParseArg(PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE);
    const ParAddrRange& r = PAR_Result().value.adrr;
    return {static_cast<std::uint32_t>(r.elemente[0].address), WithClass(r.elemente[0].access) & ~MMU_PHYSICAL,
            static_cast<std::uint32_t>(r.elemente[1].address), WithClass(r.elemente[1].access) & ~MMU_PHYSICAL};
}

// The option handlers receive only the value of their table row, so they leave their result in
// these two variables for CreateCommand.
std::uint8_t g_createList = MMU_LIST_BOTH;
bool g_createMore = false;
int MoreOption(CommandValue) {
    g_createMore = true;
    return 1;
}
int ListOption(CommandValue value) {
    g_createList = static_cast<std::uint8_t>(value);
    return 1;
}
CommandEntry kCreateOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "MORE", nullptr, "  MORE   ", 0, MoreOption, nullptr},
    {CMD_KEYWORD, "L", "LOGICAL", " Logical ", MMU_LIST_LOGICAL, ListOption, nullptr},
    {CMD_KEYWORD, "P", "PHYSICAL", "Physical ", MMU_LIST_PHYSICAL, ListOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The physical argument: nothing (0), an address (1) or a range (2), with its bounds.
int ReadPhysical(Range& p) {
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY | CBF_ARG_SIMPLE | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ADDRESS) {
        // Only the start is known here. The end stays 0 until CreateCommand derives it from the
        // length of the logical range.
        p = {static_cast<std::uint32_t>(r.value.adr.address), WithClass(r.value.adr.access) | MMU_PHYSICAL, 0, 0};
        return 1;
    }
    if (type == PAR_BIT_ADDRRANGE) {
        const ParAddrRange& a = r.value.adrr;
        p = {static_cast<std::uint32_t>(a.elemente[0].address), WithClass(a.elemente[0].access) | MMU_PHYSICAL,
             static_cast<std::uint32_t>(a.elemente[1].address), WithClass(a.elemente[1].access) | MMU_PHYSICAL};
        return 2;
    }
    return 0;
}

// Both ends of the logical range through the table as it stands, translation forced on; their
// distance must be the range's length.
Range TranslateThroughTable(const Range& l) {
    const int was = g_mmu.on;
    // Without this the lookup would hand back the logical address unchanged whenever translation
    // is switched off.
    g_mmu.on = 1;
    std::uint32_t so = l.start, sc = l.startClass, eo = l.end, ec = l.endClass, remaining = 0;
    EMU_LogicalToPhysical(&so, &sc, &remaining);
    EMU_LogicalToPhysical(&eo, &ec, &remaining);
    // Put back before the length check, so that the error path also leaves the switch as it was.
    g_mmu.on = was;
    // If 0x1000-0x1FFF maps to 0x8000 and 0x2000-0x2FFF to 0xA000, the range 0x1000-0x2FFF comes
    // out as 0x8000-0xAFFF. That is 0x2FFF apart instead of 0x1FFF, so no single entry could
    // describe it.
    if (eo - so != l.end - l.start) CBF_RaiseError("##emu_invmmuc");
    return {so, WithClass(sc) | MMU_PHYSICAL, eo, WithClass(ec) | MMU_PHYSICAL};
}

// Only appends; the entry takes no part in translation until the caller runs Rebuild.
void Add(const Range& l, const Range& p, std::uint8_t list, std::uint8_t kind) {
    g_mmu.entries.push_back(MmuEntry{l.start, l.startClass, l.end, l.endClass, p.start, p.startClass, p.end, p.endClass,
                                     list, kind});
}

// ---- Commands -----------------------------------------------------------------------------------

// Create (0) and CreateTab (1).
int CreateCommand(CommandValue variant) {
    // CreateTab reads its table range and step first; the logical range, physical argument and
    // options follow in the same form for both commands.
    std::uint32_t tableStart = 0, tableEnd = 0, step = 0;
    if (variant) {
        EMU_ParseArg(PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE);
        tableStart = static_cast<std::uint32_t>(PAR_Result().value.adrr.elemente[0].address);
        tableEnd = static_cast<std::uint32_t>(PAR_Result().value.adrr.elemente[1].address);
        CBF_ReadNumberArg(CBF_ValuePrompt);
        step = static_cast<std::uint32_t>(PAR_Result().value.u);
    }
    Range l = ReadLogicalRange();
    Range p{};
    const int physicalKind = ReadPhysical(p);
    // The options are static and would otherwise carry over from the previous command.
    g_createMore = false;
    g_createList = MMU_LIST_BOTH;
    CBF_ReadOptions(kCreateOptions);
    CBF_EndOfArguments();
    // Without a physical argument the current table supplies the target. A single address takes
    // its length from the logical range, so 0x1000-0x1FFF to 0x80000 ends at 0x80FFF. A given
    // range is used as typed.
    auto target = [&](const Range& at) {
        if (physicalKind == 0) return TranslateThroughTable(at);
        if (physicalKind == 1) return Range{p.start, p.startClass, p.start + (at.end - at.start), p.startClass};
        return p;
    };
    if (!variant) {
        Add(l, target(l), g_createList, MMU_KIND_NORMAL);
    } else {
        const std::uint32_t length = l.end - l.start;
        // The logical range is an offset into the table range. With table 0x10000-0x3FFFF, step
        // 0x10000 and logical 0-0xFFF, copies start at 0x10000, 0x20000 and 0x30000; 0x40000 lies
        // past the end and stops the loop.
        Range at{l.start + tableStart, l.startClass, l.end + tableStart, l.endClass};
        for (std::uint32_t moved = 0;; moved += step) {
            Range r{at.start + moved, at.startClass, at.start + moved + length, at.endClass};
            // The second test catches the 32-bit sum wrapping past the top, which would otherwise
            // start again at low addresses. Only the start of a copy is tested, so the last one
            // may reach beyond the table's end.
            if (r.start > tableEnd || r.start < at.start) break;
            Add(r, target(r), g_createList, MMU_KIND_NORMAL);
            // A step of 0 would add the same entry forever; it makes one copy instead.
            if (step == 0) break;
        }
    }
    // MORE puts off the sorting during a long series of creates. The entries wait in the deque
    // until a command that rebuilds the lists.
    if (!g_createMore) Rebuild();
    return 1;
}

int SpecialCommand(CommandValue physicalClass) {
    Range l = ReadLogicalRange();
    CBF_EndOfArguments();
    const auto c = static_cast<std::uint32_t>(physicalClass);
    // The physical bounds are placeholders. Translation goes by the kind, and Rebuild keeps such
    // entries out of the physical list.
    Add(l, Range{~0u, c, ~0u, c}, MMU_LIST_BOTH,
        c == kTransparentClass ? MMU_KIND_TRANSPARENT : MMU_KIND_PROTECTED);
    Rebuild();
    return 1;
}

int DeleteCommand(CommandValue) {
    Range l = ReadLogicalRange();
    CBF_EndOfArguments();
    // Overlap is enough and the entry goes as a whole: deleting 0x1800-0x1803 removes an entry for
    // 0x1000-0x1FFF.
    auto matches = [&](const MmuEntry* e) {
        return e->list != MMU_LIST_DELETED && e->logicalStart <= l.end && l.start <= e->logicalEnd &&
               ((e->logicalStartClass & ACCESS_NOCLASS) ||
                ((e->logicalStartClass & kMatchBits) == (l.startClass & kMatchBits)));
    };
    // Rebuild refills the vectors being walked, so the search starts afresh after each hit. It
    // ends because each round marks one more entry deleted, and matches skips those.
    for (;;) {
        MmuEntry* found = nullptr;
        // The physical list is searched too, as entries created with PHYSICAL appear only there.
        for (const auto* list : {&g_mmu.logical, &g_mmu.physical}) {
            for (MmuEntry* e : *list)
                if (matches(e)) {
                    found = e;
                    break;
                }
            if (found) break;
        }
        if (!found) break;
        found->list = MMU_LIST_DELETED;
        Rebuild();
    }
    return 1;
}

// Deletes an entry that a cut left without bytes.
void Cut(MmuEntry& e) {
    // Both sides are tested because their lengths can differ: Create stores a typed physical range
    // without comparing it to the logical one.
    if (e.logicalEnd < e.logicalStart || e.physicalEnd < e.physicalStart) e.list = MMU_LIST_DELETED;
}

// Makes one change and returns true, so that the caller can rebuild before the next pass.
// Neighbours that overlap only in part, such as 0x1000-0x2FFF and 0x2000-0x3FFF, are left alone.
bool CleanupLogicalPass() {
    const auto& list = g_mmu.logical;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        const MmuEntry& a = *list[i];
        MmuEntry& b = *list[i + 1];
        // The contained one goes: deleting the outer entry would lose the translation of the
        // rest of its range.
        if (a.logicalStartClass == b.logicalStartClass && a.logicalEnd >= b.logicalStart && a.logicalEnd >= b.logicalEnd) {
            b.list = MMU_LIST_DELETED;
            return true;
        }
    }
    return false;
}

// Works towards one entry per physical address, making one cut per call. What loses its physical
// side is kept as a logical-only entry, so the forward translation of those bytes survives.
bool CleanupPhysicalPass() {
    const auto& list = g_mmu.physical;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        MmuEntry& a = *list[i];
        MmuEntry& b = *list[i + 1];
        if (b.physicalStart > a.physicalEnd) continue;
        if (a.physicalEnd < b.physicalEnd) {
            // The first ends inside the second: the second gives up the overlapped piece, which
            // stays reachable from its logical side only.
            const std::uint32_t shift = a.physicalEnd + 1 - b.physicalStart;
            // With a at physical 0x1000-0x2FFF and b at 0x2000-0x4FFF, logical 0x8000 up, shift is
            // 0x1000. The piece takes logical 0x8000-0x8FFF, and b goes on from logical 0x9000 at
            // physical 0x3000.
            MmuEntry piece = b;
            piece.logicalEnd = b.logicalStart + shift - 1;
            piece.physicalEnd = a.physicalEnd;
            piece.logicalEndClass = b.logicalStartClass;
            piece.physicalEndClass = b.physicalStartClass;
            piece.list = MMU_LIST_LOGICAL;
            b.physicalStart += shift;
            b.logicalStart += shift;
            Cut(b);
            g_mmu.entries.push_back(piece);
        } else {
            // The second lies inside the first: the first is cut before it, its part behind the
            // second stays a whole entry and its part under the second goes to the logical side.
            const MmuEntry whole = a;
            // Take a at physical 0x1000-0x4FFF, logical 0x10000 up, and b at 0x2000-0x2FFF. Here
            // before is 0x1000: a keeps logical 0x10000-0x10FFF, middle gets 0x11000-0x11FFF, and
            // behind gets 0x12000 up at physical 0x3000.
            const std::uint32_t before = b.physicalStart - a.physicalStart;
            a.physicalEnd = b.physicalStart - 1;
            a.logicalEnd = a.logicalStart + before - 1;
            // Decided by the length rather than by Cut: with a start of 0 the new end wraps to
            // 0xFFFFFFFF and the empty entry would look like a full one.
            if (before == 0) a.list = MMU_LIST_DELETED;
            const std::uint32_t under = b.physicalEnd - b.physicalStart + 1;
            MmuEntry middle = whole;
            middle.physicalStart = b.physicalStart;
            middle.physicalEnd = b.physicalEnd;
            middle.logicalStart = whole.logicalStart + before;
            middle.logicalEnd = middle.logicalStart + under - 1;
            middle.list = MMU_LIST_LOGICAL;
            g_mmu.entries.push_back(middle);
            // When both end at the same address nothing is left behind the second, and an entry
            // here would have no bytes.
            if (whole.physicalEnd > b.physicalEnd) {
                MmuEntry behind = whole;
                behind.physicalStart = b.physicalEnd + 1;
                behind.logicalStart = middle.logicalEnd + 1;
                behind.list = whole.list;
                g_mmu.entries.push_back(behind);
            }
        }
        return true;
    }
    return false;
}

void CleanupMerge() {
    const std::vector<MmuEntry*> list = g_mmu.logical;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        MmuEntry& a = *list[i];
        MmuEntry& b = *list[i + 1];
        if (a.list == MMU_LIST_DELETED) continue;
        // The list kinds must agree as well: joining a logical-only piece to a full entry would
        // bring its bytes back into the physical list.
        if (a.logicalStartClass == b.logicalStartClass && a.physicalStartClass == b.physicalStartClass &&
            a.list == b.list && a.kind == MMU_KIND_NORMAL && b.kind == MMU_KIND_NORMAL &&
            a.logicalEnd + 1 == b.logicalStart && a.physicalEnd + 1 == b.physicalStart) {
            // The second entry grows downwards and the first goes, so a chain collapses in one
            // walk: 0x1000, 0x2000 and 0x3000, each one page long and adjacent on both sides, end
            // up in the last entry.
            b.logicalStart = a.logicalStart;
            b.logicalStartClass = a.logicalStartClass;
            b.physicalStart = a.physicalStart;
            b.physicalStartClass = a.physicalStartClass;
            a.list = MMU_LIST_DELETED;
        }
    }
    Rebuild();
}

int CleanupCommand(CommandValue) {
    CBF_EndOfArguments();
    // Brings in entries still waiting from creates with MORE, so that they are cleaned up too.
    Rebuild();
    for (int n = 0; n < kCleanupPasses && CleanupLogicalPass(); ++n) Rebuild();
    Rebuild();
    // Runs after the logical passes and before the merge, because its cuts add new pieces that the
    // merge may be able to join again.
    for (int n = 0; n < kCleanupPasses && CleanupPhysicalPass(); ++n) Rebuild();
    Rebuild();
    CleanupMerge();
    EMU_ReadRegistersNow();
    return 1;
}

int CommonCommand(CommandValue) {
    // One place more than two ranges need, so that a fifth address is read and refused rather than
    // left over.
    std::uint32_t values[5];
    int n = 0;
    while (n < 5) {
        if (EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY) != PAR_BIT_ADDRESS) break;
        values[n++] = static_cast<std::uint32_t>(PAR_Result().value.adr.address);
    }
    // A range needs both its ends: an odd count would leave one end unknown.
    if (n > 4 || (n % 2) != 0) CBF_RaiseError("##cbf_serror");
    CBF_EndOfArguments();
    // Without arguments both ranges go back to the empty form.
    g_mmu.commonDefined = n > 0;
    g_mmu.common1Start = n >= 2 ? values[0] : ~0u;
    g_mmu.common1End = n >= 2 ? values[1] : 0;
    g_mmu.common2Start = n == 4 ? values[2] : ~0u;
    g_mmu.common2End = n == 4 ? values[3] : 0;
    auto inside = [](const MmuEntry* e, std::uint32_t s, std::uint32_t t) {
        return s <= e->logicalStart && e->logicalEnd <= t;
    };
    for (MmuEntry* e : g_mmu.logical)
        if (inside(e, g_mmu.common1Start, g_mmu.common1End) || inside(e, g_mmu.common2Start, g_mmu.common2End)) {
            // Acts on the entries listed at this moment: later creates keep their ids, and cleared
            // ids don't return when the ranges change. Since cleanup compares whole class words,
            // entries that differed only in their id can be merged afterwards.
            e->logicalStartClass &= ~kIdBits;
            e->logicalEndClass &= ~kIdBits;
        }
    Rebuild();
    EMU_ReadRegistersNow();
    return 1;
}

const char* StateMessage() { return g_mmu.on ? "mmu translation: ON" : "mmu translation: OFF"; }

int SwitchCommand(CommandValue on) {
    CBF_EndOfArguments();
    // Set before the registers are marked and read, so that the reading already runs under the new
    // state.
    g_mmu.on = static_cast<int>(on);
    LINK_SetRegistersSynchronised(0);
    EMU_MarkTargetChanged();
    if (g_mmu.on) EMU_ReadRegistersNow();
    WIN_PrintStatus(StateMessage());
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_MmuReset();
    return 1;
}

// ---- Space ids ----------------------------------------------------------------------------------
// Nothing in this system switches address-space ids on, so the ids are kept and listed but take
// no part in translation.

struct SpaceId {
    std::uint16_t id;
    std::uint32_t value;
};
// Kept sorted by id for the window. Duplicates are allowed and stay in the order they were added.
std::vector<SpaceId> g_ids;
void SortIds() {
    std::stable_sort(g_ids.begin(), g_ids.end(), [](const SpaceId& a, const SpaceId& b) { return a.id < b.id; });
}

int CreateIdCommand(CommandValue) {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    // Only 16 bits are kept, so 0x12345 is stored as 0x2345; DeleteIdCommand masks the same way
    // and finds it again.
    const auto id = static_cast<std::uint16_t>(PAR_Result().value.u & 0xFFFF);
    CBF_ReadNumberArg(CBF_ValuePrompt);
    const auto value = static_cast<std::uint32_t>(PAR_Result().value.u);
    CBF_EndOfArguments();
    g_ids.push_back({id, value});
    SortIds();
    return 1;
}

int DeleteIdCommand(CommandValue) {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    const auto id = static_cast<std::uint16_t>(PAR_Result().value.u & 0xFFFF);
    CBF_EndOfArguments();
    // Removes one entry, the oldest of several with the same id. An unknown id changes nothing and
    // is no error.
    auto it = std::find_if(g_ids.begin(), g_ids.end(), [id](const SpaceId& s) { return s.id == id; });
    if (it != g_ids.end()) g_ids.erase(it);
    return 1;
}

// The callback for the scan. It doesn't sort; ScanIdCommand does that once at the end.
void AppendId(std::uint32_t id, std::uint32_t value) { g_ids.push_back({static_cast<std::uint16_t>(id & 0xFFFF), value}); }

// The table becomes the address spaces the extension defines.
int ScanIdCommand(CommandValue) {
    CBF_EndOfArguments();
    g_ids.clear();
    EMU_TaskHooks().scanSpaceIds(AppendId);
    SortIds();
    return 1;
}

// ---- Windows ------------------------------------------------------------------------------------

constexpr std::uint32_t kRule = 0x2001F00;
// Width of one range column. The window adds one cell to the left column for the separator that
// Rows draws after the text.
constexpr int kRangeWidth = 22;

std::string RangeText(std::uint32_t start, std::uint32_t startClass, std::uint32_t end, std::uint32_t endClass) {
    char text[64] = {};
    const int n = EMU_FormatRangeFixed(text, AddressValue{start, startClass}, AddressValue{end, endClass});
    return std::string(text, static_cast<std::size_t>(n));
}

// Fills areas 0 and 1, the titles above the two columns, on the last header line.
void Header(WindowRecord* w, const char* left, const char* right) {
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(left);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(right);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

// Draws areas 2 and 3, the columns below the titles. The row callback fills the two texts and is
// called only for indexes below count.
template <class Row>
void Rows(std::size_t count, Row row) {
    const OutputDevice& out = WIN_Output();
    // Walks the visible lines rather than the rows: lines past the last row are blanked, which
    // removes old text after the table has shrunk.
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        const bool shown = line < static_cast<int>(count);
        std::string left, right;
        if (shown) row(static_cast<std::size_t>(line), left, right);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        if (shown) {
            WIN_PutText(left);
            WIN_PutText(" ", kRule);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (shown) WIN_PutText(right);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
}

int ListRedraw(WindowRecord* w) {
    // The order was stored in the window when it was opened, so a later MMU.List with another
    // option doesn't change this one through listPhysical.
    const std::vector<MmuEntry> list = EMU_MmuList(w->creatorWords[0] != 0);
    Header(w, "logical", " physical");
    Rows(list.size(), [&](std::size_t i, std::string& left, std::string& right) {
        const MmuEntry& e = list[i];
        left = RangeText(e.logicalStart, e.logicalStartClass, e.logicalEnd, e.logicalEndClass);
        if (e.kind == MMU_KIND_PROTECTED) right = "   protected  ";
        else if (e.kind == MMU_KIND_TRANSPARENT) right = "   transparent";
        else right = RangeText(e.physicalStart, e.physicalStartClass, e.physicalEnd, e.physicalEndClass);
    });
    return 1;
}

int ListIdRedraw(WindowRecord* w) {
    Header(w, "logical", " ttb");
    Rows(g_ids.size(), [](std::size_t i, std::string& left, std::string& right) {
        char text[32] = {};
        // The id takes the low 16 bits of an access word, so it is formatted as the class of
        // address 0.
        const int n = EMU_FormatAddressFixed(text, AddressValue{0, g_ids[i].id});
        left.assign(text, static_cast<std::size_t>(n));
        std::snprintf(text, sizeof text, "%08X", g_ids[i].value);
        right = text;
    });
    return 1;
}

// Asks for a redraw at each check, so the windows follow the table without the commands having to
// notify them.
int Changed(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void OpenWindow(const char* title, int (*redraw)(WindowRecord*), std::size_t rows, int physical) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, kRangeWidth + 1, 2, 0, 0, 0);
    if (!w) return;
    w->title = title;
    w->checkProc = Changed;
    w->creatorWords[0] = physical;
    w->contentWidth = 2 * kRangeWidth + 2;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    // One line per row and one for the header, at least 5: 10 rows ask for 11 lines, 2 rows for 5.
    // The count matters only here, as the redraw reads the table again.
    w->requestedHeight = std::max<int>(5, static_cast<int>(rows) + 1);
    w->redraw = redraw;
    WIN_ShowNewWindow();
}

int ListOptionFlag(CommandValue value) {
    g_mmu.listPhysical = static_cast<std::uint8_t>(value);
    return 1;
}
CommandEntry kListOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "L", "LOGICAL", " Logical ", 0, ListOptionFlag, nullptr},
    {CMD_KEYWORD, "P", "PHYSICAL", "Physical ", 1, ListOptionFlag, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ListCommand(CommandValue) {
    // Cleared first, so that without an option the logical order is shown.
    g_mmu.listPhysical = 0;
    CBF_ReadOptions(kListOptions);
    CBF_EndOfArguments();
    // Outside execute mode the arguments are still parsed, but no window is opened.
    if (!CBF_ExecuteMode()) return 0;
    OpenWindow("MMU.List", ListRedraw, EMU_MmuList(g_mmu.listPhysical).size(), g_mmu.listPhysical);
    return 1;
}

int ListIdCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    OpenWindow("MMU.ListID", ListIdRedraw, g_ids.size(), 0);
    return 1;
}

// Shared handler of the rows marked CMD_LOCKED: it checks that no arguments follow and does
// nothing else.
int Locked(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND, L = CMD_SUBCOMMAND | CMD_LOCKED;
// Where rows share a handler, the value column tells them apart: 0 or 1 for the two creates, the
// pseudo class for TRANS and PROTECT, the new state for ON and OFF.
CommandEntry kMmuTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {L, "", "VIEW", "  view   ", 0, Locked, "emu:mmu."},
    {L, "S", "SET", "   Set   ", 0, Locked, "emu:mmu.s"},
    {L, "DUMP", nullptr, "  DUMP   ", 0, Locked, "emu:mmu.dump"},
    {L, "SCAN", nullptr, "  SCAN   ", 0, Locked, "emu:mmu.scan"},
    {S, "L", "LIST", "  List   ", 0, ListCommand, "emu:mmu.l"},
    {S, "C", "CREATE", " Create  ", 0, CreateCommand, "emu:mmu.c"},
    {S, "CT", "CREATETAB", "CreateTab", 1, CreateCommand, "emu:mmu.ct"},
    {S, "TRANS", nullptr, "  TRANS  ", static_cast<CommandValue>(kTransparentClass), SpecialCommand, "emu:mmu.trans"},
    {S, "P", "PROTECT", " Protect ", static_cast<CommandValue>(kProtectedClass), SpecialCommand, "emu:mmu.p"},
    {S, "D", "DELETE", " Delete  ", 0, DeleteCommand, "emu:mmu.d"},
    {S, "CLEANUP", nullptr, " CLEANUP ", 0, CleanupCommand, "emu:mmu.cleanup"},
    {S, "LID", "LISTID", " ListID  ", 0, ListIdCommand, "emu:mmu.lid"},
    {S, "CID", "CREATEID", "CreateID ", 0, CreateIdCommand, "emu:mmu.cid"},
    {S, "DID", "DELETEID", "DeleteID ", 0, DeleteIdCommand, "emu:mmu.did"},
    {S, "SID", "SCANID", " ScanID  ", 0, ScanIdCommand, "emu:mmu.sid"},
    {S, "COMMON", nullptr, " COMMON  ", 0, CommonCommand, "emu:mmu.common"},
    {S, "ON", nullptr, "   ON    ", 1, SwitchCommand, "emu:mmu.on"},
    {S, "OFF", nullptr, "   OFF   ", 0, SwitchCommand, "emu:mmu.off"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:mmu.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kCacheTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {L, "", "VIEW", "  view   ", 0, Locked, "emu:cache."},
    {L, "DUMP", nullptr, "  DUMP   ", 0, Locked, "emu:cache.dump"},
    {L, "L", "LIST", "  List   ", 0, Locked, "emu:cache.l"},
    {L, "LM", "LISTMODULE", "ListModule", 0, Locked, "emu:cache.lm"},
    {L, "LF", "LISTFUNC", "ListFunc ", 0, Locked, "emu:cache.lf"},
    {L, "LV", "LISTVAR", " ListVar ", 0, Locked, "emu:cache.lv"},
    {L, "RELOAD", nullptr, " RELOAD  ", 0, Locked, "emu:cache.reload"},
    {L, "CP", "COMPARE", " ComPare ", 0, Locked, "emu:cache.cp"},
    {L, "FLUSH", nullptr, "  FLUSH  ", 0, Locked, "emu:cache.flush"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kFpuTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int EMU_MmuOn() { return g_mmu.on; }

// Replaces offset and access by their physical form where an entry covers the address. The result
// is the byte count that stays within one 4K page and one entry or gap; remaining receives the
// same count without the page limit.
std::uint32_t EMU_LogicalToPhysical(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining) {
    const std::uint32_t in = *offset, cls = *access;
    // Computed in 64 bits, since the distance from address 0 to the top is 0x100000000 and would
    // become 0 in 32.
    std::int64_t l = std::min<std::int64_t>(0x100000000LL - in, kMaxLength);
    if (g_mmu.on && !(cls & MMU_PHYSICAL) && !g_mmu.logical.empty()) {
        // The top bit is left out, so accesses that differ only there share a cache slot.
        const std::uint32_t key = cls & 0x7FFFFFFFu;
        const auto& list = g_mmu.logical;
        for (std::size_t i = StartPosition(list, g_mmu.logicalSlots, key, in, false); i < list.size(); ++i) {
            MmuEntry* e = list[i];
            // The address lies in a gap and stays as it is. The length ends where the next entry
            // begins, so that a caller going on from there looks up again.
            if (e->logicalStart > in) {
                g_mmu.missWord = in - e->logicalStart;
                l = static_cast<std::int64_t>(e->logicalStart) - in;
                break;
            }
            if (e->logicalEnd < in) continue;
            // A protected range clears the access and leaves the offset. A transparent one adds
            // the page register times 64K: page 3 and 0x1234 give 0x31234.
            if (e->kind == MMU_KIND_PROTECTED) {
                *access = 0;
            } else if (e->kind == MMU_KIND_TRANSPARENT) {
                *offset = in + LINK_Registers(0).w[REG_PCPAGE] * 0x10000u;
                *access = cls | MMU_PHYSICAL;
            } else {
                *offset = e->physicalStart + (in - e->logicalStart);
                *access = cls | MMU_PHYSICAL;
            }
            Remember(g_mmu.logicalSlots, key, e);
            // The end is inclusive, hence the 1. In 64 bits an entry over the whole space doesn't
            // overflow and is capped below.
            l = static_cast<std::int64_t>(e->logicalEnd) - in + 1;
            break;
        }
    }
    if (l <= 0 || l > kMaxLength) l = kMaxLength;
    *remaining = static_cast<std::uint32_t>(l);
    // Counted from the translated offset: 0x8F80 leaves 0x80 bytes in its page.
    const std::uint32_t toPage = kPage - (*offset & (kPage - 1));
    return std::min(static_cast<std::uint32_t>(l), toPage);
}

// The way back. It returns 0 when the address is logical on return, and -1 with both arguments
// untouched when no entry covers it.
int EMU_PhysicalToLogical(std::uint32_t* offset, std::uint32_t* access) {
    const std::uint32_t in = *offset, cls = *access;
    if (!(cls & MMU_PHYSICAL)) return 0;
    // With translation off both address spaces are the same, so dropping the physical bit is
    // enough.
    if (!g_mmu.on) {
        *access = cls & ~MMU_PHYSICAL;
        return 0;
    }
    const auto& list = g_mmu.physical;
    const std::uint32_t key = cls & 0x7FFFFFFFu;
    for (std::size_t i = list.empty() ? 0 : StartPosition(list, g_mmu.physicalSlots, key, in, true); i < list.size(); ++i) {
        MmuEntry* e = list[i];
        // The list is sorted by physical start, so no later entry can hold the address either.
        if (e->physicalStart > in) return -1;
        if (e->physicalEnd < in || !ClassMatches(e->physicalStartClass, cls)) continue;
        *offset = e->logicalStart + (in - e->physicalStart);
        // If neither side names a class, the caller's own class is kept without the physical and
        // id bits. Otherwise the entry's logical class replaces it, and only the top bit comes
        // from the caller.
        if ((e->physicalStartClass & ACCESS_NOCLASS) && (e->logicalStartClass & ACCESS_NOCLASS))
            *access = cls & ~(MMU_PHYSICAL | kIdBits);
        else
            *access = (e->logicalStartClass & 0x7FFFFFFFu) | (cls & 0x80000000u);
        Remember(g_mmu.physicalSlots, key, e);
        return 0;
    }
    return -1;
}

void EMU_MmuReset() {
    // Replaces entries, lists and slots in one step, so no pointer outlives its entry. It also
    // switches translation off.
    g_mmu = MmuState{};
    g_ids.clear();
}

// Returns copies, so the result stays usable when a later command rebuilds the lists.
std::vector<MmuEntry> EMU_MmuList(bool physical) {
    std::vector<MmuEntry> out;
    for (const MmuEntry* e : physical ? g_mmu.physical : g_mmu.logical) out.push_back(*e);
    return out;
}

int EMU_MmuGroup(std::intptr_t) {
    WIN_PrintStatus(StateMessage());
    return CBF_DispatchGroup(CBF_TableValue(kMmuTable));
}

int EMU_CacheGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kCacheTable)); }
int EMU_FpuGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kFpuTable)); }

// This CPU family has no floating-point unit and no MMU registers.
void EMU_FnFpu(void* result, void* const*) { std::memset(result, 0, sizeof(SoftFloat)); }
void EMU_FnFpuCr(void* result, void* const*) { std::memset(result, 0, sizeof(std::int64_t)); }
void EMU_FnMmuRegister(void*, void* const*) { CBF_RaiseError("##EMU_WRONGREG"); }
