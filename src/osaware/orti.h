// ORTI files: the text an OSEK system's generator writes about its kernel objects. The reader
// keeps every declaration and object as an item, evaluates the attribute formulas through the HLL
// evaluator when they are needed, and takes the running task, the current service and the service
// trace from the "OS" object.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"

enum OrtiKind : std::uint8_t { ORTI_RESERVED = 0, ORTI_TYPE = 1, ORTI_ATTRIBUTE = 2, ORTI_ELEMENT = 3, ORTI_OBJECT = 4, ORTI_VALUE = 5 };
// Links below this are base type codes; from it on, item indexes.
inline constexpr int ORTI_FIRST_ITEM = 12;
enum OrtiBaseType : int {
    ORTI_CTYPE = 0, ORTI_UINT8 = 1, ORTI_UINT16 = 2, ORTI_UINT32 = 3, ORTI_UINT64 = 4, ORTI_INT8 = 5, ORTI_INT16 = 6,
    ORTI_INT32 = 7, ORTI_INT64 = 8, ORTI_FLOAT = 9, ORTI_STRING = 10, ORTI_ADDRESS = 11,
};

struct OrtiItem {
    std::string name, text;   // a formula keeps its opening quote
    int link = 0;
    OrtiKind kind = ORTI_RESERVED;
    int width = 0;
    bool known = false;
    std::int64_t value = 0;
};

// One of the OS object's variables: where it is, its size and its enumeration (0 none).
struct OrtiOsVariable {
    bool present = false;
    AddressValue address{};
    std::uint32_t size = 1;
    int enumeration = 0;
};

// Reads the file (raises its errors; a failed load leaves nothing loaded).
void ORTI_Load(const char* name);
// Reads an ORTI text (the file's contents): "" or the key it raises, the argument in `argument`.
std::string ORTI_Parse(const std::string& text, std::string* argument);
void ORTI_Free();
bool ORTI_Loaded();
const std::vector<OrtiItem>& ORTI_Items();
// Any of RUNNINGTASK, CURRENTSERVICE or SERVICETRACE was found.
bool ORTI_HasOs();
const OrtiOsVariable& ORTI_RunningTask();
const OrtiOsVariable& ORTI_CurrentService();
const OrtiOsVariable& ORTI_ServiceTrace();

// The value of an attribute value or enumeration element: 1, or -1 when it cannot be evaluated.
int ORTI_EvaluateItem(int index, std::int64_t* value);
// The value printed by type: an ENUM's text, else hexadecimal by the base type.
std::string ORTI_FormatValue(int link, std::int64_t value);
// The running task's name by its enumeration, or 8 hexadecimal digits (then `isText` is false).
std::string ORTI_FormatTaskValue(std::uint32_t value, bool* isText = nullptr);
// A service's name by the service trace's enumeration, else the current service's, else 8 digits.
std::string ORTI_FormatServiceValue(std::uint32_t value);
// The answers of TASK.CONFIG("magic"), ("magicsize"), ("magic_service").
std::uint64_t ORTI_ConfigFunctionValue(const char* key);
// The task ids of the running task's enumeration (empty without one).
std::vector<std::uint32_t> ORTI_GetTaskIds();
// The STACK objects and a stack's range and fill pattern: false unless start and size evaluated.
std::vector<int> ORTI_GetStackObjects();
bool ORTI_GetStack(int object, std::uint32_t* low, std::uint32_t* high, std::vector<std::uint8_t>* pattern);

// The display commands of the declared types (TASK.D<type>), a table ended by a zero record.
const CommandEntry* ORTI_DisplayCommands();
