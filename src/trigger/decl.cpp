// Declarations and the pass-1 checks of the trigger language: names, levels, counters, flags,
// data comparators and the address marks.
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "debug/breakopts.h"
#include "expr/expr.h"
#include "trigger/lang.h"

namespace {

// Parses the declarations of a trigger program and keeps the pass-1 record of how its names are
// used. Each declaration method reads tokens with Next(), takes its value through ReadValue and
// leaves the token after the declaration in tok_. The usage methods set one bit per level in the
// used, counted and restarted masks of a name. PostPass reads these masks once the text is
// through, warns about idle names, drops some of their declarations and then calls
// AssignResources. Pass 2 parses the same declarations again without storing them.
struct ValueJob {
    std::uint32_t types;
    std::uint32_t result = 0;
};

bool EndsValue(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n' || c == 0 || c == 0x1A; }

}  // namespace

// Returns the type bits of the value and leaves the value itself in PAR_Result(), which callers
// read straight afterwards. The cursor moves past the word only on success; tokStart_ is set first
// so that it marks the value when an error is raised.
std::uint32_t TriggerCompiler::ReadValue(const char* key) {
    // The value is one word at the cursor, read by the expression parser on its own.
    const char* start = pos_;
    const char* end = start;
    while (!EndsValue(*end)) ++end;
    tokStart_ = start;
    if (end == start) Raise(key);
    const std::string word(start, end);
    ValueJob job{PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_ASCII | PAR_BIT_RANGE | PAR_BIT_ADDRESS |
                 PAR_BIT_ADDRRANGE | PAR_BIT_TIME | PAR_BIT_TIMERANGE | PAR_BIT_BITMASK};
    // The parser is run over a copy of the word, so it cannot read on into the rest of the trigger
    // program. The lambda captures nothing and gets its input and output through the job.
    const int ok = CBF_RunOverText(
        word.c_str(), [](void* p) {
            auto& j = *static_cast<ValueJob*>(p);
            j.result = PAR_Evaluate(j.types, PAR_SW_QUIET);
        },
        &job);
    const ExprValue& v = PAR_Result();
    if (job.result & PAR_BIT_ERROR) {
        if (v.value.error.no == 345) Raise(L.keys->valError);
        Raise(key);
    }
    if (!ok || !job.result) Raise(key);
    pos_ = end;
    return job.result;
}

// Reads a blank and then a new name, with a separate message for each way this can fail, and
// returns the name's index. The name is still the current token on return, so callers must call
// Next() themselves.
int TriggerCompiler::DeclareName(Kw keyword, const char* keyNotName, const char* keyKeyword, const char* keyEol,
                                 const char* keyBlank) {
    Next();
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(keyEol);
    if (tok_.kind != TK_BLANK) Raise(keyBlank);
    Next();
    if (tok_.kind == TK_KEYWORD || tok_.kind == TK_SYMBOL) Raise(keyKeyword);
    if (tok_.kind != TK_NAME) Raise(keyNotName);
    Declare(keyword, tok_.index);
    return tok_.index;
}

// Pass 2 leaves at once because pass 1 has already made the entry. A name that already has a kind
// is refused, which also covers one used before as a level label or jump target.
void TriggerCompiler::Declare(Kw keyword, int name) {
    // The editor's context parse offers the declared names too.
    if (mode == TrigMode::Pass2) return;
    TrigName& n = Name(name);
    if (!newName_ && n.kind) Raise(L.keys->p1DeclTwice);
    n.kind |= keyword == Kw::DATA ? TN_DATA : keyword == Kw::EVENT ? TN_EVENT : keyword == Kw::TIME ? TN_TIME : TN_FLAG;
    // The index is taken before the push below, so it is the position the new entry is about to
    // get.
    n.decl = static_cast<int>(decls_.size());
    TrigDecl d;
    d.keyword = keyword;
    d.name = name;
    decls_.push_back(d);
}

void TriggerCompiler::CounterDeclaration(Kw keyword) {
    const TrigKeys& k = *L.keys;
    const bool event = keyword == Kw::EVENT;
    const int name = DeclareName(keyword, event ? k.eveName : k.timName, event ? k.eveKeyword : k.timKeyword,
                                 event ? k.eveEolKw : k.timEolKw, event ? k.eveBlank : k.timBlank);
    Next();
    TrigDecl scratch;
    // Only pass 1 writes into the declaration. In the other modes the same parse fills a scratch
    // entry that is dropped, so the values from pass 1 stay as they are.
    TrigDecl& d = mode == TrigMode::Pass1 ? decls_[static_cast<std::size_t>(Name(name).decl)] : scratch;
    if (tok_.kind != TK_BLANK) {
        CounterDefault(d);
        return;
    }
    if (*pos_ == '\n' || *pos_ == ';') {   // a trailing blank before the line end or a comment
        CounterDefault(d);
        return;
    }
    const std::uint32_t type = ReadValue(event ? k.eveValue : k.timValue);
    // An event count takes plain numbers or a number range, a time takes a time or a time range. A
    // value of another type gets the same message as an unreadable one.
    const std::uint32_t accepted =
        event ? PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_RANGE : PAR_BIT_TIME | PAR_BIT_TIMERANGE;
    // A plain 0 is no time, but it is the zero time the rules refuse.
    if (!event && (type & PAR_BITS_INTCLASS) && PAR_Result().value.u == 0) Raise(k.valZero);
    if (!(type & accepted)) Raise(event ? k.eveValue : k.timValue);
    CounterValue(d, type, PAR_Result());
    Next();
}

void TriggerCompiler::FlagsDeclaration() {
    const TrigKeys& k = *L.keys;
    DeclareName(Kw::FLAG, k.flgName, k.flgKeyword, k.flgEol, k.flgBlank);
    Next();
    // Further names after a ',' or a blank.
    while (tok_.kind == TK_COMMA || tok_.kind == TK_BLANK) {
        const bool comma = tok_.kind == TK_COMMA;
        // A blank counts as a separator only when something follows it on the line. After a comma
        // a name is required, so a comma at the line's end raises an error instead of ending the
        // list.
        if (!comma && (*pos_ == '\n' || *pos_ == ';')) return;
        Next();
        if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.flgEol);
        if (tok_.kind == TK_KEYWORD || tok_.kind == TK_SYMBOL) Raise(k.flgKeyword);
        if (tok_.kind != TK_NAME) Raise(k.flgName2);
        Declare(Kw::FLAG, tok_.index);
        Next();
    }
}

void TriggerCompiler::AddrDeclaration() {
    const TrigKeys& k = *L.keys;
    Next();
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.adrEolKw);
    if (tok_.kind != TK_BLANK) Raise(k.adrBlank);
    Next();
    if (tok_.kind != TK_KEYWORD || tok_.kw != Kw::MARKER) Raise(k.adrMarker);
    const int marker = tok_.index;
    Next();
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.adrEolMarker);
    if (tok_.kind != TK_BLANK) Raise(k.adrBlank2);
    TrigDecl d;
    d.keyword = Kw::ADDR;
    d.name = marker;
    // Reads one or more values, and each becomes one or more ranges with a start, an end and an
    // access. The flag first only selects the error messages for the first or a later value.
    for (bool first = true;; first = false) {
        const std::uint32_t type = ReadValue(first ? k.adrValue : k.adrValue2);
        const ExprValue& v = PAR_Result();
        auto add = [&](std::uint32_t s, std::uint32_t e, std::uint32_t access) { d.ranges.push_back({s, e, access, nullptr}); };
        // Plain numbers and number ranges carry no access of their own and get this one; addresses
        // and address ranges bring theirs along.
        constexpr std::uint32_t kProgram = 0x11000000u;
        if (type & (PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER)) {
            add(static_cast<std::uint32_t>(v.value.u), static_cast<std::uint32_t>(v.value.u), kProgram);
        } else if (type & PAR_BIT_RANGE) {
            // The elements are pairs of start and end: with elnumber 4, elements 0 and 1 make one
            // range and 2 and 3 the next. The i + 1 tests keep an odd last element from being read
            // as half a pair.
            for (std::uint32_t i = 0; i + 1 < v.value.r.elnumber && i + 1 < PAR_RANGE_MAX; i += 2)
                add(static_cast<std::uint32_t>(v.value.r.elemente[i]), static_cast<std::uint32_t>(v.value.r.elemente[i + 1]),
                    kProgram);
        } else if (type & PAR_BIT_ADDRESS) {
            add(static_cast<std::uint32_t>(v.value.adr.address), static_cast<std::uint32_t>(v.value.adr.address),
                v.value.adr.access);
        } else if (type & PAR_BIT_ADDRRANGE) {
            const auto& r = v.value.adrr;
            for (std::uint32_t i = 0; i + 1 < r.elnumber && i + 1 < PAR_ADDRRANGE_MAX; i += 2)
                add(static_cast<std::uint32_t>(r.elemente[i].address), static_cast<std::uint32_t>(r.elemente[i + 1].address),
                    r.elemente[i].access);
        } else {
            Raise(first ? k.adrValue : k.adrValue2);
        }
        Next();
        if (tok_.kind == TK_COMMA || (tok_.kind == TK_BLANK && *pos_ != '\n' && *pos_ != ';' && *pos_ != '/' &&
                                      !(pos_[0] == '/' && pos_[1] == '/'))) {
            continue;
        }
        break;
    }
    // The blank before an option is skipped, so "value /option" and "value/option" reach the same
    // test below.
    if (tok_.kind == TK_BLANK && *pos_ == '/') Next();
    if (tok_.kind == TK_SLASH) {
        // All ranges of this declaration share one options object. Ranges taken over from an
        // earlier declaration of the marker keep their own.
        auto options = std::make_shared<BreakRequest>();
        BreakOptions(*options);
        for (TrigDecl::Range& r : d.ranges) r.options = options;
    }
    // The parse above runs in every mode because it moves the cursor and finds errors; only pass 1
    // records the result.
    if (mode != TrigMode::Pass1) return;
    const std::size_t m = static_cast<std::size_t>(marker);
    if (markerDeclared_[m]) {
        // The later declaration takes over the earlier one's values: both place their marks.
        Warn(L.keys->p1MarkerTwice, L.markers[marker]);
        for (std::size_t i = 0; i < decls_.size(); ++i)
            if (decls_[i].keyword == Kw::ADDR && decls_[i].name == marker) {
                // The earlier ranges go in front, so the merged list keeps the order of the source
                // text. One match is enough, since merging leaves a single entry per marker.
                d.ranges.insert(d.ranges.begin(), decls_[i].ranges.begin(), decls_[i].ranges.end());
                decls_.erase(decls_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    markerDeclared_[m] = 1;
    decls_.push_back(d);
}

// Expects the current token to be the opening slash and parses from its start. The text /X "a;b"
// ;c is cut to /X "a;b", because the first semicolon is inside quotes and the second is not. The
// end > start test keeps the opening slash itself from being taken as the start of a comment.
void TriggerCompiler::BreakOptions(BreakRequest& options) {
    // The options run to the line's end or comment; a comment sign inside quotes is text.
    const char* start = tokStart_;
    const char* end = start;
    for (bool quoted = false; *end && *end != 0x1A && *end != '\n'; ++end) {
        if (*end == '"') quoted = !quoted;
        if (!quoted && (*end == ';' || (end[0] == '/' && end[1] == '/' && end > start))) break;
    }
    std::string text(start, end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // Only the options that suit a mark: they set breakpoints, one by one, from the restricted set.
    constexpr int kMarkOptions = 13;
    const bool ok = CBF_RunOverText(
        text.c_str(), [](void* p) {
            BreakRequest& q = *static_cast<BreakRequest*>(p);
            EMU_ParseBreakOptions(nullptr, kMarkOptions, &q.options, &q.data, &q.condition, &q.command, &q.accessStart,
                                  &q.accessEnd, &q.accessRange, &q.task, &q.count);
            CBF_EndOfArguments();
        },
        &options) != 0;
    // The key raised inside the option parser is passed on where there is one, so the user sees
    // the precise reason; the general declaration message is the fallback.
    if (!ok) Raise(CBF_LastRaisedKey() ? CBF_LastRaisedKey() : L.keys->declsText);
    pos_ = end;
    Next();
}

void TriggerCompiler::DataDeclaration() {
    const TrigKeys& k = *L.keys;
    Next();
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.datEolKw);
    if (tok_.kind != TK_DOT) Raise(k.datDot);
    Next();
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.datEolWidth);
    const Kw width = tok_.kind == TK_KEYWORD ? tok_.kw : Kw::None;
    if (width != Kw::B && width != Kw::B0 && width != Kw::B1 && width != Kw::W0) Raise(k.datWidth);
    const int name = DeclareName(Kw::DATA, k.datName, k.datKeyword, k.datEolName, k.datBlank);
    Next();
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.datEolValue);
    if (tok_.kind != TK_BLANK) Raise(k.datBlank2);
    const std::uint32_t type = ReadValue(k.datValue);
    if (!(type & (PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_ASCII | PAR_BIT_BITMASK))) Raise(k.datValue);
    const ExprValue& v = PAR_Result();
    // Negative numbers are accepted down to the same magnitude, so a byte takes -255 to 255. The
    // value is stored sign-extended, and -1 has 0xFF in its low byte.
    const std::int64_t limit = width == Kw::W0 ? 65535 : 255;
    const char* tooLarge = width == Kw::W0 ? k.valDataWidthW : k.valDataWidthB;
    std::uint64_t value = 0, mask = ~0ull;
    if (type & PAR_BIT_BITMASK) {
        value = v.value.bitmask.value_bits;
        mask = ~v.value.bitmask.mask_bits;   // compared bits
        // These are the bits left out of the comparison, since the stored mask is their inverse.
        // Only whole bytes may be left out: 0x00FF passes the check below with lane 0 ignored and
        // lane 1 compared, whereas 0x000F raises valDataMask.
        const std::uint64_t cared = v.value.bitmask.mask_bits;
        if ((value | cared) > static_cast<std::uint64_t>(limit)) Raise(tooLarge);
        for (int lane = 0; lane < 2; ++lane) {
            const std::uint64_t byte = (cared >> (8 * lane)) & 0xFF;
            if (byte != 0 && byte != 0xFF) Raise(k.valDataMask);
        }
    } else {
        if (v.value.i < -limit || v.value.i > limit) Raise(tooLarge);
        value = static_cast<std::uint64_t>(v.value.i);
    }
    if (mode == TrigMode::Pass1) {
        TrigDecl& d = decls_[static_cast<std::size_t>(Name(name).decl)];
        d.width = width;
        d.value = value;
        d.mask = mask;
    }
    Next();
}

// ---- Pass 1 ------------------------------------------------------------------------------------

void TriggerCompiler::DefineLevel(int name) {
    if (name == 0) {
        if (startDefined_) Raise(L.keys->p1DefineTwice);
    } else if (Name(name).kind & ~TN_JUMPED) {
        Raise(L.keys->p1DefineTwice);
    }
    ++levelCount_;
    global_ = false;
    ++level_;
    // Tested after the increment: with a capacity of 4, levels 0 to 3 pass and the fifth label
    // raises the error.
    if (level_ >= capacity_) Raise(L.keys->p1Levels);
    if (name == 0) {
        startLevel_ = level_;
        startDefined_ = true;
    } else {
        TrigName& n = Name(name);
        n.kind |= TN_DEFINED;
        n.level = level_;
        // A CONTinue of the global part is refused in pass 2; it reaches no level.
        if (continue_ && level_ > 0) n.used |= 1u << (level_ - 1);
    }
    // The flag holds for the next label only, and it must be cleared here or later levels would
    // also count as reached.
    continue_ = false;
    levelLabels_.push_back(name);
}

void TriggerCompiler::UseInCondition(int name) {
    TrigName& n = Name(name);
    if (newName_ || !(n.kind & (TN_DATA | TN_EVENT | TN_TIME | TN_FLAG))) {
        if (newName_ || !n.kind) Raise(L.keys->p1Undeclared);
        Internal((std::string("#") + L.prefix + "_3P1.i1").c_str());
    }
    n.used |= LevelBit();
    // Names are passed as numbers from -2 downwards to keep them apart from other values: name 3
    // becomes -5, and the receiver gets it back as -2 - (-5) = 3.
    NoteLine(-2 - name);
}

void TriggerCompiler::CountName(int name, std::uint8_t op) {
    TrigName& n = Name(name);
    if (newName_) Raise(op == TA_COUNT_RESTART && L.keys->p1Restart ? L.keys->p1Restart : L.keys->p1CountNew);
    if (!(n.kind & (TN_EVENT | TN_TIME))) Raise(L.keys->p1CountKind);
    // Restarting and counting are kept in separate masks, though PostPass accepts either as proof
    // that the counter is driven.
    if (op == TA_COUNT_RESTART) n.restarted |= LevelBit();
    else n.counted |= LevelBit();
    n.countOps |= static_cast<std::uint8_t>(1u << op);
}

void TriggerCompiler::FlagName(int name) {
    TrigName& n = Name(name);
    if (newName_) Raise(L.keys->p1FlagNew);
    if (!(n.kind & TN_FLAG)) Raise(L.keys->p1FlagKind);
    n.counted |= LevelBit();
}

// A jump may come before its label, so a new name is only marked as jumped to. PostPass raises the
// error if the definition never follows, and does the same for START.
void TriggerCompiler::GotoTarget(int name) {
    if (name == 0) {
        startReferenced_ = true;
        if (!global_ && !startDefined_ && L.keys->p1GotoStart) Raise(L.keys->p1GotoStart);
        return;
    }
    TrigName& n = Name(name);
    if (newName_) n.kind |= TN_JUMPED;
    else if (n.kind & ~(TN_JUMPED | TN_DEFINED)) Raise(L.keys->p1GotoName);
    n.kind |= TN_JUMPED;
    n.used |= LevelBit();
    // For a jump to a level already defined, the jumping level's own counted mask takes the
    // target's bit. START is left out because its label is 0, and so is the global part, which
    // belongs to no level.
    if ((n.kind & TN_DEFINED) && !global_ && level_ >= 0) {
        const int own = levelLabels_[static_cast<std::size_t>(level_)];
        if (own > 0) Name(own).counted |= 1u << n.level;
    }
}

void TriggerCompiler::PostPass() {
    const TrigKeys& k = *L.keys;
    for (TrigName& n : names_) {
        const bool used = n.used != 0, counted = n.counted != 0 || n.restarted != 0;
        if (n.kind & TN_DATA) {
            if (!used) {
                Warn(k.ppData, n.text);
                // Without a keyword the declaration is passed over by AssignResources, so unused
                // DATA takes up no comparator. Unused counters only get a warning and keep their
                // declaration.
                decls_[static_cast<std::size_t>(n.decl)].keyword = Kw::None;
            }
        } else if (n.kind & (TN_EVENT | TN_TIME)) {
            const bool event = n.kind & TN_EVENT;
            if (counted && !used) Warn(event ? k.ppEveCounted : k.ppTimCounted, n.text);
            else if (used && !counted) Warn(event ? k.ppEveUsed : k.ppTimUsed, n.text);
            else if (!used && !counted) Warn(event ? k.ppEveNeither : k.ppTimNeither, n.text);
        } else if (n.kind & TN_FLAG) {
            if (counted && !used) Warn(k.ppFlgChanged, n.text);
            else if (used && !counted) Warn(k.ppFlgTested, n.text);
            else if (!used && !counted) {
                Warn(k.ppFlgNeither, n.text);
                decls_[static_cast<std::size_t>(n.decl)].keyword = Kw::None;
            }
        } else if ((n.kind & (TN_JUMPED | TN_DEFINED)) == TN_JUMPED) {
            Raise(k.ppUndefined);
        } else if (n.kind == TN_DEFINED) {
            // A label that was never jumped to is still reached if a CONTinue led into it or if it
            // is the start level.
            const bool reached = n.used != 0 || n.level == startLevel_;
            if (!reached && k.ppUnreached) Warn(k.ppUnreached, n.text);
        }
    }
    if (k.ppMarkerUnused)
        for (int m = 0; m < L.markerCount; ++m)
            if (markerDeclared_[static_cast<std::size_t>(m)] && !markerUsed_[static_cast<std::size_t>(m)])
                Warn(k.ppMarkerUnused, L.markers[m]);
    if (startReferenced_ && !startDefined_) Raise(k.ppStart);
    // Must come last, because the loop above has just removed the declarations that need no
    // hardware.
    AssignResources();
}
