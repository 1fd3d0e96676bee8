// Moving through the records of the current source by content: REF, GOTO, Find, FindSet, FindAll
// and ComPare, with the search terms they share and the current-record setter every trace command
// uses.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/items.h"
#include "trace/source.h"

struct ProtocolContext;

// One search term: an item with its operand, the OR between groups, AT (the terms behind it
// test the record at an offset from the searched one), or any other trace item with the operand
// its own parser read.
enum SearchItem : std::uint8_t { SI_ADDRESS, SI_DATA, SI_CYCLE, SI_OR, SI_AT, SI_ITEM, SI_MARK, SI_IGNORED };
enum SearchCycle : std::uint8_t { SC_READ = 1, SC_WRITE = 2, SC_FETCH = 3 };
struct SearchTerm {
    std::uint8_t item;
    std::uint32_t lo = 0, hi = 0;   // address range, data value (lo), cycle (lo), AT offset (lo), mark bit (lo) and ON (hi)
    std::shared_ptr<const std::vector<TraceItem>> traced = nullptr;   // SI_ITEM: the copies, each with its operand slot
};

// The terms at the cursor up to the options, read for the purpose (TIP_SEARCH: with operands,
// TIP_VALUE: the items of FindSet alone); a leading record or range goes to start and end.
std::vector<SearchTerm> TRACE_ReadSearchTerms(std::int32_t* start, std::int32_t* end, std::uint32_t purpose);
// Terms up to the options (or the next option); compare items take no operand.
std::vector<SearchTerm> TRACE_ReadSearchItems(bool operands);
// The value of an item for a record: its address, data or cycle kind.
std::uint32_t TRACE_TermValue(const SearchTerm& t, const TraceRecord& r);
// Whether a record (and the source around it, for AT) satisfies the terms.
bool TRACE_MatchTerms(const std::vector<SearchTerm>& terms, TraceSource* s, std::int32_t n, const TraceRecord& r);

// The distinct 32-bit values FindSet has seen: open addressing over a fixed table, value 0 by a
// flag of its own. A full table takes no new value.
class DistinctValueSet {
public:
    static constexpr std::uint32_t kSlots = 32779, kStep = 9337;
    enum Result { kSeen, kNew, kFull };
    Result Insert(std::uint32_t v);
    std::uint32_t count() const { return count_; }

private:
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(kSlots, 0);
    std::uint32_t count_ = 0, stored_ = 0;
    bool zero_ = false;
};

inline constexpr std::size_t TRACE_FINDALL_CAPACITY = 10000;
// A FindAll list: its search, where it stands and the records found (at most its capacity).
struct FindAllState {
    TraceSource* source = nullptr;
    SourceStamp stamp;
    std::vector<SearchTerm> terms;
    std::int32_t low = TRACE_NOT_GIVEN, high = TRACE_NOT_GIVEN, position = TRACE_NOT_GIVEN;
    bool back = false, done = false;
    std::vector<std::int32_t> found;
    // The text of a found record; null: the trace list's default items.
    std::vector<std::string> (*recordLines)(TraceSource* s, std::int32_t n) = nullptr;
    std::size_t capacity = TRACE_FINDALL_CAPACITY;
};
// One slice of the search: 1 when complete, 0 when more is to do. New data restart it.
int TRACE_FindAllStep(FindAllState& f);

// The instrument whose records FindAll lists and whose live recording ComPare compares the current
// source with. Outside a scope: the simulator's Analyzer with the trace list's default items and
// the address, cycle and data of its records.
struct SearchInstrument {
    std::vector<std::string> (*recordLines)(TraceSource* s, std::int32_t n);
    TraceSource* (*live)();
    std::vector<SearchTerm> (*compareTerms)();   // what ComPare compares when no item is given
    std::size_t findAllCapacity;
};
struct SearchInstrumentScope {
    explicit SearchInstrumentScope(const SearchInstrument* instrument);
    ~SearchInstrumentScope();
    SearchInstrumentScope(const SearchInstrumentScope&) = delete;
    SearchInstrumentScope& operator=(const SearchInstrumentScope&) = delete;
    const SearchInstrument* before;
};

void TRACE_SetCurrentRecord(TraceSource* s, std::int32_t record);
int TRACE_RefCommand(CommandValue);
int TRACE_GotoCommand(CommandValue);
int TRACE_FindCommand(CommandValue set);
// The PROtocol find, after its decoder and arguments were read into the context: an optional
// record range and the Find options; the decoded events become what Find (also a bare one later)
// searches.
int TRACE_SetupProtocolFind(std::unique_ptr<ProtocolContext> context);
int TRACE_FindAllCommand(CommandValue);
int TRACE_CompareCommand(CommandValue);
// Forgets the search: its terms, its value set, its position and direction.
void TRACE_ClearSearch();
// The records the last FindAll window lists.
const std::vector<std::int32_t>* TRACE_LastFindAll();
void TRACE_ResetSearchForTests();
