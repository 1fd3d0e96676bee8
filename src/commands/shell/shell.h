// The general device's shell and file commands and the file services they share: file-name
// extensions, the argument a file error points at, and replacing a file only once its new contents
// are complete.
#pragma once
#include <string>

struct CommandEntry;
struct FileObject;

const CommandEntry* COM_FileCommandTable();   // DEL, REN, MKDIR, RMDIR, ComPare, COPY
const CommandEntry* COM_PackCommandTable();   // PACK, UNPACK, ZIP, UNZIP
const CommandEntry* COM_OsShellCommandTable(); // the OS group (host commands), ChDir and PWD
const CommandEntry* COM_DirCommandTable();     // DIR, LS

// Appends the suffix; a suffix beginning with '.' first removes the name part's last extension.
std::string COM_ReplaceExtension(const std::string& name, const char* suffix);
bool COM_HasWildcard(const char* name);

// A file-name argument of the command being run, with the argument-stack entry it was read into.
struct FileArgument {
    char name[256] = {};
    int argument = 0;
};
// Reads it (CBF_ReadFileArg with the flags) and notes its entry; the reader's result.
int COM_ReadFileArgument(FileArgument& arg, unsigned flags);
// A user break: "interrupted" shown, the command stopped.
[[noreturn]] void COM_StopInterrupted();
// Raises the last file error with the argument marked.
[[noreturn]] void COM_RaiseFileError(const FileArgument& arg);

// The output of a command that converts or copies into `destination`. An existing destination is
// replaced only by Commit: without it the old file stays as it was, and a temporary written beside
// it with the extension ".$$$" (keepTemporary) stays too. A new destination keeps what was written.
class ReplacingOutput {
  public:
    // The file, or null with the file error set.
    FileObject* Open(const std::string& destination, bool keepTemporary = false);
    // Closes and puts the output in place: true, or false with the file error set.
    bool Commit();
    ~ReplacingOutput();
    const std::string& WrittenName() const { return written_; }

  private:
    FileObject* file_ = nullptr;
    std::string destination_, written_;
    bool existed_ = false;
};
