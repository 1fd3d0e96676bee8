// Access classes, symbol paths and the address forms of the primary level.
#include <cstring>

#include "expr/access_h8.h"
#include "expr/par_internal.h"

namespace {

ParState& g = g_par;

// The word that the H8 table gives to the name E. ReplaceClass compares against it to tell E: from
// a class that replaces the old one.
constexpr std::uint32_t kEmulationClass = 0xBF100000;

void UpperToken() {
    for (std::size_t i = 0; i < g.toklen; ++i)
        if (g.toktext[i] >= 'a' && g.toktext[i] <= 'z') g.toktext[i] -= 32;
}

// The table ends at an entry with an empty name. The comparison stops at the width of the name
// field, so the length test is needed to reject a longer name that merely begins with a full-width
// entry. Callers pass upper-case text, because the match is case-sensitive.
const AccessClassEntry* FindClass(const AccessClassEntry* table, const char* name) {
    for (const AccessClassEntry* e = table; e->name[0]; ++e)
        if (std::strncmp(e->name, name, sizeof e->name) == 0 && std::strlen(name) <= sizeof e->name)
            return e;
    return nullptr;
}

// Types 0 and 6 are outside the set, so a value cannot become an address while the empty
// descriptor (type 0) is current.
bool KnownForAddress(std::uint32_t type) {
    return (type >= 1 && type <= 5) || (type >= 7 && type <= 29) || type == 154;
}

bool IsValueOrSymbolToken(std::uint32_t t) {
    switch (t) {
        case TK_BINARY: case TK_HEXNUM: case TK_DECIMAL: case TK_FLOAT: case TK_TIME: case TK_CHAR:
        case TK_STRING: case TK_MASK: case TK_HEXMASK: case TK_FUNC: case TK_LPAREN: case TK_LBRACE:
        case TK_PROG: case TK_LINE: case TK_LINEPATH: case TK_SYMBOL: case TK_PATHPART:
        case TK_PROGPATH:
            return true;
        default:
            return false;
    }
}

bool IsAloneEnd(std::uint32_t t) {
    return t == TK_END || t == TK_BLANK || t == TK_COMMA || t == TK_SEMI || t == TK_EOL;
}

// Replaces the class of one address; E: sets the emulation-memory bit instead.
void ReplaceClass(ParAddress& a, std::uint32_t word, const char* pos) {
    // E: on an existing address keeps its class and adds the top bit: D (0x21000000) becomes ED
    // (0xA1000000), and P (0x11000000) becomes EP (0x91000000). Classes without such a counterpart
    // are refused first with error 339.
    if (word == kEmulationClass) {
        if (!KnownForAddress(a.type)) PAR_Error(368, pos);
        if (PAR_Unvalid_E_AccessMode(a.type, a.access) != 0) PAR_Error(339, pos);
        a.access |= 0x80000000u;
        return;
    }
    if (!PAR_AddrTypeKnown(a.type)) PAR_Error(224, pos);
    // Only the upper half holds the class; the low 16 bits of the old access word survive the
    // change.
    a.access = (word & 0xFFFF0000u) | (a.access & 0xFFFFu);
}

// The segment and bank forms: no address type of this program has them.
[[noreturn]] void SegmentForm(const AddressDescriptor* d, const char* pos) {
    if (!d) PAR_Error(358, pos);
    PAR_Error(293, pos);
}

// Calls the symbol or segment function (record index 0 or 2) of the current tables.
std::int32_t CallLookup(int index) {
    const FunctionEntry* dev = PAR_DeviceTableInForce();
    const FunctionEntry* t = dev ? dev : PAR_GeneralFunctionTable();
    if (!t || !t[0].name[0] || !t[index].handler) {
        PAR_SetRoutineKey("#sym_notavail");
        return -1;
    }
    std::int64_t result[1] = {0};
    void* const args[1] = {g.sympath};
    t[index].handler(result, args);
    // Only the low 32 bits count, so a handler may store -1 as a 32-bit or a 64-bit value and both
    // are seen as -1.
    return static_cast<std::int32_t>(result[0] & 0xFFFFFFFF);
}

void AppendPath(const char* text, std::size_t n, const char* pos) {
    // A length of exactly PAR_TEXT_MAX is allowed, so the buffer needs one more byte for the
    // terminating zero.
    if (g.sympath_len + n > PAR_TEXT_MAX) PAR_Error(267, pos);
    std::memcpy(g.sympath + g.sympath_len, text, n);
    g.sympath_len += n;
    g.sympath[g.sympath_len] = 0;
}

bool PathValueToken(std::uint32_t t) {
    return t == TK_PATHPART || t == TK_SYMBOL || t == TK_PROG || t == TK_LINE;
}

// Walks the parts of a symbol path; lookup is done in the evaluating pass only.
void WalkPath(bool evaluate) {
    bool after_linepath = false;
    bool had_value = false;
    if (evaluate) g.symaddr = ParAddress{};
    for (;;) {
        std::uint32_t t = g.token;
        const char* pos = g.tokstart;
        if (evaluate) {
            if (PathValueToken(t)) {
                // From the second value token on, one entry is discarded per token, so a path with
                // three of them discards two. TK_PROGPATH and TK_LINEPATH do not count here.
                if (had_value) PAR_Pop_Discard();
                had_value = true;
            }
            AppendPath(g.toktext, g.toklen, pos);
            // The lookup runs after each part with the path so far, so a path of three parts makes
            // three calls and every prefix must resolve too.
            if (CallLookup(0) == -1) PAR_Error(219, pos);
        }
        // These three tokens end a path. TK_PROG can only be its first token, since none of the
        // order checks below accepts it as a follower.
        if (t == TK_SYMBOL || t == TK_PROG || t == TK_LINE) return;
        if (evaluate) PAR_Scan();
        else PAR_Scan_Syntaxcheck();
        std::uint32_t n = g.token;
        if (t == TK_PROGPATH) {
            if (n != TK_LINE && n != TK_LINEPATH && n != TK_SYMBOL && n != TK_PATHPART)
                PAR_Error(222, g.tokstart);
        } else if (t == TK_LINEPATH) {
            if (n != TK_LINE && n != TK_PATHPART) PAR_Error(221, g.tokstart);
            // Once set, the flag stays set: after a line path and a path part, only further path
            // parts or a symbol may follow. A path therefore holds at most one line path.
            after_linepath = n == TK_PATHPART;
        } else {  // a path part
            if (after_linepath && n != TK_PATHPART && n != TK_SYMBOL) PAR_Error(221, g.tokstart);
            if (n != TK_PATHPART && n != TK_SYMBOL && n != TK_LINE && n != TK_LINEPATH)
                PAR_Error(220, g.tokstart);
        }
    }
}

}  // namespace

// Returns 1 and fills word when the current token names a class. On 0, word is left untouched, so
// the caller must not rely on it.
int PAR_Get_AccessClass(std::uint32_t* word) {
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (!d) PAR_Error(299, g.tokstart);
    if (!d->classes) PAR_Error(280, g.tokstart);
    // Changes the token text in place, so a message that quotes an unknown name later shows it in
    // upper case.
    UpperToken();
    const AccessClassEntry* e = FindClass(d->classes, g.toktext);
    if (!e) return 0;
    *word = e->word;
    return 1;
}

// Unlike PAR_Get_AccessClass, this raises no error and works on a copy of the name. The 64-bit
// result keeps words with the top bit set, such as 0xBF100000, positive and distinct from -1.
std::int64_t PAR_LookupAccessClass(const char* name) {
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (!d || !d->classes || !name || !name[0]) return -1;
    char up[PAR_TEXT_MAX + 1];
    std::size_t n = 0;
    for (; name[n] && n < PAR_TEXT_MAX; ++n)
        up[n] = (name[n] >= 'a' && name[n] <= 'z') ? static_cast<char>(name[n] - 32) : name[n];
    up[n] = 0;
    const AccessClassEntry* e = FindClass(d->classes, up);
    return e ? static_cast<std::int64_t>(e->word & 0xFFFF0000u) : -1;
}

int PAR_Bitaddress_AccessMode(std::uint32_t classword) {
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (!d) PAR_Error(299, g.tokstart);
    std::uint32_t t = d->type;
    // Only type 12 has bit address classes. The H8 type 11 falls through to the next test and gets
    // 0.
    if (t == 12) return (classword >= 0x30000 && classword <= 0x3FFFF) ? 1 : 0;
    if (KnownForAddress(t) && t != 6) return 0;
    PAR_InternalError("PAR_Bitaddress_AccessMode: not implemented addresstype", t, g.tokstart);
}

void PAR_Convert_AccessMode_To_String(std::uint32_t addrtype, std::uint32_t classword, char* out) {
    out[0] = 0;
    if (classword < 0x10000) {
        std::strcpy(out, "empty:");
        return;
    }
    const AccessClassEntry* table = nullptr;
    // Type 11 uses the H8 table whatever descriptor is current, while type 1 depends on the
    // current descriptor. Other known types have no table here and leave out as an empty string.
    if (addrtype == 11) {
        table = PAR_H8_AccessClasses;
    } else if (addrtype == 1) {
        const AddressDescriptor* d = PAR_CurrentDescriptor();
        if (!d) PAR_Error(340, g.tokstart);
        if (!d->classes) PAR_Error(341, g.tokstart);
        table = d->classes;
    } else if (!KnownForAddress(addrtype)) {
        PAR_InternalError("PAR_Convert_AccessMode_To_String: not implemented addresstype", addrtype,
                          g.tokstart);
    }
    if (!table) return;
    for (const AccessClassEntry* e = table; e->name[0]; ++e) {
        // The first entry with the word wins, so 0x00010000 is written as EEPROM and not as EE.
        if (e->word == (classword & 0xFFFF0000u)) {
            std::memcpy(out, e->name, sizeof e->name);
            out[sizeof e->name] = 0;
            return;
        }
    }
}

int PAR_Unvalid_E_AccessMode(std::uint32_t addrtype, std::uint32_t classword) {
    if (addrtype != 11) return 0;
    std::uint32_t w = classword & 0xFFFF0000u;
    // These are EEPROM and EE, VM, USR and AVM, which have no entry with the top bit added in the
    // H8 table. The class name is left as the message parameter for the caller's error.
    if (w == 0x10000 || w == 0xE0000 || w == 0xF0000 || w == 0x400E0000) {
        char name[32];
        PAR_Convert_AccessMode_To_String(addrtype, classword, name);
        PAR_SetMessageParameter(name);
        return -1;
    }
    return 0;
}

void PAR_ApplyAccessClass(std::uint32_t word, const char* pos) {
    ExprValue& r = g.result;
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    std::uint32_t atype = d ? d->type : 0;
    switch (r.type) {
        case PAR_EMPTY:
            return;
        case PAR_BINARY: case PAR_HEX: case PAR_INTEGER: case PAR_ASCII: {
            if (!KnownForAddress(atype)) PAR_Error(279, pos);
            std::uint64_t v = r.value.u;
            // Offsets are cut to 32 bits except for type 154: 0x123456789 becomes 0x23456789. A
            // plain number takes the whole class word, even for E:, because it has no earlier
            // class to keep.
            ParAddress a{atype, word, atype == 154 ? v : (v & 0xFFFFFFFFu), 0};
            r.value.adr = a;
            r.type = PAR_ADDRESS;
            r.length = sizeof(ParAddress);
            r.s_adr = 1;
            return;
        }
        case PAR_RANGE: {
            std::uint32_t n = r.value.r.elnumber;
            // This limit also protects the local bounds array below, which has room for
            // PAR_ADDRRANGE_MAX entries.
            if (n > PAR_ADDRRANGE_MAX) PAR_Error(297, pos);
            if (!PAR_AddrTypeKnown(atype)) PAR_Error(224, pos);
            std::uint64_t bounds[PAR_ADDRRANGE_MAX];
            // The bounds are copied out before the address elements are written into the same
            // result value.
            std::memcpy(bounds, r.value.r.elemente, n * sizeof bounds[0]);
            r.value.adrr.elnumber = n;
            for (std::uint32_t i = 0; i < n; ++i)
                r.value.adrr.elemente[i] = ParAddress{
                    atype, word, atype == 154 ? bounds[i] : (bounds[i] & 0xFFFFFFFFu), 0};
            r.type = PAR_ADDRRANGE;
            PAR_SetAddrRangeLength(r);
            r.s_adr = 1;
            return;
        }
        case PAR_ADDRESS:
            ReplaceClass(r.value.adr, word, pos);
            return;
        case PAR_ADDRRANGE:
            for (std::uint32_t i = 0; i < r.value.adrr.elnumber; ++i)
                ReplaceClass(r.value.adrr.elemente[i], word, pos);
            return;
        default:
            if (r.type > PAR_BITMASK) PAR_Error(296, pos);
            PAR_Error(294, pos);
    }
}

void PAR_AccessClassPrimary() {
    const char* pos = g.tokstart;
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (g.token == TK_BANKNUM) {
        g.bankno_scanned = true;
        PAR_InternalError("PAR_Bankno: not implemented addresstype", d ? d->type : 0, pos);
    }
    if (g.token == TK_SEGNUM) SegmentForm(d, pos);
    if (!d) PAR_Error(358, pos);
    std::uint32_t word = 0;
    if (!PAR_Get_AccessClass(&word)) {
        PAR_SetMessageParameter(g.toktext);
        // SegmentForm does not return, so word is valid from here on.
        SegmentForm(d, pos);  // an unknown class name is a segment name
    }
    if (PAR_Bitaddress_AccessMode(word))
        PAR_InternalError("PAR_Bitaddress: not implemented addresstype", d->type, pos);
    PAR_Scan();
    std::uint32_t t = g.token;
    if (IsAloneEnd(t)) {
        // A class without an operand is accepted only as the first operand of an expression. The
        // result has type Empty and length 0, yet its address slot carries the class with offset
        // 0.
        if (!g.first_operand) PAR_Error(269, pos);
        g.first_operand = false;
        ExprValue& r = g.result;
        r.type = PAR_EMPTY;
        r.s_variable = 0;
        r.value.adr = ParAddress{d->type, word, 0, 0};
        r.length = 0;
        return;
    }
    if (IsValueOrSymbolToken(t)) {
        PAR_ParsePrimary();
        PAR_ApplyAccessClass(word, pos);
        g.first_operand = false;
        return;
    }
    if (t == TK_CLASSNAME || t == TK_SEGNUM) {
        // A class name here can only be a segment name; a class cannot follow a class.
        if (t == TK_CLASSNAME) {
            std::uint32_t w2;
            // A second class name gives error 253; any other name is treated as a segment and ends
            // in SegmentForm.
            if (PAR_Get_AccessClass(&w2)) PAR_Error(253, g.tokstart);
        }
        SegmentForm(d, g.tokstart);
    }
    PAR_Error(253, g.tokstart);
}

// Returns the set of result types the operand may have, without computing a value. It mirrors the
// token choices of PAR_AccessClassPrimary.
std::uint32_t PAR_Syntax_AccessClass() {
    const char* pos = g.tokstart;
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (g.token == TK_BANKNUM || g.token == TK_SEGNUM) {
        // Segment and bank forms: the offset must be a numeric operand.
        if (g.token == TK_BANKNUM) g.bankno_scanned = true;
        PAR_Scan_Syntaxcheck();
        std::uint32_t t = g.token;
        if (!(t == TK_BINARY || t == TK_HEXNUM || t == TK_DECIMAL || t == TK_FLOAT || t == TK_CHAR ||
              t == TK_FUNC || t == TK_LPAREN || t == TK_LBRACE))
            PAR_Error(362, g.tokstart);
        PAR_Error(d ? 293 : 358, pos);
    }
    if (!d) PAR_Error(358, pos);
    std::uint32_t word = 0;
    bool found = PAR_Get_AccessClass(&word) != 0;
    PAR_Scan_Syntaxcheck();
    std::uint32_t t = g.token;
    // An unknown name before a numeric operand passes this pass as an address; the evaluating pass
    // then raises the segment error.
    if (!found) {
        // A segment name: the offset must be numeric; segment support is checked later.
        if (t == TK_BINARY || t == TK_HEXNUM || t == TK_DECIMAL || t == TK_FLOAT || t == TK_CHAR) {
            g.first_operand = false;
            PAR_Scan_Syntaxcheck();
            return PAR_BIT_ADDRESS;
        }
        if (t == TK_FUNC || t == TK_LPAREN || t == TK_LBRACE) {
            std::uint32_t set = PAR_Syntax_PrimaryForClass();
            if (!(set & (PAR_BITS_INTCLASS | PAR_BIT_FLOAT))) PAR_Error(362, pos);
            return PAR_BIT_ADDRESS;
        }
        PAR_Error(362, g.tokstart);
    }
    if (IsAloneEnd(t)) {
        if (!g.first_operand) PAR_Error(269, pos);
        g.first_operand = false;
        return PAR_BIT_EMPTY;
    }
    if (IsValueOrSymbolToken(t)) {
        std::uint32_t set = PAR_Syntax_PrimaryForClass();
        const std::uint32_t ok = PAR_BITS_INTCLASS | PAR_BIT_RANGE | PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE;
        // One fitting type is enough to pass. If the operand may be an integer or a range, the
        // result holds both the address and the address range bit; an unfitting value is caught in
        // PAR_ApplyAccessClass.
        if (!(set & ok)) PAR_Error(294, pos);
        std::uint32_t res = 0;
        if (set & (PAR_BITS_INTCLASS | PAR_BIT_ADDRESS)) res |= PAR_BIT_ADDRESS;
        if (set & (PAR_BIT_RANGE | PAR_BIT_ADDRRANGE)) res |= PAR_BIT_ADDRRANGE;
        g.first_operand = false;
        return res;
    }
    PAR_Error(253, g.tokstart);
}

void PAR_SymbolPathPrimary() {
    ExprValue& r = g.result;
    WalkPath(true);
    std::uint32_t var = r.s_variable, adr = r.s_adr;
    r.type = PAR_ADDRESS;
    r.value.adr = g.symaddr;
    r.length = sizeof(ParAddress);
    r.s_variable = var;
    r.s_adr = adr;
    g.segment_scanned = true;
    // AppendPath adds to whatever the buffer holds, so it is emptied here for the next path.
    g.sympath_len = 0;
    g.sympath[0] = 0;
}

// An unknown symbol passes here, since error 219 comes from the lookup in the evaluating pass.
std::uint32_t PAR_Syntax_SymbolPath() {
    WalkPath(false);
    return PAR_BIT_ADDRESS;
}
