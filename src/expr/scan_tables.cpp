// The scanner's tables: the class of every byte and the transition table of the state machine,
// built once from the rule lines below (state: classes => next/action; "else" covers the classes
// a line does not name).
#include <cstring>
#include <string_view>

#include "expr/scan_tables.h"

namespace {

struct RuleLine {
    int state;
    const char* rules;
};

const RuleLine kRules[] = {
    {1, "0 => 64/1; 1 => 18/1; 2-9 => 19/1; N => 26/1; ( => 2/22; ) => 2/23; { => 2/24; } => 2/25; [ => 2/26; ] => 2/27; : => 5/91; # => 7/91; = => 9/0; < => 11/0; > => 10/0; + => 3/0; - => 4/0; * => 2/20; / => 2/21; . => 89/0; ! => 60/0; dq => 15/0; sq => 12/0; bq => 31/1; ? => 2/50; blank => 40/53; NUL => 0/52; comma => 41/55; semicolon => 0/56; bs => 42/1; LF => 0/36; ~ => 2/90; % => 2/81; & => 61/0; | => 62/0; ^ => 63/0; @ => 2/526; else => 36/1"},  // start
    {2, "else => 0/0"},  // consume one character and stop
    {3, "+ => 2/2; else => 0/3"},  // after +
    {4, "- => 2/4; else => 0/5"},  // after -
    {5, "A => 6/6; O => 6/7; X => 6/8; else => 0/100"},  // after a leading colon (Classic operators)
    {6, ": => 0/0; else => 0/101"},  // after :A, :O or :X
    {7, "A => 8/9; O => 8/10; X => 8/11; else => 0/102"},  // after a leading # (Classic operators)
    {8, "# => 0/0; else => 0/103"},  // after #A, #O or #X
    {9, "= => 2/12; < => 2/13; > => 2/14; else => 0/104"},  // after =
    {10, "= => 2/14; < => 2/15; > => 2/16; else => 0/17"},  // after >
    {11, "= => 2/13; < => 2/18; > => 2/15; else => 0/19"},  // after <
    {12, "NUL LF => 0/105; sq => 14/0; else => 13/0"},  // after an opening single quote
    {13, "sq => 2/28; else => 0/105"},  // character literal, character read
    {14, "sq => 2/28; else => 0/29"},  // after two single quotes
    {15, "dq => 17/0; NUL => 0/106; else => 16/1"},  // after an opening double quote
    {16, "dq => 17/0; NUL => 0/106; else => 16/1"},  // inside a string
    {17, "dq => 16/1; else => 0/30"},  // after a double quote inside a string
    {18, "letter O { dq sq bq ? other bs Y => 0/108; N M K U => 47/1; A BCDF E => 20/0; 0 1 => 18/1; 2-9 => 19/1; X => 48/0; ( => 0/66; : => 53/0; . => 21/77; ! => 50/0; S => 2/57; @ => 0/532; else => 0/32"},  // digits 0 and 1 only
    {19, "letter O { dq sq bq ? other bs Y => 0/108; N M K U => 47/1; 0 1 2-9 => 19/1; A BCDF E => 20/0; X => 49/0; ( => 0/66; : => 53/0; . => 21/77; ! => 82/0; S => 2/57; @ => 0/532; else => 0/32"},  // decimal digits
    {20, "letter N O { dq sq bq M ? other K bs S U Y => 0/109; 0 1 2-9 A BCDF E => 20/0; X => 49/0; ( => 0/67; : => 79/0; . => 86/0; ! => 81/0; @ => 0/536; else => 0/512"},  // digits with A to F
    {21, "A BCDF letter O X { dq sq bq ? other bs Y => 0/110; N M K U => 47/1; 0 1 2-9 => 22/1; E => 23/1; ( => 0/68; : => 55/0; . => 88/0; S => 2/57; @ => 0/533; else => 0/33"},  // digits and a point
    {22, "A BCDF letter O X { dq sq bq ? other bs Y => 0/111; N M K U => 47/1; 0 1 2-9 => 22/1; E => 23/1; ( => 0/69; : => 57/0; ! => 84/0; S => 2/57; @ => 0/534; else => 0/34"},  // fraction digits
    {23, "0 1 2-9 => 25/1; + - => 24/1; else => 0/112"},  // after the exponent letter E
    {24, "0 1 2-9 => 25/1; else => 0/113"},  // after the exponent sign
    {25, "A BCDF E letter N O X { dq sq bq M ? other K bs S U Y => 0/114; 0 1 2-9 => 25/1; ( => 0/70; : => 57/0; ! => 85/0; @ => 0/535; else => 0/34"},  // exponent digits
    {26, ") } [ ] = < > + - * blank NUL comma semicolon LF ~ % & | ^ => 0/40; { / => 0/115; ( => 2/41; : => 2/37; # => 2/42; bq => 31/1; bs => 0/38; @ => 0/527; else => 36/1"},  // after a leading N
    {27, "NUL LF => 0/116; bq => 30/1; else => 28/1"},  // back-quoted part of a program name
    {28, "NUL LF => 0/116; bq => 29/1; else => 28/1"},  // inside that part
    {29, "0 1 2-9 A BCDF E letter N O X . sq M ? other K S U Y => 30/1; ( { ! dq => 0/115; bq => 28/1; bs => 0/35; @ => 0/528; else => 0/39"},  // after its closing back-quote
    {30, "0 1 2-9 A BCDF E letter N O X . sq M ? other K S U Y => 30/1; ( { ! dq => 0/115; bq => 27/1; bs => 0/35; @ => 0/528; else => 0/39"},  // program name after two backslashes
    {31, "bq => 36/1; NUL => 0/116; LF => 0/115; else => 32/1"},  // after an opening back-quote
    {32, "bq => 33/1; NUL => 0/116; LF => 0/115; else => 32/1"},  // inside back-quotes
    {33, "0 1 2-9 A BCDF E letter N O X . ! dq sq M ? other K S U Y => 36/1; ( => 2/41; { => 0/115; : => 34/0; bq => 32/1; bs => 0/38; @ => 0/527; else => 0/40"},  // after a closing back-quote
    {34, "A O X => 35/0; : => 36/79; else => 0/47"},  // name followed by a colon
    {35, ": => 0/45; else => 0/46"},  // name followed by :A, :O or :X
    {36, "0 1 2-9 A BCDF E letter N O X . ! dq sq M ? other K S U Y => 36/1; ( => 2/41; { => 0/115; : => 34/0; bq => 31/1; bs => 0/38; @ => 0/527; else => 0/40"},  // name
    {37, "A BCDF E letter N O X . M other K S U Y @ => 30/1; bq => 27/1; bs => 0/115; else => 0/122"},  // after two backslashes
    {39, "A BCDF E letter N O X ( { . ! dq sq bq M ? other K S U Y => 0/119; 0 1 2-9 => 39/1; bs => 0/61; @ => 0/530; else => 0/51"},  // backslash and digits (line number)
    {40, "blank => 40/0; comma => 41/55; semicolon => 0/56; LF => 0/36; else => 0/54"},  // blanks
    {41, "blank => 41/0; else => 0/54"},  // after a comma
    {42, "A BCDF E letter N O X . M other K S U Y @ => 46/1; 0 1 2-9 => 39/1; bq => 43/1; bs => 37/1; else => 0/107"},  // after a leading backslash
    {43, "bq => 46/1; NUL => 0/116; LF => 0/115; else => 44/1"},  // back-quote in a backslash path part
    {44, "bq => 45/1; NUL => 0/116; LF => 0/115; else => 44/1"},  // inside it
    {45, "0 1 2-9 A BCDF E letter N O X . sq M ? other K S U Y => 46/1; ( { ! => 0/115; : => 59/0; bq => 44/1; bs => 0/59; @ => 0/529; else => 0/58"},  // after its closing back-quote
    {46, "0 1 2-9 A BCDF E letter N O X . sq M ? other K S U Y => 46/1; ( { ! => 0/115; : => 59/0; bq => 43/1; bs => 0/59; @ => 0/529; else => 0/58"},  // backslash path part (name)
    {47, "S => 2/57; else => 0/124"},  // after a time-unit letter N, M, K or U
    {48, "letter N O ( { [ . dq sq bq M ? other K bs S U Y @ => 0/117; 2-9 A BCDF E => 49/1; 0 1 X => 48/1; ! => 2/43; else => 0/44"},  // digits 0 and 1 with X (mask)
    {49, "letter N O ( { [ . ! dq sq bq M ? other K bs S U Y @ => 0/125; 0 1 2-9 A BCDF E X => 49/1; else => 0/44"},  // mask digits with 2 to 9 or A to F
    {50, ": => 51/0; = => 83/0; else => 0/31"},  // digits 0 and 1 followed by !
    {51, "A O X => 52/0; else => 0/62"},  // the same followed by a colon
    {52, ": => 0/48; else => 0/49"},  // the same followed by :A, :O or :X
    {53, "A O X => 54/0; else => 0/65"},  // number followed by a colon
    {54, ": => 0/63; else => 0/64"},  // number followed by :A, :O or :X
    {55, "A O X => 56/0; else => 0/73"},  // digits and point followed by a colon
    {56, ": => 0/71; else => 0/72"},  // the same followed by :A, :O or :X
    {57, "A O X => 58/0; else => 0/76"},  // fraction or exponent number followed by a colon
    {58, ": => 0/74; else => 0/75"},  // the same followed by :A, :O or :X
    {59, ": => 46/79; else => 0/80"},  // backslash path part followed by a colon
    {60, "= => 2/88; else => 0/89"},  // after a leading !
    {61, "& => 2/82; else => 0/83"},  // after &
    {62, "| => 2/84; else => 0/85"},  // after |
    {63, "^ => 2/86; else => 0/87"},  // after ^
    {64, "letter O { dq sq bq ? other bs => 0/130; N M K U => 47/1; A BCDF E => 20/1; 0 1 => 18/1; 2-9 => 19/1; X => 72/0; ( => 0/66; : => 53/0; . => 21/77; ! => 50/0; S => 2/57; Y => 65/0; @ => 0/532; else => 0/32"},  // after a leading 0
    {65, "0 1 => 66/0; X => 67/0; else => 0/131"},  // after 0y
    {66, "2-9 A BCDF E => 0/121; 0 1 => 66/0; X => 67/0; : => 69/0; ! => 71/0; else => 0/98"},  // 0y binary digits
    {67, "2-9 A BCDF E => 0/117; 0 1 X => 67/0; ! => 68/0; else => 0/93"},  // 0y mask digits
    {68, "= => 0/92; else => 0/126"},  // 0y mask followed by !
    {69, "A O X => 70/0; else => 0/96"},  // 0y number followed by a colon
    {70, ": => 0/94; else => 0/95"},  // 0y number followed by :A, :O or :X
    {71, "= => 0/97; else => 0/127"},  // 0y number followed by !
    {72, "0 1 2-9 A BCDF E => 73/0; X => 74/599; else => 0/132"},  // after 0x
    {73, "letter N O { dq sq bq M ? other K bs S U Y => 0/109; 0 1 2-9 A BCDF E => 73/0; X => 74/0; ( => 0/506; : => 76/0; . => 90/0; ! => 78/0; @ => 0/531; else => 0/508"},  // 0x hex digits
    {74, "0 1 2-9 A BCDF E X => 74/0; ! => 75/0; else => 0/501"},  // 0x mask digits
    {75, "= => 0/500; else => 0/128"},  // 0x mask followed by !
    {76, "A O X => 77/0; else => 0/504"},  // 0x number followed by a colon
    {77, ": => 0/502; else => 0/503"},  // 0x number followed by :A, :O or :X
    {78, "= => 0/505; else => 0/129"},  // 0x number followed by !
    {79, "A O X => 80/0; else => 0/511"},  // hex digits followed by a colon
    {80, ": => 0/509; else => 0/510"},  // hex digits followed by :A, :O or :X
    {81, "= => 0/515; else => 0/516"},  // hex digits followed by !
    {82, "= => 0/517; else => 0/516"},  // decimal digits followed by !
    {83, "= < > => 0/513; else => 0/514"},  // digits 0 and 1 followed by !=
    {84, "= => 0/518; else => 0/519"},  // fraction number followed by !
    {85, "= => 0/518; else => 0/520"},  // exponent number followed by !
    {86, ". => 87/0; else => 0/78"},  // hex digits followed by a point
    {87, ". => 0/521; else => 0/522"},  // hex digits followed by two points
    {88, ". => 0/523; else => 0/524"},  // digits followed by two points
    {89, ". => 2/4; else => 0/386"},  // after a leading point
    {90, ". => 0/525; else => 0/507"},  // 0x number followed by a point
};

// Class labels in class order.
const char* const kClassLabels[SCAN_CLASSES] = {
    "0", "1", "2-9", "A", "BCDF", "E", "letter", "N", "O", "X", "(", ")", "{", "}", "[", "]",
    ":", "#", "=", "<", ">", "+", "-", "*", "/", ".", "!", "dq", "sq", "bq", "M", "?", "blank",
    "NUL", "comma", "semicolon", "other", "K", "bs", "LF", "S", "U", "Y", "~", "%", "&", "|",
    "^", "@"};

int ClassOfLabel(std::string_view label) {
    for (int i = 0; i < SCAN_CLASSES; ++i)
        if (label == kClassLabels[i]) return i;
    return -1;
}

int ToInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

ScanTables::ScanTables() {
    // Character classes.
    for (int c = 0; c < 256; ++c) cls[c] = 36;  // other
    auto at = [this](char ch) -> std::uint8_t& { return cls[static_cast<unsigned char>(ch)]; };
    for (int c = '2'; c <= '9'; ++c) cls[c] = 2;
    at('0') = 0;
    at('1') = 1;
    auto letter = [&](char ch, std::uint8_t k) {
        at(ch) = k;
        at(static_cast<char>(ch - 'A' + 'a')) = k;
    };
    for (char ch : std::string_view("GHIJLPQRTVWZ")) letter(ch, 6);
    letter('A', 3);
    for (char ch : std::string_view("BCDF")) letter(ch, 4);
    letter('E', 5);
    letter('N', 7);
    letter('O', 8);
    letter('X', 9);
    letter('M', 30);
    letter('K', 37);
    letter('S', 40);
    letter('U', 41);
    letter('Y', 42);
    const char* own = "(){}[]:#=<>+-*/.!";
    for (int i = 0; own[i]; ++i) at(own[i]) = static_cast<std::uint8_t>(10 + i);
    at('"') = 27;
    at('\'') = 28;
    at('`') = 29;
    at('?') = 31;
    at('\t') = at('\v') = at(' ') = 32;
    cls[0] = 33;
    at(',') = 34;
    at(';') = 35;
    at('\\') = 38;
    at('\n') = 39;
    const char* tail = "~%&|^@";
    for (int i = 0; tail[i]; ++i) at(tail[i]) = static_cast<std::uint8_t>(43 + i);

    // Transitions; states not listed (0, 38) stop.
    std::memset(cell, 0, sizeof cell);
    for (const RuleLine& line : kRules) {
        bool named[SCAN_CLASSES] = {};
        std::string_view rest(line.rules);
        while (!rest.empty()) {
            std::size_t semi = rest.find("; ");
            std::string_view rule = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 2);
            std::size_t arrow = rule.rfind(" => ");
            std::string_view classes = rule.substr(0, arrow);
            std::string_view target = rule.substr(arrow + 4);
            std::size_t slash = target.find('/');
            ScanCell c{static_cast<std::uint8_t>(ToInt(target.substr(0, slash))),
                       static_cast<std::uint16_t>(ToInt(target.substr(slash + 1)))};
            if (classes == "else") {
                for (int k = 0; k < SCAN_CLASSES; ++k)
                    if (!named[k]) cell[line.state][k] = c;
                continue;
            }
            while (!classes.empty()) {
                std::size_t sp = classes.find(' ');
                std::string_view label = classes.substr(0, sp);
                classes = sp == std::string_view::npos ? std::string_view() : classes.substr(sp + 1);
                int k = ClassOfLabel(label);
                if (k < 0) continue;
                named[k] = true;
                cell[line.state][k] = c;
            }
        }
    }
}

const ScanTables g_scan_tables;
