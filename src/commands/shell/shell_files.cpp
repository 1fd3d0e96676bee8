// The file services of the shell commands: extensions, file-error arguments, replacing outputs.
#include <cstring>

#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/timing.h"

std::string COM_ReplaceExtension(const std::string& name, const char* suffix) {
    std::string out = name;
    if (suffix[0] == '.') {
        const std::size_t part = out.find_last_of('/');
        const std::size_t dot = out.find_last_of('.');
        if (dot != std::string::npos && (part == std::string::npos || dot > part)) out.resize(dot);
    }
    return out + suffix;
}

bool COM_HasWildcard(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

int COM_ReadFileArgument(FileArgument& arg, unsigned flags) {
    const int n = CBF_ReadFileArg(arg.name, flags);
    arg.argument = CBF_ArgumentTop();
    return n;
}

void COM_StopInterrupted() {
    HOST_ReportInterrupted();
    CBF_StopQuietly();
}

void COM_RaiseFileError(const FileArgument& arg) {
    CBF_PopArgumentsTo(arg.argument);
    const char* key = FILE_LastErrorKey();
    CBF_RaiseAtArgument(key && *key ? key : "#FILE_ERRPHYSICAL");
}

namespace {
constexpr const char* kTemporaryExtension = ".$$$";
constexpr std::uint32_t kWrite = FILE_FLAG_WRITE | FILE_FLAG_CREATE;
}  // namespace

FileObject* ReplacingOutput::Open(const std::string& destination, bool keepTemporary) {
    destination_ = destination;
    existed_ = FILE_Stat(destination.c_str(), 0) > 0;
    // A visible temporary only where one is to stay behind a failure; otherwise the file layer
    // writes an existing file under a name of its own and replaces it only when it is closed.
    written_ = keepTemporary && existed_ ? COM_ReplaceExtension(destination, kTemporaryExtension) : destination;
    file_ = FILE_Open(written_.c_str(), kWrite);
    return file_;
}

bool ReplacingOutput::Commit() {
    FileObject* file = file_;
    file_ = nullptr;
    if (FILE_Close(file) < 0) return false;
    if (written_ != destination_) {
        // A rename does not replace an existing file: the old one goes first.
        if (FILE_Delete(destination_.c_str(), 0) < 0) return false;
        if (FILE_Rename(written_.c_str(), destination_.c_str(), 0) < 0) return false;
        written_ = destination_;
    }
    return true;
}

ReplacingOutput::~ReplacingOutput() {
    if (!file_) return;
    if (written_ == destination_ && existed_) FILE_Abandon(file_);
    else FILE_Close(file_);
}
