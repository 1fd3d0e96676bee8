// The call nesting of the processed trace, per 4096-record block: a node for every source line
// start, function entry and exit, with the values of the variables a line uses before it and,
// where it changed them, after it, the parameters as the function got them and its return
// values. A block's nodes are built on demand by replaying it; at most 128 blocks keep theirs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CommandEntry;

namespace cts {

inline constexpr std::uint8_t NODE_LINE = 0x01, NODE_ENTRY = 0x02, NODE_EXIT = 0x04, NODE_STAT_MARK = 0x08,
                               NODE_EXCEPTION = 0x40;
// How the nested display folds a node: shown at its level, its nested calls expanded or
// collapsed, its function's lines shown, nested lines shown or hidden, its instructions and all
// its cycles shown.
inline constexpr std::uint16_t FOLD_SHOWN = 0x01, FOLD_EXPANDED = 0x02, FOLD_COLLAPSED = 0x04, FOLD_LINES = 0x08,
                               FOLD_NESTED_LINES = 0x10, FOLD_NESTED_HIDDEN = 0x20, FOLD_INSTRUCTIONS = 0x40,
                               FOLD_CYCLES = 0x80;
inline constexpr std::uint16_t FOLD_DEFAULT = FOLD_SHOWN | FOLD_LINES;

struct Node {
    std::int32_t record;
    std::uint32_t address;
    std::uint8_t flags;
    std::uint16_t fold;
    std::vector<std::string> params;    // an entry's parameters as passed
    std::vector<std::string> before;    // a line's values before it
    std::vector<std::string> after;     // the values a line changed
    std::vector<std::string> returns;   // an exit's return values
    std::uint32_t statValue = 0;        // the statistics' value of a NODE_STAT_MARK
};

enum FindMode { FIND_AT = 0, FIND_BEFORE = 1, FIND_FROM = 2, FIND_FIRST = 3 };
// The node of exactly the record, the last one before it, the first one at or after it (building
// the blocks it walks through), or the first of the first built block; null when there is none.
// A build may release other blocks: the node stays valid until the next query.
Node* FindNode(std::int32_t record, FindMode mode);
// Builds a block's nodes (the shown record stays); false when it could not be built.
bool BuildBlock(int block);
bool BlockBuilt(int block);
// From an entry forward the record of its exit, from an exit backward that of its entry; the
// trace's last or first record when the trace holds none.
std::int32_t FindNestingBoundary(std::int32_t record, bool forward);
// The nodes of every block in record order, for the call list.
std::vector<Node> AllNodes();
// The nested display's More (mode 0) opens one level: every call, then every node's lines, then
// the instructions (the answer 1); Less (mode 1) takes these steps back (the answer 0); mode 2
// answers 1 while instructions are shown.
int NestingEnds(int mode);
// The folds of the local menus on the call (menu 0) or the source line (menu 1) at the record,
// by the entries' numbers (0: the click on its mark); false when there is no such node.
enum CallFold {
    CALL_TOGGLE = 0, CALL_NESTED_LINES = 1, CALL_HIDE_PARENT_LINES = 2, CALL_SHOW_PARENT_LINES = 3, CALL_LINES = 4,
    CALL_FUNCTIONS = 5, CALL_NESTED_FUNCTIONS = 6, CALL_HIDE_ALL = 7,
};
enum LineFold {
    LINE_TOGGLE = 0, LINE_INSTRUCTIONS = 1, LINE_FUNCTIONS = 2, LINE_NESTED_FUNCTIONS = 3, LINE_LINES = 4,
    LINE_NESTED_LINES = 5, LINE_HIDE_FUNCTIONS = 6, LINE_HIDE_INSTRUCTIONS = 7, LINE_ALL_CYCLES = 8,
};
bool NestingQuery(std::int32_t record, int menu, int operation);
// The local menu of those folds on the call (else the source line) at the record.
const CommandEntry* FoldMenu(bool call, std::int32_t record);
// The tree marks of a node, as an entry's or (line) its source line's: two pairs of characters,
// "-|" open, "+'" folded.
std::string ListMarks(const Node& n, bool line = false);
// The blocks that may keep their nodes at once.
int& NestingCacheLimit();
void FreeNesting();

}  // namespace cts
