// Symbol texts: display names, item paths, address texts in symbol, function and line form,
// labels and storage notes, written into buffers or printed into fields of the current window.
#include <cstdio>
#include <cstring>

#include "sym/sym_frame.h"
#include "sym/sym_internal.h"
#include "win/numprint.h"
#include "win/output.h"
#include "debug/setup.h"

namespace {

// Ten below the 4096-byte buffers the print functions of this file use, which leaves room for the
// terminator after a text of full length.
constexpr int kTextMax = 4086;

// `room` does not include the terminator, so `out` needs room + 1 bytes. With the default a name
// of 300 characters is cut to 256 and the zero goes to out[256]. The source is counted and need
// not be terminated.
int Copy(char* out, const char* s, int n, int room = 256) {
    if (n > room) n = room;
    std::memcpy(out, s, static_cast<std::size_t>(n));
    out[n] = 0;
    return n;
}

// The demangler takes a terminated string while item names come with a length, hence the copy in
// `tmp`, cut at 4095 characters. If demangling is off or the demangler returns null, the stored
// name is copied unchanged.
int Demangled(char* out, const char* name, int length, int room) {
    const SymSettings& st = SYM_Settings();
    if (st.demangle) {
        char tmp[4096];
        const int n = length < 4095 ? length : 4095;
        std::memcpy(tmp, name, static_cast<std::size_t>(n));
        tmp[n] = 0;
        if (const char* d = SYM_Demangler().demangle(tmp, st.demangleArguments))
            return Copy(out, d, static_cast<int>(std::strlen(d)), room);
    }
    return Copy(out, name, length, room);
}

// Writes the sign, "0x" and the digits, and returns the length without the terminator: two digits
// give 5. Callers add that to the length of the text it is appended to.
int Offset(char* out, std::uint32_t delta, char sign = '+') {
    out[0] = sign;
    out[1] = '0';
    out[2] = 'x';
    const int n = WIN_FormatHexCompact(out + 3, delta);
    out[3 + n] = 0;
    return 3 + n;
}

// The levels of an item's path: the item and its ancestors, without BLOCK items, outermost first.
int Levels(const SymbolItem* item, const SymbolItem** levels, int room) {
    // Collected from the item outwards and then reversed. Only 64 levels are kept, so in a deeper
    // nesting the outermost ones are lost; skipped BLOCK items do not count.
    const SymbolItem* tmp[64];
    int n = 0;
    for (const SymbolItem* it = item; it && n < 64; it = it->parent)
        if (it->kind != SYM_KIND_BLOCK) tmp[n++] = it;
    int k = 0;
    for (int i = n; i-- > 0 && k < room;) levels[k++] = tmp[i];
    return k;
}

// kDisplay shortens names through SYM_DisplayName, kDemangled only demangles them, and kSource
// also writes a module as the name of its source where it has one.
enum PathStyle { kDisplay, kDemangled, kSource };

// Writes one backslash and name per level. With the program the text begins with two backslashes,
// as in \\prog\mod\func; without it the program level is skipped and the result is \mod\func.
int Path(const SymbolItem* item, char* buffer, PathStyle style, bool fromModuleLevel, bool forceProgram) {
    SymState& s = SYM_State();
    const SymbolItem* levels[64];
    const int n = Levels(item, levels, 64);
    int len = 0;
    // forceProgram wins over everything, and fromModuleLevel suppresses the program even when the
    // leadingBackslash setting asks for it.
    const bool withProgram = forceProgram || (!fromModuleLevel && SYM_Settings().leadingBackslash);
    if (withProgram) buffer[len++] = '\\';
    int lastStart = 0;
    for (int i = 0; i < n; ++i) {
        const SymbolItem* it = levels[i];
        if (it->kind == SYM_KIND_PROGRAM && !withProgram) continue;
        if (len + 2 >= kTextMax) break;
        buffer[len++] = '\\';
        lastStart = len;
        // Module and program names are copied as stored, since only the names of other items go to
        // the demangler in the styles below.
        const bool stored = it->kind == SYM_KIND_MODULE || it->kind == SYM_KIND_PROGRAM || it->kind == SYM_KIND_INC_MODULE;
        if (style == kSource && (it->kind == SYM_KIND_MODULE) && static_cast<const SymbolModule*>(it)->source) {
            const SourceRecord* src = static_cast<const SymbolModule*>(it)->source;
            len += Copy(buffer + len, src->name, src->nameLength, kTextMax - len);
        } else if (style == kDisplay) {
            char tmp[300];
            std::memcpy(tmp, it->name, it->nameLength);
            tmp[it->nameLength] = 0;
            len += SYM_DisplayName(buffer + len, tmp);
        } else if (stored) {
            len += Copy(buffer + len, it->name, it->nameLength, kTextMax - len);
        } else {
            len += Demangled(buffer + len, it->name, it->nameLength, (style == kSource ? 246 : kTextMax) - len);
        }
    }
    buffer[len] = 0;
    // Kept in the shared symbol state for SYM_NamePartLength, so it describes the latest path
    // only. For \main\func the length is 10 and the last name starts at 6, which leaves 4.
    s.namePartLength = len - lastStart;
    return len;
}

// Keeps the end of a text that is too long, because the innermost name of a path stands there:
// abcdefgh in width 5 becomes the cut marker and efgh. The width must be at least 1, which the
// callers check first.
void PrintTail(const char* text, int n, int width, bool pad) {
    if (n > width) {
        char cut = SYM_CUT_MARKER;
        WIN_PutChars(&cut, 1);
        WIN_PutChars(text + n - (width - 1), width - 1);
        return;
    }
    WIN_PutChars(text, n);
    if (pad)
        for (int i = n; i < width; ++i) WIN_PutChar(' ');
}

// A function record found for the address takes precedence; the symbol search is used only where
// there is none. The result can be null.
SymbolItem* FunctionOrSymbol(std::uint32_t a) {
    if (FunctionRecord* f = SYM_FindFunction(a)) return f;
    return SYM_FindSymbolBelow(a);
}

}  // namespace

int SYM_NamePartLength() { return SYM_State().namePartLength; }

// Cuts at 256 characters, so the buffer needs 257 bytes.
int SYM_CopyName256(char* buffer, const char* name) {
    return Copy(buffer, name, static_cast<int>(std::strlen(name)));
}

// The first rule that applies wins: a demangled form, then a removed prefix, then a removed
// postfix. The result is cut at 256 characters in each case, and the buffer needs 257 bytes.
int SYM_DisplayName(char* buffer, const char* name) {
    const SymSettings& st = SYM_Settings();
    const int n = static_cast<int>(std::strlen(name));
    if (st.demangle)
        if (const char* d = SYM_Demangler().demangle(name, st.demangleArguments))
            return Copy(buffer, d, static_cast<int>(std::strlen(d)));
    // A doubled prefix is left alone: with prefix _ the name _main becomes main, but __main stays
    // whole. The second character is compared with the first prefix only, even if the name began
    // with the second one.
    if (st.prefix && n > 0 && (name[0] == st.prefix || (st.prefix2 && name[0] == st.prefix2)) &&
        !(n > 1 && name[1] == st.prefix))
        return Copy(buffer, name + 1, n - 1);
    // The postfix counts only when no prefix is set, so at most one character is ever removed from
    // a name.
    if (!st.prefix && st.postfix && n > 0 && name[n - 1] == st.postfix) return Copy(buffer, name, n - 1);
    return Copy(buffer, name, n);
}

// Cuts at 4095 characters, so the buffer must hold 4096 bytes for the longest result.
int SYM_DemangledName(char* buffer, const char* name, int length) { return Demangled(buffer, name, length, 4095); }

int SYM_ItemPath(const SymbolItem* item, char* buffer) { return Path(item, buffer, kDisplay, false, false); }
int SYM_FormatItemPathDemangled(const SymbolItem* item, char* buffer) { return Path(item, buffer, kDemangled, false, false); }
int SYM_FormatSourcePath(const SymbolItem* item, char* buffer) { return Path(item, buffer, kSource, false, false); }

// Writes the bare name where it is enough at the current PC, and the path otherwise. The text
// therefore depends on where the program stands and should not be kept across a change of the PC.
int SYM_FormatQualifiedPath(char* buffer, const SymbolItem* item) {
    const std::uint32_t pc = SYM_CurrentPC();
    bool alone = false;
    // A register or frame variable that is not static is reachable by its bare name while the PC
    // lies in its live range, both ends included. That test saves the scope search below.
    if ((item->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME)) && !(item->itemClass & SYM_CLASS_STATIC) &&
        item->kind == SYM_KIND_VARIABLE) {
        auto* v = static_cast<const SymbolLocal*>(item);
        alone = v->liveStart <= pc && pc <= v->liveEnd;
    }
    if (!alone) {
        char name[300];
        std::memcpy(name, item->name, item->nameLength);
        name[item->nameLength] = 0;
        // A result of 0 is taken to mean that the bare name will do at this PC.
        alone = SYM_ChooseInScope(name, 0, pc, 0, nullptr) == 0;
    }
    if (alone) return Demangled(buffer, item->name, item->nameLength, kTextMax);
    // With one program the path starts at the module, whatever the settings say; with two or more
    // the program name is forced, since module paths could then be ambiguous.
    return Path(item, buffer, kDemangled, SYM_ProgramCount() <= 1, SYM_ProgramCount() > 1);
}

// Puts the name between backticks if it holds anything but letters, digits, _, $ and backslashes:
// a::b grows from 4 to 6 characters. An empty name is copied without quotes.
int SYM_QuoteNameIfNeeded(char* buffer, const char* name) {
    const int n = static_cast<int>(std::strlen(name));
    bool quote = false;
    for (int i = 0; i < n && !quote; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '$' || c == '\\';
        // A backslash followed by a digit has the form SYM_FormatAddressLine uses for line
        // numbers, so a name containing it is quoted as well.
        if (!ok || (c == '\\' && i + 1 < n && name[i + 1] >= '0' && name[i + 1] <= '9')) quote = true;
    }
    if (!quote) return Copy(buffer, name, n, kTextMax);
    buffer[0] = '`';
    // Two characters less than the unquoted limit, so that the text with both quotes stays within
    // kTextMax.
    const int k = Copy(buffer + 1, name, n, kTextMax - 2);
    buffer[1 + k] = '`';
    buffer[2 + k] = 0;
    return k + 2;
}

// The path is built in a separate buffer because quoting moves the text by one character; copying
// within one buffer would overlap.
int SYM_QuotedName(char* buffer, const SymbolItem* item) {
    char tmp[4096];
    SYM_FormatQualifiedPath(tmp, item);
    return SYM_QuoteNameIfNeeded(buffer, tmp);
}

// Gives an empty text and 0 when no symbol is found. For a symbol at 0x1000 the address 0x1010
// yields the path followed by +0x10.
int SYM_FormatAddressSymbol(char* buffer, std::uint32_t address) {
    buffer[0] = 0;
    SymbolItem* s = SYM_FindSymbolBelow(address);
    if (!s) return 0;
    int n = SYM_FormatItemPathDemangled(s, buffer);
    if (s->start < address) {
        const int off = Offset(buffer + n, address - s->start);
        n += off;
        // The offset counts as part of the last name here, so a caller that splits the text by
        // SYM_NamePartLength keeps the two together.
        SYM_State().namePartLength += off;
    }
    return n;
}

// A symbol that starts at 0 or 0xFFFFFFFF is treated like no symbol at all: the buffer stays empty
// and 0 is returned.
int SYM_FormatAddressQuoted(char* buffer, std::uint32_t address) {
    buffer[0] = 0;
    SymbolItem* s = SYM_FindSymbolBelow(address);
    if (!s || s->start == 0 || s->start == 0xFFFFFFFFu) return 0;
    int n = SYM_QuotedName(buffer, s);
    if (s->start < address) n += Offset(buffer + n, address - s->start);
    return n;
}

// Prefers the function to a nearer symbol. Unlike in SYM_FormatAddressSymbol, the stored name part
// length does not include the offset.
int SYM_FormatAddressFunction(char* buffer, std::uint32_t address) {
    buffer[0] = 0;
    SymbolItem* s = FunctionOrSymbol(address);
    if (!s) return 0;
    int n = SYM_FormatItemPathDemangled(s, buffer);
    if (s->start < address) n += Offset(buffer + n, address - s->start);
    return n;
}

int SYM_FormatAccessSymbol(char* buffer, std::uint32_t address, int width, int fullPath) {
    buffer[0] = 0;
    std::uint32_t at = address;
    int rest = 0;
    // With an alignment above 1 the search starts at the last byte of the access, so that a symbol
    // beginning inside it is found: address 0x1000 and width 4 give 0x1003 and a rest of 3.
    if (EMU_Setup().alignment > 1) {
        if (width == 0) width = 1;
        at = address + static_cast<std::uint32_t>(width) - 1;
        rest = width - 1;
    }
    SymbolItem* s = FunctionOrSymbol(at);
    if (!s) return 0;
    if (rest > 0) {
        SymbolItem* first = FunctionOrSymbol(address);
        // The symbol of the first byte is taken instead only when it starts less than `rest` bytes
        // before the address. At 0x1000 with rest 3, a start of 0x0FFE qualifies (2 < 3) and
        // 0x0F00 does not.
        if (first && first != s && address - first->start < static_cast<std::uint32_t>(rest)) s = first;
    }
    int n;
    if (fullPath) {
        n = SYM_FormatItemPathDemangled(s, buffer);
    } else {
        char name[300];
        std::memcpy(name, s->name, s->nameLength);
        name[s->nameLength] = 0;
        n = SYM_DisplayName(buffer, name);
    }
    // The symbol may start after the address, having been found from the last byte. Its offset is
    // then negative: a start of 0x1002 for address 0x1000 gives -0x2.
    if (s->start < address) n += Offset(buffer + n, address - s->start);
    else if (s->start > address) n += Offset(buffer + n, s->start - address, '-');
    return n;
}

// Names the last byte of a range, and the offset counts up to that byte: a symbol at 0x2000 with
// address 0x2000 and width 4 gives +0x3. A width of 0 is handled as 1.
int SYM_FormatRangeEndSymbol(char* buffer, std::uint32_t address, int width) {
    if (width == 0) width = 1;
    const std::uint32_t last = address + static_cast<std::uint32_t>(width) - 1;
    buffer[0] = 0;
    SymbolItem* s = FunctionOrSymbol(last);
    if (!s) return 0;
    if (width != 1) {
        SymbolItem* first = FunctionOrSymbol(address);
        // A symbol that starts behind the first byte is kept, as it is the one in which the range
        // ends; otherwise the symbol of the first byte names the range.
        if (first && first != s && !(s->start > address)) s = first;
    }
    char name[300];
    std::memcpy(name, s->name, s->nameLength);
    name[s->nameLength] = 0;
    int n = SYM_DisplayName(buffer, name);
    if (s->start < last) n += Offset(buffer + n, last - s->start);
    return n;
}

// Writes the function, the line counted from the function's own line, and the offset into that
// line. Without a usable line record it falls back on the symbol form of SYM_FormatAddressQuoted.
int SYM_FormatAddressLine(char* buffer, std::uint32_t address) {
    buffer[0] = 0;
    LineRecord* l = SYM_FindLine(address, nullptr, 0);
    SymbolItem* f = FunctionOrSymbol(address);
    if (!f) return 0;
    LineRecord* s = l ? SYM_FindLine(f->start, nullptr, 0) : nullptr;
    if (l) l = SYM_FindLine(address, nullptr, 0);  // the cursor back on the address's record
    // The line difference has a meaning only within one source and only from the function's line
    // onwards. Code from another source or from an earlier line takes the fallback.
    if (l && s && l->sourceId == s->sourceId && l->lastLine - s->lastLine >= 0) {
        const int d = l->lastLine - s->lastLine;
        int n = SYM_QuotedName(buffer, f);
        if (f->start != l->start) {
            n += std::sprintf(buffer + n, "\\%d", d);
            // The line mode must be tested before the cast, because only then is the record read
            // as a LineRecordLong. A negative column means there is none to print.
            if (SYM_LineMode() && static_cast<LineRecordLong*>(l)->firstColumn >= 0)
                n += std::sprintf(buffer + n, "\\%d", static_cast<LineRecordLong*>(l)->firstColumn);
        }
        if (address > l->start) n += Offset(buffer + n, address - l->start);
        return n;
    }
    return SYM_FormatAddressQuoted(buffer, address);
}

int SYM_FormatLineReference(char* buffer, std::uint32_t address) {
    buffer[0] = 0;
    LineRecord* l = SYM_FindLine(address, nullptr, 0);
    SourceRecord* src = l ? SYM_LineSource(l) : nullptr;
    if (!src) return 0;
    int n = 0;
    buffer[n++] = '\\';
    n += Copy(buffer + n, src->name, src->nameLength, 3000);
    n += std::sprintf(buffer + n, "\\%d", l->firstLine);
    const bool cols = SYM_LineMode() != 0;
    if (cols && static_cast<LineRecordLong*>(l)->firstColumn >= 0)
        n += std::sprintf(buffer + n, "\\%d", static_cast<LineRecordLong*>(l)->firstColumn);
    n += std::sprintf(buffer + n, "--%d", l->lastLine);
    if (cols && static_cast<LineRecordLong*>(l)->lastColumn >= 0)
        n += std::sprintf(buffer + n, "\\%d", static_cast<LineRecordLong*>(l)->lastColumn);
    if (address > l->start) n += Offset(buffer + n, address - l->start);
    return n;
}

// Fills exactly `width` columns, by cutting at the front or by padding with blanks, and so can
// return the width without looking at the text.
int SYM_PrintFieldTail(const char* text, int n, int width) {
    if (width < 1) return 0;
    PrintTail(text, n, width, true);
    return width;
}

// Without a symbol nothing is printed, not even blanks. The caller must fill the field itself when
// 0 comes back.
int SYM_PrintAddressSymbolPadded(std::uint32_t address, int width) {
    if (width < 1) return 0;
    char buf[4096];
    const int n = SYM_FormatAddressSymbol(buf, address);
    if (n == 0) return 0;
    return SYM_PrintFieldTail(buf, n, width);
}

int SYM_PrintAddressFunctionWidth(std::uint32_t address, int width) {
    if (width < 1) return 0;
    char buf[4096];
    const int n = SYM_FormatAddressFunction(buf, address);
    if (n == 0) return 0;
    return SYM_PrintFieldTail(buf, n, width);
}

// Does not pad, so the returned number of columns varies: a text of 5 in width 12 returns 5, one
// of 20 returns 12.
int SYM_PrintAddressSymbol(std::uint32_t address, int width) {
    if (width < 1) return 0;
    char buf[4096];
    const int n = SYM_FormatAddressSymbol(buf, address);
    if (n == 0) return 0;
    PrintTail(buf, n, width, false);
    return n > width ? width : n;
}

SymbolItem* SYM_LabelAt(std::uint32_t address) { return SYM_StaticAt(address); }

// Unlike the address forms, this fills the field with blanks when there is no label, so the
// columns to its right stay in place.
int SYM_PrintLabelAt(std::uint32_t address, int width) {
    SymbolItem* s = SYM_LabelAt(address);
    if (!s) {
        for (int i = 0; i < width; ++i) WIN_PutChar(' ');
        return width;
    }
    char buf[4096];
    const int n = Demangled(buf, s->name, s->nameLength, 4095);
    // The colon needs a column of its own, so a name as long as the field is cut too: in width 8 a
    // name of 7 fits with its colon, while one of 8 shows 6 characters, the marker and the colon.
    if (n >= width) {
        WIN_PutChars(buf, width - 2 > 0 ? width - 2 : 0);
        WIN_PutChar(SYM_CUT_MARKER);
        WIN_PutChar(':');
    } else {
        WIN_PutChars(buf, n);
        WIN_PutChar(':');
        for (int i = n + 1; i < width; ++i) WIN_PutChar(' ');
    }
    return width;
}

// The name is written in full, up to 4095 characters, before it is cut to `maximum`. The buffer
// must therefore hold 4096 bytes even for a small maximum.
int SYM_VariableNameAt(char* buffer, std::uint32_t pc, std::uint32_t value, int kind, int maximum) {
    if (maximum < 1) return 0;
    SymbolItem* v = SYM_FindVariableAt(pc, value, kind);
    if (!v) return 0;
    int n = Demangled(buffer, v->name, v->nameLength, 4095);
    if (n > maximum) {
        buffer[maximum - 1] = SYM_CUT_MARKER;
        buffer[maximum] = 0;
        n = maximum;
    }
    return n;
}

// Only variables and functions with a type have a note; for the rest the buffer is empty and 0 is
// returned. A type int with class 0x24 gives (auto int), which is 10 characters.
int SYM_StorageNote(char* buffer, const SymbolItem* item) {
    buffer[0] = 0;
    if (item->kind != SYM_KIND_VARIABLE && item->kind != SYM_KIND_FUNCTION) return 0;
    const HllType* t = static_cast<const SymbolTyped*>(item)->type;
    if (!t) return 0;
    const char* lead;
    // The class is compared as a whole and not bit by bit, so a combination that is not listed
    // falls to the default text.
    switch (item->itemClass) {
    case 0x12: case 0x14: case 0x94: lead = "(register "; break;
    case 0x24: case 0xA4: lead = "(auto "; break;
    case 0x41: lead = "("; break;
    case 0x42: case 0x44: case 0xC4: lead = "(static "; break;
    case 0x64: case 0xE4: lead = "(pstatic "; break;
    default: lead = "(const "; break;
    }
    int n = Copy(buffer, lead, static_cast<int>(std::strlen(lead)));
    n += Demangled(buffer + n, t->name, t->nameLength, 4000);
    buffer[n++] = ')';
    buffer[n] = 0;
    return n;
}

// Cuts at the end and keeps the beginning, where the storage word stands, the opposite of
// SYM_PrintFieldTail. An item without a note leaves a blank field of the full width.
int SYM_PrintItemStorageNoteWidth(const SymbolItem* item, int width) {
    if (width < 1) return 0;
    char buf[4096];
    const int n = SYM_StorageNote(buf, item);
    if (n > width) {
        WIN_PutChars(buf, width - 1);
        WIN_PutChar(SYM_CUT_MARKER);
    } else {
        WIN_PutChars(buf, n);
        for (int i = n; i < width; ++i) WIN_PutChar(' ');
    }
    return width;
}

// --- Printing forms -------------------------------------------------------------------------

void SYM_PrintRegisterLocation(std::int64_t reg) {
    char text[256];
    WIN_PutChars(text, SYM_RegisterLocationName(text, reg));
}

void SYM_PrintSymbolName(const char* name, int length) {
    char in[300];
    // SYM_DisplayName expects a terminated string, so the counted name is copied first and cut at
    // 299 characters.
    const int n = length < 299 ? length : 299;
    std::memcpy(in, name, static_cast<std::size_t>(n));
    in[n] = 0;
    char buf[4096];
    WIN_PutChars(buf, SYM_DisplayName(buf, in));
}

// Leaves a prefix or postfix in place when there is no demangled form, which is the difference
// from SYM_PrintSymbolName.
void SYM_PrintNameDemangled(const char* name, int length) {
    char buf[4096];
    WIN_PutChars(buf, Demangled(buf, name, length, 4095));
}

void SYM_PrintItemName(const SymbolItem* item) { SYM_PrintNameDemangled(item->name, item->nameLength); }
void SYM_PrintRecordName(const HllType* type) { SYM_PrintNameDemangled(type->name, type->nameLength); }

void SYM_PrintItemPath(const SymbolItem* item) {
    char buf[4096];
    WIN_PutChars(buf, SYM_FormatItemPathDemangled(item, buf));
}

int SYM_PrintItemPathWidth(const SymbolItem* item, int width) {
    if (width < 1) return 0;
    char buf[4096];
    return SYM_PrintFieldTail(buf, SYM_FormatItemPathDemangled(item, buf), width);
}

// accessWidth is the size of the memory access and picks the symbol, while `width` is that of the
// screen field. With no symbol the field is left unprinted and 0 is returned.
int SYM_PrintAddressSymbolWidth(std::uint32_t address, int width, int accessWidth, int fullPath) {
    if (width < 1) return 0;
    char buf[4096];
    const int n = SYM_FormatAccessSymbol(buf, address, accessWidth, fullPath);
    if (n == 0) return 0;
    return SYM_PrintFieldTail(buf, n, width);
}

// Returns the number of characters printed, which is 0 when no variable matches or the maximum is
// below 1.
int SYM_PrintVariableNameAt(std::uint32_t pc, std::uint32_t value, int kind, int maximum) {
    char buf[4096];
    const int n = SYM_VariableNameAt(buf, pc, value, kind, maximum);
    WIN_PutChars(buf, n);
    return n;
}

// Prints the note and then the name as stored, as in (auto int) count. The blank belongs to the
// note and is left out with it when the variable has no type. Other kinds of items print nothing
// and return 0.
int SYM_PrintVariableAt(std::uint32_t pc, std::uint32_t value, int kind) {
    SymbolItem* v = SYM_FindVariableAt(pc, value, kind);
    if (!v || v->kind != SYM_KIND_VARIABLE) return 0;
    char buf[4096];
    const int n = SYM_StorageNote(buf, v);
    if (n) {
        WIN_PutChars(buf, n);
        WIN_PutChar(' ');
    }
    WIN_PutChars(v->name, v->nameLength);
    return 1;
}

// Takes only the room the text needs; an item without a note prints nothing.
void SYM_PrintItemStorageNote(const SymbolItem* item) {
    char buf[4096];
    WIN_PutChars(buf, SYM_StorageNote(buf, item));
}
