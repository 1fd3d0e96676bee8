// The symbol group of the debugger's expression functions: facts about symbols by path (exists,
// kind, range and its aligned part, size, section) and about addresses (function, symbol, source
// file and line), and the import names one at a time.
#include <cstdint>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/setup.h"
#include "expr/access_h8.h"
#include "sym/sym.h"
#include "sym/sym_browser.h"
#include "sym/sym_commands.h"
#include "sym/sym_function.h"

namespace {

// Y.TYPE's answers.
constexpr std::uint64_t kTypeNone = 0, kTypeLabel = 1, kTypeFunction = 2, kTypeVariable = 3, kTypeOther = 4;

void PutU64(void* result, std::uint64_t v) { std::memcpy(result, &v, sizeof v); }
// The result is built as a typed address and copied bytewise into the caller's buffer, as the
// other Put helpers do, so the buffer's type and alignment don't matter.
void PutAddress(void* result, std::uint32_t offset, std::uint32_t access) {
    const ParAddress a{PAR_H8_Descriptor.type, access, offset, 0};
    std::memcpy(result, &a, sizeof a);
}
void PutRange(void* result, std::uint32_t start, std::uint32_t end, std::uint32_t access) {
    ParAddrRange r{};
    r.elnumber = 2;
    r.elemente[0] = ParAddress{PAR_H8_Descriptor.type, access, start, 0};
    r.elemente[1] = ParAddress{PAR_H8_Descriptor.type, access, end, 0};
    // Copies the 8 bytes ahead of the elements and the two elements in use, not the whole record.
    std::memcpy(result, &r, 8 + 2 * sizeof(ParAddress));
}
void PutText(void* result, const char* text, int n) {
    auto* out = static_cast<char*>(result);
    // Longer text is cut without an error. The buffer needs PAR_TEXT_MAX + 1 bytes, as the
    // terminator is written behind the last character; the text itself needn't be terminated.
    if (n > static_cast<int>(PAR_TEXT_MAX)) n = static_cast<int>(PAR_TEXT_MAX);
    std::memcpy(out, text, static_cast<std::size_t>(n));
    out[n] = 0;
}

const char* Path(void* const* a) { return static_cast<const char*>(a[0]); }
// Only the low 32 bits of the address are used and its access class is dropped, so lookups by
// address ignore the class the user typed.
std::uint32_t Offset(void* const* a) {
    ParAddress p;
    std::memcpy(&p, a[0], sizeof p);
    return static_cast<std::uint32_t>(p.address);
}

// The range of a path where it is now; its key is raised when it has none.
void Range(void* const* a, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access) {
    const char* key = nullptr;
    if (!SYM_ItemRange(Path(a), start, end, access, &key)) CBF_RaiseError(key);
}

// An unknown path is an answer here, not an error: it gives 0, whereas the range functions raise
// an error for it.
void FnExist(void* r, void* const* a) { PutU64(r, SYM_ResolvePath(Path(a)) ? 1 : 0); }

void FnType(void* r, void* const* a) {
    const SymbolItem* item = SYM_ResolvePath(Path(a));
    std::uint64_t t = kTypeNone;
    if (item) {
        switch (item->kind) {
            case SYM_KIND_LABEL: t = kTypeLabel; break;
            case SYM_KIND_FUNCTION: t = kTypeFunction; break;
            case SYM_KIND_VARIABLE: t = kTypeVariable; break;
            // Whatever resolves but is no label, function or variable, for instance a module,
            // answers 4; 0 is left for paths that don't resolve.
            default: t = kTypeOther; break;
        }
    }
    PutU64(r, t);
}

void FnRange(void* r, void* const* a) {
    std::uint32_t start, end, access;
    Range(a, &start, &end, &access);
    PutRange(r, start, end, access);
}
// The range cut to whole aligned units of the target's access, its start moved by the prefetch
// distance.
void FnPrefetchRange(void* r, void* const* a) {
    std::uint32_t start, end, access;
    Range(a, &start, &end, &access);
    const SetupSettings& setup = EMU_Setup();
    // An alignment of 0 or 1 means no alignment. The unit is then 1, which also keeps the
    // divisions below from dividing by zero, and only the prefetch distance changes the range.
    const std::uint32_t unit = setup.alignment > 1 ? static_cast<std::uint32_t>(setup.alignment) : 1;
    // The start is rounded up to a unit and then moved. With alignment 4 and prefetch 8, 0x1002
    // becomes 0x1004 and then 0x100C.
    start = (start + unit - 1) / unit * unit + static_cast<std::uint32_t>(setup.prefetch);
    // The end is inclusive, so it becomes the last byte of the last unit that fits completely:
    // with alignment 4, 0x102D gives 0x1028 + 3 = 0x102B, while 0x102B stays as it is.
    end = (end - unit + 1) / unit * unit + unit - 1;
    PutRange(r, start, end, access);
}
void FnEnd(void* r, void* const* a) {
    std::uint32_t start, end, access;
    Range(a, &start, &end, &access);
    PutAddress(r, end, access);
}
void FnSizeof(void* r, void* const* a) {
    std::uint32_t start, end, access;
    Range(a, &start, &end, &access);
    // The end belongs to the range, hence the 1: 0x1000 to 0x100F is 16 bytes. It is added in 64
    // bits, so a range over the full 32-bit space gives 0x100000000 and not 0.
    PutU64(r, static_cast<std::uint64_t>(end - start) + 1);
}

// Callers use the result without a null check, because a failed lookup leaves through
// CBF_RaiseError. A pending error from the lookup is preferred, as it is more specific than the
// general key.
const SymbolItem* Section(void* const* a) {
    const SymbolItem* s = SYM_ResolveSectionPath(Path(a));
    if (!s) {
        const char* key = SYM_PendingErrorKey();
        CBF_RaiseError(key ? key : "##sym_notfnd");
    }
    return s;
}
void FnSecRange(void* r, void* const* a) {
    const SymbolItem* s = Section(a);
    PutRange(r, s->start, s->end, s->location);
}
void FnSecPRange(void* r, void* const* a) {
    const auto* s = static_cast<const SectionRecord*>(Section(a));
    // A section with a second class answers with its second range; a class of 0 means it has none,
    // and the answer is then the same as that of Y.SECRANGE.
    if (s->secondClass) return PutRange(r, s->secondStart, s->secondEnd, s->secondClass);
    PutRange(r, s->start, s->end, s->location);
}
void FnSecAddress(void* r, void* const* a) {
    const SymbolItem* s = Section(a);
    PutAddress(r, s->start, s->location);
}
void FnSecEnd(void* r, void* const* a) {
    const SymbolItem* s = Section(a);
    PutAddress(r, s->end, s->location);
}

void ItemPathAt(void* r, const SymbolItem* item) {
    // An address without a matching symbol gives empty text rather than an error, so scripts can
    // test for it.
    if (!item) return PutText(r, "", 0);
    char buffer[8192];
    PutText(r, buffer, SYM_FormatItemPathDemangled(item, buffer));
}
void FnFunction(void* r, void* const* a) { ItemPathAt(r, SYM_FindFunction(Offset(a))); }
void FnName(void* r, void* const* a) { ItemPathAt(r, SYM_FindSymbolBelow(Offset(a))); }

void FnSourceFile(void* r, void* const* a) {
    const LineRecord* line = SYM_FindLine(Offset(a), nullptr, 0);
    const SourceRecord* source = line ? SYM_LineSource(line) : nullptr;
    if (!source) return PutText(r, "", 0);
    // The length is bounded by the size of the array, so a path that fills it without a terminator
    // isn't read past its end.
    PutText(r, source->path, static_cast<int>(strnlen(source->path, sizeof source->path)));
}
void FnSourceLine(void* r, void* const* a) {
    const LineRecord* line = SYM_FindLine(Offset(a), nullptr, 0);
    // 0 stands for no line at this address. For a record that spans several source lines, the last
    // one is reported.
    PutU64(r, line ? static_cast<std::uint64_t>(line->lastLine) : 0);
}

// Import names in the import index's order; the position restarts when the database changes.
struct ImportCursor {
    // One cursor serves all Y.IMPORT calls, so two scripts or loops that take turns share the
    // names between them.
    std::uint32_t generation = 0;
    std::uint32_t next = 0;
} g_imports;

// The search runs only when the expression is evaluated, not during its syntax check.
void FnSearchFile(void* r, void* const* a) {
    if (!CBF_ExecuteMode()) return PutText(r, "", 0);
    const std::string path = SYM_SearchSourceFile(Path(a));
    PutText(r, path.c_str(), static_cast<int>(path.size()));
}

void FnImport(void* r, void* const*) {
    // A changed database may have a different import index, so the old position means nothing and
    // the walk starts again at the first name.
    if (g_imports.generation != SYM_Generation()) g_imports = ImportCursor{SYM_Generation(), 0};
    const SymIndex& ix = SYM_GetIndex(SYM_IX_IMPORTS);
    // At the end the position stays put: further calls keep returning empty text until the
    // database changes, and the walk doesn't wrap round.
    if (g_imports.next >= ix.count) return PutText(r, "", 0);
    const auto* import = static_cast<const ImportRecord*>(ix.items[g_imports.next]);
    // Only a real evaluation moves on. If the syntax check did too, an expression that is checked
    // and then evaluated would skip a name.
    if (CBF_ExecuteMode()) ++g_imports.next;  // the syntax check returns nothing
    PutText(r, import->name, import->nameLength);
}

constexpr std::uint32_t B = PAR_BOOLEAN, H = PAR_HEX, I = PAR_INTEGER, S = PAR_STRING, A = PAR_ADDRESS,
                        AR = PAR_ADDRRANGE;

FunctionEntry g_table[] = {
    {0, "Y.EXIST", FnExist, nullptr, B, 1, 1, {S}},
    {0, "Y.TYPE", FnType, nullptr, H, 1, 1, {S}},
    {0, "Y.RANGE", FnRange, nullptr, AR, 1, 1, {S}},
    {0, "Y.PRANGE", FnPrefetchRange, nullptr, AR, 1, 1, {S}},
    {0, "Y.END", FnEnd, nullptr, A, 1, 1, {S}},
    {0, "Y.SIZEOF", FnSizeof, nullptr, H, 1, 1, {S}},
    {0, "Y.SECRANGE", FnSecRange, nullptr, AR, 1, 1, {S}},
    {0, "Y.SECPRANGE", FnSecPRange, nullptr, AR, 1, 1, {S}},
    {0, "Y.SECADDRESS", FnSecAddress, nullptr, A, 1, 1, {S}},
    {0, "Y.SECEND", FnSecEnd, nullptr, A, 1, 1, {S}},
    {0, "Y.FUNCTION", FnFunction, nullptr, S, 1, 0, {A}},
    {0, "Y.NAME", FnName, nullptr, S, 1, 0, {A}},
    {0, "Y.SOURCEFILE", FnSourceFile, nullptr, S, 1, 0, {A}},
    {0, "Y.SOURCELINE", FnSourceLine, nullptr, I, 1, 0, {A}},
    {0, "Y.IMPORT", FnImport, nullptr, S, 0, 0, {}},
    {0, "Y.SOURCEPATH", SYM_FnSourcePath, nullptr, B, 1, 1, {S}},
    {0, "Y.EXIT", SYM_FnExit, nullptr, A, 1, 1, {S}},
    {0, "Y.MATCHES", SYM_FnMatches, nullptr, I, 0, 0, {}},
    {0, "Y.SEARCHFILE", FnSearchFile, nullptr, S, 1, 1, {S}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

// No length is returned, so a caller has to recognise the end by the closing row. The table itself
// is handed out, not a copy, and its entries can be written through the pointer.
FunctionEntry* SYM_ExpressionFunctions() { return g_table; }
