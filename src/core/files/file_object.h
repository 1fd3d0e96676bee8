// The FileObject and the block cache behind it, shared by the file layer's source files.
#pragma once
#include <cstdint>

#include "core/files/file.h"

inline constexpr std::uint32_t FILE_MAGIC = 0x44628F43u;
inline constexpr std::uint32_t FILE_CHANGED = 0x100u;          // block or file changed
inline constexpr std::uint32_t FILE_BLOCK_ERRORS = 0xF8FFu;    // error bits kept in block flags
inline constexpr std::uint32_t FILE_MODE_BITS = 0x030F0000u;   // bits 16-19, 24 and 25

struct BlockRecord {
    std::uint32_t flags = 0;     // high half: the file's mode; bit 8 changed; low bits an error
    std::int32_t position = -1;  // file position of the data, -1 = empty
    std::uint32_t lastUse = 0;
    std::uint8_t* data = nullptr;  // FILE_BLOCK_SIZE bytes inside the object's allocation
};

struct FileRecord {
    std::uint32_t mode = 0;
    std::int32_t mappedPosition = -1;
    std::int32_t hostPosition = -1;
    std::uint32_t hostLength = 0;
    std::uint32_t pendingError = 0;
    std::uint32_t handle = 0;
    std::uint32_t size = 0;
    std::uint32_t stamp = 0;
    std::uint32_t sets = 0;
    BlockRecord* current = nullptr;
    char path[FILE_PATH_MAX] = {};
};

struct FileObject {
    FileObject* next = nullptr;
    FileObject* previous = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t blockBase = 0;
    std::uint32_t blockOffset = 0;
    FileRecord* fileRecord = nullptr;
    BlockRecord* currentBlock = nullptr;
    std::uint8_t* dataStart = nullptr;  // null while no block is mapped
    std::uint8_t* cursor = nullptr;
    std::uint8_t* end = nullptr;
    std::uint32_t magic = 0;
    FileRecord file;
    BlockRecord* blocks = nullptr;  // 2 x sets, behind the object in the same allocation
};

// Block cache (file_block.cpp).
enum class FileIntent { Read, Write };
// 1 when data is available at the position, 0 at the end of the file, -1 after an error.
int FILE_FillBlock(FileObject* file, FileIntent intent);
void FILE_WriteBack(FileObject* file);
void FILE_Unmap(FileObject* file);  // keeps the position as (base, offset)
std::uint32_t FILE_Position(const FileObject* file);
void FILE_RecordObjectError(FileObject* file, std::uint32_t error);  // under the object's mask

// The open-file list (file_open.cpp): the only way to tell an open object from anything else.
FileObject* FILE_FindOpen(const void* candidate);
// True for an open object; anything else raises "#FILE_ERRPHYSICAL" with the name "undefined".
bool FILE_CheckObject(FileObject* file);

// Errors (file_error.cpp): shows a fatal box with the text.
void FILE_ShowFatal(const char* text);
const char* FILE_LastFatalText();  // tests: the text of the last fatal box, "" when none
