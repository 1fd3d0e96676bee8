#include "osaware/ppcsim/ppcsim.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "win/msgline.h"

namespace {

PpcTrapHandler g_trap = nullptr;
PpcClock g_clock = nullptr;
PpcRegisterRecord* g_current = nullptr;
std::uint64_t g_instructions = 0;

// Taken branches between two looks at the clock: the deadline is seconds away, a look costs more
// than the branch.
constexpr int kClockInterval = 256;

std::uint64_t Now() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t Rotl(std::uint32_t v, unsigned n) { return n ? (v << n | v >> (32 - n)) : v; }

// The mask of bits MB to ME (bit 0 the most significant), wrapping when MB > ME.
std::uint32_t Mask(unsigned mb, unsigned me) {
    const std::uint32_t a = 0xFFFFFFFFu >> mb, b = 0xFFFFFFFFu << (31 - me);
    return mb <= me ? (a & b) : (a | b);
}

// One run: the record's registers and its image, and the reason it stopped.
struct Machine {
    PpcRegisterRecord& c;
    std::uint64_t deadline;
    int clockCountdown = kClockInterval;
    int result = -1;   // -1 running, 0 normal end, 1 error

    std::uint32_t* R() { return c.r; }

    void Fail(int kind, std::uint32_t value) {
        PPCSIM_Error(kind, value);
        result = 1;
    }

    // The host bytes of a data access, or null after the error that ends the run.
    std::uint8_t* Load(std::uint32_t ea, std::uint32_t size) {
        const PpcImage& m = c.image;
        const std::uint64_t end = static_cast<std::uint64_t>(ea) + size;
        if (ea >= m.dataStart && end <= m.dataEnd) return m.data + (ea - m.dataStart);
        if (ea >= m.textStart && end <= m.textEnd && !(ea >= m.dataStart && ea < m.dataEnd)) return m.text + (ea - m.textStart);
        Fail(PPC_ERR_DATA_ADDRESS, c.pc);
        return nullptr;
    }
    std::uint8_t* Store(std::uint32_t ea, std::uint32_t size) {
        const PpcImage& m = c.image;
        if (ea >= m.dataStart && static_cast<std::uint64_t>(ea) + size <= m.dataEnd) return m.data + (ea - m.dataStart);
        Fail(PPC_ERR_DATA_ADDRESS, c.pc);
        return nullptr;
    }

    void SetCrField(unsigned field, std::uint32_t bits) {
        const unsigned shift = 28 - 4 * field;
        c.cr = (c.cr & ~(0xFu << shift)) | (bits & 0xF) << shift;
    }
    std::uint32_t So() const { return c.xer >> 31; }
    void CompareSigned(unsigned field, std::int32_t a, std::int32_t b) {
        SetCrField(field, (a < b ? 8u : a > b ? 4u : 2u) | So());
    }
    void CompareUnsigned(unsigned field, std::uint32_t a, std::uint32_t b) {
        SetCrField(field, (a < b ? 8u : a > b ? 4u : 2u) | So());
    }
    void Record(std::uint32_t value, std::uint32_t insn) {
        if (insn & 1) CompareSigned(0, static_cast<std::int32_t>(value), 0);
    }
    void SetCa(bool on) { c.xer = on ? (c.xer | PPC_XER_CA) : (c.xer & ~PPC_XER_CA); }
    std::uint32_t Ca() const { return (c.xer & PPC_XER_CA) ? 1 : 0; }
    // a + b + carry, with CA from the 33rd bit.
    std::uint32_t AddCarrying(std::uint32_t a, std::uint32_t b, std::uint32_t carry) {
        const std::uint64_t sum = static_cast<std::uint64_t>(a) + b + carry;
        SetCa(sum >> 32);
        return static_cast<std::uint32_t>(sum);
    }
    bool CrBit(unsigned bit) const { return (c.cr >> (31 - bit)) & 1; }
    void SetCrBit(unsigned bit, bool on) {
        const std::uint32_t m = 1u << (31 - bit);
        c.cr = on ? (c.cr | m) : (c.cr & ~m);
    }

    // A taken branch to target: the deadline, the link, the target's region. False ends the run.
    bool Branch(std::uint32_t target, bool link) {
        if (--clockCountdown <= 0) {
            clockCountdown = kClockInterval;
            if (Now() >= deadline) {
                Fail(PPC_ERR_TIMEOUT, c.pc);
                return false;
            }
        }
        if (link) c.lr = c.pc + 4;
        if (target >= c.image.textEnd) {
            Fail(PPC_ERR_CODE_ADDRESS, target);
            return false;
        }
        c.pc = target;
        return true;
    }
    // The BO/BI test of bc and bclr (decrementing CTR unless BO says not) or of bcctr.
    bool Condition(std::uint32_t insn, bool useCtr) {
        const unsigned bo = (insn >> 21) & 31, bi = (insn >> 16) & 31;
        bool ctrOk = true;
        if (useCtr && !(bo & 4)) {
            --c.ctr;
            ctrOk = (c.ctr != 0) != ((bo >> 1) & 1);
        }
        const bool condOk = (bo & 16) || CrBit(bi) == ((bo >> 3) & 1);
        return ctrOk && condOk;
    }

    void Step();
    void Primary19(std::uint32_t insn);
    void Primary31(std::uint32_t insn);
    bool LoadStore31(std::uint32_t insn, unsigned xo);
    void Strings(std::uint32_t insn, unsigned xo);
    void Trap(std::uint32_t insn);
};

std::int32_t Simm(std::uint32_t insn) { return static_cast<std::int16_t>(insn & 0xFFFF); }

void Machine::Trap(std::uint32_t insn) {
    const unsigned to = (insn >> 21) & 31;
    const std::uint32_t a = c.r[(insn >> 16) & 31], b = c.r[(insn >> 11) & 31];
    const auto sa = static_cast<std::int32_t>(a), sb = static_cast<std::int32_t>(b);
    const bool hit = ((to & 16) && sa < sb) || ((to & 8) && sa > sb) || ((to & 4) && a == b) ||
                     ((to & 2) && a < b) || ((to & 1) && a > b);
    if (hit && g_trap) g_trap(&c);
    if (hit && c.pc == 0) {
        result = 0;
        return;
    }
    c.pc += 4;
}

void Machine::Primary19(std::uint32_t insn) {
    const unsigned xo = (insn >> 1) & 0x3FF;
    const unsigned d = (insn >> 21) & 31, a = (insn >> 16) & 31, b = (insn >> 11) & 31;
    switch (xo) {
    case 0: {   // mcrf
        const std::uint32_t src = (c.cr >> (28 - 4 * ((insn >> 18) & 7))) & 0xF;
        SetCrField((insn >> 23) & 7, src);
        break;
    }
    case 16: {   // bclr: the target as LR holds it, LR 0 ends the run
        if (!Condition(insn, true)) break;
        const std::uint32_t target = c.lr;
        if (target == 0) {
            if (insn & 1) c.lr = c.pc + 4;
            result = 0;
            return;
        }
        Branch(target, insn & 1);
        return;
    }
    case 528:   // bcctr
        if (!Condition(insn, false)) break;
        Branch(c.ctr & ~3u, insn & 1);
        return;
    case 33: SetCrBit(d, !(CrBit(a) || CrBit(b))); break;
    case 129: SetCrBit(d, CrBit(a) && !CrBit(b)); break;
    case 193: SetCrBit(d, CrBit(a) != CrBit(b)); break;
    case 225: SetCrBit(d, !(CrBit(a) && CrBit(b))); break;
    case 257: SetCrBit(d, CrBit(a) && CrBit(b)); break;
    case 289: SetCrBit(d, CrBit(a) == CrBit(b)); break;
    case 417: SetCrBit(d, CrBit(a) || !CrBit(b)); break;
    case 449: SetCrBit(d, CrBit(a) || CrBit(b)); break;
    case 150: break;   // isync
    default: Fail(PPC_ERR_UNKNOWN_CMD, insn); return;
    }
    c.pc += 4;
}

// The indexed loads and stores; false when xo is none of them.
bool Machine::LoadStore31(std::uint32_t insn, unsigned xo) {
    const unsigned d = (insn >> 21) & 31, a = (insn >> 16) & 31, b = (insn >> 11) & 31;
    const std::uint32_t ea = (a ? c.r[a] : 0) + c.r[b];
    std::uint8_t* p = nullptr;
    bool update = false;
    switch (xo) {
    case 20: case 23: case 55:   // lwarx, lwzx, lwzux
        update = xo == 55;
        if (update) c.r[a] = ea;
        if ((p = Load(ea, 4))) c.r[d] = Be32(p);
        break;
    case 87: case 119:   // lbzx, lbzux
        if (xo == 119) c.r[a] = ea;
        if ((p = Load(ea, 1))) c.r[d] = p[0];
        break;
    case 279: case 311:   // lhzx, lhzux
        if (xo == 311) c.r[a] = ea;
        if ((p = Load(ea, 2))) c.r[d] = static_cast<std::uint32_t>(p[0] << 8 | p[1]);
        break;
    case 343: case 375:   // lhax, lhaux
        if (xo == 375) c.r[a] = ea;
        if ((p = Load(ea, 2))) c.r[d] = static_cast<std::uint32_t>(static_cast<std::int16_t>(p[0] << 8 | p[1]));
        break;
    case 150:   // stwcx.: the reservation always holds
        if ((p = Store(ea, 4))) PutBe32(p, c.r[d]);
        SetCrField(0, 2 | So());
        break;
    case 151: case 183:   // stwx, stwux
        if (xo == 183) c.r[a] = ea;
        if ((p = Store(ea, 4))) PutBe32(p, c.r[d]);
        break;
    case 215: case 247:   // stbx, stbux
        if (xo == 247) c.r[a] = ea;
        if ((p = Store(ea, 1))) p[0] = static_cast<std::uint8_t>(c.r[d]);
        break;
    case 407: case 439:   // sthx, sthux
        if (xo == 439) c.r[a] = ea;
        if ((p = Store(ea, 2))) {
            p[0] = static_cast<std::uint8_t>(c.r[d] >> 8);
            p[1] = static_cast<std::uint8_t>(c.r[d]);
        }
        break;
    case 534:   // lwbrx
        if ((p = Load(ea, 4))) c.r[d] = static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
        break;
    case 662:   // stwbrx
        if ((p = Store(ea, 4))) for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(c.r[d] >> (8 * k));
        break;
    case 790:   // lhbrx
        if ((p = Load(ea, 2))) c.r[d] = static_cast<std::uint32_t>(p[1] << 8 | p[0]);
        break;
    case 918:   // sthbrx
        if ((p = Store(ea, 2))) {
            p[0] = static_cast<std::uint8_t>(c.r[d]);
            p[1] = static_cast<std::uint8_t>(c.r[d] >> 8);
        }
        break;
    default: return false;
    }
    (void)update;
    return true;
}

// lswx, lswi, stswx, stswi: whole words into or from consecutive registers, wrapping after r31.
void Machine::Strings(std::uint32_t insn, unsigned xo) {
    const unsigned d = (insn >> 21) & 31, a = (insn >> 16) & 31, b = (insn >> 11) & 31;
    const bool immediate = xo == 597 || xo == 725, store = xo == 661 || xo == 725;
    std::uint32_t ea = a ? c.r[a] : 0;
    std::uint32_t n;
    if (immediate) {
        n = b ? b : 32;
    } else {
        ea += c.r[b];
        n = c.xer & 0xFF;
    }
    if (n == 0) return;
    const unsigned words = (n - 1) / 4 + 1;
    for (unsigned k = 0; k < words; ++k, ea += 4) {
        std::uint32_t& reg = c.r[(d + k) & 31];
        std::uint8_t* p = store ? Store(ea, 4) : Load(ea, 4);
        if (!p) return;
        if (store) PutBe32(p, reg);
        else reg = Be32(p);
    }
}

void Machine::Primary31(std::uint32_t insn) {
    const unsigned xo = (insn >> 1) & 0x3FF;
    const unsigned d = (insn >> 21) & 31, a = (insn >> 16) & 31, b = (insn >> 11) & 31;
    std::uint32_t* r = c.r;
    const std::uint32_t ra = r[a], rb = r[b], rs = r[d];
    // The listed forms with OE compute like the plain ones, then say the overflow bits are not kept.
    const bool oe = xo == 520 || xo == 522 || xo == 552 || xo == 648 || xo == 650 || xo == 746 || xo == 778 ||
                    xo == 971 || xo == 1003;
    switch (oe ? xo & 0x1FF : xo) {
    case 0: case 32: {   // cmp, cmpl
        if ((insn >> 21) & 1) return Fail(PPC_ERR_UNKNOWN_CMD, insn);
        const unsigned field = (insn >> 23) & 7;
        if (xo == 0) CompareSigned(field, static_cast<std::int32_t>(ra), static_cast<std::int32_t>(rb));
        else CompareUnsigned(field, ra, rb);
        break;
    }
    case 4: Trap(insn); return;
    case 8: r[d] = AddCarrying(~ra, rb, 1); Record(r[d], insn); break;        // subfc
    case 10: r[d] = AddCarrying(ra, rb, 0); Record(r[d], insn); break;        // addc
    case 40: r[d] = rb - ra; Record(r[d], insn); break;                       // subf
    case 104: r[d] = 0u - ra; Record(r[d], insn); break;                      // neg
    case 136: r[d] = AddCarrying(~ra, rb, Ca()); Record(r[d], insn); break;   // subfe
    case 138: r[d] = AddCarrying(ra, rb, Ca()); Record(r[d], insn); break;    // adde
    case 200: r[d] = AddCarrying(~ra, 0, Ca()); Record(r[d], insn); break;    // subfze
    case 202: r[d] = AddCarrying(ra, 0, Ca()); Record(r[d], insn); break;     // addze
    case 232: r[d] = AddCarrying(~ra, 0xFFFFFFFFu, Ca()); Record(r[d], insn); break;   // subfme
    case 234: r[d] = AddCarrying(ra, 0xFFFFFFFFu, Ca()); Record(r[d], insn); break;    // addme
    case 266: r[d] = ra + rb; Record(r[d], insn); break;                      // add
    case 11: r[d] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(ra) * rb) >> 32); Record(r[d], insn); break;
    case 75:
        r[d] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(ra)) *
                                                                      static_cast<std::int32_t>(rb)) >> 32);
        Record(r[d], insn);
        break;
    case 235: r[d] = ra * rb; Record(r[d], insn); break;   // mullw
    case 459:   // divwu: a zero divisor leaves rD
        if (rb) r[d] = ra / rb;
        Record(r[d], insn);
        break;
    case 491:   // divw
        if (rb && !(ra == 0x80000000u && rb == 0xFFFFFFFFu))
            r[d] = static_cast<std::uint32_t>(static_cast<std::int32_t>(ra) / static_cast<std::int32_t>(rb));
        Record(r[d], insn);
        break;
    case 19: r[d] = c.cr; break;   // mfcr
    case 144: {                    // mtcrf
        const unsigned crm = (insn >> 12) & 0xFF;
        std::uint32_t m = 0;
        for (unsigned k = 0; k < 8; ++k)
            if (crm & (0x80u >> k)) m |= 0xF0000000u >> (4 * k);
        c.cr = (c.cr & ~m) | (rs & m);
        break;
    }
    case 512:   // mcrxr
        SetCrField((insn >> 23) & 7, c.xer >> 28);
        c.xer = 0;
        break;
    case 83: r[d] = c.msr; break;                                            // mfmsr
    case 146: c.msr = (c.msr & ~PPC_MSR_EE) | (rs & PPC_MSR_EE); break;      // mtmsr
    case 131: c.msr &= ~PPC_MSR_EE; break;                                   // wrtee
    case 163: c.msr = (insn & 0x8000) ? (c.msr | PPC_MSR_EE) : (c.msr & ~PPC_MSR_EE); break;   // wrteei
    case 339: case 467: {   // mfspr, mtspr: XER, LR and CTR only
        const unsigned spr = ((insn >> 16) & 31) | ((insn >> 11) & 31) << 5;
        std::uint32_t* reg = spr == 1 ? &c.xer : spr == 8 ? &c.lr : spr == 9 ? &c.ctr : nullptr;
        if (!reg) return Fail(PPC_ERR_REGISTER, insn);
        if (xo == 339) r[d] = *reg;
        else *reg = rs;
        break;
    }
    case 24: r[a] = (rb & 32) ? 0 : rs << (rb & 31); Record(r[a], insn); break;    // slw
    case 536: r[a] = (rb & 32) ? 0 : rs >> (rb & 31); Record(r[a], insn); break;   // srw
    case 792: case 824: {   // sraw, srawi
        const unsigned n = xo == 824 ? b : (rb & 63);
        const auto v = static_cast<std::int32_t>(rs);
        if (n >= 32) {
            r[a] = v < 0 ? 0xFFFFFFFFu : 0;
            SetCa(v < 0);
        } else {
            r[a] = static_cast<std::uint32_t>(v >> n);
            SetCa(v < 0 && n && (rs & ((1u << n) - 1)));
        }
        Record(r[a], insn);
        break;
    }
    case 26: {   // cntlzw
        unsigned n = 0;
        while (n < 32 && !(rs & (0x80000000u >> n))) ++n;
        r[a] = n;
        Record(r[a], insn);
        break;
    }
    case 922: r[a] = static_cast<std::uint32_t>(static_cast<std::int16_t>(rs)); Record(r[a], insn); break;
    case 954: r[a] = static_cast<std::uint32_t>(static_cast<std::int8_t>(rs)); Record(r[a], insn); break;
    case 28: r[a] = rs & rb; Record(r[a], insn); break;
    case 60: r[a] = rs & ~rb; Record(r[a], insn); break;
    case 124: r[a] = ~(rs | rb); Record(r[a], insn); break;
    case 284: r[a] = ~(rs ^ rb); Record(r[a], insn); break;
    case 316: r[a] = rs ^ rb; Record(r[a], insn); break;
    case 412: r[a] = rs | ~rb; Record(r[a], insn); break;
    case 444: r[a] = rs | rb; Record(r[a], insn); break;
    case 476: r[a] = ~(rs & rb); Record(r[a], insn); break;
    case 533: case 597: case 661: case 725: Strings(insn, xo); break;
    case 54: case 86: case 246: case 278: case 306: case 370: case 470: case 566:
    case 598: case 854: case 978: case 982: case 1010: case 1014: break;   // cache, sync and TLB
    default:
        if (!LoadStore31(insn, xo)) return Fail(PPC_ERR_UNKNOWN_CMD, insn);
        break;
    }
    if (result < 0) {
        c.pc += 4;
        if (oe) PPCSIM_Error(PPC_ERR_NOT_IMPLEMENTED, insn);
    }
}

void Machine::Step() {
    const std::uint32_t pc = c.pc;
    if (static_cast<std::uint64_t>(pc) + 4 > c.image.textEnd || pc < c.image.textStart) return Fail(PPC_ERR_CODE_ADDRESS, pc);
    const std::uint32_t insn = Be32(c.image.text + (pc - c.image.textStart));
    if (insn == 0 && PPCSIM_StubState() != PPC_STUB_DETACHED) {
        PPCSIM_StubWait(&c);
        return;   // fetched again
    }
    std::uint32_t* r = c.r;
    const unsigned d = (insn >> 21) & 31, a = (insn >> 16) & 31;
    const std::uint32_t uimm = insn & 0xFFFF;
    const std::int32_t simm = Simm(insn);
    const std::uint32_t base = a ? r[a] : 0;
    std::uint8_t* p;
    switch (insn >> 26) {
    case 7: r[d] = r[a] * static_cast<std::uint32_t>(simm); break;   // mulli (the low word, as unsigned)
    case 8: r[d] = AddCarrying(~r[a], static_cast<std::uint32_t>(simm), 1); break;              // subfic
    case 10: case 11:   // cmpli, cmpi
        if ((insn >> 21) & 1) return Fail(PPC_ERR_UNKNOWN_CMD, insn);
        if (insn >> 26 == 10) CompareUnsigned((insn >> 23) & 7, r[a], uimm);
        else CompareSigned((insn >> 23) & 7, static_cast<std::int32_t>(r[a]), simm);
        break;
    case 12: r[d] = AddCarrying(r[a], static_cast<std::uint32_t>(simm), 0); break;   // addic
    case 13:                                                                          // addic.
        r[d] = AddCarrying(r[a], static_cast<std::uint32_t>(simm), 0);
        CompareSigned(0, static_cast<std::int32_t>(r[d]), 0);
        break;
    case 14: r[d] = base + static_cast<std::uint32_t>(simm); break;   // addi
    case 15: r[d] = base + (uimm << 16); break;                       // addis
    case 16: {   // bc
        if (!Condition(insn, true)) break;
        const std::uint32_t target = ((insn & 2) ? 0 : pc) + static_cast<std::uint32_t>(static_cast<std::int16_t>(insn & 0xFFFC));
        Branch(target & ~3u, insn & 1);
        return;
    }
    case 18: {   // b
        std::uint32_t li = insn & 0x03FFFFFC;
        if (li & 0x02000000) li |= 0xFC000000;
        Branch((((insn & 2) ? 0 : pc) + li) & ~3u, insn & 1);
        return;
    }
    case 19: Primary19(insn); return;
    case 20: case 21: case 23: {   // rlwimi, rlwinm, rlwnm
        const unsigned sh = insn >> 26 == 23 ? (r[(insn >> 11) & 31] & 31) : ((insn >> 11) & 31);
        const std::uint32_t m = Mask((insn >> 6) & 31, (insn >> 1) & 31);
        const std::uint32_t rot = Rotl(r[d], sh);
        r[a] = insn >> 26 == 20 ? ((rot & m) | (r[a] & ~m)) : (rot & m);
        Record(r[a], insn);
        break;
    }
    case 24: r[a] = r[d] | uimm; break;
    case 25: r[a] = r[d] | uimm << 16; break;
    case 26: r[a] = r[d] ^ uimm; break;
    case 27: r[a] = r[d] ^ uimm << 16; break;
    case 28: r[a] = r[d] & uimm; CompareSigned(0, static_cast<std::int32_t>(r[a]), 0); break;
    case 29: r[a] = r[d] & uimm << 16; CompareSigned(0, static_cast<std::int32_t>(r[a]), 0); break;
    case 31: Primary31(insn); return;
    case 32: case 33: {   // lwz, lwzu
        const std::uint32_t ea = base + static_cast<std::uint32_t>(simm);
        if (insn >> 26 == 33) r[a] = ea;
        if (!(p = Load(ea, 4))) return;
        r[d] = Be32(p);
        break;
    }
    case 34: case 35: {   // lbz, lbzu
        const std::uint32_t ea = base + static_cast<std::uint32_t>(simm);
        if (insn >> 26 == 35) r[a] = ea;
        if (!(p = Load(ea, 1))) return;
        r[d] = p[0];
        break;
    }
    case 36: case 37: {   // stw, stwu
        const std::uint32_t ea = base + static_cast<std::uint32_t>(simm), v = r[d];
        if (insn >> 26 == 37) r[a] = ea;
        if (!(p = Store(ea, 4))) return;
        PutBe32(p, v);
        break;
    }
    case 38: case 39: {   // stb, stbu
        const std::uint32_t ea = base + static_cast<std::uint32_t>(simm), v = r[d];
        if (insn >> 26 == 39) r[a] = ea;
        if (!(p = Store(ea, 1))) return;
        p[0] = static_cast<std::uint8_t>(v);
        break;
    }
    case 40: case 41: case 42: case 43: {   // lhz, lhzu, lha, lhau
        const std::uint32_t ea = base + static_cast<std::uint32_t>(simm);
        if ((insn >> 26) & 1) r[a] = ea;
        if (!(p = Load(ea, 2))) return;
        const auto h = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
        r[d] = insn >> 26 >= 42 ? static_cast<std::uint32_t>(static_cast<std::int16_t>(h)) : h;
        break;
    }
    case 44: case 45: {   // sth, sthu
        const std::uint32_t ea = base + static_cast<std::uint32_t>(simm), v = r[d];
        if (insn >> 26 == 45) r[a] = ea;
        if (!(p = Store(ea, 2))) return;
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
        break;
    }
    case 46: case 47: {   // lmw, stmw: rD to r31
        std::uint32_t ea = base + static_cast<std::uint32_t>(simm);
        for (unsigned k = d; k < 32; ++k, ea += 4) {
            if (!(p = insn >> 26 == 46 ? Load(ea, 4) : Store(ea, 4))) return;
            if (insn >> 26 == 46) r[k] = Be32(p);
            else PutBe32(p, r[k]);
        }
        break;
    }
    default: return Fail(PPC_ERR_UNKNOWN_CMD, insn);
    }
    c.pc += 4;
}

}  // namespace

void PPCSIM_InitRecord(PpcRegisterRecord* record, const PpcImage& image) {
    record->image = image;
    record->imagePointer = &record->image;
    record->self = record;
}

void PPCSIM_CopyRecord(PpcRegisterRecord* destination, const PpcRegisterRecord* source) {
    *destination = *source;
    destination->imagePointer = &destination->image;
    destination->self = destination;
}

PpcRegisterRecord* PPCSIM_CurrentRecord() { return g_current; }

std::uint32_t PPCSIM_CallV(PpcRegisterRecord* record, std::uint32_t entry, const char* format, std::va_list args) {
    PpcRegisterRecord& c = *record;
    // The record is the stub's while it runs; a nested call hands it back at its end.
    struct Current {
        PpcRegisterRecord* saved = g_current;
        ~Current() { g_current = saved; }
    } current;
    g_current = record;
    c.pc = entry;
    c.lr = 0;
    c.r[1] = c.image.stackTop;
    unsigned next = 3;
    for (const char* f = format; f && *f && next < 32; ++f) {
        if (*f == 'i') {
            c.r[next++] = va_arg(args, std::uint32_t);
        } else if (*f == 's') {
            const char* s = va_arg(args, const char*);
            const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(s)) + 1;
            const std::uint32_t at = c.r[1] - n;
            std::uint8_t* p = PPCSIM_HostPointer(record, at, n);
            if (p) std::memcpy(p, s, n);
            c.r[next++] = at;
            c.r[1] = at & ~3u;
        } else if (*f == 't' && f[1] >= '0' && f[1] <= '9') {
            const int n = *++f - '0';
            for (int k = 0; k < n; ++k) {
                const std::uint32_t v = va_arg(args, std::uint32_t);
                c.r[1] -= 4;
                if (std::uint8_t* p = PPCSIM_HostPointer(record, c.r[1], 4))
                    for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
            }
            c.r[next++] = c.r[1];
        }
    }
    c.r[1] -= 8;
    c.runResult = PPCSIM_Run(record);
    return c.r[3];
}

std::uint32_t PPCSIM_Call(PpcRegisterRecord* record, std::uint32_t entry, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::uint32_t r3 = PPCSIM_CallV(record, entry, format, args);
    va_end(args);
    return r3;
}

int PPCSIM_Run(PpcRegisterRecord* record) {
    Machine m{*record, Now() + PPC_RUN_LIMIT_MS};
    if (record->pc >= record->image.textEnd) {
        m.Fail(PPC_ERR_CODE_ADDRESS, record->pc);
        return 1;
    }
    std::uint64_t steps = 0;
    while (m.result < 0) {
        if (PPCSIM_StubState() == PPC_STUB_STEPPING) {
            PPCSIM_StubWait(record);
            m.deadline = Now() + PPC_RUN_LIMIT_MS;
        }
        m.Step();
        ++steps;
    }
    g_instructions += steps;
    return m.result;
}

std::uint8_t* PPCSIM_HostPointer(PpcRegisterRecord* record, std::uint32_t address, std::uint32_t size) {
    const PpcImage& m = record->image;
    const std::uint64_t end = static_cast<std::uint64_t>(address) + size;
    if (address >= m.dataStart && address < m.dataEnd) {
        if (end <= m.dataEnd) return m.data + (address - m.dataStart);
    } else if (address >= m.textStart && end <= m.textEnd) {
        return m.text + (address - m.textStart);
    }
    PPCSIM_Error(PPC_ERR_DATA_ADDRESS, record->pc);
    return nullptr;
}

const char* PPCSIM_HostString(PpcRegisterRecord* record, std::uint32_t address) {
    const PpcImage& m = record->image;
    const std::uint8_t* p = nullptr;
    std::uint32_t room = 0;
    if (address >= m.dataStart && address < m.dataEnd) {
        p = m.data + (address - m.dataStart);
        room = m.dataEnd - address;
    } else if (address >= m.textStart && address < m.textEnd) {
        p = m.text + (address - m.textStart);
        room = m.textEnd - address;
    }
    if (p && std::memchr(p, 0, room)) return reinterpret_cast<const char*>(p);
    PPCSIM_Error(PPC_ERR_DATA_ADDRESS, record->pc);
    return nullptr;
}

std::uint32_t PPCSIM_ReadWord(PpcRegisterRecord* record, std::uint32_t address) {
    const std::uint8_t* p = PPCSIM_HostPointer(record, address, 4);
    return p ? Be32(p) : 0;
}

void PPCSIM_Error(int kind, std::uint32_t value) {
    if (PPCSIM_StubState() != PPC_STUB_DETACHED && g_current) {
        PPCSIM_StubWait(g_current);
        return;
    }
    const char* text = kind == PPC_ERR_UNKNOWN_CMD        ? "PPCSIM: unknown cmd: "
                       : kind == PPC_ERR_NOT_IMPLEMENTED  ? "PPCSIM: cmd not implemented: "
                       : kind == PPC_ERR_REGISTER         ? "PPCSIM: register invalid in cmd: "
                       : kind == PPC_ERR_CODE_ADDRESS     ? "PPCSIM: code address exceeded: "
                       : kind == PPC_ERR_DATA_ADDRESS     ? "PPCSIM: data address exceeded: "
                       : kind == PPC_ERR_TIMEOUT          ? "PPCSIM: timeout: "
                                                          : nullptr;
    char line[64];
    if (text) std::snprintf(line, sizeof line, "%s%08X", text, static_cast<unsigned>(value));
    else std::snprintf(line, sizeof line, "PPCSIM: unknown error: %04X", static_cast<unsigned>(kind & 0xFFFF));
    WIN_ShowFatalError(line);
}

std::uint64_t PPCSIM_InstructionsRun() { return g_instructions; }

void PPCSIM_SetTrapHandler(PpcTrapHandler handler) { g_trap = handler; }
void PPCSIM_SetClock(PpcClock clock) { g_clock = clock; }

void PPCSIM_ResetForTests() {
    g_trap = nullptr;
    g_clock = nullptr;
    g_current = nullptr;
    PPCSIM_StubReset();
}
