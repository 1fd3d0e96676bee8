// A small scripted emulator controller that answers LinkMessages in place, plugged in behind the
// adapter's controller sender. Tests script its answers (statuses per command, when a running
// target stops, deferred answers of asynchronous messages) and read what it was sent.
#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "link/message.h"
#include "platform/clock.h"
#include "link/adapter.h"

struct ScriptedEmulator {
    std::map<std::uint32_t, std::uint8_t> memory;
    std::uint32_t regs[13] = {};    // ER0-ER7, PC, CCR, EXR, MACH, MACL
    bool running = false;
    int stopAfterPolls = -1;        // a running target stops at the n-th status poll
    bool deferAsync = true;         // asynchronous messages are answered on their poll
    bool neverAnswer = false;       // ... or never
    std::map<int, int> statusFor;   // command -> status to answer (default 1)
    std::vector<std::uint8_t> statusExtra;   // bytes 3... of the status answer
    std::vector<int> commands;      // every command sent (polls of deferred answers excluded)
    std::vector<std::vector<std::uint8_t>> headers;   // the first 40 header bytes of each
    std::vector<LinkMessage*> deferred;
    ManualClock* clock = nullptr;
    std::uint32_t msPerMessage = 0;
    std::function<void(LinkMessage*)> onMessage;

    static ScriptedEmulator*& Current() {
        static ScriptedEmulator* current = nullptr;
        return current;
    }
    void Install() {
        Current() = this;
        LINK_SimAdapterSetFarEnd(&FarEnd, nullptr);
    }
    static void Uninstall() {
        Current() = nullptr;
        LINK_SimAdapterSetFarEnd(nullptr, nullptr);
    }
    int Count(int command) const {
        int n = 0;
        for (int c : commands) n += c == command;
        return n;
    }

    static void FarEnd(LinkMessage* m, std::uint32_t lengths, std::int32_t) {
        ScriptedEmulator& e = *Current();
        if (e.clock) e.clock->AdvanceMs(e.msPerMessage);
        if (m->bytes[LM_FLAGS] & LM_FLAG_POLL) {
            if (e.neverAnswer) return;
            for (std::size_t i = 0; i < e.deferred.size(); ++i) {
                if (e.deferred[i] == m) {
                    e.deferred.erase(e.deferred.begin() + static_cast<long>(i));
                    e.Answer(m);
                    return;
                }
            }
            return;   // nothing out for this message: still no answer
        }
        e.commands.push_back(m->bytes[LM_COMMAND]);
        e.headers.emplace_back(m->bytes, m->bytes + 40);
        (void)lengths;
        if ((m->bytes[LM_FLAGS] & LM_FLAG_ASYNC) && e.deferAsync) {
            m->bytes[LM_STATUS] = 0;
            e.deferred.push_back(m);
            return;
        }
        e.Answer(m);
    }

    void Answer(LinkMessage* m) {
        if (onMessage) onMessage(m);
        int command = m->bytes[LM_COMMAND];
        std::uint32_t address = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH);
        std::uint8_t* d = m->data();
        switch (command) {
        case 1:   // link modes NoDebug, Go, StandBy and Attach leave the target running
            running = m->bytes[LM_SUBCODE] >= 1 && m->bytes[LM_SUBCODE] <= 4;
            break;
        case 2:
            if (running && stopAfterPolls >= 0 && --stopAfterPolls < 0) running = false;
            std::memset(d, 0, 8);
            d[0] = static_cast<std::uint8_t>((running ? 1 : 0) | 2);
            for (std::size_t i = 0; i < statusExtra.size(); ++i) d[3 + i] = statusExtra[i];
            break;
        case 10:
            for (std::uint32_t i = 0; i < length && i < LINK_DATA_SIZE; ++i) d[i] = memory[address + i];
            break;
        case 11:
            for (std::uint32_t i = 0; i < length && i < LINK_DATA_SIZE; ++i) memory[address + i] = d[i];
            break;
        case 30:
            for (int i = 0; i < 13; ++i) LINK_PutBE32(d + 4 * i, regs[i]);
            break;
        case 31:
            if (LINK_Get32(m, LM_LENGTH) == 4) {
                std::uint32_t a = address / 4;
                if (address >= 32) a = 8 + (address - 32) / 4;
                if (a < 13) regs[a] = LINK_GetBE32(d);
            }
            break;
        case 41:
            regs[8] += 2;
            break;
        case 44:
            running = true;
            break;
        case 45:
            running = false;
            break;
        case 64: {
            int n = m->bytes[LM_PARAM1];
            for (int i = 0; i < n; ++i) {
                std::uint8_t* entry = d + 28 * i;
                std::uint32_t a = std::uint32_t{entry[4]} | std::uint32_t{entry[5]} << 8 |
                                  std::uint32_t{entry[6]} << 16 | std::uint32_t{entry[7]} << 24;
                if (m->bytes[LM_SUBCODE] == 2) {
                    entry[24] = memory[a], entry[25] = memory[a + 1];
                    memory[a] = entry[20], memory[a + 1] = entry[21];
                } else if (m->bytes[LM_SUBCODE] == 3) {
                    memory[a] = entry[24], memory[a + 1] = entry[25];
                }
                entry[1] = 1;
            }
            break;
        }
        default:
            break;
        }
        auto it = statusFor.find(command);
        m->bytes[LM_STATUS] = static_cast<std::uint8_t>(it == statusFor.end() ? 1 : it->second);
    }
};
