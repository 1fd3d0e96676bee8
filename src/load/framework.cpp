// The Data.LOAD and Data.SAVE drivers: the fixed order of a descriptor's operations, the recovery
// points of each phase, the result line, progress and the timing lines; the raisers of load errors
// and warnings; the load file's character reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/history.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/store_backup.h"
#include "core/timing.h"
#include "debug/device.h"
#include "debug/go.h"
#include "link/message.h"
#include "load/dwarf/dbg_types.h"
#include "load/load_internal.h"
#include "sym/sym.h"
#include "win/area.h"
#include "win/msgline.h"
#include "win/viewers.h"

namespace {

LoadDriverState g_load;

constexpr std::uint32_t kOpenRead = FILE_FLAG_READ;
constexpr std::uint32_t kOpenWrite = FILE_FLAG_WRITE | FILE_FLAG_CREATE;

void Stamp() {
    LoadOptions& o = g_load.options;
    if (o.timeStampCount < 20) o.timeStamps[o.timeStampCount++] = HOST_GetTickCount();
}

// Splits a path into its directory and its name part.
void SplitPath(const char* path, char* directory, const char** name) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        directory[0] = 0;
        *name = path;
        return;
    }
    std::size_t n = static_cast<std::size_t>(slash - path);
    if (n == 0) n = 1;   // the root keeps its separator
    std::memcpy(directory, path, n);
    directory[n] = 0;
    *name = slash + 1;
}

void PrintTimingLines() {
    const LoadOptions& o = g_load.options;
    char line[64];
    for (int n = 1; n < o.timeStampCount; ++n) {
        std::snprintf(line, sizeof line, "Part #%d %u.ms", n, o.timeStamps[n] - o.timeStamps[n - 1]);
        AREA_PrintText(0, line);
    }
    if (o.timeStampCount > 0) {
        std::snprintf(line, sizeof line, "All %u.ms", o.timeStamps[o.timeStampCount - 1] - o.timeStamps[0]);
        AREA_PrintText(0, line);
    }
}

void DropProgram() {
    SYM_DropLoadingProgram();
    SYM_SelectFormat(nullptr);
}

}  // namespace

LoadDriverState& LOAD_State() { return g_load; }
LoadContext& LOAD_Context() { return g_load.context; }
LoadOptions& LOAD_Options() { return g_load.options; }
const char* LOAD_MessageArgument(int n) { return g_load.messageArgs[n & 3]; }

// ---- Raisers -------------------------------------------------------------------------------

void LOAD_Warning(const char* key) {
    g_load.context.withWarnings = 1;
    WIN_ShowMessageKey(key);
}

void LOAD_Abort() { CBF_RaiseError(nullptr); }

void LOAD_Error(const char* key) {
    g_load.context.withWarnings = 1;
    CBF_RaiseError(key);
}

void LOAD_ErrFile() {
    const char* key = FILE_LastErrorKey();
    LOAD_Error(key && *key ? key : "#FILE_ERRPHYSICAL");
}

void LOAD_WarnFile() {
    const char* key = FILE_LastErrorKey();
    LOAD_Warning(key && *key ? key : "#FILE_ERRPHYSICAL");
}

void LOAD_SetErrorContext() {
    if (!g_load.context.file) return;
    std::snprintf(g_load.messageArgs[0], sizeof g_load.messageArgs[0], "%.254s", FILE_GetName(g_load.context.file));
    std::uint32_t position = LOAD_FilePosition();
    std::snprintf(g_load.messageArgs[1], sizeof g_load.messageArgs[1], "%u", position ? position - 1 : 0);
    // DUMP without a file shows the file around this position.
    WIN_SetLoadErrorContext(g_load.messageArgs[0], position ? position - 1 : 0);
}

void LOAD_ErrWrongChar(int c) {
    LOAD_SetErrorContext();
    std::snprintf(g_load.messageArgs[2], sizeof g_load.messageArgs[2], "%02X", c & 0xFF);
    LOAD_Error("#load_wrongchar");
}

void LOAD_ErrWrongItem() {
    LOAD_SetErrorContext();
    LOAD_Error("#load_wrongitem");
}

void LOAD_WarnWrongItem() {
    LOAD_SetErrorContext();
    LOAD_Warning("#load_wwrongitem");
}

void LOAD_ErrEof() {
    LOAD_SetErrorContext();
    LOAD_Error("#FILE_ERREOF");
}

void LOAD_ErrOutOfMemory() {
    MEM_ShowOutOfMemory();
    LOAD_Abort();
}

void LOAD_WarnChecksum(std::uint32_t a, std::uint32_t b) {
    LOAD_SetErrorContext();
    std::snprintf(g_load.messageArgs[1], sizeof g_load.messageArgs[1], "%08X", a);
    std::snprintf(g_load.messageArgs[2], sizeof g_load.messageArgs[2], "%08X", b);
    LOAD_Warning("#load_checksum");
}

void LOAD_NotImplemented() { LOAD_Error("#notimp"); }
int LOAD_NotImplementedSlot() { LOAD_NotImplemented(); }
int LOAD_DefaultPreCheck() { return 1; }
int LOAD_DefaultCleanup() { return 0; }

// ---- Services for loaders --------------------------------------------------------------------

void LOAD_SetCodeTotal(std::uint32_t bytes) { g_load.codeTotal = bytes; }
void LOAD_SetSymbolTotal(std::uint32_t count) { g_load.options.symbolTotal = count; }

void LOAD_ShowProgressText(int value, const char* text) {
    std::snprintf(g_load.progressText, sizeof g_load.progressText, "%s", text ? text : "");
    HOST_ShowBusyMessage(value, text);
}

void LOAD_ResetReader() { LOAD_Reader() = LoadReader{}; }

int LOAD_GetCharSlow() {
    FileObject* f = g_load.context.file;
    if (!f) return -1;
    const std::uint8_t* p = nullptr;
    int n = FILE_ReadInPlace(f, &p, FILE_BLOCK_SIZE);
    if (n < 0) LOAD_ErrFile();
    if (n == 0) return -1;
    LOAD_Reader().p = p + 1;
    LOAD_Reader().end = p + n;
    return *p;
}

void LOAD_FillReadBlock() {
    if (LOAD_Reader().p < LOAD_Reader().end) return;
    if (LOAD_GetCharSlow() < 0) LOAD_ErrEof();
    --LOAD_Reader().p;
}

int LOAD_TakeInPlace(const std::uint8_t** out, int n) {
    LoadReader& r = LOAD_Reader();
    if (r.p >= r.end) {
        if (LOAD_GetCharSlow() < 0) return 0;
        --r.p;
    }
    int available = static_cast<int>(r.end - r.p);
    if (n > available) n = available;
    *out = r.p;
    r.p += n;
    return n;
}

namespace {

void ReadExactly(std::uint8_t* out, std::uint32_t n, void (*short_read)()) {
    while (n) {
        const std::uint8_t* p;
        const int got = LOAD_TakeInPlace(&p, static_cast<int>(n));
        if (got <= 0) short_read();
        std::memcpy(out, p, static_cast<std::size_t>(got));
        out += got;
        n -= static_cast<std::uint32_t>(got);
    }
}

}  // namespace

void LOAD_ReadExact(std::uint8_t* out, std::uint32_t n) { ReadExactly(out, n, LOAD_ErrWrongItem); }
void LOAD_ReadExactOrEof(std::uint8_t* out, std::uint32_t n) { ReadExactly(out, n, LOAD_ErrEof); }

std::uint32_t LOAD_FilePosition() {
    FileObject* f = g_load.context.file;
    if (!f) return 0;
    return static_cast<std::uint32_t>(FILE_Tell(f)) - static_cast<std::uint32_t>(LOAD_Reader().end - LOAD_Reader().p);
}

void LOAD_SeekFile(std::uint32_t position) {
    LOAD_ResetReader();
    if (FILE_Seek(g_load.context.file, position) != static_cast<std::int32_t>(position)) LOAD_ErrFile();
}

std::uint32_t LOAD_ReadFileToBuffer(const char* name, std::uint8_t** buffer) {
    std::free(*buffer);
    *buffer = nullptr;
    if (!name || !*name) return 0;
    FileObject* f = FILE_Open(name, kOpenRead);
    if (!f) LOAD_ErrFile();
    std::uint32_t size = FILE_GetSize(f);
    std::uint32_t room = (size + 7) & ~7u;
    auto* block = static_cast<std::uint8_t*>(std::calloc(room ? room : 8, 1));
    if (!block) {
        FILE_Close(f);
        LOAD_ErrOutOfMemory();
    }
    int n = FILE_Read(f, block, static_cast<int>(size));
    FILE_Close(f);
    if (n != static_cast<int>(size)) {
        std::free(block);
        LOAD_ErrFile();
    }
    *buffer = block;
    return size;
}

void LOAD_LinkOptionTable(CommandEntry* includeRecord, const CommandEntry* common) {
    includeRecord->value = CBF_TableValue(common);
    if (common) includeRecord->flags = CMD_INCLUDE;
    else includeRecord->flags = CMD_INCLUDE | CMD_DISABLED;
}

int LOAD_ReadObjectOptions(const CommandEntry* options, CommandEntry* includeRecord) {
    LOAD_ParseAddressArg(7);
    LOAD_LinkOptionTable(includeRecord, LOAD_Context().loadOptionTable);
    CBF_ReadOptions(options);
    return 0;
}

// ---- Front-end operations ---------------------------------------------------------------------

void LOAD_ParseFileName(bool save, int extensionKind) {
    const char* before = CBF_Cursor();
    while (*before == ' ') ++before;
    if (!CBF_ReadFileArg(g_load.context.fileName,
                         CBF_FILE_OPTIONAL | (save ? 0x800u : 0u) | static_cast<std::uint32_t>(extensionKind))) {
        g_load.context.fileName[0] = 0;
        g_load.shownName[0] = 0;
        return;
    }
    std::size_t n = 0;
    while (before[n] && before[n] != ' ' && before[n] != '\t' && n < sizeof g_load.shownName - 1) ++n;
    std::memcpy(g_load.shownName, before, n);
    g_load.shownName[n] = 0;
    if (n >= 2 && g_load.shownName[0] == '"' && g_load.shownName[n - 1] == '"') {
        std::memmove(g_load.shownName, g_load.shownName + 1, n - 2);
        g_load.shownName[n - 2] = 0;
    }
}

void LOAD_UseDescriptor(const LoaderDescriptor* descriptor) {
    LoadContext& c = g_load.context;
    c.ops = *descriptor;
    std::snprintf(c.formatName, sizeof c.formatName, "%.12s", descriptor->name);
    g_load.lastDescriptor = descriptor;
    if (c.fileName[0]) {
        std::strcpy(g_load.lastFile, c.fileName);
        std::strcpy(g_load.lastShownName, g_load.shownName);
    } else if (g_load.lastFile[0]) {
        std::strcpy(c.fileName, g_load.lastFile);
        std::strcpy(g_load.shownName, g_load.lastShownName);
    } else {
        CBF_RaiseError("#load_nofile");
    }
    c.withWarnings = 0;
}

void LOAD_OpenFile() {
    LoadContext& c = g_load.context;
    LOAD_ResetReader();
    // A file error an earlier command left is not this load's: the readers tell the end of the
    // file from a read error by it.
    FILE_ClearError();
    c.file = FILE_Open(c.fileName, kOpenRead | (c.textMode ? FILE_FLAG_TEXT : 0));
    if (!c.file) LOAD_ErrFile();
}

void LOAD_OpenSaveFile() {
    LoadContext& c = g_load.context;
    if (!COM_MakeBackupFile(c.fileName)) CBF_RaiseError("#FILE_ERREXIST");
    std::uint32_t flags = kOpenWrite | (c.textMode || g_load.extraOpenFlag ? FILE_FLAG_TEXT : 0);
    c.file = FILE_Open(c.fileName, flags);
    if (!c.file) LOAD_ErrFile();
}

namespace {
// Runs the format's cleanup and closes the file: kept, or abandoned so that a save that failed
// part way leaves a file it would have replaced as it was and no new partial file.
void FinishWith(LoadOperation cleanup, bool keep) {
    LoadContext& c = g_load.context;
    if (cleanup) cleanup();
    FileObject* f = c.file;
    c.file = nullptr;
    LOAD_ResetReader();
    if (!f) return;
    if (!keep) FILE_Abandon(f);
    else if (FILE_Close(f) < 0) LOAD_WarnFile();
}
}  // namespace

void LOAD_FinishLoad() { FinishWith(g_load.context.ops.loadCleanup, true); }
void LOAD_FinishSave() { FinishWith(g_load.context.ops.saveCleanup, true); }
void LOAD_AbandonSave() { FinishWith(g_load.context.ops.saveCleanup, false); }

void LOAD_ReportResult(bool saved) {
    const LoadContext& c = g_load.context;
    char line[400];
    std::snprintf(line, sizeof line, "file '%s' (%s) %s%s.", g_load.shownName[0] ? g_load.shownName : c.fileName,
                  c.formatName, saved ? "saved" : "loaded", c.withWarnings ? " with warnings" : "");
    WIN_PrintWarning(line);
}

void LOAD_ResetContext(bool save) {
    LoadContext& c = g_load.context;
    c.parseAddressArg = LOAD_ParseAddressArg;
    c.writeBlock = LOAD_WriteCallback;
    c.extraOp = LOAD_NotImplementedSlot;
    c.readBlock = LOAD_ReadCallback;
    c.textMode = 0;
    c.blockSize = 4096;
    c.stepBudget = 1000;
    c.loadOptionTable = LOAD_CommonLoadOptions();
    c.saveOptionTable = LOAD_CommonSaveOptions();
    c.file = nullptr;
    c.position = 0;
    c.memoryOnly = 0;
    std::memset(c.scratch, 0, sizeof c.scratch);
    LoadOptions& o = g_load.options;
    o.baseAddress = AddressValue{0, LOAD_NO_CLASS};
    o.rangeEnd = 0xFFFFFFFFu;
    o.rangeGiven = 0;
    g_load.saving = save;
    LOAD_ResetReader();
}

void LOAD_UpdateProgress() {
    LoadOptions& o = g_load.options;
    std::uint32_t done = 0, total = 0;
    if (o.loadCode && g_load.codeTotal) {
        done = o.codeDone;
        total = g_load.codeTotal;
        if (done >= total) {
            if (o.symbolTotal) {
                std::snprintf(g_load.progressText, sizeof g_load.progressText, "loading symbols...");
                g_load.codeTotal = 0;
            }
            if (o.startAfterLoad && !g_load.goStarted) {
                g_load.goStarted = true;
                EMU_StartTarget(0);
            }
        }
    } else if (o.loadSymbols && o.symbolTotal) {
        done = o.symbolsDone;
        total = o.symbolTotal;
    } else {
        return;
    }
    if (total > 65536) {
        done >>= 8;
        total >>= 8;
    }
    int value = total ? static_cast<int>(200ull * done / total) : 0;
    HOST_ShowBusyMessage(value > 200 ? 200 : value, g_load.progressText);
}

// ---- Data.LOAD --------------------------------------------------------------------------------

namespace {

void ResetLoadOptions() {
    LoadOptions& o = g_load.options;
    o = LoadOptions{};
    o.baseAddress = AddressValue{0, LOAD_NO_CLASS};
    o.rangeEnd = 0xFFFFFFFFu;
    o.dataClass = ACCESS_D;
    o.programClass = ACCESS_P;
    o.defaultClass = LOAD_NO_CLASS;
    o.clearSymbols = o.loadSymbols = o.loadCode = o.setRegisters = 1;
    g_load.multiFile = g_load.noBreak = false;
    g_load.task = 0;
    g_load.programName[0] = 0;
    g_load.pathList[0] = 0;
    g_load.goStarted = false;
    g_load.codeTotal = 0;
    HIPER_Finish();
    LOAD_ResetCommonOptions();
    LOAD_ResetWriter();
    DIFF_Reset();
}

// What an error during the load steps undoes.
void UndoLoad() {
    LOAD_FinishWrites(1);
    HIPER_Finish();
    try {
        LOAD_FinishLoad();
    } catch (CbfUnwind&) {
    }
    DropProgram();
}

void CreateProgram() {
    LoadOptions& o = g_load.options;
    LoadContext& c = g_load.context;
    o.timeStampCount = 0;
    Stamp();
    SYM_NewProgram();
    SymbolProgram* p = SYM_CurrentProgram();
    p->magic = g_load.task;
    char directory[256];
    const char* name = nullptr;
    SplitPath(c.fileName, directory, &name);
    std::snprintf(p->loadDirectory, sizeof p->loadDirectory, "%s", o.sourcePath[0] ? o.sourcePath : directory);
    // The load command itself, from its command word on.
    const char* line = CBF_LineStart();
    if (line) {
        while (*line == ' ') ++line;
        std::snprintf(p->origin, sizeof p->origin, "%.256s", line);
    }
    const char* programName = g_load.programName[0] ? g_load.programName : name;
    std::size_t n = 0;
    while (programName[n] && programName[n] != '.' && n < 250) ++n;
    std::memcpy(p->nameBuffer, programName, n);
    p->nameBuffer[n] = 0;
    p->name = p->nameBuffer;
    p->nameLength = static_cast<std::uint16_t>(n);
}

void AddPathList() {
    char list[sizeof g_load.pathList];
    std::strcpy(list, g_load.pathList);
    for (char* dir = std::strtok(list, " "); dir; dir = std::strtok(nullptr, " ")) SYM_AddSourcePath(dir);
}

void RunLoadSteps() {
    LoadContext& c = g_load.context;
    for (;;) {
        if (!c.ops.loadStep()) break;
        if (LOAD_WritesQueued() && LOAD_DrainQueue() < 0) LOAD_Abort();
        LOAD_UpdateProgress();
        if (HOST_CheckBreak(1)) throw 1;   // the break path below
    }
}

}  // namespace

int LOAD_LoadCommand(std::intptr_t) {
    LoadDriverState& s = g_load;
    ResetLoadOptions();
    LOAD_ResetContext(false);
    if (!LOAD_SelectFormat()) return 0;

    LoadContext& c = s.context;
    LoadOptions& o = s.options;
    bool interrupted = false;
    try {
        HOST_ShowBusy();
        if (HIPER_Active()) {
            LoadWriterSettings& w = LOAD_Writer();
            c.blockSize = HIPER_BlockSize();
            w.width = 1;
            w.splitStride = 0;
            w.swap = 0;
            w.verifyMode = 0;
            w.partialVerify = 0;
            if (!HIPER_Start()) CBF_RaiseError(nullptr);
        }
        DIFF_BeginLoad();
        o.dataClass = ACCESS_D;
        o.programClass = ACCESS_P;
        o.defaultClass = LOAD_NO_CLASS;
        EMU_ApplyProgramClass(&o.baseAddress);
        {
            AddressValue data = o.baseAddress;
            EMU_ApplyDataClass(&data);
            o.loadClass = data.access;
        }
        if (o.clearSymbols) SYM_Reset();
        CreateProgram();
    } catch (CbfUnwind&) {
        HIPER_Finish();
        LOAD_FinishLoad();
        throw;
    }
    o.codeDone = 0;
    s.codeTotal = 0;
    o.symbolTotal = o.symbolsDone = 0;
    LOAD_ShowProgressText(-1, "loading...");
    try {
        AddPathList();
        Stamp();
        try {
            RunLoadSteps();
        } catch (int) {
            interrupted = true;
        }
        if (!interrupted && LOAD_FinishWrites(0)) interrupted = true;
        // A write whose failure its completion reported late ends the load as one that failed at once.
        if (!interrupted && LOAD_Writer().writeError) LOAD_Abort();
    } catch (CbfUnwind&) {
        UndoLoad();
        throw;
    }
    if (interrupted) {
        LOAD_FinishWrites(1);
        HIPER_Finish();
        HOST_ReportInterrupted();
        LOAD_FinishLoad();
        DropProgram();
        if (LOAD_Writer().writeError) CBF_RaiseError(nullptr);
        return 0;
    }
    try {
        if (!LOAD_Writer().writeError) LOAD_WriteRegisters();
        if (o.startAfterLoad && !s.goStarted) {
            s.goStarted = true;
            EMU_StartTarget(0);
        }
        LOAD_FinishLoad();
        HOST_RefreshDisplay();
        HIPER_Finish();
        SYM_FinishProgramArena();
    } catch (CbfUnwind&) {
        DropProgram();
        throw;
    }
    try {
        if (o.loadSymbols) {
            LOAD_ShowProgressText(-1, "sorting symbols...");
            SymbolProgram* p = SYM_CurrentProgram();
            if (p) std::snprintf(p->format, sizeof p->format, "%s", c.formatName);
            SYM_Settings().sorting = !s.multiFile;
            SYM_BuildProgramIndexes();
            SYM_Settings().sorting = true;
            HOST_RefreshDisplay();
        } else {
            SYM_DropLoadingProgram();
        }
    } catch (CbfUnwind&) {
        SYM_Settings().sorting = true;
        SYM_Reset();
        throw;
    }
    Stamp();
    SYM_SelectFormat(nullptr);
    SYM_Hooks().selectDefaultLanguage();
    if (LOAD_Writer().writeError) CBF_RaiseError(nullptr);
    s.progressText[0] = 0;
    if (o.diag) PrintTimingLines();
    LOAD_ReportResult(false);
    COM_SetFileLabel("emu:d.load");   // a loaded program is a recent file of the File menu
    return 0;
}

// ---- Data.SAVE --------------------------------------------------------------------------------

int LOAD_SaveCommand(std::intptr_t) {
    LoadDriverState& s = g_load;
    LOAD_Writer().writeError = 0;
    LOAD_ResetContext(true);
    LOAD_ResetWriter();
    s.options.timeStampCount = 0;
    s.options.diag = 0;
    if (!LOAD_SelectSaveFormat()) return 0;
    EMU_ApplyProgramClass(&s.options.baseAddress);
    try {
        HOST_ShowBusy();
        for (;;) {
            if (!s.context.ops.saveStep()) break;
            if (HOST_CheckBreak(1)) {
                HOST_ReportInterrupted();
                LOAD_AbandonSave();
                return 0;
            }
        }
    } catch (CbfUnwind&) {
        try {
            LOAD_AbandonSave();
        } catch (CbfUnwind&) {
        }
        throw;
    }
    LOAD_FinishSave();
    LOAD_ReportResult(true);
    return 0;
}

void LOAD_ResetForTests() {
    LoadDriverState& s = g_load;
    if (s.context.file) FILE_Close(s.context.file);
    s = LoadDriverState{};
    LOAD_ResetSelection();
    LOAD_ResetWriter();
    DIFF_ResetForTests();
    HIPER_ResetForTests();
    DBG_CloseTypes();
}
