// The expression under the pointer in a line of cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hll/hll_select.h"

namespace {

constexpr std::uint32_t kComment = 0x0500;

std::vector<ScreenCell> Cells(const std::string& text, std::uint32_t attribute = 0x4000) {
    std::vector<ScreenCell> cells;
    for (char c : text) cells.push_back(WIN_MakeCell(static_cast<std::uint8_t>(c), attribute));
    return cells;
}

// The text selected with the pointer on the n-th occurrence of `at`'s first character, "" for none.
std::string Selected(const std::string& line, const std::string& at, int column = -1, HllCellFilter filter = nullptr) {
    const std::vector<ScreenCell> cells = Cells(line);
    const int p = column >= 0 ? column : static_cast<int>(line.find(at));
    int first = -1, last = -1;
    if (!HLL_ExpressionAtCursor(cells.data(), p, static_cast<int>(line.size()) - 1, filter, &first, &last)) return "";
    return line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

TEST(ExpressionAtCursor, NamesMembersBracketsAndOperators) {
    struct Case {
        const char* line;
        const char* at;   // where the pointer rests (the first occurrence)
        const char* selected;
    };
    const Case cases[] = {
        {"x = p->next->val;", "next", "p->next"},
        {"x = p->next->val;", "xt", "p->next"},
        {"  r = f(x).y;", "y;", "(x).y"},
        {"  s += arr[3];", "[", "arr[3]"},
        {"  s += arr[3];", "]", "arr[3]"},
        {"  a.b[i](x)[j] = 0;", "] =", "a.b[i](x)[j]"},
        {"  n = *ptr;", "*", "*ptr"},
        {"  if (!(a&&b))", "!", "!(a&&b)"},
        {"  y = & x;", "&", "&"},
        {"  c = A::B::k;", "B", "A::B"},
        {"  c = A::B::k;", "k", "A::B::k"},
        {"  call(a, b", "(", "(a, b"},            // no closing parenthesis: to the end of the line
        {"  x = a) + b;", ")", "  x = a)"},       // no opening one: from column 0
        {"  x = a + b;", " + ", ""},              // a blank
        {"  x = 1 + b;", "+", ""},                // an operator of neither kind
    };
    for (const Case& c : cases) EXPECT_EQ(Selected(c.line, c.at), c.selected) << c.line << " at " << c.at;
}

TEST(ExpressionAtCursor, CellsOfAnotherColourAreNoExpression) {
    const std::vector<ScreenCell> cells = Cells("/* total */", kComment);
    int first = 0, last = 0;
    const HllCellFilter code = [](ScreenCell c) { return (c & 0xFF00u) != kComment; };
    EXPECT_EQ(HLL_ExpressionAtCursor(cells.data(), 4, static_cast<int>(cells.size()) - 1, code, &first, &last), 0);
    EXPECT_EQ(HLL_ExpressionAtCursor(cells.data(), 4, static_cast<int>(cells.size()) - 1, nullptr, &first, &last), 1);
}

}  // namespace
