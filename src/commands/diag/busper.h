// The BUS register window's definition language ("diag.per") and its window, BUSPER and BUSPERP.
// A compile turns the text into a definition: a main table of group captions, group headers and
// tree nodes, and per group a run of register items drawn from the bytes the group reads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum : std::uint16_t {
    BUSPER_CAPTION = 0x101, BUSPER_VALUE = 0x102, BUSPER_HEADER = 0x103, BUSPER_TREE = 0x300,
    BUSPER_KIND_MASK = 0x3FF,
    BUSPER_HIDDEN = 0x800,   // inside a closed tree
};

// What a value item shows and does.
enum class BusPerRole : std::uint8_t { Text, GroupCaption, Value, BitField, HexMask, In, Button, Header, Tree };

struct BusPerItem {
    std::uint16_t mask = 0;
    std::int16_t right = -1, bottom = 0, column = 0, top = 0;   // registers: lines within their group
    BusPerRole role = BusPerRole::Text;
    std::uint32_t parameter = 0;   // offset; bit fields add low << 16, 0x800000, high << 24
    std::string text, comment;
    int size = 0;                  // register size code: 0 byte, 1 word, 2 long, 3 tbyte
    bool hide = false;             // HIDE: never read, shown as X
    int index = -1;                // header: its group; bit field: its block; HEXMASK: its block
    std::string command;           // BUTTON
    bool closed = false;           // tree node opened with CLOSE
    int subtree = 0;               // tree node: main-table entries of its subtree
};

struct BusPerGroup {
    std::uint32_t start = 0, kind = 0, length = 0, width = 1;
    int base = -1;                 // the BASE a range without prefix stands on
    bool writeOnly = false, readOnly = false;
    int order = 0;                 // 0 default (little-endian), 1 LE, 2 BE
    int firstRegister = 0, registerEnd = 0;   // its run in the register table
    int lines = 0;
};

struct BusPerBitField {
    int low = 0, high = 0, choiceWidth = 0, fill = 0;
    std::uint32_t mask = 0;
    std::vector<std::string> slots;   // 2^n slots of choice-width characters
};

struct BusPerHexMask {
    std::uint32_t multiplier = 1, addend = 0;
    int low = 0, high = 0;
};

struct BusPerBase {
    std::string text;
    std::uint32_t address = 0, kind = 0;
};

struct BusWindowDefinition {
    std::vector<BusPerItem> main, registers;
    std::vector<BusPerGroup> groups;
    std::vector<BusPerBitField> fields;
    std::vector<BusPerHexMask> masks;
    std::vector<BusPerBase> bases;
    int visibleLines = 0, totalLines = 0, width = 1;
};

// Compiles a whole text; raises the first error at its line and keeps the current definition.
void BUSWIN_Compile(const char* fileName, const char* text);
// Checks one line's form only, as the editor does while a line is typed; raises its error.
void BUSWIN_CheckLine(const char* line);
std::shared_ptr<const BusWindowDefinition> BUSWIN_Current();
void BUSWIN_ResetForTests();

// The register value of `bytes` (1..4) in the group's byte order.
std::uint32_t BUSWIN_RegisterValue(const std::uint8_t* bytes, int count, bool bigEndian);
// The command that changes a bit field: the set form writes v into low..high, the increment form
// counts the field up by v. The register is read from all its bytes, so other bits survive.
std::string BUSWIN_FieldCommand(std::uint32_t kind, std::uint32_t address, int registerBytes, bool bigEndian,
                                int low, int high, std::uint32_t v, bool increment);
// "0x5", "0x0F", "0x1234".
std::string BUSWIN_HexForm(std::uint32_t v);

int DIAG_BusPer(std::intptr_t value);    // BUSPER
int DIAG_BusPerP(std::intptr_t value);   // BUSPERP
void DIAG_ResetBusPer();
