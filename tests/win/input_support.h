// Test support for display start-up, the input queue, the message line and GUI events: the window
// support's display plus SCREEN, KEY, MOUSE and SOUND drivers that answer what a test sets and
// record the requests they get, and a manual clock.
#pragma once

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "win/display/startup.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win_support.h"

namespace inputsupport {

using winsupport::Bytes;

struct Request {
    int slot;
    int code;
    Bytes payload;
};

struct FakeDrivers {
    Bytes screenAnswer;   // the capability answer (payload), empty: no answer
    Bytes keyAnswer;
    Bytes mouseAnswer;
    std::vector<Request> requests;
};

inline FakeDrivers& Fake() {
    static FakeDrivers f;
    return f;
}

// The entry sees {u16 length - 1, code, payload}.
template <int Slot>
void FakeEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    const int length = HOST_GetU16(request);
    Request r{Slot, request[2], Bytes(request + 3, request + 2 + length)};
    Fake().requests.push_back(r);
    HOST_PutU16(reply, 0);
    if (r.code != DRV_QUERY) return;
    const Bytes& a = Slot == HOST_SLOT_SCREEN ? Fake().screenAnswer
                     : Slot == HOST_SLOT_KEY  ? Fake().keyAnswer
                     : Slot == HOST_SLOT_MOUSE ? Fake().mouseAnswer
                                               : Bytes{};
    if (!a.empty()) std::memcpy(reply + 2, a.data(), a.size());
    HOST_PutU16(reply, static_cast<std::uint32_t>(a.size()));
}

// A 369-byte capability answer.
inline Bytes Capabilities(int version, int modeBits, int columns = 80, int lines = 25, int cellWidth = 8,
                          int cellHeight = 16) {
    Bytes b(WIN_CAPABILITY_BYTES, 0);
    b[0] = ' ';
    b[1] = static_cast<std::uint8_t>(version);
    b[2] = 'v';
    std::memcpy(b.data() + 3, "WINDOWS", 7);
    b[64] = static_cast<std::uint8_t>(columns);
    b[65] = static_cast<std::uint8_t>(lines);
    b[66] = static_cast<std::uint8_t>(cellWidth);
    b[67] = static_cast<std::uint8_t>(cellHeight);
    b[86] = static_cast<std::uint8_t>(modeBits);
    return b;
}

inline std::vector<Request> RequestsTo(int slot) {
    std::vector<Request> out;
    for (const Request& r : Fake().requests)
        if (r.slot == slot) out.push_back(r);
    return out;
}

class InputTest : public ::testing::Test {
protected:
    ManualClock clock;
    void SetUp() override {
        clock.us = 1000000;
        PLAT_SetClock(&clock);
        winsupport::FreshDisplay();
        Fake() = FakeDrivers{};
        HOST_SetSlot(HOST_SLOT_SCREEN, FakeEntry<HOST_SLOT_SCREEN>);
        HOST_SetSlot(HOST_SLOT_MOUSE, FakeEntry<HOST_SLOT_MOUSE>);
        HOST_SetSlot(HOST_SLOT_KEY, FakeEntry<HOST_SLOT_KEY>);
        HOST_SetSlot(HOST_SLOT_SOUND, FakeEntry<HOST_SLOT_SOUND>);
        WIN_ResetScreenState();
        WIN_ResetEventQueue();
        WIN_ResetMessageLine();
        WIN_ResetGuiEvents();
    }
    void TearDown() override {
        PLAT_SetClock(nullptr);
        WIN_ResetScreenState();
        winsupport::FreshDisplay();
    }
    // Starts the display with a capability answer.
    void Start(const Bytes& answer) {
        Fake().screenAnswer = answer;
        WIN_StartDisplay();
        Fake().requests.clear();
        winsupport::Sent().clear();
    }
};

}  // namespace inputsupport
