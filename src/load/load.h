// Program loading: the Data.LOAD and Data.SAVE drivers, the plug-in interface of a file format
// (LoaderDescriptor), the record the drivers share with the loaders (LoadContext), the options of
// the running load (LoadOptions), the raisers of load errors and warnings, and the target memory
// writer that every loader writes through.
//
// Loaders never return error codes: a fault raises a message key, which shows the message and
// unwinds to the driver's recovery point of the current phase; the phase decides what is undone.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct CommandEntry;
struct FileObject;

// The format numbers of the keyword tables.
enum LoadFormat : int {
    LF_BINARY = 0, LF_INTELHEX = 1, LF_S1 = 2, LF_S2 = 3, LF_S3 = 4, LF_BOUND = 5, LF_IEEE = 6, LF_JEDEC = 7,
    LF_ASCIIOCT = 8, LF_ASCIIHEX = 12, LF_ASCIIHEXC = 16, LF_ASCIIHEXB = 17, LF_ROF = 18, LF_COFF = 19,
    LF_UBROF = 20, LF_OMF = 22, LF_SYM = 25, LF_HP = 27, LF_ELF = 37, LF_TEKHEX = 40, LF_SYSROF = 42,
    LF_COUNT = 45
};

using LoadOperation = int (*)();
struct LoaderDescriptor {
    LoadOperation loadReset, loadOptions, loadPreCheck, loadStep, loadCleanup;
    LoadOperation saveReset, saveOptions, savePreCheck, saveStep, saveCleanup;
    char name[16];
};

// writeBlock kinds: 1 or 7 memory; a kind with bits 8..15 set is not memory (0x400 with offset 1:
// the start address).
inline constexpr std::uint32_t LOAD_KIND_START = 0x400;

struct LoadContext {
    int (*parseAddressArg)(int flags);
    int (*writeBlock)(std::uint32_t kind, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
    int (*extraOp)();
    int (*readBlock)(std::uint32_t kind, std::uint32_t* address, std::uint8_t* data, std::uint32_t* length);
    int textMode;
    std::uint32_t blockSize;
    std::uint32_t stepBudget;
    const CommandEntry* loadOptionTable;
    const CommandEntry* saveOptionTable;
    LoaderDescriptor ops;
    char formatName[13];
    char fileName[256];
    FileObject* file;
    std::uint8_t withWarnings;
    std::uint32_t position;
    std::uint32_t scratch[10];
    // A context of another memory (the EPROM simulator's): only the plain data formats, their
    // data through writeBlock (kind 1 at the record's address), no symbols, no address argument
    // for the record formats.
    std::uint8_t memoryOnly;
};

struct LoadOptions {
    AddressValue baseAddress;
    std::uint32_t rangeEnd;
    std::uint32_t rangeGiven;
    std::uint32_t loadClass;
    std::uint32_t dataClass;
    std::uint32_t programClass;
    std::uint32_t defaultClass;
    std::uint32_t clearSymbols;
    std::uint32_t loadSymbols;
    std::uint32_t loadCode;
    std::uint32_t setRegisters;
    std::uint8_t noVerifyFlag;
    std::uint32_t mapMode;
    char stripPathText[32];
    std::uint32_t stripPathCount;
    std::uint32_t stripPath, cutPath, lowerPath;
    char sourcePath[256];
    std::uint32_t multiLine, singleLine;
    std::uint32_t columns, macro, include;
    std::uint32_t typeMax;
    std::uint32_t diag;
    std::uint8_t startAfterLoad;
    std::uint32_t codeDone;
    std::uint32_t symbolTotal, symbolsDone;
    int timeStampCount;
    std::uint32_t timeStamps[20];
};

// The address class of an address given without one.
inline constexpr std::uint32_t LOAD_NO_CLASS = ACCESS_NOCLASS;
inline constexpr std::uint32_t LOAD_DEFAULT_CLASS = 0x3F100000u;

LoadContext& LOAD_Context();
LoadOptions& LOAD_Options();

// ---- Raisers -------------------------------------------------------------------------------
void LOAD_Warning(const char* key);
[[noreturn]] void LOAD_Abort();
[[noreturn]] void LOAD_Error(const char* key);
[[noreturn]] void LOAD_ErrFile();
void LOAD_WarnFile();
void LOAD_SetErrorContext();
[[noreturn]] void LOAD_ErrWrongChar(int c);
[[noreturn]] void LOAD_ErrWrongItem();
void LOAD_WarnWrongItem();
[[noreturn]] void LOAD_ErrEof();
[[noreturn]] void LOAD_ErrOutOfMemory();
void LOAD_WarnChecksum(std::uint32_t a, std::uint32_t b);
[[noreturn]] void LOAD_NotImplemented();
int LOAD_NotImplementedSlot();
int LOAD_DefaultPreCheck();
int LOAD_DefaultCleanup();
// The message arguments of the last raise (file name, decimal position, the two argument texts).
const char* LOAD_MessageArgument(int n);

// ---- Services for loaders --------------------------------------------------------------------
// Finishes the program's line table (SYM_SortLines) with the loader's line-sort bits, the load's
// /SingleLine and /MultiLine taking out or putting in the bit that keeps a line's further ranges.
void LOAD_SortLines(std::uint32_t bits);
void LOAD_SetCodeTotal(std::uint32_t bytes);
void LOAD_SetSymbolTotal(std::uint32_t count);
void LOAD_ShowProgressText(int value, const char* text);
// The load file read character by character: the next byte, -1 at the end (a read error raises
// the file layer's key). LOAD_FillReadBlock makes the next block readable and raises at the end.
int LOAD_GetCharSlow();
struct LoadReader {
    const std::uint8_t* p;
    const std::uint8_t* end;
};
inline LoadReader& LOAD_Reader() {
    static LoadReader reader;
    return reader;
}
inline int LOAD_GetChar() {
    LoadReader& r = LOAD_Reader();
    return r.p < r.end ? *r.p++ : LOAD_GetCharSlow();
}
inline int LOAD_PeekChar() {
    int c = LOAD_GetChar();
    if (c >= 0) --LOAD_Reader().p;
    return c;
}
void LOAD_FillReadBlock();
// Bytes of the current block in place (at most n); 0 at the end of the file.
int LOAD_TakeInPlace(const std::uint8_t** out, int n);
// Exactly n bytes of the file into out; the end of the file before them is "#load_wrongitem".
void LOAD_ReadExact(std::uint8_t* out, std::uint32_t n);
// The same for formats whose records end early only when the file does: "#FILE_ERREOF".
void LOAD_ReadExactOrEof(std::uint8_t* out, std::uint32_t n);
// Repositions the load file (the reader forgets its block); raises on failure.
void LOAD_SeekFile(std::uint32_t position);
std::uint32_t LOAD_FilePosition();
// Reads a whole file into a buffer made up to a multiple of 8 (freeing what *buffer held); 0 for
// an empty name.
std::uint32_t LOAD_ReadFileToBuffer(const char* name, std::uint8_t** buffer);
// Whether the next argument names a file that opens (as given or with the routine images' ".bnk"):
// such an argument is a routine's file, not an address; a file name like "agent.bnk" reads as a
// symbol expression otherwise, and its lookup fails the command.
bool LOAD_NextArgumentIsFile();
// An option table's include record ("other") pointed at a common table, or locked without one.
void LOAD_LinkOptionTable(CommandEntry* includeRecord, const CommandEntry* common);

// ---- Format selection -----------------------------------------------------------------------
int LOAD_ParseAddressArg(int flags);
// The arguments of an object format's load: the address argument, then the format's options
// with its include record ("other") pointed at the common load options.
int LOAD_ReadObjectOptions(const CommandEntry* options, CommandEntry* includeRecord);
void LOAD_DetectFormat();
const LoaderDescriptor* LOAD_DescriptorFor(int format, bool save);

// The formats' descriptors.
extern const LoaderDescriptor LOAD_BinaryDescriptor;
extern const LoaderDescriptor LOAD_IntelHexDescriptor;
extern const LoaderDescriptor LOAD_SRecordDescriptors[3];
extern const LoaderDescriptor LOAD_TekHexDescriptor;
extern const LoaderDescriptor LOAD_AsciiDescriptors[10];
extern const LoaderDescriptor LOAD_SymDescriptor;

// The object formats with debug information fill these when they exist (null: "#load_wrongform").
void LOAD_SetObjectDescriptor(int format, const LoaderDescriptor* descriptor);

// ---- Loads into another memory -----------------------------------------------------------------
// Data.LOAD and Data.SAVE of a device with a memory of its own (the EPROM simulator): the plain
// data formats on a context with the device's address reader, block writer and reader and load
// options. A load whose blocks failed (LOAD_Writer().writeError) ends without the result line.
struct LoadMemory {
    int (*parseAddressArg)(int flags);
    int (*writeBlock)(std::uint32_t kind, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
    int (*readBlock)(std::uint32_t kind, std::uint32_t* address, std::uint8_t* data, std::uint32_t* length);
    const CommandEntry* loadOptions;
};
int LOAD_LoadIntoMemory(const LoadMemory& memory);
int LOAD_SaveFromMemory(const LoadMemory& memory);

// ---- Target memory writer -------------------------------------------------------------------
struct LoadWriterSettings {
    int verifyMode;
    int partialVerify;       // 0 off, else the counter
    int width;
    std::uint32_t splitStride, splitOffset;
    int swap;
    int dualPort;
    int virtualMemory;
    int asyncWrites;
    int writeError;
};
LoadWriterSettings& LOAD_Writer();
void LOAD_ResetWriter();
int LOAD_WriteCallback(std::uint32_t kind, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
int LOAD_ReadCallback(std::uint32_t kind, std::uint32_t* address, std::uint8_t* data, std::uint32_t* length);
int LOAD_WriteTarget(AddressValue address, std::uint32_t length, const std::uint8_t* data);
int LOAD_FillTarget(AddressValue address, std::uint32_t count, const std::uint8_t* fill);
int LOAD_ClipAddress(AddressValue* address, std::uint32_t* length, const std::uint8_t** data);
int LOAD_QueueRegister(int index, std::uint32_t value);
void LOAD_WriteRegisters();
int LOAD_FinishWrites(int interrupted);
// Sends queued writes while the link takes them: 1, or -1 after a failure.
int LOAD_DrainQueue();
bool LOAD_WritesQueued();
void LOAD_FlushWrites();
void LOAD_SetAsyncWrites(int on);

// The differential load's hooks into the writer (mode 0 off, 1 record, 2 record instead of writing).
int DIFF_Mode();
int DIFF_RecordBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
int DIFF_RecordFill(std::uint32_t address, std::uint32_t count, std::uint8_t byte);
void DIFF_BeginLoad();
int DIFF_Transfer();
void DIFF_EndLoad();
void DIFF_Reset();   // every Data.LOAD's option defaults
void DIFF_ResetForTests();

// ---- The disassembler (filled by the views layer at wiring) --------------------------------------
// Decodes the instruction at `code` (16 readable bytes): its length and its change of SP. Null
// until wired: the loaders' stack analysis then has no disassembler.
struct LoadDisassemblerHooks {
    void (*instruction)(std::uint32_t address, const std::uint8_t* code, std::uint32_t* length, std::int32_t* stackChange);
};
LoadDisassemblerHooks& LOAD_DisassemblerHooks();

// ---- Commands and registration ---------------------------------------------------------------
int LOAD_LoadCommand(std::intptr_t value);
int LOAD_SaveCommand(std::intptr_t value);
void LOAD_Register();
void LOAD_ResetForTests();
