// The online manual file: opening (and unpacking) it, the key index, positioning and the reverse
// lookup of the help window.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/services.h"
#include "core/config.h"
#include "core/files/file.h"
#include "core/files/gzip.h"
#include "core/files/hostconv.h"
#include "core/help/help.h"
#include "core/help/help_internal.h"
#include "core/timing.h"

namespace {

constexpr const char* kNotReady = "online manual not ready";

struct ManualState {
    FileObject* file = nullptr;
    std::uint32_t header[4] = {};
    std::uint32_t topic = 0;
    std::string currentKey = "_noinfo";
    std::string errorText = kNotReady;
    int viewerOption = 0;
    int guiMode = 0;
    // Where the previous reverse lookup ended: index record and the offset it gave.
    std::uint32_t lastRecord = 0;
    std::uint32_t lastFound = 0;
    int lastOffset = 0;
    std::string programPath;   // the program's own file, "" when not known
};
ManualState g_manual;

std::uint32_t Get24(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
}

// A read failure: the file error's text becomes the manual's error text.
int ReadFailed() {
    g_manual.errorText = FILE_LastErrorText();
    const char* name = FILE_LastErrorName();
    if (name && *name) g_manual.errorText += std::string(", file ") + name;
    return -1;
}

// Reads n bytes at position; 1, 0 when the file ends first, -1 on an error or without manual.
int ReadAt(std::uint32_t position, std::uint8_t* out, int n) {
    if (HELP_SeekManual(position) < 0) return -1;
    int got = FILE_Read(g_manual.file, out, n);
    if (got < 0) return ReadFailed();
    return got == n ? 1 : 0;
}

// "man.zq7", else "simman.zq7", in one folder.
FileObject* OpenIn(const char* folder) {
    FileObject* file = FILE_OpenIn("man.zq7", FILE_FLAG_READ, folder);
    if (!file) file = FILE_OpenIn("simman.zq7", FILE_FLAG_READ, folder);
    return file;
}

// The manual of a system directory; without one, that of the program's data folder: the
// program's own folder in a build tree, <folder>/../share/zq7 once installed.
FileObject* OpenManual() {
    if (HOST_SystemDir()[0] || g_manual.programPath.empty()) return OpenIn(FILE_SystemDirectory());
    const std::filesystem::path own = std::filesystem::path(g_manual.programPath).parent_path();
    if (FileObject* file = OpenIn(own.c_str())) return file;
    return OpenIn((own.parent_path() / "share" / "zq7").c_str());
}

void OpenFailed() {
    g_manual.errorText = FILE_LastErrorText();
    HELP_ShowFatal(g_manual.errorText.c_str());
    HOST_Display().showMessageText(g_manual.errorText.c_str());
}

}  // namespace

int HELP_OpenManualFile(const char* path) {
    HELP_CloseManual();
    FileObject* file = FILE_Open(path, FILE_FLAG_READ);
    if (!file) {
        g_manual.errorText = FILE_LastErrorText();
        return 0;
    }
    std::uint8_t header[HELP_HEADER];
    if (FILE_Read(file, header, HELP_HEADER) != HELP_HEADER) {
        FILE_Close(file);
        g_manual.errorText = kNotReady;
        return 0;
    }
    for (int i = 0; i < 4; ++i) g_manual.header[i] = Get24(header + i * HELP_RECORD + 13);
    g_manual.file = file;
    g_manual.topic = g_manual.header[0];
    g_manual.lastRecord = 0;
    g_manual.lastFound = 0;
    g_manual.lastOffset = 0;
    return 1;
}

void HELP_OpenOnlineManual() {
    HELP_CloseManual();
    HELP_ClearRecursion();
    char path[FILE_PATH_MAX] = {};
    FileObject* file = OpenManual();
    if (!file) return OpenFailed();
    std::strncpy(path, FILE_GetName(file), sizeof path - 1);
    const bool packed = COM_IsGzipFile(file);
    FILE_Close(file);
    if (packed) {
        HOST_Display().showMessageText("Unpacking online manual, please be patient ...");
        HOST_RefreshDisplay();
        if (COM_GunzipInPlace(path) < 0) {
            HOST_Display().showMessageText("WARNING: unpacking online manual failed, use UNZIP command");
            g_manual.errorText = kNotReady;
            return;
        }
    }
    if (!HELP_OpenManualFile(path)) return OpenFailed();
    if (packed) HOST_Display().showMessageText("Unpacking done.");
    HELP_FindExternalHelp(g_manual.viewerOption, g_manual.guiMode);
}

void HELP_SetProgramPath(const char* modulePath) { g_manual.programPath = modulePath ? modulePath : ""; }

void HELP_SetDisplayOptions(int viewerOption, int guiMode) {
    g_manual.viewerOption = viewerOption;
    g_manual.guiMode = guiMode;
}

void HELP_CloseManual() {
    if (g_manual.file && FILE_IsOpen(g_manual.file)) FILE_Close(g_manual.file);
    g_manual.file = nullptr;
    g_manual.errorText = kNotReady;
}

bool HELP_ManualIsOpen() { return g_manual.file != nullptr; }
bool HELP_IsShortManual() { return g_manual.header[1] - g_manual.header[0] < HELP_SHORT_MANUAL; }
std::uint32_t HELP_HeaderPosition(int record) {
    return record >= 0 && record < 4 ? g_manual.header[record] : 0;
}

void HELP_SetCurrentKey(const char* key) { g_manual.currentKey = key ? key : ""; }
const char* HELP_CurrentKey() { return g_manual.currentKey.c_str(); }
std::uint32_t HELP_TopicPosition() { return g_manual.topic; }
void HELP_SetTopicPosition(std::uint32_t position) { g_manual.topic = position; }
const char* HELP_ErrorText() { return g_manual.errorText.c_str(); }

int HELP_SeekManual(std::uint32_t position) {
    if (!g_manual.file || !FILE_IsOpen(g_manual.file)) {
        g_manual.file = nullptr;
        g_manual.errorText = kNotReady;
        return -1;
    }
    if (FILE_Seek(g_manual.file, position) < 0) return ReadFailed();
    return 0;
}

int HELP_SeekManualLines(int lines) {
    if (!g_manual.file) {
        g_manual.errorText = kNotReady;
        return -1;
    }
    if (FILE_SeekLines(g_manual.file, lines, nullptr) < 0) return ReadFailed();
    return 0;
}

int HELP_LookupKey() {
    std::uint8_t packed[HELP_PACKED_KEY];
    if (!HELP_PackKey(g_manual.currentKey.c_str(), packed)) return 0;
    if (HELP_SeekManual(HELP_HEADER) < 0) return -1;
    std::uint8_t record[HELP_RECORD];
    for (;;) {
        int got = FILE_Read(g_manual.file, record, HELP_RECORD);
        if (got < 0) return ReadFailed();
        if (got < HELP_RECORD || record[0] == 0) return 0;
        if (std::memcmp(record, packed, HELP_PACKED_KEY) == 0) {
            g_manual.topic = Get24(record + 13);
            return 1;
        }
    }
}

int HELP_FindKey() {
    int r = HELP_LookupKey();
    if (r < 0) HELP_ShowFatal(g_manual.errorText.c_str());
    if (r == 0) HELP_ShowFatal((g_manual.currentKey + " (not in help database)").c_str());
    return r;
}

int HELP_ReadTopicText() {
    std::uint8_t line[HELP_TOPIC_LINE_MAX];
    if (HELP_SeekManual(g_manual.topic) < 0) return -1;
    int got = FILE_Read(g_manual.file, line, HELP_TOPIC_LINE_MAX);
    if (got < 0) return ReadFailed();
    const void* end = std::memchr(line, '\n', static_cast<std::size_t>(got));
    int length = end ? static_cast<int>(static_cast<const std::uint8_t*>(end) - line) : got;
    HELP_ShowMessageLine(line, length, HELP_KeyKind(g_manual.currentKey.c_str()),
                         HELP_CurrentErrorColumn());
    return 1;
}

int HELP_KeyOfPosition(std::uint32_t position, int lines, std::string* key, int* offset) {
    if (HELP_SeekManual(position) < 0 || HELP_SeekManualLines(lines) < 0) return -1;
    const std::uint32_t target = static_cast<std::uint32_t>(FILE_Tell(g_manual.file));
    int moved = 0;
    if (FILE_SeekLines(g_manual.file, 1, &moved) < 0) return ReadFailed();
    const std::uint32_t next = static_cast<std::uint32_t>(FILE_Tell(g_manual.file));

    // The last index record (in file order) whose topic lies at or before `next`.
    std::uint32_t record = g_manual.lastRecord ? g_manual.lastRecord : HELP_HEADER;
    std::uint8_t r[HELP_RECORD];
    int got = ReadAt(record, r, HELP_RECORD);
    if (got < 0) return -1;
    if (got == 0 || r[0] == 0 || Get24(r + 13) >= next) record = HELP_HEADER;
    std::uint32_t found = 0;
    for (std::uint32_t at = record;; at += HELP_RECORD) {
        got = ReadAt(at, r, HELP_RECORD);
        if (got < 0) return -1;
        if (got == 0 || r[0] == 0 || Get24(r + 13) > next) break;
        found = at;
    }
    if (!found) {
        *key = "";
        *offset = -1;
        return 1;
    }
    if (ReadAt(found, r, HELP_RECORD) < 0) return -1;
    const std::uint32_t topic = Get24(r + 13);
    *key = HELP_UnpackKey(r);

    int count = -1;
    if (target >= topic) {
        count = 0;
        if (HELP_SeekManual(topic) < 0) return -1;
        if (found == g_manual.lastFound && g_manual.lastOffset > 20) {
            // Skip most of the lines counted by the previous call.
            if (HELP_SeekManualLines(g_manual.lastOffset - 20) == 0 &&
                static_cast<std::uint32_t>(FILE_Tell(g_manual.file)) < next) {
                count = g_manual.lastOffset - 20;
            } else {
                HELP_SeekManual(topic);
            }
        }
        while (static_cast<std::uint32_t>(FILE_Tell(g_manual.file)) < target) {
            if (FILE_SeekLines(g_manual.file, 1, &moved) < 0 || moved == 0) break;
            ++count;
        }
    }
    g_manual.lastRecord = found;
    g_manual.lastFound = found;
    g_manual.lastOffset = count;
    *offset = count;
    return 1;
}

int HELP_FindKeyword(const char* word) {
    std::string w;
    for (const char* p = word; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        w.push_back(c >= 'A' && c <= 'Z' ? c : ' ');
    }
    w.push_back(' ');
    const std::string head = w.substr(0, w.find(' '));
    std::uint8_t r[HELP_RECORD];
    for (std::uint32_t at = g_manual.header[2];; at += HELP_RECORD) {
        int got = ReadAt(at, r, HELP_RECORD);
        if (got < 0) return -1;
        if (got == 0 || r[0] == 0) return -1;
        std::size_t n = 0;
        while (n < 14 && r[n] && r[n] != '*') ++n;
        std::string keyword(reinterpret_cast<const char*>(r), n);
        bool star = n < 14 && r[n] == '*';
        if (star ? w.compare(0, n, keyword) == 0 : keyword == head)
            return r[14] | r[15] << 8;
    }
}

std::int32_t HELP_FindWordSet(const std::uint16_t* words, std::uint32_t offset, int n) {
    std::uint8_t r[HELP_RECORD];
    for (std::uint32_t at = offset ? offset : g_manual.header[3];; at += HELP_RECORD) {
        int got = ReadAt(at, r, HELP_RECORD);
        if (got < 0) return -1;
        if (got == 0 || r[0] == 0) return 0;
        // The list's numbers that the record holds; numbers of the record outside the list
        // do not count.
        int held = 0;
        for (const std::uint16_t* w = words; *w; ++w) {
            for (int i = 0; i < 6; ++i) {
                const std::uint16_t number = static_cast<std::uint16_t>(r[2 * i] | r[2 * i + 1] << 8);
                if (!number) break;
                if (number == *w) {
                    ++held;
                    break;
                }
            }
        }
        if (n == 1 && (r[0] | r[1] << 8) == words[0]) continue;
        if (held == n) {
            g_manual.topic = Get24(r + 13);
            return static_cast<std::int32_t>(at + HELP_RECORD);
        }
    }
}

std::int64_t HELP_ReadLine(std::uint32_t position, std::string* line) {
    line->clear();
    const std::uint32_t end = HELP_HeaderPosition(1);
    if (position >= end) return -1;
    std::uint8_t chunk[256];
    for (std::uint32_t at = position; at < end;) {
        const int n = static_cast<int>(std::min<std::uint32_t>(sizeof chunk, end - at));
        if (ReadAt(at, chunk, n) < 0) return -1;
        for (int i = 0; i < n; ++i) {
            if (chunk[i] == '\n') return at + static_cast<std::uint32_t>(i) + 1;
            line->push_back(static_cast<char>(chunk[i]));
        }
        at += static_cast<std::uint32_t>(n);
        if (line->size() > HELP_TOPIC_LINE_MAX) return at;
    }
    return end;
}

void HELP_StepBackOneLine() {
    const std::uint32_t base = g_manual.header[0];
    std::uint32_t topic = g_manual.topic;
    if (topic <= base) return;
    // The line before ends at topic - 1; its start follows the LF before that.
    std::uint32_t from = topic - 1 > base + HELP_TOPIC_LINE_MAX ? topic - 1 - HELP_TOPIC_LINE_MAX : base;
    std::uint8_t chunk[HELP_TOPIC_LINE_MAX];
    int n = static_cast<int>(topic - 1 - from);
    if (n > 0 && ReadAt(from, chunk, n) < 0) return;
    std::uint32_t start = from;
    for (int i = n - 1; i >= 0; --i) {
        if (chunk[i] == '\n') {
            start = from + static_cast<std::uint32_t>(i) + 1;
            break;
        }
    }
    g_manual.topic = start;
}

void HELP_ResetManual() {
    HELP_CloseManual();
    HELP_ResetExternalHelp();
    g_manual = ManualState{};
}
