// Request-level tests of the Linux FILE service on a private temporary directory.
#include <cerrno>
#include <sys/stat.h>

#include "core/files/files_fixture.h"

namespace {

// These bits are ORed into the 16-bit flags word that starts an open payload. An open needs an
// access bit: kCreate alone is answered 4096. kCreate with kNew refuses an existing file with 64,
// while kAlways opens or creates it.
constexpr std::uint32_t kRead = 0x0100, kWrite = 0x0200, kCreate = 0x0400, kNew = 0x2000,
                        kAlways = 0x1000, kHandleOnly = 0x0010;

// Requests go through Call, which returns a copy of the reply payload, so a Reply stays valid
// after later calls. Handles, searches and settings live in the service between requests, which is
// why it is reset on both sides of a test. TearDown runs before the members are destroyed, so the
// reset comes before TempDir deletes the directory.
class FileService : public ::testing::Test {
  protected:
    void SetUp() override { FILE_SvcReset(); }
    void TearDown() override { FILE_SvcReset(); }

    // The reply holds the status in bytes 0-1 and the handle in bytes 2-5, so anything below 6
    // bytes has no handle and yields 0. A bad status is recorded, but the test goes on.
    std::uint32_t OpenOk(const std::string& path, std::uint32_t flags) {
        Reply r = Call(FREQ_OPEN, Payload().U16(flags).Str(path));
        EXPECT_EQ(r.status(), 0u) << path;
        return r.length() >= 6 ? r.u32(2) : 0;
    }
    // The count is taken from data.size() and travels in 16 bits, so data must stay below 65536
    // bytes. A request whose count disagrees with its data has to be built by hand.
    Reply Write(std::uint32_t h, std::uint32_t pos, const std::string& data) {
        return Call(FREQ_WRITE, Payload().U32(h).U32(pos).U16(data.size()).Raw(data));
    }
    Reply Read(std::uint32_t h, std::uint32_t pos, std::uint32_t count) {
        return Call(FREQ_READ, Payload().U32(h).U32(pos).U16(count));
    }
    // The flags come before the handle here, unlike read and write payloads, which start with the
    // handle.
    Reply Close(std::uint32_t h, std::uint32_t flags = 0) {
        return Call(FREQ_CLOSE, Payload().U16(flags).U32(h));
    }

    TempDir dir;
};

TEST_F(FileService, QueryAnswersLinuxConventionsAndEolLinesChangeTheKind) {
    Reply q = Call(FREQ_QUERY);
    // This reply has no leading status word: bytes 0 and 1 are data, and status() would read 3 and
    // 21 as 5379.
    ASSERT_EQ(q.length(), 81);
    EXPECT_EQ(q.payload[0], 3);
    EXPECT_EQ(q.payload[1], 21);
    EXPECT_EQ(q.payload[64], 4);    // LF line ends
    EXPECT_EQ(q.payload[65], '/');
    EXPECT_EQ(q.payload[70], 0);    // names compared exactly

    // An accepted line is answered with an empty payload. The length is checked because status()
    // returns 0xDEAD for a payload that short.
    EXPECT_EQ(Call(FREQ_CONFIG, Payload().Str("EOL=CR")).length(), 0);
    EXPECT_EQ(Call(FREQ_QUERY).payload[64], 3);
    EXPECT_EQ(Call(FREQ_CONFIG, Payload().Str("EOL=LF")).length(), 0);
    EXPECT_EQ(Call(FREQ_QUERY).payload[64], 4);

    // A rejected line still has status 0, so a caller must tell it from success by the length, 32
    // instead of 0. text(2) stops at the first zero byte within the fixed-size reply.
    Reply bad = Call(FREQ_CONFIG, Payload().Str("EOL=XX"));
    ASSERT_EQ(bad.length(), 32);
    EXPECT_EQ(bad.status(), 0u);
    EXPECT_EQ(bad.text(2), "syntax error");
}

TEST_F(FileService, DiagLineOpensTheDiagnosticFileThatRecordsErrnoValues) {
    // The diagnostic file is created in the current directory, so the test must be inside its own
    // directory before it sends DIAGNOSE.
    InDirectory here(dir.path());
    EXPECT_EQ(Call(FREQ_CONFIG, Payload().Str("DIAGNOSE")).length(), 0);
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Str(dir / "missing")).status(), 32u);
    // The record is read back only after the exit request; nothing here promises that it is
    // complete earlier.
    Call(FREQ_EXIT);
    EXPECT_EQ(ReadFile(dir / "diag.zq7"), "00000002\n");  // ENOENT
}

TEST_F(FileService, UnknownCodesAnswerFFFFAndCode22IsAccepted) {
    for (std::uint8_t code : {4, 23, 60, 99, 255}) {
        Reply r = Call(code);
        EXPECT_EQ(r.length(), 2) << int(code);
        EXPECT_EQ(r.status(), 0xFFFFu) << int(code);
    }
    // Code 22 is accepted although its neighbour 23 is unknown, so the valid codes cannot be
    // checked by a simple upper bound that includes both.
    EXPECT_EQ(Call(FREQ_RESERVED22).status(), 0u);
    EXPECT_EQ(Call(FREQ_INIT).length(), 0);
}

TEST_F(FileService, CreateWriteReadAndCloseAFile) {
    std::string path = dir / "data.bin";
    std::uint32_t h = OpenOk(path, kRead | kWrite | kCreate);
    // These 11 bytes leave the file pointer at 11. The next write, with position 0xFFFFFFFF, puts
    // its byte there and makes the file 12 bytes long.
    EXPECT_EQ(Write(h, 0, "hello world").status(), 0u);
    EXPECT_EQ(Write(h, 0xFFFFFFFFu, "!").status(), 0u);  // where the file pointer stands

    // A short read is a success: 100 bytes are asked for at offset 6, 6 remain, and the status is
    // 0. The pointer then stands at 12, so the following read finds nothing and gets status 1.
    Reply r = Read(h, 6, 100);
    ASSERT_EQ(r.status(), 0u);
    EXPECT_EQ(r.length(), 2 + 6);
    EXPECT_EQ(r.text(2), "world!");
    Reply atEnd = Read(h, 0xFFFFFFFFu, 10);
    EXPECT_EQ(atEnd.length(), 2);
    EXPECT_EQ(atEnd.status(), 1u);  // end of file

    Reply c = Close(h);
    ASSERT_EQ(c.status(), 0u);
    // The 14 bytes are the status (2), a word of all ones (4), the size (4) and the stamp (4).
    ASSERT_EQ(c.length(), 14);
    EXPECT_EQ(c.u32(2), 0xFFFFFFFFu);
    EXPECT_EQ(c.u32(6), 12u);
    EXPECT_EQ(ReadFile(path), "hello world!");
    EXPECT_EQ(Close(h).status(), 8u);  // the handle is gone

    Reply again = Call(FREQ_OPEN, Payload().U16(kRead).Str(path));
    // A full open reply is status, handle, size and stamp, 14 bytes. With kHandleOnly it ends
    // after the handle, at 6 bytes.
    ASSERT_EQ(again.length(), 14);
    EXPECT_EQ(again.u32(6), 12u);       // size
    EXPECT_EQ(again.u32(10), c.u32(10));  // the stamp the closed file kept
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead | kHandleOnly).Str(path)).length(), 6);
}

TEST_F(FileService, OpenDispositionsAndTheirErrors) {
    std::string path = dir / "f";
    // The order of these opens matters: the file must be missing here, is created by kAlways next,
    // and must exist for the kNew refusal after that.
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Str(path)).status(), 32u);
    OpenOk(path, kRead | kWrite | kAlways);  // created when missing
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead | kCreate | kNew).Str(path)).status(), 64u);
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kCreate).Str(path)).status(), 4096u);  // no access
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Str(dir.path())).status(), 128u);
    // A missing parent directory gets the same answer as a missing file.
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Str(dir / "no/such")).status(), 32u);
    // Sizes travel in 32 bits: a file of 5 GB (sparse) is refused rather than served wrapped.
    std::string huge = dir / "huge";
    WriteFile(huge, "");
    // 5LL << 30 is 5368709120, and its low 32 bits alone would read as 1073741824, a plausible but
    // wrong size of 1 GB.
    ASSERT_EQ(::truncate(huge.c_str(), 5LL << 30), 0);
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Str(huge)).status(), 1024u);
}

TEST_F(FileService, MalformedPayloadsAreRefusedWithoutReadingPastThem) {
    // A name without its terminator, a handle cut short, a write whose data is missing.
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Raw("abc")).status(), 16u);
    // Two of the four handle bytes are present, and the answer is the same 8 that a closed handle
    // gets.
    EXPECT_EQ(Call(FREQ_READ, Payload().U16(1)).status(), 8u);
    std::uint32_t h = OpenOk(dir / "w", kRead | kWrite | kCreate);
    // The count claims 500 bytes but 5 follow. Call reuses its request buffer without clearing it,
    // so bytes of earlier requests may lie behind the payload; the request's length word marks the
    // real end.
    EXPECT_EQ(Call(FREQ_WRITE, Payload().U32(h).U32(0).U16(500).Raw("short")).status(), 16u);
    // This name is properly terminated but exceeds the 255 bytes Linux allows for one name
    // component.
    EXPECT_EQ(Call(FREQ_OPEN, Payload().U16(kRead).Str(std::string(300, 'a'))).status(), 16u);
}

TEST_F(FileService, ReadsAreCappedToOneBlockSoTheReplyFitsTheTransferArea) {
    std::string path = dir / "big";
    WriteFile(path, std::string(40000, 'x'));
    std::uint32_t h = OpenOk(path, kRead);
    // The count of 65535 exceeds the 40000 bytes in the file, so a reply of exactly one block
    // shows the cap at work and not the end of the file, as long as FILE_BLOCK_SIZE stays below
    // 40000.
    Reply r = Read(h, 0, 0xFFFF);
    EXPECT_EQ(r.status(), 0u);
    EXPECT_EQ(r.length(), 2 + FILE_BLOCK_SIZE);
}

TEST_F(FileService, ReplacingAFileKeepsTheOriginalUntilTheNewOneIsComplete) {
    std::string path = dir / "settings.cmm";
    WriteFile(path, "original content");
    ::chmod(path.c_str(), 0640);
    // Opening an existing file with kCreate leaves the old content readable under its path until
    // Close puts the new content there.
    std::uint32_t h = OpenOk(path, kRead | kWrite | kCreate);
    ASSERT_EQ(Write(h, 0, "new").status(), 0u);
    EXPECT_EQ(ReadFile(path), "original content");  // nothing truncated while writing
    ASSERT_EQ(Close(h).status(), 0u);
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The replacement must take over the permissions of the file it displaces, here 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // ls -A also counts dot files but leaves out "." and "..", so a temporary left behind under
    // any name makes the count 2.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.path() + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(FileService, AFailedWriteLeavesTheReplacedFileIntact) {
    std::string path = dir / "keep.txt";
    WriteFile(path, "precious");
    std::uint32_t h = OpenOk(path, kRead | kWrite | kCreate);
    // Only the write runs under the limit, of which at most 4 of the 10 bytes fit. The limit is
    // lifted again before Close.
    Reply w = WithFileSizeLimit(4, [&] { return Write(h, 0, "0123456789"); });
    EXPECT_EQ(w.status(), 1024u);  // file too large
    // Close could now succeed, yet it must report the earlier failure and drop the partial data;
    // otherwise the old file would be replaced by a truncated one.
    Reply c = Close(h);
    EXPECT_EQ(c.status(), 1024u);
    EXPECT_EQ(ReadFile(path), "precious");
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.path() + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(FileService, WriteErrorsMapFromErrno) {
    // /dev/full answers every write with ENOSPC.
    Reply open = Call(FREQ_OPEN, Payload().U16(kWrite).Str("/dev/full"));
    ASSERT_EQ(open.status(), 0u);
    EXPECT_EQ(Write(open.u32(2), 0xFFFFFFFFu, "x").status(), FILE_ERR_NO_SPACE);

    // Several errno values share one bit, so a status cannot be turned back into an errno: ENOENT
    // and ENOTDIR both give 32, EIO and ENOTEMPTY both give 8.
    struct Case {
        int error;
        std::uint32_t bit;
    };
    const Case cases[] = {{ENOENT, 32},   {ENOTDIR, 32}, {EACCES, 4},   {EPERM, 4},
                          {EROFS, 4},     {EMFILE, 512}, {ENFILE, 512}, {ENOSPC, 2048},
                          {EEXIST, 64},   {EISDIR, 128}, {EFBIG, 1024}, {ENAMETOOLONG, 16},
                          {EBUSY, 2},     {EIO, 8},      {ENOTEMPTY, 8}};
    for (const Case& c : cases) EXPECT_EQ(FILE_SvcMapError(c.error), c.bit) << c.error;
}

TEST_F(FileService, DeleteRenameAndDirectories) {
    std::string a = dir / "a", b = dir / "b";
    WriteFile(a, "1");
    WriteFile(b, "2");
    // rename(2) by itself would silently replace b, so the service has to refuse an existing
    // target.
    EXPECT_EQ(Call(FREQ_RENAME, Payload().Str(a).Str(b)).status(), 64u);  // never replaces
    EXPECT_EQ(Call(FREQ_DELETE, Payload().Str(b)).status(), 0u);
    EXPECT_EQ(Call(FREQ_RENAME, Payload().Str(a).Str(b)).status(), 0u);
    EXPECT_EQ(ReadFile(b), "1");
    EXPECT_EQ(Call(FREQ_DELETE, Payload().Str(a)).status(), 32u);

    InDirectory here(dir.path());
    EXPECT_EQ(Call(FREQ_MAKE_DIR, Payload().Str("sub")).status(), 0u);
    EXPECT_EQ(Call(FREQ_MAKE_DIR, Payload().Str("sub")).status(), 64u);
    EXPECT_EQ(Call(FREQ_CHANGE_DIR, Payload().Str("sub")).status(), 0u);
    // This comparison works because TempDir stores its path resolved by realpath; a symbolic link
    // in the temporary path would otherwise make the strings differ.
    EXPECT_EQ(Call(FREQ_CURRENT_DIR).text(2), dir / "sub");
    // The relative name "sub" can be found only from the parent, so the test steps back up before
    // removing it.
    EXPECT_EQ(Call(FREQ_CHANGE_DIR, Payload().Str("..")).status(), 0u);
    EXPECT_EQ(Call(FREQ_REMOVE_DIR, Payload().Str("sub")).status(), 0u);
    EXPECT_EQ(Call(FREQ_CHANGE_DIR, Payload().Str("sub")).status(), 32u);
}

TEST_F(FileService, HomeAndConfiguredStrings) {
    const char* saved = std::getenv("HOME");
    // The value is copied because setenv and unsetenv may invalidate the pointer from getenv.
    // Afterwards saved only tells whether HOME was set at all.
    std::string keep = saved ? saved : "";
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(Call(FREQ_HOME_DIR).text(2), "/home/tester");
    ::unsetenv("HOME");
    EXPECT_EQ(Call(FREQ_HOME_DIR).status(), 8u);
    if (saved) ::setenv("HOME", keep.c_str(), 1);

    FILE_SvcSetConfigured(FREQ_TEMP_DIR, "/var/tmp/zq7");
    FILE_SvcSetConfigured(FREQ_IDENTIFIER, "ZQ");
    EXPECT_EQ(Call(FREQ_TEMP_DIR).text(2), "/var/tmp/zq7");
    EXPECT_EQ(Call(FREQ_IDENTIFIER).text(2), "ZQ");
    EXPECT_EQ(Call(FREQ_SYSTEM_DIR).text(2), "");
}

TEST_F(FileService, StatOfDirectoryFileAndReadOnlyFile) {
    Reply d = Call(FREQ_STAT, Payload().Str(dir.path()));
    EXPECT_EQ(d.status(), 0u);
    EXPECT_EQ(d.length(), 14);
    EXPECT_EQ(d.u32(2), 1u);

    std::string path = dir / "f.txt";
    WriteFile(path, "12345");
    Reply f = Call(FREQ_STAT, Payload().Str(path));
    // A file's reply is longer than the 14 bytes of a directory's, since date fields follow from
    // offset 14.
    ASSERT_EQ(f.length(), 33);
    EXPECT_EQ(f.u32(2), 2u);
    EXPECT_EQ(f.u32(6), 5u);
    struct stat st {};
    ::stat(path.c_str(), &st);
    std::tm tm {};
    localtime_r(&st.st_mtime, &tm);
    // Each date field takes 16 bits, so index 4 lies at offset 22. The values are local time; the
    // month stays zero-based as in std::tm, but the year is sent in full.
    EXPECT_EQ(f.u16(14 + 2 * 4), unsigned(tm.tm_mon));        // month 0-11
    EXPECT_EQ(f.u16(14 + 2 * 5), unsigned(tm.tm_year + 1900));
    EXPECT_EQ(f.u16(14 + 2 * 3), unsigned(tm.tm_mday));

    ::chmod(path.c_str(), 0444);
    // Read-only adds bit 4 to the kind of a plain file: 2 + 4 = 6.
    EXPECT_EQ(Call(FREQ_STAT, Payload().Str(path)).u32(2), 6u);
    EXPECT_EQ(Call(FREQ_STAT, Payload().Str(dir / "none")).status(), 32u);
}

TEST_F(FileService, SymbolicLinksStandInForShortcuts) {
    std::string target = dir / "target.elf";
    WriteFile(target, "x");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "prog").c_str()), 0);
    // This link holds a relative target, which must be resolved against the link's own directory
    // to yield the full path expected below.
    ASSERT_EQ(::symlink("target.elf", (dir / "other.lnk").c_str()), 0);

    Reply link = Call(FREQ_RESOLVE_LINK, Payload().Str(dir / "prog"));
    EXPECT_EQ(link.status(), 0u);
    EXPECT_EQ(link.text(2), target);
    Reply plain = Call(FREQ_RESOLVE_LINK, Payload().Str(target));
    EXPECT_EQ(plain.status(), 0u);
    EXPECT_EQ(plain.length(), 2);  // an existing file answers nothing
    // No "other" exists; the name is found by trying it with ".lnk" added.
    EXPECT_EQ(Call(FREQ_RESOLVE_LINK, Payload().Str(dir / "other")).text(2), target);
    EXPECT_EQ(Call(FREQ_RESOLVE_LINK, Payload().Str(dir / "nothing")).status(), 32u);
}

TEST_F(FileService, FindRepliesStopAfterTheEntryThatPasses3838Bytes) {
    const int files = 300;
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "entry_with_a_long_name_%04d.txt", i);
        WriteFile(dir / name, "");
    }
    ::mkdir((dir / "subdir").c_str(), 0777);
    ASSERT_EQ(Call(FREQ_FIND_FIRST, Payload().Str(dir.path()).Str("")).status(), 0u);

    std::vector<std::string> names;
    int requests = 0;
    for (;;) {
        // 1000 is more than all entries together, so the size limit and not the requested count
        // ends a full reply.
        Reply r = Call(FREQ_FIND_NEXT, Payload().U16(1000));
        ASSERT_EQ(r.status(), 0u);
        int count = static_cast<int>(r.u16(2));
        if (count == 0) break;
        ++requests;
        // Entries start after the status and the count, two bytes each. The first byte of an entry
        // is its whole length, which leads to the next one.
        std::size_t at = 4, last = 0;
        for (int i = 0; i < count; ++i) {
            last = r.payload[at];
            std::string name = r.text(at + 2);
            // The 3 extra bytes are the length byte, the attribute byte and the terminator: a
            // 31-character name makes an entry of 34. Bit 0 of the attribute byte marks
            // directories.
            EXPECT_EQ(last, name.size() + 3);
            EXPECT_EQ(r.payload[at + 1] & 1, name == "subdir" || name == "." || name == ".." ? 1 : 0);
            names.push_back(name);
            at += last;
        }
        EXPECT_EQ(at, r.payload.size());
        // The last reply that carries entries may be short, so it is left out of the limit check.
        // The 2 added below stands for the length word that Call strips from the payload.
        if (names.size() < files + 3u) {
            // Full replies end with the entry that took them past the limit.
            EXPECT_GT(r.length() + 2, FILE_SVC_FIND_LIMIT);
            EXPECT_LE(r.length() + 2 - static_cast<int>(last), FILE_SVC_FIND_LIMIT);
        }
    }
    EXPECT_GT(requests, 1);
    ASSERT_EQ(names.size(), files + 3u);  // ".", "..", the files and the directory
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(Call(FREQ_FIND_CLOSE).status(), 0u);

    ASSERT_EQ(Call(FREQ_FIND_FIRST, Payload().Str(dir.path()).Str("*_0001.txt")).status(), 0u);
    Reply one = Call(FREQ_FIND_NEXT, Payload().U16(10));
    EXPECT_EQ(one.u16(2), 1u);
    // A missing directory is no error for the first request; it shows up as a count of 0 in the
    // next one.
    ASSERT_EQ(Call(FREQ_FIND_FIRST, Payload().Str(dir / "absent").Str("*")).status(), 0u);
    EXPECT_EQ(Call(FREQ_FIND_NEXT, Payload().U16(10)).u16(2), 0u);
}

TEST_F(FileService, PipesCarryDataAndTheTenthIsRefused) {
    std::string name = dir / "pipe0";
    Reply created = Call(FREQ_PIPE_OPEN, Payload().U16(kRead | kWrite | kCreate).Str(name));
    ASSERT_EQ(created.status(), 0u);
    std::uint32_t server = created.u32(2);
    EXPECT_EQ(server, 1u);
    Reply client = Call(FREQ_PIPE_OPEN, Payload().U16(kRead).Str(name));
    ASSERT_EQ(client.status(), 0u);

    EXPECT_EQ(Call(FREQ_PIPE_WRITE,
                   Payload().U32(server).U32(0xFFFFFFFFu).U16(5).Raw("hello")).status(), 0u);
    Reply got = Call(FREQ_PIPE_READ, Payload().U32(client.u32(2)).U32(0xFFFFFFFFu).U16(100));
    EXPECT_EQ(got.status(), 0u);
    EXPECT_EQ(got.text(2).substr(0, 5), "hello");
    // 2 status bytes and the 5 bytes available; the read does not wait for the 100 it asked for.
    EXPECT_EQ(got.length(), 7);
    Reply empty = Call(FREQ_PIPE_READ, Payload().U32(client.u32(2)).U32(0xFFFFFFFFu).U16(100));
    EXPECT_EQ(empty.status(), 0u);
    EXPECT_EQ(empty.length(), 2);  // an empty pipe answers at once

    // With the pipe created above, this makes FILE_SVC_PIPES - 1 successful creations, and the
    // next one must fail without leaving a node in the directory.
    for (int i = 2; i < FILE_SVC_PIPES; ++i) {
        Reply r = Call(FREQ_PIPE_OPEN,
                       Payload().U16(kRead | kWrite | kCreate).Str(dir / ("p" + std::to_string(i))));
        ASSERT_EQ(r.status(), 0u) << i;
    }
    Reply tenth = Call(FREQ_PIPE_OPEN, Payload().U16(kRead | kWrite | kCreate).Str(dir / "p10"));
    EXPECT_EQ(tenth.status(), FILE_ERR_TOO_MANY);
    EXPECT_FALSE(Exists(dir / "p10"));

    EXPECT_EQ(Call(FREQ_PIPE_CLOSE, Payload().U16(0).U32(server)).status(), 0u);
    EXPECT_FALSE(Exists(name));  // the creator's close removes the pipe
    EXPECT_EQ(Call(FREQ_PIPE_CLOSE, Payload().U16(0).U32(server)).status(), 8u);
    EXPECT_EQ(Call(FREQ_PIPE_OPEN, Payload().U16(kRead).Str(dir / "nopipe")).status(), 32u);
}

}  // namespace
