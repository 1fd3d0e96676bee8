// The file layer over the Linux FILE service, with the requests counted by a recording driver.
#include <sys/stat.h>

#include "core/error.h"
#include "core/files/file_object.h"
#include "core/files/files_fixture.h"

namespace {

struct Sent {
    std::uint8_t code;
    std::uint32_t position;  // read and write requests
    std::uint32_t count;
};

struct Recorder {
    std::vector<Sent> sent;
    int queryKind = 4;  // the kind the stand-in query answers
    bool shortOpen = false;  // open replies stop behind the handle
    std::uint32_t openedHandle = 0, closedHandle = 0;
    std::vector<Sent> Of(std::uint8_t code) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.code == code) out.push_back(s);
        return out;
    }
};
Recorder g_recorder;

void RecordingDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord) {
    Sent s {request[2], 0, 0};
    if (s.code == FREQ_READ || s.code == FREQ_WRITE) {
        s.position = HOST_GetU32(request + 7);
        s.count = HOST_GetU16(request + 11);
    }
    g_recorder.sent.push_back(s);
    FILE_DriverEntry(request, reply, slotWord);
    if (s.code == FREQ_OPEN) {
        g_recorder.openedHandle = HOST_GetU32(reply + 4);
        if (g_recorder.shortOpen) HOST_PutU16(reply, 6);
    }
    if (s.code == FREQ_CLOSE) g_recorder.closedHandle = HOST_GetU32(request + 5);
    if (s.code == FREQ_QUERY) reply[2 + 64] = static_cast<std::uint8_t>(g_recorder.queryKind);
}

constexpr std::uint32_t kWriteNew = FILE_FLAG_WRITE | FILE_FLAG_CREATE;

class FileLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        FILE_SvcReset();
        FILE_ResetConventions();
        FILE_ResetLayer();
        g_recorder = Recorder{};
        FILE_SetDriverOverride(RecordingDriver);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(),
                            dir.path().c_str());
    }
    void TearDown() override {
        FILE_ResetLayer();
        FILE_SetDriverOverride(nullptr);
        FILE_ResetConventions();
        FILE_SvcReset();
    }
    // Switches the conventions to the given line-end kind through the query.
    void UseKind(int kind) {
        g_recorder.queryKind = kind;
        FILE_BeginRequest(FREQ_QUERY);
        FileReply q = FILE_SendRequest();
        FILE_SetConventionsFromQuery(q.payload, q.length);
    }
    // Runs f under a recovery point; the key it raised, or "" when it returned.
    template <class F>
    static std::string Raised(F f) {
        return CBF_RunCatching(f) ? "" : CBF_LastRaisedKey();
    }

    TempDir dir;
};

TEST_F(FileLayer, WritingTwentyThousandBytesSendsTwoBlockWrites) {
    std::string data(20000, 0);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    WriteFile(dir / "out.bin", "an older and different content");
    FileObject* f = FILE_Open("out.bin", kWriteNew);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FILE_GetSize(f), 0u);  // emptied even though it existed
    EXPECT_EQ(FILE_Write(f, data.data(), 20000), 20000);
    std::vector<Sent> writes = g_recorder.Of(FREQ_WRITE);
    ASSERT_EQ(writes.size(), 1u);  // the first block, when the cursor left it
    EXPECT_EQ(writes[0].count, 16384u);
    EXPECT_EQ(FILE_Close(f), 0);
    writes = g_recorder.Of(FREQ_WRITE);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].count, 3616u);
    EXPECT_EQ(writes[1].position, 0xFFFFFFFFu);  // continues where the last transfer ended
    EXPECT_TRUE(g_recorder.Of(FREQ_READ).empty());
    EXPECT_EQ(ReadFile(dir / "out.bin"), data);
}

// An open answer without the size and stamp fails the open, and the handle it did carry is closed.
TEST_F(FileLayer, AShortOpenReplyClosesTheHandleItCarried) {
    WriteFile(dir / "in.bin", "some content");
    g_recorder.shortOpen = true;
    EXPECT_EQ(FILE_Open("in.bin", FILE_FLAG_READ), nullptr);
    EXPECT_EQ(FILE_LastError(), FILE_ERR_PHYSICAL);
    ASSERT_EQ(g_recorder.Of(FREQ_CLOSE).size(), 1u);
    EXPECT_EQ(g_recorder.closedHandle, g_recorder.openedHandle);
}

TEST_F(FileLayer, AnEmptyFileHasOneSetAndReadsNothing) {
    WriteFile(dir / "empty", "");
    FileObject* f = FILE_Open("empty", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->file.sets, 1u);
    char line[16];
    EXPECT_EQ(FILE_ReadByte(f), -1);
    EXPECT_EQ(FILE_ReadText(f, line, sizeof line), 0);
    EXPECT_EQ(FILE_Read(f, line, 4), 0);
    EXPECT_EQ(FILE_LastError(), 0u);
    EXPECT_EQ(FILE_Close(f), 0);
}

TEST_F(FileLayer, CacheSetsFollowSizeAndFlags) {
    struct Case {
        std::uint32_t size;
        std::uint32_t flags;
        std::uint32_t sets;
    };
    const Case cases[] = {
        {3 * 16384, 0, 4},
        {65 * 16384, 0, 64},
        {65 * 16384, FILE_FLAG_CACHE_ALL, 128},
        {10, FILE_FLAG_WRITE, 64},
        {10, FILE_FLAG_TEMPORARY, 256},
    };
    for (const Case& c : cases) {
        std::string path = dir / "sized";
        ::truncate(path.c_str(), 0);
        WriteFile(path, "");
        ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
        FileObject* f = FILE_Open("sized", c.flags);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->file.sets, c.sets) << c.size << " " << c.flags;
        f->flags &= ~FILE_FLAG_TEMPORARY;  // keep the fixture file
        FILE_Close(f);
    }
}

TEST_F(FileLayer, SeekClampsToTheFile) {
    WriteFile(dir / "ten", "0123456789");
    FileObject* f = FILE_Open("ten", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FILE_Seek(f, 100), 10);
    EXPECT_EQ(FILE_ReadByte(f), -1);
    EXPECT_EQ(FILE_Seek(f, -5), 0);
    EXPECT_EQ(FILE_ReadByte(f), '0');
    EXPECT_EQ(FILE_Seek(f, 7), 7);
    EXPECT_EQ(FILE_ReadByte(f), '7');
    EXPECT_EQ(FILE_Tell(f), 8);
    FILE_Close(f);
}

TEST_F(FileLayer, TwoWayCacheReplacesTheLeastRecentlyUsedWay) {
    // 130 blocks with 64 sets: blocks 0, 64 and 128 share set 0.
    std::string path = dir / "blocks";
    std::string data(130 * 16384, 0);
    for (int b = 0; b < 130; ++b) data[b * 16384] = static_cast<char>(b);
    WriteFile(path, data);
    FileObject* f = FILE_Open("blocks", 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->file.sets, 64u);
    auto blockReads = [&] { return g_recorder.Of(FREQ_READ).size(); };
    const struct {
        int block;
        std::size_t readsAfter;
    } steps[] = {{0, 1}, {64, 2}, {0, 2}, {128, 3}, {0, 3}, {64, 4}, {128, 5}};
    for (const auto& s : steps) {
        FILE_Seek(f, s.block * 16384);
        EXPECT_EQ(FILE_ReadByte(f), s.block) << s.block;
        EXPECT_EQ(blockReads(), s.readsAfter) << "after block " << s.block;
    }
    FILE_Close(f);
}

TEST_F(FileLayer, ReadingLinesForEveryLineEndKind) {
    WriteFile(dir / "crlf", "ab\r\ncd");
    WriteFile(dir / "mixed", "a\rb\nc");
    struct Case {
        int kind;
        const char* file;
        std::vector<std::pair<int, std::string>> lines;  // result and text
    };
    const Case cases[] = {
        {1, "crlf", {{3, "ab"}, {2, "cd"}, {0, ""}}},
        {2, "crlf", {{3, "ab"}, {2, "cd"}, {0, ""}}},
        {3, "crlf", {{3, "ab"}, {2, "cd"}, {0, ""}}},
        {4, "crlf", {{3, "ab"}, {2, "cd"}, {0, ""}}},
        {1, "mixed", {{4, "a\rb"}, {1, "c"}, {0, ""}}},
        {3, "mixed", {{2, "a"}, {3, "b\nc"}, {0, ""}}},
        {4, "mixed", {{4, "a\rb"}, {1, "c"}, {0, ""}}},
    };
    for (const Case& c : cases) {
        UseKind(c.kind);
        FileObject* f = FILE_Open(c.file, FILE_FLAG_TEXT);
        ASSERT_NE(f, nullptr);
        for (const auto& [result, text] : c.lines) {
            char buffer[32];
            std::memset(buffer, 'X', sizeof buffer);
            int r = FILE_ReadText(f, buffer, sizeof buffer);
            EXPECT_EQ(r, result) << "kind " << c.kind << " " << c.file;
            std::size_t length = r > 0 && buffer[r - 1] == 0 ? std::strlen(buffer) : r;
            EXPECT_EQ(std::string(buffer, length), text) << "kind " << c.kind << " " << c.file;
        }
        FILE_Close(f);
    }
}

TEST_F(FileLayer, LineEndsSplitAcrossBlocksAndFullBuffers) {
    // A CR LF pair whose CR ends the first block.
    std::string data = std::string(16383, 'x') + "\r\nnext\r\n";
    WriteFile(dir / "split", data);
    char* line = new char[20000];
    for (int kind : {4, 3}) {
        UseKind(kind);
        FileObject* f = FILE_Open("split", FILE_FLAG_TEXT);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(FILE_ReadText(f, line, 20000), 16384) << kind;
        EXPECT_EQ(std::strlen(line), 16383u);
        EXPECT_EQ(FILE_ReadText(f, line, 20000), 5) << kind;
        EXPECT_STREQ(line, "next");
        FILE_Close(f);
    }
    // A buffer that fills before the line end: n bytes, no terminator, the rest follows.
    FileObject* f = FILE_Open("split", 0);
    EXPECT_EQ(FILE_ReadText(f, line, 100), 100);
    FILE_Seek(f, 16383);
    EXPECT_EQ(FILE_ReadUntil(f, line, 100, 'e'), 3);
    EXPECT_STREQ(line, "\r\nn");
    EXPECT_EQ(FILE_ReadUntil(f, line, 2, '!'), 2);    // "xt", no terminator
    EXPECT_EQ(FILE_ReadUntil(f, line, 100, '!'), 2);  // to the end: CR LF
    EXPECT_EQ(FILE_ReadUntil(f, line, 100, '!'), 0);
    FILE_Close(f);
    delete[] line;
}

TEST_F(FileLayer, WritingLinesUsesTheHostLineEndOnlyInTextMode) {
    UseKind(1);
    FileObject* text = FILE_Open("t.txt", kWriteNew | FILE_FLAG_TEXT);
    FileObject* binary = FILE_Open("b.txt", kWriteNew);
    ASSERT_TRUE(text && binary);
    EXPECT_EQ(FILE_WriteLine(text, "one"), 5);
    EXPECT_EQ(FILE_WriteLine(binary, "one"), 4);
    EXPECT_EQ(FILE_WriteChar(binary, 'z'), 'z');
    EXPECT_EQ(FILE_GetLineEndChar(text), '\n');
    UseKind(3);
    EXPECT_EQ(FILE_GetLineEndChar(text), '\r');
    EXPECT_EQ(FILE_GetLineEndChar(binary), '\n');
    FILE_Close(text);
    FILE_Close(binary);
    EXPECT_EQ(ReadFile(dir / "t.txt"), "one\r\n");
    EXPECT_EQ(ReadFile(dir / "b.txt"), "one\nz");
}

TEST_F(FileLayer, OverwritingInsideAnExistingFileAndReadingItBack) {
    std::string data(40000, '.');
    WriteFile(dir / "patch", data);
    FileObject* f = FILE_Open("patch", FILE_FLAG_WRITE);
    ASSERT_NE(f, nullptr);
    FILE_Seek(f, 16380);
    EXPECT_EQ(FILE_Write(f, "ABCDEFGH", 8), 8);  // across a block boundary
    FILE_Seek(f, 39998);
    EXPECT_EQ(FILE_Write(f, "xyz!", 4), 4);      // past the end
    EXPECT_EQ(FILE_GetSize(f), 40002u);
    FILE_Seek(f, 16378);
    char back[12] = {};
    EXPECT_EQ(FILE_Read(f, back, 11), 11);
    EXPECT_STREQ(back, "..ABCDEFGH.");
    const std::uint8_t* inPlace = nullptr;
    FILE_Seek(f, 16383);
    EXPECT_EQ(FILE_ReadInPlace(f, &inPlace, 100), 1);  // never past the block's end
    EXPECT_EQ(*inPlace, 'D');
    std::uint8_t* room = nullptr;
    FILE_Seek(f, 0);
    ASSERT_EQ(FILE_WriteInPlace(f, &room, 3), 3);
    std::memcpy(room, "<<<", 3);
    EXPECT_EQ(FILE_Close(f), 0);
    data.replace(16380, 8, "ABCDEFGH");
    data.replace(39998, 2, "xyz!");
    data.replace(0, 3, "<<<");
    EXPECT_EQ(ReadFile(dir / "patch"), data);
}

TEST_F(FileLayer, MovingByLines) {
    WriteFile(dir / "lines", "l0\nl1\nl2\nl3");
    FileObject* f = FILE_Open("lines", 0);
    ASSERT_NE(f, nullptr);
    int moved = -1;
    EXPECT_EQ(FILE_SeekLines(f, 2, nullptr), 0);
    EXPECT_EQ(FILE_Tell(f), 6);
    EXPECT_EQ(FILE_SeekLines(f, -1, nullptr), 0);
    EXPECT_EQ(FILE_Tell(f), 3);
    EXPECT_EQ(FILE_SeekLines(f, -1, nullptr), 0);
    EXPECT_EQ(FILE_Tell(f), 0);
    EXPECT_EQ(FILE_SeekLines(f, -1, nullptr), -1);  // the file begins first
    EXPECT_EQ(FILE_LastError(), FILE_ERR_EOF);
    EXPECT_EQ(FILE_SeekLines(f, 10, nullptr), -1);
    EXPECT_EQ(FILE_Tell(f), 0);                     // unchanged after a failure
    EXPECT_EQ(FILE_SeekLines(f, 10, &moved), 0);
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(FILE_Tell(f), 11);                    // the end
    EXPECT_EQ(FILE_SeekLines(f, -10, &moved), 0);
    EXPECT_EQ(moved, 4);
    EXPECT_EQ(FILE_Tell(f), 0);
    FILE_Close(f);

    UseKind(3);  // CR-ended lines skip the LF behind the CR
    WriteFile(dir / "cr", "a\r\nb\r\nc");
    f = FILE_Open("cr", FILE_FLAG_TEXT);
    EXPECT_EQ(FILE_SeekLines(f, 1, nullptr), 0);
    EXPECT_EQ(FILE_Tell(f), 3);
    EXPECT_EQ(FILE_SeekLines(f, 1, nullptr), 0);
    EXPECT_EQ(FILE_Tell(f), 6);
    EXPECT_EQ(FILE_SeekLines(f, -1, nullptr), 0);
    EXPECT_EQ(FILE_Tell(f), 3);
    FILE_Close(f);
}

TEST_F(FileLayer, ClosingSomethingThatIsNotAnOpenFileRaises) {
    int local = 0;
    EXPECT_EQ(Raised([&] { FILE_Close(reinterpret_cast<FileObject*>(&local)); }),
              "#FILE_ERRPHYSICAL");
    EXPECT_STREQ(FILE_LastErrorName(), "undefined");
    WriteFile(dir / "once", "x");
    FileObject* f = FILE_Open("once", 0);
    ASSERT_EQ(FILE_Close(f), 0);
    EXPECT_EQ(Raised([&] { FILE_Close(f); }), "#FILE_ERRPHYSICAL");  // closed twice
    EXPECT_EQ(Raised([&] { FILE_Close(nullptr); }), "#FILE_ERRPHYSICAL");
}

TEST_F(FileLayer, ErrorsRaiseOnlyUnderTheMask) {
    EXPECT_EQ(FILE_Open("missing.txt", 0), nullptr);
    EXPECT_EQ(FILE_LastError(), FILE_ERR_NOT_FOUND);
    EXPECT_STREQ(FILE_LastErrorText(), "file not found");
    EXPECT_EQ(FILE_LastErrorName(), dir / "missing.txt");
    EXPECT_EQ(Raised([] { FILE_Open("missing.txt", FILE_ERR_NOT_FOUND); }), "#FILE_ERRNFD");
    EXPECT_EQ(Raised([] { FILE_Open("a//b", FILE_RAISE_MASK); }), "##FILE_ERRSYNTAX");
    EXPECT_EQ(Raised([] { FILE_Open(std::string(129, 'n').c_str(), 0); }), "");
    EXPECT_EQ(FILE_LastError(), FILE_ERR_SYNTAX);
    WriteFile(dir / "here", "");
    EXPECT_EQ(Raised([] { FILE_Open("here", kWriteNew | FILE_FLAG_NEW_ONLY | 64); }),
              "#FILE_ERREXIST");
    FILE_SetError(0x8000, 0, "x");
    EXPECT_STREQ(FILE_LastErrorText(), "file general malfunction");
    EXPECT_STREQ(FILE_LastErrorKey(), "#FILE_ERRPHYSICAL");
    FILE_ShowLastError();
    EXPECT_STREQ(FILE_LastFatalText(), "file general malfunction, file x");
}

TEST_F(FileLayer, TemporaryFilesAreGoneAfterClose) {
    char name[FILE_PATH_MAX];
    FileObject* f = FILE_CreateTemporary(name, FILE_FLAG_TEMPORARY);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(name), dir / "zq700001");
    EXPECT_EQ(f->file.sets, 256u);
    EXPECT_EQ(FILE_WriteLine(f, "scratch"), 8);
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(FILE_Close(f), 0);
    EXPECT_FALSE(Exists(name));

    // A name that is taken is skipped, never written through.
    WriteFile(dir / "zq700002", "someone else's");
    f = FILE_CreateTemporary(name, FILE_FLAG_TEMPORARY);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(name), dir / "zq700003");
    FILE_Close(f);
    EXPECT_EQ(ReadFile(dir / "zq700002"), "someone else's");
}

// A temporary file the program keeps open to its end (a cache) goes when the FILE driver shuts
// down; an ordinary file open at that moment stays.
TEST_F(FileLayer, TemporaryFilesStillOpenAtShutdownAreRemoved) {
    char name[FILE_PATH_MAX];
    FileObject* cache = FILE_CreateTemporary(name, FILE_FLAG_TEMPORARY);
    FileObject* kept = FILE_Open("kept.log", kWriteNew);
    ASSERT_TRUE(cache && kept);
    FILE_WriteLine(cache, "cached");
    std::uint8_t request[3] = {1, 0, FREQ_EXIT}, reply[64];
    FILE_DriverEntry(request, reply, nullptr);
    EXPECT_FALSE(Exists(name));
    EXPECT_TRUE(Exists(dir / "kept.log"));
}

TEST_F(FileLayer, CommandScopedFilesCloseAfterTheCommand) {
    FileObject* scoped = FILE_Open("scoped.log", kWriteNew | FILE_FLAG_COMMAND);
    FileObject* kept = FILE_Open("kept.log", kWriteNew);
    ASSERT_TRUE(scoped && kept);
    FILE_WriteLine(scoped, "in command");
    FILE_CloseCommandFiles();
    EXPECT_FALSE(FILE_IsOpen(scoped));
    EXPECT_TRUE(FILE_IsOpen(kept));
    EXPECT_EQ(ReadFile(dir / "scoped.log"), "in command\n");  // written back at the close
    FILE_CloseCommandFiles();  // nothing left to do
    EXPECT_TRUE(FILE_IsOpen(kept));
    FILE_Close(kept);
}

TEST_F(FileLayer, AFailedWriteReportsAtCloseAndKeepsTheOldFile) {
    WriteFile(dir / "old.cfg", "good settings");
    FileObject* f = FILE_Open("old.cfg", kWriteNew);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(FILE_Write(f, "new settings, longer", 20), 20);
    // The block goes out at the close, where the size limit makes its write fail.
    int closed = WithFileSizeLimit(4, [&] { return FILE_Close(f); });
    EXPECT_EQ(closed, -1);
    EXPECT_EQ(FILE_LastError(), FILE_ERR_TOO_LARGE);
    EXPECT_EQ(FILE_LastErrorName(), dir / "old.cfg");
    EXPECT_EQ(ReadFile(dir / "old.cfg"), "good settings");
    EXPECT_FALSE(FILE_IsOpen(f));
}

TEST_F(FileLayer, NamesDirectoriesAndStatus) {
    WriteFile(dir / "a.txt", "12345");
    EXPECT_EQ(FILE_Rename("a.txt", "b.txt", 0), 1);
    EXPECT_EQ(FILE_Delete("a.txt", 0), -1);
    EXPECT_EQ(FILE_LastError(), FILE_ERR_NOT_FOUND);
    EXPECT_EQ(FILE_MakeDirectory("sub", 0), 1);
    FileStatus st;
    EXPECT_EQ(FILE_Stat("sub", 0, &st), 1);
    EXPECT_EQ(FILE_Stat("b.txt", 0, &st), 2);
    EXPECT_EQ(st.size, 5u);
    ASSERT_TRUE(st.hasDate);
    EXPECT_GE(st.year, 2000);
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char expected[40];
    std::snprintf(expected, sizeof expected, "%s %d %02d:%02d:%02d %04d", kMonths[st.month], st.day,
                  st.hour, st.minute, st.second, st.year);
    EXPECT_STREQ(st.dateText, expected);
    EXPECT_EQ(FILE_Stat("nothing", 0, &st), -1);
    EXPECT_EQ(Raised([] { FILE_Stat("nothing", FILE_ERR_NOT_FOUND); }), "#FILE_ERRNFD");
    {
        InDirectory here(dir.path());
        EXPECT_EQ(FILE_ChangeDirectory("sub", 0), 1);
        EXPECT_EQ(std::string(FILE_CurrentDirectory()), dir / "sub");
        EXPECT_EQ(FILE_ChangeDirectory("..", 0), 1);
    }
    EXPECT_EQ(FILE_RemoveDirectory("sub", 0), 1);

    ASSERT_EQ(::symlink("b.txt", (dir / "link").c_str()), 0);
    char name[FILE_PATH_MAX] = "link";
    EXPECT_EQ(FILE_ResolveShortcut(name), 1);
    EXPECT_EQ(std::string(name), dir / "b.txt");
    EXPECT_EQ(FILE_ResolveShortcut(name), 0);  // an existing file stays
    std::strcpy(name, "absent");
    EXPECT_EQ(FILE_ResolveShortcut(name), 0);
    EXPECT_STREQ(name, "absent");
}

TEST_F(FileLayer, FindCollectsEntriesOverSeveralRequests) {
    for (int i = 0; i < 400; ++i) WriteFile(dir / ("file_number_" + std::to_string(i) + ".o"), "");
    ASSERT_EQ(FILE_FindFirst(dir.path().c_str(), "*.o", 0), 1);
    std::vector<std::uint8_t> buffer(64 * 1024);
    int bytes = 0;
    int entries = FILE_FindNext(&bytes, buffer.data(), 1000, static_cast<int>(buffer.size()));
    EXPECT_EQ(entries, 400);
    EXPECT_GT(g_recorder.Of(FREQ_FIND_NEXT).size(), 1u);
    int walked = 0, at = 0;
    while (at < bytes) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&buffer[at + 2])).substr(0, 12), "file_number_");
        at += buffer[at];
        ++walked;
    }
    EXPECT_EQ(walked, 400);
    FILE_FindClose();

    ASSERT_EQ(FILE_FindFirst(dir.path().c_str(), "*.none", 0), 1);
    EXPECT_EQ(FILE_FindNext(&bytes, buffer.data(), 10, static_cast<int>(buffer.size())), -1);
    EXPECT_EQ(FILE_LastError(), FILE_ERR_NOT_FOUND);
    EXPECT_EQ(FILE_LastErrorName(), dir / "*.none");
    FILE_FindClose();
}

TEST_F(FileLayer, PipesThroughTheLayer) {
    const std::uint32_t rwCreate = FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_FLAG_CREATE;
    std::vector<int> handles;
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        int h = FILE_PipeOpen((dir / ("p" + n)).c_str(), rwCreate);
        ASSERT_GT(h, 0) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(FILE_PipeOpen((dir / "p9").c_str(), rwCreate | FILE_RAISE_MASK), -1);  // never raises
    EXPECT_EQ(FILE_LastError(), FILE_ERR_TOO_MANY);
    EXPECT_STREQ(FILE_LastErrorName(), "pipe");

    EXPECT_EQ(FILE_PipeWrite(handles[0], "ping", 4), 4);
    char got[16] = {};
    EXPECT_EQ(FILE_PipeRead(handles[0], got, sizeof got), 4);
    EXPECT_STREQ(got, "ping");
    EXPECT_EQ(FILE_PipeRead(handles[0], got, sizeof got), 0);
    for (int h : handles) EXPECT_EQ(FILE_PipeClose(h, 0), 0);
    EXPECT_EQ(FILE_PipeClose(handles[0], 0), -1);
}

}  // namespace

namespace {

TEST(FileLayerRouting, RequestsGoThroughSlotThreeOfTheDriverTable) {
    TempDir dir;
    WriteFile(dir / "routed.txt", "through the router\n");
    DriverSlot saved = HOST_Slot(HOST_SLOT_FILE);
    HOST_SetSlot(HOST_SLOT_FILE, FILE_DriverEntry);
    FILE_SetDriverOverride(nullptr);
    FILE_ResetConventions();
    FILE_SetDirectories(dir.path().c_str(), "", "", "");
    std::uint32_t before = HOST_RequestCount();
    FileObject* f = FILE_Open("routed.txt", 0);
    ASSERT_NE(f, nullptr);
    char line[64];
    EXPECT_EQ(FILE_ReadText(f, line, sizeof line), 19);
    EXPECT_STREQ(line, "through the router");
    EXPECT_EQ(FILE_Close(f), 0);
    EXPECT_EQ(HOST_RequestCount() - before, 3u);  // open, one block read, close
    HOST_SetSlot(HOST_SLOT_FILE, saved.entry, saved.slotWord);
    FILE_ResetConventions();
}

}  // namespace
