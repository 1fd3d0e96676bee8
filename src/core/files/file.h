// The file layer: every file the system reads or writes goes through a FileObject, a buffered
// view of one host file through a small two-way cache of 16,384-byte blocks. The layer never
// calls the operating system itself; each host operation is a request to the FILE driver.
//
// Errors are single bits (FILE_ERR_*). An operation raises the MessageKey of an error whose bit
// is in its raise mask (for objects: the low 16 bits of their open flags) and otherwise records
// the error and returns -1 (or null for the open functions).
#pragma once
#include <cstdint>

// Open flags. Bits 0-15 are the raise mask; bits 16-31 travel to the driver shifted down by 16.
inline constexpr std::uint32_t FILE_RAISE_MASK = 0xFFFFu;
inline constexpr std::uint32_t FILE_CLOSE_DISCARD = 1u << 16;   // close request only: see FILE_Abandon
inline constexpr std::uint32_t FILE_FLAG_TEMPORARY = 1u << 17;   // deleted at close, >= 256 sets
inline constexpr std::uint32_t FILE_FLAG_CACHE_ALL = 1u << 18;   // cache the whole file
inline constexpr std::uint32_t FILE_FLAG_HOST_TEMP = 1u << 19;   // host's temporary attribute
inline constexpr std::uint32_t FILE_FLAG_HANDLE_ONLY = 1u << 20; // open reply is the handle alone
inline constexpr std::uint32_t FILE_FLAG_COMMAND = 1u << 21;     // closed after the current command
inline constexpr std::uint32_t FILE_FLAG_READ = 1u << 24;
inline constexpr std::uint32_t FILE_FLAG_WRITE = 1u << 25;
inline constexpr std::uint32_t FILE_FLAG_CREATE = 1u << 26;      // empty an existing file, or create
inline constexpr std::uint32_t FILE_FLAG_OPEN_ALWAYS = 1u << 28; // create a missing file
inline constexpr std::uint32_t FILE_FLAG_NEW_ONLY = 1u << 29;    // with CREATE: fail when it exists
inline constexpr std::uint32_t FILE_FLAG_RESERVED30 = 1u << 30;  // passed to the driver, no meaning
inline constexpr std::uint32_t FILE_FLAG_TEXT = 1u << 31;        // host line ends for lines

// File error bits.
inline constexpr std::uint32_t FILE_ERR_EOF = 1;
inline constexpr std::uint32_t FILE_ERR_LOCKED = 2;
inline constexpr std::uint32_t FILE_ERR_ACCESS = 4;
inline constexpr std::uint32_t FILE_ERR_PHYSICAL = 8;
inline constexpr std::uint32_t FILE_ERR_SYNTAX = 16;
inline constexpr std::uint32_t FILE_ERR_NOT_FOUND = 32;
inline constexpr std::uint32_t FILE_ERR_EXISTS = 64;
inline constexpr std::uint32_t FILE_ERR_IS_DIR = 128;
inline constexpr std::uint32_t FILE_ERR_IS_FILE = 256;
inline constexpr std::uint32_t FILE_ERR_TOO_MANY = 512;
inline constexpr std::uint32_t FILE_ERR_TOO_LARGE = 1024;
inline constexpr std::uint32_t FILE_ERR_NO_SPACE = 2048;
inline constexpr std::uint32_t FILE_ERR_MODE = 4096;
inline constexpr std::uint32_t FILE_ERR_TIMESTAMP = 0x4000;

inline constexpr int FILE_BLOCK_SIZE = 16384;
inline constexpr int FILE_PATH_MAX = 256;  // buffers for full host paths, terminator included

struct FileObject;  // opaque; see file_object.h inside the layer

// Opening and closing. Names are expanded against the base directory (hostconv.h).
FileObject* FILE_Open(const char* name, std::uint32_t flags);
FileObject* FILE_OpenInSystemDir(const char* name, std::uint32_t flags);
FileObject* FILE_OpenInTempDir(const char* name, std::uint32_t flags);
FileObject* FILE_OpenIn(const char* name, std::uint32_t flags, const char* baseDirectory);
// Opens a new file named by FILE_MakeTempName in the temporary directory; the generated full
// path is copied to nameOut (FILE_PATH_MAX bytes) when it is not null.
FileObject* FILE_CreateTemporary(char* nameOut, std::uint32_t flags);
// 0, or -1 after an error. Anything that is not an open FileObject raises "#FILE_ERRPHYSICAL".
int FILE_Close(FileObject* file);
// Closes a file being written and throws away what was written: a file it replaces keeps its old
// contents, a file its open created goes. For a write that failed part way. 0 or -1 as FILE_Close.
int FILE_Abandon(FileObject* file);
// Closes every open object opened with FILE_FLAG_COMMAND (run after each command and unwind).
void FILE_CloseCommandFiles();

// Reading.
int FILE_ReadByte(FileObject* file);
int FILE_Read(FileObject* file, void* buffer, int n);
// One line: characters + 1 when the line end was found (line zero-terminated), n when n bytes
// came first (no terminator), the bytes so far at the end of the file, -1 on error.
int FILE_ReadText(FileObject* file, char* buffer, int n);
int FILE_ReadUntil(FileObject* file, char* buffer, int n, int stopChar);
int FILE_ReadInPlace(FileObject* file, const std::uint8_t** out, int n);

// Writing.
int FILE_WriteInPlace(FileObject* file, std::uint8_t** out, int n);
int FILE_Write(FileObject* file, const void* data, int n);
int FILE_WriteChar(FileObject* file, int c);
// Text and line end (the host's for text-mode objects, else LF): the bytes written, or -1.
int FILE_WriteLine(FileObject* file, const char* text);
int FILE_WriteLineN(FileObject* file, const char* text, int n);
void FILE_MarkDirty(FileObject* file);
// Writes the changed block back to the host file now; the object stays open. 0, or -1 for an object
// that is not open.
int FILE_Flush(FileObject* file);

// Position and properties.
std::int32_t FILE_Seek(FileObject* file, std::int64_t position);  // clamped to 0..size
std::int32_t FILE_Tell(FileObject* file);
// Moves by whole lines: 0, or -1 (error 1 recorded, position kept) when the file ends or begins
// first and moved is null; with moved the position stops at the end (or 0) and *moved tells
// the lines actually passed.
int FILE_SeekLines(FileObject* file, int lines, int* moved);
std::uint32_t FILE_GetSize(FileObject* file);
const char* FILE_GetName(FileObject* file);
const char* FILE_GetObjectNamePart(FileObject* file);
std::uint32_t FILE_GetStamp(FileObject* file);
int FILE_GetLineEndChar(FileObject* file);
bool FILE_IsOpen(const FileObject* file);  // looked up among the open files

// Operations on names: 1 or -1.
int FILE_Delete(const char* name, std::uint32_t raiseMask);
int FILE_Rename(const char* oldName, const char* newName, std::uint32_t raiseMask);
int FILE_MakeDirectory(const char* name, std::uint32_t raiseMask);
int FILE_RemoveDirectory(const char* name, std::uint32_t raiseMask);
int FILE_ChangeDirectory(const char* name, std::uint32_t raiseMask);

struct FileStatus {
    int kind = 0;  // 1 directory, 2 file, 6 read-only file
    std::uint32_t size = 0;
    std::uint32_t stamp = 0;
    bool hasDate = false;
    int second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0, weekday = 0;
    char dateText[33] = {};
};
// Kind or -1; fills the status record (FILE_LastStatus) and *out when given.
int FILE_Stat(const char* name, std::uint32_t raiseMask, FileStatus* out = nullptr);
const FileStatus& FILE_LastStatus();

// 1 when name (FILE_PATH_MAX bytes) was replaced by a link's target, else 0; never raises.
int FILE_ResolveShortcut(char* name);

// Directory search. Entries are packed {u8 length = name length + 3, u8 attributes, name, 0};
// attribute bit 0 = directory, bit 1 = read-only or hidden.
int FILE_FindFirst(const char* directory, const char* pattern, std::uint32_t raiseMask);
int FILE_FindNext(int* bytesOut, std::uint8_t* buffer, int wanted, int room);
void FILE_FindClose();

// Pipes; errors are recorded with the name "pipe" and never raised.
int FILE_PipeOpen(const char* name, std::uint32_t flags);
int FILE_PipeClose(int handle, std::uint32_t flags);
int FILE_PipeRead(int handle, void* buffer, int n);
int FILE_PipeWrite(int handle, const void* data, int n);

// The current file error.
// Records error bit `error` as the current error for `name`; raises when it is in the mask.
void FILE_SetError(std::uint32_t error, std::uint32_t raiseMask, const char* name);
std::uint32_t FILE_LastError();         // bit of the current error, 0 when none
const char* FILE_LastErrorKey();        // its MessageKey
const char* FILE_LastErrorText();       // its plain text
const char* FILE_LastErrorName();       // the file name stored with it
void FILE_ClearError();
void FILE_ShowLastError();              // fatal box: text ", file " name
void FILE_ShowSeekError(FileObject* file);

// Called by the object-file loaders; they do nothing.
void FILE_LoaderHook(FileObject* file);
void FILE_LoaderHookAt(FileObject* file, std::uint32_t position);

// Tests: forget all open objects (closing their host files) and the current error.
void FILE_ResetLayer();
