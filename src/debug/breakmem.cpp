/*
 * Turns the hard breakpoints of the main list into a plan for the break memory and sends only the
 * ranges that differ from the plan sent before. EMU_PlanBreakMemory gathers the pieces, makes them
 * physical, cuts them by memory area into three lists, merges each list, gives the types their
 * flag codes and then transmits list by list. The shared state g_bm keeps the last plan and its
 * codes: the next run compares against it, and the trigger-code lookups read from it, so they give
 * useful codes only after a planning run. A planning failure returns -1.
 */
#include "debug/breakmem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "debug/breakpoints.h"
#include "debug/flagmem.h"
#include "debug/mapper.h"
#include "debug/mmu.h"
#include "debug/system.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kAddressMask = 0xFFFFFF;
// Ten groups still pass; an eleventh distinct pair of types and options makes the planning fail.
constexpr int kMaxExcludeGroups = 10;
// Indexed by list number: Split sorts pieces by these positions and the plan is sent with the kind
// at the same index, so the order must match the list numbers chosen there.
constexpr std::uint32_t kKinds[BREAKMEM_LISTS] = {BREAKMEM_INTERNAL, BREAKMEM_LOW, BREAKMEM_EXTERNAL};
// The data and event types that take a flag code: read, write, A to E.
constexpr std::uint32_t kCodedTypes[] = {BP_READ, BP_WRITE, 0x20, 0x40, 0x80, 0x100, 0x200};
// Must equal the number of entries in kCodedTypes, since the loops over both that table and the
// code array run to it.
constexpr int kCodedCount = 7;
// Single bits, so the codes of several types can be ORed into one flag byte and still be told
// apart.
constexpr std::uint8_t kCodes[] = {1, 2, 4, 8};

// What survives from one planning run to the next. A list in old is replaced only after its
// differences were sent successfully, so after a failed transfer the next run compares with the
// last list that went through.
struct BreakMemoryState {
    std::array<BreakpointList, BREAKMEM_LISTS> old;   // the last programmed plan
    std::array<std::uint8_t, kCodedCount> codes{};    // per coded type, 0 when unused
    bool codesCleared = false;
    bool planChanged = false;
};
BreakMemoryState g_bm;

// Bit 0 of mode suppresses the message; the result is -1 either way.
int Fail(int mode, const char* key) {
    if (!(mode & 1)) WIN_ShowMessage(key);
    return -1;
}

// Orders by start, then by end, so that of two records with the same start the shorter comes
// first.
bool ByStart(const BreakpointRecord* a, const BreakpointRecord* b) {
    if (a->start.offset != b->start.offset) return a->start.offset < b->start.offset;
    return a->end.offset < b->end.offset;
}

// Packs the data entry's index into the low byte and its width into the high byte: index 3 with
// width 2 gives 0x0203. Records without data get BREAKMEM_NO_DATA, which lets Differences compare
// ids without looking at the options.
std::uint16_t DataId(const BreakpointRecord& r) {
    if (!(r.options & BPO_DATA) || r.data < 0) return BREAKMEM_NO_DATA;
    const BreakData* d = EMU_BreakDataEntry(r.data);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(r.data) | (d ? d->width << 8 : 0));
}

// The physical range of a record: translated by the MMU when it is on, else masked to the
// address space.
void Translate(BreakpointRecord& r) {
    // Taken before the start is translated, because the end is rebuilt from the new start plus
    // this length.
    const std::uint32_t length = r.end.offset - r.start.offset;
    if (EMU_MmuOn()) {
        std::uint32_t remaining = 0;
        EMU_LogicalToPhysical(&r.start.offset, &r.start.access, &remaining);
    }
    r.start.offset &= kAddressMask;
    // The length is clamped rather than the end masked, so a range reaching past the address space
    // stops at its top: 0x2000 to 0xFFFFFFFF becomes 0x2000 to 0xFFFFFF instead of wrapping below
    // its start.
    r.end.offset = r.start.offset + std::min(length, kAddressMask - r.start.offset);
}

// Cuts a record at the CPU's memory-area bounds into the three lists; false when a program
// breakpoint falls below the internal areas, where the break memory cannot hold one.
bool Split(const BreakpointRecord& r, std::array<BreakpointList, BREAKMEM_LISTS>& lists) {
    const VothRegionBounds& b = EMU_VothRegionBounds();
    struct Area {
        std::uint32_t start, end;
        int list;
    };
    std::vector<Area> areas;
    // A limit of 0 means there is no low area; without the test the subtraction would wrap to an
    // area covering everything. The other two areas count as absent when their start lies above
    // their end.
    if (b.internalLimit > 0) areas.push_back({0, b.internalLimit - 1, 1});
    if (b.region1Start <= b.region1End) areas.push_back({b.region1Start, b.region1End, 0});
    if (b.region2Start <= b.region2End) areas.push_back({b.region2Start, b.region2End, 0});
    // The search below stops at the first area starting behind the address, which is right only in
    // ascending order.
    std::sort(areas.begin(), areas.end(), [](const Area& x, const Area& y) { return x.start < y.start; });
    // Each pass cuts off one piece that lies wholly in one area or in the gap before the next, and
    // what no area covers goes to list 2. With an internalLimit of 0x1000 and no other area near,
    // 0xF00 to 0x10FF gives 0xF00 to 0xFFF in list 1 and 0x1000 to 0x10FF in list 2.
    for (std::uint64_t a = r.start.offset; a <= r.end.offset;) {
        int list = 2;
        std::uint64_t pieceEnd = r.end.offset;
        for (const Area& area : areas) {
            if (a >= area.start && a <= area.end) {
                list = area.list;
                pieceEnd = std::min<std::uint64_t>(pieceEnd, area.end);
                break;
            }
            if (area.start > a) {
                pieceEnd = std::min<std::uint64_t>(pieceEnd, area.start - 1);
                break;
            }
        }
        if (list == 1 && (r.types & BP_PROGRAM)) return false;
        BreakpointRecord* p = EMU_AppendBreakpointSlot(lists[static_cast<std::size_t>(list)]);
        *p = r;
        // The copy brought the whole record's range and link along, so start, end, range and next
        // are set anew for the piece.
        p->start = AddressValue{static_cast<std::uint32_t>(a), kKinds[list]};
        p->end = AddressValue{static_cast<std::uint32_t>(pieceEnd), kKinds[list]};
        p->range = p->start.offset != p->end.offset;
        p->next = nullptr;
        a = pieceEnd + 1;
    }
    return true;
}

// Each EXCLUDE group (members of equal types and options) becomes the ranges outside its members.
std::vector<BreakpointRecord> Complements(const std::vector<const BreakpointRecord*>& members) {
    std::vector<const BreakpointRecord*> sorted = members;
    std::sort(sorted.begin(), sorted.end(), ByStart);
    std::vector<BreakpointRecord> out;
    // The results take their types and the other settings from the first member, so the group must
    // not be empty. The exclude option is dropped because the results are ordinary ranges.
    BreakpointRecord shape = *sorted.front();
    shape.options &= ~BPO_EXCLUDE;
    std::uint64_t from = 0;
    auto add = [&](std::uint64_t s, std::uint64_t e) {
        BreakpointRecord p = shape;
        p.start.offset = static_cast<std::uint32_t>(s);
        p.end.offset = static_cast<std::uint32_t>(e);
        out.push_back(p);
    };
    // Members 0x100 to 0x1FF and 0x300 to 0x3FF give 0 to 0xFF, 0x200 to 0x2FF and 0x400 to
    // 0xFFFFFFFF. Taking the maximum keeps a member nested in an earlier one from moving the
    // position back.
    for (const BreakpointRecord* m : sorted) {
        if (m->start.offset > from) add(from, m->start.offset - 1);
        from = std::max<std::uint64_t>(from, std::uint64_t{m->end.offset} + 1);
    }
    // A member ending at 0xFFFFFFFF moves the 64-bit position to 0x100000000, and then no last
    // range is added; in 32 bits it would wrap to 0.
    if (from <= 0xFFFFFFFFu) add(from, 0xFFFFFFFFu);
    return out;
}

// Joins touching records of equal settings.
void JoinAdjacent(BreakpointList& l) {
    EMU_SortBreakpointList(l, ByStart);
    for (std::size_t i = 0; i + 1 < l.sorted.size(); ++i) {
        BreakpointRecord* a = l.sorted[i];
        BreakpointRecord* b = l.sorted[i + 1];
        if (std::uint64_t{a->end.offset} + 1 != b->start.offset || a->types != b->types || a->options != b->options ||
            a->data != b->data)
            continue;
        a->end = b->end;
        a->range = 1;
        b->state = 0;
        EMU_SortBreakpointList(l, ByStart);
        // Looks at the same record again, as its new end may touch the next one: 0 to 0xF, 0x10 to
        // 0x1F and 0x20 to 0x2F become one record. At index 0 the unsigned counter wraps and the
        // loop's increment brings it back to 0.
        --i;
    }
}

int CodeIndex(std::uint32_t type) {
    for (int i = 0; i < kCodedCount; ++i)
        if (kCodedTypes[i] == type) return i;
    return -1;
}

// Gives every coded type in use a code no other type has, keeping the codes of the last plan
// (the trigger program, compiled with them, then needs no recompilation). -1 with more types than
// codes, 1 when the codes changed, else 0. Each record gets its flag byte.
int AssignFlagCodes(std::array<BreakpointList, BREAKMEM_LISTS>& lists) {
    std::uint32_t used = 0;
    for (BreakpointList& l : lists)
        for (const BreakpointRecord* r : l.sorted) used |= r->types;
    std::array<std::uint8_t, kCodedCount> codes{};
    std::uint8_t taken = 0;
    // The old codes are kept in a pass of their own before new ones are handed out. If write held
    // code 1 and read is added, write keeps 1 and read gets 2; in a single pass read comes first
    // and would take 1.
    for (int i = 0; i < kCodedCount; ++i) {
        const std::uint8_t prev = g_bm.codesCleared ? 0 : g_bm.codes[static_cast<std::size_t>(i)];
        if ((used & kCodedTypes[i]) && prev && !(taken & prev)) {
            codes[static_cast<std::size_t>(i)] = prev;
            taken |= prev;
        }
    }
    for (int i = 0; i < kCodedCount; ++i) {
        if (!(used & kCodedTypes[i]) || codes[static_cast<std::size_t>(i)]) continue;
        std::uint8_t pick = 0;
        for (std::uint8_t c : kCodes)
            if (!pick && !(taken & c)) pick = c;
        // A fifth type in use finds the four codes taken. The return comes before g_bm is touched,
        // so the codes of the last plan stay in force.
        if (!pick) return -1;
        codes[static_cast<std::size_t>(i)] = pick;
        taken |= pick;
    }
    // A type that went out of use counts as a change too, since its code falls back to 0. Cleared
    // codes count as changed even if the same ones are handed out again.
    const int changed = g_bm.codesCleared || codes != g_bm.codes ? 1 : 0;
    g_bm.codes = codes;
    g_bm.codesCleared = false;
    for (BreakpointList& l : lists)
        for (BreakpointRecord* r : l.sorted) {
            std::uint8_t flag = (r->types & BP_PROGRAM) ? BREAKMEM_PROGRAM_FLAG : 0;
            for (int i = 0; i < kCodedCount; ++i)
                if (r->types & kCodedTypes[i]) flag |= codes[static_cast<std::size_t>(i)];
            r->flagByte = flag;
        }
    return changed;
}

// Compares record by record at equal positions, so both lists must be sorted the same way.
bool SamePlan(const BreakpointList& a, const BreakpointList& b) {
    if (a.sorted.size() != b.sorted.size()) return false;
    for (std::size_t i = 0; i < a.sorted.size(); ++i) {
        const BreakpointRecord* x = a.sorted[i];
        const BreakpointRecord* y = b.sorted[i];
        if (x->start.offset != y->start.offset || x->end.offset != y->end.offset || x->flagByte != y->flagByte)
            return false;
    }
    return true;
}

// Flag memory and break memory share the emulation memory's flag bits: a region that MAP.Flag
// gave flag memory cannot hold breakpoints.
bool OverlapsFlagMemory(const BreakpointList& l) {
    for (const BreakpointRecord* r : l.sorted) {
        // Steps from one map region to the next, using the remaining length the lookup reports; a
        // length of 0 ends the walk for this record, which would otherwise never advance.
        for (std::uint64_t a = r->start.offset; a <= r->end.offset;) {
            std::uint32_t remaining = 0;
            const std::uint32_t flags = EMU_MapRegionLookup(static_cast<std::uint32_t>(a), r->start.access, &remaining);
            if (flags & (MAPF_READFLAG | MAPF_WRITEFLAG)) return true;
            if (remaining == 0) break;
            a += remaining;
        }
    }
    return false;
}

// One changed range, first to last, with the flags and data id to send. The holder is the whole
// record or gap of the new plan around that range, so it can be wider than the range itself.
struct Entry {
    std::uint32_t first, last, holderStart, holderEnd;
    std::uint8_t newFlag, oldFlag;
    std::uint16_t dataId;
};

const BreakpointRecord* Covering(const BreakpointList& l, std::uint32_t a) {
    for (const BreakpointRecord* r : l.sorted)
        if (r->start.offset <= a && r->end.offset >= a) return r;
    return nullptr;
}

// The changed ranges between two plans of one kind, each with the new plan's record or gap
// that holds it.
std::vector<Entry> Differences(const BreakpointList& now, const BreakpointList& before) {
    // Cutting at each start and just behind each end of both plans leaves stretches in which
    // neither plan changes, so looking at a stretch's first address is enough. The cuts are 64-bit
    // because an end of 0xFFFFFFFF puts one at 0x100000000.
    std::vector<std::uint64_t> cuts;
    for (const BreakpointList* l : {&now, &before})
        for (const BreakpointRecord* r : l->sorted) {
            cuts.push_back(r->start.offset);
            cuts.push_back(std::uint64_t{r->end.offset} + 1);
        }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Entry> out;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::uint32_t from = static_cast<std::uint32_t>(cuts[i]), to = static_cast<std::uint32_t>(cuts[i + 1] - 1);
        const BreakpointRecord* n = Covering(now, from);
        const BreakpointRecord* o = Covering(before, from);
        const std::uint8_t nf = n ? n->flagByte : 0, of = o ? o->flagByte : 0;
        // A removed breakpoint has no new record, so its entry carries the data id of the old one.
        const std::uint16_t id = n && nf ? DataId(*n) : o ? DataId(*o) : BREAKMEM_NO_DATA;
        // If the old plan had 0x100 to 0x1FF and the new one has 0x100 to 0x2FF with equal flags
        // and data, the first stretch is skipped and only 0x200 to 0x2FF is reported, with holder
        // 0x100 to 0x2FF.
        if (nf == of && (!n || !o || DataId(*n) == DataId(*o))) continue;
        std::uint32_t holderStart = 0, holderEnd = 0xFFFFFFFFu;
        if (n) {
            holderStart = n->start.offset, holderEnd = n->end.offset;
        } else {
            // The gap runs from behind the last record before the stretch to just before the first
            // one after it; with an empty new plan it is the full 32-bit range. This relies on the
            // list being sorted.
            for (const BreakpointRecord* r : now.sorted) {
                if (r->end.offset < from) holderStart = r->end.offset + 1;
                else if (r->start.offset > to) {
                    holderEnd = r->start.offset - 1;
                    break;
                }
            }
        }
        if (!out.empty()) {
            Entry& last = out.back();
            // Joins neighbouring stretches that differ only by a cut, for example two touching old
            // records of equal flags and data that both fall into one new gap.
            if (std::uint64_t{last.last} + 1 == from && last.holderStart == holderStart && last.newFlag == nf &&
                last.oldFlag == of && last.dataId == id) {
                last.last = to;
                continue;
            }
        }
        out.push_back(Entry{from, to, holderStart, holderEnd, nf, of, id});
    }
    return out;
}

// Stores the value low byte first, whatever the host's byte order.
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

int WriteBreakMemoryDiff(const BreakpointList& now, const BreakpointList& before, std::uint32_t kind) {
    const std::vector<Entry> entries = Differences(now, before);
    constexpr std::size_t kPerMessage = BREAKMEM_MESSAGE_BYTES / BREAKMEM_ENTRY_SIZE;
    // Sends as many whole entries per message as fit and stops at the first status other than 1;
    // batches before it have already gone out by then. Equal plans give no entries, so nothing is
    // sent and the result is 1.
    for (std::size_t at = 0; at < entries.size(); at += kPerMessage) {
        LinkMessage* m = LINK_GetMessage();
        const std::size_t n = std::min(kPerMessage, entries.size() - at);
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = entries[at + i];
            std::uint8_t* p = m->data() + BREAKMEM_ENTRY_SIZE * i;
            Put32(p, e.first);
            Put32(p + 4, e.last);
            Put32(p + 8, e.holderStart);
            Put32(p + 12, e.holderEnd);
            p[16] = e.newFlag;
            p[17] = e.oldFlag;
            p[18] = static_cast<std::uint8_t>(e.dataId);
            p[19] = static_cast<std::uint8_t>(e.dataId >> 8);
        }
        const int status = EMU_SendBreakpointTable(m, static_cast<std::uint32_t>(n * BREAKMEM_ENTRY_SIZE), kind);
        if (status != 1) return status;
    }
    return 1;
}

}  // namespace

bool EMU_HasBreakMemory() { return (LINK_SystemKind() & SK_VOTH) != 0; }

// The address field carries the kind of list and the access field the number of entries, so length
// must be a whole multiple of the entry size. A transmit status of 0 leads to waiting for the
// result; another status is returned directly.
int EMU_SendBreakpointTable(LinkMessage* m, std::uint32_t length, std::uint32_t kind) {
    m->bytes[LM_COMMAND] = LINK_CMD_PLAN;
    m->bytes[LM_SUBCODE] = BREAKMEM_TABLE_SUBCODE;
    LINK_Put32(m, LM_ADDRESS, kind);
    LINK_Put32(m, LM_ACCESS, length / BREAKMEM_ENTRY_SIZE);
    int status = LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + length, 24), 24);
    if (status == 0) status = LINK_WaitResult(m);
    return status;
}

// Returns 1 on success and -1 on failure. running and stopped are changed only when the target
// really had to be stopped here, which tells the caller that it was this call that stopped it.
int EMU_PlanBreakMemory(int mode, bool& running, bool& stopped) {
    std::array<BreakpointList, BREAKMEM_LISTS> lists;
    std::vector<BreakpointRecord> pieces;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<const BreakpointRecord*>> excluded;
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) {
        if (!(r->state & BPS_HARD) || (r->options & BPO_DISABLED)) continue;
        if (r->options & BPO_DATA) EMU_TakeBreakData(r->data);   // its data id goes with the entries
        // Excluding ranges are held back, because the ranges outside them can be formed only once
        // all members of a group are known.
        if (r->options & BPO_EXCLUDE) excluded[{r->types, r->options}].push_back(r);
        else pieces.push_back(*r);
    }
    if (excluded.size() > static_cast<std::size_t>(kMaxExcludeGroups)) return Fail(mode, "#emu_toomhard");
    for (const auto& [key, members] : excluded)
        for (const BreakpointRecord& p : Complements(members)) pieces.push_back(p);
    for (BreakpointRecord& p : pieces) {
        Translate(p);
        if (!Split(p, lists)) return Fail(mode, "#emu_noshard");
    }
    for (BreakpointList& l : lists) {
        EMU_SortBreakpointList(l, ByStart);
        // Touching records are joined before the merge and again after it, since merging can leave
        // new neighbours with equal settings.
        JoinAdjacent(l);
        if (EMU_MergeBreakpointList(l, BP_ALL, 1, ByStart) < 0) return Fail(mode, "#emu_nosbpmix");
        JoinAdjacent(l);
    }
    // Must follow the merge, which settles the types of each record, and precede the comparisons,
    // which use the flag bytes written here.
    const int changed = AssignFlagCodes(lists);
    if (changed < 0) return Fail(mode, "#emu_toomanybpt");
    g_bm.planChanged = changed != 0;
    for (int i = 0; i < BREAKMEM_LISTS; ++i)
        g_bm.planChanged = g_bm.planChanged ||
                           !SamePlan(lists[static_cast<std::size_t>(i)], g_bm.old[static_cast<std::size_t>(i)]);
    // With memory-access mode 1 the break memory cannot change under the running target.
    if (running && EMU_Settings().memAccess == 1) {
        bool differs = changed != 0;
        for (int i = 0; i < BREAKMEM_LISTS; ++i)
            differs = differs || !SamePlan(lists[static_cast<std::size_t>(i)], g_bm.old[static_cast<std::size_t>(i)]);
        if (differs) {
            if (!EMU_StopTargetForChange(mode)) return -1;
            running = false;
            stopped = true;
        }
    }
    for (int i = 0; i < BREAKMEM_LISTS; ++i) {
        BreakpointList& now = lists[static_cast<std::size_t>(i)];
        BreakpointList& before = g_bm.old[static_cast<std::size_t>(i)];
        // A list that is empty now but was not before still has to be sent, as its old flags must
        // be taken out.
        if (now.sorted.empty() && before.sorted.empty()) continue;
        if (OverlapsFlagMemory(now)) return Fail(mode, "#emu_bpflagmap");
        const int status = WriteBreakMemoryDiff(now, before, kKinds[i]);
        if (status != 1) {
            EMU_SetError(status);
            if (!(mode & 1)) EMU_ShowError();
            return -1;
        }
        before = std::move(now);
        EMU_SortBreakpointList(before, ByStart);
    }
    return 1;
}

// Hands out the stored plan itself, not a copy, so a change through the reference alters what the
// next run compares with. The index is not checked and must be below BREAKMEM_LISTS.
BreakpointList& EMU_BreakMemoryPlan(int list) { return g_bm.old[static_cast<std::size_t>(list)]; }

// Gives 0 both for a type that takes no code and for one the last plan did not use.
std::uint8_t EMU_BreakMemoryFlagCode(std::uint32_t type) {
    const int i = CodeIndex(type);
    return i < 0 ? 0 : g_bm.codes[static_cast<std::size_t>(i)];
}

// Only marks the codes: lookups go on returning the old ones until the next planning run assigns
// afresh.
void EMU_ClearFlagCodes() { g_bm.codesCleared = true; }

// The lowest matching type bit decides, and its present flag code selects the trigger code: a type
// holding flag code 4 gives 539. A type without a flag code still returns 1, but with -1 in code.
// With no matching bit the result is 0 and both outputs stay untouched.
int EMU_BreakTypeToTriggerCode(std::uint32_t types, int* code, int* extra) {
    for (std::uint32_t bit = BP_READ; bit <= 0x200; bit <<= 1) {
        if (!(types & bit)) continue;
        switch (EMU_BreakMemoryFlagCode(bit)) {
            case 1: *code = 526; break;
            case 2: *code = 532; break;
            case 4: *code = 539; break;
            case 8: *code = 545; break;
            default: *code = -1; break;
        }
        *extra = -1;
        return 1;
    }
    return 0;
}

// Needs no flag codes, as the position of the lowest event bit gives the result: 0x80 is 0x20
// shifted by 2, so code becomes 515.
int EMU_EventTypeToTriggerCode(std::uint32_t types, int* code) {
    for (int n = 0; n < 5; ++n)
        if (types & (0x20u << n)) {
            *code = 513 + n;
            return 1;
        }
    return 0;
}

// Reflects the last planning run that got past the flag codes; one that failed earlier leaves the
// previous answer.
bool EMU_BreakMemoryPlanChanged() { return g_bm.planChanged; }

void EMU_ResetBreakMemoryForTests() { g_bm = BreakMemoryState{}; }
