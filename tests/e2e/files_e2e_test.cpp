// Files the program writes, as a user meets them: a save that fails part way leaves the file it
// would have replaced as it was and no new file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

using namespace e2e;

// Without a system up the save stops at its first memory read, after its file was opened: in
// binary and in a text format, over an existing file and into a new one.
TEST(FilesE2e, AFailedDataSaveKeepsTheOldFileAndCreatesNoNewOne) {
    Dir dir;
    dir.Write("c.zq7", "");
    const std::string good(800, 'g');
    dir.Write("old.bin", good);
    dir.Write("old.s3", good);
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "Data.SAVE.Binary old.bin 0x0--0xFF\nData.SAVE.S3record old.s3 0x0--0xFF\n"
                      "Data.SAVE.Binary new.bin 0x0--0xFF\nData.SAVE.S3record new.s3 0x0--0xFF\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("saved"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("emulator reset"), std::string::npos) << r.out;
    EXPECT_EQ(Read(dir.path / "old.bin"), good);
    EXPECT_EQ(Read(dir.path / "old.s3"), good);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "new.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "new.s3"));
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".zq7-"), std::string::npos) << e.path();   // no temporary left
}

// The same saves with a system up complete and replace the old file.
TEST(FilesE2e, ADataSaveThatCompletesReplacesTheOldFile) {
    Dir dir;
    dir.CopyDemoStart();
    dir.Write("old.bin", std::string(800, 'g'));
    dir.Write("job.cmm", "SYStem.Down\nSYStem.CPU H8S2377\nSYStem.Up\nData.Set 0x100 %Long 0x11223344\n"
                         "Data.SAVE.Binary old.bin 0x100--0x103\nData.SAVE.Binary new.bin 0x100--0x101\nENDDO\n");
    Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO job.cmm\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "old.bin"), std::string("\x11\x22\x33\x44", 4)) << r.out;
    EXPECT_EQ(Read(dir.path / "new.bin"), std::string("\x11\x22", 2)) << r.out;
}

// UNZIP and UNPACK that fail keep an existing destination, whatever its name, and a file that
// happens to have the name of a conversion's temporary.
TEST(FilesE2e, AFailedUnzipOrUnpackKeepsTheFilesThatWereThere) {
    Dir dir;
    dir.Write("c.zq7", "");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + "\n";
    dir.Write("plain.txt", text);
    dir.Write("notgzip.gz", "not a gzip file");
    const std::string good = "good contents\n";
    for (const char* name : {"out.txt", "out.$$$", "keep.$$$", "old.txt"}) dir.Write(name, good);
    Result packed = RunZq7(dir, {"-c", "c.zq7"}, "PACK plain.txt packed.bin\nQUIT\n");
    ASSERT_EQ(packed.code, 0) << packed.out << packed.err;
    const std::string whole = Read(dir.path / "packed.bin");
    ASSERT_GT(whole.size(), 100u);
    dir.Write("damaged.bin", whole.substr(0, whole.size() / 2));   // the header's size is not reached

    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "UNZIP notgzip.gz out.txt\nUNZIP notgzip.gz keep.$$$\nUNPACK damaged.bin old.txt\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::size_t failures = 0;
    for (std::size_t at = r.out.find("unpacking file failed"); at != std::string::npos;
         at = r.out.find("unpacking file failed", at + 1))
        ++failures;
    EXPECT_EQ(failures, 3u) << r.out;
    for (const char* name : {"out.txt", "out.$$$", "keep.$$$", "old.txt"}) EXPECT_EQ(Read(dir.path / name), good) << name;
    EXPECT_EQ(Read(dir.path / "plain.txt"), text);
}

// With the file-size limit at 0 (its signal ignored) every write fails while files can still be
// created: the commands that create their output and write it leave no empty file behind, and a
// file one would have replaced keeps its contents.
TEST(FilesE2e, OutputThatCouldNotBeWrittenIsNotLeftBehind) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nID=full\n\n");
    dir.Write("old.log", "old history\n");
    struct NoRoom {
        rlimit saved{};
        void (*handler)(int) = nullptr;
        NoRoom() {
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit none = saved;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
            handler = signal(SIGXFSZ, SIG_IGN);
        }
        ~NoRoom() {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, handler);
        }
    };
    Result r;
    {
        NoRoom full;
        r = RunZq7(dir, {"-c", "c.zq7"},
                   "PRINT \"typed\"\nHISTory.SAVE new.log\nHISTory.SAVE old.log\nHELP.REFERENCE keys.txt\n"
                   "COPY c.zq7 copy.txt\nFDIAGW blocks.bin 2.\nQUIT\n");
    }
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const char* name : {"new.log", "keys.txt", "copy.txt", "blocks.bin"})
        EXPECT_FALSE(std::filesystem::exists(dir.path / name)) << name << "\n" << r.out;
    EXPECT_EQ(Read(dir.path / "old.log"), "old history\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".zq7-"), std::string::npos) << e.path();
}
