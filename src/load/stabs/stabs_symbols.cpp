// Symbol stabs: the name and descriptor of a stab string and what they make: variables,
// parameters, register variables, statics, functions, tags and typedefs.
#include <algorithm>
#include <cstring>
#include <string>

#include "load/load.h"
#include "load/stabs/stabs.h"
#include "load/stabs/stabs_internal.h"
#include "sym/sym_frame.h"

namespace {

// Turns a symbol stab into symbol records: the text is split at the ':' between name and
// descriptor, the type behind it is read, and a static, local, function or type results. Control
// enters at STABS_SymbolStab, which hands '#' texts of locals and registers to STABS_LiveRange;
// for '#n=' that function calls back and finds the new local in lastLocal of the shared state.
// AddFunction pushes the function and its block as scopes, and AddVariable takes the innermost
// scope as parent of a local, so a function's stab has to come before those of its locals. Text
// that does not fit is mostly kept as a plain symbol.
StabsState& St() { return STABS_State(); }

// The object-file symbol of a stabs name: the name itself or with the prefix character.
bool SameSymbolName(const SymbolItem* i, const std::string& name) {
    if (i->nameLength == name.size()) return std::memcmp(i->name, name.data(), name.size()) == 0;
    // With one extra character the symbol has to begin with '_': the stabs name "main" (4) matches
    // "_main" (5).
    return i->nameLength == name.size() + 1 && i->name[0] == '_' && std::memcmp(i->name + 1, name.data(), name.size()) == 0;
}

// The position of the ':' between name and descriptor, or npos.
std::size_t SplitAt(const std::string& t) {
    if (STABS_Options().cpp) {
        // A "::" and anything inside template brackets belong to the name. In "A<B::C>::x:G5" the
        // ':' at 3 and 4 lie at depth 1, the pair at 7 and 8 is skipped as a whole, and 10 is
        // returned. A '>' without an open '<' leaves the depth at 0.
        int depth = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '<') ++depth;
            else if (t[i] == '>' && depth) --depth;
            else if (t[i] == ':' && depth == 0) {
                if (i + 1 < t.size() && t[i + 1] == ':') {
                    ++i;
                    continue;
                }
                return i;
            }
        }
        return std::string::npos;
    }
    // Names of one and two characters are tested by position, because the general search starts at
    // index 3. In text shorter than four characters a ':' that is at neither 1 nor 2 can only be
    // at 0.
    if (t.size() > 1 && t[1] == ':') return 1;
    if (t.size() > 2 && t[2] == ':') return 2;
    if (t.size() < 4) return t.find(':') == std::string::npos ? std::string::npos : 0;
    return t.find(':', 3);
}

// Reads the type number behind a descriptor and returns its record: the parsed definition when '='
// follows, else whatever its slot holds. A malformed number gives null without marking the cursor
// as failed, so the caller has to look at the text left over.
HllType* DescriptorType(StabsCursor& c, std::int32_t* number) {
    *number = STABS_ReadTypeNumber(c);
    if (*number < 0) return nullptr;
    HllType* t;
    if (c.Eat('=')) {
        t = STABS_ParseType(c, *number, "", 0, false);
    } else {
        HllType** slot = STABS_Slot(*number);
        if (!*slot) {
            // A number used before its definition gets a placeholder. The later definition
            // overwrites this same record, so symbols that point to it now stay correct.
            HllType p{};
            p.typeKind = HK_PLACEHOLDER;
            p.size = 4;
            *slot = STABS_NewType(p, "", 0);
        }
        t = *slot;
    }
    return t;
}

// Finds a parameter of the same name in the innermost open block. The walk starts behind the
// block's item and ends at the next block, so the locals of nested blocks are not seen.
SymbolLocal* TiedParameter(const std::string& name) {
    StabsState& s = St();
    // There must be at least two scopes and the innermost must be a block, the kind 1 that
    // AddFunction pushes.
    if ((static_cast<int>(St().scopes.size()) - 1) < 1 || St().scopes.back().kind != 1) return nullptr;
    for (SymbolItem* i = St().scopes.back().item->next; i && i->kind != SYM_KIND_BLOCK; i = i->next)
        if ((i->itemClass & SYM_CLASS_PARAMETER) && i->nameLength == name.size() &&
            std::memcmp(i->name, name.data(), name.size()) == 0)
            return static_cast<SymbolLocal*>(i);
    (void)s;
    return nullptr;
}

// 'G' and 'S' become statics, 'V' a static and a local, the other descriptors a local. In a
// limited load statics shrink to untyped loader labels and locals are dropped. Locals need a scope
// on the stack.
void AddVariable(const StabEntry& e, const std::string& name, char descriptor, HllType* type) {
    StabsState& s = St();
    const StabsOptionFlags& f = STABS_Options();
    const LoadOptions& o = LOAD_Options();
    // An unknown type counts as size 0, which makes the range empty: at 0x1000 a size of 4 ends at
    // 0x1003, a size of 0 at 0x0FFF.
    const std::uint32_t size = type ? type->size : 0;
    if (descriptor == 'G' || descriptor == 'S') {
        SymbolTyped t{};
        t.start = STABS_Hooked(e.value, e.type & 0xFE);
        t.end = t.start + size - 1;
        t.location = o.dataClass;
        t.kind = f.limited ? SYM_KIND_LOADER_LABEL : SYM_KIND_VARIABLE;
        t.itemClass = descriptor == 'G' ? 'A' : 'B';
        t.parent = s.module ? static_cast<SymbolItem*>(s.module) : s.global;
        t.type = f.limited ? nullptr : type;
        // A global whose stab has the value 0 brings no address here, so its record is copied to
        // the arena with its type instead of being added as a static.
        if (descriptor == 'G' && e.value == 0) {
            if (!f.limited) SYM_ArenaCopyRecord(&t, name.c_str(), static_cast<int>(name.size()));
            return;
        }
        SYM_AddStatic(&t, name.c_str(), static_cast<int>(name.size()));
        return;
    }
    if (f.limited) return;
    if (f.cfront && name.size() > 2 && name[0] == '_' && name[1] == '_' && name[2] == 'T') return;
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.type = type;
    l.parent = St().scopes.back().item;
    switch (descriptor) {
        case 'V':
            l.itemClass = 0x44;
            l.start = STABS_Hooked(e.value, e.type & 0xFE);
            l.end = l.start + size - 1;
            l.location = o.dataClass;
            {
                // The static is built from the base part of the local, which does not include the
                // type; that has to be set separately.
                SymbolTyped t{};
                static_cast<SymbolItem&>(t) = l;
                t.type = type;
                SYM_AddStatic(&t, name.c_str(), static_cast<int>(name.size()));
            }
            SYM_AddLocal(&l, name.c_str(), static_cast<int>(name.size()));
            return;
        case 'p':
            l.itemClass = 0xA4;
            break;
        case 'P': case 'a':
            l.itemClass = 0x94;
            break;
        case 'r':
            l.itemClass = s.function ? 0x14 : 0x12;
            if (!s.function) s.fileRegisters = true;
            break;
        // Stabs without a descriptor letter (0) and 'l' end up here.
        default:
            l.itemClass = 0x24;
            break;
    }
    // Items of the frame class get a byte range relative to the frame register. For the others the
    // range counts units of four bytes from the stab's value: 8 bytes at value 6 end at 6 + 7 / 4
    // = 7.
    if (l.itemClass & SYM_CLASS_FRAME) {
        l.location = static_cast<std::uint32_t>(SYM_Settings().frameRegister);
        l.start = e.value;
        l.end = e.value + size - 1;
    } else {
        l.location = 0;
        l.start = e.value;
        l.end = e.value + (size ? (size - 1) / 4 : 0);
    }
    // An 'a' parameter holds the address of its object, so its type is wrapped in an unnumbered
    // reference type.
    if (descriptor == 'a' && type) {
        HllType r{};
        r.typeKind = HK_REFERENCE;
        r.size = 4;
        r.kindData = type;
        l.type = STABS_NewType(r, "", 0);
    }
    l.liveStart = 0;
    // The search has to come before the new local is added, because a parameter could otherwise be
    // tied to its own record.
    if (SymbolLocal* tied = TiedParameter(name); tied && tied->start != 0xFFFFFFFFu) {
        tied->liveStart = 2;
        l.liveStart = 3;
    }
    // STABS_LiveRange reads lastLocal to learn which local a '#n=' stab made.
    St().lastLocal = SYM_AddLocal(&l, name.c_str(), static_cast<int>(name.size()));
}

// Closes the function still open, adds the new one and opens its scopes. Its type is a new
// function type around the result, or the shared functionType when '-' followed the descriptor,
// the load is limited or the result is unknown.
void AddFunction(const StabEntry& e, const std::string& name, char descriptor, HllType* result, bool negative) {
    StabsState& s = St();
    const StabsOptionFlags& f = STABS_Options();
    std::uint32_t start = STABS_Hooked(e.value, N_FUN);
    // The open function ends one byte before the new one: a start of 0x2000 gives an end of
    // 0x1FFF.
    if (s.function) STABS_EndFunction(start - 1);
    // A global function without a value takes its address from a label of the same name, with or
    // without '_'. The search runs through the whole list, so the last match wins; without a match
    // the start stays 0.
    if (descriptor == 'F' && e.value == 0) {
        start = 0;
        for (auto* i = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_STATICS].head); i; i = i->next)
            if (i->kind == SYM_KIND_LABEL && SameSymbolName(i, name)) start = i->start;
    }
    HllType* type = s.functionType;
    if (!negative && !f.limited && result) {
        HllType t{};
        t.typeKind = HK_FUNCTION;
        t.count = 1;
        t.kindData = result;
        type = STABS_NewType(t, "", 0);
    }
    SymbolFunctionStatic t{};
    t.start = start;
    // The range is empty at first: the end lies one below the start.
    t.end = start - 1;
    t.location = LOAD_Options().programClass;
    t.kind = SYM_KIND_FUNCTION;
    t.itemClass = descriptor == 'F' ? 'A' : 'B';
    t.parent = s.module ? static_cast<SymbolItem*>(s.module) : s.global;
    t.type = type;
    s.function = static_cast<SymbolTyped*>(SYM_AddStatic(&t, name.c_str(), static_cast<int>(name.size())));
    // The function goes on the stack before its block, which leaves the block innermost, as
    // TiedParameter expects.
    STABS_Push(s.function, 3);
    // A limited load allocates one frame record for the first function and shares it with the
    // later ones.
    if (!f.limited || !s.sharedFrame) {
        auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(sizeof(FunctionFrameInfo)));
        *frame = FunctionFrameInfo{};
        frame->useMask = 255;
        frame->flags = 41;
        if (f.limited) s.sharedFrame = frame;
        s.frame = frame;
    } else {
        s.frame = s.sharedFrame;
    }
    if (f.limited) return;
    SymList& l = SYM_CurrentProgram()->lists[SYM_LIST_LOCALS];
    // The tail and count of the locals list are saved before the block is opened, so they describe
    // the list as it was.
    s.blockPredecessor = static_cast<SymbolItem*>(l.tail);
    s.blockCountBefore = l.count;
    s.block = SYM_OpenBlock(start, start - 1, LOAD_Options().programClass, s.function);
    STABS_Push(s.block, 1);
}

}  // namespace

void STABS_SymbolStab(const StabEntry& e, std::string text) {
    StabsState& s = St();
    const StabsOptionFlags& f = STABS_Options();
    const std::uint8_t type = e.type & 0xFE;
    if ((type == N_GSYM || type == N_STSYM || type == N_LCSYM) && text.empty()) return;
    if ((type == N_GSYM || type == N_STSYM || type == N_LCSYM) && !f.anySym && !text.empty() && text[0] == '#') return;
    if ((type == N_OPT || type == N_RSYM || type == N_LSYM || type == N_PSYM) && !text.empty() && text[0] == '#') {
        STABS_LiveRange(e, text);
        return;
    }
    if (f.ghills && text.size() > 2 && text[0] == '.') return;
    STABS_FollowContinuation(text);
    const std::size_t colon = SplitAt(text);
    if (colon == std::string::npos) {
        STABS_PlainSymbol(text.c_str(), static_cast<int>(text.size()), e, LOAD_Options().defaultClass);
        return;
    }
    const std::string name = text.substr(0, colon);
    // The cursor points into text, which must not change from here on.
    StabsCursor c{text.c_str() + colon + 1, text.c_str() + text.size()};
    char descriptor = c.Peek();
    if (descriptor == ':') {
        LOAD_Warning("#load_compbug");
        return;
    }
    // A digit, '(' or '-' already begins the type number, so it stays unread: "i:(0,1)" is a local
    // i of type 1.
    const bool local = (descriptor >= '0' && descriptor <= '9') || descriptor == '(' || descriptor == '-';
    if (!local) c.Take();
    else descriptor = 0;
    // "Tt" declares a tag and a typedef at once; the second letter is dropped and the stab is
    // handled as a tag.
    if ((descriptor == 'T' || descriptor == 't') && c.Peek() == 't') c.Take();
    bool negative = false;
    if ((descriptor == 'F' || descriptor == 'f') && c.Peek() == '-') {
        negative = true;
        c.Take();
    }
    switch (descriptor) {
        case 0: case 'l': case 'p': case 'P': case 'a': case 'r': case 'G': case 'S': case 'V': case 'F': case 'f': {
            if (descriptor == 0 && !s.function) return;
            std::int32_t number;
            HllType* t = f.limited && descriptor != 'G' && descriptor != 'S' && descriptor != 'F' && descriptor != 'f'
                             ? nullptr
                             : DescriptorType(c, &number);
            if (descriptor == 'F' || descriptor == 'f') {
                // What follows a ',' behind a function's type is skipped, or the check for
                // leftover text below would report it.
                if (c.Peek() == ',') c.p = c.end;
                AddFunction(e, name, descriptor, t, negative);
            } else {
                AddVariable(e, name, descriptor, t);
            }
            break;
        }
        case 'T': case 't': {
            std::int32_t number = STABS_ReadTypeNumber(c);
            if (number < 0) {
                LOAD_WarnWrongItem();
                STABS_PlainSymbol(name.c_str(), static_cast<int>(name.size()), e, LOAD_Options().defaultClass);
                return;
            }
            if (c.Eat('=')) {
                HllType* t = STABS_ParseType(c, number, name.c_str(), static_cast<int>(name.size()), descriptor == 't');
                // When "double" turns out to be four bytes long, the shared double record is cut
                // down too, since later ranges take their count from it.
                if (t && descriptor == 't' && name == "double" && t->size == 4 && s.doubleType) {
                    s.doubleType->size = 4;
                    s.doubleType->count = s.floatType ? s.floatType->count : 1;
                }
            } else if (descriptor == 't' && !f.pack) {
                HllType** slot = STABS_Slot(number);
                if (*slot) {
                    HllType copy = **slot;
                    copy.typeFlags |= 6;
                    STABS_NewType(copy, name.c_str(), static_cast<int>(name.size()));
                }
            }
            // A failed parse has already been reported, so it gets no second warning and no plain
            // symbol.
            if (c.failed) return;
            break;
        }
        default:
            LOAD_WarnWrongItem();
            STABS_PlainSymbol(name.c_str(), static_cast<int>(name.size()), e, LOAD_Options().defaultClass);
            return;
    }
    if (c.p < c.end && !c.failed) {
        LOAD_WarnWrongItem();
        STABS_PlainSymbol(name.c_str(), static_cast<int>(name.size()), e, LOAD_Options().defaultClass);
    }
}


namespace {

// An alias number: decimal, or a pair in parentheses.
bool ReadAlias(StabsCursor& c, std::uint32_t* out) {
    const std::int32_t n = STABS_ReadTypeNumber(c);
    if (n < 0) return false;
    *out = static_cast<std::uint32_t>(n);
    return true;
}

// Returns the entry for an alias number and grows the table when needed: index 10 gives 256
// entries, index 300 gives 601. Growing moves the entries, so a returned reference must not be
// kept across another call.
StabsAlias& Alias(std::uint32_t n) {
    std::vector<StabsAlias>& a = St().aliases;
    const std::size_t index = (n >> 16) * 0x10000u + (n & 0xFFFF);
    if (index >= 65534) LOAD_Error("#load_typeov");
    if (index >= a.size()) a.resize(std::min<std::size_t>(65534, std::max<std::size_t>(256, 2 * index + 1)));
    return a[index];
}

}  // namespace

// Live-range stabs: '#n=' with a symbol stab names its local, '#n=' alone records an address, and
// '#n:...;l(#a,#b)' gives a copy of local n the range between the addresses of a and b.
void STABS_LiveRange(const StabEntry& e, const std::string& text) {
    StabsState& s = St();
    StabsCursor c{text.c_str() + 1, text.c_str() + text.size()};
    std::uint32_t n;
    if (!ReadAlias(c, &n)) {
        LOAD_WarnWrongItem();
        return;
    }
    if (c.Eat('=')) {
        if (c.p == c.end) {
            Alias(n).address = e.value;
            Alias(n).item = nullptr;
            return;
        }
        // Cleared first, so that a nested stab that adds no local does not leave an older one to
        // be recorded under this number.
        s.lastLocal = nullptr;
        STABS_SymbolStab(e, std::string(c.p, c.end));
        if (s.lastLocal) Alias(n).item = s.lastLocal;
        return;
    }
    if (!c.Eat(':')) {
        LOAD_WarnWrongItem();
        return;
    }
    while (c.p < c.end && *c.p != ';') ++c.p;
    std::uint32_t a, b;
    if (!c.Eat(';') || !c.Eat('l') || !c.Eat('(') || !c.Eat('#') || !ReadAlias(c, &a) || !c.Eat(',') || !c.Eat('#') ||
        !ReadAlias(c, &b) || !c.Eat(')')) {
        LOAD_WarnWrongItem();
        return;
    }
    // An alias that names no local is ignored.
    SymbolItem* item = Alias(n).item;
    if (!item) return;
    // The original keeps its place; the copy gets the stab's value as its location and its own
    // live range.
    SymbolItem* copy = SYM_CloneLocal(item);
    copy->start = copy->end = e.value;
    if (copy->kind == SYM_KIND_VARIABLE) {
        auto* v = static_cast<SymbolLocal*>(copy);
        v->liveStart = Alias(a).address;
        // The end is exclusive in the stab and inclusive in the record: with a at 0x1000 and b at
        // 0x1040 the range is 0x1000 to 0x103F.
        v->liveEnd = Alias(b).address - 1;
    }
}
