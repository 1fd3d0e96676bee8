// Lookups by address over the sorted indexes, with the cursors that make ascending queries cheap.
#include <cstring>

#include "sym/sym_frame.h"
#include "sym/sym_internal.h"

namespace {

const SymIndex& Ix(SymIndexKind k) { return SYM_State().index[k]; }

// Counts the source lines a record stands for, both ends included: firstLine 10 and lastLine 14
// give 5, or 3 under a limit of 3. A record whose lastLine lies further back gives 0 rather than a
// negative count, and a limit of 0 or less means no limit.
int LineCount(const LineRecord* r, int limit) {
    int n = r->lastLine - r->firstLine + 1;
    if (n < 0) n = 0;
    if (limit > 0 && n > limit) n = limit;
    return n;
}

// The smaller of the two limits when both are positive, else the one that is set: limit 10 with
// cutLine 4 gives 4, and so does limit 0 with cutLine 4.
int EffectiveLimit(int limit) {
    const int cut = SYM_Settings().cutLine;
    if (limit > 0 && cut > 0) return limit < cut ? limit : cut;
    return limit > 0 ? limit : cut;
}

// The second test lets a record with an empty range (end one below start) still hold its own start
// address.
bool Holds(const LineRecord* r, std::uint32_t a) { return (r->start <= a && a <= r->end) || r->start == a; }

}  // namespace

// Branch-free search for the last key not above the address; count when every key is above it.
std::uint32_t SYM_SearchKeys(const std::uint32_t* keys, std::uint32_t count, std::uint32_t address) {
    // This test sets up the invariant of the loop, base[0] <= address. Callers recognise the miss
    // by a result that is not below count, which also covers an empty array.
    if (count == 0 || keys[0] > address) return count;
    const std::uint32_t* base = keys;
    std::uint32_t n = count;
    // Each round drops half of the window but keeps the answer in it. Keys 10 20 30 40 50 and
    // address 35: half 2 moves base to 30, then 40 is refused twice, so the result is slot 2.
    // Among equal keys the last one is found, which is why callers that need the first go on to
    // SYM_FirstOfEqualStarts.
    while (n > 1) {
        const std::uint32_t half = n / 2;
        base = base[half] <= address ? base + half : base;
        n -= half;
    }
    return static_cast<std::uint32_t>(base - keys);
}

namespace {

// The last slot of [lo, hi) whose key is not above the address, where keys[lo] is not: in the keys
// for a short range, else through the sampled keys of its blocks first.
std::uint32_t SearchRange(const SymIndex& ix, std::uint32_t lo, std::uint32_t hi, std::uint32_t address) {
    if (hi - lo <= 2 * SYM_TOP_STRIDE || !ix.top) return lo + SYM_SearchKeys(ix.keys + lo, hi - lo, address);
    const std::uint32_t first = lo / SYM_TOP_STRIDE, last = (hi - 1) / SYM_TOP_STRIDE;
    // top[first] is the key of a slot at or before lo, so it is not above the address either and
    // this search cannot miss. The result is a block number, and the block may begin before lo or
    // end after hi, hence the clamping below. Were the stride 16, with lo 20 and hi 100, a hit in
    // block 1 would search slots 20 to 31.
    const std::uint32_t block = first + SYM_SearchKeys(ix.top + first, last - first + 1, address);
    const std::uint32_t from = block * SYM_TOP_STRIDE > lo ? block * SYM_TOP_STRIDE : lo;
    const std::uint32_t to = block * SYM_TOP_STRIDE + SYM_TOP_STRIDE < hi ? block * SYM_TOP_STRIDE + SYM_TOP_STRIDE : hi;
    return from + SYM_SearchKeys(ix.keys + from, to - from, address);
}

}  // namespace

// Finds the last slot whose key is not above the address, by the radix table, the sampled keys or
// a plain search, whichever the index has. A result of ix.count means that no key is low enough.
// Whether the record found reaches up to the address is left to the caller.
std::uint32_t SYM_SearchIndex(const SymIndex& ix, std::uint32_t address) {
    if (ix.radix) {
        if (address < ix.radixBase) return ix.count;
        // With a radixBase of 0x1000 and a radixShift of 8, address 0x1234 falls in bucket 2. An
        // address past the last bucket lies above all keys, so the last slot is the answer.
        const std::uint32_t b = (address - ix.radixBase) >> ix.radixShift;
        if (b >= ix.radixCount) return ix.count - 1;
        // The slots of the bucket; the one before them starts below it, so not above the address.
        const std::uint32_t lo = ix.radix[b], hi = ix.radix[b + 1];
        // The slot is usually within a few entries of the bucket's first: what every caller reads of
        // it next loads while the keys are compared.
        __builtin_prefetch(ix.items + lo);
        if (ix.lineFlags) __builtin_prefetch(ix.lineFlags + lo);
        if (lo == hi || ix.keys[lo] > address) return lo - 1;
        return SearchRange(ix, lo, hi, address);
    }
    if (!ix.top || ix.topCount < 2) return SYM_SearchKeys(ix.keys, ix.count, address);
    const std::uint32_t block = SYM_SearchKeys(ix.top, ix.topCount, address);
    if (block >= ix.topCount) return ix.count;
    const std::uint32_t from = block * SYM_TOP_STRIDE;
    // The last block may be shorter than the stride, so the length is cut to the slots that
    // remain.
    const std::uint32_t n = ix.count - from < SYM_TOP_STRIDE ? ix.count - from : SYM_TOP_STRIDE;
    return from + SYM_SearchKeys(ix.keys + from, n, address);
}

// Moves from any slot of a run of equal keys to the first slot of that run. The slot must be below
// the key count, as keys[slot] is read unchecked.
std::uint32_t SYM_FirstOfEqualStarts(const std::uint32_t* keys, std::uint32_t slot) {
    const std::uint32_t v = keys[slot];
    if (slot == 0 || keys[slot - 1] != v) return slot;
    // Gallop back, then binary-search the first entry of that start.
    std::uint32_t step = 2, lo = slot;
    // Take a run from slot 3 to slot 10, entered at 10: the gallop reaches 8, then 4, then finds
    // another key at 0. The halving between 0 and 4 ends at 3. The doubling step keeps long runs
    // cheap.
    while (lo > 0 && keys[lo - 1] == v) {
        const std::uint32_t next = lo > step ? lo - step : 0;
        if (keys[next] == v) {
            lo = next;
            step *= 2;
        } else {
            std::uint32_t l = next, h = lo;  // keys[l] != v, keys[h] == v
            while (h - l > 1) {
                const std::uint32_t m = l + (h - l) / 2;
                if (keys[m] == v) h = m; else l = m;
            }
            return h;
        }
    }
    return lo;
}

std::uint32_t SYM_NormalizeAccessClass(std::uint32_t classWord) { return classWord; }

// A word with 0x000B in its upper half passes unchanged. Any other keeps just bits 21 and 22 and
// gets a fixed pattern for the rest, so words that differ elsewhere become equal: 0x00400005 gives
// 0x3F500000.
std::uint32_t SYM_CanonicalAccess(std::uint32_t classWord) {
    if ((classWord >> 16) == 0x000B) return classWord;
    return (classWord & 0x00600000u) | 0x3F100000u;
}

FunctionRecord* SYM_FindFunction(std::uint32_t address) {
    SymState& s = SYM_State();
    FunctionRecord* last = s.lastFunction;
    // The last hit is tried first, since queries tend to stay in one function. The pointer is
    // dereferenced here, so it must be cleared before the function records are released.
    if (last && last->start <= address && address <= last->end) return last;
    const SymIndex& ix = Ix(SYM_IX_FUNCTIONS);
    const std::uint32_t slot = SYM_SearchIndex(ix, address);
    if (slot >= ix.count) return nullptr;
    auto* f = static_cast<FunctionRecord*>(ix.items[slot]);
    if (f->end < address) return nullptr;
    s.lastFunction = f;
    return f;
}

SymbolModule* SYM_FindModuleAt(std::uint32_t address) {
    SymState& s = SYM_State();
    const SymIndex& ix = Ix(SYM_IX_MODULES);
    const std::uint32_t slot = SYM_SearchIndex(ix, address);
    if (slot >= ix.count) return nullptr;
    // The cursor is set even when the module found ends below the address and nullptr is returned.
    s.moduleCursor = slot;
    auto* m = static_cast<SymbolModule*>(ix.items[slot]);
    return m->end >= address ? m : nullptr;
}

// Tries the programs in their own order, both range ends included, so the first one wins where
// ranges overlap.
SymbolProgram* SYM_FindProgramAt(std::uint32_t address) {
    for (int i = 0; i < SYM_ProgramCount(); ++i) {
        SymbolProgram* p = SYM_Program(i);
        if (p->start <= address && address <= p->end) return p;
    }
    return nullptr;
}

// The comparison is exact and does not follow the caseSensitive setting.
SymbolProgram* SYM_FindProgramByName(const char* name) {
    for (int i = 0; i < SYM_ProgramCount(); ++i) {
        SymbolProgram* p = SYM_Program(i);
        if (std::strcmp(p->nameBuffer, name) == 0) return p;
    }
    return nullptr;
}

SymbolItem* SYM_FindSymbolBelow(std::uint32_t address) {
    SymState& s = SYM_State();
    const SymIndex& ix = Ix(SYM_IX_STATICS);
    std::uint32_t slot = SYM_SearchIndex(ix, address);
    if (slot >= ix.count) return nullptr;
    slot = SYM_FirstOfEqualStarts(ix.keys, slot);
    // SYM_FindDataSymbolBelow continues from this slot, so it has to be stored before the item is
    // judged.
    s.moduleCursor = slot;
    auto* it = static_cast<SymbolItem*>(ix.items[slot]);
    // An item whose end is one below its start has no size and is accepted for any address up to
    // the next start: start 0x100 with end 0xFF answers for 0x180 if the next item starts at
    // 0x200. A sized item must reach the address.
    if (it->end == it->start - 1 || it->end >= address) return it;
    return nullptr;
}

// Prefers a variable that covers the address over a label found inside it, for instance a label in
// the middle of an array. The nearest variable before the label decides: if it ends too early, the
// label stays the answer.
SymbolItem* SYM_FindDataSymbolBelow(std::uint32_t address) {
    SymbolItem* it = SYM_FindSymbolBelow(address);
    if (!it || it->kind != SYM_KIND_LABEL) return it;
    const SymIndex& ix = Ix(SYM_IX_STATICS);
    for (std::uint32_t i = SYM_State().moduleCursor; i-- > 0;) {
        auto* v = static_cast<SymbolItem*>(ix.items[i]);
        if (v->kind == SYM_KIND_VARIABLE) return v->end >= address ? v : it;
    }
    return it;
}

SymbolItem* SYM_StaticAt(std::uint32_t address) {
    const SymIndex& ix = Ix(SYM_IX_STATICS);
    std::uint32_t slot = SYM_SearchIndex(ix, address);
    // Only an item that starts exactly at the address counts; one that merely covers it does not.
    if (slot >= ix.count || ix.keys[slot] != address) return nullptr;
    return static_cast<SymbolItem*>(ix.items[SYM_FirstOfEqualStarts(ix.keys, slot)]);
}

// The kind selects how value is read: -1 is a static address, -2 a register number, and other
// kinds are a register that value is an offset to, if it is the frame or static register. For any
// remaining kind, value is taken as the address itself.
SymbolItem* SYM_FindVariableAt(std::uint32_t pc, std::uint32_t value, int kind) {
    const SymSettings& st = SYM_Settings();
    auto staticAt = [](std::uint32_t a) -> SymbolItem* {
        // These values are refused before the search, so a symbol that starts at one of them is
        // not reported here.
        if (a == 0 || a == 1 || a == 0xFFFFFFFFu) return nullptr;
        return SYM_StaticAt(a);
    };
    if (kind == -1) return staticAt(value);
    auto scanLocals = [&](auto accept) -> SymbolItem* {
        FunctionRecord* f = SYM_FindFunction(pc);
        if (!f || !f->scope) return nullptr;
        for (SymbolItem* l = f->scope->next; l; l = l->next) {
            // The walk ends at the first block directly under a function, so locals listed after
            // it are not considered. The first accepted variable that is live at pc wins.
            if (l->kind == SYM_KIND_BLOCK && l->parent && l->parent->kind == SYM_KIND_FUNCTION) break;
            if (l->kind != SYM_KIND_VARIABLE) continue;
            auto* v = static_cast<SymbolLocal*>(l);
            if (accept(v) && v->liveStart <= pc && pc <= v->liveEnd) return v;
        }
        return nullptr;
    };
    if (kind == -2)
        return scanLocals([&](SymbolLocal* v) { return (v->itemClass & SYM_CLASS_REGISTER) && v->start == value; });
    int reg = kind;
    // A number below 8 also matches the frame register 8 above it: kind 3 counts as 11 when
    // frameRegister is 11.
    if (reg < 8 && reg + 8 == st.frameRegister) reg = st.frameRegister;
    if (reg == st.frameRegister || (kind < 8 && kind == st.frameRegister))
        return scanLocals([&](SymbolLocal* v) {
            return (v->itemClass & SYM_CLASS_FRAME) && !(v->itemClass & SYM_CLASS_STATIC) &&
                   static_cast<int>(v->location) == st.frameRegister && v->start == value;
        });
    if (kind == st.staticRegister) {
        const SymRegisterBlock* b = SYM_TargetAccess().currentRegisters();
        // The range test must come before r[kind] is read, and without valid registers there is no
        // base to add the offset to.
        if (!b || !b->valid || kind < 0 || kind >= SYM_REG_WORDS) return nullptr;
        return staticAt(b->r[kind] + value);
    }
    return staticAt(value);
}

namespace {

// The slot's record holds the address, decided from the keys where the flags allow it.
bool SlotHolds(const SymIndex& ix, std::uint32_t slot, std::uint32_t address) {
    // The flag says that the record reaches up to the next start, so the record itself need not be
    // loaded. It may be set only where keys[slot + 1] can be read.
    if (ix.lineFlags[slot] & SYM_LINE_UNTIL_NEXT) return ix.keys[slot] <= address && address < ix.keys[slot + 1];
    return Holds(static_cast<LineRecord*>(ix.items[slot]), address);
}

}  // namespace

// Finds the first line record that holds the address and leaves lineCursor on it.
// SYM_FindLastLineAt and SYM_MoveLineCursor depend on that position. The count, if asked for, is 0
// on every failure.
LineRecord* SYM_FindLine(std::uint32_t address, int* count, int limit) {
    SymState& s = SYM_State();
    if (count) *count = 0;
    if (s.indexNotReady) return nullptr;
    limit = EffectiveLimit(limit);
    SymHooks& h = SYM_Hooks();
    // The hook runs before the index is looked at, so that lines it loads can be found by this
    // same call.
    if (h.autoLoadEntriesExist()) h.autoLoadForAddress(address);
    const SymIndex& ix = Ix(SYM_IX_LINES);
    if (ix.count == 0) return nullptr;
    // The second round serves only the case where the lines of the source had to be read first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint32_t slot = 0;
        bool taken = false;
        // The cursor's record or the next one, for an address below the start after them (else the
        // search answers, as it does for every address the cursor cannot decide).
        const std::uint32_t c = s.lineCursor;
        if (s.lineCursorValid && c < ix.count && ix.keys[c] <= address && (c + 2 >= ix.count || address < ix.keys[c + 2])) {
            if (ix.keys[c] != 0 && ix.keys[c] <= address && SlotHolds(ix, c, address)) {
                slot = c;
                taken = true;
            } else if (c + 1 < ix.count) {
                // The two keys must differ, so that the cursor moves on to the first record of the
                // next start and not to a second record of the same one.
                if (ix.keys[c + 1] <= address && ix.keys[c] != ix.keys[c + 1] && SlotHolds(ix, c + 1, address)) {
                    slot = ++s.lineCursor;
                    taken = true;
                }
            } else if (ix.keys[c] <= address && !SlotHolds(ix, c, address)) {
                return nullptr;
            }
        }
        if (!taken) {
            slot = SYM_SearchIndex(ix, address);
            if (slot >= ix.count) return nullptr;
            slot = SYM_FirstOfEqualStarts(ix.keys, slot);
            // The cursor is stored before the record is tested, so even a miss leaves it close to
            // the next ascending address.
            s.lineCursor = slot;
            s.lineCursorValid = true;
            if (!SlotHolds(ix, slot, address)) return nullptr;
        }
        auto* r = static_cast<LineRecord*>(ix.items[slot]);
        // The flag spares later lookups the check of the source; it is set once the source is
        // known to have no reader pending.
        if (!(ix.lineFlags[slot] & SYM_LINE_READY)) {
            SourceRecord* src = SYM_LineSource(r);
            if (!src) return nullptr;
            if (src->reader) {
                // Lines read on demand: read them once, then look again.
                if (SYM_RefreshSourceLines(src, 0, 0xFFFFFFFFu) == -1) return nullptr;
                // Reading the lines may have changed the index, so the slot is looked up afresh.
                continue;
            }
            ix.lineFlags[slot] |= SYM_LINE_READY;
        }
        if (count) {
            int n = 0;
            // Records that share the start are counted together, each cut to the limit on its own:
            // 3 and 2 lines give 5, or 2 under a limit of 1.
            for (std::uint32_t i = slot; i < ix.count && ix.keys[i] == ix.keys[slot]; ++i)
                n += LineCount(static_cast<LineRecord*>(ix.items[i]), limit);
            *count = n;
        }
        return r;
    }
    return nullptr;
}

LineRecord* SYM_FindLastLineAt(std::uint32_t address, int* count, int limit) {
    LineRecord* r = SYM_FindLine(address, count, limit);
    if (!r) return nullptr;
    const SymIndex& ix = Ix(SYM_IX_LINES);
    // SYM_FindLine left the cursor on the first record of this start. The walk uses a copy, so the
    // cursor stays there.
    std::uint32_t i = SYM_State().lineCursor;
    while (i + 1 < ix.count && ix.keys[i + 1] == r->start) ++i;
    return static_cast<LineRecord*>(ix.items[i]);
}

LineRecord* SYM_FindLineStart(std::uint32_t address, int* count, int limit) {
    LineRecord* r = SYM_FindLine(address, count, limit);
    if (r && r->start == address) return r;
    // A record that holds the address without starting at it is no match, so the count it produced
    // is withdrawn.
    if (count) *count = 0;
    return nullptr;
}

std::uint32_t SYM_LineCursorSlot() { return SYM_State().lineCursor; }

// Moves by delta source lines, counted from the first line of the record given. The result is the
// 1-based line within the record reached, or 0 when the move fails. On a failed walk, out still
// receives the record where it stopped. outSlot is written only when the table of the source is
// used.
int SYM_MoveLineCursor(LineRecord* line, int* slotIn, int delta, int useSourceTable, LineRecord** out, int* outSlot) {
    SymState& s = SYM_State();
    const int cut = SYM_Settings().cutLine;
    SourceRecord* src = SYM_LineSource(line);
    if (out) *out = line;
    if (!src) return 0;
    if (src->reader) SYM_RefreshSourceLines(src, 0, 0xFFFFFFFFu);
    int offset = 0;
    if (useSourceTable && src->lines && src->lineArrayCount) {
        int pos = -1;
        // A slot that still points to the record saves the linear search through the table.
        if (slotIn && *slotIn >= 0 && static_cast<std::uint32_t>(*slotIn) < src->lineArrayCount &&
            src->lines[*slotIn] == line)
            pos = *slotIn;
        for (std::uint32_t i = 0; pos < 0 && i < src->lineArrayCount; ++i)
            if (src->lines[i] == line) pos = static_cast<int>(i);
        if (pos < 0) return 0;
        const int n = static_cast<int>(src->lineArrayCount);
        bool ok = true;
        if (delta == SYM_LINE_FIRST) {
            pos = 0;
        } else if (delta == SYM_LINE_LAST) {
            pos = n - 1;
            offset = LineCount(src->lines[pos], cut) - 1;
        } else if (delta < 0) {
            int sum = delta;
            while (sum < 0) {
                if (pos == 0) {
                    ok = false;
                    break;
                }
                --pos;
                // A delta of -1 into a record of 5 lines makes sum 4, so the result is 5, its last
                // line. A record of no lines leaves sum negative and is passed over.
                sum += LineCount(src->lines[pos], cut);
            }
            if (ok) offset = sum;
        } else {
            int rest = delta;
            // A delta of 4 from a record of 3 lines leaves 1 in the next record, which makes the
            // result 2.
            while (rest >= LineCount(src->lines[pos], cut)) {
                rest -= LineCount(src->lines[pos], cut);
                if (pos + 1 >= n) {
                    ok = false;
                    break;
                }
                ++pos;
            }
            if (ok) offset = rest;
        }
        if (out) *out = src->lines[pos];
        if (outSlot) *outSlot = pos;
        return ok ? offset + 1 : 0;
    }
    // Over the line index: the cursor must be on the record.
    const SymIndex& ix = Ix(SYM_IX_LINES);
    if (!s.lineCursorValid || s.lineCursor >= ix.count || ix.items[s.lineCursor] != line) return 0;
    std::uint32_t pos = s.lineCursor;
    // Neighbours in the index are ordered by address, so a record of another source marks the end
    // of the walk.
    auto same = [&](std::uint32_t i) { return static_cast<LineRecord*>(ix.items[i])->sourceId == line->sourceId; };
    auto rec = [&](std::uint32_t i) { return static_cast<LineRecord*>(ix.items[i]); };
    bool ok = true;
    if (delta == SYM_LINE_FIRST) {
        while (pos > 0 && same(pos - 1)) --pos;
    } else if (delta == SYM_LINE_LAST) {
        while (pos + 1 < ix.count && same(pos + 1)) ++pos;
    } else if (delta < 0) {
        int sum = delta;
        while (sum < 0) {
            if (pos == 0 || !same(pos - 1)) {
                ok = false;
                break;
            }
            --pos;
            sum += LineCount(rec(pos), cut);
        }
        if (ok) offset = sum;
    } else {
        int rest = delta;
        while (rest >= LineCount(rec(pos), cut)) {
            rest -= LineCount(rec(pos), cut);
            if (pos + 1 >= ix.count || !same(pos + 1)) {
                ok = false;
                break;
            }
            ++pos;
        }
        if (ok) offset = rest;
    }
    // Goes back to the first record of the start, where SYM_FindLine also puts the cursor, and
    // adds the lines passed. From the second line of a record that follows one of 3 lines at the
    // same start, offset 1 becomes 4 and the result 5.
    while (ok && pos > 0 && ix.keys[pos - 1] == ix.keys[pos]) {
        --pos;
        offset += LineCount(rec(pos), cut);
    }
    s.lineCursor = pos;
    if (out) *out = rec(pos);
    return ok ? offset + 1 : 0;
}

// Moving by the full line count of the record lands on the first line of the next one. The slot is
// both the hint for the search and the place for the new position.
int SYM_StepLineCursor(int* slot, LineRecord** out, int useSourceTable) {
    if (!out || !*out) return 0;
    return SYM_MoveLineCursor(*out, slot, LineCount(*out, SYM_Settings().cutLine), useSourceTable, out, slot);
}

int SYM_NextLineAddress(std::uint32_t* address, int backwards) {
    LineRecord* r = SYM_FindLine(*address, nullptr, 0);
    if (!r) return 0;
    LineRecord* out = nullptr;
    int slot = -1;
    const int n = LineCount(r, SYM_Settings().cutLine);
    // The move follows the order of the source's line table if there is one, so the new address
    // may be lower even when stepping forwards. On failure the caller's address is unchanged.
    if (!SYM_MoveLineCursor(r, nullptr, backwards ? -1 : n, 1, &out, &slot) || !out) return 0;
    *address = out->start;
    return 1;
}

// Stack records are not tested for an end: each applies until the next start, and the last one to
// all addresses above it.
StackRecord* SYM_FindStackRecord(std::uint32_t address) {
    SymState& s = SYM_State();
    const SymIndex& ix = Ix(SYM_IX_STACKS);
    if (ix.count == 0) return nullptr;
    if (s.stackCursorValid && s.stackCursor < ix.count && ix.keys[s.stackCursor] <= address) {
        const std::uint32_t c = s.stackCursor;
        if (c + 1 >= ix.count || ix.keys[c + 1] > address) return static_cast<StackRecord*>(ix.items[c]);
        // With keys 0x100, 0x140 and 0x180 and the cursor on the first, address 0x150 is answered
        // by the second without a search.
        if (c + 2 >= ix.count || ix.keys[c + 2] > address) {
            s.stackCursor = c + 1;
            return static_cast<StackRecord*>(ix.items[c + 1]);
        }
    }
    const std::uint32_t slot = SYM_SearchIndex(ix, address);
    if (slot >= ix.count) return nullptr;
    s.stackCursor = slot;
    s.stackCursorValid = true;
    return static_cast<StackRecord*>(ix.items[slot]);
}

// Unlike the stack records, the last record here answers only for its own start: with a last key
// of 0x200, address 0x200 finds it and 0x204 gives nullptr. The cursor path and the search path
// both keep this rule.
StackRecord* SYM_FindFrameOffsetRecord(std::uint32_t address) {
    SymState& s = SYM_State();
    const SymIndex& ix = Ix(SYM_IX_FRAMEOFFSETS);
    if (ix.count == 0) return nullptr;
    if (s.frameCursorValid && s.frameCursor < ix.count && ix.keys[s.frameCursor] <= address) {
        const std::uint32_t c = s.frameCursor;
        if (c + 1 < ix.count && ix.keys[c + 1] > address) return static_cast<StackRecord*>(ix.items[c]);
        if (c + 1 >= ix.count) return ix.keys[c] == address ? static_cast<StackRecord*>(ix.items[c]) : nullptr;
    }
    const std::uint32_t slot = SYM_SearchIndex(ix, address);
    if (slot >= ix.count) return nullptr;
    s.frameCursor = slot;
    s.frameCursorValid = true;
    if (ix.keys[slot] == address || slot + 1 < ix.count) return static_cast<StackRecord*>(ix.items[slot]);
    return nullptr;
}
