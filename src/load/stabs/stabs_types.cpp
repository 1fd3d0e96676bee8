// Stabs type strings: type numbers and their slots, the definitions behind '=', and the passes
// over the types after the last entry.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hll/hll_demangle.h"
#include "hll/hll_value.h"
#include "load/dwarf/dbg_types.h"
#include "load/load.h"
#include "load/stabs/stabs.h"
#include "load/stabs/stabs_internal.h"

namespace {

// Parses stabs type strings by recursive descent and keeps one type record per number in tables
// grouped by file number. STABS_ReadType reads a number and, behind '=', goes through
// STABS_ParseType to ParseDefinition, which chooses the form by its first letter; most forms end
// in Store, which fills the slot. A number used before its definition gets a placeholder that is
// later overwritten in place, so pointers to it remain valid. An error moves the shared cursor to
// its end, which stops the callers further up. The passes at the end complete forward
// declarations, give methods their classes and replace aliases by what they name.
StabsState& S() { return STABS_State(); }

// The number takes the low 16 bits of a combined type number.
constexpr std::uint32_t kMaxNumber = 0xFFFF;
// The file number goes above bit 16. Below 4096 the largest combined value is 0x0FFFFFFF, so valid
// numbers stay positive and -1 is free to mean failure.
constexpr int kMaxFiles = 4096;
// Numbers 65534 and 65535 pass STABS_ReadTypeNumber but are refused by STABS_Slot.
constexpr std::size_t kMaxSlots = 65534;
// Limits bases, members, methods and enumerators, and keeps their counts within the 16-bit fields
// that hold some of them.
constexpr std::size_t kMaxMembers = 8192;
// STABS_KeepName replaces names longer than this by a generated one.
constexpr int kLongName = 4096;
constexpr int kMaxNesting = 200;
// Type slots of all files together: a table that names more is refused.
constexpr std::size_t kMaxTotalSlots = 1u << 22;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an optional '-' and at least one digit. Without a digit it fails and leaves *out alone,
// though a '-' has been consumed by then. Digits are added up unsigned, so overlong numbers wrap
// instead of overflowing a signed type.
bool ReadDecimal(StabsCursor& c, std::int64_t* out) {
    bool negative = c.Eat('-');
    if (!IsDigit(c.Peek())) return false;
    std::uint64_t v = 0;
    while (IsDigit(c.Peek())) v = v * 10 + static_cast<std::uint64_t>(c.Take() - '0');
    *out = static_cast<std::int64_t>(negative ? ~v + 1 : v);  // in 64 bits, wrapping as the bounds do
    return true;
}

// A bound of a range: decimal with an optional '-', or octal when it begins with '0'; 64 bits.
bool ReadBound(StabsCursor& c, std::uint64_t* out) {
    // A leading zero selects octal: "0377" is 255, "037777777777" is 0xFFFFFFFF, and a lone "0" is
    // 0 by the same loop.
    if (c.Peek() == '0') {
        std::uint64_t v = 0;
        while (c.Peek() >= '0' && c.Peek() <= '7') v = v * 8 + static_cast<std::uint64_t>(c.Take() - '0');
        *out = v;
        return true;
    }
    std::int64_t v;
    if (!ReadDecimal(c, &v)) return false;
    *out = static_cast<std::uint64_t>(v);
    return true;
}

// Fails the whole string: moving the cursor to its end stops the loops that read on. The warning
// is given on the first failure, so an error that passes up through nested definitions is reported
// once.
void Malformed(StabsCursor& c) {
    if (!c.failed) LOAD_WarnWrongItem();
    c.failed = true;
    c.p = c.end;
}

// Fails like Malformed but with its own message. Since failed is set, a Malformed call further up
// stays silent.
void CompilerBug(StabsCursor& c) {
    LOAD_Warning("#load_compbug");
    c.failed = true;
    c.p = c.end;
}

// Stands for a type that is named before it is defined. It takes the size of the known pointer
// type, or 4 when there is none yet.
HllType* Placeholder() {
    HllType t{};
    t.typeKind = HK_PLACEHOLDER;
    t.size = S().pointerType ? S().pointerType->size : 4;
    return STABS_NewType(t, "", 0);
}

// Where a member or enumerator name ends: the first ':' (in C++ mode outside template brackets).
const char* NameEnd(const StabsCursor& c) {
    // Counts open brackets in C++ mode and ignores a '>' that closes none. Null means there is no
    // ':' left, which the callers treat as malformed.
    int depth = 0;
    for (const char* q = c.p; q < c.end; ++q) {
        if (STABS_Options().cpp) {
            if (*q == '<') ++depth;
            else if (*q == '>' && depth) --depth;
        }
        if (*q == ':' && depth == 0) return q;
    }
    return nullptr;
}

// Stores a definition in the slot of its number by the rules of second definitions.
HllType* Store(std::int32_t number, const HllType& given, const char* name, int length, StabsCursor& c) {
    // Works on a copy because the flag for a named type is added here.
    HllType templ = given;
    if (length > 0) templ.typeFlags |= 4;
    HllType** slot = number >= 0 ? STABS_Slot(number) : nullptr;
    HllType* old = slot ? *slot : nullptr;
    // Replaces the contents of a record but keeps its address and bit 0 of its flags. It clears
    // the link to the next record, so callers save that link and put it back; otherwise the rest
    // of the type list would be cut off.
    auto overwrite = [&](HllType* t) {
        const std::uint8_t keep = t->typeFlags & 1;
        int n = 0;
        const char* kept = STABS_KeepName(name, length, &n);
        *t = templ;
        t->name = kept;
        t->nameLength = static_cast<std::uint16_t>(n);
        t->typeFlags = static_cast<std::uint8_t>(templ.typeFlags | keep);
        t->next = nullptr;
        return t;
    };
    // An empty slot, or a negative number, which has no slot, gets a new record.
    if (!old) {
        HllType* t = STABS_NewType(templ, name, length);
        if (slot) *slot = t;
        return t;
    }
    // Other types may already point to the placeholder, so the definition goes into that very
    // record.
    if (old->typeKind == HK_PLACEHOLDER) {
        HllType* next = old->next;
        overwrite(old)->next = next;
        return old;
    }
    // An aggregate with flag 0x10 and no members is a forward declaration and is completed in
    // place.
    if ((old->typeKind == HK_STRUCT || old->typeKind == HK_UNION || old->typeKind == HK_ENUM) && (old->typeFlags & 0x10) && !old->count) {
        HllType* next = old->next;
        overwrite(old)->next = next;
        return old;
    }
    // A second definition of the same kind and name replaces the first, unless the pack option is
    // set. With slot 5 holding an unnamed pointer, another "5=*6" overwrites it.
    const bool sameName = old->nameLength == length && (length == 0 || std::memcmp(old->name, name, static_cast<std::size_t>(length)) == 0);
    if (!STABS_Options().pack && old->typeKind == templ.typeKind && sameName) {
        HllType* next = old->next;
        overwrite(old)->next = next;
        return old;
    }
    // Any other second definition, such as an array where a pointer stands, fails the string and
    // leaves the old record in force.
    Malformed(c);
    return old;
}

// An alias record (HK_TYPEDEF) of `target` under the given name.
HllType* StoreAlias(std::int32_t number, HllType* target, const char* name, int length, StabsCursor& c) {
    // The target must not be null. Its size is copied as it stands now, which for a placeholder is
    // provisional until STABS_ResolveAliases copies it again.
    HllType t{};
    t.typeKind = HK_TYPEDEF;
    t.typeFlags = 6;
    t.kindData = target;
    t.size = target->size;
    return Store(number, t, name, length, c);
}

// Bytes needed for a span of values: 255 gives 1, 256 gives 2 and 65536 gives 4.
std::uint32_t SizeBy(std::uint32_t d) { return d < 256 ? 1 : d < 65536 ? 2 : 4; }

HllType* Range(StabsCursor& c, std::int32_t number, const char* name, int nameLength, int sizeAttribute) {
    STABS_ReadType(c);  // the base type: the bounds alone decide kind and size
    std::uint64_t lower, upper;
    if (!c.Eat(';') || !ReadBound(c, &lower) || !c.Eat(';') || !ReadBound(c, &upper) || !c.Eat(';')) {
        Malformed(c);
        return nullptr;
    }
    // The bounds are split into 32-bit halves, because the size is judged by the low halves first.
    const std::uint32_t L = static_cast<std::uint32_t>(lower), U = static_cast<std::uint32_t>(upper);
    const std::uint32_t HL = static_cast<std::uint32_t>(lower >> 32), HU = static_cast<std::uint32_t>(upper >> 32);
    HllType t{};
    t.typeKind = L == 0 ? HK_UNSIGNED : HK_SIGNED;
    // An upper bound of 0 marks a floating type whose lower bound is its size: "r1;8;0;" has 8
    // bytes and "r1;4;0;" has 4. The count comes from the known double or float type, with 2 and 1
    // as defaults.
    if (U == 0 && HU == 0) {
        t.typeKind = HK_REAL;
        if (L == 8) {
            t.size = 8;
            t.count = S().doubleType ? S().doubleType->count : 2;
        } else {
            t.size = 4;
            t.count = S().floatType ? S().floatType->count : 1;
        }
    } else {
        // The span of the bounds decides the size, with unsigned wrapping taking care of negative
        // lower bounds. -128 to 127 gives 0x7F - 0xFFFFFF80 = 0xFF, one byte; -32768 to 32767
        // gives 0xFFFF, two bytes. At 0xFFFFFFFF the high halves tell four from eight: 0 to
        // 0xFFFFFFFF leaves a difference of 0 there, so 4.
        const std::uint32_t d = U - L;
        if (d == 0xFFFFFFFFu) t.size = HU - HL == 0xFFFFFFFFu ? 8 : 4;
        else if (d == 0xFFFF) t.size = 2;
        else if (d < 256) t.size = 1;
        else t.size = 8;
    }
    // A size given by an "@s" attribute overrides the one derived from the bounds.
    if (sizeAttribute > 0) t.size = static_cast<std::uint32_t>(sizeAttribute);
    // C's char and signed char are characters, whatever bounds the compiler wrote for them.
    const std::string_view named(name ? name : "", name ? static_cast<std::size_t>(nameLength) : 0);
    if (t.size == 1 && (named == "char" || named == "signed char")) t.typeKind = HK_CHAR;
    return Store(number, t, name, nameLength, c);
}

// Builds the name under which an aggregate is stored. In C a tag s becomes "struct s", while C++
// tags and typedef names stay bare; a nameless type gets the keyword alone, so the result is not
// empty.
void WithName(HllType& t, const char* keyword, const char* name, int length, bool typedefName, std::string& out) {
    if (length == 0) out = keyword;
    else if (STABS_Options().cpp || typedefName) out.assign(name, static_cast<std::size_t>(length));
    else out = std::string(keyword) + " " + std::string(name, static_cast<std::size_t>(length));
    t.typeFlags |= 4;
}

// Reads "name:value," pairs up to the ';'. "red:0,green:1,;" gives two constants. After an error
// the constants read so far are still stored.
HllType* Enumeration(StabsCursor& c, std::int32_t number, const char* name, int length, bool typedefName,
                     int sizeAttribute) {
    std::vector<HllEnumConstant> list;
    bool negative = false;
    std::int64_t lowest = 0, highest = 0;
    while (c.Peek() && c.Peek() != ';') {
        const char* colon = NameEnd(c);
        if (!colon) {
            Malformed(c);
            break;
        }
        int n = 0;
        const char* kept = STABS_KeepName(c.p, static_cast<int>(colon - c.p), &n);
        c.p = colon + 1;
        std::int64_t v;
        if (!ReadDecimal(c, &v)) {
            Malformed(c);
            break;
        }
        // A ',' follows the last value too, so its absence is reported as a compiler fault.
        if (!c.Eat(',')) {
            CompilerBug(c);
            break;
        }
        if (list.size() >= kMaxMembers) {
            Malformed(c);
            break;
        }
        // The sign and the extremes are gathered on the way, since the packed size below depends
        // on them.
        negative |= v < 0;
        if (list.empty() || v < lowest) lowest = v;
        if (list.empty() || v > highest) highest = v;
        list.push_back({static_cast<std::int32_t>(v), kept, static_cast<std::uint16_t>(n)});
    }
    c.Eat(';');
    HllType t{};
    t.typeKind = HK_ENUM;
    const std::uint32_t intSize = S().intType ? S().intType->size : 4;
    t.size = sizeAttribute > 0 ? static_cast<std::uint32_t>(sizeAttribute) : intSize;
    // A packed enumeration takes the smallest size that holds its values, unless an attribute gave
    // one. Values 0 to 300 need 2 bytes; -1 to 200 also needs 2, because 200 does not fit a signed
    // byte.
    if (STABS_Options().packedEnum && sizeAttribute <= 0) {
        if (!negative) t.size = highest < 256 ? 1 : highest < 65536 ? 2 : intSize;
        else t.size = (lowest >= -128 && highest <= 127) ? 1 : (lowest >= -32768 && highest <= 32767) ? 2 : intSize;
    }
    // Room for one constant is allocated even when the list is empty.
    auto* items = static_cast<HllEnumConstant*>(DBG_Alloc(sizeof(HllEnumConstant) * (list.empty() ? 1 : list.size())));
    std::copy(list.begin(), list.end(), items);
    t.kindData = items;
    // Bit 0x2000000 is set beside the count when no value is negative, so the count of an
    // enumeration has to be masked before it is used as a number.
    t.count = static_cast<std::uint32_t>(list.size()) | (negative ? 0 : 0x2000000u);
    std::string full;
    WithName(t, "enum", name, length, typedefName, full);
    return Store(number, t, full.c_str(), static_cast<int>(full.size()), c);
}

bool IsIntegral(const HllType* t) {
    // Follows at most ten aliases, which also ends a chain that leads back to itself. If an alias
    // is still there after that, the type does not count as integral.
    for (int i = 0; t && i < 10 && t->typeKind == HK_TYPEDEF; ++i) t = static_cast<const HllType*>(t->kindData);
    return t && (t->typeKind == HK_SIGNED || t->typeKind == HK_UNSIGNED || t->typeKind == HK_ENUM || t->typeKind == HK_CHAR || t->typeKind == HK_BOOL);
}

// An operator method of the older compilers ("op$" and the operator's text up to '.') under the
// name its source gives it.
std::string OperatorName(const std::string& name) {
    // "op$new" becomes "operator new" with a space because the text begins with a letter.
    // "op$(unary *)" keeps just the character behind "(unary " and becomes "operator*".
    if (name.compare(0, 3, "op$") != 0) return name;
    std::string text = name.substr(3, name.find('.', 3) == std::string::npos ? std::string::npos : name.find('.', 3) - 3);
    if (text.compare(0, 7, "(unary ") == 0) text = text.substr(7, 1);
    const bool word = !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]));
    return "operator" + std::string(word ? " " : "") + text;
}

// The mangled name of a method as GNU C 2 writes it only in part.
std::string GnuC2Physical(const std::string& physical, const std::string& method, const char* cls, int clsLength) {
    // The physical text serves here to recognise a destructor: "_$_" gives "~Foo" for class Foo.
    // Otherwise the name is put together from method, class length and class, so "get" becomes
    // "get__3Foo".
    const std::string owner(cls, static_cast<std::size_t>(clsLength));
    std::string out = physical.compare(0, 3, "_$_") == 0 ? "~" + owner
                                                         : method + "__" + std::to_string(clsLength) + owner;
    // A name with a leading "__", as "__eq__3Foo" has, is offered to the demangler, and its result
    // is used when it accepts the name.
    if (out.size() > 2 && out[0] == '_' && out[1] == '_' && HLL_DemangleForLoader(out.c_str()) > 0)
        out = HLL_DemangledResult();
    return out;
}

// The member holding the virtual-table pointer of a class, its own or its first base's (which lies
// at the class's start); false when it has none.
bool TablePointerMember(const HllType* t, HllMember* out, int depth = 0) {
    // The depth limit ends the search when bases form a loop. On false, *out has not been written.
    const HllClassHeader* h = t && t->typeKind == HK_STRUCT ? SYM_ClassHeader(t) : nullptr;
    if (!h || depth > 16) return false;
    const auto* m = static_cast<const HllMember*>(t->kindData);
    if (h->virtualTableMember >= 0) {
        *out = m[h->virtualTableMember];
        return true;
    }
    // Bases come first in the member array, so m[0] is the first base. It is followed only if it
    // is not virtual (attribute 4) and starts at offset 0, since just then its table pointer lies
    // at the start of this class too.
    if (h->baseCount == 0 || (m[0].attributes & 4) || m[0].bitOffset != 0) return false;
    return TablePointerMember(m[0].type, out, depth + 1);
}

// A virtual base of the current compilers' table form: its offset word is the bit distance of
// the base's offset entry before the entry the object's table pointer addresses. The base gets
// the table-pointer member's index and the entry's index in the table.
void TableVirtualBase(std::vector<HllMember>& members, const HllClassHeader& header, std::size_t b) {
    // A class without a table pointer of its own gets a copy of the inherited one as an extra
    // member marked 0x10, so there is an index to refer to. Adding it can move the members, which
    // is why the base is passed by index and not by reference.
    int holder = header.virtualTableMember;
    HllMember inherited{};
    if (holder < 0 && header.baseCount && TablePointerMember(members[0].type, &inherited)) {
        inherited.attributes |= 0x10;
        members.push_back(inherited);
        holder = static_cast<int>(members.size() - 1);
    }
    // Without a table pointer the base keeps its offset word unchanged.
    if (holder < 0) return;
    const HllType* pointer = S().pointerType;
    const int entry = static_cast<int>(pointer && pointer->size ? pointer->size : 4);
    members[b].attributes |= 0x40;
    // The entry index has to be computed before the offset word is overwritten. With 8-byte
    // pointers a word of -192 gives -192 / 8 / 8 = -3.
    members[b].bitSize = static_cast<std::int8_t>(static_cast<std::int32_t>(members[b].bitOffset) / 8 / entry);
    // 0xFFFF in the upper half marks an index in the lower half: member 2 gives 0xFFFF0002.
    members[b].bitOffset = 0xFFFF0000u | static_cast<std::uint32_t>(holder);
}

// The method list of a class: per name its overloads, until the ';' that ends the list.
bool Methods(StabsCursor& c, const char* cls, int clsLength, std::vector<HllMethod>& out) {
    // In "get::12=##5;:3Fooi;2A.;" the name is get, the type 12, the physical text 3Fooi, the
    // visibility 2, the qualifier A and the kind '.'. The last ';' ends the overloads of this
    // name; one more ends the list.
    while (!c.failed && c.Peek() && c.Peek() != ';') {
        // Operator names hold '<' and '>' that open no template: their "::" ends them.
        const bool op = c.end - c.p > 8 && std::memcmp(c.p, "operator", 8) == 0;
        static constexpr char kScope[] = "::";
        const char* colon = op ? std::search(c.p, c.end, kScope, kScope + 2) : NameEnd(c);
        if (colon == c.end) colon = nullptr;
        if (!colon || colon + 1 >= c.end || colon[1] != ':') {
            Malformed(c);
            return false;
        }
        const std::string method = OperatorName(std::string(c.p, static_cast<std::size_t>(colon - c.p)));
        c.p = colon + 2;
        for (;;) {
            HllMethod m{};
            m.type = STABS_ReadType(c);
            if (c.failed || !c.Eat(':')) {
                Malformed(c);
                return false;
            }
            // The physical name runs to the next ';' and is taken as it is, without looking at its
            // characters.
            const char* semi = static_cast<const char*>(std::memchr(c.p, ';', static_cast<std::size_t>(c.end - c.p)));
            if (!semi) {
                Malformed(c);
                return false;
            }
            std::string physical(c.p, static_cast<std::size_t>(semi - c.p));
            c.p = semi + 1;
            const char visibility = c.Take();
            // '0' and '1' set a flag; any other visibility character leaves both clear.
            if (visibility == '0') m.flags |= 2;
            else if (visibility == '1') m.flags |= 1;
            if (c.Peek() >= 'A' && c.Peek() <= 'D') c.Take();
            const char how = c.Take();
            // A virtual method adds its table index and, optionally, the class that holds the
            // entry: "*2;5;" is index 2 in class 5. The '?' and '.' kinds have nothing further.
            if (how == '*') {
                m.flags |= 4;
                std::int64_t index;
                if (!ReadDecimal(c, &index) || !c.Eat(';')) {
                    Malformed(c);
                    return false;
                }
                m.vtableIndex = static_cast<std::int16_t>(index);
                if (c.Peek() != ';') {
                    STABS_ReadType(c);  // the class that holds the table entry
                    if (!c.Eat(';')) {
                        Malformed(c);
                        return false;
                    }
                }
            } else if (how == '?') {
                m.flags |= 8;
            } else if (how != '.') {
                Malformed(c);
                return false;
            }
            // Methods of a nameless class are read to move the cursor past them but are not kept.
            if (clsLength > 0) {
                if (out.size() >= kMaxMembers) {
                    Malformed(c);
                    return false;
                }
                // GNU C 2 wrote only the argument part; a complete (IA64) mangled name, which
                // later compilers write beside the same marker, stays as it is.
                if (STABS_Options().gnuC2 && !STABS_Options().gcc3 && physical.compare(0, 2, "_Z") != 0)
                    physical = GnuC2Physical(physical, method, cls, clsLength);
                int n = 0;
                // Both names are copied, because method and physical are local strings.
                m.name = STABS_KeepName(method.c_str(), static_cast<int>(method.size()), &n);
                m.nameLength = static_cast<std::uint16_t>(n);
                m.linkageName = STABS_KeepName(physical.c_str(), static_cast<int>(physical.size()), &n);
                m.linkageLength = static_cast<std::uint16_t>(n);
                out.push_back(m);
            }
            if (c.Eat(';')) break;  // the last overload of this name
        }
    }
    return !c.failed;
}

std::string MemberName(const HllMember& m) { return std::string(m.name, m.nameLength); }

// Reads size, bases, members, methods and the table-pointer part in this order and stores the
// result. "s8a:1,0,32;b:2,32,16;;" has 8 bytes, with a at bit 0 for 32 bits and b at bit 32 for
// 16. Errors in the size or the bases return null; later ones still store what has been read.
HllType* Structure(StabsCursor& c, std::int32_t number, bool isUnion, const char* name, int length, bool typedefName) {
    std::int64_t size;
    if (!ReadDecimal(c, &size)) {
        Malformed(c);
        return nullptr;
    }
    HllType t{};
    t.typeKind = isUnion ? HK_UNION : HK_STRUCT;
    t.size = static_cast<std::uint32_t>(size);
    std::vector<HllMember> members;
    HllClassHeader header{};
    header.virtualTableMember = -1;
    if (c.Eat('!')) {
        std::int64_t bases = 0;
        if (!ReadDecimal(c, &bases) || !c.Eat(',') || bases < 0 || bases > static_cast<std::int64_t>(kMaxMembers)) {
            Malformed(c);
            return nullptr;
        }
        // Flag 8 says that a class header goes with the members, and SYM_ClassHeader is used on
        // types that have it.
        t.typeFlags |= 8;
        header.baseCount = static_cast<std::uint16_t>(bases);
        // In "!1,020,5;" there is one base: '0' for not virtual, '2' for the visibility, offset 0
        // and type 5. Bases are added before any member, so base i is member i; the search for
        // table pointers and the pass over virtual bases rely on it.
        for (std::int64_t i = 0; i < bases && !c.failed; ++i) {
            HllMember m{};
            if (c.Take() == '1') m.attributes |= 4;
            if (c.Take() == '0') m.attributes |= 2;
            std::int64_t offset;
            if (!ReadDecimal(c, &offset) || !c.Eat(',')) {
                Malformed(c);
                return nullptr;
            }
            m.bitOffset = static_cast<std::uint32_t>(offset);
            m.type = STABS_ReadType(c);
            // A base member is named after its type as far as that is known by now.
            if (m.type) m.name = m.type->name, m.nameLength = m.type->nameLength;
            if (!c.Eat(';')) {
                Malformed(c);
                return nullptr;
            }
            members.push_back(m);
        }
    }
    while (!c.failed && c.Peek() && c.Peek() != ';') {
        const char* colon = NameEnd(c);
        if (!colon) {
            Malformed(c);
            break;
        }
        if (colon + 1 < c.end && colon[1] == ':') break;  // the method list
        HllMember m{};
        int n = 0;
        m.name = STABS_KeepName(c.p, static_cast<int>(colon - c.p), &n);
        m.nameLength = static_cast<std::uint16_t>(n);
        // Names that begin with '$' or '.' are compiler-made and get the mark 0x10.
        if (n && (m.name[0] == '$' || m.name[0] == '.')) m.attributes |= 0x10;
        // The index is taken before the member is added, so it equals the position the member will
        // have.
        if ((n >= 3 && std::memcmp(m.name, ".vf", 3) == 0) || (n >= 5 && std::memcmp(m.name, "_vptr", 5) == 0))
            header.virtualTableMember = static_cast<std::int16_t>(members.size());
        c.p = colon + 1;
        if (c.Eat('/')) {
            const char v = c.Take();
            if (v == '0') m.attributes |= 2;
            else if (v == '1') m.attributes |= 1;
        }
        if (c.Peek() == 'T') {
            CompilerBug(c);
            break;
        }
        m.type = STABS_ReadType(c);
        if (c.failed) break;
        if (c.Eat(':')) {
            // A static member: its physical name names the object; the member record has no
            // room for it, so it is skipped.
            const char* semi = static_cast<const char*>(std::memchr(c.p, ';', static_cast<std::size_t>(c.end - c.p)));
            if (!semi) {
                Malformed(c);
                break;
            }
            m.attributes |= 0x28;
            t.typeFlags |= 0x10;
            c.p = semi + 1;
        } else {
            std::int64_t offset, bits;
            if (!c.Eat(',') || !ReadDecimal(c, &offset) || !c.Eat(',') || !ReadDecimal(c, &bits) || !c.Eat(';')) {
                Malformed(c);
                break;
            }
            // A size and offset of 0 get the same mark as a static member. Otherwise bitSize is
            // set just for integral types whose width or position is not that of a whole object:
            // 32 bits at 64 in a four-byte int is a plain member, 3 bits at 37 is a bit field with
            // bitSize 3.
            m.bitOffset = static_cast<std::uint32_t>(offset);
            if (offset == 0 && bits == 0) m.attributes |= 0x28;
            else if (IsIntegral(m.type) && m.type &&
                     (static_cast<std::uint64_t>(bits) != 8ull * m.type->size || offset % 8 != 0))
                m.bitSize = static_cast<std::int8_t>(bits);
        }
        if (members.size() >= kMaxMembers) {
            Malformed(c);
            break;
        }
        members.push_back(m);
    }
    std::vector<HllMethod> methods;
    // Text left before the ';' is the method list, and methods need a class header.
    if (!c.failed && c.Peek() && c.Peek() != ';') {
        t.typeFlags |= 8;
        Methods(c, name, length, methods);
    }
    c.Eat(';');
    if (!c.failed && c.Eat('~')) {
        // One optional mark, '=', '+' or '-', is passed over before the '%'.
        if (!c.Eat('=') && !c.Eat('+')) c.Eat('-');
        if (c.Eat('%')) {
            header.virtualTableHolder = STABS_ReadType(c);
            if (c.Eat(',')) {
                const char* semi = static_cast<const char*>(std::memchr(c.p, ';', static_cast<std::size_t>(c.end - c.p)));
                const std::string pointer(c.p, semi ? static_cast<std::size_t>(semi - c.p) : 0);
                // The text names the table-pointer member itself. This overrides a choice made
                // from the member names above.
                for (std::size_t i = 0; i < members.size(); ++i)
                    if (MemberName(members[i]) == pointer) header.virtualTableMember = static_cast<std::int16_t>(i);
                c.p = semi ? semi : c.end;
            } else {
                // Without a name the first member beginning with "$vf" is taken. Its name is cut
                // to these three characters and its attributes are replaced, not added to.
                for (std::size_t i = 0; i < members.size(); ++i) {
                    if (members[i].nameLength < 3 || std::memcmp(members[i].name, "$vf", 3) != 0) continue;
                    members[i].nameLength = 3;
                    members[i].attributes = 3;
                    header.virtualTableMember = static_cast<std::int16_t>(i);
                    break;
                }
            }
        }
        c.Eat(';');
    }
    // Virtual bases: the compiler's pointer member to each one.
    for (std::size_t b = 0; b < header.baseCount && b < members.size(); ++b) {
        // For a class with number 12 and a virtual base Base, the pointer member is called "$vb12"
        // or "_vb$Base". The first form says nothing about the base and is renamed to "__P_Base".
        if (!(members[b].attributes & 4) || !members[b].type) continue;
        bool pointerFound = false;
        const HllType* base = members[b].type;
        const std::string baseName(base->name ? base->name : "", base->nameLength);
        const std::string numbered = "$vb" + std::to_string(number & 0xFFFF);
        // The search starts behind the bases, which are members themselves.
        for (std::size_t i = header.baseCount; i < members.size(); ++i) {
            const std::string n = MemberName(members[i]);
            if (n != numbered && n != "_vb$" + baseName) continue;
            if (n == numbered) {
                const std::string renamed = "__P_" + baseName;
                int k = 0;
                members[i].name = STABS_KeepName(renamed.c_str(), static_cast<int>(renamed.size()), &k);
                members[i].nameLength = static_cast<std::uint16_t>(k);
            }
            members[i].attributes |= 0x10;
            // The base's offset word has no meaning for a virtual base: it carries the index.
            members[b].bitOffset = 0xFFFF0000u | static_cast<std::uint32_t>(i);
            pointerFound = true;
            break;
        }
        // Without a pointer member, a negative offset word marks the table form. It may add a
        // member, but the loop runs over the base count and is not affected.
        if (!pointerFound && static_cast<std::int32_t>(members[b].bitOffset) < 0) TableVirtualBase(members, header, b);
    }
    // This has to run before the choice of allocation below, because it can turn on flag 8 and
    // with it the need for a header.
    if (STABS_Options().cfront && !(t.typeFlags & 8)) {
        t.typeFlags |= isUnion ? 0x30 : 0x38;
        std::uint32_t named = 0;
        for (const HllMember& m : members) named += m.nameLength && m.name[0] == 'P';
        header.countWord = 2 * named;
        header.kind = 8;
    }
    HllMember* items;
    if (t.typeFlags & 8) {
        // The methods are copied out first, because the header that points to them is handed over
        // with the members.
        if (!methods.empty()) {
            header.methods = static_cast<HllMethod*>(DBG_Alloc(sizeof(HllMethod) * methods.size()));
            std::copy(methods.begin(), methods.end(), header.methods);
            header.methodCount = static_cast<std::uint16_t>(methods.size());
        }
        items = SYM_AllocClassMembers(static_cast<std::uint32_t>(members.size()), header, DBG_Alloc);
    } else {
        items = static_cast<HllMember*>(DBG_Alloc(sizeof(HllMember) * (members.empty() ? 1 : members.size())));
    }
    std::copy(members.begin(), members.end(), items);
    t.kindData = items;
    t.count = static_cast<std::uint32_t>(members.size());
    std::string full;
    WithName(t, isUnion ? "union" : (t.typeFlags & 8) ? "class" : "struct", name, length, typedefName, full);
    HllType* stored = Store(number, t, full.c_str(), static_cast<int>(full.size()), c);
    // Store may have kept an older record after a conflict. Comparing the member pointer makes
    // sure the definition just read was taken before the class is queued for STABS_ResolveMethods.
    if (stored && (stored->typeFlags & 8) && stored->kindData == items && SYM_ClassHeader(stored)->methodCount)
        S().classes.push_back(stored);
    return stored;
}

// Handles declarations such as "xsfoo:", a struct foo defined elsewhere or later. The record gets
// flag 0x10, by which Store and STABS_MergeTypeDeclarations recognise it as incomplete.
HllType* Forward(StabsCursor& c, std::int32_t number) {
    const char kind = c.Take();
    const char* colon = NameEnd(c);
    if ((kind != 's' && kind != 'u' && kind != 'e') || !colon) {
        Malformed(c);
        return nullptr;
    }
    const int length = static_cast<int>(colon - c.p);
    const char* name = c.p;
    c.p = colon + 1;
    HllType** slot = STABS_Slot(number);
    if (!slot) return nullptr;
    // A number that already has a real type keeps it. An overlong name is not recorded, and the
    // slot's content is returned, which may be null.
    if ((*slot && (*slot)->typeKind != HK_PLACEHOLDER) || length >= kLongName) return *slot;
    if (!*slot) *slot = Placeholder();
    HllType* t = *slot;
    // A union or an enumeration stays a placeholder, which Store fills with whatever definition
    // follows.
    t->typeKind = kind == 's' ? HK_STRUCT : HK_PLACEHOLDER;
    int n = 0;
    // The name is composed as WithName does it, "struct foo" in C and "foo" in C++, so that it can
    // match the complete type later.
    std::string full = STABS_Options().cpp ? std::string(name, static_cast<std::size_t>(length))
                                           : std::string(kind == 's' ? "struct " : kind == 'u' ? "union " : "enum ") +
                                                 std::string(name, static_cast<std::size_t>(length));
    t->name = STABS_KeepName(full.c_str(), static_cast<int>(full.size()), &n);
    t->nameLength = static_cast<std::uint16_t>(n);
    t->typeFlags = 0x14;
    S().forwardSeen = true;
    return t;
}

}  // namespace

HllType* STABS_NewType(const HllType& templ, const char* name, int length) {
    int n = 0;
    const char* kept = STABS_KeepName(name, length, &n);
    return DBG_AddNamedType(&templ, kept, n);
}

// Returns a zero-terminated copy that does not depend on the caller's buffer; length 0 gives an
// empty string, not null. A name longer than 4096 is replaced by "@1", "@2" and so on. The static
// buffer is in use just until the copy is made, and *outLength is the length after replacement.
const char* STABS_KeepName(const char* name, int length, int* outLength) {
    static char generated[16];
    if (length > kLongName) {
        std::snprintf(generated, sizeof generated, "@%u", ++S().generated);
        name = generated;
        length = static_cast<int>(std::strlen(generated));
    }
    *outLength = length;
    auto* copy = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(length) + 1));
    if (length) std::memcpy(copy, name, static_cast<std::size_t>(length));
    copy[length] = 0;
    return copy;
}

// Returns file and number in one value: "7" gives 7 and "(1,2)" gives 65536 + 2 = 65538. Malformed
// or negative input gives -1 and leaves the cursor unmarked, so reporting is up to the caller.
// Numbers out of range are raised through LOAD_Error.
std::int32_t STABS_ReadTypeNumber(StabsCursor& c) {
    std::int64_t file = 0, number;
    if (c.Eat('(')) {
        if (!ReadDecimal(c, &file) || !c.Eat(',') || !ReadDecimal(c, &number) || !c.Eat(')')) return -1;
    } else if (!ReadDecimal(c, &number)) {
        return -1;
    }
    if (file < 0 || number < 0) return -1;
    if (file >= kMaxFiles || static_cast<std::uint64_t>(number) > kMaxNumber) LOAD_Error("#load_typeov");
    return static_cast<std::int32_t>((file << 16) | number);
}

// Returns the place of a type number and creates its table on first use. The address points into a
// vector that can grow, so it must not be held while more of the string is parsed; ask for the
// slot again afterwards.
HllType** STABS_Slot(std::int32_t number) {
    StabsState& s = S();
    const std::size_t file = static_cast<std::uint32_t>(number) >> 16, n = number & 0xFFFF;
    if (file >= kMaxFiles) LOAD_Error("#load_typeov");
    if (n >= kMaxSlots) LOAD_Error("#load_typeov");
    if (file >= s.files.size()) s.files.resize(file + 1, nullptr);
    if (!s.files[file]) {
        s.owned.push_back(std::make_unique<StabsTypeTable>());
        s.files[file] = s.owned.back().get();
    }
    std::vector<HllType*>& slots = s.files[file]->slots;
    if (n >= slots.size()) {
        // Growth doubles the number with a floor of 256 and a ceiling of 65534: number 10 makes
        // 256 slots, 300 makes 600, and 65533 makes 65534.
        const std::size_t size = std::max<std::size_t>(n + 1, std::min(kMaxSlots, std::max<std::size_t>(256, 2 * n)));
        // Just the added slots are counted, which keeps the total right when a table grows again.
        s.totalSlots += size - slots.size();
        if (s.totalSlots > kMaxTotalSlots) LOAD_Error("#load_typeov");
        slots.resize(size, nullptr);
    }
    return &slots[n];
}

// Reads a type in any position: "5" refers to a type and "5=*1" defines it on the spot. An unknown
// number gets a placeholder, so null comes back only after an error in the string.
HllType* STABS_ReadType(StabsCursor& c) {
    if (c.failed) return nullptr;
    const std::int32_t number = STABS_ReadTypeNumber(c);
    if (number < 0) {
        Malformed(c);
        return nullptr;
    }
    if (c.Eat('=')) return STABS_ParseType(c, number, "", 0, false);
    HllType** slot = STABS_Slot(number);
    if (!*slot) *slot = Placeholder();
    return *slot;
}

namespace {
HllType* ParseDefinition(StabsCursor& c, std::int32_t number, const char* name, int nameLength, bool typedefName);
}  // namespace

// Definitions nest through their type numbers; a nesting deeper than any compiler writes is a
// malformed string, not a reason to run out of stack.
HllType* STABS_ParseType(StabsCursor& c, std::int32_t number, const char* name, int nameLength, bool typedefName) {
    // Counts the definitions open at this moment across all recursive calls.
    static int depth = 0;
    if (depth >= kMaxNesting) {
        Malformed(c);
        return nullptr;
    }
    ++depth;
    // The destructor lowers the count on every return, however the definition ends.
    struct Leave {
        ~Leave() { --depth; }
    } leave;
    return ParseDefinition(c, number, name, nameLength, typedefName);
}

namespace {
HllType* ParseDefinition(StabsCursor& c, std::int32_t number, const char* name, int nameLength, bool typedefName) {
    StabsState& s = S();
    // -1 means that no size attribute was read.
    int sizeAttribute = -1;
    // The loop goes round again after something that stands before the definition proper, such as
    // a size attribute; the other cases return.
    for (;;) {
        if (c.failed) return nullptr;
        const char d = c.Peek();
        if (IsDigit(d) || d == '(') {
            const std::int32_t ref = STABS_ReadTypeNumber(c);
            if (ref < 0) {
                Malformed(c);
                return nullptr;
            }
            // A type defined as itself is void: "19=19" stores a void record, called "void" when
            // the stab gives no name.
            if (ref == number) {
                HllType t{};
                t.typeKind = HK_VOID13;
                return Store(number, t, nameLength ? name : "void", nameLength ? nameLength : 4, c);
            }
            // A reference can carry its own definition, as in "5=6=*1": type 6 is defined first
            // and 5 becomes its alias.
            HllType* target = c.Eat('=') ? STABS_ParseType(c, ref, "", 0, false) : *STABS_Slot(ref);
            // The slot is looked up anew, because parsing the nested definition may have moved the
            // table.
            if (!target) target = *STABS_Slot(ref) = Placeholder();
            return StoreAlias(number, target, name, nameLength, c);
        }
        c.Take();
        if (d > 'x') {
            Malformed(c);
            return nullptr;
        }
        switch (d) {
            case '*': case '&': {
                HllType* target = STABS_ReadType(c);
                if (!target) return nullptr;
                HllType t{};
                t.typeKind = d == '*' ? HK_POINTER : HK_REFERENCE;
                t.size = s.pointerType ? s.pointerType->size : 4;
                t.kindData = target;
                // A pointer to an offset or method type becomes one of its own kind and takes over
                // the class. The target therefore has to be defined already, since a placeholder
                // gives an ordinary pointer.
                if (d == '*' && target->typeKind == HK_OFFSET) {
                    t.typeKind = HK_MEMBERPTR;
                    t.memberClass = target->memberClass;
                } else if (d == '*' && target->typeKind == HK_METHOD) {
                    t.typeKind = HK_METHODPTR;
                    t.memberClass = target->memberClass;
                    if (t.size == 4) t.typeFlags |= 8;
                }
                return Store(number, t, name, nameLength, c);
            }
            case '#': {
                HllType t{};
                t.typeKind = HK_METHOD;
                // "##5;" gives just the result type. The longer "#4,5,6;" names class 4, result 5
                // and an argument 6, which is read past and not kept.
                if (c.Eat('#')) {
                    HllType* result = STABS_ReadType(c);
                    t.kindData = result;
                } else {
                    HllType* cls = STABS_ReadType(c);
                    if (!c.Eat(',')) {
                        Malformed(c);
                        return nullptr;
                    }
                    t.kindData = STABS_ReadType(c);
                    t.memberClass = cls;
                    while (c.Eat(',')) STABS_ReadType(c);
                    if (!c.Eat(';')) {
                        Malformed(c);
                        return nullptr;
                    }
                    HllType* stored = Store(number, t, "M?", 2, c);
                    // The class is remembered by record, so that STABS_ResolveMethods can set the
                    // owner of methods that use this type.
                    if (stored && cls) s.methodClasses[stored] = cls;
                    return stored;
                }
                if (!c.Eat(';')) {
                    Malformed(c);
                    return nullptr;
                }
                return Store(number, t, "M?", 2, c);
            }
            case '@': {
                // "@s" is a size in bits for the definition that follows, rounded up to bytes:
                // "@s16;" gives (16 + 7) / 8 = 2. Without the 's', "@4,5;" is a member offset in
                // class 4 to type 5.
                if (c.Eat('s')) {
                    std::int64_t bits;
                    if (!ReadDecimal(c, &bits) || !c.Eat(';') || bits < 0 || bits > 0x10000) {
                        Malformed(c);
                        return nullptr;
                    }
                    sizeAttribute = static_cast<int>((bits + 7) / 8);
                    continue;
                }
                HllType* cls = STABS_ReadType(c);
                if (!c.Eat(',')) {
                    Malformed(c);
                    return nullptr;
                }
                HllType t{};
                t.typeKind = HK_OFFSET;
                t.kindData = STABS_ReadType(c);
                t.memberClass = cls;
                if (!c.Eat(';')) {
                    Malformed(c);
                    return nullptr;
                }
                return Store(number, t, "m?", 2, c);
            }
            case '-': {
                // A built-in type by its negative number behind a size attribute.
                std::int64_t code;
                if (!ReadDecimal(c, &code) || !c.Eat(';')) {
                    Malformed(c);
                    return nullptr;
                }
                // The '-' has been taken above, so the code is positive here. Other codes are
                // passed over and the loop reads on behind them.
                if (code != 16 && code != 20) continue;
                HllType t{};
                t.typeKind = code == 16 ? HK_BOOL : HK_CHAR;
                t.size = sizeAttribute > 0 ? static_cast<std::uint32_t>(sizeAttribute) : 1;
                return Store(number, t, name, nameLength, c);
            }
            case 'k': case 'B': {
                // const and volatile: the qualified type stands for its base.
                HllType* target = STABS_ReadType(c);
                return target ? StoreAlias(number, target, name, nameLength, c) : nullptr;
            }
            case 'S': {
                HllType t{};
                t.typeKind = HK_SET;
                t.kindData = STABS_ReadType(c);
                // Without a size attribute a set takes four bytes.
                t.size = sizeAttribute > 0 ? static_cast<std::uint32_t>(sizeAttribute) : 4;
                return Store(number, t, name, nameLength, c);
            }
            case 'a': {
                if (!c.Eat('r')) {
                    Malformed(c);
                    return nullptr;
                }
                // "ar1;0;9;2" has index type 1, bounds 0 to 9 and elements of type 2. The index
                // type must be read to reach the bounds but is not stored.
                HllType* index = STABS_ReadType(c);
                std::int64_t lower, upper;
                if (!c.Eat(';') || !ReadDecimal(c, &lower) || !c.Eat(';')) {
                    Malformed(c);
                    return nullptr;
                }
                if (c.Eat('J')) {
                    std::int64_t ignored;
                    ReadDecimal(c, &ignored);
                    // A 'J' in place of the upper bound means that it is open. It is set one below
                    // the lower bound, so the count and the size come out as 0; unsigned
                    // arithmetic avoids an overflow at the smallest value.
                    upper = static_cast<std::int64_t>(static_cast<std::uint64_t>(lower) - 1);
                } else if (!ReadDecimal(c, &upper)) {
                    Malformed(c);
                    return nullptr;
                }
                if (!c.Eat(';')) {
                    Malformed(c);
                    return nullptr;
                }
                HllType* element = STABS_ReadType(c);
                if (!element) return nullptr;
                auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
                *b = HllArrayBounds{static_cast<std::int32_t>(lower), static_cast<std::int32_t>(upper), element, nullptr};
                (void)index;
                HllType t{};
                t.typeKind = HK_ARRAY;
                t.count = 1;
                t.kindData = b;
                // For 0 to 9 the count is 10, which makes 40 bytes with four-byte elements. An
                // element that is an alias gives size 0 at this point.
                const std::uint64_t count = static_cast<std::uint64_t>(upper) - static_cast<std::uint64_t>(lower) + 1;
                t.size = element->typeKind == HK_TYPEDEF ? 0 : static_cast<std::uint32_t>(count) * element->size;
                return Store(number, t, name, nameLength, c);
            }
            case 'b': {
                HllType* base = STABS_ReadType(c);
                std::int64_t low, high, first, last;
                if (!c.Eat(';') || !ReadDecimal(c, &low) || !c.Eat(';') || !ReadDecimal(c, &high) || !c.Eat(';') ||
                    !ReadDecimal(c, &first) || !c.Eat(';') || !ReadDecimal(c, &last) || !c.Eat(';')) {
                    Malformed(c);
                    return nullptr;
                }
                HllType t{};
                t.typeKind = HK_BIT;
                // A base equal to this type's own slot stands for no other type, so an int is
                // used: the signed one when the lower bound is not 0, else the unsigned one.
                t.kindData = base == *STABS_Slot(number) ? (low ? s.intType : s.unsignedIntType) : base;
                t.size = SizeBy(static_cast<std::uint32_t>(static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low)));
                const std::uint32_t width = static_cast<std::uint32_t>(static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1);
                // The first bit and the width share the count: bits 0 to 2 have width 3 and give
                // 0x300.
                t.count = static_cast<std::uint32_t>(first) | (width << 8);
                return Store(number, t, name, nameLength, c);
            }
            case 'e': return Enumeration(c, number, name, nameLength, typedefName, sizeAttribute);
            case 'f': {
                HllType* result = STABS_ReadType(c);
                HllType t{};
                t.typeKind = HK_FUNCTION;
                t.count = 1;
                t.kindData = result;
                // The flag is left off while the result type is still a placeholder.
                if (result && result->typeKind != HK_PLACEHOLDER) t.typeFlags |= 4;
                return Store(number, t, name, nameLength, c);
            }
            case 'r': return Range(c, number, name, nameLength, sizeAttribute);
            case 's': case 'u': return Structure(c, number, d == 'u', name, nameLength, typedefName);
            case 'x': return Forward(c, number);
            default: Malformed(c); return nullptr;
        }
    }
}

}  // namespace

// A struct or union declared ahead ('x') takes the members of a complete one of the same name.
void STABS_MergeTypeDeclarations() {
    StabsState& s = S();
    if (!s.forwardSeen) return;
    SymbolProgram* p = SYM_CurrentProgram();
    // The first pass gathers the complete types by name. Declarations are left out, or they could
    // be merged with themselves; of several types with one name the first is kept.
    std::unordered_map<std::string, HllType*> complete;
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if ((t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) || !t->nameLength) continue;
        if (!t->count && (t->typeFlags & 0x10)) continue;
        complete.emplace(std::string(t->name, t->nameLength), t);
    }
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->typeKind != HK_STRUCT || t->count || !(t->typeFlags & 0x10)) continue;
        // The mark is removed even if no complete type is found, so such a record remains as a
        // struct without members.
        t->typeFlags &= static_cast<std::uint8_t>(~0x10);
        std::string name(t->name, t->nameLength);
        auto hit = complete.find(name);
        // In C the complete type may carry the keyword in its name while the declaration does not.
        if (hit == complete.end() && !STABS_Options().cpp) hit = complete.find("struct " + name);
        if (hit == complete.end()) continue;
        // The member array is shared, not copied, so both records point to the same members and
        // class header.
        t->typeFlags = hit->second->typeFlags;
        t->size = hit->second->size;
        t->kindData = hit->second->kindData;
        t->count = hit->second->count;
    }
    // Variables got their end when their type could still be incomplete. It is computed again: at
    // 0x1000 a type grown from 4 to 12 bytes moves the end from 0x1003 to 0x100B.
    for (auto* i = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); i; i = i->next)
        if (i->kind == SYM_KIND_VARIABLE && static_cast<SymbolTyped*>(i)->type)
            i->end = i->start + static_cast<SymbolTyped*>(i)->type->size - 1;
}

// The methods' method types name their classes only here, while the unit's records are its own:
// merging makes the equal method types of two classes one.
void STABS_ResolveMethods() {
    StabsState& s = S();
    for (HllType* cls : s.classes) {
        if (!(cls->typeFlags & 8)) continue;  // redefined since without methods
        HllClassHeader* h = SYM_ClassHeader(cls);
        for (std::uint32_t i = 0; i < h->methodCount; ++i) {
            HllMethod& m = h->methods[i];
            // A method with an owner has been handled before, for example when its class is queued
            // twice. Stopping there keeps the result type from being unwrapped a second time.
            if (m.owner || !m.type) break;
            if (m.type->typeKind == HK_METHOD) {
                // The class comes from the long '#' form if that was used; the short "##" form
                // names none, so the class that lists the method becomes the owner.
                auto owner = s.methodClasses.find(m.type);
                m.owner = owner != s.methodClasses.end() ? owner->second : cls;
                // The method's type is replaced by its result type. The owner has to be looked up
                // before, because the lookup uses the method type's record.
                m.type = static_cast<HllType*>(m.type->kindData);
            } else if (m.type->typeKind == HK_FUNCTION) {
                m.type = static_cast<HllType*>(m.type->kindData);
            }
        }
    }
    // Both lists hold pointers to this unit's types and must not carry over to the next.
    s.classes.clear();
    s.methodClasses.clear();
}

// Turns alias records into copies of the type they finally name, sharing its members or bounds. An
// alias resolved while its target is still an empty declaration copies that empty state.
void STABS_ResolveAliases() {
    SymbolProgram* p = SYM_CurrentProgram();
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->typeKind != HK_TYPEDEF) continue;
        const HllType* f = static_cast<const HllType*>(t->kindData);
        // Up to ten aliases in a row are followed. A longer chain, or one that leads back to
        // itself, is left as it is.
        for (int i = 0; f && f->typeKind == HK_TYPEDEF && i < 9; ++i) f = static_cast<const HllType*>(f->kindData);
        if (!f || f->typeKind == HK_TYPEDEF) continue;
        t->typeKind = f->typeKind;
        t->size = f->size;
        t->spare = f->spare;
        t->kindData = f->kindData;
        t->count = f->count;
        // The low three flag bits stay the alias's own and the others come from the target: 0x06
        // with a target of 0x1C gives 0x06 | 0x18 = 0x1E. The class header bit has to come along,
        // because kindData now points to the target's members.
        t->typeFlags = static_cast<std::uint8_t>((t->typeFlags & 0x07) | (f->typeFlags & 0xF8));
        // An alias without a name takes the name of its target.
        if (!t->nameLength) {
            t->name = f->name;
            t->nameLength = f->nameLength;
        }
    }
}

// Prepares the tables for a new set of type numbers. Hashed tables are kept and the others are
// freed; the type records themselves are not touched.
void STABS_ResetTypeTables() {
    StabsState& s = S();
    // The file list holds plain pointers to the tables, so it is emptied before any of them is
    // freed.
    s.files.assign(1, nullptr);
    std::vector<std::unique_ptr<StabsTypeTable>> kept;
    for (auto& t : s.owned)
        if (t->hashed) kept.push_back(std::move(t));
    s.owned = std::move(kept);
    // The total is counted again from the tables kept, so that the slots of freed ones no longer
    // weigh on the limit.
    s.totalSlots = 0;
    for (const auto& t : s.owned) s.totalSlots += t->slots.size();
    s.includeIndex = 0;
}
