// File errors: one current error with its MessageKey, plain text and file name.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/file_object.h"

namespace {

struct ErrorRecord {
    std::uint32_t bit;
    const char* key;
    const char* text;
};

const ErrorRecord kErrors[] = {
    {FILE_ERR_EOF, "#FILE_ERREOF", "eof reached"},
    {FILE_ERR_LOCKED, "#FILE_ERRLOCKED", "file locked"},
    {FILE_ERR_ACCESS, "#FILE_ERRACCESS", "no access"},
    {FILE_ERR_PHYSICAL, "#FILE_ERRPHYSICAL", "physical error"},
    {FILE_ERR_SYNTAX, "##FILE_ERRSYNTAX", "filename wrong"},
    {FILE_ERR_NOT_FOUND, "#FILE_ERRNFD", "file not found"},
    {FILE_ERR_EXISTS, "#FILE_ERREXIST", "file exists"},
    {FILE_ERR_IS_DIR, "#FILE_ERRISDIR", "is directory"},
    {FILE_ERR_IS_FILE, "#FILE_ERRISFILE", "is file"},
    {FILE_ERR_TOO_MANY, "#FILE_ERRTOMANY", "tomany files open"},
    {FILE_ERR_TOO_LARGE, "#FILE_ERRTOLARGE", "file too large"},
    {FILE_ERR_NO_SPACE, "#FILE_ERRNOSPACE", "no memoryspace"},
    {FILE_ERR_MODE, "#FILE_ERRMODE", "wrong accessmode"},
    {FILE_ERR_TIMESTAMP, "#FILE_ERRTIM", "timestamp changed"},
};
const ErrorRecord kOther = {0, "#FILE_ERRPHYSICAL", "file general malfunction"};

struct ErrorState {
    std::uint32_t bit = 0;
    const char* key = "";
    const char* text = "";
    char name[FILE_PATH_MAX] = {};
    std::string fatal;
};

ErrorState& Err() {
    static ErrorState state;
    return state;
}

}  // namespace

void FILE_SetError(std::uint32_t error, std::uint32_t raiseMask, const char* name) {
    ErrorState& e = Err();
    const ErrorRecord* record = &kOther;
    for (const ErrorRecord& r : kErrors)
        if (r.bit == error) record = &r;
    e.bit = error;
    e.key = record->key;
    e.text = record->text;
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    if (error & raiseMask & FILE_RAISE_MASK) CBF_RaiseError(e.key);
}

std::uint32_t FILE_LastError() { return Err().bit; }
const char* FILE_LastErrorKey() { return Err().key; }
const char* FILE_LastErrorText() { return Err().text; }
const char* FILE_LastErrorName() { return Err().name; }

void FILE_ClearError() {
    ErrorState& e = Err();
    e.bit = 0;
    e.key = "";
    e.text = "";
    e.name[0] = 0;
    e.fatal.clear();
}

void FILE_ShowFatal(const char* text) {
    Err().fatal = text;
    HOST_ShowFatalMessage(text);
}

const char* FILE_LastFatalText() { return Err().fatal.c_str(); }

void FILE_ShowLastError() {
    std::string text = std::string(Err().text) + ", file " + Err().name;
    FILE_ShowFatal(text.c_str());
}

void FILE_ShowSeekError(FileObject* file) {
    std::string text = "seek error in file ";
    if (FILE_FindOpen(file)) text += file->file.path;
    FILE_ShowFatal(text.c_str());
}

void FILE_LoaderHook(FileObject*) {}
void FILE_LoaderHookAt(FileObject*, std::uint32_t) {}
