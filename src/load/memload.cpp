// Data.LOAD and Data.SAVE into and from a memory of another device (the EPROM simulator's): the
// framework's format selection, steps and result on a context whose block writer and reader are
// that device's, with only the plain data formats.
#include "core/error.h"
#include "core/timing.h"
#include "load/load_internal.h"

namespace {

int NoExtraOperation() { return -1; }

// The device's context for the command; the main one is in force again after it.
struct MemoryContext {
    bool save;
    MemoryContext(const LoadMemory& m, bool saving) : save(saving) {
        LOAD_ResetContext(save);
        LoadContext& c = LOAD_Context();
        c.parseAddressArg = m.parseAddressArg;
        c.writeBlock = m.writeBlock;
        c.readBlock = m.readBlock;
        c.extraOp = NoExtraOperation;
        c.textMode = 1;
        c.loadOptionTable = m.loadOptions;
        c.saveOptionTable = nullptr;
        c.memoryOnly = 1;
    }
    ~MemoryContext() { LOAD_ResetContext(save); }
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;
};

// The steps until the format's last, with a user break after each; false when broken. `finish`
// ends a run that completed, `abandon` one that was broken or failed.
bool RunSteps(LoadOperation step, void (*finish)(), void (*abandon)()) {
    HOST_ShowBusy();
    try {
        while (step()) {
            if (HOST_CheckBreak(1)) {
                HOST_ReportInterrupted();
                abandon();
                return false;
            }
        }
    } catch (CbfUnwind&) {
        try {
            abandon();
        } catch (CbfUnwind&) {
        }
        throw;
    }
    finish();
    return true;
}

}  // namespace

int LOAD_LoadIntoMemory(const LoadMemory& memory) {
    MemoryContext use(memory, false);
    LOAD_Writer().writeError = 0;
    if (!LOAD_SelectFormat()) return 0;
    if (!RunSteps(LOAD_Context().ops.loadStep, LOAD_FinishLoad, LOAD_FinishLoad)) return 0;
    HOST_RefreshDisplay();
    if (!LOAD_Writer().writeError) LOAD_ReportResult(false);
    return 1;
}

int LOAD_SaveFromMemory(const LoadMemory& memory) {
    MemoryContext use(memory, true);
    LOAD_Writer().writeError = 0;
    if (!LOAD_SelectSaveFormat()) return 0;
    if (!RunSteps(LOAD_Context().ops.saveStep, LOAD_FinishSave, LOAD_AbandonSave)) return 0;
    LOAD_ReportResult(true);
    return 1;
}
