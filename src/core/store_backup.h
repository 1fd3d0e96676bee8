// Backups of files about to be replaced (logs, history files, settings files).
#pragma once

// When backups are on and the backup extension (the default extension of the backup file kind,
// SETUP.EXTension BAK) is not empty: deletes an older backup and renames
// the existing file to its name with the backup extension. Errors are ignored; returns 1.
int COM_MakeBackupFile(const char* name);
// The same rename whatever the backup switch says (the editor's saves always keep the old text).
int COM_RenameToBackup(const char* name);
void COM_SetBackupFiles(bool on);
void COM_ResetBackup();
