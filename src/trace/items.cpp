/*
 * Turns the tree of item definitions into keyword tables, reads item words and % formats from the
 * command line against them, and fills lists with copies of the chosen items. The active set's
 * hooks supply the tree and the names; its tables are built on first use and later replaced whole.
 * A parse runs in a fixed order: the caller points the shared arguments at a list and a purpose,
 * the source kind is put into the mode, formats are cleared, unavailable entries are locked, and
 * then the words are looked up and appended. A copy carries its own width, printer and label, and
 * remembers its definition by identity. In a search list an operand slot follows its item, and the
 * matcher reads the two as a pair.
 */
#include "trace/items.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "trace/item_fields.h"
#include "trace/item_ops.h"
#include "trace/names.h"
#include "trace/source.h"

namespace {

constexpr std::size_t kFreeSlots = 4;     // an append must leave these before the limit
// Bounds one collection over the whole tree; the walk stops quietly at this count, so definitions
// further back in the tree would drop out of the default and view sets.
constexpr std::size_t kMaxCollected = 1200;
constexpr std::uint32_t kLenMin = 4, kLenMax = 120;
constexpr int kLabelPad = 12;             // labels are blank-filled up to this width
// Sizes the per-kind arrays of Build, which Kind() indexes directly, so source kinds have to stay
// within 0 to 6.
constexpr int kSourceKinds = 7;

}  // namespace

namespace trace_items {

// One build: the keyword tables with their texts, the item lists and the default sets. A new
// build replaces the old one whole, so that entries never point into a half-built table.
struct Build {
    // A deque, because entries keep c_str() pointers into these strings and push_back leaves the
    // existing elements where they are. In a vector, growth would move short strings together with
    // their characters.
    std::deque<std::string> texts;
    // Group and include entries hold the address of a table's first entry, so a finished table
    // must not grow any more; adding further tables does not move it.
    std::deque<std::vector<CommandEntry>> tables;
    // An entry's value is the address of one of these vectors, which again needs a container that
    // does not move its elements.
    std::deque<std::vector<const TraceItem*>> lists;
    // DEFault and ALL: per source kind the listing and the value list.
    std::vector<const TraceItem*> defaults[2][kSourceKinds][2];
    // What View and Get show without items: per source kind all that it can show.
    std::vector<const TraceItem*> viewItems[kSourceKinds];
    // The top table inside `tables`, not owned separately. It is finished last, since the tables
    // of groups are built while their parent is still being filled.
    CommandEntry* root = nullptr;
};

// The name items: one per defined word, the groups as lists of items.
struct NameItems {
    // Word entries, group lists and the items' own identity all hold addresses of these elements,
    // hence the deque.
    std::deque<TraceItem> words;
    std::deque<std::string> texts;
    std::deque<std::vector<const TraceItem*>> groups;
    std::vector<CommandEntry> wordTable, groupTable;
};

}  // namespace trace_items

// An item set: its hooks and its current build.
struct TraceItemSet {
    TraceItemSetHooks hooks;
    // Null until the set is first used; the functions that need tables build them then.
    std::unique_ptr<trace_items::Build> build;
    // Kept outside the build so that a changed name renews only these tables and the links to
    // them, not the whole keyword tree.
    trace_items::NameItems names;
};

namespace {

using trace_items::Build;
using trace_items::NameItems;

bool SimUnavailable(const TraceItem& d, std::uint32_t mode);
void SimPrepare(TraceItem* root);
bool SimAlias(const TraceItem& d, std::string* name);
bool SimLineName(const TraceItem& d, std::string* label, bool* inverted);
const NameSet* SimNames();
TraceItem SimWord(const NameWord& w);
const TraceItem* SimLine(int ref);

// A static inside the function, so the set exists as soon as anything asks for it, whatever the
// order in which other static objects are initialised.
TraceItemSet& SimSet() {
    static TraceItemSet set{TraceItemSetHooks{.root = TRACE_ItemRoot, .prepare = SimPrepare, .unavailable = SimUnavailable,
                                              .alias = SimAlias, .lineName = SimLineName, .names = SimNames,
                                              .makeWord = SimWord, .lineItem = SimLine, .defaults = nullptr,
                                              .wordAt = TIR_WORD, .groupAt = TIR_GROUP, .argumentsAnywhere = false},
                            nullptr, {}};
    return set;
}
// Null stands for the simulator's set. TraceItemSetScope changes it and puts the former value
// back.
TraceItemSet* g_active = nullptr;
TraceItemSet& Act() { return g_active ? *g_active : SimSet(); }
TraceItem* Root() { return Act().hooks.root(); }

// The state shared by parsing and appending: purpose and source kind, formats, ranges and the list
// being filled. The list is not owned, so whoever lends a local one has to put the former
// arguments back before it ends.
TraceDisplayArgs g_args;
TraceItemList g_scratch;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives the first blank-delimited word of a label: " DEFault " becomes "DEFault", and a label of
// blanks becomes "". The length is bounded because a label that fills its field need not have a
// terminator.
std::string Trimmed(const char* label) {
    std::string s(label, strnlen(label, TI_LABEL_SIZE));
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const std::size_t b = s.find(' ', a);
    return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Stores the text and returns a pointer that lives as long as the deque. An empty text gives null,
// which Find takes as no keyword.
const char* Keep(std::deque<std::string>& texts, std::string s) {
    if (s.empty()) return nullptr;
    texts.push_back(std::move(s));
    return texts.back().c_str();
}

// Keyword and alias from a label: the upper-case letters, digits and signs of its last dotted
// component, and that component upper-cased (dropped when it equals the keyword).
void Names(std::deque<std::string>& texts, const std::string& label, const char** keyword, const char** alias) {
    // For example "ti.Back" is cut to "Back", giving keyword "B" and alias "BACK". "d.7" gives
    // keyword "7" and no alias, since both forms are equal. A component in lower case only has no
    // keyword and is reached by its alias alone.
    const std::size_t dot = label.rfind('.');
    const std::string last = dot == std::string::npos ? label : label.substr(dot + 1);
    std::string k;
    for (char c : last)
        if (!std::islower(static_cast<unsigned char>(c))) k += c;
    const std::string a = Upper(last);
    *keyword = Keep(texts, k);
    *alias = a == k ? nullptr : Keep(texts, a);
}

// True for single items, lists and default sets alike; the entry's handler tells which of them it
// is.
bool IsItem(const CommandEntry& e) { return CBF_Kind(&e) == CMD_SUBCOMMAND; }

// These three serve as tags: the code compares an entry's handler with them to learn whether its
// value is an item, a list or the flag of a default set. They must stay distinct functions
// although their bodies are equal.
int ItemKeyword(CommandValue) { return 1; }
int ListKeyword(CommandValue) { return 1; }
int DefaultSetKeyword(CommandValue) { return 1; }

// Valid only for entries whose handler is ItemKeyword; under another handler the same field holds
// something else. EntryList likewise needs ListKeyword.
const TraceItem* EntryItem(const CommandEntry& e) { return reinterpret_cast<const TraceItem*>(e.value); }
const std::vector<const TraceItem*>* EntryList(const CommandEntry& e) {
    return reinterpret_cast<const std::vector<const TraceItem*>*>(e.value);
}

std::uint32_t Kind() { return (g_args.mode >> TIP_KIND_SHIFT) & 7; }
std::uint32_t Purpose() { return g_args.mode & TIP_PURPOSE_MASK; }

bool Items(const TraceItem* table, bool (*fn)(const TraceItem&, void*), void* arg);

// Every item of the tree below a table, depth first.
bool Items(const TraceItem* table, bool (*fn)(const TraceItem&, void*), void* arg) {
    // A zero flags word ends a table and a null table counts as empty. When the callback returns
    // false, that result passes up through all levels and ends the whole walk, not just the
    // current table.
    for (const TraceItem* d = table; d && d->flags; ++d) {
        if (d->flags == TIK_GROUP || d->flags == TIK_INCLUDE) {
            if (!Items(d->sub, fn, arg)) return false;
        } else if (!TRACE_IsSpecialItem(*d) && !(d->flags & TI_NEVER)) {
            // Special entries and those marked TI_NEVER do not reach the callback, so collected
            // lists hold real items only.
            if (!fn(*d, arg)) return false;
        }
    }
    return true;
}

struct Collect {
    std::uint32_t mask, sub;
    std::vector<const TraceItem*> out;
};

// The items whose flags meet the mask; with a sub-mask those that also meet it or are time
// items, without one those that are no integrator or SOC lines (nor port lines unless the mask
// asks for value sets).
std::vector<const TraceItem*> CollectItems(std::uint32_t mask, std::uint32_t sub) {
    Collect c{mask, sub, {}};
    Items(Root(), [](const TraceItem& d, void* arg) {
        auto& k = *static_cast<Collect*>(arg);
        // The mask comes first and the sub-mask narrows its result. With the sub-mask
        // TI_PORT_LINE, an item that meets the mask is taken if it is a port line or a time; an
        // address item that meets the mask is left out.
        if (!(d.flags & k.mask)) return true;
        const bool take = k.sub ? (d.flags & (k.sub | TI_TIME)) != 0
                                : !(d.flags & (TI_INTEGRATOR_LINE | TI_SOC_LINE)) &&
                                      (!(d.flags & TI_PORT_LINE) || (k.mask & 0x320));
        if (take) k.out.push_back(&d);
        return k.out.size() < kMaxCollected;
    }, &c);
    return c.out;
}

void BuildDefaultSets(Build& b, int set, std::uint32_t base) {
    // The flag of the value list is the bit just above that of the listing: a base of 0x10 would
    // make it 0x20. TI_LIST_DEFAULT and TI_LIST_ALL therefore each need their neighbouring bit
    // kept for this.
    const std::uint32_t first = base, second = 2 * base;
    auto& defaults = b.defaults[set];
    for (int kind = 0; kind < kSourceKinds; ++kind) {
        switch (kind) {
            case TRACE_KIND_PORT:
                defaults[kind][0] = CollectItems(first, TI_PORT_LINE);
                defaults[kind][1] = CollectItems(second, TI_PORT_LINE);
                break;
            case TRACE_KIND_INTEGRATOR:
                // The listing also takes the items shared by probe and integrator, while the value
                // list keeps to the lines and times. The probe's case below does the same.
                defaults[kind][0] = CollectItems(first, TI_INTEGRATOR_LINE | TI_PROBE_OR_INTEGRATOR);
                defaults[kind][1] = CollectItems(second, TI_INTEGRATOR_LINE);
                break;
            case TRACE_KIND_PROBE:
                defaults[kind][0] = CollectItems(first, TI_SOC_LINE | TI_PROBE_OR_INTEGRATOR);
                defaults[kind][1] = CollectItems(second, TI_SOC_LINE);
                break;
            default:
                defaults[kind][0] = CollectItems(first, 0);
                defaults[kind][1] = CollectItems(second, 0);
                break;
        }
    }
}

// Every item of a kind: the integrator's and the probe's their own lines and the times, the others
// all but those lines. A bit that several sub-lists hold is shown once.
void BuildViewItems(Build& b) {
    // With all bits set, an item passes the mask whatever its flags, and port lines are let in for
    // the kinds without a sub-mask, because the bits CollectItems asks for are then present.
    // Duplicates are dropped by label, the first one staying; items without a label are all kept.
    constexpr std::uint32_t kAny = ~0u;
    for (int kind = 0; kind < kSourceKinds; ++kind) {
        std::set<std::string> seen;
        for (const TraceItem* d : CollectItems(kAny, kind == TRACE_KIND_INTEGRATOR ? TI_INTEGRATOR_LINE
                                                   : kind == TRACE_KIND_PROBE     ? TI_SOC_LINE
                                                                                  : 0))
            if (!d->label[0] || seen.insert(d->label).second) b.viewItems[kind].push_back(d);
    }
}

// Declared ahead because Entry and BuildKeywordTable call each other for groups and includes.
CommandEntry* BuildKeywordTable(Build& b, const TraceItem* defs);

// Makes the keyword entry of one definition. The definition must be the element in its table, not
// a copy: a plain item's address becomes the entry's value, and a sub-list reads the definitions
// that follow it.
CommandEntry Entry(Build& b, const TraceItem& d) {
    CommandEntry e{};
    e.label = d.label;
    // The flags of a special entry are a code to switch on, those of a plain item a set of bits.
    // Plain items are mapped to 0 so that they land in the default case whatever their bits.
    switch (TRACE_IsSpecialItem(d) ? d.flags : 0) {
        case TIK_HEADER: e.flags = CMD_HEADER, e.help = "_cbf_entryok"; break;
        case TIK_FORMATS: e.flags = CMD_KEYWORD, e.keyword = "%", e.label = " formats "; break;
        case TIK_OPTIONS: e.flags = CMD_KEYWORD, e.keyword = "/", e.label = " options ", e.help = "_cbf_options"; break;
        case TIK_UNNAMED: case TIK_RANGE: case TIK_RECORD: case TIK_SCALE: e.flags = CMD_REMEMBER; break;
        case TIK_GROUP: case TIK_INCLUDE:
            e.flags = d.flags == TIK_GROUP ? CMD_GROUP : CMD_INCLUDE;
            e.value = CBF_TableValue(BuildKeywordTable(b, d.sub));
            break;
        case TIK_SUBLIST: {
            std::vector<const TraceItem*> items;
            if (d.bytes) {
                // The byte count here is the number of following definitions that form the list: 3
                // takes the next three, or fewer if the table ends first. Those definitions still
                // get entries of their own, as the caller goes on through them.
                for (const TraceItem* i = &d + 1; i < &d + 1 + d.bytes && i->flags; ++i) items.push_back(i);
            } else {
                // Without a count the width field serves as a flag mask, and the list is gathered
                // from the whole tree.
                items = CollectItems(static_cast<std::uint32_t>(d.width), 0);
            }
            // The caller leaves out an entry with zero flags. Storing it would end the keyword
            // table at this point and cut off whatever follows.
            if (items.empty()) return CommandEntry{};   // an empty list is no keyword
            b.lists.push_back(std::move(items));
            e.flags = CMD_SUBCOMMAND, e.value = reinterpret_cast<CommandValue>(&b.lists.back()), e.handler = ListKeyword;
            break;
        }
        case TIK_DEFAULT_SET:
            // The width field holds the list flag, which RunItemWord compares with TI_LIST_ALL to
            // choose the set.
            e.flags = CMD_SUBCOMMAND, e.value = d.width, e.handler = DefaultSetKeyword;
            break;
        default:
            e.flags = CMD_SUBCOMMAND, e.value = reinterpret_cast<CommandValue>(&d), e.handler = ItemKeyword;
            break;
    }
    if (e.flags == CMD_SUBCOMMAND || e.flags == CMD_GROUP) Names(b.texts, Trimmed(d.label), &e.keyword, &e.alias);
    return e;
}

CommandEntry* BuildKeywordTable(Build& b, const TraceItem* defs) {
    std::vector<CommandEntry> table;
    for (const TraceItem* d = defs; d && d->flags; ++d) {
        TraceItem& def = const_cast<TraceItem&>(*d);
        // The build writes into the definitions, so they must lie in writable storage. Identity is
        // how a copy in a list finds its way back, for removal and for SETUP.ALIST. It is set
        // before the skip below, so entries without a keyword have it too.
        def.identity = d;
        // Derived afresh at each build: a third parameter of 0 gives state 1, any other value
        // gives 0.
        def.state[0] = d->parameter[2] == 0 ? 1 : 0;
        def.state[1] = def.state[2] = 0;
        if ((d->flags & TI_NEVER) && !TRACE_IsSpecialItem(*d)) continue;
        const CommandEntry e = Entry(b, *d);
        if (e.flags) table.push_back(e);
    }
    // Loops over keyword tables stop at zero flags, so this closing entry is needed even when
    // there are no definitions.
    table.push_back(CommandEntry{});
    b.tables.push_back(std::move(table));
    return b.tables.back().data();
}

// The name tables: a word entry per defined word, a group entry per group.
void BuildNameTables() {
    // Words come before groups, because a group's members are resolved to the word items made
    // here. Everything is gathered in a local object and put into the set at the end.
    const TraceItemSetHooks& h = Act().hooks;
    NameItems n;
    n.wordTable.push_back(CommandEntry{CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"});
    n.groupTable.push_back(n.wordTable.front());
    const NameSet* names = h.names();
    std::vector<std::pair<const NameWord*, const TraceItem*>> byWord;
    for (const NameWord& w : names->words) {
        n.words.push_back(h.makeWord(w));
        TraceItem& item = n.words.back();
        // A word item is its own definition, unlike the items of the tree, whose identity
        // BuildKeywordTable sets.
        item.identity = &item;
        byWord.emplace_back(&w, &item);
        CommandEntry e{CMD_SUBCOMMAND, nullptr, nullptr, item.label, reinterpret_cast<CommandValue>(&item), ItemKeyword, nullptr};
        Names(n.texts, w.name, &e.keyword, &e.alias);
        n.wordTable.push_back(e);
    }
    for (const NameGroup& g : names->groups) {
        std::vector<const TraceItem*> items;
        for (const NameMember& m : g.members) {
            // A member without a word is a single line, given by its reference. If the set has no
            // item for that line, the member is left out of the group.
            if (m.word.empty()) {
                if (const TraceItem* line = h.lineItem(m.line)) items.push_back(line);
                continue;
            }
            // There is no early exit, so each word with the member's name is added; a name that no
            // longer exists adds nothing.
            for (const auto& [w, item] : byWord)
                if (w->name == m.word) items.push_back(item);
        }
        n.groups.push_back(std::move(items));
        CommandEntry e{CMD_SUBCOMMAND, nullptr, nullptr, nullptr, reinterpret_cast<CommandValue>(&n.groups.back()), ListKeyword,
                       nullptr};
        e.label = Keep(n.texts, g.name);
        Names(n.texts, g.name, &e.keyword, &e.alias);
        n.groupTable.push_back(e);
    }
    n.wordTable.push_back(CommandEntry{});
    n.groupTable.push_back(CommandEntry{});
    // Moving hands over the containers' storage, so the addresses taken above stay good; a copy
    // would leave them pointing into the local object. The old words and tables end here, so the
    // root entries that point at them must be linked anew at once, which the callers do with
    // LinkNameTables.
    Act().names = std::move(n);
}

// A line named by NAME answers to its name as well.
void NameLines(Build& b, CommandEntry* table) {
    for (CommandEntry* e = table; e->flags; ++e) {
        if (CBF_Kind(e) == CMD_GROUP) {
            // Compares addresses, not texts: an entry's label points into its own definition, so
            // this picks out exactly the word and group entries. Their tables already carry the
            // names as keywords.
            if (e->label != Root()[Act().hooks.wordAt].label && e->label != Root()[Act().hooks.groupAt].label)
                NameLines(b, const_cast<CommandEntry*>(CBF_ValueTable(e->value)));
            continue;
        }
        if (!IsItem(*e) || e->handler != ItemKeyword) continue;
        std::string name;
        if (!Act().hooks.alias(*EntryItem(*e), &name)) continue;
        // The line's keyword stays and only the alias changes. An empty name takes the alias away.
        // The text goes to the build's store, where older aliases stay until the next build.
        e->alias = name.empty() ? nullptr : Keep(b.texts, Upper(name));
    }
}

void LinkNameTables(Build& b) {
    // The build gave the word and group entries the tables of their definitions; here they are
    // pointed at the name tables. wordAt and groupAt must be the positions of those two
    // definitions in the root table.
    for (CommandEntry* e = b.root; e->flags; ++e) {
        if (e->label == Root()[Act().hooks.wordAt].label) e->value = CBF_TableValue(Act().names.wordTable.data());
        if (e->label == Root()[Act().hooks.groupAt].label) e->value = CBF_TableValue(Act().names.groupTable.data());
    }
    NameLines(b, b.root);
}

// ---- availability and locks -----------------------------------------------------------------

bool HasOperations(const TraceItem& d, std::uint32_t purpose) {
    // A search needs both reading the operand and testing it. A purpose other than these four is
    // served by no operation, so the item counts as unavailable.
    switch (purpose) {
        case TIP_LIST: return d.print != nullptr;
        case TIP_VALUE: return d.value != nullptr;
        case TIP_SEARCH: return d.parse != nullptr && d.match != nullptr;
        case TIP_COMPARE: return d.compare != nullptr;
        default: return false;
    }
}

// Whether the source kind records what the item shows. The simulator's Analyzer has time stamps
// and port lines, but no flag inputs, integrator or probe.
bool SimRecorded(const TraceItem& d, std::uint32_t kind) {
    const std::uint32_t f = d.flags;
    const bool present = TRACE_AnalyzerPresent();
    switch (kind) {
        case TRACE_KIND_ANALYZER:
            // Time and port items depend on the Analyzer being there; without it a plain bus item
            // stays available while a time stamp does not.
            return !(f & (TI_INTEGRATOR_LINE | TI_SOC_LINE | TI_FLAG_LINE)) && (!(f & TI_TIME) || present) &&
                   (!(f & TI_PORT_LINE) || present);
        case TRACE_KIND_PORT: return (f & (TI_PORT_LINE | TI_TIME)) != 0;
        case TRACE_KIND_DORORUR: return (f & (TI_DORORUR | TI_TIME)) != 0;
        case TRACE_KIND_LOGGER: return (f & (TI_LOGGER | TI_TIME)) != 0;
        case TRACE_KIND_ONCHIP: return !(f & (TI_TIME | TI_PORT_LINE | TI_FLAG_LINE | TI_INTEGRATOR_LINE | TI_SOC_LINE));
        // The integrator's samples become bus cycles through the bus definitions.
        case TRACE_KIND_INTEGRATOR:
            return (f & (TI_TIME | TI_INTEGRATOR_LINE | TI_PROBE_OR_INTEGRATOR)) != 0 || TRACE_ShowsBusCycle(d);
        default: return (f & (TI_TIME | TI_SOC_LINE | TI_PROBE_OR_INTEGRATOR)) != 0;
    }
}

// Locks the unavailable entries of a table; whether anything in it stays available.
bool LockUnavailable(CommandEntry* table) {
    // Goes through the whole table without stopping at the first available entry, because each
    // entry needs its own lock renewed. It reads the purpose and kind from the shared mode, so
    // that has to be set first.
    bool any = false;
    for (CommandEntry* e = table; e->flags; ++e) {
        bool ok = false;
        if (CBF_Kind(e) == CMD_GROUP || CBF_Kind(e) == CMD_INCLUDE) {
            ok = LockUnavailable(const_cast<CommandEntry*>(CBF_ValueTable(e->value)));
        } else if (IsItem(*e) && e->handler == ItemKeyword) {
            ok = !TRACE_ItemUnavailable(*EntryItem(*e), g_args.mode);
        } else if (IsItem(*e) && e->handler == ListKeyword) {
            // One available member is enough to keep a list open; the others are passed over when
            // it is appended.
            for (const TraceItem* i : *EntryList(*e)) ok = ok || !TRACE_ItemUnavailable(*i, g_args.mode);
        } else {
            // Headers, formats and default sets are neither locked nor counted, so a group that
            // holds nothing else reports itself as unavailable.
            continue;
        }
        // The lock is cleared as well as set, since the tables are shared by all parses and the
        // last one may have been for another source kind.
        e->flags = ok ? e->flags & ~CMD_LOCKED : e->flags | CMD_LOCKED;
        any = any || ok;
    }
    return any;
}

// ---- keywords at the cursor -----------------------------------------------------------------

const CommandEntry* Find(const CommandEntry* table, const std::string& word) {
    // Expects the word in upper case, like the stored keywords. An include is searched in place,
    // as if its entries stood in this table. Locked entries are still found, so that the caller
    // can report them as locked and not as unknown.
    for (const CommandEntry* e = table; e && e->flags; ++e) {
        if (e->flags & (CMD_DISABLED | CMD_HIDDEN)) continue;
        if (CBF_Kind(e) == CMD_INCLUDE) {
            if (const CommandEntry* f = Find(CBF_ValueTable(e->value), word)) return f;
            continue;
        }
        if (!IsItem(*e) && CBF_Kind(e) != CMD_GROUP) continue;
        if ((e->keyword && word == e->keyword) || (e->alias && word == e->alias)) return e;
    }
    return nullptr;
}

// The first item of a group: what the group's name alone stands for.
const CommandEntry* GroupDefault(const CommandEntry* table) {
    for (const CommandEntry* e = table; e->flags; ++e)
        if (IsItem(*e) && e->handler == ItemKeyword && !(e->flags & (CMD_DISABLED | CMD_HIDDEN))) return e;
    return nullptr;
}

void AppendList(const std::vector<const TraceItem*>& items) {
    // Appending passes over items that are unavailable for the present mode, so a list may mix
    // items of several kinds.
    for (const TraceItem* i : items) TRACE_AppendItem(*i);
}

// A default set's list for the source kind; the value list only for the plain value purpose.
void AppendDefaultSet(int set) {
    // A set with its own defaults hook chooses the items itself; such a set has no default lists
    // in its build.
    if (Act().hooks.defaults) {
        std::vector<const TraceItem*> items;
        Act().hooks.defaults(set, &items);
        AppendList(items);
        return;
    }
    // The mode must consist of the kind and TIP_VALUE and nothing else; any further mode bit
    // selects the listing.
    const bool value = g_args.mode == ((Kind() << TIP_KIND_SHIFT) | TIP_VALUE);
    AppendList(Act().build->defaults[set][Kind()][value ? 1 : 0]);
}

// Takes the first copy of the item out of the list.
void RemoveItem(const TraceItem& d) {
    auto& s = g_args.items->slots;
    // Compared by identity, because the copy's label, width and printer may differ from the
    // definition's.
    const auto it = std::find_if(s.begin(), s.end(), [&](const TraceItem& i) { return i.identity == d.identity; });
    if (it == s.end()) return;
    // An operand belongs to the item before it and has to go with it; left behind, it would break
    // the pairing that the matcher relies on.
    const bool operand = it + 1 != s.end() && (it + 1)->flags == TIK_OPERAND;
    s.erase(it, it + (operand ? 2 : 1));
}

// An item word at the cursor ("Address", "d.7", "ti.Back", "w.LOW", "Address.OFF"): run, and
// the cursor behind it; false with the cursor unchanged when it names nothing.
bool RunItemWord() {
    const char* c = CBF_Cursor();
    const char* end = c;
    while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '/' && *end != ',') ++end;
    const std::string word = Upper(std::string(c, end));
    std::vector<std::string> parts;
    // Splits at the dots: "D.7.OFF" gives "D", "7" and "OFF". A dot at the end gives an empty last
    // part.
    for (std::size_t at = 0;;) {
        const std::size_t dot = word.find('.', at);
        parts.push_back(word.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    const CommandEntry* table = reinterpret_cast<const CommandEntry*>(TRACE_RootItemTable());
    const CommandEntry* e = nullptr;
    std::size_t k = 0;
    for (; k < parts.size(); ++k) {
        const CommandEntry* f = Find(table, parts[k]);
        if (!f) {
            // If the very first part is unknown, the text is no item word, and the caller may try
            // it as a record or a range. A later unknown part leaves the loop with k at it, so
            // that OFF can be recognised below.
            if (!e) return false;
            break;
        }
        if (f->flags & CMD_LOCKED) CBF_RaiseError("##cbf_lockcomm");
        e = f;
        if (CBF_Kind(e) != CMD_GROUP) {
            ++k;
            break;
        }
        table = CBF_ValueTable(e->value);
    }
    // k is the first part not used up. For "ADDRESS.OFF" it is 1 of 2 and the part is OFF, so the
    // item is to be removed. For a word used up whole, k + 1 is beyond the size and parts[k] is
    // not read. Any other rest is a syntax error.
    const bool off = k + 1 == parts.size() && parts[k] == "OFF";
    if (k < parts.size() && !off) CBF_RaiseError("##cbf_serror");
    if (CBF_Kind(e) == CMD_GROUP) {
        e = GroupDefault(CBF_ValueTable(e->value));
        if (!e) CBF_RaiseError("##cbf_serror");
        if (e->flags & CMD_LOCKED) CBF_RaiseError("##cbf_lockcomm");
    }
    // The cursor has to be behind the word before the append, because a search item's parse
    // operation runs inside it and finds its operand at the cursor.
    CBF_SetCursor(end);
    CBF_SkipBlanks();
    if (e->handler == ItemKeyword) {
        if (off && Purpose() != TIP_SEARCH) RemoveItem(*EntryItem(*e));
        else TRACE_AppendItem(*EntryItem(*e));
    } else if (e->handler == ListKeyword) {
        AppendList(*EntryList(*e));
    } else {
        AppendDefaultSet(static_cast<std::uint32_t>(e->value) == TI_LIST_ALL ? 1 : 0);
    }
    return true;
}

// Hex, Decimal, Binary and Ascii must stay together and in this order, since ReadFormat computes
// the number format from their distance to Hex.
enum FormatKeyword : int {
    kFmtDefault, kFmtLen, kFmtTiming, kFmtHighLow, kFmtHex, kFmtDecimal, kFmtBinary, kFmtAscii, kFmtSigned,
    kFmtUnsigned, kFmtTimeAuto, kFmtTimeFixed,
};
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kFormats[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", kFmtDefault, nullptr, nullptr},
    {K, "LEN", nullptr, "   LEN   ", kFmtLen, nullptr, nullptr},
    {K, "T", "TIMING", " Timing  ", kFmtTiming, nullptr, nullptr},
    {K, "HL", "HIGHLOW", " HighLow ", kFmtHighLow, nullptr, nullptr},
    {K, "H", "HEX", "   Hex   ", kFmtHex, nullptr, nullptr},
    {K, "D", "DECIMAL", " Decimal ", kFmtDecimal, nullptr, nullptr},
    {K, "BIN", "BINARY", " BINary  ", kFmtBinary, nullptr, nullptr},
    {K, "A", "ASCII", "  Ascii  ", kFmtAscii, nullptr, nullptr},
    {K, "S", "SIGNED", " Signed  ", kFmtSigned, nullptr, nullptr},
    {K, "U", "UNSIGNED", "Unsigned ", kFmtUnsigned, nullptr, nullptr},
    {K, "TA", "TIMEAUTO", "TimeAuto ", kFmtTimeAuto, nullptr, nullptr},
    {K, "TF", "TIMEFIXED", "TimeFixed", kFmtTimeFixed, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kWidthPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <width> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The line styles of single lines, and the hex number format.
constexpr std::uint32_t kLineTiming = 1, kLineHighLow = 2;
// Number formats count from 1 so that 0 can mean that none was given.
constexpr std::uint32_t kNumberHex = 1, kTimeFixed = 1;

// Zero in each field means that the item's own format, width or style applies.
void ClearFormats() { g_args.numberFormat = g_args.timeFormat = g_args.lenWidth = g_args.lineStyle = 0; }

// '%' and a format keyword, or '%' alone, which goes back to the items' own formats.
void ReadFormat() {
    const char* c = CBF_Cursor() + 1;
    CBF_SetCursor(c);
    if (!*c || *c == ' ' || *c == '\t') {
        ClearFormats();
        CBF_SkipBlanks();
        return;
    }
    if (!CBF_TryKeyword(kFormats)) CBF_RaiseError("##cbf_serror");
    std::uint32_t& n = g_args.numberFormat;
    switch (static_cast<int>(CBF_LastKeyword()->value)) {
        case kFmtDefault: ClearFormats(); break;
        case kFmtLen: {
            // A missing number counts as 0 and so raises the too-small error; widths of 4 to 120
            // are accepted.
            const std::int64_t w = static_cast<std::int64_t>(CBF_ReadNumberArg(kWidthPrompt) ? CBF_Result().value.i : 0);
            if (w < static_cast<std::int64_t>(kLenMin)) CBF_RaiseError("##cbf_valtoosmall");
            if (w > static_cast<std::int64_t>(kLenMax)) CBF_RaiseError("##cbf_valtoolarge");
            g_args.lenWidth = static_cast<std::uint32_t>(w);
            break;
        }
        case kFmtTiming: g_args.lineStyle = kLineTiming; break;
        case kFmtHighLow: g_args.lineStyle = kLineHighLow; break;
        case kFmtHex: case kFmtDecimal: case kFmtBinary: case kFmtAscii:
            // Replaces the base and keeps the sign. Decimal is 5 in the enumeration and Hex 4, so
            // Decimal gives 5 - 4 + 1 = 2; TRACE_AppendItem takes the 1 off again to get the code
            // that the printers use.
            n = (n & TIF_SIGNED) | static_cast<std::uint32_t>(CBF_LastKeyword()->value - kFmtHex + kNumberHex);
            break;
        case kFmtSigned: n |= TIF_SIGNED; break;
        case kFmtUnsigned: n &= ~static_cast<std::uint32_t>(TIF_SIGNED); break;
        case kFmtTimeAuto: g_args.timeFormat = 0; break;
        default: g_args.timeFormat = kTimeFixed; break;
    }
}

// The high/low and timing printers of single lines, over the item's value: 0 low, 1 high, 2 not
// recorded, 3 toggled within the sample.
int LineLevel(const TraceItem& item, const TraceRecord& r) { return static_cast<int>(item.value(item, r)); }
std::string PrintHighLow(const TraceItem& item, const ItemRow& row) {
    switch (LineLevel(item, *row.record)) {
        case 0: return "LOW ";
        case 1: return "HIGH";
        case 3: return "HILO";
        default: return "";
    }
}
std::string PrintTiming(const TraceItem& item, const ItemRow& row) {
    const int now = LineLevel(item, *row.record);
    // The first row has no predecessor and is drawn as a steady level. A rise from 0 to 1 gives
    // "_/", a fall "\_"; a level above 1 on either side gives an empty text, which also keeps the
    // table index in range.
    const int before = row.previous ? LineLevel(item, *row.previous) : now;
    if (now > 1 || before > 1) return "";
    static const char* const kEdges[2][2] = {{"__", "_/"}, {"\\_", "--"}};
    return before == now ? kEdges[now][now] : kEdges[before][now];
}

// Time items are recognised by their width alone, so a numeric item of another sort must not use
// either of these two widths.
bool TimeColumn(const TraceItem& i) { return i.width == TI_TIME_WIDTH || i.width == TI_TIME_FIXED_WIDTH; }

// ---- the simulator's set ----------------------------------------------------------------------

// The simulator's bus records carry no status lane: no bus master and no memory area.
bool SimLacks(const TraceItem& d) { return d.print == TRACE_PrintMaster || d.print == TRACE_PrintArea; }

bool SimUnavailable(const TraceItem& d, std::uint32_t mode) {
    // While a NAME definition is read, only lines that can be named are offered, and the source
    // kind plays no part.
    if (mode & TIP_NAME_DEFINITION)
        return !((d.flags & TI_PORT_LINE) && TRACE_AnalyzerPresent()) &&
               !((d.flags & TI_INTEGRATOR_LINE) && NAME_InstrumentsPresent().integrator) &&
               !((d.flags & TI_SOC_LINE) && NAME_InstrumentsPresent().socLines);
    if (SimLacks(d)) return true;
    return !SimRecorded(d, (mode >> TIP_KIND_SHIFT) & 7);
}

// The simulator's trace records no trigger or flag inputs and no extension lines; the trims end
// those tables and stay for the whole run, so that every build is the same. The SOC lines are
// offered while the probe's SOC line set is there.
void SimPrepare(TraceItem* root) {
    for (int at : {TIR_TRIGGER, TIR_FLAGS, TIR_EXT}) const_cast<TraceItem*>(root[at].sub)->flags = 0;
    root[TIR_PORT].sub = TRACE_SimPortItems();
    // An empty table that ends at once. It is static because the root definition keeps pointing at
    // it after this call.
    static const TraceItem kNoLines[1] = {};
    root[TIR_SOC].sub = NAME_InstrumentsPresent().socLines ? TRACE_SocItems() : kNoLines;
    TRACE_SelectBusTables();
}

bool SimPortLine(const TraceItem& d) { return (d.flags & TI_PORT_LINE) && d.line >= 0 && d.line < NAME_PORT_LINES; }

// The integrator's lines have their names in the set's class "i", the SOC lines in class "s":
// the reference of a line item.
int InstrumentLineRef(const TraceItem& d) {
    // A reference is the class's position times the stride plus the index within the class: index
    // 5 in the class at position 2 gives 2 * NAME_CLASS_STRIDE + 5. Other lines, and a class the
    // set does not have, give -1.
    const NameSet& set = NAME_SimSet();
    const char letter = (d.flags & TI_INTEGRATOR_LINE) ? 'i' : (d.flags & TI_SOC_LINE) ? 's' : 0;
    const int index = letter == 'i' ? TRACE_IntegratorNameIndex(d.line) : letter == 's' ? TRACE_SocNameIndex(d.line) : -1;
    for (std::size_t c = 0; c < set.classes.size() && index >= 0; ++c)
        if (set.classes[c].spec.letter == letter) return static_cast<int>(c) * NAME_CLASS_STRIDE + index;
    return -1;
}

bool SimAlias(const TraceItem& d, std::string* name) {
    if (const int ref = InstrumentLineRef(d); ref >= 0) {
        const NameLine* line = NAME_LineOf(NAME_SimSet(), ref);
        if (!line || line->name.empty()) return false;
        *name = line->name;
        return true;
    }
    // Multi-line port items get no alias. For a single line the name may be empty, which NameLines
    // takes as removing the alias.
    if (!SimPortLine(d) || !(d.flags & TI_SINGLE_LINE)) return false;
    *name = NAME_Line(d.line).name;
    return true;
}

bool SimLineName(const TraceItem& d, std::string* label, bool* inverted) {
    if (const int ref = InstrumentLineRef(d); ref >= 0) {
        const NameLine* line = NAME_LineOf(NAME_SimSet(), ref);
        if (!line) return false;
        *label = NAME_RefName(NAME_SimSet(), ref);
        *inverted = line->inverted;
        return true;
    }
    // On false the caller's label stays as it was, so the item keeps the header made from its
    // keyword.
    if (!SimPortLine(d)) return false;
    *label = NAME_LineName(d.line);
    *inverted = NAME_Line(d.line).inverted;
    return true;
}

const NameSet* SimNames() { return &NAME_SimSet(); }

// The line list is copied into shared storage, so the item does not depend on the name set's word
// staying in place.
TraceItem SimWord(const NameWord& w) { return TRACE_MakeWordItem(w.name, std::make_shared<const std::vector<int>>(w.lines)); }

// The port table is in the order of the line numbers, so the reference is also the index.
const TraceItem* SimLine(int ref) { return ref >= 0 && ref < NAME_PORT_LINES ? &TRACE_SimPortItems()[ref] : nullptr; }

}  // namespace

TraceDisplayArgs& TRACE_DisplayArgs() { return g_args; }

void TRACE_BuildItemTables() {
    TraceItem* root = Root();
    // The hook changes the definition tree itself and must run before the keyword tables are made
    // from it.
    if (Act().hooks.prepare) Act().hooks.prepare(root);
    auto b = std::make_unique<Build>();
    b->root = BuildKeywordTable(*b, root);
    if (!Act().hooks.defaults) {
        BuildDefaultSets(*b, 0, TI_LIST_DEFAULT);
        BuildDefaultSets(*b, 1, TI_LIST_ALL);
        BuildViewItems(*b);
    }
    // The new build goes in only when complete. Pointers into the old tables end here, so a caller
    // must fetch the root table again after a rebuild. The name tables follow, because linking
    // them writes into the build that is now in place.
    Act().build = std::move(b);
    BuildNameTables();
    LinkNameTables(*Act().build);
}

const CommandEntry* TRACE_RootItemTable() {
    if (!Act().build) TRACE_BuildItemTables();
    return Act().build->root;
}

void TRACE_RefreshSetNames() {
    // Nothing to renew yet: the first build makes the name tables itself.
    if (!Act().build) return;
    BuildNameTables();
    LinkNameTables(*Act().build);
}

void TRACE_RebuildSimItemTables() {
    TraceItemSetScope sim(&SimSet());
    // A set not yet built needs nothing, since its first use will see the present state.
    if (Act().build) TRACE_BuildItemTables();
}

void TRACE_RefreshNameItems() {
    TraceItemSetScope sim(&SimSet());
    TRACE_RefreshSetNames();
}

// The item lives until the name tables are next made anew, so the pointer is not for keeping. The
// name must match in letter case.
const TraceItem* TRACE_WordItem(const std::string& name) {
    if (!Act().build) TRACE_BuildItemTables();
    for (const TraceItem& w : Act().names.words)
        if (Trimmed(w.label) == name) return &w;
    return nullptr;
}

const std::vector<const TraceItem*>* TRACE_GroupItems(const std::string& name) {
    if (!Act().build) TRACE_BuildItemTables();
    for (const CommandEntry& e : Act().names.groupTable)
        if (e.flags && e.label && name == e.label) return EntryList(e);
    return nullptr;
}

TraceItemSet* TRACE_NewItemSet(const TraceItemSetHooks& hooks) {
    // The deque keeps each set at its address for the rest of the run; the caller does not own or
    // free it.
    static std::deque<TraceItemSet> sets;
    sets.push_back(TraceItemSet{hooks, nullptr, {}});
    return &sets.back();
}

// Remembers the set that was active before, so scopes can be nested as long as they end in reverse
// order.
TraceItemSetScope::TraceItemSetScope(TraceItemSet* set) : before(g_active) { g_active = set; }
TraceItemSetScope::~TraceItemSetScope() { g_active = before; }

bool TRACE_ItemUnavailable(const TraceItem& d, std::uint32_t mode) {
    // Such entries carry no operations of their own and would fail the next test, so they are let
    // through first.
    if (d.flags == TIK_ALWAYS) return false;
    if (!HasOperations(d, mode & TIP_PURPOSE_MASK)) return true;
    return Act().hooks.unavailable(d, mode);
}

std::string TRACE_ItemKeywordLabel(const TraceItem& item) {
    std::string s = Trimmed(item.label);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Appends a copy shaped by the current purpose and formats. The definition must not be an element
// of the list being filled: it is read again after the push, which may move the slots.
void TRACE_AppendItem(const TraceItem& d) {
    auto& s = g_args.items->slots;
    // With a limit of 100 the last append accepted starts at 94 slots, and it ends at 95, or at 96
    // with an operand. The test comes before availability, so a full list raises the error even
    // for an item that would be passed over.
    if (s.size() + 1 >= g_args.items->limit - kFreeSlots) CBF_RaiseError("##cbf_nomorearg");
    if (TRACE_ItemUnavailable(d, g_args.mode)) return;
    TraceItem i = d;
    // The column header: the keyword form, cut from the left to the width unless whole labels.
    std::string label = TRACE_ItemKeywordLabel(d);
    if (bool inverted = false; Act().hooks.lineName && Act().hooks.lineName(d, &label, &inverted)) i.state[1] = inverted ? 1 : 0;
    if ((d.flags & TI_NUMERIC) && !TimeColumn(d) && g_args.numberFormat) {
        // Goes back from the counted format to the code: Decimal, 2 here, becomes 1, with the sign
        // bit kept. The width has to follow, as the same value needs a different number of
        // characters in each format.
        const std::uint8_t f = static_cast<std::uint8_t>(((g_args.numberFormat & 0xF) - 1) | (g_args.numberFormat & TIF_SIGNED));
        i.parameter[1] = f;
        i.width = TRACE_FormatWidth(f, d.bytes);
    } else if ((d.flags & TI_NUMERIC) && TimeColumn(d)) {
        i.width = g_args.timeFormat ? TI_TIME_FIXED_WIDTH : TI_TIME_WIDTH;
    }
    // The Logger and the DORORur record whole longs: their data word is as wide as a long.
    const bool wholeAccesses = Kind() == TRACE_KIND_LOGGER || Kind() == TRACE_KIND_DORORUR;
    if (wholeAccesses && (d.flags & TI_NUMERIC) && (d.flags & TI_CPU_BUS) && d.bytes == 2)
        i.width = TRACE_FormatWidth(i.parameter[1], 4);
    if (Purpose() == TIP_LIST) {
        if (g_args.lenWidth && (d.flags & TI_LEN)) i.width = static_cast<std::int32_t>(g_args.lenWidth);
        if (d.flags & TI_SINGLE_LINE) {
            switch (g_args.lineStyle) {
                case kLineTiming: i.print = PrintTiming, i.width = 2; break;
                case kLineHighLow: i.print = PrintHighLow, i.width = 4; break;
                // Without a line style the column is as wide as the label, so a line's name shows
                // in full.
                default: i.width = static_cast<std::int32_t>(label.size()); break;
            }
        }
        // For example "address" in a width of 4 leaves "ress": the end is kept because it tells
        // lines with a common beginning apart. With whole labels the column is widened instead.
        if (g_args.mode & TIP_WHOLE_LABELS) i.width = std::max(i.width, static_cast<std::int32_t>(label.size()));
        else if (label.size() > static_cast<std::size_t>(std::max(0, i.width)))
            label.erase(0, label.size() - static_cast<std::size_t>(std::max(0, i.width)));
        if (i.width <= kLabelPad) label.resize(std::max(label.size(), static_cast<std::size_t>(std::max(0, i.width))), ' ');
    }
    std::memset(i.label, 0, sizeof i.label);
    // The field was cleared above and its last byte is not written, so the label stays terminated
    // however long the name is.
    std::memcpy(i.label, label.data(), std::min(label.size(), sizeof i.label - 1));
    s.push_back(i);
    // The operand goes directly behind its item; RemoveItem and TRACE_ItemsMatch look for it
    // there. Entries such as OR get none.
    if (Purpose() == TIP_SEARCH && d.flags != TIK_ALWAYS) {
        TraceItem operand{};
        operand.flags = TIK_OPERAND;
        if (d.parse) d.parse(d, &operand.pattern);
        s.push_back(operand);
    }
}

namespace {
// What SETUP.ALIST wrote over, for the tests' reset.
struct Overwritten {
    TraceItem* definition;
    std::int32_t width;
    ItemPrint print;
    std::uint8_t format;
};
std::vector<Overwritten> g_overwritten;
}  // namespace

int TRACE_SetupAlist(CommandValue) {
    TraceItemList items;
    TraceDisplayArgs& args = g_args;
    args.items = &items;
    args.mode = TIP_LIST;
    // The source comes first, because parsing takes its kind and locks the items that this kind
    // does not record.
    TRACE_CurrentSource() = TRACE_AnalyzerSource();
    TRACE_ParseDisplayArgs(0);
    CBF_EndOfArguments();
    // Outside execution the line has only been checked, and the definitions stay untouched.
    if (!CBF_ExecuteMode()) return 0;
    if (!TRACE_AnalyzerPresent()) CBF_RaiseError("!!no Analyzer");
    if (items.slots.empty()) TRACE_DefaultItemList();
    // The copies' widths, printers and formats go back into the definitions, so that the formats
    // given here stay with the items wherever they are chosen.
    std::vector<const TraceItem*> chosen;
    for (const TraceItem& copy : items.slots) {
        if (!copy.identity) continue;
        TraceItem& d = const_cast<TraceItem&>(*copy.identity);
        // The old values are noted before they are overwritten, once for each copy, so an item
        // chosen twice has two records.
        g_overwritten.push_back(Overwritten{&d, d.width, d.print, d.parameter[1]});
        d.width = copy.width;
        d.print = copy.print;
        d.parameter[1] = copy.parameter[1];
        chosen.push_back(copy.identity);
    }
    TraceItemSetScope sim(&SimSet());
    if (!Act().build) TRACE_BuildItemTables();
    // The chosen list lives in the build, so a rebuild puts the flag-made default back, while the
    // widths, printers and formats written above stay in the definitions.
    Act().build->defaults[0][TRACE_KIND_ANALYZER][0] = std::move(chosen);
    return 1;
}

void TRACE_ResetItemsForTests() {
    // Undone from the newest to the oldest: a width changed from 8 to 10 and then to 12 goes back
    // to 10 and ends at 8.
    for (auto it = g_overwritten.rbegin(); it != g_overwritten.rend(); ++it) {
        it->definition->width = it->width;
        it->definition->print = it->print;
        it->definition->parameter[1] = it->format;
    }
    g_overwritten.clear();
    TRACE_BusLanes() = 2;
    // The rebuild also drops the default list that SETUP.ALIST put into the build.
    TRACE_RebuildSimItemTables();
}

void TRACE_DefaultItemList() {
    if (!Act().build) TRACE_BuildItemTables();
    AppendDefaultSet(0);
}

void TRACE_ViewItemList() {
    if (!Act().build) TRACE_BuildItemTables();
    if (Act().hooks.defaults) return AppendDefaultSet(0);
    // Only the three format fields changed below are put back at the end; the list being filled
    // must stay the caller's.
    const TraceDisplayArgs saved = g_args;
    g_args.numberFormat = kNumberHex;
    g_args.lineStyle = kLineHighLow;
    g_args.timeFormat = kTimeFixed;
    auto& slots = g_args.items->slots;
    for (const TraceItem* i : Act().build->viewItems[Kind()]) {
        // The same test as in TRACE_AppendItem, made here so that a long list is cut off quietly
        // instead of raising an error.
        if (slots.size() + 1 >= g_args.items->limit - kFreeSlots) break;
        TRACE_AppendItem(*i);
    }
    g_args.numberFormat = saved.numberFormat;
    g_args.lineStyle = saved.lineStyle;
    g_args.timeFormat = saved.timeFormat;
}

void TRACE_ParseDisplayArgs(int kind) {
    if (!Act().build) TRACE_BuildItemTables();
    const TraceSource* source = TRACE_CurrentSource();
    // Only the kind bits are replaced; the purpose is the caller's. This must come before the
    // locking, which reads both.
    g_args.mode = (g_args.mode & ~(7u << TIP_KIND_SHIFT)) | ((source ? source->kind & 7 : 0) << TIP_KIND_SHIFT);
    ClearFormats();
    LockUnavailable(Act().build->root);
    g_args.first = g_args.last = g_args.reference = TRACE_NOT_GIVEN;
    g_args.scale = 0;
    // The caller's kind is the starting state: 1 takes a record or range, 2 and 5 also a time as
    // scale, 3 a range and then a reference, 4 a single record. State 0 takes only items and
    // formats.
    int state = kind;
    for (;;) {
        CBF_SkipBlanks();
        // An option sign ends the parse with the cursor still on it, so that the caller can read
        // the options.
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') return;
        if (*CBF_Cursor() == '%') {
            ReadFormat();
            continue;
        }
        if (RunItemWord()) {
            if (!Act().hooks.argumentsAnywhere) state = 0;   // else after an item no record or range may follow
            continue;
        }
        switch (state) {
            case 1:
                TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &g_args.first, &g_args.last);
                state = 0;
                break;
            case 2: case 5:
                // A record or range, or a time: the scale of the timing and chart windows.
                CBF_ReadArgument(PAR_BIT_RANGE | PAR_BITS_INTCLASS | PAR_BIT_TIME | CBF_ARG_SIGNEDSTART | CBF_ARG_SIMPLE |
                                 CBF_ARG_WRAPPED);
                // A time alone is the scale and completes the arguments. After a record or range,
                // state 102 still accepts a time as scale.
                if (CBF_Result().type == PAR_BIT_TIME) {
                    g_args.scale = static_cast<std::uint64_t>(CBF_Result().value.t.time);
                    state = 0;
                } else {
                    TRACE_ParseRecordRange(0, &g_args.first, &g_args.last);
                    state = 102;
                }
                break;
            case 102:
                CBF_ReadArgument(PAR_BIT_TIME);
                g_args.scale = static_cast<std::uint64_t>(CBF_Result().value.t.time);
                state = 0;
                break;
            case 3:
                TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &g_args.first, &g_args.last);
                state = 103;
                break;
            case 103: {
                std::int32_t unused = TRACE_NOT_GIVEN;
                TRACE_ParseRecordRange(PAR_BITS_INTCLASS, &g_args.reference, &unused);
                state = 0;
                break;
            }
            case 4: {
                std::int32_t unused = TRACE_NOT_GIVEN;
                TRACE_ParseRecordRange(PAR_BITS_INTCLASS, &g_args.first, &unused);
                state = 0;
                break;
            }
            // Reached when the text is neither an item nor an argument still expected, for example
            // a second range.
            default: CBF_RaiseError("##cbf_invcomm");
        }
    }
}

namespace {
struct RunArgs {
    std::uint32_t purpose;
};
void ParseItemsOnly(void* arg) {
    // Emptied first, since the list is shared and still holds the items of the last call.
    g_scratch = TraceItemList{};
    g_args.items = &g_scratch;
    g_args.mode = static_cast<RunArgs*>(arg)->purpose;
    TRACE_ParseDisplayArgs(0);
}
}  // namespace

std::vector<TraceItem> TRACE_ItemsOf(const char* text, std::uint32_t purpose) {
    // The callback points the shared arguments at the scratch list, so the caller's must be put
    // back; this lets the function be used in the middle of another parse.
    const TraceDisplayArgs saved = g_args;
    RunArgs a{purpose};
    const int ok = CBF_RunOverText(text, ParseItemsOnly, &a);
    std::vector<TraceItem> out = ok ? g_scratch.slots : std::vector<TraceItem>{};
    g_args = saved;
    return out;
}

std::vector<TraceItem> TRACE_ReadItemAtCursor(std::uint32_t purpose) {
    if (!Act().build) TRACE_BuildItemTables();
    const TraceDisplayArgs saved = g_args;
    TraceItemList list;
    g_args.items = &list;
    const TraceSource* source = TRACE_CurrentSource();
    // Set before the locking, which judges the entries by this purpose and kind.
    g_args.mode = purpose | ((source ? source->kind & 7 : 0) << TIP_KIND_SHIFT);
    ClearFormats();
    LockUnavailable(Act().build->root);
    // Restores the arguments on each way out of the scope. It is declared after the list and so
    // ends before it, which keeps the shared arguments from pointing at a list that is gone.
    struct Restore {
        const TraceDisplayArgs& saved;
        ~Restore() { g_args = saved; }
    } restore{saved};
    // The result is not needed: if no item stands at the cursor, the list stays empty and that is
    // what the caller sees.
    RunItemWord();
    return list.slots;
}

namespace {
// A match operation is handed only the item, the operand and the record; through this row it can
// also learn the source and the record number.
ItemRow g_matched{nullptr, TRACE_NOT_GIVEN, nullptr, nullptr, nullptr};
}  // namespace

const ItemRow& TRACE_MatchedRow() { return g_matched; }

bool TRACE_ItemsMatch(const std::vector<TraceItem>& items, const TraceRecord& r, const TraceSource* source,
                      std::int32_t number) {
    struct Publish {
        // Taken before the row is overwritten below and put back on each return, so a match that
        // runs inside another leaves the outer row as it was.
        ItemRow saved = g_matched;
        ~Publish() { g_matched = saved; }
    } publish;
    g_matched = ItemRow{source, number, &r, nullptr, nullptr};
    // Items within a group must all match, and one matching group is enough. For A B OR C with A
    // failing, the OR finds the group false and starts a new one, and C alone decides. An empty
    // list matches each record.
    bool group = true;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const TraceItem& i = items[k];
        if (i.flags == TIK_ALWAYS && i.width == 1) {   // OR
            if (group) return true;
            group = true;
            continue;
        }
        // The last slot cannot have an operand behind it, so an item there is passed over and k +
        // 1 stays in range.
        if (i.flags == TIK_OPERAND || !i.match || k + 1 >= items.size()) continue;
        // A match operation returns 0 for a hit, so any other result spoils the group.
        if (i.match(i, items[k + 1].pattern, r) != 0) group = false;
    }
    return group;
}

std::vector<std::string> TRACE_ItemTableDump() {
    std::vector<std::string> out;
    struct Walk {
        static void Table(const CommandEntry* t, const std::string& path, std::vector<std::string>& out) {
            for (const CommandEntry* e = t; e->flags; ++e) {
                // A line is the path with keyword and alias, then the flags as a number; an item
                // B/BACK in a group A/ADDR begins with "A/ADDR.B/BACK".
                const std::string name = path + (e->keyword ? e->keyword : "") + "/" + (e->alias ? e->alias : "");
                // The lock bit is taken out because it depends on the last parse, and the dump
                // should show the tables alone.
                out.push_back(name + " " + std::to_string(e->flags & ~CMD_LOCKED));
                if (CBF_Kind(e) == CMD_GROUP || CBF_Kind(e) == CMD_INCLUDE) Table(CBF_ValueTable(e->value), name + ".", out);
            }
        }
    };
    Walk::Table(TRACE_RootItemTable(), "", out);
    return out;
}
