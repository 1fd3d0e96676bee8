// Backups of files about to be replaced.
#include "core/store_backup.h"

#include <string>

#include "core/args.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"

namespace {
struct BackupState {
    bool on = false;
};
BackupState g_backup;
}  // namespace

int COM_MakeBackupFile(const char* name) {
    if (!g_backup.on) return 1;
    return COM_RenameToBackup(name);
}

int COM_RenameToBackup(const char* name) {
    char extension[CBF_EXTENSION_LENGTH + 1];
    CBF_GetDefaultExtension(CBF_KIND_BACKUP, extension);
    if (!extension[0] || !name || !name[0]) return 1;
    if (FILE_Stat(name, 0) < 0) return 1;
    std::string backup = name;
    if (const char* dot = FILE_FindExtension(FILE_GetNamePart(name)))
        backup.resize(static_cast<std::size_t>(dot - name));
    backup += extension;
    if (backup == name) return 1;
    FILE_Delete(backup.c_str(), 0);
    FILE_Rename(name, backup.c_str(), 0);
    FILE_ClearError();
    return 1;
}

void COM_SetBackupFiles(bool on) { g_backup.on = on; }
void COM_ResetBackup() { g_backup = BackupState{}; }
