// The peripheral description language: the compiled description that the PER window draws and
// edits, its compiler (two passes over the text: count, then build into one block) and the
// description in use.
#pragma once

#include <cstdint>
#include <memory>

// Kinds of the display records (low byte) and their state bits.
inline constexpr std::uint16_t PER_KIND_TREE = 0, PER_KIND_TEXT = 1, PER_KIND_FIELD = 2, PER_KIND_GROUP = 3;
inline constexpr std::uint16_t PER_SHOWN = 0x100, PER_TREENODE = 0x200, PER_HIDDEN_IF = 0x400, PER_HIDDEN_TREE = 0x800;
// A tree node's or caption's help topic is one of the online manual's (else a help file's).
inline constexpr std::uint16_t PER_HELP_ONLINE = 0x1000;
// A register-value item's size code: BYTE 0, WORD 1, LONG 2, TBYTE 3, QUAD 4; HIDE adds this.
inline constexpr std::uint32_t PER_SIZE_HIDE = 0x100;

inline constexpr int PER_OUT_MAX = 16;     // data bytes of an OUT record and of a sequence step
inline constexpr int PER_GROUP_MAX = 4096; // bytes of one group
inline constexpr int PER_NEST_MAX = 10;    // open trees, open IF statements

struct PerItem;
struct PerGroup;

// What a field item shows and edits.
enum class PerField : std::uint8_t {
    None,      // text items, group headers, tree nodes
    Value,     // a register line's value (LINE, HIDE)
    Hex,       // HEXFLD
    Bit,       // BIT
    BitField,  // BITFLD
    Event,     // EVENTFLD
    SetClear,  // SETCLRFLD
    HexMask,   // HEXMASK
    Ascii,     // ASCII
    In,        // the DATA.IN button
    Button,    // BUTTON
};

struct PerFieldDesc {
    const char* texts;    // 2^n (at most 256) slots of slotWidth characters, blank-filled
    const char* name;
    std::uint64_t multiplier, addend;   // HEXMASK
    std::uint32_t offset, setOffset, clearOffset;
    std::uint8_t lowBit, highBit, setLowBit, clearLowBit;
    std::uint8_t slotWidth, mask, pad;
    std::uint8_t displaySize;           // HEXMASK: the size code of the shown value
};

struct PerItem {
    std::uint16_t kind;
    std::int16_t right, bottom, left, top;
    PerField field;
    std::uint32_t parameter;
    const void* text;        // texts: the text; bit fields: their PerFieldDesc; group headers: the first item
    std::uintptr_t text2;    // register fields: size code or read-function name; headers: the length;
                             // tree nodes: 1 when closed
    const void* help;        // description after a name's comma; captions and headers: the PerGroup
    const char* extra;       // tree nodes and captions: the help topic; BUTTON: the command
};

struct PerSeqStep {
    PerSeqStep* next;
    std::uint32_t address, access, length, width;
    std::uint32_t kind;      // 1 SET, 2 GETX, 3 SETX, 4 CONSTX
    std::uint8_t data[PER_OUT_MAX];
};

struct PerGroup {
    std::uint32_t address, access;   // access below 0x10000: the index of a BASE entry
    std::int32_t condition;
    std::uint32_t chain;
    std::uint32_t length, width;
    std::uint32_t writeOnly, readOnly, port;
    std::uint32_t byteOrder;         // 0 the target's, 1 little-endian, 2 big-endian
    std::uint32_t changeState;
    std::uint8_t* eventMask;
    std::uint8_t* previousBits;
    std::uint8_t* changeCounts;
    PerGroup* nextInChain;
    std::uint8_t outFlag, outMode, outWidth;
    std::uint32_t outAddress, outAccess;
    std::uint8_t outData[PER_OUT_MAX], outMask[PER_OUT_MAX];
    PerSeqStep* readSequence;
    PerSeqStep* writeBack;
    const char* caption;
};

struct PerExprEntry {
    std::uint32_t kind;      // BASE: nonzero when it depends on variables; IF, ELIF 1; ELSE 2
    std::uint32_t pending;
    const char* text;
    std::uint32_t value;
    std::uint32_t access;
};

struct PerDescription {
    PerItem* lines;
    std::uint32_t lineCount;           // records + 1
    PerExprEntry* expressions;
    std::uint32_t expressionCount;
    std::uint32_t visibleLines, totalLines;
    std::uint32_t width;
    std::uint32_t runTime;             // some address has an access class with the top bit set
};

// The block a compile built; the header at its start.
struct PerBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    PerDescription* Header() const { return reinterpret_cast<PerDescription*>(bytes.get()); }
};

// Compiles the text (lines ended by '\n'); raises on the first error, leaving what is installed.
// The new description is pending until PER_Install.
void PER_Compile(const char* fileName, const char* text);
void PER_Install();
// The pending description handed to its owner (a window's private one) instead of installed.
PerBlock PER_TakePending();
// The description in use (null when none).
const PerDescription* PER_Current();
// The editor's check of one line; the typed variant accepts an empty line.
void PER_CheckLine(const char* line);
void PER_CheckTypedLine(const char* line);

// What the last compile counted in pass 1 and used in pass 2 (tests).
struct PerCompileCounts {
    std::size_t counted[4], used[4];   // line records, field items, expression entries, data bytes
};
const PerCompileCounts& PER_LastCompileCounts();
// Tests: nothing installed or pending.
void PER_ResetForTests();
