/*
 * Runs protocol decoders over the records of a trace and turns what they find into a time-ordered
 * list of events. PROTO_Setup creates a context, fills its table of service functions and lets a
 * built-in decoder or a loaded library read its arguments and register its functions through that
 * table. PROTO_Decode then runs the passes level by level, level 1 on the samples and each further
 * level on the items of the one below, and BuildEvents assigns the items to records by time. The
 * context owns the buffers, the decoder's memory blocks and the library, so it has to outlive all
 * use of the items.
 */
#include "trace/protocol/engine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/timing.h"
#include "sim/loader.h"
#include "trace/items.h"
#include "trace/names.h"
#include "trace/protocol/output.h"

namespace {

// A pass whose worst case of one item per record stays below this size gets that room at once;
// larger ones start smaller and grow in RunPass.
constexpr std::int64_t kSmallPassBytes = 1048576;
constexpr std::int64_t kMaxStartItems = 1048576;
constexpr int kRefreshEvery = 4096;

// The result of the last decoder library's entry: what a wildcard name, which loads nothing, takes.
int g_lastEntryResult = 0;

// The block is zeroed and entered in the context's set, so whatever the decoder does not free
// itself goes with the context. Size 0 still allocates one byte, which leaves null to mean out of
// memory.
void* Alloc(ProtoContext* c, std::uint32_t size) {
    void* p = std::calloc(1, size ? size : 1);
    if (p) PROTO_Host(c)->blocks.insert(p);
    return p;
}
// Only blocks found in the set are freed, so null, a foreign pointer or a block already given back
// is ignored.
void Free(ProtoContext* c, void* block) {
    if (block && PROTO_Host(c)->blocks.erase(block)) std::free(block);
}
// A negative level leaves the current setting unchanged.
void SetLevel(ProtoContext* c, int level) {
    if (level >= 0) PROTO_Host(c)->displayLevel = level;
}
int CheckAbort(ProtoContext*) {
    if (!HOST_CheckBreak(0)) return 0;
    HOST_ReportInterrupted();
    return 1;
}
// The mask keeps the result a valid index into passes, and 0 becomes 1 because level 0 stands for
// the plain records and has no pass.
int LevelOf(int level) {
    level &= PROTO_LEVELS;
    return level ? level : 1;
}
// Registering again for the same level replaces the earlier decoder. The level actually used is
// returned, which differs from the argument when LevelOf adjusts it.
int AddDecoder(ProtoContext* c, ProtoDecodeFn fn, std::intptr_t data, int itemSize, int level) {
    ProtocolPass& p = PROTO_Host(c)->passes[LevelOf(level)];
    p.decoder = fn;
    p.decoderData = data;
    p.itemSize = itemSize;
    return LevelOf(level);
}
int AddPrinter(ProtoContext* c, ProtoPrintFn fn, std::intptr_t data, int level) {
    ProtocolPass& p = PROTO_Host(c)->passes[LevelOf(level)];
    p.printer = fn;
    p.printerData = data;
    return LevelOf(level);
}
template <typename F>
void Store(ProtocolHandler<F>& h, F fn, std::intptr_t data, int level) {
    h = ProtocolHandler<F>{fn, data, level};
}
void SetStatistic(ProtoContext* c, ProtoClassifyFn fn, std::intptr_t data, int level) {
    Store(PROTO_Host(c)->statistic, fn, data, level);
}
void SetAux(ProtoContext* c, ProtoAuxFn fn, std::intptr_t data, int level) { Store(PROTO_Host(c)->aux, fn, data, level); }
void SetFind(ProtoContext* c, ProtoMatchFn fn, std::intptr_t data, int level) { Store(PROTO_Host(c)->find, fn, data, level); }
void SetExporter(ProtoContext* c, ProtoPrintFn fn, std::intptr_t data, int level) {
    Store(PROTO_Host(c)->exporter, fn, data, level);
}

// ---- Arguments ------------------------------------------------------------------------------

const CommandEntry kNumberPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// Both limits are inclusive.
void CheckSigned(std::int64_t v, std::int64_t low, std::int64_t high) {
    if (v < low) CBF_RaiseValueTooSmall();
    if (v > high) CBF_RaiseValueTooLarge();
}
// The low word comes first. It is made unsigned before joining, since sign extension would
// otherwise overwrite the high word: the words -1 and 0 give 4294967295, not -1.
std::int64_t Word64(const std::int32_t* w, int at) {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(w[at]) | static_cast<std::uint64_t>(w[at + 1]) << 32);
}

// A number, time or string argument of the accepted types; Empty when left out (mandatory: the
// syntax error).
std::uint32_t ReadValue(std::uint32_t types, bool optional) {
    const std::uint32_t type = CBF_ReadOptionalValue(types, kNumberPrompt);
    if (type == PAR_BIT_EMPTY && !optional) CBF_RaiseError("##cbf_serror");
    return type;
}

// The caller's block carries the limits in and the value out. In 32-bit words, a narrow number has
// its value at 0 and its limits at 1 and 2; a wide one has its value at 0 and 1 and its limits at
// 2 to 3 and 4 to 5. With a null block the argument is still parsed, but neither checked nor
// stored. The result is the type bit of the value read.
int ReadNumber(void* d, std::uint32_t flags, bool wide, std::uint32_t types) {
    const bool optional = flags & PROTO_ARG_OPTIONAL;
    const std::uint32_t type = ReadValue(types, optional);
    if (type == PAR_BIT_EMPTY) return PROTO_ARG_EMPTY;
    auto* w = static_cast<std::int32_t*>(d);
    const std::int64_t v = type == PAR_BIT_TIME ? CBF_Result().value.t.time : CBF_Result().value.i;
    if (wide) {
        if (w && (flags & PROTO_ARG_RANGE)) CheckSigned(v, Word64(w, 2), Word64(w, 4));
        if (w) std::memcpy(w, &v, sizeof v);
    } else {
        if (w && (flags & PROTO_ARG_RANGE)) CheckSigned(static_cast<std::int32_t>(v), w[1], w[2]);
        if (w) w[0] = static_cast<std::int32_t>(v);
    }
    return static_cast<int>(type);
}

int ReadFrequency(void* d, std::uint32_t flags) {
    auto* w = static_cast<std::uint32_t*>(d);
    std::uint64_t v = 0;
    int got;
    // Word 0 receives the frequency, and words 1 and 2 hold the limits. Without a range the value
    // still has to fit the single 32-bit word.
    if (w && (flags & PROTO_ARG_RANGE)) got = CBF_ReadFrequencyInRange(&v, w[1], w[2]);
    else {
        got = CBF_ReadFrequencyArg(&v);
        if (got && v > 0xFFFFFFFFull) CBF_RaiseValueTooLarge();
    }
    if (!got && !(flags & PROTO_ARG_OPTIONAL)) CBF_RaiseError("##cbf_serror");
    if (got && w) w[0] = static_cast<std::uint32_t>(v);
    return 0;
}

// One keyword of the comma-separated list: matched by its short form (the word without its
// lower-case letters) or by the whole word in any case.
int ReadChoice(void* d, const char* text, std::uint32_t flags) {
    std::vector<std::string> shortForms, longForms, labels;
    for (const char* p = text; *p;) {
        const char* e = std::strchr(p, ',');
        const std::string word(p, e ? static_cast<std::size_t>(e - p) : std::strlen(p));
        std::string s, l;
        for (char ch : word) {
            // The short form keeps every character that is not lower case: "Low,High" gives L and
            // H as short forms, LOW and HIGH as long ones.
            if (!std::islower(static_cast<unsigned char>(ch))) s += ch;
            l += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        shortForms.push_back(s);
        longForms.push_back(l);
        labels.push_back(word);
        if (!e) break;
        p = e + 1;
    }
    // The entries point into the strings of the three vectors, so the vectors must be complete
    // before this table is built and must not change while it is in use.
    std::vector<CommandEntry> table;
    table.push_back({CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"});
    for (std::size_t i = 0; i < labels.size(); ++i)
        table.push_back({CMD_CHOICE, shortForms[i].c_str(), longForms[i].c_str(), labels[i].c_str(),
                         static_cast<CommandValue>(i), nullptr, nullptr});
    table.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    const bool optional = flags & PROTO_ARG_OPTIONAL;
    if (!CBF_TryKeyword(table.data())) {
        // Left out: a lone comma is taken, any other word is the next argument's.
        if (!optional) CBF_RaiseSyntaxErrorAtArgument();
        if (*CBF_Cursor() == ',') {
            CBF_SetCursor(CBF_Cursor() + 1);
            CBF_SkipBlanks();
        }
        // Also the result for the first keyword, but here the caller's word is left untouched; a
        // value preset there shows that the argument was missing.
        return 0;
    }
    // The header occupies entry 0 of the table, so the second keyword of the list, at entry 2,
    // yields 1.
    const int index = CBF_LastKeywordIndex() - 1;
    if (d) *static_cast<std::int32_t*>(d) = index;
    return index;
}

int ReadString(void* d, bool optional) {
    const std::uint32_t type = ReadValue(PAR_BIT_STRING, optional);
    if (type == PAR_BIT_EMPTY) return PROTO_ARG_EMPTY;
    // Longer strings are cut so that text and terminator fit PAR_VALUE_SIZE bytes, which is the
    // room the caller has to provide. The returned size includes the terminator, so an empty
    // string gives 1.
    const std::size_t n = std::min<std::size_t>(CBF_Result().length, PAR_VALUE_SIZE - 1);
    if (d) {
        std::memcpy(d, CBF_Result().value.s, n);
        static_cast<char*>(d)[n] = 0;
    }
    return static_cast<int>(n + 1);
}

int ReadArg(ProtoContext* c, void* d, const char* text, std::uint32_t flags) {
    const std::uint32_t kind = flags & ~static_cast<std::uint32_t>(PROTO_ARG_OPTIONAL | PROTO_ARG_RANGE);
    const bool optional = flags & PROTO_ARG_OPTIONAL;
    const char at = *CBF_Cursor();
    // An optional argument is missing when an option or the end of the line follows. The line kind
    // is exempt because its reader makes that decision itself, and choice and frequency answer 0,
    // as their own readers do for a missing argument.
    if (optional && kind != PROTO_ARG_LINE && (at == '/' || at == 0 || at == '\n')) return kind == PROTO_ARG_CHOICE || kind == PROTO_ARG_FREQUENCY ? 0 : PROTO_ARG_EMPTY;
    switch (kind) {
        case PROTO_ARG_LINE: return PROTO_Host(c)->lineReader(PROTO_Host(c), optional);
        case PROTO_ARG_NUMBER: return ReadNumber(d, flags, false, PAR_BITS_INTCLASS);
        case PROTO_ARG_NUMBER64: return ReadNumber(d, flags, true, PAR_BITS_INTCLASS);
        case PROTO_ARG_TIME: return ReadNumber(d, flags, true, PAR_BIT_TIME);
        case PROTO_ARG_FREQUENCY: return ReadFrequency(d, flags);
        case PROTO_ARG_CHOICE: return ReadChoice(d, text ? text : "", flags);
        case PROTO_ARG_STRING: return ReadString(d, optional);
        default: return static_cast<int>(kind);
    }
}

void GetSample(ProtoContext* c, std::int32_t i, std::int64_t* time, std::int32_t* levels) {
    PROTO_Host(c)->sampleReader(c, i, time, levels);
}

// These entries are all a decoder sees of the engine. It passes the head back on each call, and
// PROTO_Host leads from there to the surrounding context.
void Install(ProtocolContext* c) {
    ProtoContext& h = c->head;
    h.alloc = Alloc;
    h.free = Free;
    h.setLevel = SetLevel;
    h.readArg = ReadArg;
    h.checkAbort = CheckAbort;
    h.getSample = GetSample;
    h.putString = PROTO_OutputPutString;
    h.printf = PROTO_OutputPrintf;
    h.outputControl = PROTO_OutputControlCode;
    h.addDecoder = AddDecoder;
    h.addPrinter = AddPrinter;
    h.setStatistic = SetStatistic;
    h.setAuxHandler = SetAux;
    h.setFindMatch = SetFind;
    h.setExporter = SetExporter;
}

using SetupFn = int (*)(ProtoContext*, int);
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kBuiltins[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "JTAG", nullptr, "  JTAG   ", 0, nullptr, nullptr},
    {K, "CAN", nullptr, "   CAN   ", 1, nullptr, nullptr},
    {K, "USB", nullptr, "   USB   ", 2, nullptr, nullptr},
    {K, "I2C", nullptr, "   I2C   ", 3, nullptr, nullptr},
    {K, "ASYNC", nullptr, "  ASYNC  ", 4, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Indexed by the value field of kBuiltins, so both lists must keep the same order: CAN has value 1
// and selects the second function.
constexpr SetupFn kSetups[] = {PROTO_SetupJtag, PROTO_SetupCan, PROTO_SetupUsb, PROTO_SetupI2c, PROTO_SetupAsync};

int LoadModule(ProtocolContext* c, int mode) {
    char name[256] = {};
    // A wildcard name loads nothing: the last library's answer stands.
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED | CBF_FILE_AS_TYPED);
    if (std::strpbrk(name, "*?")) return g_lastEntryResult;
    c->module = LINK_LoadProtocolDll(name, &c->head, mode, &g_lastEntryResult);
    // A library that does not load ends the command here, so its entry result is used only after a
    // successful load.
    if (!c->module) CBF_StopQuietly();
    return g_lastEntryResult;
}

void ReleasePass(ProtocolPass& p) {
    std::free(p.buffer);
    p.buffer = nullptr;
    p.capacity = 0;
}

// Runs the pass of one level until its buffer holds what it writes: 0 done, -1 failed.
int RunPass(ProtocolContext* c, int level) {
    ProtocolPass& p = c->passes[level];
    if (!p.buffer) {
        // With 32-byte items, 10000 records need 320000 bytes and get room for 10000 items. For
        // 8000000 records an eighth is taken, 1000000 items, and for 16000000 the limit of 1048576
        // applies. A buffer left from an earlier decode keeps its size.
        std::int64_t capacity = c->totalHint / 8;
        if (c->totalHint * p.itemSize < kSmallPassBytes) capacity = c->totalHint;
        p.capacity = std::min(capacity, kMaxStartItems);
    }
    for (;;) {
        const std::size_t bytes = static_cast<std::size_t>(p.capacity) * static_cast<std::size_t>(p.itemSize);
        if (!p.buffer) p.buffer = static_cast<std::uint8_t*>(std::malloc(bytes ? bytes : 1));
        if (!p.buffer) {
            MEM_ShowOutOfMemory();
            return -1;
        }
        // Each attempt starts from a zeroed buffer, so nothing from an attempt that ran out of
        // room or from an earlier decode remains.
        std::memset(p.buffer, 0, bytes);
        const int capacity = static_cast<int>(std::min<std::int64_t>(p.capacity, 0x7FFFFFFF));
        int result;
        // Level 1 gets no input buffer, only the number of records, and fetches them through
        // getSample. Higher levels get the items below them and are not called when there are
        // none.
        if (level == 1) {
            result = c->end < c->first ? 0 : p.decoder(&c->head, p.buffer, capacity, nullptr, c->end - c->first, p.decoderData);
        } else {
            const ProtocolPass& below = c->passes[level - 1];
            result = below.count == 0 ? 0 : p.decoder(&c->head, p.buffer, capacity, below.buffer, below.count, p.decoderData);
        }
        // The decoder reports -1 when its buffer is too small. It is then called again over the
        // whole input with twice the room, so it must be able to start afresh.
        if (result == -1) {
            // A buffer of no items doubles to none: start growing from one.
            const std::int64_t grown = p.capacity ? 2 * p.capacity : 1;
            ReleasePass(p);
            p.capacity = grown;
            continue;
        }
        if (result < -1) return -1;
        p.count = result;
        return 0;
    }
}

bool BuildEvents(ProtocolContext* c) {
    c->events.clear();
    // One position per level, the next item without an event; entry 0 is unused because levels
    // start at 1.
    std::int32_t cursor[PROTO_LEVELS + 1] = {};
    for (std::int32_t r = c->first; r < c->end; ++r) {
        if ((r - c->first) % kRefreshEvery == kRefreshEvery - 1) HOST_RefreshDisplay();
        std::int64_t time = 0;
        c->sampleReader(&c->head, r - c->first, &time, nullptr);
        // Higher levels go first, so within a record an enclosing item stands before the parts it
        // is made of.
        for (int level = c->passCount; level >= 1; --level) {
            const ProtocolPass& p = c->passes[level];
            // An item belongs to the first record whose time is not before its own. With records
            // at 100 and 200, an item at 50 goes to the first, items at 150 and 200 go to the
            // second, and one at 250 gets no event. Items must be in ascending time, since a late
            // one holds back those behind it.
            while (cursor[level] < p.count && PROTO_ItemTime(p.buffer + static_cast<std::size_t>(cursor[level]) * p.itemSize) <= time) {
                // Room is reserved explicitly, from 0 to at least 1024 and then to more than
                // double, so that a failed allocation is caught here and push_back itself does not
                // allocate.
                if (c->events.size() == c->events.capacity()) {
                    try {
                        c->events.reserve(2 * c->events.capacity() + 1024);
                    } catch (const std::bad_alloc&) {
                        return false;
                    }
                }
                c->events.push_back(ProtocolEvent{r, cursor[level]++, static_cast<std::uint8_t>(level)});
            }
        }
    }
    return true;
}

}  // namespace

// The module goes last, after the blocks and pass buffers that its code worked with.
ProtocolContext::~ProtocolContext() {
    for (void* b : blocks) std::free(b);
    for (ProtocolPass& p : passes) std::free(p.buffer);
    if (module) LINK_FreeProtocolDll(module);
}

// The index is not checked: it has to lie below the count of a pass that has run.
const std::uint8_t* PROTO_ItemAt(const ProtocolContext* c, int level, std::int32_t index) {
    const ProtocolPass& p = c->passes[level & PROTO_LEVELS];
    return p.buffer + static_cast<std::size_t>(index) * static_cast<std::size_t>(p.itemSize);
}

std::unique_ptr<ProtocolContext> PROTO_NewContext(ProtoLineReader lines, ProtoSampleReader samples, int mode) {
    auto c = std::make_unique<ProtocolContext>();
    c->lineReader = lines;
    c->sampleReader = samples;
    c->mode = mode;
    Install(c.get());
    return c;
}

std::unique_ptr<ProtocolContext> PROTO_Setup(ProtoLineReader lines, ProtoSampleReader samples, int mode) {
    PROTO_OutputToScreen();
    auto c = PROTO_NewContext(lines, samples, mode);
    int result;
    if (CBF_TryKeyword(kBuiltins)) result = kSetups[CBF_LastKeyword()->value](&c->head, mode);
    else result = LoadModule(c.get(), mode);
    // Cleared after the set-up in either case, so no value that a decoder left there survives.
    c->head.interfaceWord = 0;
    if (result < 0) CBF_RaiseError("!!Proctol API failed to parse");
    return c;
}

int PROTO_Decode(ProtocolContext* c, TraceSource* source, std::int64_t generation, std::int64_t totalHint,
                 std::int32_t first, std::int32_t end) {
    // The key names the state of the data: an unchanged one keeps the items and events and returns
    // 0, while a completed new decode returns 1.
    if (generation == c->decodedKey) return 0;
    c->source = source;
    c->totalHint = totalHint;
    c->first = first;
    c->end = end;
    c->events.clear();
    int level = 1;
    // Levels must be registered without gaps, since the first one lacking a decoder ends the loop:
    // with decoders at 1 and 3 only level 1 runs.
    for (; level <= PROTO_LEVELS && c->passes[level].decoder; ++level) {
        if (RunPass(c, level) < 0) {
            // The key is stored on failure too, so asking again with the same key returns 0 and
            // does not repeat the failing pass.
            c->decodedKey = generation;
            return -1;
        }
    }
    c->passCount = level - 1;
    c->decodedKey = generation;
    if (!BuildEvents(c)) {
        MEM_ShowOutOfMemory();
        return -1;
    }
    return 1;
}

// ---- The trace readers -----------------------------------------------------------------------

int PROTO_ReadTraceLine(ProtocolContext* c, bool optional) {
    static const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                               {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    char word[64] = {};
    // Remembered because a word that is no trace line is read a second time as a display item, or
    // left for the next argument.
    const char* at = CBF_Cursor();
    if (optional && *at == '/') return 0;
    CBF_ReadWordArg(sizeof word - 1, kLinePrompt, word);
    if (!word[0]) {
        if (optional) return 0;
        CBF_RaiseError("##cbf_serror");
    }
    int line = NAME_FindLine(word);
    if (line < 0) {
        // Another instrument's line ("i.A0", "x.3"): read through its display item.
        CBF_SetCursor(at);
        const std::vector<TraceItem> items = TRACE_ReadItemAtCursor(TIP_VALUE);
        // Only one single-line item with a value function can deliver a level for each record.
        const bool one = items.size() == 1 && (items[0].flags & TI_SINGLE_LINE) && items[0].value;
        if (!one && optional) {
            // Not a line: the next argument's word.
            CBF_SetCursor(at);
            return 0;
        }
        if (!one) CBF_RaiseError("##cbf_serror");
        // Negative numbers refer to the context's own items: the first is -1, the second -2. They
        // share the list with the real lines, so the order of the arguments is kept.
        line = -1 - static_cast<int>(c->items.size());
        c->items.push_back(items[0]);
    }
    if (static_cast<int>(c->lines.size()) >= PROTO_MAX_LINES) CBF_RaiseError("##cbf_nomorearg");
    c->lines.push_back(line);
    return 1;
}

void PROTO_ReadTraceSample(ProtoContext* h, std::int32_t index, std::int64_t* time, std::int32_t* levels) {
    ProtocolContext* c = PROTO_Host(h);
    TraceRecord r;
    // Decoders count samples from 0 at the start of the decoded range, whatever the record numbers
    // are.
    c->source->readRecord(c->first + index, &r);
    if (time) *time = static_cast<std::int64_t>(r.time);
    // BuildEvents asks for the time alone and passes null for the levels.
    if (!levels) return;
    // A decoder that named no lines gets the first 12 raw bytes, one per entry, so its array needs
    // room for 12 values.
    if (c->lines.empty()) {
        for (int i = 0; i < 12; ++i) levels[i] = r.raw[i];
        return;
    }
    for (std::size_t i = 0; i < c->lines.size(); ++i) {
        const int l = c->lines[i];
        if (l < 0) {
            // Reverses the numbering of PROTO_ReadTraceLine: -1 gives item 0 and -2 gives item 1.
            // Only the lowest bit of the value counts as the level.
            const TraceItem& item = c->items[static_cast<std::size_t>(-1 - l)];
            levels[i] = static_cast<std::int32_t>(item.value(item, r) & 1);
            continue;
        }
        const std::uint8_t byte = l < 256 ? r.raw[l >> 3] : r.aux[(l - 256) >> 3];
        levels[i] = (byte >> (l & 7)) & 1;
    }
}
