// The general device's share of the VERSION list.
#include "core/general_version.h"

#include <cstring>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"

namespace {
std::vector<std::string> g_versions;
constexpr int kCapacity = 4096;
constexpr const char* kIndent = "   ";
}  // namespace

int COM_AddVersionLine(const char* text) {
    g_versions.emplace_back(text);
    return static_cast<int>(g_versions.size());
}
void COM_AddVersionEntry(const char* text) { COM_AddVersionLine(text); }
void COM_AddVersionText(const char* text) { COM_AddVersionLine(text); }
void COM_AddVersionFileLine(const char* name) {
    char path[FILE_PATH_MAX];
    // The expanders answer null when the name expanded.
    if (FILE_ExpandInSystemDir(path, name)) COM_AddVersionLine((std::string(FILE_SystemDirectory()) + name).c_str());
    else COM_AddVersionLine(path);
}
void COM_AddIndentedVersionLine(const char* text) { g_versions.push_back(std::string(kIndent) + text); }
const std::vector<std::string>& COM_VersionLines() { return g_versions; }
void COM_ClearVersionLines() { g_versions.clear(); }

void GEN_AddVersionLines() {
    std::uint8_t request[4] = {};
    HOST_PutU16(request, 2);
    request[2] = HOST_SLOT_HOST;
    request[3] = 14;
    int length = HOST_SendDriverRequest(request);
    std::vector<std::string> texts;
    if (length > 0) {
        const std::uint8_t* reply = HOST_GetReplyBuffer();
        int n = HOST_GetU16(reply);
        if (n > kCapacity) n = kCapacity;
        const char* p = reinterpret_cast<const char*>(reply + 2);
        for (int at = 0; at < n;) {
            const void* zero = std::memchr(p + at, 0, static_cast<std::size_t>(n - at));
            int end = zero ? static_cast<int>(static_cast<const char*>(zero) - p) : n;
            texts.emplace_back(p + at, static_cast<std::size_t>(end - at));
            at = end + 1;
        }
    }
    for (std::size_t i = 2; i + 1 < texts.size(); i += 2) {
        COM_AddVersionEntry(texts[i].c_str());
        COM_AddIndentedVersionLine(texts[i + 1].c_str());
    }
    if (!texts.empty()) COM_AddVersionEntry(texts[0].c_str());
    if (texts.size() > 1) COM_AddIndentedVersionLine(texts[1].c_str());
    COM_AddIndentedVersionLine("Operation System");
}
