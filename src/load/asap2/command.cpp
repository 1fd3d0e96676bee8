// The LOADASAP2 command: reads the file into a database of one arena, converts it into add-info
// entries and reports the count; everything but the entries is gone when it ends.
#include <cstdio>

#include "core/args.h"
#include "core/error.h"
#include "core/timing.h"
#include "load/asap2/asap2.h"
#include "load/asap2/asap2_internal.h"
#include "sym/sym_addinfo.h"
#include "win/msgline.h"

namespace {

// What the command made, released however it ends (an out-of-memory unwind included).
struct Session {
    FileObject* file = nullptr;
    Arena arena = nullptr;
    AsapDatabase* db = nullptr;
    AsapTokenizer* tokenizer = nullptr;
    ~Session() {
        if (tokenizer) ASAP_FreeTokenizer(tokenizer);
        MEM_Free(tokenizer);
        ASAP_FreeDatabase(db);
        if (arena) MEM_DestroyArena(&arena);
        if (file) FILE_Close(file);
        SYM_RebuildAddInfoIndex();
    }
};

}  // namespace

int ASAP_LoadCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    bool failed = false;
    {
        Session s;
        FILE_ClearError();
        s.file = FILE_Open(name, FILE_FLAG_READ);
        if (!s.file) {
            const char* key = FILE_LastErrorKey();
            WIN_ShowMessage(key && *key ? key : "#FILE_ERRPHYSICAL");
            return 1;
        }
        s.arena = MEM_CreateArenaChecked(ASAP_ARENA_CHUNK, 0, false);
        HOST_ShowBusyMessage(-1, "Loading ASAP file...");
        s.db = ASAP_CreateDatabase(&s.arena);
        s.tokenizer = static_cast<AsapTokenizer*>(MEM_AllocRaw(sizeof(AsapTokenizer)));
        if (!s.tokenizer) MEM_FailOutOfMemory();
        ASAP_InitTokenizer(s.tokenizer, s.file, &s.arena);
        ASAP_ReadFile(s.tokenizer, s.db);
        ASAP_Resolve(s.db);
        int rejected = 0;
        ASAP_Export(s.db, ASAP_AddEntry, nullptr, &rejected);
        failed = s.tokenizer->error;
        if (!failed) {
            char line[96];
            std::snprintf(line, sizeof line, "ASAP2 file with %u identifiers loaded%s.", s.db->objects->count,
                          s.tokenizer->warnings || rejected ? " with warnings" : "");
            WIN_PrintWarning(line);
        }
    }
    // The message was shown where the reading stopped; the entries made before it stay.
    if (failed) WIN_RaiseError(nullptr);
    return 1;
}

void ASAP_Register() { SYM_SetAsap2Loader(ASAP_LoadCommand); }
