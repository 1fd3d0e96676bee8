// Every decoder on mutated waveform files: whatever the levels and times, decoding stays within
// its buffers (the sanitizer build checks the reads), and where the records keep their time
// order the items do too.
#include <gtest/gtest.h>

#include "fuzz_support.h"
#include "proto_encoders.h"
#include "proto_fixture.h"

using namespace proto;

namespace {

// One seed waveform carries a short exchange of all five protocols, one after the other on
// separate lines, so a mutated file can disturb any of them. A mutated input that loads is first
// scanned for its time order, then run through each decoder. The bounds of every pass are checked
// for all inputs, the order of its items only where the record times never step back.
TEST_F(ProtoTest, DecodersOnMutatedWaveforms) {
    Wave w(0xFFF);
    w.Mark();
    Uart u{w, 8, kUnitsPerSecond / 100000};
    u.Idle(15);
    u.Text("ok\n");
    Can can{w, 0, kUnitsPerSecond / 500000};
    can.Idle(12);
    can.Send(Can::Frame{0x12, false, false, true, -1, {1, 2}});
    Jtag jtag{w, 4, kUnitsPerSecond / 2000000};
    jtag.Reset();
    jtag.Scan(true, {1, 0, 1});
    Usb usb{w, 10, 11};
    usb.Idle(12);
    usb.Packet({0xD2});
    I2c i2c{w, 2, 3, kUnitsPerSecond / 200000};
    i2c.Start();
    i2c.Byte(0x42, 0);
    i2c.Stop();
    const std::vector<std::uint8_t> seed = w.DataFile();
    const std::string text(seed.begin(), seed.end());
    fuzz::Mutator mutator(4711, {text});
    const char* const decoders[] = {"ASYNC P.8 100000.", "CAN P.0 500000. ALL", "JTAG P.4 P.5 P.6 P.7",
                                    "USB P.10 P.11", "I2C P.2 P.3"};
    const int ran = fuzz::Run(mutator, {text}, {300, std::chrono::seconds(10)}, [&](const std::string& input) {
        try {
            ANA_LoadImage(std::vector<std::uint8_t>(input.begin(), input.end()));
        } catch (...) {
            // A mutation the loader rejects ends this input; there is no file to decode.
            return;
        }
        TraceSource* s = ANA_FileSource();
        bool ordered = true;
        TraceRecord r;
        // The lowest value lets the first record pass the comparison whatever its time, negative
        // ones included.
        std::int64_t before = INT64_MIN;
        for (std::int32_t n = *s->firstRecord; n <= *s->lastRecord; ++n) {
            s->readRecord(n, &r);
            ordered = ordered && static_cast<std::int64_t>(r.time) >= before;
            before = static_cast<std::int64_t>(r.time);
        }
        for (const char* d : decoders) {
            const Decoded result = Decode(d);
            // A set-up that failed leaves no context, and so no passes to look at.
            if (!result.c) continue;
            for (int level = 1; level <= result.c->passCount; ++level) {
                const ProtocolPass& p = result.c->passes[level];
                EXPECT_LE(p.count, p.capacity);
                // Items count from 0 while passes count from 1. Starting at 1 gives each item a
                // predecessor, so a pass of none or one compares nothing.
                for (std::int32_t i = 1; ordered && i < p.count; ++i)
                    EXPECT_LE(PROTO_ItemTime(PROTO_ItemAt(result.c.get(), level, i - 1)),
                              PROTO_ItemTime(PROTO_ItemAt(result.c.get(), level, i))) << d;
            }
            // The result is dropped on purpose: the call formats the text of the items, so those
            // reads run on mutated data too.
            result.Lines();
        }
    });
    EXPECT_GT(ran, 1);
}

}  // namespace
