// The code generator and the interpreter of the trigger compilers.
#include "trigger/machine.h"

#include <cstring>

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

std::string TRIG_Run(const TrigMachine& m, const std::vector<std::uint64_t>& code) {
    TrigOp decode[256] = {};
    for (int op = OP_NONE + 1; op < OP_COUNT; ++op)
        if (m.opcode[op]) decode[m.opcode[op]] = static_cast<TrigOp>(op);
    auto fault = [&](const char* which) { return std::string("#") + m.prefix + "_CodeInterpreter." + which; };
    std::uint8_t* p = nullptr;
    const std::size_t width = m.wide ? 8 : 4;
    std::uint64_t i = 0, end = 0, mask = 0, masked = 0;
    bool stack[48];
    int top = 0;
    const std::size_t n = code.size();
    std::size_t pc = 0;
    auto word = [&]() -> std::uint64_t {
        std::uint64_t v = 0;
        std::memcpy(&v, p, width);
        return v;
    };
    auto put = [&](std::uint64_t v) { std::memcpy(p, &v, width); };
    while (pc < n) {
        const TrigOp op = decode[code[pc] & 0xFF];
        ++pc;
        auto operand = [&]() -> std::uint64_t { return pc < n ? code[pc++] : 0; };
        switch (op) {
            case OP_INC_I: ++i; break;
            case OP_ADV_P: p += width; break;
            case OP_CLEAR_NEXT: put(word() & ~m.clearMask); break;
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
            case OP_JUMP: pc = static_cast<std::size_t>(operand()); break;
            case OP_SKIP1: ++pc; break;
            case OP_NOP: case OP_NOP2: break;
            case OP_NEG:
                if (top < 1) return fault("i1");
                stack[top - 1] = !stack[top - 1];
                break;
            case OP_SET_END: end = operand(); break;
            case OP_SET_I: i = operand(); break;
            case OP_SET_P:
                p = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(operand()));
                if (!p) return fault("i0");
                break;
            case OP_PUSH_FALSE: case OP_PUSH_TRUE:
                if (top >= 48) return fault(op == OP_PUSH_TRUE ? "i4" : "i5");
                stack[top++] = op == OP_PUSH_TRUE;
                break;
            case OP_LOAD_MASK: mask = operand(); break;
            case OP_OR_WORD: put(word() | operand()); break;
            case OP_AND_WORD: put(word() & operand()); break;
            case OP_STOP: return {};
            case OP_STOP_IF_END:
                if (i >= end) return {};
                break;
            case OP_ADVANCE_JUMP:
                ++i;
                p += width;
                pc = static_cast<std::size_t>(operand());
                break;
            case OP_PUSH_TEST: {
                const std::uint64_t m2 = operand();
                if (top >= 48) return fault("i10");
                stack[top++] = (i & m2) != 0;
                break;
            }
            default: return fault("i8");
        }
    }
    return fault("i9");
}
