// The call nesting of the processed trace, per 4096-record block: a node for every source line
// start, function entry and exit, with the values of the variables a line uses before it and,
// where it changed them, after it, the parameters as the function got them and its return
// values. A block's nodes are built on demand by replaying it; at most 128 blocks keep theirs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FunctionRecord;

namespace cts {

inline constexpr std::uint8_t NODE_LINE = 0x01, NODE_ENTRY = 0x02, NODE_EXIT = 0x04, NODE_EXCEPTION = 0x40;

struct Node {
    std::int32_t record;
    std::uint32_t address;
    std::uint8_t flags;
    const FunctionRecord* function;
    std::vector<std::string> params;    // an entry's parameters as passed
    std::vector<std::string> before;    // a line's values before it
    std::vector<std::string> after;     // the values a line changed
    std::vector<std::string> returns;   // an exit's return values
};

enum FindMode { FIND_AT = 0, FIND_BEFORE = 1, FIND_FROM = 2, FIND_FIRST = 3 };
// The node of exactly the record, the last one before it, the first one at or after it (building
// the blocks it walks through), or the first of the first built block; null when there is none.
// A build may release other blocks: the node stays valid until the next query.
const Node* FindNode(std::int32_t record, FindMode mode);
// Builds a block's nodes (the shown record stays); false when it could not be built.
bool BuildBlock(int block);
bool BlockBuilt(int block);
// From an entry forward the record of its exit, from an exit backward that of its entry; the
// trace's last or first record when the trace holds none.
std::int32_t FindNestingBoundary(std::int32_t record, bool forward);
// The nodes of every block in record order, for the call list.
std::vector<Node> AllNodes();
// The blocks that may keep their nodes at once.
int& NestingCacheLimit();
void FreeNesting();

}  // namespace cts
