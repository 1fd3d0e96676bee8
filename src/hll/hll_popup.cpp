// The commands of the actions on the selected expression, by action code.
#include "hll/hll_popup.h"

#include <cctype>

#include "hll/hll_format.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "sym/sym.h"

namespace {

constexpr int kModifyElements = 100;   // Modify Value sets at most this many elements of an array

bool NameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

bool ArrayKind(int kind) { return kind == HK_ARRAY || kind == HK_EXTRACT || kind == HK_PACKED; }

// The actions that also take a picked method or node line: its lines, memory displays, source
// search, modification and the window's own items; the others need a plain expression.
bool TakesAnySelection(int code) {
    return code == 2 || code == 11 || code == 20 || code == 21 || (code >= 30 && code <= 35) || code == 41 || code == 50;
}

// Everything an action puts around the expression: the entry's switches, and "e:" for its E switch.
struct Parts {
    const HllSelectionFacts& facts = HLL_SelectionFacts();
    const std::string& expr = HLL_SelectedExpression();
    std::string Switches() const {
        std::string sw;
        HLL_AppendFormatSwitches(sw, facts.hasFormat ? &facts.format : nullptr, expr.c_str());
        return sw;
    }
    std::string E() const { return facts.hasFormat && facts.format.sw[VF_E] ? "e:" : ""; }
    // The address of the object, or with `indirect` of what it points to.
    std::string Address(bool indirect) const {
        const bool pascal = HLL_PascalLike();
        return "v.address(\"" + std::string(indirect && !pascal ? "*" : "") + expr + (indirect && pascal ? "^" : "") + "\")";
    }
    std::string Assign() const { return HLL_PascalLike() ? " := " : " = "; }
    // The first elements of a pointer, or of anything but an array of more than one element.
    std::string Range(bool unlessAnyArray) const {
        const bool array = ArrayKind(facts.resultKind) && (unlessAnyArray || facts.count > 1);
        return array ? "" : "[0..10000]";
    }
};

// A chain from a member expression: its object, then the whole expression as the link.
std::string ChainArguments(const std::string& expr) {
    for (std::size_t i = expr.size(); i-- > 1;) {
        if (expr[i] == '.') return expr.substr(0, i) + " ;" + expr;
        if (expr[i] == '>' && expr[i - 1] == '-' && i >= 2) return "*(" + expr.substr(0, i - 1) + ") ;" + expr;
    }
    return {};
}

// The value part of the selection's one-line print ("expr = value").
std::string ValueText(const std::string& expr) {
    std::string line;
    if (!HLL_SelectionValueText(&line)) return {};
    const std::string lead = expr + " = ";
    return line.compare(0, lead.size(), lead) == 0 ? line.substr(lead.size()) : std::string();
}

}  // namespace

bool HLL_BaseExpression(const std::string& given, std::string* base) {
    std::string t = given;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    // One pair of parentheses around the whole text goes.
    for (;;) {
        if (t.size() < 2 || t.front() != '(' || t.back() != ')') break;
        int depth = 0;
        std::size_t close = 0;
        for (std::size_t i = 0; i < t.size() && !close; ++i) {
            depth += t[i] == '(' ? 1 : t[i] == ')' ? -1 : 0;
            if (depth == 0) close = i;
        }
        if (close != t.size() - 1) break;
        t = t.substr(1, t.size() - 2);
    }
    if (t.empty()) return false;
    if (t.back() == ']') {
        int depth = 0;
        for (std::size_t i = t.size(); i-- > 0;) {
            depth += t[i] == ']' ? 1 : t[i] == '[' ? -1 : 0;
            if (depth == 0) {
                *base = t.substr(0, i);
                return !base->empty();
            }
        }
        return false;
    }
    std::size_t i = t.size();
    while (i > 0 && NameCharacter(t[i - 1])) --i;
    if (i > 0 && t[i - 1] == '.') {
        std::string b = t.substr(0, i - 1);
        if (i - 1 >= 2 && !b.empty() && b.front() == '*') b.erase(0, 1);
        *base = b;
        return !b.empty();
    }
    if (t.front() == '*') {
        *base = t.substr(1);
        return !base->empty();
    }
    const std::size_t arrow = t.rfind("->");
    if (arrow == std::string::npos || arrow == 0) return false;
    *base = t.substr(0, arrow);
    return true;
}

PopupAction HLL_PopupAction(int code) {
    const Parts p;
    const std::string& expr = p.expr;
    const HllSelectionFacts& f = p.facts;
    if (expr.empty()) return {};
    const bool picked = f.hasFormat && f.kind != HLL_SELECTION_EXPRESSION;
    if (picked && !TakesAnySelection(code)) return {};
    auto run = [](std::string text) { return PopupAction{PopupMode::kRun, std::move(text), false}; };
    auto echo = [](std::string text) { return PopupAction{PopupMode::kEcho, std::move(text), false}; };
    auto edit = [](std::string text) { return PopupAction{PopupMode::kEdit, std::move(text), false}; };
    const std::string sw = p.Switches();
    char line[600] = {};
    switch (code) {
        case 1: return run("V " + sw + expr);
        case 2: {
            if (!picked) return edit(sw + expr + p.Assign());
            // A method or a node is listed rather than assigned.
            std::string quoted(expr.size() + 3, '\0');
            quoted.resize(static_cast<std::size_t>(SYM_QuoteNameIfNeeded(quoted.data(), expr.c_str())));
            return run("Data.List " + quoted);
        }
        case 3: return run("Var.View " + sw + "%open " + expr);
        case 4: return run("Data.View %VAR " + p.E() + "V.ADDRESS(\"" + expr + "\")");
        case 5: return echo("V.B.S " + sw + expr + "; /R");
        case 6: return echo("V.B.S " + sw + expr + "; /W");
        case 7: return run("V.G " + sw + expr);
        case 8: return echo("V.B.D " + sw + expr);
        case 9: return run("V.S.C " + sw + expr);
        case 10: return PopupAction{PopupMode::kRun, "V.AW " + sw + expr, true};
        case 11: return run("Data.List " + p.E() + expr);
        case 22: return run("Y.VIEW " + expr);
        case 30: case 33: return run("Data.dump " + p.E() + p.Address(code == 33) + " /DIALOG");
        case 31: case 34: return run("Data.View %var " + p.E() + p.Address(code == 34));
        case 32: case 35: return run("Data.List " + p.E() + p.Address(code == 35));
        case 40: return run("Var.View " + sw + "%open %y %i %t %l %me %hi %in " + expr);
        case 41: return run("Data.GREP \"" + expr + "\" \"\" /Word /Case");
        case 42: return run("Var.INFO " + expr);
        case 43: return run("Var.TAB " + sw + expr + p.Range(false));
        case 44: case 52: {
            const std::string chain = ChainArguments(expr);
            if (chain.empty()) return {};
            return run((code == 44 ? "Var.CHAIN " : "Var.FCHAIN ") + sw + chain);
        }
        case 45: return run("V.DRAW " + sw + expr + p.Range(true));
        case 46: return run("Var.LOG " + sw + expr);
        case 47: {
            std::string text = "Var.DUMP " + sw + expr + "; /DIALOG";
            if (f.elementKind != HK_STRUCT && f.elementKind != HK_UNION) {
                if (f.elementSize == 1) text += " /Byte";
                if (f.elementSize == 2) text += " /Word";
                if (f.elementSize == 4) text += " /Long";
            }
            return run(text);
        }
        case 48: return run("Var.Break.Set " + sw + expr + "; /DIALOG");
        case 49: return run("Var.FTAB " + sw + (f.elementKind == HK_POINTER ? "%r " : "") + expr + p.Range(false));
        case 50: {
            std::string text = sw + expr;
            if (f.resultKind == HK_ARRAY || f.resultKind == HK_PACKED) {
                const std::int64_t n = f.count < kModifyElements ? f.count : kModifyElements;
                text += "[" + std::to_string(f.lower) + ".." + std::to_string(f.lower + n - 1) + "]";
            }
            return edit(text + p.Assign() + ValueText(expr));
        }
        case 51: {
            std::string base;
            if (!HLL_BaseExpression(expr, &base)) return {};
            return run("Var.View " + sw + "%open " + base);
        }
        case 53: case 54:
            if (!f.hasProgramAddress) return {};
            SYM_FormatAddressLine(line, f.programAddress);
            return run("Var.Break.Set " + std::string(line) + (code == 53 ? "; /VarRead " : "; /VarWrite ") + expr + "; /DIALOG");
        case 55: case 56: {
            // Here: the line of the program address; Next: the line after it, when there is one.
            std::uint32_t at = f.programAddress;
            if (!f.hasProgramAddress || (code == 56 && !SYM_NextLineAddress(&at, 0))) return {};
            SYM_FormatAddressLine(line, at);
            return run("Break.Set " + std::string(line) + " /VCOND " + expr + "; /DIALOG");
        }
        case 57: return run("Var.Break.Set " + sw + expr + "; /R /VCOND " + expr + "; /DIALOG");
        case 58: return run("Var.Break.Set " + sw + expr + "; /W /VCOND " + expr + "; /DIALOG");
        default: return {};
    }
}
