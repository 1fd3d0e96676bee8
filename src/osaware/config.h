// The loaded task configuration: the file image, which holds the programs, and what its records
// point at (name programs, the stack program, the four program slots with the entry each returned,
// the switch parameters, the function definitions and the commands of the "other" group).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

// The header of a configuration file.
inline constexpr char TASK_CONFIG_SIGNATURE[] = "quarnex task definition       \x1A";   // 31 bytes, then a zero
inline constexpr std::size_t TASK_CONFIG_HEADER = 40;
inline constexpr std::size_t TASK_CONFIG_COMMAND_COUNT = 32;   // offset of the command count
// The first bytes of an extension file.
inline constexpr char TASK_EXTENSION_MAGIC[] = "ZQ7M";
// Records: type, unused, length (little-endian, header included), four type bytes, data.
inline constexpr std::size_t TASK_RECORD_HEADER = 8;
enum TaskRecordType : std::uint8_t {
    TASK_REC_END = 0,
    TASK_REC_COMMAND = 1,
    TASK_REC_NAME0 = 2,
    TASK_REC_NAME1 = 3,
    TASK_REC_FUNCTION = 7,
    TASK_REC_SLOT0 = 8,   // slots 0-3: statistic start, switch parameters, service trace, relocation
    TASK_REC_STACK = 12,
};
// Where a command record keeps its texts and program, and a function record its name and program.
inline constexpr std::size_t TASK_CMD_KEYWORD = 8, TASK_CMD_ALIAS = 18, TASK_CMD_LABEL = 28, TASK_CMD_PROGRAM = 38;
inline constexpr std::size_t TASK_CMD_TEXT = 10;
inline constexpr std::size_t TASK_FN_NAME = 8, TASK_FN_PROGRAM = 28, TASK_FN_NAME_MAX = 19;
inline constexpr int TASK_FUNCTIONS = 4;
inline constexpr int TASK_SLOTS = 4;
inline constexpr std::uint8_t TASK_RESULT_STRING = 7;

// A program of the image by its offset; 0 none (no record starts before the header's end).
using TaskProgram = std::size_t;

struct TaskFunctionDefinition {
    TaskProgram program = 0;
    std::uint8_t resultType = 0;
    std::uint8_t argumentTypes[2] = {};
};

struct TaskCommandText {
    char keyword[TASK_CMD_TEXT + 1] = {}, alias[TASK_CMD_TEXT + 1] = {}, label[TASK_CMD_TEXT + 1] = {};
};

struct TaskSwitchParameters {
    std::uint32_t magicSize = 0, magicAddress = 0, switchAddress[2] = {};
};

struct TaskConfiguration {
    std::vector<std::uint8_t> image;   // the whole file
    TaskProgram names[2] = {};
    TaskProgram stack = 0;
    TaskProgram slots[TASK_SLOTS] = {};
    TaskProgram slotEntries[TASK_SLOTS] = {};
    TaskSwitchParameters switches;
    TaskFunctionDefinition functions[TASK_FUNCTIONS];
    int functionCount = 0;
    std::vector<TaskCommandText> commandTexts;
    std::vector<CommandEntry> commands;   // the "other" group's table, ended by a zero entry
    bool extensionLoaded = false;
};

TaskConfiguration& TASK_Config();
// Frees the image and everything that points into it, restores the task functions' names and
// disables the configuration's commands.
void TASK_ClearConfig();

// Loads a configuration image (the file's bytes): "" when it loaded, else the key it raises. The
// configuration is cleared first and stays cleared when it fails.
const char* TASK_LoadConfigImage(std::vector<std::uint8_t> image);

// The arguments of TASK.CONFIG and EXTension.CONFIG: a file name (".zq7" by default, may be
// empty) and up to 20 values (the missing ones 0), then the end of the arguments.
void TASK_ReadConfigArguments(char* name, std::uint32_t* args);
// A configuration or extension file's bytes, from the search path or the system directory.
std::vector<std::uint8_t> TASK_ReadConfigFile(char* name);

// TASK.CONFIG <file> [arguments].
int TASK_ConfigCommand(CommandValue);
// The "other" group of the TASK table: the commands a configuration brought, enabled or not.
CommandEntry& TASK_OtherGroup();
void TASK_EnableOtherGroup(const CommandEntry* table);
