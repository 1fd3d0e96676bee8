// The code generator and the interpreter of the trigger compilers.
#include "trigger/machine.h"


#include "trigger/lang.h"

namespace {

class Writer {
public:
    explicit Writer(const TrigMachine& m) : m_(m) { code_.reserve(1024); }
    void Op(TrigOp op) { code_.push_back(m_.opcode[op]); }
    void Op(TrigOp op, std::uint64_t operand) {
        Op(op);
        code_.push_back(operand);
    }
    std::size_t Here() const { return code_.size(); }
    std::vector<std::uint64_t> Take() { return std::move(code_); }

private:
    const TrigMachine& m_;
    std::vector<std::uint64_t> code_;
};

}  // namespace

std::vector<std::uint64_t> TRIG_Generate(const TrigMachine& m, void* block, std::uint32_t start, std::uint32_t end,
                                         const std::vector<TrigCodeLine>& lines) {
    Writer w(m);
    const bool flow = m.opcode[OP_PUSH_TEST] != 0;
    w.Op(OP_SET_P, reinterpret_cast<std::uintptr_t>(block));
    w.Op(OP_SET_I, start);
    w.Op(OP_SET_END, end);
    const std::size_t head = w.Here();
    if (flow) {
        w.Op(OP_STOP_IF_END);
    } else {
        w.Op(OP_NOP2);
        w.Op(OP_STOP_UNLESS_BELOW);
        w.Op(OP_STOP);
    }
    for (const TrigCodeLine& l : lines) {
        const bool andWord = l.clears != 0;
        if (l.cond) {
            for (const std::int64_t item : *l.cond) {
                switch (item) {
                    case TC_NOT: w.Op(OP_NEG); break;
                    case TC_AND: w.Op(OP_AND); break;
                    case TC_XOR: w.Op(OP_XOR); break;
                    case TC_OR: w.Op(OP_OR); break;
                    default:
                        if (flow) {
                            w.Op(OP_PUSH_TEST, static_cast<std::uint64_t>(item));
                        } else {
                            w.Op(OP_LOAD_MASK, static_cast<std::uint64_t>(item));
                            w.Op(OP_MASK_I);
                            w.Op(OP_NOP2);
                            w.Op(OP_SKIP2_IF_MASK0);
                            w.Op(OP_PUSH_TRUE);
                            w.Op(OP_SKIP1);
                            w.Op(OP_PUSH_FALSE);
                        }
                }
            }
            if (!flow) {
                w.Op(OP_NOP);
                w.Op(OP_NOP);
            }
            // A false condition skips exactly the line's actions.
            const int words = (l.clear ? 1 : 0) + (andWord ? 2 : 0) + 2;
            static const TrigOp kSkip[] = {OP_POP_SKIP2, OP_POP_SKIP3, OP_POP_SKIP4, OP_POP_SKIP5};
            w.Op(kSkip[words - 2]);
        }
        if (l.clear) w.Op(OP_CLEAR_NEXT);
        if (andWord) w.Op(OP_AND_WORD, ~l.clears);
        w.Op(OP_OR_WORD, l.sets);
    }
    if (flow) {
        w.Op(OP_ADVANCE_JUMP, head);
    } else {
        w.Op(OP_INC_I);
        w.Op(OP_ADV_P);
        w.Op(OP_JUMP, head);
    }
    return w.Take();
}

namespace {

bool HasOperand(TrigOp op) {
    switch (op) {
        case OP_JUMP: case OP_SET_END: case OP_SET_I: case OP_SET_P: case OP_LOAD_MASK: case OP_OR_WORD:
        case OP_AND_WORD: case OP_ADVANCE_JUMP: case OP_PUSH_TEST:
            return true;
        default:
            return false;
    }
}

// The hot loop: the instance's opcodes are translated once, so each step is one dispatch.
template <class Entry>
std::string Interpret(const TrigMachine& m, const std::vector<std::uint64_t>& ops) {
    auto fault = [&](const char* which) { return std::string("#") + m.prefix + "_CodeInterpreter." + which; };
    const std::uint64_t* c = ops.data();
    const std::size_t n = ops.size();
    const Entry clear = static_cast<Entry>(~m.clearMask);
    Entry* p = nullptr;
    std::uint64_t i = 0, end = 0, mask = 0, masked = 0;
    bool stack[48];
    int top = 0;
    std::size_t pc = 0;
    for (;;) {
        if (pc >= n) return fault("i9");
        const TrigOp op = static_cast<TrigOp>(c[pc++]);
        if (HasOperand(op) && pc >= n) return fault("i9");
        switch (op) {
            case OP_INC_I: ++i; break;
            case OP_ADV_P: ++p; break;
            case OP_CLEAR_NEXT: *p &= clear; break;
            case OP_AND:
                if (top < 2) return fault("i1");
                --top;
                stack[top - 1] = stack[top - 1] && stack[top];
                break;
            case OP_OR:
                if (top < 2) return fault("i3");
                --top;
                stack[top - 1] = stack[top - 1] || stack[top];
                break;
            case OP_XOR:
                if (top < 2) return fault("i2");
                --top;
                stack[top - 1] = stack[top - 1] != stack[top];
                break;
            case OP_MASK_I: masked = mask & i; break;
            case OP_SKIP2_IF_MASK0:
                if (!masked) pc += 2;
                break;
            case OP_POP_SKIP2: case OP_POP_SKIP3: case OP_POP_SKIP4: case OP_POP_SKIP5:
                if (top < 1) return fault(op == OP_POP_SKIP3 || op == OP_POP_SKIP5 ? "i7" : "i6");
                if (!stack[--top]) pc += static_cast<std::size_t>(op - OP_POP_SKIP2 + 2);
                break;
            case OP_STOP_UNLESS_BELOW:
                if (i < end) ++pc;
                break;
            case OP_JUMP: pc = static_cast<std::size_t>(c[pc]); break;
            case OP_SKIP1: ++pc; break;
            case OP_NOP: case OP_NOP2: break;
            case OP_NEG:
                if (top < 1) return fault("i1");
                stack[top - 1] = !stack[top - 1];
                break;
            case OP_SET_END: end = c[pc++]; break;
            case OP_SET_I: i = c[pc++]; break;
            case OP_SET_P:
                p = reinterpret_cast<Entry*>(static_cast<std::uintptr_t>(c[pc++]));
                if (!p) return fault("i0");
                break;
            case OP_PUSH_FALSE: case OP_PUSH_TRUE:
                if (top >= 48) return fault(op == OP_PUSH_TRUE ? "i4" : "i5");
                stack[top++] = op == OP_PUSH_TRUE;
                break;
            case OP_LOAD_MASK: mask = c[pc++]; break;
            case OP_OR_WORD: *p |= static_cast<Entry>(c[pc++]); break;
            case OP_AND_WORD: *p &= static_cast<Entry>(c[pc++]); break;
            case OP_STOP: return {};
            case OP_STOP_IF_END:
                if (i >= end) return {};
                break;
            case OP_ADVANCE_JUMP:
                ++i;
                ++p;
                pc = static_cast<std::size_t>(c[pc]);
                break;
            case OP_PUSH_TEST:
                if (top >= 48) return fault("i10");
                stack[top++] = (i & c[pc++]) != 0;
                break;
            default: return fault("i8");
        }
    }
}

// The same machine run for all addresses of the block at once: the generated code has no branch
// that depends on the address but the skip over a line's actions, so each truth value becomes a
// set of addresses (one bit per entry) and a line's actions apply to the entries of its set. It
// takes the generated code's shapes only; false sends anything else to the loop above.
template <class Entry>
bool InterpretBlock(const TrigMachine& m, const std::vector<std::uint64_t>& ops, std::string* fault) {
    using Lanes = std::vector<std::uint64_t>;
    auto failed = [&](const char* which) {
        *fault = std::string("#") + m.prefix + "_CodeInterpreter." + which;
        return true;
    };
    const std::uint64_t* c = ops.data();
    const std::size_t n = ops.size();
    std::size_t pc = 0;
    Entry* p = nullptr;
    std::uint64_t start = 0, end = 0;
    // The header: pointer, start and end.
    for (; pc + 1 < n; pc += 2) {
        const TrigOp op = static_cast<TrigOp>(c[pc]);
        if (op == OP_SET_P) p = reinterpret_cast<Entry*>(static_cast<std::uintptr_t>(c[pc + 1]));
        else if (op == OP_SET_I) start = c[pc + 1];
        else if (op == OP_SET_END) end = c[pc + 1];
        else break;
    }
    if (!p || end <= start || (end - start) % 64) return false;
    const std::size_t head = pc;
    const bool flow = pc < n && c[pc] == OP_STOP_IF_END;
    if (flow) {
        ++pc;
    } else {
        while (pc < n && (c[pc] == OP_NOP || c[pc] == OP_NOP2)) ++pc;
        if (pc + 1 >= n || c[pc] != OP_STOP_UNLESS_BELOW || c[pc + 1] != OP_STOP) return false;
        pc += 2;
    }
    const std::size_t lanes = static_cast<std::size_t>(end - start), words = lanes / 64;
    auto test = [&](std::uint64_t mask) {
        Lanes v(words, 0);
        for (std::size_t a = 0; a < lanes; ++a)
            if ((start + a) & mask) v[a / 64] |= 1ull << (a % 64);
        return v;
    };
    std::vector<std::pair<std::uint64_t, Lanes>> tests;   // the few masks a program tests
    auto tested = [&](std::uint64_t mask) -> const Lanes& {
        for (const auto& t : tests)
            if (t.first == mask) return t.second;
        tests.emplace_back(mask, test(mask));
        return tests.back().second;
    };
    std::vector<Lanes> stack;
    const Entry clear = static_cast<Entry>(~m.clearMask);
    auto apply = [&](const Lanes* where, Entry andMask, Entry orMask) {
        for (std::size_t a = 0; a < lanes; ++a) {
            const Entry sel = where ? static_cast<Entry>(0) - static_cast<Entry>(((*where)[a / 64] >> (a % 64)) & 1)
                                    : static_cast<Entry>(~static_cast<Entry>(0));
            p[a] = (p[a] & (andMask | ~sel)) | (orMask & sel);
        }
    };
    std::uint64_t mask = 0;
    while (pc < n) {
        const TrigOp op = static_cast<TrigOp>(c[pc]);
        // The loop's end: every entry is done.
        if (op == OP_ADVANCE_JUMP) return pc + 1 < n && c[pc + 1] == head;
        if (op == OP_INC_I)
            return pc + 3 < n && c[pc + 1] == OP_ADV_P && c[pc + 2] == OP_JUMP && c[pc + 3] == head;
        ++pc;
        switch (op) {
            case OP_NOP: case OP_NOP2: break;
            case OP_PUSH_TEST:
                if (stack.size() >= 48) return failed("i10");
                stack.push_back(tested(c[pc++]));
                break;
            case OP_LOAD_MASK: mask = c[pc++]; break;
            case OP_MASK_I: {
                // The operand test: mask, skip when zero, push true or false.
                while (pc < n && (c[pc] == OP_NOP || c[pc] == OP_NOP2)) ++pc;
                if (pc + 3 >= n || c[pc] != OP_SKIP2_IF_MASK0 || c[pc + 1] != OP_PUSH_TRUE || c[pc + 2] != OP_SKIP1 ||
                    c[pc + 3] != OP_PUSH_FALSE)
                    return false;
                pc += 4;
                if (stack.size() >= 48) return failed("i4");
                stack.push_back(tested(mask));
                break;
            }
            case OP_NEG:
                if (stack.empty()) return failed("i1");
                for (std::uint64_t& w : stack.back()) w = ~w;
                break;
            case OP_AND: case OP_OR: case OP_XOR: {
                if (stack.size() < 2) return failed(op == OP_AND ? "i1" : op == OP_OR ? "i3" : "i2");
                Lanes b = std::move(stack.back());
                stack.pop_back();
                Lanes& a = stack.back();
                for (std::size_t w = 0; w < words; ++w)
                    a[w] = op == OP_AND ? a[w] & b[w] : op == OP_OR ? a[w] | b[w] : a[w] ^ b[w];
                break;
            }
            case OP_POP_SKIP2: case OP_POP_SKIP3: case OP_POP_SKIP4: case OP_POP_SKIP5: {
                if (stack.empty()) return failed(op == OP_POP_SKIP3 || op == OP_POP_SKIP5 ? "i7" : "i6");
                const Lanes where = std::move(stack.back());
                stack.pop_back();
                // The skipped words: the line's clear, AND and OR.
                const std::size_t stop = pc + static_cast<std::size_t>(op - OP_POP_SKIP2 + 2);
                Entry andMask = static_cast<Entry>(~static_cast<Entry>(0)), orMask = 0;
                while (pc < stop && pc < n) {
                    const TrigOp a = static_cast<TrigOp>(c[pc++]);
                    if (a == OP_CLEAR_NEXT) andMask &= clear;
                    else if (a == OP_AND_WORD && pc < n) andMask &= static_cast<Entry>(c[pc++]);
                    else if (a == OP_OR_WORD && pc < n) orMask |= static_cast<Entry>(c[pc++]);
                    else return false;
                }
                apply(&where, andMask, orMask);
                break;
            }
            case OP_CLEAR_NEXT: apply(nullptr, clear, 0); break;
            case OP_AND_WORD: apply(nullptr, static_cast<Entry>(c[pc++]), 0); break;
            case OP_OR_WORD: apply(nullptr, static_cast<Entry>(~static_cast<Entry>(0)), static_cast<Entry>(c[pc++])); break;
            default: return false;
        }
    }
    return false;
}

bool g_scalarOnly = false;

}  // namespace

void TRIG_SetScalarRunForTests(bool on) { g_scalarOnly = on; }

std::string TRIG_Run(const TrigMachine& m, const std::vector<std::uint64_t>& code) {
    TrigOp decode[256] = {};
    for (int op = OP_NONE + 1; op < OP_COUNT; ++op)
        if (m.opcode[op]) decode[m.opcode[op]] = static_cast<TrigOp>(op);
    std::vector<std::uint64_t> ops(code.size());
    for (std::size_t k = 0; k < code.size(); ++k) {
        const TrigOp op = code[k] < 256 ? decode[code[k]] : OP_NONE;
        ops[k] = op;
        if (HasOperand(op) && k + 1 < code.size()) {
            ++k;
            ops[k] = code[k];
        }
    }
    if (!g_scalarOnly) {
        // Code of another shape goes through the loop, also after some lines were applied: each
        // line maps an entry e to (e & A) | O, and a run of such maps gives the same entry again
        // when it is applied twice, so the loop's run over the same lines ends where one run does.
        std::string fault;
        if (m.wide ? InterpretBlock<std::uint64_t>(m, ops, &fault) : InterpretBlock<std::uint32_t>(m, ops, &fault))
            return fault;
    }
    return m.wide ? Interpret<std::uint64_t>(m, ops) : Interpret<std::uint32_t>(m, ops);
}
