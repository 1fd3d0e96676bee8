/*
 * Reads the arguments of a command line at the shared cursor: numbers, ranges, addresses, times,
 * data lists, frequencies, keywords, options, words and file names. A typical reader pushes an
 * argument context with the records that describe what fits there, scans or evaluates the text,
 * marks the matching record and leaves the cursor behind the blanks. Evaluated values stay in
 * CBF_Result(), while data bytes, the last keyword, the last file and the default extensions stay
 * in g_rd until a later read or a reset replaces them. Errors are raised and the code after them
 * relies on not being reached.
 */
#include "core/services.h"
#include "core/args.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include <initializer_list>


namespace {

// Time units in one second. An Integer of 2 read as a time becomes 25600000000 units.
constexpr std::uint64_t kUnitsPerSecond = 12800000000ull;

// Text buffers of the remembered-argument records (the interpreter copies the argument texts).
char g_address_text[CBF_REMEMBER_TEXT];
char g_range_text[CBF_REMEMBER_TEXT];

// The value choice table: the records that fit a reader's flags are enabled before it is pushed.
enum Choice { CH_STRING, CH_OK, CH_OPTIONS, CH_FORMAT, CH_TIME, CH_RANGE, CH_VALUE, CH_FLOAT,
              CH_MASK, CH_ADDRRANGE, CH_ADDRESS, CH_COUNT };
// Not const, because EnableChoices rewrites the disabled flag of its records before a push. The
// closing record with flags 0 ends the table and has no Choice of its own.
CommandEntry g_choices[CH_COUNT + 1] = {
    {CMD_REMEMBER, nullptr, nullptr, "<string> ", 0, nullptr, nullptr},
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "/", nullptr, " options ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "%", nullptr, " format  ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, " <time>  ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, g_range_text, " <range> ", 3, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, " <float> ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, " <mask>  ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, g_range_text, " <range> ", 3, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, g_address_text, "<address>", 2, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// CBF_ReadOnOff picks a record by position, so ON must stay first and OFF second.
const CommandEntry kOnOff[] = {
    {CMD_KEYWORD, "ON", nullptr, "   ON    ", 1, nullptr, nullptr},
    {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kOptionsRecord[] = {
    {CMD_KEYWORD, "/", nullptr, " options ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Data lists: the value prompt and the width keywords behind '%'.
const CommandEntry kDataTable[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "%", nullptr, " format  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The count of valid kinds. A kind is the row number in the extension tables, so a new row goes at
// the end and raises this count.
constexpr int kFileKinds = 22;
constexpr int kExtensionSize = CBF_EXTENSION_LENGTH + 1;
// The starting values. SETUP changes work on the copy in g_rd, so a reset can bring these back.
const char kStartExtensions[kFileKinds][kExtensionSize] = {
    "",     "",     ".log", ".log", ".cmm", ".cmm", ".ad",  ".lst", ".ts",  ".bak", ".asm",
    ".ps",  ".bnk", ".per", ".tad", ".tap", ".pat", ".pac", ".acd", ".men", ".dlg", ".zq7"};

// State that outlives a single argument. The constructor fills in the extensions, so assigning a
// fresh ReaderState is a complete return to the defaults.
struct ReaderState {
    std::uint8_t data[256];
    int data_width = 0;  // common width, -1 before the first unit
    // Set together with keyword_index by a successful CBF_TryKeyword. A failed try leaves both at
    // the previous match, so test its result before using them.
    const CommandEntry* keyword = nullptr;
    int keyword_index = -1;
    char last_file[256] = {};
    // A one-shot request: the next file name that is read in an executed command clears it, unless
    // that name starts with '('.
    bool change_to_file_directory = false;   // CD.<command>
    char extensions[kFileKinds][kExtensionSize] = {};   // SETUP.EXTension changes them
    ReaderState() { std::memcpy(extensions, kStartExtensions, sizeof extensions); }
};
ReaderState g_rd;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks() {
    const char* p = CBF_Cursor();
    while (IsBlank(*p)) ++p;
    CBF_SetCursor(p);
}

// Sets or clears CMD_DISABLED on each record from the reader's flags. For PAR_BIT_HEX with
// CBF_ARG_EMPTY the records CH_VALUE and CH_OK are enabled and the others disabled. The flags stay
// as the latest call left them, so this must run before g_choices is pushed.
void EnableChoices(std::uint32_t f) {
    bool enable[CH_COUNT] = {
        (f & PAR_BIT_STRING) != 0,    (f & CBF_ARG_EMPTY) != 0, (f & CBF_ARG_OPTIONS) != 0,
        (f & CBF_ARG_FORMAT) != 0,    (f & PAR_BIT_TIME) != 0,  (f & PAR_BIT_RANGE) != 0,
        (f & (PAR_BIT_HEX | PAR_BIT_INTEGER)) != 0, (f & PAR_BIT_FLOAT) != 0,
        (f & PAR_BIT_BITMASK) != 0,   (f & PAR_BIT_ADDRRANGE) != 0, (f & PAR_BIT_ADDRESS) != 0};
    for (int i = 0; i < CH_COUNT; ++i) {
        if (enable[i]) g_choices[i].flags &= ~CMD_DISABLED;
        else g_choices[i].flags |= CMD_DISABLED;
    }
}

// The type given to an address that was typed as a plain number; 0 when the parser has no current
// descriptor.
std::uint32_t DescriptorType() {
    const AddressDescriptor* d = HOST_Parser().currentDescriptor();
    return d ? d->type : 0;
}

// Clears as much of the value as an address takes, so a caller that reads the number in spite of
// the Empty type finds 0 and not the previous argument's value.
void SetEmpty(ExprValue& r) {
    r.type = PAR_BIT_EMPTY;
    std::memset(&r.value, 0, sizeof(ParAddress));
    r.length = 0;
}

// A Float in seconds as a time: rounded to the nearest unit, at most 2^48 units in magnitude.
std::int64_t FloatSecondsToTime(SoftFloat f) {
    // 1600000000 * 8 is 12800000000, the same factor as kUnitsPerSecond, so 1.0 and 1 give the
    // same time.
    SoftFloat units = FLOAT_Multiply(FLOAT_Multiply(f, FLOAT_FromInt64(1600000000)), FLOAT_FromInt64(8));
    if (FLOAT_IsZero(units)) return 0;
    // 2^48 units are about 21990 seconds. This is far tighter than the Integer path, which fails
    // only when the product leaves 64 signed bits, at about 720 million seconds.
    if (!FLOAT_Less(FLOAT_Abs(units), FLOAT_FromInt64(std::int64_t{1} << 48)))
        CBF_RaiseAtArgument("##conv_ovf");
    return FLOAT_ToInt64Saturated(units);
}

std::uint64_t Pow10(int n) {
    std::uint64_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

// Reads a word into buffer (size bytes with the terminator) up to a tab, blank, line end or the
// end; inside the quote character blanks are part of the word. Returns its length.
int ScanWord(char* buffer, int size, char quote, bool drop_quotes) {
    const char* start = CBF_Cursor();
    const char* p = start;
    // Counts the characters stored, so dropped quotes do not use up the size.
    int n = 0;
    bool inside = false;
    // A quote that is never closed makes the word run to the line end or the end of the text,
    // since blanks no longer stop it.
    while (*p && *p != '\n' && (inside || !IsBlank(*p))) {
        if (quote && *p == quote) {
            inside = !inside;
            if (drop_quotes) {
                ++p;
                continue;
            }
        }
        // Keeps one byte for the terminator: a buffer of 256 takes 255 characters. The cursor goes
        // back to the start of the word first, so the error is raised there.
        if (n >= size - 1) {
            CBF_SetCursor(start);
            CBF_RaiseError("##cbf_toolongspec");
        }
        buffer[n++] = *p++;
    }
    buffer[n] = 0;
    CBF_SetCursor(p);
    return n;
}

}  // namespace

const CommandEntry CBF_ValuePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry CBF_StringPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<string> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry CBF_FreqPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <freq>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry CBF_FilePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <file>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry CBF_DirPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "  <dir>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// Unused softkey slots point to this blank record, so whoever draws the line finds a label in them
// and no null pointer.
const CommandEntry CBF_EmptySoftkey = {CMD_SOFTKEY, nullptr, nullptr, "         ", 0, nullptr, nullptr};
const CommandEntry CBF_OtherSoftkey = {8, nullptr, nullptr, "  other  ", 0, nullptr, "_cbf_other"};
const CommandEntry CBF_PreviousSoftkey = {10, nullptr, nullptr, "previous ", 0, nullptr, "_cbf_previous"};
const CommandEntry CBF_PreviousSoftkeyLocked = {10 | CMD_LOCKED, nullptr, nullptr, "previous ", 0,
                                                nullptr, "_cbf_previous"};

// Evaluates one argument and returns its type, with the value in CBF_Result(). The evaluator is
// allowed more types than the caller asked for, and the extra ones are converted afterwards, so
// the caller sees its own types or Empty. With CBF_ARG_OWNCONTEXT the caller must have pushed a
// context already and sets the record itself.
std::uint32_t CBF_ReadArgument(std::uint32_t f) {
    std::uint32_t t = f & ~(CBF_ARG_OPTIONS | CBF_ARG_SIMPLE | CBF_ARG_KEEPEND | CBF_ARG_WRAPPED | CBF_ARG_SIGNEDSTART);
    // A plain range may stand for an address range, a number for an address, and an Integer or
    // Float for a time. Each bit added here needs its conversion below, or a type the caller did
    // not ask for would get out.
    if (f & PAR_BIT_ADDRRANGE) t |= PAR_BIT_RANGE;
    if (f & PAR_BIT_ADDRESS) t |= PAR_BIT_HEX | PAR_BIT_INTEGER;
    if (f & PAR_BIT_TIME) t |= PAR_BIT_INTEGER | PAR_BIT_FLOAT;
    bool own = (f & CBF_ARG_OWNCONTEXT) != 0;
    if (!own) {
        EnableChoices(f);
        CBF_PushArgument(g_choices);
    }
    ExprValue& r = CBF_Result();
    const char* start = CBF_Cursor();
    // An option or a format ends the values: the result is Empty and the '/' or '%' stays unread,
    // so that the caller's next reader finds it.
    if ((*start == '/' && (f & CBF_ARG_OPTIONS)) || (*start == '%' && (f & CBF_ARG_FORMAT))) {
        if (!own) CBF_SetArgumentRecord(&g_choices[*start == '/' ? CH_OPTIONS : CH_FORMAT]);
        SkipBlanks();
        SetEmpty(r);
        return PAR_BIT_EMPTY;
    }
    // Has to be worked out from f, because the switch bits were removed from t.
    std::uint32_t sw = PAR_SW_NOSYNTAX | ((f & CBF_ARG_KEEPEND) ? 0 : PAR_SW_SKIPEND) |
                       ((f & CBF_ARG_SIGNEDSTART) ? PAR_SW_SIGNEDSTART : 0);
    std::uint32_t type = HOST_Parser().evaluate(t, sw);

    if (f & CBF_ARG_SIMPLE) {
        if (type == PAR_BIT_RANGE && r.value.r.elnumber != 2) {
            const std::uint64_t* b = r.value.r.elemente;
            // A range that wraps past the top arrives as two pieces, from 0 to b[1] and from b[2]
            // to the highest value. It is folded into one pair whose start lies above its end: {0,
            // 0xF, 0xFFFFFFFFFFFFFFF0, ~0} becomes {0xFFFFFFFFFFFFFFF0, 0xF}.
            if ((f & CBF_ARG_WRAPPED) && r.value.r.elnumber == 4 && b[0] == 0 && b[3] == ~0ull) {
                std::uint64_t from = b[2], to = b[1];
                r.value.r.elnumber = 2;
                r.value.r.elemente[0] = from;
                r.value.r.elemente[1] = to;
            } else {
                CBF_SetCursor(start);
                CBF_RaiseError("##cbf_simplerange");
            }
        }
        if (type == PAR_BIT_ADDRRANGE && r.value.adrr.elnumber != 2) {
            CBF_SetCursor(start);
            CBF_RaiseError("##cbf_simplerange");
        }
    }
    if (type == PAR_BIT_EMPTY) {
        if (!own) CBF_SetArgumentRecord(&g_choices[CH_OK]);
        return PAR_BIT_EMPTY;
    }
    // Only an address range was asked for, so the numeric bounds get the current descriptor's
    // type. The element count stays the same, and more than one pair is possible when
    // CBF_ARG_SIMPLE is not set.
    if (type == PAR_BIT_RANGE && !(f & PAR_BIT_RANGE)) {
        std::uint32_t n = r.value.r.elnumber;
        // The bounds are copied out first, because the larger address elements are written into
        // the same result value and would overwrite bounds not yet read.
        std::uint64_t bounds[PAR_RANGE_MAX];
        std::memcpy(bounds, r.value.r.elemente, n * sizeof bounds[0]);
        std::uint32_t at = DescriptorType();
        r.value.adrr.elnumber = n;
        for (std::uint32_t i = 0; i < n; ++i) r.value.adrr.elemente[i] = ParAddress{at, 0, bounds[i], 0};
        r.type = type = PAR_BIT_ADDRRANGE;
        r.length = static_cast<std::uint32_t>(8 + n * sizeof(ParAddress));
    }
    // A number type the caller did not name came in through the widened mask. Time is tested
    // first, so with both PAR_BIT_TIME and PAR_BIT_ADDRESS requested the number is taken as
    // seconds.
    if ((type == PAR_BIT_HEX || type == PAR_BIT_INTEGER) && !(f & type)) {
        if (f & PAR_BIT_TIME) {
            std::int64_t v = r.value.i;
            std::int64_t units;
            // The product is checked before it is stored: a number of seconds that does not fit
            // raises an error and does not wrap to a small or negative time.
            if (__builtin_mul_overflow(v, static_cast<std::int64_t>(kUnitsPerSecond), &units))
                CBF_RaiseAtArgument("##conv_ovf");
            r.value.t.time = units;
            r.type = type = PAR_BIT_TIME;
            r.length = 8;
        } else {
            std::uint64_t v = r.value.u;
            r.value.adr = ParAddress{DescriptorType(), 0, v, 0};
            r.type = type = PAR_BIT_ADDRESS;
            r.length = sizeof(ParAddress);
        }
    }
    // A Float can be unwanted here only if PAR_BIT_TIME let it in, so it is taken as seconds.
    if (type == PAR_BIT_FLOAT && !(f & PAR_BIT_FLOAT)) {
        r.value.t.time = FloatSecondsToTime(r.value.f);
        r.type = type = PAR_BIT_TIME;
        r.length = 8;
    }
    if (!own) {
        // Until now the context describes the whole choice table. For these two types the record
        // is narrowed to the one with the matching text buffer.
        if (type == PAR_BIT_ADDRESS) CBF_SetArgumentRecord(&g_choices[CH_ADDRESS]);
        else if (type == PAR_BIT_ADDRRANGE) CBF_SetArgumentRecord(&g_choices[CH_ADDRRANGE]);
    }
    return type;
}

// A value with a prompt of the caller's: Empty, Hex or Integer.
static std::uint32_t ReadNumberWith(const CommandEntry* prompt, std::uint32_t extra) {
    // The caller's prompt takes the place of the choice table, which is why CBF_ARG_OWNCONTEXT is
    // passed below. The same record is marked again after the evaluation; a null prompt means the
    // general value prompt in both places.
    CBF_PushArgument(prompt ? prompt : CBF_ValuePrompt);
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_HEX | PAR_BIT_INTEGER | CBF_ARG_EMPTY |
                                          CBF_ARG_OWNCONTEXT | extra);
    CBF_SetArgumentRecord(prompt ? prompt : CBF_ValuePrompt);
    return type;
}

std::uint32_t CBF_ReadNumberPrompt(const CommandEntry* prompt, char*) {
    // CBF_ARG_OPTIONS makes a leading '/' count as "no number" and leaves it for the option
    // reader. Without it the '/' would go to the evaluator.
    return ReadNumberWith(prompt, CBF_ARG_OPTIONS);
}

std::uint32_t CBF_ReadOptionalNumber(const CommandEntry* prompt, char*) {
    return ReadNumberWith(prompt, CBF_ARG_OPTIONS);
}

std::uint32_t CBF_ReadOptionalValue(std::uint32_t types, const CommandEntry* prompt) {
    CBF_PushArgument(prompt ? prompt : CBF_ValuePrompt);
    std::uint32_t type =
        CBF_ReadArgument(types | CBF_ARG_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_OWNCONTEXT);
    CBF_SetArgumentRecord(prompt ? prompt : CBF_ValuePrompt);
    return type;
}

std::uint32_t CBF_ReadNumberArg(const CommandEntry* prompt) { return ReadNumberWith(prompt, 0); }
std::uint32_t CBF_ReadValue() { return ReadNumberWith(nullptr, 0); }

std::uint32_t CBF_ReadLastNumberArg() {
    std::uint32_t type = CBF_ReadValue();
    CBF_EndOfArguments();
    return type;
}

std::uint32_t CBF_ReadValueInto(std::uint64_t* destination) {
    std::uint32_t type = CBF_ReadValue();
    // An empty argument leaves the destination alone, so the caller can preset a default there.
    // The 64 bits are stored as they are, so a negative Integer arrives in two's complement.
    if (type != PAR_BIT_EMPTY && destination) *destination = CBF_Result().value.u;
    return type;
}

std::uint32_t CBF_ReadStringArg() {
    CBF_PushArgument(CBF_StringPrompt);
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_STRING | CBF_ARG_EMPTY | CBF_ARG_OWNCONTEXT);
    CBF_SetArgumentRecord(CBF_StringPrompt);
    return type;
}

// ---- data lists ----------------------------------------------------------------------------

int CBF_ReadDataValues(std::uint32_t flags) {
    int count = 0, width = 1;
    bool big = (flags & 4) != 0;
    // -1 means no unit yet. The first unit sets the width and a differing one turns it to 0, which
    // then stays: "%B 1 %W 2" gives 3 bytes and width 0, while "%W 1 2" gives 4 bytes and width 2.
    g_rd.data_width = -1;
    auto unit = [&](std::uint64_t v) {
        // Checked before the first byte of the unit is written, so a list that is too long never
        // runs past the 256 bytes.
        if (count + width > 256) CBF_RaiseAtArgument("##cbf_toolongspec");
        for (int i = 0; i < width; ++i) {
            // With width 2, the value 0x1234 is stored as 34 12, or as 12 34 when big is set. Bits
            // above the width are dropped without an error.
            int shift = 8 * (big ? width - 1 - i : i);
            g_rd.data[count + i] = static_cast<std::uint8_t>(v >> shift);
        }
        count += width;
        if (g_rd.data_width == -1) g_rd.data_width = width;
        else if (g_rd.data_width != width) g_rd.data_width = 0;
    };
    for (;;) {
        CBF_PushArgument(kDataTable);
        const char* c = CBF_Cursor();
        if (*c == 0 || *c == '\n' || *c == '/') break;
        if (*c == '%') {
            CBF_SetCursor(c + 1);
            char word[8];
            const char* at = CBF_Cursor();
            // Seven characters are enough to tell the accepted words apart from longer ones, which
            // are refused below.
            int n = 0;
            while (*at && !IsBlank(*at) && *at != '\n' && n < 7) word[n++] = Upper(*at++);
            word[n] = 0;
            if (!std::strcmp(word, "B") || !std::strcmp(word, "BYTE")) width = 1;
            else if (!std::strcmp(word, "W") || !std::strcmp(word, "WORD")) width = 2;
            else if (!std::strcmp(word, "L") || !std::strcmp(word, "LONG")) width = 4;
            else if (!std::strcmp(word, "BE")) big = true;
            else if (!std::strcmp(word, "LE")) big = false;
            else CBF_RaiseError("##cbf_invkeyw");
            CBF_SetCursor(at);
            SkipBlanks();
            continue;
        }
        const char* before = c;
        std::uint32_t sw = PAR_SW_NOSYNTAX | ((flags & 2) ? 0 : PAR_SW_SKIPEND);
        std::uint32_t type = HOST_Parser().evaluate(PAR_BIT_EMPTY | PAR_BIT_STRING | PAR_BIT_ASCII |
                                              PAR_BIT_INTEGER | PAR_BIT_HEX | PAR_BIT_BINARY,
                                          sw);
        const ExprValue& r = CBF_Result();
        if (type == PAR_BIT_STRING) {
            // Each character is a unit of the current width, so "AB" after %W takes four bytes: 41
            // 00 42 00 with the low byte first.
            for (const char* s = r.value.s; *s; ++s) unit(static_cast<unsigned char>(*s));
        } else if (type != PAR_BIT_EMPTY) {
            unit(r.value.u);
        }
        if (flags & 2) SkipBlanks();
        // An Empty that moved the cursor adds nothing and the list goes on. If the cursor stood
        // still, another round would read the same text forever.
        if (CBF_Cursor() == before) break;  // nothing consumed: the list ends here
    }
    // A list without values reports width 0, the same as mixed widths; the count tells the two
    // apart.
    if (g_rd.data_width < 0) g_rd.data_width = 0;
    return count;
}

const std::uint8_t* CBF_DataBuffer() { return g_rd.data; }
int CBF_DataCommonWidth() { return g_rd.data_width; }

// ---- frequencies ---------------------------------------------------------------------------

int CBF_ReadFrequencyArg(std::uint64_t* destination) {
    CBF_PushArgument(CBF_FreqPrompt);
    const char* start = CBF_Cursor();
    const char* p = start;
    while (IsDigit(*p) || *p == '.') ++p;
    char unit = Upper(*p);
    // Digits directly followed by K, M or H are converted here; anything else goes to the
    // evaluator from the unchanged cursor.
    if (p > start && (unit == 'K' || unit == 'M' || unit == 'H')) {
        // The digits are gathered without the point: "12.5M" gives v = 125 and fraction = 1. The
        // limit lets v reach at most 18446744073709, and a million times that still fits in 64
        // bits.
        std::uint64_t v = 0;
        int fraction = 0;
        bool point = false;
        for (const char* q = start; q < p; ++q) {
            if (*q == '.') {
                if (point) CBF_RaiseAtArgument("##cbf_serror");
                point = true;
                continue;
            }
            // Digits beyond what 64 bits hold (with the multiplier) are refused, not wrapped.
            if (v > 1844674407370ull) CBF_RaiseAtArgument("##cbf_valtoolarge");
            v = v * 10 + static_cast<std::uint64_t>(*q - '0');
            if (point) ++fraction;
        }
        if (unit == 'K') v *= 1000, ++p;
        else if (unit == 'M') v *= 1000000, ++p;
        // HZ is optional after K or M, but a bare H is no unit: "100H" leaves the H unread and
        // fails the next test.
        if (Upper(p[0]) == 'H' && Upper(p[1]) == 'Z') p += 2;
        if (*p && !IsBlank(*p)) CBF_RaiseAtArgument("##cbf_serror");
        // Dividing after multiplying keeps the decimals: 125 * 1000000 / 10 is 12500000. What is
        // left below 1 Hz is cut off, so "1.2345K" gives 1234.
        v /= Pow10(fraction);
        CBF_SetCursor(p);
        SkipBlanks();
        CBF_SetArgumentRecord(CBF_FreqPrompt);
        *destination = v;
        return 1;
    }
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_EMPTY | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_FLOAT |
                                          CBF_ARG_OWNCONTEXT);
    CBF_SetArgumentRecord(CBF_FreqPrompt);
    const ExprValue& r = CBF_Result();
    if (type == PAR_BIT_EMPTY) return 0;
    if (type != PAR_BIT_FLOAT) {
        *destination = r.value.u;
        return 2;
    }
    SoftFloat f = r.value.f;
    const SoftFloat kMillionth = FLOAT_Divide(FLOAT_FromInt64(1000000), FLOAT_ONE);
    for (int i = 0; i < 2; ++i) {
        SoftFloat whole = FLOAT_FromInt64(FLOAT_ToInt64(f));
        SoftFloat frac = FLOAT_Abs(FLOAT_Subtract(whole, f));
        if (!FLOAT_Less(kMillionth, frac)) break;
        f = FLOAT_Multiply(f, FLOAT_FromInt64(1000));
    }
    *destination = static_cast<std::uint64_t>(FLOAT_ToInt64Saturated(f));
    return 3;
}

int CBF_ReadFrequencyInRange(std::uint64_t* destination, std::uint64_t lower, std::uint64_t upper) {
    std::uint64_t v = 0;
    int result = CBF_ReadFrequencyArg(&v);
    if (result == 0) return 0;
    // Only a number typed without a unit is reinterpreted, and only if it does not fit as it
    // stands. MHz is tried before kHz: with limits of 1000000 and 100000000, 20 becomes 20000000,
    // while 5000 is too large as MHz and becomes 5000000.
    if ((result == 2 || result == 3) && (v < lower || v > upper)) {
        for (std::uint64_t scale : {1000000ull, 1000ull}) {
            std::uint64_t s = v * scale;
            // Dividing back detects a product that overflowed, which might otherwise fall inside
            // the limits by accident.
            if (v != 0 && s / scale == v && s >= lower && s <= upper) {
                v = s;
                break;
            }
        }
    }
    // If no scaling helped, v is still the typed number and is judged as such. The destination is
    // written only after both tests.
    if (v < lower) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (v > upper) CBF_RaiseAtArgument("##cbf_valtoolarge");
    *destination = v;
    return result;
}

// ---- keywords, options and words ----------------------------------------------------------

void CBF_ReadOptions(const CommandEntry* table) {
    while (*CBF_Cursor() == '/') {
        CBF_PushArgument(kOptionsRecord);
        CBF_SetCursor(CBF_Cursor() + 1);
        CBF_SetArgumentRecord(kOptionsRecord);
        SkipBlanks();
        // The line ends right behind the '/': the option table is pushed and its first record
        // marked, so that the context shows the options. Nothing runs and no error is raised.
        if (*CBF_Cursor() == 0) {
            CBF_PushArgument(table);
            CBF_SetArgumentRecord(&table[0]);
            return;
        }
        CBF_ReadKeywordAndRun(table);
        SkipBlanks();
    }
}

// Works like CBF_ReadOptions but pushes no context for the '/', and has no special case for a line
// that ends there.
void CBF_ReadSlashOptions(const CommandEntry* table) {
    while (*CBF_Cursor() == '/') {
        CBF_SetCursor(CBF_Cursor() + 1);
        SkipBlanks();
        CBF_RunKeywordInTable(table);
        SkipBlanks();
    }
}

int CBF_ReadOption(const CommandEntry* table) {
    if (*CBF_Cursor() != '/') return 0;
    CBF_PushArgument(kOptionsRecord);
    CBF_SetCursor(CBF_Cursor() + 1);
    CBF_SetArgumentRecord(kOptionsRecord);
    SkipBlanks();
    CBF_ReadKeywordAndRun(table);
    SkipBlanks();
    return 1;
}

// Looks up the whole word, dots included, in upper case. On 0 the cursor has not moved, so the
// caller can try another reader on the same text; on 1 the word and the blanks behind it are
// consumed.
int CBF_TryKeyword(const CommandEntry* table) {
    const char* start = CBF_Cursor();
    char word[256];
    int n = 0;
    const char* p = start;
    while (*p && !IsBlank(*p) && *p != '\n') {
        if (n >= 255) CBF_RaiseError("##cbf_toolongspec");
        word[n++] = Upper(*p++);
    }
    word[n] = 0;
    const CommandEntry* r = n ? CBF_FindCommandEntry(table, word) : nullptr;
    if (!r) return 0;
    g_rd.keyword = r;
    // Meaningful only when the record found lies in the table passed in.
    g_rd.keyword_index = static_cast<int>(r - table);
    CBF_SetCursor(p);
    SkipBlanks();
    return 1;
}

const CommandEntry* CBF_LastKeyword() { return g_rd.keyword; }
int CBF_LastKeywordIndex() { return g_rd.keyword_index; }

// The word ends at a '.' too, so that a group's subkeyword can follow. An unknown, disabled or
// locked keyword returns 0 with the cursor unmoved. Otherwise the handler's own result is
// returned, so a handler that answers 0 looks like no match, though the cursor has moved on.
int CBF_TryKeywordAndRun(const CommandEntry* table) {
    const char* start = CBF_Cursor();
    const char* p = start;
    while (*p && !IsBlank(*p) && *p != '\n' && *p != '.') ++p;
    if (p - start > 254 || p == start) return 0;
    char word[256];
    std::size_t n = static_cast<std::size_t>(p - start);
    for (std::size_t i = 0; i < n; ++i) word[i] = Upper(start[i]);
    word[n] = 0;
    const CommandEntry* r = CBF_FindCommandEntry(table, word);
    if (!r || (r->flags & (CMD_DISABLED | CMD_LOCKED))) return 0;
    CBF_SetCursor(p);
    CBF_SetArgumentRecord(r);
    SkipBlanks();
    if (r->handler) return r->handler(r->value);
    // A group without a handler needs a subkeyword from its own table; the cursor is now behind
    // the group's name.
    if (CBF_Kind(r) == CMD_GROUP && !CBF_RunSubKeyword(CBF_ValueTable(r->value))) CBF_RaiseNeedKeyword();
    return 1;
}

const CommandEntry* CBF_ReadKeywordArg(const CommandEntry* table) {
    CBF_PushArgument(table);
    if (!CBF_TryKeyword(table)) CBF_RaiseError("##cbf_invkeyw");
    CBF_SetArgumentRecord(g_rd.keyword);
    return g_rd.keyword;
}

// Returns 0 at the end of the text. In contrast to CBF_TryKeyword, a word that is not in the table
// raises an error, and the result is that of the record's handler, or 1 without one.
int CBF_ReadTableKeyword(const CommandEntry* table) {
    CBF_PushArgument(table);
    const char* start = CBF_Cursor();
    if (*start == 0) return 0;
    char word[40];
    int n = 0;
    const char* p = start;
    while (*p && !IsBlank(*p) && *p != '\n') {
        if (n >= 32) CBF_RaiseInvalidCommand();
        word[n++] = Upper(*p++);
    }
    word[n] = 0;
    const CommandEntry* r = CBF_FindCommandEntry(table, word);
    if (!r) CBF_RaiseInvalidCommand();
    CBF_SetCursor(p);
    CBF_SetArgumentRecord(r);
    SkipBlanks();
    return r->handler ? r->handler(r->value) : 1;
}

// Returns 1 when ON or OFF was typed and 0 when the argument was left out. In execute mode 0 the
// text is still checked, but the flag is not changed.
int CBF_ReadOnOff(std::uint8_t* flag) {
    CBF_PushArgument(kOnOff);
    const char* c = CBF_Cursor();
    int mode = CBF_ExecuteMode();
    if (*c == 0 || *c == '\n') {
        // Without an argument the flag toggles; mode 2 refuses that and requires ON or OFF.
        if (mode == 2) CBF_RaiseError("#cbf_onlyonoffr");
        if (mode && flag) *flag = *flag ? 0 : 1;
        return 0;
    }
    // Read into a local first, because CBF_TryOnOff stores without looking at the execute mode.
    std::uint8_t v = 0;
    int r = CBF_TryOnOff(&v);
    if (!r) CBF_RaiseError("##cbf_onlyonoff");
    CBF_SetArgumentRecord(&kOnOff[r == 1 ? 0 : 1]);
    if (mode && flag) *flag = v;
    return 1;
}

int CBF_ReadLastOnOff(std::uint8_t* flag) {
    int r = CBF_ReadOnOff(flag);
    CBF_EndOfArguments();
    return r;
}

// Returns 1 for ON, 2 for OFF and 0 for anything else, in which case neither the cursor nor the
// flag has changed. A comma ends the word as well.
int CBF_TryOnOff(std::uint8_t* flag) {
    const char* c = CBF_Cursor();
    const char* p = c;
    char word[4];
    int n = 0;
    while (*p && !IsBlank(*p) && *p != '\n' && *p != ',') {
        // The longest accepted word has three letters, so a fourth one settles the matter before
        // it could overrun the buffer.
        if (n >= 3) return 0;
        word[n++] = Upper(*p++);
    }
    word[n] = 0;
    int result = !std::strcmp(word, "ON") ? 1 : !std::strcmp(word, "OFF") ? 2 : 0;
    if (!result) return 0;
    if (flag) *flag = result == 1 ? 1 : 0;
    CBF_SetCursor(p);
    SkipBlanks();
    return result;
}

// Leaves the cursor directly behind the word, whereas the word readers below also skip the blanks.
// Only the double quote is dropped; another quote character stays in the text.
int CBF_ScanArgumentWord(char* buffer, int size, char quote) {
    return ScanWord(buffer, size, quote, quote == '"');
}

// The low 15 bits are the longest word, and the buffer needs one byte more. A leading comma stands
// for an argument left out, unless 0x8000 is set, which makes it part of the word. The result is
// the first character, so 0 means an empty word.
int CBF_ReadWordArg(int lengthAndSwitches, const CommandEntry* prompt, char* buffer) {
    CBF_PushArgument(prompt ? prompt : CBF_StringPrompt);
    int length = lengthAndSwitches & 0x7FFF;
    const char* c = CBF_Cursor();
    if (!(lengthAndSwitches & 0x8000) && *c == ',') {
        CBF_SetCursor(c + 1);
        SkipBlanks();
        buffer[0] = 0;
        return 0;
    }
    ScanWord(buffer, length + 1, 0, false);
    SkipBlanks();
    if (prompt) CBF_SetArgumentRecord(prompt);
    return static_cast<unsigned char>(buffer[0]);
}

int CBF_ReadNameOrComma(int length, char* buffer) { return CBF_ReadWordArg(length, nullptr, buffer); }

// Double quotes are removed and may enclose blanks. A leading comma has no special meaning here.
int CBF_ReadNameArg(int length, char* buffer) {
    CBF_PushArgument(CBF_StringPrompt);
    ScanWord(buffer, length + 1, '"', true);
    SkipBlanks();
    return static_cast<unsigned char>(buffer[0]);
}

// Text between backquotes may contain blanks, and the backquotes stay in the buffer.
int CBF_ReadPromptedWord(int length, char* buffer) {
    CBF_PushArgument(CBF_StringPrompt);
    ScanWord(buffer, length + 1, '`', false);
    SkipBlanks();
    return static_cast<unsigned char>(buffer[0]);
}

int CBF_PushPromptArg(const CommandEntry* prompt, char*) { return CBF_PushArgument(prompt); }

// ---- files ---------------------------------------------------------------------------------

void CBF_GetDefaultExtension(int kind, char* out) {
    const char* ext = (kind >= 0 && kind < kFileKinds) ? g_rd.extensions[kind] : "";
    std::strcpy(out, ext);
}

void CBF_SetDefaultExtension(int kind, const char* extension) {
    if (kind < 0 || kind >= kFileKinds) return;
    // A longer extension is cut to CBF_EXTENSION_LENGTH characters. The text is stored as given,
    // so the caller supplies the leading dot.
    std::snprintf(g_rd.extensions[kind], kExtensionSize, "%s", extension);
}

// Expands a name read at start; a bad name raises with the cursor on the refused character.
static void Expand(char* destination, const char* name, const char* start, const char* typed) {
    char out[256];
    const char* bad = FILE_ExpandInCurrentDir(out, name);
    if (bad) {
        std::size_t at = static_cast<std::size_t>(bad - name);
        std::size_t typed_len = std::strlen(typed);
        // The name may carry an extension that was not typed, so the position is limited to the
        // typed length. With "a" typed and "a.cmm" expanded, a refusal at index 3 puts the cursor
        // at start + 1.
        CBF_SetCursor(start + (at < typed_len ? at : typed_len));
        // Recorded as the file layer's error, so that the message can show the refused name.
        FILE_SetError(FILE_ERR_SYNTAX, FILE_RAISE_MASK, name);
    }
    std::strcpy(destination, out);
}

namespace {

constexpr std::uint32_t kFileSave = 0x800;          // the name is written: a save dialog
constexpr std::uint32_t kFileSecondDialog = 0x1000; // the display's second kind of that dialog
// Passed to the display as bits: the second kind is or-ed to the open or save value.
constexpr int kOpenDialog = 1, kSaveDialog = 2, kDirectoryDialog = 8, kSecondDialog = 16;

// A name with wildcards in an executed command: the display's dialog lets the user choose one and
// runs the line again with it; the command ends here. Without such a dialog the name is read as it
// stands.
void BrowseForWildcard(const char* name, const char* start, const char* end, const char* extension, int dialogKind) {
    if (CBF_ExecuteMode() != 1 || !std::strpbrk(name, "*?")) return;
    // The line runs again as typed: without a prompt the menu or the caller put before a command
    // that names its device, which the command line would otherwise prefix with its own.
    const char* typed = CBF_LoggedLine();
    std::string line = typed;
    if (const std::size_t nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
    // The start must point into the logged line, as the difference is the column of the name.
    // Column and length tell the display which part of the line the chosen name replaces.
    const auto column = static_cast<int>(start - typed);
    if (!HOST_Display().browseForName(line.c_str(), column, static_cast<int>(end - start), name, extension, dialogKind))
        return;
    // The dialog has taken over the line, so this run stops here and the caller never gets the
    // pattern as a file name.
    CBF_EndCommand(1);
    CBF_Unwind();
}

// The command runs in the file's directory and gets its name alone, so that the names it reads
// relative to that file are found beside it.
void ChangeToFileDirectory(char* path) {
    // Cleared before anything else, so that a name without a directory or a failing change does
    // not leave the request to a later command.
    g_rd.change_to_file_directory = false;
    const char* name = FILE_GetNamePart(path);
    if (name == path) return;
    std::string directory(path, static_cast<std::size_t>(name - path));
    // "/a/b.cmm" gives the directory "/a" and the name "b.cmm", while for "/b.cmm" the directory
    // stays "/".
    if (directory.size() > 1) directory.pop_back();   // the separator, but of the root
    FILE_ChangeDirectory(directory.c_str(), FILE_RAISE_MASK);
    FILE_GetCurrentDirectory();
    // Source and destination overlap within the same buffer, hence memmove; the extra byte is the
    // terminator.
    std::memmove(path, name, std::strlen(name) + 1);
}

}  // namespace

void CBF_SetChangeToFileDirectory(bool on) { g_rd.change_to_file_directory = on; }

// The low byte of the flags is the kind for the default extension, and the 0x300 bits decide what
// an empty name or a comma does. Returns 0 only when an optional name is missing, with the
// destination emptied. The destination should hold 256 bytes.
int CBF_ReadFileArg(char* destination, std::uint32_t flags) {
    int kind = static_cast<int>(flags & 0xFF);
    CBF_PushArgument(CBF_FilePrompt);
    const char* start = CBF_Cursor();
    char name[256];
    int n = 0;
    const char* end = start;
    if (*start == ',') {
        CBF_SetCursor(start + 1);
        SkipBlanks();
    } else {
        n = ScanWord(name, 256, '"', true);
        // Taken before the blanks are skipped, so that the dialog replaces the typed name,
        // including its quotes, and not the blanks behind it.
        end = CBF_Cursor();
        SkipBlanks();
    }
    // The last name is handed back as stored, without a new expansion. The default case puts in a
    // fixed name, which then gets its extension and directory like a typed one.
    if (n == 0) {
        switch (flags & 0x300) {
            case CBF_FILE_REQUIRED: CBF_RaiseError("##cbf_morearg");
            case CBF_FILE_OPTIONAL: destination[0] = 0; return 0;
            case CBF_FILE_LASTNAME: std::strcpy(destination, g_rd.last_file); return 1;
            default: std::strcpy(name, "zq7"); break;
        }
    }
    CBF_SetArgumentRecord(CBF_FilePrompt);
    // A name that starts with '(' is passed on as it is: no extension, no expansion and no dialog.
    // It is still remembered as the last file.
    if (name[0] == '(') {
        std::strcpy(destination, name);
    } else {
        char typed[256];
        std::strcpy(typed, name);
        char ext[10];
        CBF_GetDefaultExtension(kind, ext);
        // Only the part behind the directory is searched, so a dot in a directory name does not
        // count as an extension. For kind 4, "test" becomes "test.cmm" by default.
        if (!FILE_FindExtension(FILE_GetNamePart(name))) {
            if (std::strlen(name) + std::strlen(ext) > 255) {
                CBF_SetCursor(start);
                CBF_RaiseError("##cbf_toolongspec");
            }
            std::strcat(name, ext);
        }
        Expand(destination, name, start, typed);
        if (!(flags & CBF_FILE_AS_TYPED))
            BrowseForWildcard(destination, start, end, ext,
                              ((flags & kFileSave) ? kSaveDialog : kOpenDialog) | ((flags & kFileSecondDialog) ? kSecondDialog : 0));
        if (g_rd.change_to_file_directory && CBF_ExecuteMode()) ChangeToFileDirectory(destination);
    }
    // Comes after the directory change, so what is remembered then is the bare name, relative to
    // the new current directory.
    std::strcpy(g_rd.last_file, destination);
    return 1;
}

void CBF_SetLastFileName(const char* name) {
    std::snprintf(g_rd.last_file, sizeof g_rd.last_file, "%s", name);
}

int CBF_ReadDirectoryArg(char* destination) {
    CBF_PushArgument(CBF_DirPrompt);
    const char* start = CBF_Cursor();
    char name[256];
    if (*start == ',') {
        CBF_SetCursor(start + 1);
        SkipBlanks();
        destination[0] = 0;
        return 0;
    }
    int n = ScanWord(name, 256, '"', true);
    const char* end = CBF_Cursor();
    SkipBlanks();
    if (n == 0) {
        destination[0] = 0;
        return 0;
    }
    CBF_SetArgumentRecord(CBF_DirPrompt);
    // These four are passed on literally for the caller to interpret; expansion would turn them
    // into paths.
    if (!std::strcmp(name, "+") || !std::strcmp(name, "++") || !std::strcmp(name, "-") ||
        !std::strcmp(name, "--")) {
        std::strcpy(destination, name);
        return 1;
    }
    Expand(destination, name, start, name);
    BrowseForWildcard(destination, start, end, "", kDirectoryDialog);
    return 1;
}

// ---- numbers in text, end of arguments ----------------------------------------------------

std::uint64_t CBF_ParseNumberText(const char** cursor, int radix, int* radix_used) {
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        p += 2;
    } else {
        if (radix == 0) radix = 16;
        const char* q = p;
        while (IsDigit(*q) || (Upper(*q) >= 'A' && Upper(*q) <= 'F')) ++q;
        // The dot comes after the digits, so the radix is only known after looking ahead over
        // them. Hex letters are passed too, so "1F." is read as decimal and stops at the F with
        // the value 1.
        if (*q == '.') radix = 10;
    }
    std::uint64_t v = 0;
    for (;; ++p) {
        char c = Upper(*p);
        int d = IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
        if (d >= radix) break;
        v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    }
    // The dot is consumed only as a closing mark: for "10.5" the value is 10 and the cursor stays
    // on ".5".
    if (*p == '.' && (p[1] == 0 || p[1] == '\t' || p[1] == ' ')) ++p;
    if (radix_used) *radix_used = radix;
    *cursor = p;
    return v;
}

// Call this after the last argument: leftover text raises an error. The header-only table is
// pushed in both cases, so the context no longer describes the previous argument.
int CBF_EndOfArguments() {
    SkipBlanks();
    if (*CBF_Cursor() && *CBF_Cursor() != '\n') {
        CBF_PushArgument(CBF_HeaderOnlyTable);
        CBF_RaiseError("##cbf_nomorearg");
    }
    return CBF_PushArgument(CBF_HeaderOnlyTable);
}

// ---- softkeys ------------------------------------------------------------------------------

void CBF_ClearSoftkeyTexts(const CommandEntry** softkeys, int n) {
    for (int i = 0; i < n; ++i) softkeys[i] = &CBF_EmptySoftkey;
}

// The last slot is always "previous" and the ones before it take usable records in table order.
// With n = 8, seven records fit in slots 0 to 6; an eighth makes slot 6 show "  other  " instead
// of its record. With n = 1 there is only "previous".
void CBF_FillSoftkeys(const ArgumentContext* entry, const CommandEntry** softkeys, int n,
                      bool first_above_base) {
    if (n <= 0) return;
    CBF_ClearSoftkeyTexts(softkeys, n);
    softkeys[n - 1] = first_above_base ? &CBF_PreviousSoftkeyLocked : &CBF_PreviousSoftkey;
    int slot = 0;
    const int last = n - 2;  // the last slot for records ("  other  " when more are left)
    const CommandEntry* r = entry ? entry->description : nullptr;
    while (r && last >= 0) {
        // Flags of 0 mark the end, so a real record must have some flag set. The walk stops when
        // the value names no further table.
        if (r->flags == 0) {  // end record: the walk continues in the table its value names
            r = CBF_ValueTable(r->value);
            continue;
        }
        bool usable = !(r->flags & (CMD_DISABLED | CMD_HIDDEN)) && r->label && r->label[0];
        // A table's own "  other  " record always goes to the last record slot, replacing what may
        // be there, and ends the walk.
        if (usable && CBF_Kind(r) == CMD_INCLUDE && !std::strcmp(r->label, "  other  ")) {
            softkeys[last] = r;
            break;
        }
        if (usable) {
            if (slot > last) {
                softkeys[last] = &CBF_OtherSoftkey;
                break;
            }
            softkeys[slot++] = r;
        }
        ++r;
    }
}

void CBF_ResetArgumentReaders() {
    // Restores the default extensions and forgets the last file, the last keyword and a pending
    // directory change. The flags in g_choices need no reset, because EnableChoices sets them
    // again before each push.
    g_rd = ReaderState{};
    g_address_text[0] = g_range_text[0] = 0;
}
