// Trace items: what every trace display command shows or tests of a record ("Address", "d.w",
// "ti.Back", "p.10", a named word). The static definitions form a tree of groups, trimmed for the
// attached hardware and built into keyword tables; a command parses its items into an item list of
// copies with the formats applied, each copy pointing at its print, value, search and compare
// operations. The list, the statistics, the searches and the timing and chart windows share this.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/source.h"

// Item flags (a definition whose flags word is 1..13 is a special kind instead).
inline constexpr std::uint32_t TI_LIST_DEFAULT = 0x10;
inline constexpr std::uint32_t TI_VALUE_DEFAULT = 0x20;
inline constexpr std::uint32_t TI_LIST_ALL = 0x100;
inline constexpr std::uint32_t TI_VALUE_ALL = 0x200;
inline constexpr std::uint32_t TI_WORD = 0x800;
inline constexpr std::uint32_t TI_CPU_GROUP = 0x1000;
inline constexpr std::uint32_t TI_LINES_GROUP = 0x2000;
inline constexpr std::uint32_t TI_NUMERIC = 0x10000;
inline constexpr std::uint32_t TI_SINGLE_LINE = 0x20000;
inline constexpr std::uint32_t TI_LEN = 0x40000;
inline constexpr std::uint32_t TI_NEVER = 0x80000;
inline constexpr std::uint32_t TI_LIST_MODE = 0x100000;
inline constexpr std::uint32_t TI_INTEGRATOR_LINE = 0x200000;
inline constexpr std::uint32_t TI_PROBE_OR_INTEGRATOR = 0x400000;
inline constexpr std::uint32_t TI_LOGGER = 0x1000000;
inline constexpr std::uint32_t TI_DORORUR = 0x2000000;
inline constexpr std::uint32_t TI_SOC_LINE = 0x4000000;
inline constexpr std::uint32_t TI_FLOW_ALWAYS = 0x8000000;
inline constexpr std::uint32_t TI_PORT_LINE = 0x10000000;
inline constexpr std::uint32_t TI_TIME = 0x20000000;
inline constexpr std::uint32_t TI_FLAG_LINE = 0x40000000;
inline constexpr std::uint32_t TI_CPU_BUS = 0x80000000;

// Special kinds: records that only shape the keyword tables.
enum TraceItemSpecial : std::uint32_t {
    TIK_FORMATS = 1, TIK_HEADER = 2, TIK_OPTIONS = 3, TIK_SUBLIST = 4, TIK_DEFAULT_SET = 5,
    TIK_ALWAYS = 6, TIK_GROUP = 7, TIK_INCLUDE = 8, TIK_RANGE = 9, TIK_RECORD = 10, TIK_SCALE = 11,
    TIK_UNNAMED = 12, TIK_OPERAND = 13,
};
inline constexpr std::uint32_t TIK_LAST_SPECIAL = TIK_OPERAND;

// The display mode word: the purpose in bits 0-3, the source kind in bits 7-9.
enum : std::uint32_t { TIP_LIST = 0, TIP_VALUE = 1, TIP_SEARCH = 2, TIP_COMPARE = 3 };
inline constexpr std::uint32_t TIP_PURPOSE_MASK = 0xF;
inline constexpr std::uint32_t TIP_WHOLE_LABELS = 0x10;
inline constexpr std::uint32_t TIP_NAME_DEFINITION = 0x20;
inline constexpr std::uint32_t TIP_NAME_LISTING = 0x40;
inline constexpr int TIP_KIND_SHIFT = 7;

// Number formats of the copies (parameter byte 1 of a numeric item).
enum : std::uint8_t { TIF_HEX = 0, TIF_DECIMAL = 1, TIF_BINARY = 2, TIF_ASCII = 3, TIF_SIGNED = 0x10 };

// The label field: nine characters, the name centred, zero-filled.
inline constexpr int TI_LABEL_SIZE = 16;
inline constexpr int TI_TIME_WIDTH = 10, TI_TIME_FIXED_WIDTH = 20;

struct TraceItem;

// What a printer sees of the row it prints: the record, its number, and the records shown
// before and after it (null: none).
struct ItemRow {
    const TraceSource* source;
    std::int32_t number;
    const TraceRecord* record;
    const TraceRecord* previous;
    const TraceRecord* next;
};

// A search operand, in the slot behind its item: kind 1 a single value, 2 a value, 3 a range
// (first..second) or a value with a mask (first, second = the bits that count); text for names.
struct ItemPattern {
    std::uint8_t kind;
    std::uint64_t first, second;
    char text[12];
};

using ItemPrint = std::string (*)(const TraceItem& item, const ItemRow& row);
using ItemValue = std::uint32_t (*)(const TraceItem& item, const TraceRecord& r);
using ItemParse = void (*)(const TraceItem& item, ItemPattern* operand);
using ItemMatch = int (*)(const TraceItem& item, const ItemPattern& operand, const TraceRecord& r);   // 0: match
using ItemCompare = int (*)(const TraceItem& item, const TraceRecord& a, const TraceRecord& b);      // 0: equal

struct TraceItem {
    std::uint32_t flags;
    std::uint32_t featureMask;   // 0 always; else present when it meets the CPU group's mask
    char label[TI_LABEL_SIZE];
    std::int32_t width;          // characters; sub-lists of a mask: the mask; default sets: the base
    ItemPrint print;
    std::int32_t bytes;          // value bytes; a sub-list: the records behind it that it holds
    ItemValue value;
    std::uint8_t parameter[4];   // byte 0 record byte (0xFF the line number), 1 mask or format, 2 mask
    ItemMatch match;
    ItemParse parse;
    ItemCompare compare;
    std::int32_t line;
    std::shared_ptr<const std::vector<int>> lines;   // a word's lines, most significant first
    const TraceItem* identity;
    std::uint8_t state[3];
    const TraceItem* sub;        // groups and includes: their table; ended by a zero flags word
    ItemPattern pattern;         // the operand slot of a search item
};

inline bool TRACE_IsSpecialItem(const TraceItem& i) { return i.flags != 0 && i.flags <= TIK_LAST_SPECIAL; }

// The item list a command fills: copies, the end marked by a zero flags word, at most `limit`.
struct TraceItemList {
    std::vector<TraceItem> slots;
    std::size_t limit = 600;
};
inline constexpr std::size_t TRACE_ITEM_SLOTS = 600;

struct TraceDisplayArgs {
    std::uint32_t mode = 0;
    TraceItemList* items = nullptr;
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN, reference = TRACE_NOT_GIVEN;
    std::uint64_t scale = 0;
    std::uint32_t numberFormat = 0;   // 1 Hex, 2 Decimal, 3 BINary, 4 Ascii; TIF_SIGNED on top
    std::uint32_t timeFormat = 0;     // 1 TimeFixed
    std::uint32_t lenWidth = 0;
    std::uint32_t lineStyle = 0;      // 1 Timing, 2 HighLow
};
TraceDisplayArgs& TRACE_DisplayArgs();

// ---- item sets ---------------------------------------------------------------------------------
// The engine serves more than one instrument: the debugger's trace items over the simulator's
// records, and the probe device's own items. A set gives its definition tree, what makes an item
// unavailable, the names its lines answer to, its words and groups, and (where it has one) the
// list DEFault and ALL give; the reader, the formats, the keyword tables and the item list are
// the engine's. The calls below act on the active set (the simulator's outside a scope).
struct NameSet;
struct NameWord;
struct TraceItemSetHooks {
    TraceItem* (*root)();                          // the definition tree, ended by a zero flags word
    void (*prepare)(TraceItem* root);              // before each build; may be null
    bool (*unavailable)(const TraceItem& d, std::uint32_t mode);   // beyond the operations it lacks
    // Whether the item is a line that NAME may name, and its user's name ("" none).
    bool (*alias)(const TraceItem& d, std::string* name);
    // The column title and polarity of a named line; false: the item's own.
    bool (*lineName)(const TraceItem& d, std::string* label, bool* inverted);
    const NameSet* (*names)();
    TraceItem (*makeWord)(const NameWord& w);
    const TraceItem* (*lineItem)(int ref);        // a group member's line definition, or null
    void (*defaults)(int set, std::vector<const TraceItem*>* out);   // 0 DEFault, 1 ALL; null: per source kind
    int wordAt, groupAt;                           // the root's Word and Group entries
    bool argumentsAnywhere;                        // a range or record may follow items too
};
struct TraceItemSet;
// A set of its own; it is built when first used and after each TRACE_BuildItemTables in its scope.
TraceItemSet* TRACE_NewItemSet(const TraceItemSetHooks& hooks);
struct TraceItemSetScope {
    explicit TraceItemSetScope(TraceItemSet* set);
    ~TraceItemSetScope();
    TraceItemSetScope(const TraceItemSetScope&) = delete;
    TraceItemSetScope& operator=(const TraceItemSetScope&) = delete;
    TraceItemSet* before;
};

// Rebuilds the keyword tables from the definitions (after attach, a CPU change, a load).
void TRACE_BuildItemTables();
const CommandEntry* TRACE_RootItemTable();
// Parses items, formats and (by kind: 0 none, 1 range or record, 2 and 5 range or record and a
// time as the scale, 3 range then a reference record, 4 one record) the positional arguments up
// to the options; the purpose is the caller's TRACE_DisplayArgs().mode, into
// TRACE_DisplayArgs().items.
void TRACE_ParseDisplayArgs(int kind);
// The items of a text of item keywords and formats, for the purpose given.
std::vector<TraceItem> TRACE_ItemsOf(const char* text, std::uint32_t purpose = TIP_LIST);
void TRACE_AppendItem(const TraceItem& definition);
void TRACE_DefaultItemList();
// The items View and Get show without items: all the source's kind offers, in Hex, HighLow and
// TimeFixed.
void TRACE_ViewItemList();
// SETUP.ALIST: the items (and formats) the Analyzer's list shows by default.
int TRACE_SetupAlist(CommandValue);
void TRACE_ResetItemsForTests();
bool TRACE_ItemUnavailable(const TraceItem& item, std::uint32_t mode);
// The item (or the items of a list) named at the cursor, with their operands in the search
// purpose; empty with the cursor unchanged when no item word stands there.
std::vector<TraceItem> TRACE_ReadItemAtCursor(std::uint32_t purpose);
// Whether a record satisfies the search items of a list (each item with its operand slot
// behind it): every item of one of the groups that OR separates. The items that test what the
// source knows of a record beyond its fields (IGNORE) need its source and number.
bool TRACE_ItemsMatch(const std::vector<TraceItem>& items, const TraceRecord& r, const TraceSource* source = nullptr,
                      std::int32_t number = TRACE_NOT_GIVEN);
// The source and number of the record TRACE_ItemsMatch tests (null source outside it).
const ItemRow& TRACE_MatchedRow();
// The words and groups of the line names as Word and Group entries (after a NAME change): the
// simulator's set, and the active one.
void TRACE_RefreshNameItems();
void TRACE_RefreshSetNames();
// The simulator's tables built anew once built (an instrument whose lines they offer came or went).
void TRACE_RebuildSimItemTables();
// The active set's item of a word and the items of a group, by their names ("w.ADDR"); null
// when there is none.
const TraceItem* TRACE_WordItem(const std::string& name);
const std::vector<const TraceItem*>* TRACE_GroupItems(const std::string& name);
// The item's label in its keyword form: "d.7".
std::string TRACE_ItemKeywordLabel(const TraceItem& item);
// The number of item entries the root table holds, with every entry below it: a table build is
// the same each time.
std::vector<std::string> TRACE_ItemTableDump();
