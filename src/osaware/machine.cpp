#include "osaware/machine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/help/help.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "osaware/task.h"
#include "sym/sym.h"
#include "trace/source.h"
#include "views/data_funcs.h"
#include "win/output.h"

namespace {

// The data class of target reads while the target runs.
constexpr std::uint32_t kRunningDataClass = 0xA1000000u;
// A program that runs this many steps without ending is taken as looping.
constexpr long kStepBudget = 10'000'000;

struct MachineState {
    const std::uint8_t* code = nullptr;
    std::size_t codeSize = 0;
    std::int32_t accumulator = 0;
    int accessStatus = 1;
    std::uint32_t args[TASK_CONFIG_ARGS] = {};
    std::uint32_t programClass = 0;
    std::int32_t record = 0;
    TaskTraceReader reader = nullptr;
    std::int32_t cachedRecord = 0;
    bool cached = false;
    TraceRecord cache{};
    std::vector<TaskTraceStep> ring;
    std::size_t ringHead = 0;   // next slot to write once the ring is full
    bool recording = false;
};
MachineState g_m;

enum class Flow { Next, Returned, Ended, Failed };

struct Run {
    std::uint32_t startAccess = ACCESS_D;
    std::uint32_t access = ACCESS_D;
    TaskOutputList* output = nullptr;
    std::uint32_t attribute = 0;
    std::string error;
    std::size_t returnedAt = 0;
    int depth = 0;
    long steps = 0;
};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::int32_t S32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}
std::uint32_t BigEndian(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}
void PutBigEndian(std::uint8_t* p, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

bool Inside(const TaskFrame& f, std::int64_t offset, std::int64_t n) {
    return offset >= 0 && n >= 0 && offset + n <= static_cast<std::int64_t>(f.size);
}
bool ReadFrame(const TaskFrame& f, std::int64_t offset, void* out, int n) {
    if (!Inside(f, offset, n)) return false;
    std::memcpy(out, f.base + offset, static_cast<std::size_t>(n));
    return true;
}
bool FrameWord(const TaskFrame& f, std::int64_t offset, std::int32_t* out) { return ReadFrame(f, offset, out, 4); }

// A zero-terminated text of the frame from offset, at most `limit` characters.
bool FrameText(const TaskFrame& f, std::int64_t offset, std::size_t limit, std::string* out) {
    if (!Inside(f, offset, 0)) return false;
    out->clear();
    for (std::size_t i = static_cast<std::size_t>(offset); i < f.size && out->size() < limit && f.base[i]; ++i)
        *out += static_cast<char>(f.base[i]);
    return true;
}

// The zero-terminated text of the code area at `at`; its length, or -1 when it runs past the area.
std::int64_t CodeText(std::size_t at, std::string* out = nullptr) {
    for (std::size_t i = at; i < g_m.codeSize; ++i)
        if (!g_m.code[i]) {
            if (out) out->assign(reinterpret_cast<const char*>(g_m.code + at), i - at);
            return static_cast<std::int64_t>(i - at);
        }
    return -1;
}

bool TraceOpcode(std::uint8_t op) {
    return op == CMD_END || op == CMD_BRANCHES || op == CMD_GOSUB || op == CMD_LOAD || op == CMD_SAVE ||
           op == CMD_RETURN;
}
void TraceStep(std::size_t pc) {
    TaskTraceStep s{};
    std::memcpy(s.code, g_m.code + pc, std::min<std::size_t>(8, g_m.codeSize - pc));
    s.accumulator = g_m.accumulator;
    if (g_m.ring.size() < TASK_TRACE_STEPS) {
        g_m.ring.push_back(s);
    } else {
        g_m.ring[g_m.ringHead] = s;
        g_m.ringHead = (g_m.ringHead + 1) % TASK_TRACE_STEPS;
    }
}

// ---- Output ----------------------------------------------------------------------------------

std::uint32_t ItemTag(const Run& r) {
    if (!r.output || r.output->items.empty()) return 0;
    return TASK_ITEM_TAG + TASK_ITEM_TAG_STEP * static_cast<std::uint32_t>(r.output->items.size() - 1);
}
void Put(const Run& r, const std::string& text) {
    WIN_SetAttribute(r.attribute | ItemTag(r));
    WIN_PutChars(text.data(), static_cast<int>(text.size()));
}
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}
std::string Hex(std::uint32_t v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}
std::string Clock(std::uint32_t h, std::uint32_t m, std::uint32_t s) {
    char b[24];
    std::snprintf(b, sizeof b, "%02u:%02u:%02u", h, m, s);
    return b;
}

// Seconds since 1 January 1980 as "year month day  hh:mm:ss".
std::string DateText(std::uint32_t seconds) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::uint32_t days = seconds / 86400, rest = seconds % 86400;
    int year = 1980;
    for (;;) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const std::uint32_t length = leap ? 366 : 365;
        if (days < length) break;
        days -= length;
        ++year;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (days >= static_cast<std::uint32_t>(monthDays[month])) days -= static_cast<std::uint32_t>(monthDays[month++]);
    char b[48];
    std::snprintf(b, sizeof b, "%-5d%s %02u  %s", year, kMonths[month], days + 1,
                  Clock(rest / 3600, rest / 60 % 60, rest % 60).c_str());
    return b;
}

// ---- The steps -------------------------------------------------------------------------------

struct Step {
    Run& r;
    TaskFrame f;
    std::size_t pc;
    const std::uint8_t* i;
    std::size_t length = 0;   // of the instruction, once known

    Flow Fail(const char* why) {
        r.error = why;
        return Flow::Failed;
    }
    bool Has(std::size_t n) const { return pc + n <= g_m.codeSize; }
};

Flow TargetRead(Step& s, std::uint32_t address, std::uint8_t* out, std::uint32_t n) {
    g_m.accessStatus = EMU_ReadMemoryAnyWidth(AddressValue{address, s.r.access}, out, n);
    return g_m.accessStatus == 1 ? Flow::Next : s.Fail("target access failed");
}

std::int32_t& Acc() { return g_m.accumulator; }

Flow Branch(Step& s, std::size_t* next) {
    const std::int32_t a = Acc(), imm = S32(s.i + 4);
    bool taken = true;
    switch (s.i[1]) {
        case CMD_BEQ: taken = a == imm; break;
        case CMD_BNE: taken = a != imm; break;
        case CMD_BLT: taken = a < imm; break;
        case CMD_BGE: taken = a >= imm; break;
        case CMD_BGT: taken = a > imm; break;
        case CMD_BLE: taken = a <= imm; break;
        case CMD_BIN:
        case CMD_BOUT: {
            std::int32_t low = 0, high = 0;
            if (!FrameWord(s.f, U16(s.i + 4), &low) || !FrameWord(s.f, U16(s.i + 6), &high))
                return s.Fail("frame access outside the frame");
            taken = (a >= low && a <= high) == (s.i[1] == CMD_BIN);
            break;
        }
        case CMD_BOUTER: taken = WIN_Output().line + s.i[4] <= WIN_Output().clipBottom; break;
        default: break;
    }
    const std::int64_t target = static_cast<std::int64_t>(s.pc) + (taken ? S16(s.i + 2) : 8);
    if (target < 0) return s.Fail("branch outside the program");
    *next = static_cast<std::size_t>(target);
    return Flow::Next;
}

Flow Load(Step& s) {
    const std::uint16_t off = U16(s.i + 2);
    std::uint8_t b[4] = {};
    auto at = [&](std::int64_t where, int n) { return ReadFrame(s.f, where, b, n); };
    const bool little = false;   // the H8 family is big-endian
    std::int32_t indirect = 0;
    bool ok = true;
    switch (s.i[1]) {
        case 0: ok = at(off, 4); if (ok) std::memcpy(&Acc(), b, 4); break;
        case 1: ok = at(off, 1); if (ok) Acc() = b[0]; break;
        case 2: ok = at(off, 2); if (ok) Acc() = static_cast<std::int32_t>(BigEndian(b, 2)); break;
        case 4: ok = at(off, 4); if (ok) Acc() = static_cast<std::int32_t>(BigEndian(b, 4)); break;
        case 5: ok = at(off, 1); if (ok) Acc() = static_cast<std::int8_t>(b[0]); break;
        case 6: ok = at(off, 2); if (ok) Acc() = static_cast<std::int16_t>(BigEndian(b, 2)); break;
        case 7:
        case 8:
        case 9: {
            ok = FrameWord(s.f, off, &indirect);
            const int n = s.i[1] == 7 ? 4 : s.i[1] == 8 ? 2 : 1;
            ok = ok && at(indirect, n);
            if (!ok) break;
            if (n == 4) {
                std::memcpy(&Acc(), b, 4);
            } else if (n == 2) {
                std::uint16_t h = 0;
                std::memcpy(&h, b, 2);
                Acc() = h;
            } else {
                Acc() = b[0];
            }
            break;
        }
        case 10: ok = at(Acc(), 4); if (ok) std::memcpy(&Acc(), b, 4); break;
        case 11: ok = at(Acc(), 1); if (ok) Acc() = b[0]; break;
        case 12:
        case 14: {
            const int n = s.i[1] == 12 ? 2 : 4;
            ok = at(Acc(), n);
            if (!ok) break;
            std::uint32_t v = 0;
            for (int k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(b[little ? k : n - 1 - k]) << (8 * k);
            Acc() = static_cast<std::int32_t>(v);
            break;
        }
        default: break;   // kinds 3 and 13 leave the accumulator
    }
    return ok ? Flow::Next : s.Fail("frame access outside the frame");
}

Flow Save(Step& s) {
    const std::uint16_t off = U16(s.i + 2);
    const std::uint32_t a = static_cast<std::uint32_t>(Acc());
    std::uint8_t b[4] = {};
    std::int64_t where = off;
    int n = 0;
    switch (s.i[1]) {
        case 0: n = 4; std::memcpy(b, &a, 4); break;
        case 1: n = 1; b[0] = static_cast<std::uint8_t>(a); break;
        case 2: n = 2; PutBigEndian(b, a, 2); break;
        case 4: n = 4; PutBigEndian(b, a, 4); break;
        case 7:
        case 8:
        case 9: {
            std::int32_t indirect = 0;
            if (!FrameWord(s.f, off, &indirect)) return s.Fail("frame access outside the frame");
            where = indirect;
            n = s.i[1] == 7 ? 4 : s.i[1] == 8 ? 2 : 1;
            if (n == 2) {
                const std::uint16_t h = static_cast<std::uint16_t>(a);
                std::memcpy(b, &h, 2);
            } else {
                std::memcpy(b, &a, static_cast<std::size_t>(n));
            }
            break;
        }
        default: return Flow::Next;   // other kinds store nothing
    }
    if (!Inside(s.f, where, n)) return s.Fail("frame access outside the frame");
    std::memcpy(s.f.base + where, b, static_cast<std::size_t>(n));
    return Flow::Next;
}

Flow Alu(Step& s) {
    const std::uint16_t off = U16(s.i + 2);
    const std::int32_t imm = S32(s.i + 4);
    std::int32_t w = 0;
    auto word = [&] { return FrameWord(s.f, off, &w); };
    const std::int64_t a = Acc();
    const char* outside = "frame access outside the frame";
    s.length = 8;
    switch (s.i[1]) {
        case 0: if (!word()) return s.Fail(outside); Acc() = Wrap(a + w); break;
        case 1: Acc() = Wrap(a + imm); break;
        case 2: if (!word()) return s.Fail(outside); Acc() = Wrap(a - w); break;
        case 3: Acc() = Wrap(-a); break;
        case 4: if (!word()) return s.Fail(outside); Acc() = Wrap(a * w); break;
        case 5: Acc() = Wrap(a * imm); break;
        case 6:
        case 7: {
            std::int64_t d = imm;
            if (s.i[1] == 6) {
                if (!word()) return s.Fail(outside);
                d = w;
            }
            if (d == 0) return Flow::Ended;
            Acc() = Wrap(a / d);
            break;
        }
        case 8: {
            const std::size_t n = U16(s.i + 6);
            std::string x, y;
            if (!FrameText(s.f, off, n, &x) || !FrameText(s.f, U16(s.i + 4), n, &y)) return s.Fail(outside);
            Acc() = std::strncmp(x.c_str(), y.c_str(), n);
            break;
        }
        case 9: {
            std::string text, x;
            const std::int64_t n = CodeText(s.pc + 8, &text);
            if (n < 0) return s.Fail("text outside the program");
            if (!FrameText(s.f, off, TASK_FRAME_SIZE, &x)) return s.Fail(outside);
            const int c = std::strcmp(x.c_str(), text.c_str());   // bytes compare unsigned
            Acc() = c < 0 ? -1 : c > 0 ? 1 : 0;
            s.length = 8 + static_cast<std::size_t>(n) + 1;
            break;
        }
        case 10: if (!word()) return s.Fail(outside); Acc() = static_cast<std::int32_t>(a & w); break;
        case 11: Acc() = static_cast<std::int32_t>(a & imm); break;
        case 12: if (!word()) return s.Fail(outside); Acc() = static_cast<std::int32_t>(a | w); break;
        case 13: Acc() = static_cast<std::int32_t>(a | imm); break;
        case 14: {
            std::uint8_t count = 0;
            if (!ReadFrame(s.f, off, &count, 1)) return s.Fail(outside);
            Acc() = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (count & 31));
            break;
        }
        case 15: {
            std::int32_t n = 0;
            if (!FrameWord(s.f, U16(s.i + 4), &n)) return s.Fail(outside);
            std::int32_t found = -1;
            for (std::int32_t k = 0; k < n && Inside(s.f, off + 4LL * k, 4); ++k) {
                std::int32_t v = 0;
                FrameWord(s.f, off + 4LL * k, &v);
                if (v == a) {
                    found = k;
                    break;
                }
            }
            Acc() = found;
            break;
        }
        case 16: {
            if (!word()) return s.Fail(outside);
            w = Wrap(static_cast<std::int64_t>(w) + imm);
            std::memcpy(s.f.base + off, &w, 4);
            Acc() = w;
            break;
        }
        default: return s.Fail("undefined arithmetic");
    }
    return Flow::Next;
}

Flow Print(Step& s) {
    const std::uint8_t sub = s.i[1];
    const char* outside = "frame access outside the frame";
    const std::uint32_t a = static_cast<std::uint32_t>(Acc());
    s.length = 3;
    std::string text;
    if (sub != 5 && !s.Has(3)) return s.Fail("program outside the configuration");
    switch (sub) {
        case 0: text = Hex(a, s.i[2] == 2 || s.i[2] == 4 ? s.i[2] : 8); break;
        case 1: {
            Put(s.r, std::to_string(static_cast<std::int32_t>(a)) + ".");
            WIN_TabToColumn(s.i[2] + 1);
            break;
        }
        case 2: text = Hex(a, 8); break;
        case 4: {
            s.length = 5;
            if (!s.Has(5)) return s.Fail("program outside the configuration");
            const std::size_t n = s.i[4] ? s.i[4] : 256;
            if (!FrameText(s.f, U16(s.i + 2), n, &text)) return s.Fail(outside);
            break;
        }
        case 5: s.length = 2; text = Clock(a / 3600 % 100, a / 60 % 60, a % 60); break;
        case 6: {
            const std::size_t size = s.i[2];
            if (size < 9) return s.Fail("print table entries too small");
            std::size_t at = s.pc + 4;
            for (;; at += size) {
                if (at + size > g_m.codeSize) return s.Fail("print table outside the program");
                const std::uint32_t mask = static_cast<std::uint32_t>(S32(g_m.code + at));
                const std::uint32_t value = static_cast<std::uint32_t>(S32(g_m.code + at + 4));
                if (mask == 0 || (a & mask) == value) {
                    text.assign(reinterpret_cast<const char*>(g_m.code + at + 8),
                                strnlen(reinterpret_cast<const char*>(g_m.code + at + 8), size - 8));
                    break;
                }
            }
            while (static_cast<std::uint32_t>(S32(g_m.code + at)) != 0) {
                at += size;
                if (at + size > g_m.codeSize) return s.Fail("print table outside the program");
            }
            s.length = at + size - s.pc;
            break;
        }
        case 7: {
            const std::size_t size = s.i[2], count = s.i[3];
            if (!s.Has(4 + size * count)) return s.Fail("print table outside the program");
            s.length = 4 + size * count;
            const std::int64_t entry = static_cast<std::int64_t>(static_cast<std::int32_t>(a)) + 1;
            const std::size_t k = entry >= 0 && entry < static_cast<std::int64_t>(count) ? static_cast<std::size_t>(entry) : 0;
            if (count) {
                const char* t = reinterpret_cast<const char*>(s.i + 4 + k * size);
                text.assign(t, strnlen(t, size));
            }
            break;
        }
        case 8: {
            const std::uint32_t n = s.i[2] ? s.i[2] : 256;
            std::uint8_t b[256] = {};
            if (TargetRead(s, a, b, n) != Flow::Next) return Flow::Failed;
            text = Padded(std::string(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), n)), n);
            break;
        }
        case 9:
        case 14: {
            char b[512] = {};
            SYM_FormatAddressSymbol(b, a);
            text = Padded(b, s.i[2]);
            break;
        }
        case 10: text = Clock((a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF); break;
        case 11: {
            s.length = 6;
            if (!s.Has(6)) return s.Fail("program outside the configuration");
            std::int32_t where = 0, n = 0;
            if (!FrameWord(s.f, U16(s.i + 2), &where) || !FrameWord(s.f, U16(s.i + 4), &n)) return s.Fail(outside);
            n = std::clamp(n, 0, 256);
            if (!Inside(s.f, where, n)) return s.Fail(outside);
            text.assign(reinterpret_cast<const char*>(s.f.base + where), static_cast<std::size_t>(n));
            break;
        }
        case 12: {
            s.length = 5;
            if (!s.Has(5)) return s.Fail("program outside the configuration");
            if (!FrameText(s.f, U16(s.i + 2), s.i[4], &text)) return s.Fail(outside);
            text = Padded(text, s.i[4]);
            break;
        }
        case 13: text = DateText(a); break;
        case 15: text = Padded(TASK_TaskName(a).substr(0, s.i[2]), s.i[2]); break;
        default: return s.Fail("undefined print");
    }
    if (!text.empty()) Put(s.r, text);
    Put(s.r, " ");
    s.r.attribute = 0;
    return Flow::Next;
}

// A prompt record of a command argument from the text of the instruction.
struct Prompt {
    char label[10] = {};
    CommandEntry entries[2] = {};
    explicit Prompt(const std::uint8_t* text, std::size_t room) {
        std::memcpy(label, text, std::min<std::size_t>(room, 9));
        entries[0] = CommandEntry{CMD_REMEMBER, nullptr, nullptr, label, 0, nullptr, nullptr};
    }
};

Flow Argument(Step& s) {
    const std::uint8_t sub = s.i[1];
    s.length = sub == 3 ? 16 : 12;
    if (!s.Has(s.length)) return s.Fail("program outside the configuration");
    if (sub == 1) {
        Acc() = static_cast<std::int32_t>(TASK_ParseTaskArg());
    } else if (sub == 2) {
        // A keyword of the table behind the instruction: 14-byte entries, name in 10 bytes.
        constexpr std::size_t kEntry = 14;
        std::size_t end = s.pc + 12;
        for (;; end += kEntry) {
            if (end + kEntry > g_m.codeSize) return s.Fail("keyword table outside the program");
            if (!g_m.code[end]) break;
        }
        s.length = end + kEntry - s.pc;
        Prompt p(s.i + 2, 10);
        char word[16] = {};
        CBF_ReadWordArg(9, p.entries, word);
        for (char* c = word; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        const std::size_t first = s.pc + 12;
        if (!*word) {
            Acc() = end > first ? S32(g_m.code + first + 10) : 0;
            return Flow::Next;
        }
        for (std::size_t at = first; at < end; at += kEntry)
            if (strncmp(reinterpret_cast<const char*>(g_m.code + at), word, 10) == 0) {
                Acc() = S32(g_m.code + at + 10);
                return Flow::Next;
            }
        CBF_RaiseAtArgument("##task_unenum");
    } else if (sub == 3) {
        Prompt p(s.i + 6, 10);
        const std::uint16_t off = U16(s.i + 2);
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS | PAR_BIT_ADDRESS | PAR_BIT_STRING, p.entries);
        const ExprValue& v = PAR_Result();
        if (type == PAR_BIT_STRING) {
            const std::size_t n = std::strlen(v.value.s);
            if (n > s.i[4]) CBF_RaiseValueTooLarge();
            if (!Inside(s.f, off, static_cast<std::int64_t>(n) + 1)) return s.Fail("frame access outside the frame");
            std::memcpy(s.f.base + off, v.value.s, n + 1);
            Acc() = 2;
        } else {
            const bool given = type != PAR_BIT_EMPTY;
            const std::int32_t value = !given ? 0
                                       : static_cast<std::int32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
            if (!Inside(s.f, off, 4)) return s.Fail("frame access outside the frame");
            std::memcpy(s.f.base + off, &value, 4);
            Acc() = given ? 1 : 0;
        }
    } else {
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | PAR_BIT_EMPTY);
        const ExprValue& v = PAR_Result();
        Acc() = type == PAR_BIT_EMPTY ? 0
                : static_cast<std::int32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
    }
    return Flow::Next;
}

Flow Symbol(Step& s) {
    std::string name;
    const std::int64_t n = CodeText(s.pc + 2, &name);
    if (n < 0) return s.Fail("text outside the program");
    s.length = 2 + static_cast<std::size_t>(n) + 1;
    const std::uint8_t sub = s.i[1];
    if (sub < 1 || sub > 3) return Flow::Next;
    const SymbolItem* item = SYM_ResolvePath(name.c_str());
    if (!item) {
        Acc() = -1;
        return Flow::Next;
    }
    Acc() = static_cast<std::int32_t>(sub == 1 ? item->start : sub == 2 ? item->end - item->start + 1 : item->location);
    return Flow::Next;
}

Flow AddItem(Step& s, std::uint32_t value, const char* first, const char* second) {
    if (!s.r.output) return Flow::Next;
    if (s.r.output->items.size() >= TASK_MAX_ITEMS) return Flow::Ended;
    TaskOutputItem item;
    item.value = value;
    item.access = s.r.access;
    item.texts[0] = first;
    item.texts[1] = second;
    s.r.output->items.push_back(item);
    return Flow::Next;
}

// The current record (read once per number); false without a reader.
const TraceRecord* CurrentRecord() {
    if (!g_m.reader) return nullptr;
    if (!g_m.cached || g_m.cachedRecord != g_m.record) {
        g_m.cache = TraceRecord{};
        g_m.reader(g_m.record, &g_m.cache);
        g_m.cachedRecord = g_m.record;
        g_m.cached = true;
    }
    return &g_m.cache;
}
// A record the reader left without a cycle is no record.
bool Valid(const TraceRecord& r) { return r.cycleClass != 0; }

Flow Trace(Step& s) {
    if (!CurrentRecord()) return s.Fail("no trace record");
    switch (s.i[1]) {
        case 1:
            if (!TASK_TraceField(s.i[4], false, &Acc())) return s.Fail("undefined trace field");
            break;
        case 2: g_m.cache.recordState[0] = static_cast<std::uint8_t>(Acc()); break;
        case 3: TASK_NextTraceRecord(); break;
        default: return s.Fail("undefined trace request");
    }
    return Flow::Next;
}

}  // namespace

bool TASK_TraceField(int selector, bool stayOnLast, std::int32_t* value) {
    const TraceRecord* r = CurrentRecord();
    if (!r) return false;
    switch (selector) {
        case 0: *value = !Valid(*r) ? 0 : (r->cycleClass & TRACE_CYCLE_WRITE) ? 2 : 1; return true;
        case 1: *value = static_cast<std::int32_t>(r->address.offset); return true;
        case 2: *value = r->width; return true;
        case 3: *value = static_cast<std::int32_t>(TASK_RecordData(*r)); return true;
        case 4:
        case 5: {
            // Gathered from this and the following records until the width is complete.
            const int want = selector == 4 ? 4 : 2;
            std::uint32_t v = 0;
            int have = 0;
            for (int guard = 0; have < want && guard < want; ++guard) {
                const TraceRecord* c = CurrentRecord();
                if (!Valid(*c)) {
                    v = 0;
                    break;
                }
                for (int k = 0; k < std::max<int>(1, c->width) && have < want; ++k, ++have) v = (v << 8) | c->data[k];
                ++g_m.record;   // past each record used
            }
            if (stayOnLast && have) --g_m.record;
            *value = static_cast<std::int32_t>(v);
            return true;
        }
        case 6: *value = r->recordState[0]; return true;
        case 7: *value = static_cast<std::int32_t>(r->status[0] >> 4); return true;
        default: return false;
    }
}

void TASK_NextTraceRecord() { ++g_m.record; }

namespace {

Flow Execute(Run& r, std::size_t pc, TaskFrame f);

// One instruction at pc; *next is where the run goes on.
Flow Do(Run& r, TaskFrame f, std::size_t pc, std::size_t* next) {
    if (pc >= g_m.codeSize) {
        r.error = "program outside the configuration";
        return Flow::Failed;
    }
    Step s{r, f, pc, g_m.code + pc};
    const std::uint8_t op = s.i[0];
    if (g_m.recording && TraceOpcode(op)) TraceStep(pc);
    auto fixed = [&](std::size_t n) {
        s.length = n;
        return s.Has(n);
    };
    Flow flow = Flow::Next;
    switch (op) {
        case CMD_END:
            g_m.recording = false;
            return Flow::Ended;
        case CMD_CALLTARGET: {
            if (!fixed(2)) break;
            g_m.accessStatus = LINK_RunTargetCall(s.i[1], static_cast<std::uint32_t>(Acc()));
            if (g_m.accessStatus != 1) return s.Fail("target call failed");
            break;
        }
        case CMD_BRANCHES:
            if (!fixed(8)) break;
            return Branch(s, next);
        case CMD_GOSUB: {
            if (!fixed(6)) break;
            const std::int64_t target = static_cast<std::int64_t>(pc) + S16(s.i + 2);
            const std::int64_t offset = S16(s.i + 4);
            if (target < 0) return s.Fail("subroutine outside the program");
            if (!Inside(f, offset, 0)) return s.Fail("subroutine frame outside the frame");
            if (r.depth >= TASK_MAX_GOSUB_DEPTH) return s.Fail("subroutines nested too deeply");
            ++r.depth;
            const Flow sub = Execute(r, static_cast<std::size_t>(target),
                                     TaskFrame{f.base + offset, f.size - static_cast<std::size_t>(offset)});
            --r.depth;
            if (sub != Flow::Returned) return sub;
            break;
        }
        case CMD_ARG: flow = Argument(s); break;
        case CMD_ENDARGS:
            fixed(1);
            CBF_EndOfArguments();
            break;
        case CMD_READMEM:
        case CMD_WRITEMEM: {
            if (!fixed(8)) break;
            const std::uint32_t n = s.i[1];
            const std::uint16_t off = U16(s.i + 2);
            if (!Inside(f, off, n)) return s.Fail("frame access outside the frame");
            if (op == CMD_READMEM) {
                flow = TargetRead(s, static_cast<std::uint32_t>(Acc()), f.base + off, n);
            } else {
                g_m.accessStatus = EMU_WriteMemoryBlock(AddressValue{static_cast<std::uint32_t>(Acc()), r.access}, n, 0,
                                                        f.base + off, 0);
                if (g_m.accessStatus != 1) return s.Fail("target access failed");
            }
            break;
        }
        case CMD_TRACE:
            if (!fixed(8)) break;
            flow = Trace(s);
            break;
        case CMD_SETBREAK:
            if (!fixed(8)) break;
            if (s.i[1] != 1) return s.Fail("undefined breakpoint request");
            EMU_AddBreakpointSimple(AddressValue{static_cast<std::uint32_t>(Acc()), r.access}, nullptr, s.i[4]);
            break;
        case CMD_CLASS: {
            if (!fixed(4)) break;
            const std::uint8_t k = s.i[2];
            if (k == 0) r.access = r.startAccess;
            else if (k == 1) r.access = (r.access & 0xE1000000u) | 0x61000000u;
            else if (k == 8) r.access = (r.access & 0x91000000u) | 0x11000000u;
            else if (k == 9) r.access = (r.access & 0xD1000000u) | 0x51000000u;
            break;
        }
        case CMD_LOADI:
            if (!fixed(8)) break;
            Acc() = S32(s.i + 4);
            break;
        case CMD_LOADARG:
            if (!fixed(8)) break;
            if (s.i[4] >= TASK_CONFIG_ARGS) return s.Fail("no such configuration argument");
            Acc() = static_cast<std::int32_t>(g_m.args[s.i[4]]);
            break;
        case CMD_LOAD:
            if (!fixed(8)) break;
            flow = Load(s);
            break;
        case CMD_SAVE:
            if (!fixed(4)) break;
            flow = Save(s);
            break;
        case CMD_ALU:
            if (!fixed(8)) break;
            flow = Alu(s);
            break;
        case CMD_ITEM: {
            if (!fixed(8)) break;
            std::int32_t base = Acc();
            if (s.i[1] && !FrameWord(f, U16(s.i + 2), &base)) return s.Fail("frame access outside the frame");
            flow = AddItem(s, static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(S32(s.i + 4)), nullptr, nullptr);
            break;
        }
        case CMD_RETURN:
            r.returnedAt = pc + 1;
            return Flow::Returned;
        case CMD_PRINT:
            if (!fixed(2)) break;
            flow = Print(s);
            break;
        case CMD_TAB:
            if (!fixed(2)) break;
            WIN_TabToColumn(s.i[1]);
            break;
        case CMD_NEWLINE: {
            fixed(1);
            OutputDevice& out = WIN_Output();
            WIN_SetAttribute(r.attribute);   // the rest of the line belongs to no item
            WIN_FillToEndOfLine(WIN_BlankCell());
            if (out.line + 1 > out.clipBottom) return Flow::Ended;
            WIN_SetPosition(0, out.line + 1);
            break;
        }
        case CMD_TEXT: {
            std::string text;
            const std::int64_t n = CodeText(pc + 1, &text);
            if (n < 0) return s.Fail("text outside the program");
            s.length = 1 + static_cast<std::size_t>(n) + 1;
            Put(r, text);
            break;
        }
        case CMD_ATTR:
            if (!fixed(2)) break;
            r.attribute = static_cast<std::uint32_t>(s.i[1]) << 8;
            break;
        case CMD_ERROR: {
            std::string text;
            if (CodeText(pc + 2, &text) < 0) return s.Fail("text outside the program");
            HELP_SetInsertedString(HELP_PARAMETER_STRING, text.c_str());
            CBF_RaiseError("#task_usrferr");
        }
        case CMD_EVAL: {
            if (!fixed(4)) break;
            if (s.i[1] == 1) {
                DATA_SetEvalResult(static_cast<std::uint64_t>(static_cast<std::int64_t>(Acc())), PAR_HEX);
            } else if (s.i[1] == 2) {
                std::uint8_t value[8] = {};
                DATA_GetLastEvalResult(value);
                std::memcpy(&Acc(), value, 4);
            }
            break;
        }
        case CMD_SYMBOL: flow = Symbol(s); break;
        case CMD_LISTITEM: {
            const std::int64_t first = CodeText(pc + 4);
            if (first < 0) return s.Fail("text outside the program");
            const char* texts[2] = {reinterpret_cast<const char*>(s.i + 4), nullptr};
            s.length = 4 + static_cast<std::size_t>(first) + 1;
            if (s.i[1] == 1) {
                const std::int64_t second = CodeText(pc + s.length);
                if (second < 0) return s.Fail("text outside the program");
                texts[1] = reinterpret_cast<const char*>(g_m.code + pc + s.length);
                s.length += static_cast<std::size_t>(second) + 1;
            }
            constexpr std::int64_t kLongestCommand = 80;
            if (first > kLongestCommand) texts[0] = texts[1] = nullptr;
            flow = AddItem(s, static_cast<std::uint32_t>(Acc()), texts[0], texts[1]);
            break;
        }
        case CMD_TASKNAME: {
            if (!fixed(6)) break;
            const std::string name = TASK_TaskName(static_cast<std::uint32_t>(Acc())).substr(0, s.i[4]);
            const std::uint16_t off = U16(s.i + 2);
            if (!Inside(f, off, static_cast<std::int64_t>(name.size()) + 1)) return s.Fail("frame access outside the frame");
            std::memcpy(f.base + off, name.c_str(), name.size() + 1);
            Acc() = static_cast<std::int32_t>(name.size());
            break;
        }
        default: return s.Fail("undefined instruction");
    }
    if (flow != Flow::Next) return flow;
    if (!s.length || !s.Has(s.length)) return s.Fail("program outside the configuration");
    *next = pc + s.length;
    return Flow::Next;
}

Flow Execute(Run& r, std::size_t pc, TaskFrame f) {
    for (;;) {
        if (++r.steps > kStepBudget) {
            r.error = "program does not end";
            return Flow::Failed;
        }
        std::size_t next = pc;
        const Flow flow = Do(r, f, pc, &next);
        if (flow != Flow::Next) return flow;
        pc = next;
    }
}

}  // namespace

void TASK_SetCodeArea(const std::uint8_t* begin, std::size_t size) {
    g_m.code = begin;
    g_m.codeSize = begin ? size : 0;
}
const std::uint8_t* TASK_CodeArea() { return g_m.code; }

TaskRun TASK_RunProgram(std::size_t entry, TaskFrame frame, TaskOutputList* output) {
    Run r;
    r.startAccess = g_m.programClass ? g_m.programClass : (EMU_State().runState ? kRunningDataClass : ACCESS_D);
    r.access = r.startAccess;
    r.output = output;
    g_m.accessStatus = 1;
    const Flow flow = Execute(r, entry, frame);
    TaskRun result;
    result.end = flow == Flow::Returned ? TaskRunEnd::Returned : flow == Flow::Failed ? TaskRunEnd::Failed : TaskRunEnd::Ended;
    result.next = flow == Flow::Returned ? r.returnedAt : 0;
    result.error = r.error;
    return result;
}

void TASK_RaiseProgramError(const TaskRun& run) {
    HELP_SetInsertedString(HELP_PARAMETER_STRING, run.error.c_str());
    CBF_RaiseError("#task_progerr");
}

std::size_t TASK_RunCmdProgram(std::size_t entry, TaskFrame frame) { return TASK_RunProgram(entry, frame).next; }

void TASK_SetTraceRecord(std::int32_t record, TaskTraceReader reader) {
    g_m.record = record;
    g_m.reader = reader;
    g_m.cached = false;
}
std::int32_t TASK_TraceRecordNumber() { return g_m.record; }
std::uint32_t TASK_RecordData(const TraceRecord& r) {
    std::uint32_t v = 0;
    for (int k = 0; k < std::clamp<int>(r.width, 1, 4); ++k) v = (v << 8) | r.data[k];
    return v;
}

std::int32_t TASK_Accumulator() { return g_m.accumulator; }
void TASK_SetAccumulator(std::int32_t value) { g_m.accumulator = value; }
int TASK_LastAccessStatus() { return g_m.accessStatus; }
std::uint32_t* TASK_ConfigArgs() { return g_m.args; }
std::uint32_t& TASK_ProgramAccessClass() { return g_m.programClass; }

void TASK_StartStepTrace() {
    g_m.ring.clear();
    g_m.ringHead = 0;
    g_m.recording = true;
}
bool TASK_StepTraceOn() { return g_m.recording; }
std::vector<TaskTraceStep> TASK_TracedSteps() {
    std::vector<TaskTraceStep> steps(g_m.ring.begin() + static_cast<std::ptrdiff_t>(g_m.ringHead), g_m.ring.end());
    steps.insert(steps.end(), g_m.ring.begin(), g_m.ring.begin() + static_cast<std::ptrdiff_t>(g_m.ringHead));
    return steps;
}

std::string TASK_FormatTracedStep(const TaskTraceStep& step) {
    const std::uint8_t* c = step.code;
    char operands[64] = {};
    std::string name;
    auto raw = [&] { std::snprintf(operands, sizeof operands, "%02X%02X%02X%02X", c[0], c[1], c[2], c[3]); };
    switch (c[0]) {
        case CMD_END: name = "CMD_END"; break;
        case CMD_BRANCHES:
            if (c[1] == CMD_BRANCH) name = "CMD_BRANCH";
            else if (c[1] == CMD_BOUTER) name = "CMD_BOUTER";
            else if (c[1] == CMD_BEQ || c[1] == CMD_BNE) {
                name = c[1] == CMD_BEQ ? "CMD_BEQ" : "CMD_BNE";
                std::snprintf(operands, sizeof operands, "%04X %08X", U16(c + 2), static_cast<std::uint32_t>(S32(c + 4)));
            } else raw();
            break;
        case CMD_GOSUB:
            name = "CMD_GOSUB";
            std::snprintf(operands, sizeof operands, "%04X %04X", U16(c + 2), U16(c + 4));
            break;
        case CMD_LOAD:
        case CMD_SAVE: {
            const char* base = c[0] == CMD_LOAD ? "CMD_LOAD" : "CMD_SAVE";
            const std::uint8_t k = c[1];
            if (k == 0) {
                name = base;
                std::snprintf(operands, sizeof operands, "%04X", U16(c + 2));
            } else if (k == 1 || k == 2 || k == 4 || k == 5 || k == 6) {
                name = std::string(base) + "_X";
                std::snprintf(operands, sizeof operands, "%04X %X", U16(c + 2), k);
            } else {
                raw();
            }
            break;
        }
        case CMD_RETURN: name = "CMD_RETURN"; break;
        default: raw(); break;
    }
    std::string line = name.empty() ? operands : name + (operands[0] ? " " + std::string(operands) : "");
    char accu[12];
    std::snprintf(accu, sizeof accu, "%08X", static_cast<std::uint32_t>(step.accumulator));
    return Padded(line, 27) + accu;
}

void TASK_ResetMachine() {
    const std::uint8_t* code = g_m.code;
    const std::size_t size = g_m.codeSize;
    g_m = MachineState{};
    g_m.code = code;
    g_m.codeSize = size;
}
