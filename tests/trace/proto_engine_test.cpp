// The protocol engine with scripted decoders: passes, buffers, the event index and the queries;
// and decoder libraries loaded by name.
#include <gtest/gtest.h>

#include "proto_fixture.h"

using namespace proto;

namespace {

// Item is the record both scripted passes write into the engine's untyped buffer. Context
// registers sizeof(Item) for each pass, and each callback casts back to this type, so the size and
// the casts must change together.
struct Item {
    std::int64_t time;
    std::int32_t value, spare;
};

// The scripted trace: sample i at time 10 * i.
void Samples(ProtoContext*, std::int32_t i, std::int64_t* time, std::int32_t* levels) {
    *time = 10 * static_cast<std::int64_t>(i);
    // Pass0 asks for the time alone and hands in null levels, so the pointer is tested first.
    if (levels) levels[0] = i & 1;
}

// The tests fill this by position, as in Script{0, 2, 1, 15}, so the order of the first four
// fields matters. The engine holds only its address, as an integer, so a Script must live as long
// as decoding with its context goes on.
struct Script {
    int calls = 0;
    int refusals = 0;        // answers -1 this many times
    int stride = 1;          // an item every stride samples
    std::int64_t late = 0;   // added to each item's time
    int lastCount = -1;
};

// Writes one item per stride samples and returns how many it wrote. An answer of -1 means the
// buffer was too small and makes the engine run the pass again, which is why calls can exceed one
// for a single decode.
int Pass0(ProtoContext* c, void* out, int capacity, const void*, int count, std::intptr_t data) {
    auto* s = reinterpret_cast<Script*>(data);
    ++s->calls;
    s->lastCount = count;
    // The comma counts the refusal down, then returns -1. With refusals at 2 the first two calls
    // refuse and the third decodes, so calls ends at 3.
    if (s->refusals > 0) return --s->refusals, -1;
    int n = 0;
    for (int i = 0; i < count; i += s->stride) {
        // Tested before the write, so a buffer that is filled exactly is still accepted.
        if (n >= capacity) return -1;
        std::int64_t t = 0;
        PROTO_GetSample(c, i, &t, nullptr);
        static_cast<Item*>(out)[n++] = Item{t + s->late, i, 0};
    }
    return n;
}

// Pairs of the items below.
int Pass1(ProtoContext*, void* out, int capacity, const void* in, int count, std::intptr_t data) {
    // Counted even when there is no pair to make, so a test can tell a pass that ran and found
    // nothing from one that was not run.
    ++reinterpret_cast<Script*>(data)->calls;
    int n = 0;
    // An item without a partner is dropped: ten items give five, one item gives none.
    for (int i = 0; i + 1 < count; i += 2) {
        if (n >= capacity) return -1;
        // The pair takes the time and value of its second item, so values 0 to 9 become 1, 3, 5,
        // 7, 9.
        static_cast<Item*>(out)[n++] = static_cast<const Item*>(in)[i + 1];
    }
    return n;
}

void Printer(ProtoContext* c, const void* item, std::intptr_t) {
    PROTO_Printf(c, "v%d", static_cast<const Item*>(item)->value);
}
// Values 0, 3, 6 and 9 are "third", the rest "other".
const char* Classify(ProtoContext*, const void* item, std::intptr_t) {
    return static_cast<const Item*>(item)->value % 3 ? "other" : "third";
}
int Match(ProtoContext*, const void* item, std::intptr_t) { return static_cast<const Item*>(item)->value == 7; }

// Builds a context with one pass, or two when s1 is given. PROTO_AddDecoder answers the number of
// the new pass, counted from 1, which is also its index in passes.
std::unique_ptr<ProtocolContext> Context(Script* s0, Script* s1 = nullptr) {
    auto c = PROTO_NewContext(nullptr, Samples, PROTO_MODE_LIST);
    EXPECT_EQ(PROTO_AddDecoder(&c->head, Pass0, reinterpret_cast<std::intptr_t>(s0), sizeof(Item), 0), 1);
    PROTO_AddPrinter(&c->head, Printer, 0, 16);
    if (s1) {
        EXPECT_EQ(PROTO_AddDecoder(&c->head, Pass1, reinterpret_cast<std::intptr_t>(s1), sizeof(Item), 2), 2);
        PROTO_AddPrinter(&c->head, Printer, 0, 2);
    }
    PROTO_SetStatistic(&c->head, Classify, 0, 1);
    PROTO_SetFindMatch(&c->head, Match, 0, 1);
    PROTO_SetExporter(&c->head, Printer, 0, 1);
    return c;
}

// Each row decodes one range and states the calls, items and events expected. Where no item is
// late, events is the sum of both passes, as in 10 + 5 = 15.
TEST(ProtoEngine, PassesBuffersAndTheEventIndex) {
    const struct {
        const char* what;
        int refusals, stride, first, end;
        std::int64_t late;
        int calls0, calls1, count0, count1, events;
    } cases[] = {
        {"every record", 0, 1, 0, 10, 0, 1, 1, 10, 5, 15},
        {"empty range: pass 0 with no samples", 0, 1, 5, 5, 0, 1, 0, 0, 0, 0},
        {"end before first: no pass", 0, 1, 5, 4, 0, 0, 0, 0, 0, 0},
        {"refused twice: three runs of pass 0", 2, 1, 0, 10, 0, 3, 1, 10, 5, 15},
        {"items past the last record get no event", 0, 1, 0, 10, 15, 1, 1, 10, 5, 12},
        {"one item: pass 1 runs on it", 0, 20, 0, 10, 0, 1, 1, 1, 0, 1},
    };
    for (const auto& k : cases) {
        // With late at 15 the items lie at 15, 25 up to 105 while the last record is at 90. Eight
        // items of pass 0 and four of pass 1 (25, 45, 65, 85) stay within it, hence 12 events.
        Script s0{0, k.refusals, k.stride, k.late}, s1;
        auto c = Context(&s0, &s1);
        EXPECT_EQ(PROTO_Decode(c.get(), nullptr, 7, 10, k.first, k.end), 1) << k.what;
        EXPECT_EQ(s0.calls, k.calls0) << k.what;
        EXPECT_EQ(s1.calls, k.calls1) << k.what;
        EXPECT_EQ(c->passes[1].count, k.count0) << k.what;
        EXPECT_EQ(c->passes[2].count, k.count1) << k.what;
        EXPECT_EQ(static_cast<int>(c->events.size()), k.events) << k.what;
        EXPECT_EQ(c->passCount, 2) << k.what;
        // Within a record the higher level comes first, and records never go back.
        for (std::size_t i = 1; i < c->events.size(); ++i) {
            // Record 1, for example, carries an item of both passes, and the pair of level 2 must
            // precede the single item of level 1.
            const ProtocolEvent &a = c->events[i - 1], &b = c->events[i];
            EXPECT_TRUE(a.record < b.record || (a.record == b.record && a.level >= b.level)) << k.what;
        }
        // The same generation decodes nothing.
        EXPECT_EQ(PROTO_Decode(c.get(), nullptr, 7, 10, k.first, k.end), 0) << k.what;
        // The unchanged count shows that the answer 0 came without running the pass again.
        EXPECT_EQ(s0.calls, k.calls0) << k.what;
    }
    // A level with no items: the levels above get none without being run.
    Script empty{0, 0, 1000}, above;
    auto c = Context(&empty, &above);
    ASSERT_EQ(PROTO_Decode(c.get(), nullptr, 1, 0, 0, 0), 1);
    EXPECT_EQ(above.calls, 0);
}

TEST(ProtoEngine, QueriesOnTheIndex) {
    Script s0{0, 0, 1};
    auto c = Context(&s0);
    // Samples are numbered from the start of the range, so value i belongs to record 100 + i but
    // has time 10 * i.
    ASSERT_EQ(PROTO_Decode(c.get(), nullptr, 1, 10, 100, 110), 1);   // records 100..109
    EXPECT_EQ(PROTO_FindEvent(c.get(), 104, false), 4);
    EXPECT_EQ(PROTO_FindEvent(c.get(), 99, false), 0);   // before the first: the first covers it
    EXPECT_EQ(PROTO_FindEvent(c.get(), 99, true), -1);
    // With true the answer is the last event at or before the record, and -1 if there is none.
    EXPECT_EQ(PROTO_FindEvent(c.get(), 200, true), 9);
    std::int32_t record = 100;
    // Match accepts only value 7, which is record 107 here.
    EXPECT_EQ(PROTO_Find(c.get(), &record, 109, false), 1);
    EXPECT_EQ(record, 107);
    EXPECT_EQ(PROTO_Find(c.get(), &record, 109, false), 0);   // never its own start
    record = 107;
    EXPECT_EQ(PROTO_Find(c.get(), &record, 100, true), 0);
    record = 108;
    EXPECT_EQ(PROTO_Find(c.get(), &record, 100, true), 1);
    EXPECT_EQ(record, 107);
    std::int64_t at = 0;
    // Item 3 has time 30, not 1030, because sample numbers are relative to the range.
    EXPECT_STREQ(PROTO_GetItemValue(c.get(), 3, &at), "third");
    EXPECT_EQ(at, 30);
    EXPECT_EQ(PROTO_GetItemValue(c.get(), 10, &at), nullptr);
    EXPECT_EQ(PROTO_StatItemCount(c.get()), 10);
    // List stepping: with minimum level 0 a record without an event steps on by one.
    std::int32_t cursor = 0, item = -1;
    int level = 0;
    record = 103;
    EXPECT_EQ(PROTO_NextEvent(c.get(), &cursor, &record, 1, &level, &item), 1);
    EXPECT_EQ(item, 3);
    // The cursor has moved past item 3, so nothing is left on record 103: the call only advances
    // the record and answers 0.
    EXPECT_EQ(PROTO_NextEvent(c.get(), &cursor, &record, 1, &level, &item), 0);
    EXPECT_EQ(record, 104);
    record = 103;
    cursor = 9;
    EXPECT_EQ(PROTO_PrevEvent(c.get(), &cursor, &record, 2, &level, &item), 0);
    EXPECT_EQ(record, 102);   // the event there is of level 1: on to the previous event's record
    // More and Less stay within 0 .. the pass count.
    PROTO_MoreLess(c.get(), true);
    // One pass makes 1 the highest level; of the two steps down below, the second has no effect.
    EXPECT_EQ(c->displayLevel, 1);
    PROTO_MoreLess(c.get(), false);
    PROTO_MoreLess(c.get(), false);
    EXPECT_EQ(c->displayLevel, 0);
}

TEST(ProtoEngine, ExportWritesThroughATemporary) {
    Script s0{0, 0, 1};
    auto c = Context(&s0);
    ASSERT_EQ(PROTO_Decode(c.get(), nullptr, 1, 10, 0, 10), 1);
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char templ[] = "/tmp/zq7-protoexp-XXXXXX";
    const std::string dir = mkdtemp(templ);
    const std::string file = dir + "/e.txt";
    // The bounds 0 and 0 stand for all items, whereas 3 and 5 below include both ends.
    PROTO_Export(c.get(), 0, 0, file);
    EXPECT_EQ(ReadText(file), "v0v1v2v3v4v5v6v7v8v9");
    PROTO_Export(c.get(), 3, 5, file);
    EXPECT_EQ(ReadText(file), "v3v4v5");
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    auto none = Context(&s0);
    ASSERT_EQ(PROTO_Decode(none.get(), nullptr, 1, 0, 0, 0), 1);
    // The file still holds the last export, so this checks that an export without items empties
    // it.
    PROTO_Export(none.get(), 0, 0, file);
    EXPECT_EQ(ReadText(file), "");
    std::filesystem::remove_all(dir);
}

#ifdef ZQ7_PROTOCOL_DIR
const std::string kModules = ZQ7_PROTOCOL_DIR;

TEST_F(ProtoTest, DecoderLibrariesLoadByName) {
    Wave w(0);
    w.Mark();
    for (int i = 0; i < 6; ++i) {
        // The gaps between edges grow from 150 to 350. Only the 150 lies under the 160 given to
        // the decoder, so the second edge alone is reported as a glitch.
        w.Advance(100 + 50 * i);
        w.Put(3, i % 2 == 0);
    }
    w.Advance(100);
    w.Mark();
    Load(w);
    const Decoded d = Decode(kModules + "/edges.so P.3 160.");
    ASSERT_EQ(d.error, "");
    const std::vector<std::string> expected = {"rise after 0", "glitch after 150", "rise after 200",
                                               "fall after 250", "rise after 300", "fall after 350"};
    EXPECT_EQ(d.Lines(), expected);
    EXPECT_NE(d.c->module, nullptr);
    // Failures: a missing library or entry shows the system's text; a refusal is silent.
    EXPECT_EQ(Decode(kModules + "/noentry.so P.3").error, "(quiet)");
    EXPECT_EQ(Decode(kModules + "/absent.so P.3").error, "(quiet)");
    EXPECT_EQ(Decode(kModules + "/refuses.so P.3").error, "(quiet)");
    // A wildcard name loads nothing and takes the answer of the last library's entry.
    EXPECT_EQ(Decode(kModules + "/*.so P.3").error, "!!Proctol API failed to parse");
    // Loading edges.so again makes its entry the last one, so the wildcard after it is accepted.
    const Decoded again = Decode(kModules + "/edges.so P.3");
    const Decoded wild = Decode(kModules + "/e?ges.so");
    EXPECT_EQ(wild.error, "");
    EXPECT_EQ(wild.c->module, nullptr);
    // Since no library was loaded for the wildcard, its context decodes no events.
    EXPECT_TRUE(wild.c->events.empty());
}
#endif

}  // namespace

namespace {

// One argument read from the text through the service, into a destination holding 77 first.
struct ArgRead {
    std::string text;
    const char* choices;
    std::uint32_t kind;
    // The 77 shows whether the service wrote to the destination. For a ranged argument, elements 1
    // and 2 carry the lower and upper bound in.
    std::int32_t destination[6] = {77, 0, 0, 0, 0, 0};
    // Keeps -9 when the read raises an error, as the assignment in ReadOne is then skipped.
    int result = -9;
};
// True when the read ended without an error. The callback captures nothing, so everything passes
// through the ArgRead pointer, and each read gets a fresh context.
bool ReadOne(ArgRead& a) {
    return CBF_RunOverText(a.text.c_str(), [](void* p) {
        auto* r = static_cast<ArgRead*>(p);
        auto c = PROTO_NewContext(nullptr, Samples, PROTO_MODE_LIST);
        r->result = PROTO_ReadArg(&c->head, r->destination, r->choices, r->kind);
    }, &a) != 0;
}

// The capitals of a choice are its short form and case is ignored, so "DEF" and "default" both
// give 0. An omitted optional choice also returns 0, and only the untouched 77 tells it from the
// first choice.
TEST(ProtoEngine, ArgumentKinds) {
    const struct {
        const char* text;
        const char* choices;
        std::uint32_t kind;
        bool ok;
        int result;
        std::int32_t value;
    } cases[] = {
        {"all", "DEFault,ALL", PROTO_ARG_CHOICE, true, 1, 1},
        {"DEF", "DEFault,ALL", PROTO_ARG_CHOICE, true, 0, 0},
        {"default", "DEFault,ALL", PROTO_ARG_CHOICE, true, 0, 0},
        {"", "DEFault,ALL", PROTO_ARG_CHOICE | PROTO_ARG_OPTIONAL, true, 0, 77},
        {"none", "DEFault,ALL", PROTO_ARG_CHOICE, false, -9, 77},
        {"shift-dr", "Exit1-DR,Shift-DR", PROTO_ARG_CHOICE, true, 1, 1},
        {"", nullptr, PROTO_ARG_NUMBER, false, -9, 77},
        {"", nullptr, PROTO_ARG_NUMBER | PROTO_ARG_OPTIONAL, true, PROTO_ARG_EMPTY, 77},
        {"0x10", nullptr, PROTO_ARG_NUMBER, true, -1, 16},
        {"", nullptr, 0x900, true, 0x900, 77},
    };
    for (const auto& c : cases) {
        ArgRead a{c.text, c.choices, c.kind};
        EXPECT_EQ(ReadOne(a), c.ok) << c.text;
        // A result of -1 in the table means that the return value is not checked, as for "0x10",
        // where only the stored 16 counts.
        if (c.result != -1) {
            EXPECT_EQ(a.result, c.result) << c.text;
        }
        EXPECT_EQ(a.destination[0], c.value) << c.text;
    }
    // A range held in the destination.
    ArgRead low{"3", nullptr, PROTO_ARG_NUMBER | PROTO_ARG_RANGE};
    // The range is 5 to 9, so the 3 in the text is refused as too small.
    low.destination[1] = 5;
    low.destination[2] = 9;
    EXPECT_FALSE(ReadOne(low));
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_valtoosmall");
}

// A buffer too small for the decoder's margin grows until it is not.
TEST_F(ProtoTest, SmallBuffersGrowToTheDecodersMargin) {
    Wave w(std::uint64_t{1} << 10);
    // No line changes level here, so the trace is only a few marks in time, far fewer than the
    // capacity expected below.
    for (int i = 0; i < 4; ++i) {
        w.Advance(1000);
        w.Mark();
    }
    Load(w);
    const Decoded d = Decode("USB P.10 P.11");
    ASSERT_EQ(d.error, "");
    // The capacity must reach 11 even though so short a trace needs little room for items.
    EXPECT_GE(d.c->passes[1].capacity, 11);
}

}  // namespace
