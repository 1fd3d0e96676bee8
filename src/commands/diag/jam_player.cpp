/*
 * Loads a Jam program as a list of statements and interprets them, turning scans, waits and state
 * changes into calls of the caller's hooks. JAM_Load splits source text or the compiled form into
 * the same JamProgram and records the CRC result without acting on it, so the caller must test it
 * before JAM_Run. A Player first indexes labels, blocks and actions and runs the global
 * declarations, then executes an action's procedures or, without actions, the statements from the
 * top. Statements are tokenized anew whenever they run. The statement index, the variables and the
 * tracked TAP state are shared by all nested calls, and errors and EXIT leave them as exceptions.
 */
#include "commands/diag/jam_player.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "core/jtag_tap.h"

namespace {

constexpr char kMagic[] = "ZQ7JBC1\n";
// Without the terminating zero of the literal, which is not part of the file.
constexpr std::size_t kMagicLength = sizeof kMagic - 1;
// Each CALL nests several C++ frames, so the depth is bounded to protect the host's stack from a
// program that calls itself.
constexpr int kMaxDepth = 64;
// With TMS high, five clocks bring a JTAG TAP to its reset state from wherever it is.
constexpr int kResetCycles = 5;
// The largest array and scan: the player holds them whole in memory.
constexpr std::int64_t kMaxElements = std::int64_t{1} << 24;
// Long waits go in pieces, with the user's break asked for between them.
constexpr std::int64_t kWaitPieceUs = 100000;
constexpr std::int64_t kCyclesPerBreakCheck = 4096;

// The CRC with polynomial 0x1021, high bit first, starting from 0xFFFF; the text 123456789 gives
// 0x29B1. No bytes give 0xFFFF.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The integers wrap in 64 bits, as the words of the hardware they describe do.
std::uint64_t Unsigned(std::int64_t v) { return static_cast<std::uint64_t>(v); }
std::int64_t Wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }

// What Fail throws. Player::Run catches it and adds the line of the statement at ip_, so code that
// fails need not know where it is.
struct JamError {
    int code;
    std::string message;
};
[[noreturn]] void Fail(int code, const std::string& message) { throw JamError{code, message}; }

// ---- Tokens --------------------------------------------------------------------------------

enum class Tok { End, Name, Number, Bits, String, Op };
struct Token {
    Tok kind = Tok::End;
    std::string text;          // names upper-cased, operators as written
    std::int64_t number = 0;
    std::vector<bool> bits;    // $hex and #binary literals, bit 0 first
};

// The tokens of a statement, ended by an End token; reading past the end gives that token again,
// so that a statement cut short fails on what it lacks.
struct Tokens {
    std::vector<Token> list;
    // Clamping needs a list with at least one token; Tokenize guarantees that by adding End last.
    const Token& operator[](std::size_t k) const { return list[std::min(k, list.size() - 1)]; }
};

// Splits a statement into tokens. Names are upper-cased, which makes keywords and variables
// independent of case, while strings keep their text. A malformed literal or string fails here,
// before the statement has had an effect.
Tokens Tokenize(const std::string& s) {
    Tokens out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
            t.kind = Tok::Name;
            t.text = Upper(s.substr(i, j - i));
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            t.kind = Tok::Number;
            for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
                const int digit = s[i] - '0';
                // Tested before the multiplication, which must not overflow: 9223372036854775807
                // passes, one more fails.
                if (t.number > (INT64_MAX - digit) / 10) Fail(JAM_SYNTAX, "number too large");
                t.number = t.number * 10 + digit;
            }
        } else if (c == '$' || c == '#') {
            std::size_t j = i + 1;
            std::string digits;
            while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) digits += s[j++];
            if (digits.empty()) Fail(JAM_SYNTAX, "bad literal");
            t.kind = Tok::Bits;
            const int per = c == '$' ? 4 : 1;
            // The last digit is the least significant, so the digits are read from the right: $A1
            // gives the bits 1,0,0,0 of the 1 and then 0,1,0,1 of the A. Leading zeros are kept as
            // bits.
            for (std::size_t k = digits.size(); k-- > 0;) {
                const int v = std::isdigit(static_cast<unsigned char>(digits[k])) ? digits[k] - '0'
                                                                                  : std::toupper(digits[k]) - 'A' + 10;
                // The digits after # were gathered as hex digits, so that #12 fails here instead
                // of ending after the 1.
                if (per == 1 && v > 1) Fail(JAM_SYNTAX, "bad binary literal");
                for (int b = 0; b < per; ++b) t.bits.push_back((v >> b) & 1);
            }
            i = j;
        } else if (c == '"') {
            const std::size_t j = s.find('"', i + 1);
            if (j == std::string::npos) Fail(JAM_SYNTAX, "unterminated string");
            t.kind = Tok::String;
            t.text = s.substr(i + 1, j - i - 1);
            i = j + 1;
        } else {
            static const char* kTwo[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>", ".."};
            t.kind = Tok::Op;
            t.text = std::string(1, c);
            // A pair replaces the single character, so <= is one token and not < followed by =.
            for (const char* two : kTwo)
                if (s.compare(i, 2, two) == 0) t.text = two;
            i += t.text.size();
        }
        out.list.push_back(std::move(t));
    }
    out.list.push_back(Token{});
    return out;
}

// ---- Values ----------------------------------------------------------------------------------

struct Value {
    bool vector = false;
    std::int64_t i = 0;
    std::vector<bool> bits;
    // A vector counts with bit 0 as the lowest and keeps its first 64 bits; the bits 0,1,0,1 give
    // 10.
    std::int64_t Int() const {
        if (!vector) return i;
        std::int64_t v = 0;
        for (std::size_t b = 0; b < bits.size() && b < 64; ++b)
            if (bits[b]) v |= std::int64_t{1} << b;
        return v;
    }
    // Exactly n bits, cut or filled up with zeros. An integer has no bits beyond the 64th, so
    // Bits(70) of -1 is 64 ones and 6 zeros: the sign is not carried on.
    std::vector<bool> Bits(std::size_t n) const {
        if (vector) {
            std::vector<bool> out = bits;
            out.resize(n, false);
            return out;
        }
        std::vector<bool> out(n);
        for (std::size_t b = 0; b < n && b < 64; ++b) out[b] = (i >> b) & 1;
        return out;
    }
};

// One of the two vectors is used, chosen by `boolean`; a scalar is kept as a single element, so
// element 0 exists in each declared variable.
struct Variable {
    bool boolean = false, array = false;
    std::vector<std::int64_t> ints;
    std::vector<bool> bits;
};

// PROCEDURE and DATA blocks share this record and one name space. The bounds are statement
// indexes, and the block's own statements lie between them.
struct Procedure {
    std::size_t start = 0, end = 0;   // the PROCEDURE and ENDPROC statements
};
struct ActionStep {
    std::string procedure;
    int kind = 0;   // 0 required, 1 recommended, 2 optional
};
// An open FOR: `body` is the statement after it, where NEXT goes back to. End and step are
// evaluated once, at the FOR.
struct Loop {
    std::string variable;
    std::int64_t end, step;
    std::size_t body;
};

class Player {
  public:
    // Keeps references to the program and the hooks, which must outlive the player. An entry
    // NAME=value is stored under its upper-cased name, the value in decimal, octal with a leading
    // 0 or hex with 0x; an entry without = is ignored.
    Player(const JamProgram& p, const std::vector<std::string>& init, const JamHooks& h) : p_(p), hooks_(h) {
        for (const std::string& entry : init) {
            const std::size_t eq = entry.find('=');
            if (eq == std::string::npos) continue;
            init_[Upper(entry.substr(0, eq))] = std::strtoll(entry.c_str() + eq + 1, nullptr, 0);
        }
    }

    // Runs the program and turns the ways it can end into a result. After a normal end or an EXIT
    // the TAP is reset if wanted; after an error it is left where it is.
    JamResult Run(const std::string& action, bool resetAtEnd) {
        JamResult r;
        try {
            Prepare();
            r.stapl = !actions_.empty();
            if (r.stapl) RunAction(Upper(action));
            else Execute(0, p_.statements.size());
            if (resetAtEnd) Reset();
        } catch (const JamError& e) {
            r.error = e.code;
            r.message = e.message;
            // ip_ still names the statement that failed, also inside a called procedure, because
            // Call puts it back only on a normal return.
            r.line = ip_ < p_.lines.size() ? p_.lines[ip_] : 0;
            r.stapl = !actions_.empty();
            // An error may come before `stapl` was set above, so it is worked out again from the
            // actions read so far.
            return r;
        } catch (const ExitRequest& e) {
            if (resetAtEnd) Reset();
            r.exitCode = static_cast<int>(e.code);
        }
        r.stapl = !actions_.empty();
        return r;
    }

  private:
    // Thrown by EXIT, so that it ends the program from any depth of calls without passing a status
    // back through them.
    struct ExitRequest {
        std::int64_t code;
    };

    // The first word of statement i, and the statement without a leading label.
    std::string Body(std::size_t i) const {
        const std::string& s = p_.statements[i];
        std::size_t k = 0;
        while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
        // Blanks may stand between the label and its colon. Text without a label is returned as it
        // is.
        std::size_t q = k;
        while (q < s.size() && s[q] == ' ') ++q;
        if (k > 0 && q < s.size() && s[q] == ':') return s.substr(q + 1);
        return s;
    }
    std::string Keyword(std::size_t i) const {
        const Tokens t = Tokenize(Body(i));
        return t[0].kind == Tok::Name ? t[0].text : "";
    }

    // Labels, procedures, actions and data blocks; the global and data declarations run here.
    void Prepare() {
        // Labels come in a pass of their own. ip_ serves as the loop variable in both passes, so
        // that an error found here is reported with the right line.
        for (ip_ = 0; ip_ < p_.statements.size(); ++ip_) {
            const std::string& s = p_.statements[ip_];
            const std::size_t colon = s.find(':');
            // A colon after a quote belongs to a string, as in PRINT "A: ", and makes no label.
            if (colon != std::string::npos && s.find('"') > colon) {
                const std::string label = Upper(s.substr(0, colon));
                if (!label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ';
                    }))
                    labels_[label.substr(0, label.find(' '))] = ip_;
            }
        }
        // The name of the block being read, empty outside one. Declarations inside a PROCEDURE
        // wait until it is called, those outside take effect here.
        std::string inProcedure;
        for (ip_ = 0; ip_ < p_.statements.size(); ++ip_) {
            const Tokens t = Tokenize(Body(ip_));
            const std::string k = t[0].kind == Tok::Name ? t[0].text : "";
            if (k == "PROCEDURE" || k == "DATA") {
                if (t[1].kind != Tok::Name) Fail(JAM_SYNTAX, "name expected");
                // Running past a block skips to its end: each block must end after it starts.
                if (!inProcedure.empty()) Fail(JAM_SYNTAX, k + " inside the block " + inProcedure);
                if (procedures_.count(t[1].text)) Fail(JAM_SYNTAX, "block " + t[1].text + " defined twice");
                inProcedure = t[1].text;
                procedures_[inProcedure].start = ip_;
            } else if (k == "ENDPROC" || k == "ENDDATA") {
                if (inProcedure.empty()) Fail(JAM_SYNTAX, k + " without its block");
                procedures_[inProcedure].end = ip_;
                inProcedure.clear();
            } else if (k == "ACTION") {
                ReadAction(t);
            } else if (inProcedure.empty() && (k == "BOOLEAN" || k == "INTEGER")) {
                // A program without actions meets these declarations again when Execute runs from
                // the top, and they are then evaluated anew.
                Statement(Body(ip_));
            }
        }
        if (!inProcedure.empty()) Fail(JAM_SYNTAX, "block without its end");
        // Data blocks' declarations hold from the start.
        for (const auto& [name, proc] : procedures_)
            if (Keyword(proc.start) == "DATA") Execute(proc.start + 1, proc.end);
    }

    void ReadAction(const Tokens& t) {
        std::size_t k = 1;
        if (t[k].kind != Tok::Name) Fail(JAM_SYNTAX, "action name expected");
        std::vector<ActionStep>& steps = actions_[t[k++].text];
        if (t[k].kind == Tok::String) ++k;
        if (t[k].text != "=") Fail(JAM_SYNTAX, "'=' expected");
        // Each step is a name, perhaps its kind, and a comma before the next one.
        for (++k; t[k].kind == Tok::Name; k += 2) {
            // For PROGRAM = A, B OPTIONAL the token A is at k = 3 and its comma at 4, so B is next
            // at 5. Stepping over OPTIONAL keeps the comma at k + 1, whether or not a kind was
            // given.
            ActionStep step{t[k].text, 0};
            if (t[k + 1].text == "RECOMMENDED") step.kind = 1, ++k;
            else if (t[k + 1].text == "OPTIONAL") step.kind = 2, ++k;
            steps.push_back(step);
            if (t[k + 1].text != ",") break;
        }
    }

    // Calls the action's procedures in their order. A recommended step runs unless its name is set
    // to 0 in the initialisation list; an optional one runs only if it is set to something else.
    // With B=0 a recommended B is skipped, without an entry it runs.
    void RunAction(const std::string& action) {
        const auto it = actions_.find(action);
        if (action.empty()) Fail(JAM_ACTION_NOT_SUPPORTED, "no action");
        if (it == actions_.end()) Fail(JAM_ACTION_NOT_SUPPORTED, "action not supported");
        for (const ActionStep& step : it->second) {
            const auto on = init_.find(step.procedure);
            if (step.kind == 1 && on != init_.end() && on->second == 0) continue;
            if (step.kind == 2 && (on == init_.end() || on->second == 0)) continue;
            Call(step.procedure);
        }
    }

    void Call(const std::string& name) {
        const auto it = procedures_.find(name);
        // A DATA block is found under its name too, but must not be called.
        if (it == procedures_.end() || Keyword(it->second.start) != "PROCEDURE") Fail(JAM_UNDEFINED, "no procedure " + name);
        if (++depth_ > kMaxDepth) Fail(JAM_TOO_DEEP, "calls nested too deeply");
        // Execute moves ip_ through the procedure. It is put back to the CALL, so that the
        // caller's Execute steps on to the statement after it.
        const std::size_t back = ip_;
        Execute(it->second.start + 1, it->second.end);
        ip_ = back;
        jumped_ = false;   // a jump inside the procedure does not move its caller
        --depth_;
    }

    // Runs statements from `first` up to `end` (not included); GOTO may move within the file.
    void Execute(std::size_t first, std::size_t end) {
        // The loop stack belongs to this call of Execute, so a NEXT in a procedure cannot close a
        // loop of its caller.
        std::vector<Loop> loops;
        for (ip_ = first; ip_ < end && ip_ < p_.statements.size();) {
            PollBreak();
            const std::size_t at = ip_;
            const std::string k = Keyword(at);
            if (k == "PROCEDURE" || k == "DATA") {
                // Meeting a block in the flow of statements does not run it: a procedure runs
                // through Call, and data blocks ran in Prepare.
                ip_ = procedures_[Tokenize(Body(at))[1].text].end + 1;
                continue;
            }
            // FOR and NEXT are handled here and not in Statement, as they need the loop stack and
            // set ip_ themselves.
            if (k == "FOR" || k == "NEXT") {
                Loops(Tokenize(Body(at)), loops);
                continue;
            }
            // Cleared before each statement and set by GOTO, so that the target is not stepped
            // over.
            jumped_ = false;
            Statement(Body(at));
            if (!jumped_) ++ip_;
        }
    }

    void Loops(const Tokens& t, std::vector<Loop>& loops) {
        if (t[0].text == "FOR") {
            std::size_t k = 1;
            const std::string name = t[k++].text;
            if (t[k++].text != "=") Fail(JAM_SYNTAX, "'=' expected");
            const std::int64_t from = Expr(t, k).Int();
            if (t[k++].text != "TO") Fail(JAM_SYNTAX, "TO expected");
            const std::int64_t to = Expr(t, k).Int();
            std::int64_t step = 1;
            if (t[k].text == "STEP") step = Expr(t, ++k).Int();
            Set(name, from);
            loops.push_back({name, to, step, ip_ + 1});
            ++ip_;
            return;
        }
        // Loops close from the inside out: NEXT must name the innermost open loop.
        if (loops.empty() || loops.back().variable != t[1].text) Fail(JAM_SYNTAX, "NEXT without FOR");
        Loop& l = loops.back();
        std::int64_t v = 0;
        // A step beyond the integers ends the loop, as passing its end does.
        const bool beyond = __builtin_add_overflow(Get(l.variable).Int(), l.step, &v);
        if (!beyond) Set(l.variable, v);
        if (!beyond && (l.step > 0 ? v <= l.end : v >= l.end)) {
            ip_ = l.body;
        } else {
            loops.pop_back();
            ++ip_;
        }
    }

    // Called before each statement and during long waits. The break travels as a JamError with its
    // own code, so it unwinds like any other failure.
    void PollBreak() const {
        if (hooks_.breakRequested && hooks_.breakRequested()) Fail(JAM_INTERRUPTED, "interrupted");
    }

    // ---- Variables -------------------------------------------------------------------------

    Variable& Find(const std::string& name) {
        const auto it = vars_.find(name);
        if (it == vars_.end()) Fail(JAM_UNDEFINED, "undefined symbol " + name);
        return it->second;
    }
    // A BOOLEAN array without an index is read whole; an INTEGER array without one gives its first
    // element.
    Value Get(const std::string& name) {
        Variable& v = Find(name);
        Value out;
        if (v.boolean && v.array) {
            out.vector = true;
            out.bits = v.bits;
        } else if (v.boolean) {
            out.i = v.bits[0];
        } else {
            out.i = v.ints[0];
        }
        return out;
    }
    void Set(const std::string& name, std::int64_t value) {
        Variable& v = Find(name);
        if (v.boolean) v.bits[0] = value != 0;
        else v.ints[0] = value;
    }
    static void CheckIndex(const Variable& v, std::int64_t i) {
        const std::size_t n = v.boolean ? v.bits.size() : v.ints.size();
        if (i < 0 || static_cast<std::uint64_t>(i) >= n) Fail(JAM_RANGE, "index out of range");
    }

    // Declares or declares anew: the variable replaces one of the same name. There is a single set
    // of variables, so those declared in a procedure are seen by others and stay after it returns.
    void Declare(const Tokens& t) {
        std::size_t k = 1;
        if (t[k].kind != Tok::Name) Fail(JAM_SYNTAX, "name expected");
        const std::string name = t[k++].text;
        Variable v;
        v.boolean = t[0].text == "BOOLEAN";
        std::size_t n = 1;
        if (t[k].text == "[") {
            v.array = true;
            const std::int64_t size = Expr(t, ++k).Int();
            if (t[k++].text != "]" || size <= 0) Fail(JAM_SYNTAX, "array size expected");
            // Checked before the memory is taken, since the size comes from the program.
            if (size > kMaxElements) Fail(JAM_RANGE, "array too large");
            n = static_cast<std::size_t>(size);
        }
        if (v.boolean) v.bits.assign(n, false);
        else v.ints.assign(n, 0);
        if (t[k].text == "=") {
            ++k;
            // A BOOLEAN array takes its value from one expression; bits it does not supply are
            // false. Integers come as a list with commas, and elements beyond the list stay 0.
            if (v.boolean && v.array) {
                v.bits = Expr(t, k).Bits(n);
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    const std::int64_t x = Expr(t, k).Int();
                    if (v.boolean) v.bits[i] = x != 0;
                    else v.ints[i] = x;
                    if (t[k].text != ",") break;
                    ++k;
                }
            }
        }
        // The initialisation list overrides a scalar's value.
        if (const auto it = init_.find(name); it != init_.end() && !v.array) {
            if (v.boolean) v.bits[0] = it->second != 0;
            else v.ints[0] = it->second;
        }
        vars_[name] = std::move(v);
    }

    // ---- Expressions -------------------------------------------------------------------------

    Value Expr(const Tokens& t, std::size_t& k) { return Binary(t, k, 0); }

    // A higher number binds more tightly; 0 means that the token is no binary operator and ends
    // the expression. As == stands above |, the expression 1 | 2 == 2 is 1 | (2 == 2).
    static int Precedence(const std::string& op) {
        static const std::map<std::string, int> kLevels = {
            {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {"<=", 7},
            {">", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
        const auto it = kLevels.find(op);
        return it == kLevels.end() ? 0 : it->second;
    }

    // Climbs by precedence: it takes operators that bind more tightly than `level` and leaves the
    // others to its caller. In 8 - 3 - 2 the inner call returns 3 at the second minus, which gives
    // (8 - 3) - 2 = 3. Both operands are evaluated, also for && and ||, and the result is an
    // integer even if they were vectors.
    Value Binary(const Tokens& t, std::size_t& k, int level) {
        Value left = Unary(t, k);
        for (;;) {
            const std::string op = t[k].kind == Tok::Op ? t[k].text : "";
            const int p = Precedence(op);
            if (p == 0 || p <= level) return left;
            ++k;
            const Value right = Binary(t, k, p);
            const std::int64_t a = left.Int(), b = right.Int();
            Value r;
            if (op == "||") r.i = a || b;
            else if (op == "&&") r.i = a && b;
            else if (op == "|") r.i = a | b;
            else if (op == "^") r.i = a ^ b;
            else if (op == "&") r.i = a & b;
            else if (op == "==") r.i = a == b;
            else if (op == "!=") r.i = a != b;
            else if (op == "<") r.i = a < b;
            else if (op == "<=") r.i = a <= b;
            else if (op == ">") r.i = a > b;
            else if (op == ">=") r.i = a >= b;
            else if (op == "<<") r.i = a << (b & 63);
            else if (op == ">>") r.i = a >> (b & 63);
            else if (op == "+") r.i = Wrap(Unsigned(a) + Unsigned(b));
            else if (op == "-") r.i = Wrap(Unsigned(a) - Unsigned(b));
            else if (op == "*") r.i = Wrap(Unsigned(a) * Unsigned(b));
            else if (b == 0) Fail(JAM_RANGE, "division by zero");
            else if (b == -1) r.i = op == "/" ? Wrap(0 - Unsigned(a)) : 0;   // the one quotient that wraps
            else r.i = op == "/" ? a / b : a % b;
            left = r;
        }
    }

    // Binds more tightly than the binary operators and may be repeated, as in !!A. A vector
    // operand is reduced to an integer; without an operator the value passes through unchanged and
    // may stay a vector.
    Value Unary(const Tokens& t, std::size_t& k) {
        const Token& tok = t[k];
        if (tok.kind == Tok::Op && (tok.text == "!" || tok.text == "~" || tok.text == "-")) {
            ++k;
            const std::int64_t v = Unary(t, k).Int();
            Value r;
            r.i = tok.text == "!" ? !v : tok.text == "~" ? ~v : Wrap(0 - Unsigned(v));
            return r;
        }
        return Primary(t, k);
    }

    // Takes one operand and leaves k behind it. A name followed by [ is an element or a range,
    // otherwise the variable itself.
    Value Primary(const Tokens& t, std::size_t& k) {
        const Token& tok = t[k++];
        Value r;
        switch (tok.kind) {
        case Tok::Number: r.i = tok.number; return r;
        case Tok::Bits:
            r.vector = true;
            r.bits = tok.bits;
            return r;
        case Tok::Op:
            if (tok.text == "(") {
                r = Expr(t, k);
                if (t[k++].text != ")") Fail(JAM_SYNTAX, "')' expected");
                return r;
            }
            break;
        case Tok::Name: {
            if (t[k].text != "[") return Get(tok.text);
            Variable& v = Find(tok.text);
            const std::int64_t hi = Expr(t, ++k).Int();
            if (t[k].text == "..") {
                const std::int64_t lo = Expr(t, ++k).Int();
                if (t[k++].text != "]") Fail(JAM_SYNTAX, "']' expected");
                return Slice(v, hi, lo);
            }
            if (t[k++].text != "]") Fail(JAM_SYNTAX, "']' expected");
            CheckIndex(v, hi);
            r.i = v.boolean ? v.bits[static_cast<std::size_t>(hi)] : v.ints[static_cast<std::size_t>(hi)];
            return r;
        }
        default: break;
        }
        Fail(JAM_SYNTAX, "expression expected");
    }

    // The order of the limits does not matter: [7..4] and [4..7] both give four bits, with element
    // 4 as bit 0.
    static Value Slice(const Variable& v, std::int64_t hi, std::int64_t lo) {
        if (!v.boolean) Fail(JAM_SYNTAX, "a range of a BOOLEAN array expected");
        CheckIndex(v, hi);
        CheckIndex(v, lo);
        Value r;
        r.vector = true;
        for (std::int64_t i = std::min(hi, lo); i <= std::max(hi, lo); ++i) r.bits.push_back(v.bits[static_cast<std::size_t>(i)]);
        return r;
    }

    // ---- Statements --------------------------------------------------------------------------

    void Statement(const std::string& text) {
        const Tokens t = Tokenize(text);
        if (t[0].kind == Tok::End) return;
        if (t[0].kind != Tok::Name) Fail(JAM_SYNTAX, "statement expected");
        const std::string& k = t[0].text;
        std::size_t i = 1;
        if (k == "BOOLEAN" || k == "INTEGER") return Declare(t);
        if (k == "NOTE" || k == "ACTION" || k == "CRC" || k == "ENDPROC" || k == "ENDDATA") return;
        if (k == "LET") return Let(t);
        if (k == "IF") {
            const std::int64_t c = Expr(t, i).Int();
            if (t[i].text != "THEN") Fail(JAM_SYNTAX, "THEN expected");
            const std::size_t then = text.find("THEN");
            const std::string rest = text.substr(Upper(text).find("THEN", then == std::string::npos ? 0 : then) + 4);
            // The part after THEN is a statement in its own right and runs under the same ip_, so
            // a GOTO in it works like one that stands alone. If the condition is 0, that part is
            // not even tokenized on its own.
            if (c) Statement(rest);
            return;
        }
        if (k == "GOTO") {
            const auto it = labels_.find(t[1].text);
            if (it == labels_.end()) Fail(JAM_UNDEFINED, "no label " + t[1].text);
            ip_ = it->second;
            jumped_ = true;
            return;
        }
        if (k == "CALL") return Call(t[1].text);
        if (k == "EXIT") throw ExitRequest{Expr(t, i).Int()};
        if (k == "PRINT") return Print(t);
        if (k == "EXPORT") {
            if (t[1].kind != Tok::String || t[2].text != ",") Fail(JAM_SYNTAX, "EXPORT \"name\", value expected");
            i = 3;
            const std::int64_t v = Expr(t, i).Int();
            if (hooks_.exportValue) hooks_.exportValue(t[1].text, v);
            return;
        }
        if (k == "STATE") {
            if (t[i].kind == Tok::End) Fail(JAM_SYNTAX, "state expected");
            // Several states may be listed, and the TAP goes to them in turn.
            for (; t[i].kind != Tok::End; ++i) GoTo(StableState(t[i]));
            return;
        }
        if (k == "IRSTOP" || k == "DRSTOP") {
            (k == "IRSTOP" ? irStop_ : drStop_) = StableState(t[1]);
            if (t[2].kind != Tok::End) Fail(JAM_SYNTAX, "one state expected");
            return;
        }
        if (k == "WAIT") return Wait(t);
        if (k == "IRSCAN" || k == "DRSCAN") return Scan(t, k == "IRSCAN");
        Fail(JAM_SYNTAX, "unknown statement " + k);
    }

    // Assigns to a variable, an element or a range of bits. The target's index is evaluated before
    // the value.
    void Let(const Tokens& t) {
        std::size_t k = 1;
        const std::string name = t[k++].text;
        Variable& v = Find(name);
        std::int64_t hi = -1, lo = -1;
        if (t[k].text == "[") {
            hi = lo = Expr(t, ++k).Int();
            if (t[k].text == "..") lo = Expr(t, ++k).Int();
            if (t[k++].text != "]") Fail(JAM_SYNTAX, "']' expected");
            CheckIndex(v, hi);
            CheckIndex(v, lo);
        }
        if (t[k++].text != "=") Fail(JAM_SYNTAX, "'=' expected");
        const Value value = Expr(t, k);
        // An index given in the statement has passed CheckIndex and cannot be negative, so -1
        // safely marks its absence. A BOOLEAN array without an index is set whole, with missing
        // bits cleared.
        if (hi < 0) {
            if (v.boolean && v.array) v.bits = value.Bits(v.bits.size());
            else if (v.boolean) v.bits[0] = value.Int() != 0;
            else v.ints[0] = value.Int();
            return;
        }
        const std::int64_t from = std::min(hi, lo), to = std::max(hi, lo);
        if (!v.boolean) {
            v.ints[static_cast<std::size_t>(from)] = value.Int();
            return;
        }
        // Bit 0 of the value goes to the lower index: after A[7..4] = $1 element 4 is true and 5
        // to 7 are false.
        const std::vector<bool> bits = value.Bits(static_cast<std::size_t>(to - from + 1));
        for (std::int64_t b = from; b <= to; ++b) v.bits[static_cast<std::size_t>(b)] = bits[static_cast<std::size_t>(b - from)];
    }

    // Strings and numbers are joined with nothing between them, so PRINT "N=", 5 gives N=5.
    void Print(const Tokens& t) {
        std::string text;
        for (std::size_t k = 1; t[k].kind != Tok::End;) {
            if (t[k].kind == Tok::String) text += t[k++].text;
            else text += std::to_string(Expr(t, k).Int());
            if (t[k].text == ",") ++k;
        }
        if (hooks_.printMessage) hooks_.printMessage(text);
    }

    // Takes one or more waits, done in their order. A time of 250000 us is passed on as 100000,
    // 100000 and 50000, with the break tested before the second and third; a count of zero or less
    // waits for nothing.
    void Wait(const Tokens& t) {
        for (std::size_t k = 1; t[k].kind != Tok::End;) {
            const std::int64_t n = Expr(t, k).Int();
            const std::string unit = t[k++].text;
            if (unit == "USEC") {
                for (std::int64_t left = n; left > 0; left -= kWaitPieceUs) {
                    if (left < n) PollBreak();
                    if (hooks_.delayMicroseconds) hooks_.delayMicroseconds(std::min(left, kWaitPieceUs));
                }
            } else if (unit == "CYCLES") {
                // Cycles are counted in IDLE, where TMS low keeps the TAP in place. This moves the
                // TAP and stays in force after the wait.
                GoTo(TAP_IDLE);
                for (std::int64_t c = 0; c < n; ++c) {
                    if (c % kCyclesPerBreakCheck == kCyclesPerBreakCheck - 1) PollBreak();
                    Clock(0, 0);
                }
            } else {
                Fail(JAM_SYNTAX, "USEC or CYCLES expected");
            }
            if (t[k].text == ",") ++k;
        }
    }

    // ---- The TAP -------------------------------------------------------------------------------

    int Clock(int tms, int tdi, bool read = false) { return hooks_.jtagIo ? hooks_.jtagIo(tms, tdi, read) : 0; }
    void Walk(const std::vector<int>& tms) {
        for (const int bit : tms) Clock(bit, 0);
    }
    // Five TCKs with TMS high reset the TAP from wherever it is.
    void Reset() {
        for (int i = 0; i < kResetCycles; ++i) Clock(1, 0);
        tap_ = TAP_RESET;
        tapKnown_ = true;
    }
    // Along the standard path from the state the TAP is in; until the player has reset it, that
    // state is unknown and the way starts with a reset.
    void GoTo(JtagTap target) {
        // A RESET target is clocked as a full reset even if the TAP is believed to be there
        // already, so it also serves to bring the two back into step.
        if (target == TAP_RESET || !tapKnown_) Reset();
        Walk(JTAG_TapPath(tap_, target));
        tap_ = target;
    }

    // The four states in which a TAP can rest while the program does something else; others are
    // refused as a target or an end state.
    static JtagTap StableState(const Token& t) {
        for (const JtagTap s : {TAP_RESET, TAP_IDLE, TAP_DRPAUSE, TAP_IRPAUSE})
            if (t.kind == Tok::Name && t.text == kTapNames[s]) return s;
        Fail(JAM_SYNTAX, t.kind == Tok::Name ? "state " + t.text + " is not a stable state" : "state expected");
    }

    // From the stable state the TAP is in through SELECT and CAPTURE to SHIFT-IR or SHIFT-DR, the
    // bits (the last one leaves the shift state for its EXIT1), then to the scan's end state
    // (IRSTOP, DRSTOP: IDLE unless the program set another), through UPDATE unless that is the
    // register's own PAUSE.
    void Scan(const Tokens& t, bool ir) {
        std::size_t k = 1;
        const std::int64_t length = Expr(t, k).Int();
        if (length <= 0 || t[k++].text != ",") Fail(JAM_SYNTAX, "length and data expected");
        if (length > kMaxElements) Fail(JAM_RANGE, "scan too long");
        // Data is brought to exactly `length` bits, as the hook indexes it by bit number. Bit 0 is
        // shifted first.
        const std::vector<bool> data = Expr(t, k).Bits(static_cast<std::size_t>(length));
        std::string capture, compareResult;
        std::vector<bool> expected, mask;
        // CAPTURE and COMPARE may both be given, in either order. All of the statement is parsed
        // before the first clock, so a syntax error in it sends nothing to the chain.
        while (t[k].text == ",") {
            const std::string what = t[++k].text;
            ++k;
            if (what == "CAPTURE") {
                capture = t[k++].text;
            } else if (what == "COMPARE") {
                expected = Expr(t, k).Bits(static_cast<std::size_t>(length));
                if (t[k++].text != ",") Fail(JAM_SYNTAX, "mask expected");
                mask = Expr(t, k).Bits(static_cast<std::size_t>(length));
                if (t[k++].text != ",") Fail(JAM_SYNTAX, "result expected");
                compareResult = t[k++].text;
            } else {
                Fail(JAM_SYNTAX, "CAPTURE or COMPARE expected");
            }
        }
        if (!tapKnown_) Reset();
        Walk(JTAG_TapPath(tap_, ir ? TAP_IRSELECT : TAP_DRSELECT));
        // These two clocks with TMS low lead from SELECT through CAPTURE into the shift state.
        Clock(0, 0);
        Clock(0, 0);
        std::vector<bool> tdo;
        const bool wanted = !capture.empty() || !compareResult.empty();
        if (hooks_.vectorIo) hooks_.vectorIo(static_cast<int>(length), data, wanted ? &tdo : nullptr);
        // Without read-back, or without a hook, the bits read count as 0. The hook takes the TAP
        // to EXIT1 with its last bit, and tap_ must follow before GoTo works out the next path.
        tdo.resize(static_cast<std::size_t>(length), false);
        tap_ = ir ? TAP_IREXIT1 : TAP_DREXIT1;
        GoTo(ir ? irStop_ : drStop_);
        // The results are stored after the TAP has reached its end state, so that a failure here
        // does not leave it in the middle of a scan. A longer capture array keeps its elements
        // beyond the scan.
        if (!capture.empty()) {
            Variable& v = Find(capture);
            if (!v.boolean || static_cast<std::int64_t>(v.bits.size()) < length) Fail(JAM_RANGE, "capture array too short");
            std::copy(tdo.begin(), tdo.end(), v.bits.begin());
        }
        if (!compareResult.empty()) {
            bool same = true;
            // A bit counts where its mask is 1: read 1,0,1 against expected 1,1,1 with mask 1,0,1
            // is a match. The result variable gets 1 or 0, and a mismatch is no error.
            for (std::size_t b = 0; b < tdo.size(); ++b) same = same && (!mask[b] || tdo[b] == expected[b]);
            Set(compareResult, same ? 1 : 0);
        }
    }

    const JamProgram& p_;
    const JamHooks& hooks_;
    // Values of the initialisation list, used both for scalar declarations and to switch the steps
    // of an action.
    std::map<std::string, std::int64_t> init_;
    std::map<std::string, Variable> vars_;
    std::map<std::string, Procedure> procedures_;
    std::map<std::string, std::vector<ActionStep>> actions_;
    std::map<std::string, std::size_t> labels_;
    std::size_t ip_ = 0;
    bool jumped_ = false;
    int depth_ = 0;
    // Where the TAP is believed to be, as TDO cannot tell it. It means something only once
    // tapKnown_ is set by the first reset.
    JtagTap tap_ = TAP_RESET;
    bool tapKnown_ = false;
    JtagTap irStop_ = TAP_IDLE, drStop_ = TAP_IDLE;
};

// Statements of a source text: comments (from ' to the line end) dropped, split at ';' outside
// strings. The CRC statement's value is checked against the bytes before it.
bool LoadSource(const std::uint8_t* data, std::size_t size, JamProgram* p) {
    std::string statement;
    long line = 1, startLine = 1;
    std::size_t startAt = 0;   // the statement's first character
    bool inString = false, comment = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        // The line is counted before comments are dropped, so that their line ends count too.
        if (c == '\n') {
            ++line;
            comment = false;
        }
        if (comment) continue;
        if (c == '\'' && !inString) {
            comment = true;
            continue;
        }
        if (c == '"') inString = !inString;
        if (c == ';' && !inString) {
            const std::size_t first = statement.find_first_not_of(" \t\r\n");
            if (first != std::string::npos) {
                std::string s = statement.substr(first);
                for (char& ch : s)
                    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
                if (Upper(s.substr(0, 4)) == "CRC ") {
                    p->crcPresent = true;
                    const auto want = static_cast<std::uint16_t>(std::strtoul(s.c_str() + 4, nullptr, 16));
                    // For the text A; followed by a new line and CRC 1234; the CRC runs over three
                    // bytes, the line end included, since startAt is the C of CRC.
                    p->crcGood = Crc16(data, startAt) == want;
                }
                p->statements.push_back(s);
                p->lines.push_back(startLine);
            }
            statement.clear();
            continue;
        }
        // Moves along while the statement is still blank and so stops at its first real character.
        // Both the reported line and the CRC range depend on it.
        if (statement.find_first_not_of(" \t\r\n") == std::string::npos) {
            startLine = line;
            startAt = i;
        }
        statement += c;
    }
    return statement.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The compiled form is the magic, a CRC of two bytes with the high one first, and then statements
// ended by a zero byte. Other data, or data too short for that head, is read as source. True means
// that the statements could be split; a bad CRC shows in crcGood alone.
bool JAM_Load(const std::uint8_t* data, std::size_t size, JamProgram* program, JamResult* error) {
    *program = JamProgram{};
    if (size >= kMagicLength + 2 && std::memcmp(data, kMagic, kMagicLength) == 0) {
        const std::uint8_t* body = data + kMagicLength + 2;
        const std::size_t n = size - kMagicLength - 2;
        const auto want = static_cast<std::uint16_t>(data[kMagicLength] << 8 | data[kMagicLength + 1]);
        program->crcPresent = true;
        program->crcGood = Crc16(body, n) == want;
        long number = 1;
        for (std::size_t at = 0; at < n;) {
            // The search is bounded by what is left of the data, so a last statement without its
            // zero byte is reported and not read past the end.
            const void* zero = std::memchr(body + at, 0, n - at);
            if (!zero) {
                *error = JamResult{JAM_BAD_FORMAT, 0, number, "statement without its end", false};
                return false;
            }
            const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - body);
            program->statements.emplace_back(reinterpret_cast<const char*>(body + at), end - at);
            // The compiled form has no lines, so errors give the statement's number, counted from
            // 1.
            program->lines.push_back(number++);
            at = end + 1;
        }
        return true;
    }
    if (!LoadSource(data, size, program)) {
        *error = JamResult{JAM_SYNTAX, 0, program->lines.empty() ? 1 : program->lines.back(), "';' expected", false};
        return false;
    }
    return true;
}

JamResult JAM_Run(const JamProgram& program, const std::string& action, const std::vector<std::string>& initialisation,
                  bool resetAtEnd, const JamHooks& hooks) {
    // A new player for each run: variables and TAP state do not carry over, and the first move of
    // the TAP starts with a reset.
    Player player(program, initialisation, hooks);
    return player.Run(action, resetAtEnd);
}
