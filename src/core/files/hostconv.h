// What the file layer knows about the host: the conventions the FILE driver reports, the
// well-known directories learnt at start-up, and the pure string operations on names.
#pragma once
#include <cstdint>

struct HostConventions {
    int kind = 4;                // line-end kind of the query reply
    int lineEndLength = 1;       // 1 or 2
    char lineEnd[2] = {'\n', 0}; // characters written at a line end
    bool endsAtCR = false;       // a line ends at CR (an LF after it is skipped)
    char separator = '/';        // path separator, 0 on hosts without one
    char driveSeparator = 0;     // ':' or 0
    int nameCase = 0;            // 0 exact, 1 upper-cased, 2 kept but compared without case
    int columnWidth = 80;        // file-name column width for directory listings
};

const HostConventions& FILE_Conventions();
// Fills the conventions from a query reply of the FILE driver (81 bytes).
void FILE_SetConventionsFromQuery(const std::uint8_t* reply, int length);

// The start-up queries: conventions, current, home, system and temporary directories,
// configuration-file name and instance identifier. 1 when the driver answered the query.
int FILE_QueryConventions();
// Reads the current directory again (after a change of directory).
void FILE_GetCurrentDirectory();

const char* FILE_CurrentDirectory();
const char* FILE_HomeDirectory();
const char* FILE_SystemDirectory();
const char* FILE_TempDirectory();
const char* FILE_InstanceId();
const char* FILE_ConfigFileName();
const char* FILE_StartScriptName();
// The directory of the running script belongs to the script frames; they publish it here.
void FILE_SetScriptDirectoryProvider(const char* (*provider)());

// The directory a run of 1-4 tildes selects (home, system, temporary, running script's).
const char* FILE_TildeDirectory(int tildes);

// Expands name against base into out (256 characters): null on success, else a pointer to the
// first character of name that is refused.
const char* FILE_ExpandPath(char* out, const char* name, const char* base);
const char* FILE_ExpandInCurrentDir(char* out, const char* name);
const char* FILE_ExpandInSystemDir(char* out, const char* name);
const char* FILE_ExpandInTempDir(char* out, const char* name);

const char* FILE_GetNamePart(const char* path);
const char* FILE_FindExtension(const char* name);  // the '.' of the extension or null
// The directory keeps its trailing separator only when it is a root. Both outputs hold 256.
void FILE_SplitPath(const char* path, char* directory, char* name);
int FILE_CompareNames(const char* a, const char* b);
// Instance identifier (at most 128 characters) and a running number of 5 digits, from 00001.
void FILE_MakeTempName(char* buffer);

// Tests: conventions of this host, no directories, temporary names from 1 again.
void FILE_ResetConventions();
// Tests: set the well-known directories without asking the driver.
void FILE_SetDirectories(const char* current, const char* home, const char* system,
                         const char* temp);
