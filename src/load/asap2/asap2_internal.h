// The ASAP2 reader's database, tokenizer and parsers, and the conversion of the database into
// add-info entries. Records and texts live in one arena for the whole command and are never freed
// one by one; the maps and vectors come from the heap and are freed with the database.
#pragma once
#include <cstdint>

#include "core/files/file.h"
#include "core/memory.h"
#include "core/softfloat.h"
#include "load/asap2/containers.h"

inline constexpr std::uint32_t ASAP_NO_ADDRESS = 0xFFFFFFFFu;
inline constexpr int ASAP_LINE_SIZE = 50000;       // the line buffer, terminator included
inline constexpr int ASAP_TOKEN_MAX = 49999;       // characters of a token
inline constexpr int ASAP_LINE_MAX = 49998;        // characters of a line
inline constexpr std::uint32_t ASAP_ARENA_CHUNK = 65536;

enum AsapKind { ASAP_CHARACTERISTIC = 0, ASAP_MEASUREMENT = 1, ASAP_AXIS_PTS = 2 };

struct AsapDataType {
    const char* name;
    std::uint32_t size;  // bytes
};

struct AsapLayoutItem {
    const char* component;  // FNC_VALUES, AXIS_PTS_X, ...
    std::uint32_t position;  // position - 1
    const AsapDataType* type;
};

struct AsapLayout {
    const char* name;
    PtrVector* items;  // AsapLayoutItem by position - 1
};

struct AsapTable {
    const char* name;
    const char* conversionType;
    PtrVector* values;  // SoftFloat numbers in file order
    SoftFloat factor, offset;
    bool linear;
};

struct AsapMethod {
    const char* name;
    const char* displayFormat;  // the format, a blank and the unit
    const char* format;
    const char* tableName;      // COMPU_TAB_REF
    SoftFloat coeffs[6];        // a to f
    const AsapTable* table;
    SoftFloat factor, offset;
    bool linear;
    const char* conversionType;
};

struct AsapAxis {
    const char* attribute;
    const char* conversionName;
    const AsapMethod* method;
    std::uint32_t maxAxisPoints;
    SoftFloat upperLimit, lowerLimit;
};

struct AsapObject {
    const char* name;
    const char* conversionName;
    const char* type;                 // CHARACTERISTIC type
    const AsapDataType* dataType;     // MEASUREMENT
    const char* deposit;              // record layout name
    const AsapLayout* layout;
    std::uint32_t address;            // ASAP_NO_ADDRESS when none
    SoftFloat resolution, accuracy, upperLimit, lowerLimit, maxDiff;
    AsapKind kind;
    const AsapMethod* method;
    std::uint32_t arraySize;
    bool readOnly;
    std::uint32_t maxAxisPoints;
    PtrVector* axes;  // AsapAxis
};

struct AsapDatabase {
    AvlMap* objects;
    AvlMap* methods;
    AvlMap* tables;
    AvlMap* dataTypes;
    AvlMap* layouts;
    const char* moduleName;
    const char* projectName;
    const char* versionMajor;
    const char* versionMinor;
};

struct AsapTokenizer {
    char line[ASAP_LINE_SIZE];
    int lineLength, position;
    bool lineOpen;                   // the line's CR is still to come
    char token[ASAP_TOKEN_MAX + 1];
    int tokenLength;
    char tag[ASAP_TOKEN_MAX + 1];    // the tag of a pending /begin or /end
    PtrStack* tags;                  // copies of the open blocks' tags
    FileObject* file;
    std::uint32_t fileSize;
    bool pendingBegin, pendingEnd, error, endOfFile;
    int lineNumber, warnings;
    Arena* arena;
};

// ---- Arena ------------------------------------------------------------------------------------
void* ASAP_Alloc(Arena* arena, std::size_t n);  // zeroed; out of memory unwinds
char* ASAP_CopyText(Arena* arena, const char* text);

// ---- Tokenizer --------------------------------------------------------------------------------
void ASAP_InitTokenizer(AsapTokenizer* t, FileObject* file, Arena* arena);
void ASAP_FreeTokenizer(AsapTokenizer* t);
int ASAP_NextToken(AsapTokenizer* t);
int ASAP_NextValue(AsapTokenizer* t);
int ASAP_EnterBlock(AsapTokenizer* t);
int ASAP_LeaveBlock(AsapTokenizer* t);
void ASAP_SkipToEnd(AsapTokenizer* t);
int ASAP_NextBlock(AsapTokenizer* t);
void ASAP_SkipBlock(AsapTokenizer* t);
void ASAP_SyntaxError(AsapTokenizer* t, const char* text);
void ASAP_Warning(AsapTokenizer* t, const char* text);
void ASAP_WarningText(AsapTokenizer* t, const char* format, const char* text);

// ---- Numbers ----------------------------------------------------------------------------------
std::uint32_t ASAP_ParseHex(const char* text);
bool ASAP_ParseInt(const char* text, std::uint32_t* out);
bool ASAP_ParseFloat(const char* text, SoftFloat* out);

// ---- Database and parsers ---------------------------------------------------------------------
AsapDatabase* ASAP_CreateDatabase(Arena* arena);
void ASAP_FreeDatabase(AsapDatabase* db);
// Reads the whole file into the database; the warnings are counted in the tokenizer.
void ASAP_ReadFile(AsapTokenizer* t, AsapDatabase* db);

// ---- Conversion -------------------------------------------------------------------------------
void ASAP_LinearMethod(AsapMethod* method);
void ASAP_LinearTable(AsapTable* table);
void ASAP_Resolve(AsapDatabase* db);
using AsapAddEntry = int (*)(void* user, std::uint32_t address, std::uint32_t elementSize, std::uint32_t count,
                             SoftFloat factor, SoftFloat offset, const char* format);
// 1, or 0 when the add-entry procedure stopped it; *rejected counts the objects reported.
int ASAP_Export(const AsapDatabase* db, AsapAddEntry add, void* user, int* rejected);
int ASAP_AddEntry(void* user, std::uint32_t address, std::uint32_t elementSize, std::uint32_t count,
                  SoftFloat factor, SoftFloat offset, const char* format);
