// Editing the loaded symbols: moving them to where the program runs (sYmbol.RELOCate), correcting
// them (sYmbol.Modify) and adding user symbols (sYmbol.CREATE, sYmbol.NEW).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/services.h"
#include "debug/address.h"
#include "debug/task_hooks.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_frame.h"
#include "sym/sym_internal.h"
#include "sym/sym_windows.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kProgramFamily = 0x10000000u, kDataFamily = 0x20000000u;

bool NoAddress(const SymbolItem* i) { return i->start == 0xFFFFFFFFu && i->end == 0; }

// The item is the scope item or lies inside it.
bool Inside(const SymbolItem* item, const SymbolItem* scope) {
    for (const SymbolItem* p = item; p; p = p->parent)
        if (p == scope) return true;
    return false;
}

// Register and frame variables have no address to move.
bool HasAddress(const SymbolItem* i) {
    return i->kind != SYM_KIND_VARIABLE || (i->itemClass & SYM_CLASS_STATIC) ||
           !(i->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME));
}

struct Shift {
    std::uint32_t family;  // the class families that move
    std::uint32_t accessClass;
    std::uint32_t offset;
    SymScope scope;
    const SymbolProgram* program;  // a program named by the scope, or none

    bool Takes(const SymbolItem* i) const {
        if (NoAddress(i) || !(i->location & family)) return false;
        return program ? Inside(i, program) : SYM_ScopeHolds(scope, i->start);
    }
    void Move(SymbolItem* i) const {
        i->start += offset;
        i->end += offset;
        i->location = (i->location & 0xFFFF0000u) | (accessClass & 0xFFFFu);
    }
    bool TakesAddress(std::uint32_t a) const { return program ? program->start <= a && a <= program->end : SYM_ScopeHolds(scope, a); }
};

template <class Each>
void ForIndex(SymIndexKind kind, Each each) {
    const SymIndex& ix = SYM_GetIndex(kind);
    for (std::uint32_t i = 0; i < ix.count; ++i) each(ix.items[i]);
}

void RelocationDone(bool code) {
    SYM_SortStatics();
    SYM_SortSections();
    if (code) {
        SYM_SortFunctions();
        SYM_SortModules();
        SYM_SortLineIndex();
    }
    SYM_InvalidateCaches();
}

void RelocateItems(const Shift& s) {
    const bool code = (s.family & kProgramFamily) != 0;
    // Ranges of the program's code that are tested before the items move.
    const std::uint32_t programStart = s.program ? s.program->start : 0, programEnd = s.program ? s.program->end : 0;
    const auto codeAddress = [&](std::uint32_t a) {
        return s.program ? programStart <= a && a <= programEnd : SYM_ScopeHolds(s.scope, a);
    };
    ForIndex(SYM_IX_STATICS, [&](void* p) {
        auto* i = static_cast<SymbolItem*>(p);
        if (s.Takes(i)) s.Move(i);
    });
    ForIndex(SYM_IX_SECTIONS, [&](void* p) {
        auto* i = static_cast<SymbolItem*>(p);
        if (s.Takes(i)) s.Move(i);
    });
    for (SymbolItem* l = SYM_FirstLocal(); l; l = l->next) {
        if (l->kind == SYM_KIND_VARIABLE && !(l->itemClass & SYM_CLASS_STATIC)) {
            auto* v = static_cast<SymbolLocal*>(l);
            if (code && v->liveStart <= v->liveEnd && v->liveEnd && codeAddress(v->liveStart)) {
                v->liveStart += s.offset;
                v->liveEnd += s.offset;
            }
        }
        if (HasAddress(l) && s.Takes(l)) s.Move(l);
    }
    if (!code) return;
    ForIndex(SYM_IX_FUNCTIONS, [&](void* p) {
        auto* f = static_cast<FunctionRecord*>(p);
        if (!s.Takes(f)) return;
        s.Move(f);
        if (f->frame)
            for (FrameExit* e = f->frame->exits; e; e = e->next) e->address += s.offset;
    });
    ForIndex(SYM_IX_MODULES, [&](void* p) {
        auto* m = static_cast<SymbolItem*>(p);
        if (s.Takes(m)) s.Move(m);
    });
    ForIndex(SYM_IX_LINES, [&](void* p) {
        auto* l = static_cast<LineRecord*>(p);
        if (!codeAddress(l->start)) return;
        l->start += s.offset;
        l->end += s.offset;
    });
    for (SymIndexKind k : {SYM_IX_STACKS, SYM_IX_FRAMEOFFSETS})
        ForIndex(k, [&](void* p) {
            auto* r = static_cast<StackRecord*>(p);
            if (codeAddress(r->address)) r->address += s.offset;
        });
    for (int i = 0; i < SYM_ProgramCount(); ++i) {
        SymbolProgram* p = SYM_Program(i);
        if ((s.program && p != s.program) || (!s.program && !s.TakesAddress(p->start)) || p->start > p->end) continue;
        p->start += s.offset;
        p->end += s.offset;
    }
}

// A program the scope names (by its item), or none.
const SymbolProgram* ScopeProgram(const SymScope& scope) {
    for (int i = 0; i < SYM_ProgramCount(); ++i) {
        const SymbolProgram* p = SYM_Program(i);
        if (scope.item == p) return p;
    }
    return nullptr;
}

// RELOCate: the offset with its class, then the scope.
int ShiftCommand(CommandValue) {
    EMU_ParseArg(PAR_BIT_ADDRESS);
    const ParAddress offset = CBF_Result().value.adr;
    const SymScope scope = SYM_ReadScopeArg();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    const std::uint32_t family = offset.access & (kProgramFamily | kDataFamily) ? offset.access & (kProgramFamily | kDataFamily)
                                                                                 : kProgramFamily | kDataFamily;
    Shift s{family, offset.access, static_cast<std::uint32_t>(offset.address), scope, ScopeProgram(scope)};
    RelocateItems(s);
    if (SymbolProgram* p = const_cast<SymbolProgram*>(s.program)) {
        if (family & kProgramFamily) p->codeBase += s.offset;
        else p->dataBase += s.offset;
    }
    RelocationDone((family & kProgramFamily) != 0);
    return 1;
}

int BaseCommand(CommandValue magic) {
    EMU_ParseArg(magic ? PAR_BIT_HEX | PAR_BIT_INTEGER : PAR_BIT_ADDRESS);
    const ExprValue v = CBF_Result();
    const SymScope scope = SYM_ReadScopeArg();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    for (int i = 0; i < SYM_ProgramCount(); ++i) {
        SymbolProgram* p = SYM_Program(i);
        if (!SYM_ScopeHolds(scope, p->start) && scope.item != p) continue;
        if (magic) p->magic = static_cast<std::uint32_t>(v.value.u);
        else if (v.value.adr.access & kDataFamily) p->dataBase = static_cast<std::uint32_t>(v.value.adr.address);
        else p->codeBase = static_cast<std::uint32_t>(v.value.adr.address);
    }
    SYM_InvalidateCaches();
    return 1;
}

// ---- Automatic relocation ------------------------------------------------------------------------

// An entry of the relocation list the task configuration's program fills, in the words of its
// frame; a magic of 0 ends the list.
struct TaskRelocEntry {
    std::uint32_t magic;     // or an address inside the program
    std::uint32_t codeBase;  // 0xFFFFFFFF: unknown
    std::uint32_t dataBase;
};
static_assert(sizeof(TaskRelocEntry) == 12);
constexpr int TASK_RELOC_ENTRIES = 84;

std::uint8_t* ListBytes(std::vector<TaskRelocEntry>& list) { return reinterpret_cast<std::uint8_t*>(list.data()); }
constexpr std::size_t kListBytes = TASK_RELOC_ENTRIES * sizeof(TaskRelocEntry);

struct AutoRelocation {
    bool on = false;
    std::uint32_t passiveCode = 0, passiveData = 0;
    std::vector<TaskRelocEntry> list, previous;  // allocated at first use
    std::vector<const SymbolProgram*> relocated;  // in the last pass
} g_auto;

bool Relocated(const SymbolProgram* p) {
    return std::find(g_auto.relocated.begin(), g_auto.relocated.end(), p) != g_auto.relocated.end();
}

void EnsureList() {
    if (g_auto.list.empty()) {
        g_auto.list.assign(TASK_RELOC_ENTRIES, TaskRelocEntry{});
        g_auto.previous.assign(TASK_RELOC_ENTRIES, TaskRelocEntry{});
    }
}

// Moves a program's items of one class family to a new base; true when it moved.
bool MoveProgram(SymbolProgram* p, std::uint32_t family, std::uint32_t base) {
    std::uint32_t& now = family == kProgramFamily ? p->codeBase : p->dataBase;
    if (base == 0xFFFFFFFFu || base == now) return false;
    const std::uint32_t accessClass = family == kProgramFamily ? SYM_PROGRAM_CLASS : SYM_DATA_CLASS;
    Shift s{family, accessClass, base - now, SymScope{}, p};
    RelocateItems(s);
    now = base;
    return true;
}

bool SameEntry(const TaskRelocEntry& a, const TaskRelocEntry& b) {
    return a.magic == b.magic && a.codeBase == b.codeBase && a.dataBase == b.dataBase;
}

}  // namespace

void SYM_CheckAutoRelocation(bool forced) {
    EnsureList();
    if (!EMU_TaskHooks().runRelocProgram(ListBytes(g_auto.list), kListBytes)) return;
    if (!forced) {
        bool same = true;
        for (int i = 0; i < TASK_RELOC_ENTRIES && same; ++i) {
            same = SameEntry(g_auto.list[static_cast<std::size_t>(i)], g_auto.previous[static_cast<std::size_t>(i)]);
            if (!g_auto.list[static_cast<std::size_t>(i)].magic) break;
        }
        if (same) return;
    }
    SYM_InvalidateCaches();
    g_auto.relocated.clear();
    bool code = false, moved = false;
    for (int i = 0; i < TASK_RELOC_ENTRIES && g_auto.list[static_cast<std::size_t>(i)].magic; ++i) {
        const TaskRelocEntry e = g_auto.previous[static_cast<std::size_t>(i)] = g_auto.list[static_cast<std::size_t>(i)];
        for (int k = 0; k < SYM_ProgramCount(); ++k) {
            SymbolProgram* p = SYM_Program(k);
            if (!(p->magic ? p->magic == e.magic : p->start <= e.magic && e.magic <= p->end)) continue;
            if (Relocated(p)) break;
            if (MoveProgram(p, kProgramFamily, e.codeBase)) moved = code = true;
            if (MoveProgram(p, kDataFamily, e.dataBase)) moved = true;
            g_auto.relocated.push_back(p);
            break;
        }
    }
    for (int k = 0; k < SYM_ProgramCount(); ++k) {
        SymbolProgram* p = SYM_Program(k);
        if (Relocated(p)) continue;
        if (g_auto.passiveData && MoveProgram(p, kDataFamily, g_auto.passiveData)) moved = true;
        if (g_auto.passiveCode && MoveProgram(p, kProgramFamily, g_auto.passiveCode)) moved = code = true;
    }
    if (moved) RelocationDone(code);
}

void SYM_PollAutoRelocation() {
    if (g_auto.on) SYM_CheckAutoRelocation(false);
}

namespace {

int PassiveCommand(CommandValue) {
    EMU_ParseArg(PAR_BIT_ADDRESS);
    const ParAddress a = CBF_Result().value.adr;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    (a.access & kProgramFamily ? g_auto.passiveCode : g_auto.passiveData) = static_cast<std::uint32_t>(a.address);
    return 1;
}

int AutoCommand(CommandValue) {
    std::uint8_t flag = g_auto.on ? 1 : 0;
    const bool given = CBF_ReadOnOff(&flag) != 0;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    if (given) g_auto.on = flag != 0;
    if (!given || g_auto.on) {
        if (!given && g_auto.on) return SYM_CheckAutoRelocation(true), 1;
        EnsureList();
        EMU_TaskHooks().runRelocQuery(ListBytes(g_auto.list), kListBytes);
        SYM_CheckAutoRelocation(true);
    }
    return 1;
}

// The relocation list: the magic, the code and data bases and the name of every program.
int RelocListRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    const std::string header = "  prog     data  active name";
    WIN_PutChars(header.c_str(), static_cast<int>(header.size()));
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutChars("   magic ", 9);
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        const SymbolProgram* p = SYM_Program(line);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        char text[128];
        if (p) {
            std::snprintf(text, sizeof text, "%08X ", p->magic);
            WIN_PutChars(text, 9);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (p) {
            const int n = std::snprintf(text, sizeof text, "%08X %08X   %c   %-20.*s", p->codeBase, p->dataBase,
                                        Relocated(p) ? 0x1F : ' ', static_cast<int>(p->nameLength), p->name);
            WIN_PutChars(text, n);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = SYM_ProgramCount();
    return 1;
}

int RelocListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 9, 2, 0, 0, 0);
    if (!w) return 1;
    w->title = "sYmbol.RELOCate.List";
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = RelocListRedraw;
    w->contentWidth = 70;
    w->contentHeight = SYM_ProgramCount();
    w->requestedHeight = std::max(5, SYM_ProgramCount() + 1);
    WIN_ShowNewWindow();
    return 1;
}

// ---- Modify ------------------------------------------------------------------------------------

const CommandEntry kSymbolPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<symbol> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kModulePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <modul> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// A symbol argument resolved; the resolver's message at the argument when it names nothing.
SymbolItem* ReadSymbol(const CommandEntry* prompt) {
    const char* at = CBF_Cursor();
    char word[256] = {};
    CBF_PushPromptArg(prompt, word);
    CBF_ReadNameArg(255, word);
    SymbolItem* item = word[0] ? SYM_ResolvePath(word) : nullptr;
    if (!item) {
        CBF_SetCursor(at + SYM_PendingErrorColumn());
        CBF_RaiseError(SYM_PendingErrorKey() ? SYM_PendingErrorKey() : "##sym_notfnd");
    }
    return item;
}

FunctionRecord* FunctionEntry(const SymbolItem* item) {
    if (item->kind != SYM_KIND_FUNCTION) return nullptr;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_FUNCTIONS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* f = static_cast<FunctionRecord*>(ix.items[i]);
        if (f->name == item->name && f->start == item->start) return f;
    }
    return nullptr;
}

int AddressCommand(CommandValue) {
    SymbolItem* item = ReadSymbol(kSymbolPrompt);
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    const ExprValue v = CBF_Result();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    std::uint32_t start, end, access;
    if (type == PAR_BIT_ADDRRANGE) {
        start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        end = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address);
        access = v.value.adrr.elemente[0].access;
    } else {
        // A single address moves the start there and keeps the length.
        start = static_cast<std::uint32_t>(v.value.adr.address);
        end = start + (item->end - item->start);
        access = v.value.adr.access;
    }
    FunctionRecord* f = FunctionEntry(item);
    for (SymbolItem* i : {item, static_cast<SymbolItem*>(f)}) {
        if (!i) continue;
        i->start = start;
        i->end = end;
        if (access) i->location = access;
    }
    if (item->kind == SYM_KIND_MODULE) SYM_SortModules();
    SYM_SortStatics();
    SYM_SortFunctions();
    SYM_InvalidateCaches();
    return 1;
}

int SourceCommand(CommandValue) {
    SymbolItem* item = ReadSymbol(kModulePrompt);
    char file[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(file, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (item->kind != SYM_KIND_MODULE) CBF_RaiseError("##sym_notmodul");
    auto* m = static_cast<SymbolModule*>(item);
    if (!m->source) CBF_RaiseError("##sym_nosource");
    if (!CBF_ExecuteMode()) return 1;
    std::snprintf(m->source->path, sizeof m->source->path, "%s", file);
    m->source->state = -1;
    SYM_InvalidateCaches();
    return 1;
}

int NameCommand(CommandValue) {
    SymbolItem* item = ReadSymbol(kSymbolPrompt);
    char name[256] = {};
    CBF_PushPromptArg(kNamePrompt, name);
    CBF_ReadNameArg(255, name);
    CBF_EndOfArguments();
    if (!name[0]) CBF_RaiseError("##cbf_serror");
    if (!CBF_ExecuteMode()) return 1;
    void* copy = nullptr;
    const int n = static_cast<int>(std::strlen(name));
    SYM_AllocCopy(&copy, name, n + 1);
    if (FunctionRecord* f = FunctionEntry(item)) f->name = static_cast<const char*>(copy), f->nameLength = static_cast<std::uint16_t>(n);
    item->name = static_cast<const char*>(copy);
    item->nameLength = static_cast<std::uint16_t>(n);
    SYM_BuildNameIndex();
    SYM_InvalidateCaches();
    return 1;
}

// Access: the items of the scope that carry the static class bit take the new class (for a program
// class also functions, modules, programs and sources); items without an address stay.
int AccessCommand(CommandValue) {
    constexpr std::uint32_t kDefaultClass = 0x3F100000u;
    std::uint32_t accessClass = kDefaultClass;
    if (EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY) == PAR_BIT_ADDRESS) accessClass = CBF_Result().value.adr.access;
    const SymScope scope = SYM_ReadScopeArg();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    const bool code = (accessClass & kProgramFamily) != 0;
    const auto take = [&](SymbolItem* i, bool always) {
        if (NoAddress(i) || !(always || (i->itemClass & SYM_CLASS_STATIC))) return;
        if (scope.item ? Inside(i, scope.item) : SYM_ScopeHolds(scope, i->start)) i->location = accessClass;
    };
    ForIndex(SYM_IX_STATICS, [&](void* p) { take(static_cast<SymbolItem*>(p), true); });
    ForIndex(SYM_IX_SECTIONS, [&](void* p) { take(static_cast<SymbolItem*>(p), true); });
    for (SymbolItem* l = SYM_FirstLocal(); l; l = l->next)
        if (l->kind == SYM_KIND_VARIABLE && (l->itemClass & SYM_CLASS_STATIC)) take(l, true);
    if (code) {
        for (SymIndexKind k : {SYM_IX_FUNCTIONS, SYM_IX_MODULES, SYM_IX_SOURCES})
            ForIndex(k, [&](void* p) { take(static_cast<SymbolItem*>(p), true); });
        for (int i = 0; i < SYM_ProgramCount(); ++i) take(SYM_Program(i), true);
    }
    RelocationDone(code);
    return 1;
}

// CutFunction: the functions and statics of the scope cover no address any more.
int CutFunctionCommand(CommandValue) {
    const SymScope scope = SYM_ReadScopeArg();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    const auto cut = [&](SymbolItem* i) {
        if (NoAddress(i)) return;
        // A function's entry of the function index shares its static's name.
        const bool named = scope.item && (Inside(i, scope.item) || (i->name == scope.item->name && i->start == scope.item->start));
        if (scope.item ? named : SYM_ScopeHolds(scope, i->start)) i->end = i->start - 1;
    };
    ForIndex(SYM_IX_STATICS, [&](void* p) { cut(static_cast<SymbolItem*>(p)); });
    ForIndex(SYM_IX_FUNCTIONS, [&](void* p) { cut(static_cast<SymbolItem*>(p)); });
    SYM_SortFunctions();
    SYM_InvalidateCaches();
    return 1;
}

// ---- User symbols ------------------------------------------------------------------------------

// The name and the address or range of a user symbol.
bool ReadUserSymbol(std::string* name, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access) {
    char word[256] = {};
    CBF_PushPromptArg(kNamePrompt, word);
    CBF_ReadNameArg(255, word);
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    const ExprValue& v = CBF_Result();
    if (type == PAR_BIT_ADDRRANGE) {
        *start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        *end = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address);
        *access = v.value.adrr.elemente[0].access;
    } else {
        *start = static_cast<std::uint32_t>(v.value.adr.address);
        *end = *start - 1;
        *access = v.value.adr.access;
    }
    CBF_EndOfArguments();
    *name = word;
    if (name->empty()) CBF_RaiseError("##cbf_serror");
    return CBF_ExecuteMode() != 0;
}

// NEW ends the edit after each symbol so that it is visible at once; CREATE keeps it open until Done.
void AfterAdd(CommandValue now) {
    if (now) SYM_FinishUserSymbols();
}

int UserLabelCommand(CommandValue now) {
    std::string name;
    std::uint32_t start, end, access;
    if (!ReadUserSymbol(&name, &start, &end, &access)) return 1;
    if (end + 1 == start) SYM_AddUserLabel(start, access ? access : SYM_DATA_CLASS, name.c_str());
    else SYM_AddUserLabelRange(start, end, access ? access : SYM_DATA_CLASS, name.c_str());
    AfterAdd(now);
    return 1;
}
int UserFunctionCommand(CommandValue now) {
    std::string name;
    std::uint32_t start, end, access;
    if (!ReadUserSymbol(&name, &start, &end, &access)) return 1;
    SYM_AddUserFunction(start, end, name.c_str());
    AfterAdd(now);
    return 1;
}
int UserModuleCommand(CommandValue now) {
    std::string name;
    std::uint32_t start, end, access;
    if (!ReadUserSymbol(&name, &start, &end, &access)) return 1;
    SYM_AddUserModule(start, end, name.c_str());
    AfterAdd(now);
    return 1;
}
int UserMacroCommand(CommandValue now) {
    char name[256] = {};
    CBF_PushPromptArg(kNamePrompt, name);
    CBF_ReadNameArg(255, name);
    while (*CBF_Cursor() == ' ') CBF_SetCursor(CBF_Cursor() + 1);
    std::string content;
    for (const char* p = CBF_Cursor(); *p && *p != '\n'; ++p) content += *p;
    CBF_SetCursor(CBF_Cursor() + content.size());
    CBF_EndOfArguments();
    if (!name[0]) CBF_RaiseError("##cbf_serror");
    if (!CBF_ExecuteMode()) return 1;
    SYM_AddUserMacro(name, content.c_str());
    AfterAdd(now);
    return 1;
}
int UserDoneCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_FinishUserSymbols();
    return 1;
}
int UserResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    SYM_CancelUserSymbols();
    SYM_DeleteUserProgramByName("User");
    return 1;
}

// sYmbol.LOAD: the source of a module read again, from another file when one is given; without a
// module the texts of all sources.
int LoadSourceCommand(CommandValue) {
    const bool all = !*CBF_Cursor() || *CBF_Cursor() == '\n';
    SymbolItem* item = all ? nullptr : ReadSymbol(kModulePrompt);
    char file[FILE_PATH_MAX] = {};
    if (!all) CBF_ReadFileArg(file, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (item && item->kind != SYM_KIND_MODULE) CBF_RaiseError("##sym_notmodul");
    SourceRecord* source = item ? static_cast<SymbolModule*>(item)->source : nullptr;
    if (item && !source) CBF_RaiseError("##sym_nosource");
    if (!CBF_ExecuteMode()) return 1;
    SYM_InvalidateCaches();
    if (!source) {
        SYM_LoadAllSources();
        return 1;
    }
    if (file[0]) std::snprintf(source->path, sizeof source->path, "%s", file);
    source->state = -1;
    SYM_ReloadSourceLines(source);
    if (SYM_LoadSourceText(source) < 0) CBF_RaiseError("##sym_nosource");
    return 1;
}

int (*g_listingLoader)(CommandValue) = nullptr;

int ListingCommand(CommandValue format) {
    if (g_listingLoader) return g_listingLoader(format);
    CBF_EndOfArguments();
    return 1;
}

}  // namespace

void SYM_SetListingLoader(int (*loader)(CommandValue format)) { g_listingLoader = loader; }
SymbolItem* SYM_ReadModuleArg() { return ReadSymbol(kModulePrompt); }

CommandEntry SYM_LoadTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "SOURCE", " source  ", 0, LoadSourceCommand, "emu:y.load"},
    {CMD_SUBCOMMAND, "HPASM", nullptr, "  HPASM  ", SYM_LISTING_HPASM, ListingCommand, "emu:y.load"},
    {CMD_SUBCOMMAND, "HPASM2", nullptr, " HPASM2  ", SYM_LISTING_HPASM2, ListingCommand, "emu:y.load"},
    {CMD_SUBCOMMAND, "IAR", nullptr, "   IAR   ", SYM_LISTING_IAR, ListingCommand, "emu:y.load"},
    {CMD_SUBCOMMAND, "GHILLS", nullptr, " GHILLS  ", SYM_LISTING_GHILLS, ListingCommand, "emu:y.load"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int SYM_LoadGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_LoadTable)); }

CommandEntry SYM_RelocateTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "SHIFT", "  SHIFT  ", 0, ShiftCommand, "emu:y.reloc"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, RelocListCommand, "emu:y.reloc.list"},
    {CMD_SUBCOMMAND, "B", "BASE", "  Base   ", 0, BaseCommand, "emu:y.reloc.base"},
    {CMD_SUBCOMMAND, "M", "MAGIC", "  Magic  ", 1, BaseCommand, "emu:y.reloc.magic"},
    {CMD_SUBCOMMAND, "P", "PASSIVE", " Passive ", 0, PassiveCommand, "emu:y.reloc.passive"},
    {CMD_SUBCOMMAND, "A", "AUTO", "  Auto   ", 0, AutoCommand, "emu:y.reloc.auto"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry SYM_ModifyTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "A", "ACCESS", " Access  ", 0, AccessCommand, "emu:y.m.access"},
    {CMD_SUBCOMMAND, "ADDR", "ADDRESS", " ADDRess ", 0, AddressCommand, "emu:y.m.address"},
    {CMD_SUBCOMMAND, "SOURCE", nullptr, " SOURCE  ", 0, SourceCommand, "emu:y.m.source"},
    {CMD_SUBCOMMAND, "NAME", nullptr, "  NAME   ", 0, NameCommand, "emu:y.m.name"},
    {CMD_SUBCOMMAND, "CF", "CUTFUNCTION", "CutFunction", 0, CutFunctionCommand, "emu:y.m.cutfunction"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

#define USER_COMMANDS(now)                                                                          \
    {CMD_SUBCOMMAND, "L", "LABEL", "  Label  ", now, UserLabelCommand, "emu:y.create.label"},        \
        {CMD_SUBCOMMAND, "F", "FUNCTION", "Function ", now, UserFunctionCommand, "emu:y.create.function"}, \
        {CMD_SUBCOMMAND, "M", "MODULE", " Module  ", now, UserModuleCommand, "emu:y.create.module"},   \
        {CMD_SUBCOMMAND, "MACRO", nullptr, "  MACRO  ", now, UserMacroCommand, "emu:y.create.macro"},  \
        {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", now, UserResetCommand, "emu:y.create.reset"}
CommandEntry SYM_CreateTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    USER_COMMANDS(0),
    {CMD_SUBCOMMAND, "D", "DONE", "  Done   ", 0, UserDoneCommand, "emu:y.create.done"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry SYM_NewTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    USER_COMMANDS(1),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef USER_COMMANDS

int SYM_RelocateGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_RelocateTable)); }
int SYM_ModifyGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_ModifyTable)); }
int SYM_CreateGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_CreateTable)); }
int SYM_NewGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_NewTable)); }
