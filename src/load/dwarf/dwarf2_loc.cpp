// DWARF 2 location expressions as the location forms of the symbol database, and frame bases as
// the frame register and stack records. Only the expressions that the H8 compilers emit are
// understood; anything else is reported as not supported.
#include <vector>

#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load.h"

// Turns DWARF location expressions into a kind, a value and a base register: 0x10 stands for
// registers, 0x20 for base register plus offset, 0x40 for an address or constant.
// DW2_DecodeLocation reads the first operation itself and hands split objects that it cannot
// express alone to LocationTable, which reads again from the start and may add entries to the
// shared table. DW2_MapRegister gives a register slot, or -1 for none, which callers must test
// before use. DW2_ReadFrameBase sets the frame register that later frame-relative locations can be
// given, or adds stack records from a location list.
int DW2_MapRegister(std::uint32_t n) {
    // Numbers 0 to 7 take the even slots from 40 and 8 to 15 the odd ones from 41, so 3 gives 46
    // and 11 gives 47.
    if (n <= 7) return static_cast<int>(40 + 2 * n);
    if (n <= 15) return static_cast<int>(41 + 2 * (n - 8));
    if (n <= 23) return static_cast<int>(n - 8);
    if (n <= 31) return static_cast<int>(n - 8);
    if (n <= 39) return static_cast<int>(n - 32);
    if (n < 1001) return -1;  // no register of the model
    if (n <= 1007) return static_cast<int>(n - 1000);
    // Several numbers lead to one slot: 24, 1008 and 1024 all give 16, so the mapping cannot be
    // reversed.
    if (n <= 1015) return static_cast<int>(n - 992);
    if (n <= 1031) return static_cast<int>(n - 1008);
    if (n <= 1039) return static_cast<int>(2 * n - 2024);
    // Beyond the register model's 72 registers there is nothing to map to.
    if (n > 1047) return -1;
    return static_cast<int>(2 * n - 2023);
}

namespace {

// A bounded reader that reports the end instead of raising: an expression that runs past its
// block is simply not supported.
struct Expr {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool ok = true;

    bool More() const { return ok && p < end; }
    std::uint32_t U8() {
        if (p >= end) return ok = false, 0;
        return *p++;
    }
    std::uint32_t Fixed(int n) {
        if (end - p < n) return ok = false, 0;
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | *p++;  // operands are big-endian
        return v;
    }
    // At most five bytes are taken, enough for 32 bits; a longer number fails. The bytes 0x80 0x01
    // give 0 + (1 << 7) = 128.
    std::uint32_t ULEB() {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint32_t b = U8();
            if (!ok) return 0;
            v |= (b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    std::int32_t SLEB() {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint32_t b = U8();
            if (!ok) return 0;
            v |= (b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                const int bits = 7 * (i + 1);
                // Bit 6 of the last byte is the sign: 0x7F has bits = 7 and becomes -1. After five
                // bytes bits is 35, so nothing is left to extend, and a shift that wide would be
                // undefined.
                if (bits < 32 && (b & 0x40)) v |= ~0u << bits;
                return static_cast<std::int32_t>(v);
            }
        }
        ok = false;
        return 0;
    }
    // The -1 at the end matches no operation, so callers can compare without testing for the end
    // first.
    int Peek() const { return p < end ? *p : -1; }
};

bool IsReg(int op) { return op >= DW_OP_reg0 && op <= DW_OP_reg31; }
bool IsBreg(int op) { return op >= DW_OP_breg0 && op <= DW_OP_breg31; }
// A frame base is also taken from the operations DW_OP_fbreg up to this one, read like a
// register-relative operation.
constexpr std::uint32_t kLastBaseOp = 0x9f;

// Pieces through the symbol database's location table; from the expression's start.
bool LocationTable(Expr e, int frameRegister, Dw2Location* out) {
    struct Piece {
        std::uint8_t kind, reg;
        std::uint32_t value, size;
    };
    std::vector<Piece> pieces;
    while (e.More()) {
        int op = static_cast<int>(e.U8());
        if (op == DW_OP_nop) continue;
        Piece piece{0, 0, 0, 4};
        if (IsReg(op)) {
            // The first register of the group stands as it is, the later ones are mapped.
            const int n = op - DW_OP_reg0;
            const int reg = pieces.empty() ? n : DW2_MapRegister(static_cast<std::uint32_t>(n));
            if (reg < 0) return false;
            piece = {0x10, static_cast<std::uint8_t>(reg), static_cast<std::uint32_t>(reg), 4};
            op = static_cast<int>(e.U8());
        } else if (op == DW_OP_fbreg) {
            piece = {0x20, static_cast<std::uint8_t>(frameRegister), static_cast<std::uint32_t>(e.SLEB()), 4};
            op = static_cast<int>(e.U8());
        }
        // An operation that is not followed by a piece size ends the list; the pieces gathered so
        // far are kept.
        if (!e.ok || op != DW_OP_piece) {
            if (!e.ok) return false;
            --e.p;
            break;
        }
        piece.size = e.ULEB();
        if (!e.ok) return false;
        pieces.push_back(piece);
    }
    if (pieces.empty()) return false;
    bool frameRun = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind != 0x20) frameRun = false;
        // Frame pieces that follow each other without a gap are one plain frame location: offset 8
        // size 4, then offset 12 size 4, is just offset 8.
        if (i && frameRun && pieces[i].value != pieces[i - 1].value + pieces[i - 1].size) frameRun = false;
    }
    if (frameRun) {
        out->kind = 0x20;
        out->value = pieces[0].value;
        out->baseRegister = static_cast<std::uint32_t>(frameRegister);
        return true;
    }
    // Entries are appended behind those of earlier loads.
    static int used = 0;
    if (used > SYM_LocationTableCapacity()) used = 0;
    const int first = used;
    used += static_cast<int>(pieces.size()) + 1;
    SYM_GrowLocationTable(used);
    SymLocationPiece* table = SYM_LocationTable();
    int k = first;
    for (const Piece& p : pieces) {
        SymLocationPiece& slot = table[k++];
        slot = SymLocationPiece{};
        // A slot holds the piece's kind in size, its register number or offset in registerSet and
        // its byte count in word. A slot with 255 in size closes the group, which is the one extra
        // entry counted above.
        slot.size = p.kind;
        slot.reg = p.reg;
        slot.registerSet = p.value;
        slot.word = p.size;
    }
    table[k] = SymLocationPiece{};
    table[k].size = 255;
    out->kind = 0x10;
    // Bit 31 marks a table index: a group starting at entry 5 gives 0x80000005.
    out->value = 0x80000000u + static_cast<std::uint32_t>(first);
    out->baseRegister = 0;
    return true;
}

}  // namespace

// Accepts exactly dup, deref, a constant, minus, deref, plus with nothing behind it: load a
// pointer from the object, step back by the constant, load the offset found there and add it to
// the object's address. distance may already be written when the result is false.
bool DW2_VirtualBaseEntry(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t* distance) {
    Expr e{p, end};
    if (e.U8() != DW_OP_dup || e.U8() != DW_OP_deref) return false;
    const std::uint32_t op = e.U8();
    if (op >= DW_OP_lit0 && op <= DW_OP_lit31) *distance = op - DW_OP_lit0;
    else if (op == DW_OP_constu) *distance = e.ULEB();
    else return false;
    return e.U8() == DW_OP_minus && e.U8() == DW_OP_deref && e.U8() == DW_OP_plus && e.ok && !e.More();
}

// Returns the place where reading stopped, which may lie before end, or null if the expression is
// empty or not supported. The first operation is decoded, then pieces are looked for, then an
// optional deref and index arithmetic. On null, out may be partly filled and must not be relied
// on.
const std::uint8_t* DW2_DecodeLocation(const std::uint8_t* start, const std::uint8_t* end, bool, int frameRegister,
                                       Dw2Location* out) {
    Expr e{start, end};
    const bool ghills = DW2_Options().ghills;
    const int op = static_cast<int>(e.U8());
    if (!e.ok) return nullptr;
    Dw2Location& l = *out;
    l.deref = false;
    switch (op) {
        case DW_OP_addr: case DW_OP_const4u: l.value = e.Fixed(4); l.kind = 0x40; break;
        case DW_OP_const1u: l.value = e.Fixed(1); l.kind = 0x40; break;
        case DW_OP_const2u: l.value = e.Fixed(2); l.kind = 0x40; break;
        case DW_OP_constu: case DW_OP_consts:
            l.value = op == DW_OP_constu ? e.ULEB() : static_cast<std::uint32_t>(e.SLEB());
            l.kind = 0x40;
            // A constant with plus behind it is an offset to add, the same as DW_OP_plus_uconst:
            // constu 8, plus gives value 8. Any other follower is refused.
            if (e.More()) {
                if (e.Peek() != DW_OP_plus) return nullptr;
                e.U8();
            }
            break;
        case DW_OP_plus_uconst: l.value = e.ULEB(); l.kind = 0x40; break;
        case DW_OP_regx: {
            const int r = DW2_MapRegister(e.ULEB());
            if (r < 0) return nullptr;
            l.value = static_cast<std::uint32_t>(r);
            l.kind = 0x10;
            l.baseRegister = 0;
            break;
        }
        case DW_OP_fbreg:
            l.value = static_cast<std::uint32_t>(e.SLEB());
            l.baseRegister = static_cast<std::uint32_t>(ghills ? 32 : frameRegister);
            l.kind = 0x20;
            // A following const4s and plus are folded into the offset: fbreg -4, const4s 16, plus
            // gives 12. Without the plus, the reader goes back and the constant stays unread.
            if (e.Peek() == DW_OP_const4s) {
                const std::uint8_t* back = e.p;
                e.U8();
                const std::uint32_t add = e.Fixed(4);
                if (e.ok && e.Peek() == DW_OP_plus) {
                    e.U8();
                    l.value += add;
                } else {
                    e.p = back;
                    e.ok = true;
                }
            }
            break;
        case DW_OP_bregx: {
            const int r = DW2_MapRegister(e.ULEB());
            if (r < 0) return nullptr;
            l.baseRegister = static_cast<std::uint32_t>(ghills ? 32 : r);
            l.value = static_cast<std::uint32_t>(e.SLEB());
            l.kind = 0x20;
            break;
        }
        // An expression that opens with a piece has no location for it. 255 cannot come from a
        // literal, which ends at 31, so it serves as the mark that sends this case to
        // LocationTable.
        case DW_OP_piece: l.value = 255; l.kind = 0; --e.p; break;
        case DW_OP_nop: break;
        default:
            if (op >= DW_OP_lit0 && op <= DW_OP_lit31) {
                l.value = static_cast<std::uint32_t>(op - DW_OP_lit0);
                l.kind = 0;
                l.baseRegister = 0;
            } else if (IsReg(op)) {
                l.value = static_cast<std::uint32_t>(op - DW_OP_reg0);
                l.kind = 0x10;
                l.baseRegister = 0;
            } else if (IsBreg(op) || (op > DW_OP_nop && op < DW_OP_lo_user)) {
                // The operations past DW_OP_nop are read like a register-relative one.
                l.value = static_cast<std::uint32_t>(e.SLEB());
                l.baseRegister = static_cast<std::uint32_t>(ghills ? 32 : op - DW_OP_breg0);
                l.kind = 0x20;
            } else if (op >= DW_OP_lo_user) {
                break;
            } else {
                return nullptr;
            }
    }
    if (!e.ok) return nullptr;
    // Pieces.
    if (e.Peek() == DW_OP_piece) {
        const std::uint8_t* const firstOp = start;
        if (l.kind == 0 || l.kind == 0x10) {
            if (l.kind == 0 && l.value == 255) {
                if (!LocationTable(Expr{firstOp, end}, frameRegister, out)) return nullptr;
                return end;
            }
            // Up to four registers are gathered for one packed word. A fifth, or anything other
            // than a register, sends the whole expression to LocationTable, which starts over from
            // firstOp.
            std::uint32_t regs[4] = {l.value, 0, 0, 0};
            int n = 1;
            e.U8();
            std::uint32_t size = e.U8();
            if (!e.ok) return nullptr;
            while (true) {
                while (e.Peek() == DW_OP_nop) e.U8();
                if (!e.More()) break;
                const int next = e.Peek();
                if (!IsReg(next) || n == 4) {
                    if (!LocationTable(Expr{firstOp, end}, frameRegister, out)) return nullptr;
                    return end;
                }
                // size still belongs to the piece before, which may hold four bytes at most when
                // another register follows.
                if (size > 4) return nullptr;
                e.U8();
                const int mapped = DW2_MapRegister(static_cast<std::uint32_t>(next - DW_OP_reg0));
                if (mapped < 0) return nullptr;
                regs[n++] = static_cast<std::uint32_t>(mapped);
                if (e.Peek() != DW_OP_piece) return nullptr;
                e.U8();
                size = e.U8();
                if (!e.ok) return nullptr;
            }
            if (n == 1) return e.p;  // one register and its piece
            if (n == 4 && size > 4) return nullptr;
            std::uint32_t word;
            // The top bits tell the count: bit 29 for two registers, 30 for three, 31 for four.
            // reg0 and reg1 give 0 | 42 << 8 | 1 << 29 = 0x20002A00, as only the second is mapped.
            if (n == 2) word = regs[0] | regs[1] << 8 | 1u << 29;
            else if (n == 3) word = regs[0] | regs[1] << 8 | regs[2] << 16 | 1u << 30;
            else {
                word = regs[0] | regs[1] << 8 | regs[2] << 16 | (regs[3] & 0x3F) << 24 | 1u << 31;
                // With 0 in the bits of the third and fourth register, the word would look like a
                // table index below 0x10000, which also has 0x8000 in its upper half. Bit 23 keeps
                // the two apart.
                if ((word >> 16) == 0x8000) word |= 1u << 23;
            }
            l.value = word;
            l.kind = 0x10;
            l.baseRegister = 0;
            return e.p;
        }
        if (l.kind == 0x20) {
            e.U8();
            const std::uint32_t size = e.U8();
            if (!e.ok) return nullptr;
            if (e.Peek() == DW_OP_fbreg) {
                const std::uint8_t* back = e.p;
                e.U8();
                const auto offset = static_cast<std::uint32_t>(e.SLEB());
                // A second frame piece that starts where the first ends needs no table: fbreg 8
                // piece 4, fbreg 12 piece 4 stays one location at 8. Otherwise the table takes
                // over, but only for DW_OP_fbreg, as LocationTable knows no other base.
                if (!e.ok || offset != l.value + size || e.Peek() != DW_OP_piece) {
                    e.p = back;
                    e.ok = true;
                    if (op != DW_OP_fbreg) return nullptr;
                    if (!LocationTable(Expr{firstOp, end}, frameRegister, out)) return nullptr;
                    return end;
                }
                e.U8();
                e.U8();
                while (e.Peek() == DW_OP_nop) e.U8();
                if (!e.More()) return e.ok ? e.p : nullptr;
                if (op != DW_OP_fbreg) return nullptr;
                if (!LocationTable(Expr{firstOp, end}, frameRegister, out)) return nullptr;
                return end;
            }
            if (!e.More()) return e.p;
            if (op != DW_OP_fbreg) return nullptr;
            if (!LocationTable(Expr{firstOp, end}, frameRegister, out)) return nullptr;
            return end;
        }
        return nullptr;
    }
    if (e.Peek() == DW_OP_deref) {
        e.U8();
        l.deref = true;
    } else if (e.Peek() == DW_OP_nop) {
        e.U8();
    }
    // Two constants, perhaps a multiply, and a plus are read past without changing out. If the
    // pattern does not match, the reader goes back to the first constant, so the returned pointer
    // shows what is left.
    if (e.Peek() == DW_OP_constu) {
        const std::uint8_t* back = e.p;
        e.U8();
        e.ULEB();
        if (e.Peek() == DW_OP_constu) {
            e.U8();
            e.ULEB();
            if (e.Peek() == DW_OP_mul) e.U8();
            if (e.Peek() == DW_OP_plus) {
                e.U8();
                return e.ok ? e.p : nullptr;
            }
        }
        e.p = back;
        e.ok = true;
    }
    return e.ok ? e.p : nullptr;
}

// A block names one register, kept in d.frameRegister; an empty block leaves the old one.
// Otherwise number points into the location list section: the register falls back to the setting
// and the list becomes stack records. A number outside the section adds none.
void DW2_ReadFrameBase(const Dw2Attributes&, bool isBlock, const std::uint8_t* block, std::uint32_t length,
                       std::uint32_t number) {
    Dw2State& d = DW2_State();
    const int fallback = SYM_Settings().frameRegister;
    if (!isBlock) {
        d.frameRegister = fallback;
        const std::uint32_t offset = number - d.s.loc.address;
        if (offset >= d.s.loc.size) return;
        Dw2Cursor c{d.s.loc.data + offset, d.s.loc.data + d.s.loc.size, d.s.bigEndian};
        // List addresses are relative to the module's start; 0xFFFFFFFF is taken as no start and
        // counts as 0.
        const std::uint32_t base = d.module && d.module->start != 0xFFFFFFFFu ? d.module->start : 0;
        while (c.Left() >= 8) {
            const std::uint32_t start = c.U32(), end = c.U32();
            if (start == 0 && end == 0) break;
            std::uint32_t n = c.U16();
            if (n > 256) {
                n &= 0xFF;
                --c.p;
            }
            c.Need(n);
            Dw2Cursor x{c.p, c.p + n, c.big};
            std::uint32_t reg = 0;
            std::int32_t off = 0;
            while (x.Left()) {
                const std::uint32_t op = x.U8();
                if (op == DW_OP_nop) continue;
                if (IsBreg(static_cast<int>(op))) reg = op - DW_OP_breg0, off = x.SLEB();
                else if (IsReg(static_cast<int>(op))) reg = op - DW_OP_reg0, off = 0;
                else LOAD_ErrWrongItem();
            }
            c.p += n;
            StackRecord r{};
            r.address = start + base;
            // The register goes into the top four bits: breg7 with offset 4 gives 0x70000004.
            r.value = static_cast<std::uint32_t>(off) | reg << 28;
            SymbolProgram* p = SYM_CurrentProgram();
            auto* last = p ? static_cast<StackRecord*>(p->lists[SYM_LIST_STACKS].tail) : nullptr;
            // Two entries in a row with one start address leave a single record with the later
            // value.
            if (last && last->address == r.address) last->value = r.value;
            else SYM_AddStackRecord(&r);
        }
        return;
    }
    if (length == 0) return;
    Dw2Cursor c{block, block + length, d.s.bigEndian};
    const std::uint32_t op = c.U8();
    int reg;
    if (op == DW_OP_regx) {
        reg = DW2_MapRegister(c.ULEB());
        if (reg < 0) reg = fallback;
    } else if (IsReg(static_cast<int>(op))) {
        reg = static_cast<int>(op - DW_OP_reg0);
    } else if (IsBreg(static_cast<int>(op)) || (op >= DW_OP_fbreg && op <= kLastBaseOp)) {
        reg = static_cast<int>(op - DW_OP_breg0);
        c.SLEB();
    } else {
        LOAD_ErrWrongItem();
    }
    if (reg > 255) reg = fallback;
    // Checked before the register is stored, so a block with bytes left over does not change
    // d.frameRegister.
    if (c.Left()) LOAD_ErrWrongItem();
    d.frameRegister = reg;
}
