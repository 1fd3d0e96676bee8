// Text access of FileObjects: lines by the host's line-end convention, reading up to a stop
// character, moving by lines and writing lines.
#include <cstring>

#include "core/files/file.h"
#include "core/files/file_object.h"
#include "core/files/hostconv.h"

namespace {

bool EndsAtCR(const FileObject* file) {
    return (file->flags & FILE_FLAG_TEXT) && FILE_Conventions().endsAtCR;
}

// Makes data available at the cursor: 1, 0 at the end of the file, -1 after an error.
int Ensure(FileObject* file) {
    if (file->dataStart && file->cursor < file->end) return 1;
    return FILE_FillBlock(file, FileIntent::Read);
}

int ByteAt(FileObject* file, std::uint32_t position) {
    FILE_Seek(file, position);
    return FILE_ReadByte(file);
}

}  // namespace

int FILE_ReadText(FileObject* file, char* buffer, int n) {
    if (!FILE_CheckObject(file)) return -1;
    const bool crMode = EndsAtCR(file);
    const int stop = crMode ? '\r' : '\n';
    int k = 0;
    for (;;) {
        if (k >= n) return n;
        int r = Ensure(file);
        if (r < 0) return -1;
        if (r == 0) return k;
        int avail = static_cast<int>(file->end - file->cursor);
        if (avail > n - k) avail = n - k;
        const void* hit = std::memchr(file->cursor, stop, static_cast<std::size_t>(avail));
        if (!hit) {
            std::memcpy(buffer + k, file->cursor, static_cast<std::size_t>(avail));
            file->cursor += avail;
            k += avail;
            continue;
        }
        int len = static_cast<int>(static_cast<const std::uint8_t*>(hit) - file->cursor);
        std::memcpy(buffer + k, file->cursor, static_cast<std::size_t>(len));
        file->cursor += len + 1;
        k += len;
        if (!crMode) {
            // The CR of a CR LF pair may have arrived with the previous block; it is in the buffer.
            if (k > 0 && buffer[k - 1] == '\r') --k;
        } else if (Ensure(file) > 0 && *file->cursor == '\n') {
            ++file->cursor;
        }
        buffer[k] = 0;
        return k + 1;
    }
}

int FILE_ReadUntil(FileObject* file, char* buffer, int n, int stopChar) {
    if (!FILE_CheckObject(file)) return -1;
    int k = 0;
    while (k < n) {
        int r = Ensure(file);
        if (r < 0) return -1;
        if (r == 0) return k;
        int avail = static_cast<int>(file->end - file->cursor);
        if (avail > n - k) avail = n - k;
        const void* hit = std::memchr(file->cursor, stopChar & 0xFF, static_cast<std::size_t>(avail));
        int len = hit ? static_cast<int>(static_cast<const std::uint8_t*>(hit) - file->cursor) : avail;
        std::memcpy(buffer + k, file->cursor, static_cast<std::size_t>(len));
        file->cursor += len;
        k += len;
        if (hit) {
            ++file->cursor;
            buffer[k] = 0;
            return k;
        }
    }
    return n;
}

int FILE_SeekLines(FileObject* file, int lines, int* moved) {
    if (!FILE_CheckObject(file)) return -1;
    const bool cr = EndsAtCR(file);
    const int endChar = cr ? '\r' : '\n';
    const std::uint32_t start = FILE_Position(file);
    if (lines == 0) {
        if (moved) *moved = 0;
        return 0;
    }
    if (lines > 0) {
        int found = 0;
        while (found < lines) {
            int c = FILE_ReadByte(file);
            if (c < 0) break;
            if (c != endChar) continue;
            ++found;
            if (cr && found == lines) {
                std::uint32_t behind = FILE_Position(file);
                if (FILE_ReadByte(file) != '\n') FILE_Seek(file, behind);
            }
        }
        if (found == lines) {
            if (moved) *moved = found;
            return 0;
        }
        if (moved) {
            FILE_Seek(file, file->file.size);
            *moved = found;
            return 0;
        }
        FILE_Seek(file, start);
        FILE_SetError(FILE_ERR_EOF, 0, file->file.path);
        return -1;
    }
    // Backwards: step over the line end just before the position, then look for earlier ones;
    // position 0 counts as the start of the first line.
    const int wanted = -lines;
    std::uint32_t p = start;
    if (p > 0) {
        int c = ByteAt(file, p - 1);
        if (c == endChar) --p;
        else if (cr && c == '\n' && p >= 2 && ByteAt(file, p - 2) == '\r') p -= 2;
    }
    int found = 0;
    while (p > 0) {
        int c = ByteAt(file, p - 1);
        if (c < 0) {
            FILE_Seek(file, start);
            return -1;
        }
        if (c == endChar && ++found == wanted) break;
        --p;
    }
    if (p > 0) {
        std::uint32_t land = p;
        if (cr && ByteAt(file, p) == '\n') ++land;
        FILE_Seek(file, land);
        if (moved) *moved = wanted;
        return 0;
    }
    int reached = start > 0 ? found + 1 : 0;
    if (reached == wanted || moved) {
        FILE_Seek(file, 0);
        if (moved) *moved = reached;
        return 0;
    }
    FILE_Seek(file, start);
    FILE_SetError(FILE_ERR_EOF, 0, file->file.path);
    return -1;
}

int FILE_WriteLineN(FileObject* file, const char* text, int n) {
    if (!FILE_CheckObject(file)) return -1;
    if (FILE_Write(file, text, n) < 0) return -1;
    const HostConventions& c = FILE_Conventions();
    bool host = (file->flags & FILE_FLAG_TEXT) != 0;
    const char* end = host ? c.lineEnd : "\n";
    int endLength = host ? c.lineEndLength : 1;
    if (FILE_Write(file, end, endLength) < 0) return -1;
    return n + endLength;
}

int FILE_WriteLine(FileObject* file, const char* text) {
    return FILE_WriteLineN(file, text, static_cast<int>(std::strlen(text)));
}
