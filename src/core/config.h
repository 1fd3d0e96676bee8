// Environment settings and the configuration file that fills the driver table.
#pragma once
#include <cstdio>

constexpr int HOST_CONFIG_LINE = 250;     // longest configuration line, after substitution
constexpr int HOST_DIR_LIMIT = 79;        // longest system or temporary directory
constexpr int HOST_ID_LIMIT = 39;         // longest instance id
constexpr int HOST_MAX_ARGS = 20;         // argument table: entry 0 empty, then up to 19 words
constexpr int HOST_INCLUDE_DEPTH = 16;    // nesting limit of "$INCLUDE"

// Published by the front end's start-up: the -c name (may be empty) and the argument table.
void HOST_SetCommandLine(const char* configName, const char* const* args, int count);
int HOST_ArgCount();
const char* HOST_Arg(int index);          // "" outside the table

void HOST_ReadEnvironment();
int HOST_FindConfigFile();                // returns the remote slot, 0 when none
void HOST_ReadConfigFile(std::FILE* file);
char* HOST_ReadConfigLine(char* buffer, int size, std::FILE* file);

// Settings (the Host driver may change them through "SYS=", "TMP=", "ID=").
const char* HOST_SystemDir();             // with trailing '/', or empty
const char* HOST_TempDir();               // with trailing '/', or empty
const char* HOST_InstanceId();
void HOST_SetSystemDir(const char* dir);  // appends '/' when missing
void HOST_SetTempDir(const char* dir);
void HOST_SetInstanceId(const char* id);
const char* HOST_ConfigName();            // as given, including ",script"
const char* HOST_ConfigPath();            // the configuration file read (as given, without ",script")
const char* HOST_StartScriptName();       // the part behind the ',' or empty
void HOST_ResetConfig();                  // tests
