// The printer stream's writer and the driver-side helpers of its replies and printer lists.
#include "commands/print/prt_stream.h"

#include <algorithm>
#include <cstring>

#include "core/driver.h"
#include "win/msgline.h"

// Builds both sides of the printer stream: the replies and printer lists a driver answers, and the
// requests a job sends. PrinterStream gathers codes in one buffer whose first two bytes are left
// for the length, which Send fills in before it passes the request on and reads the reply. A page
// starts with BeginPage, which leaves a text sub-stream open for the cells, and ends with EndPage;
// between them, a buffer that gets too full is sent and the page goes on in a continuation
// request. The first driver error is kept for the whole job.
std::string PrinterEntry::Name() const {
    const char* p = reinterpret_cast<const char*>(bytes + PRT_E_NAME);
    return std::string(p, strnlen(p, 8));
}
std::string PrinterEntry::Description() const {
    const char* p = reinterpret_cast<const char*>(bytes + PRT_E_DESCRIPTION);
    return std::string(p, strnlen(p, PRT_ENTRY_SIZE - PRT_E_DESCRIPTION));
}

PrinterEntry PRT_MakeEntry(std::uint8_t mode, std::uint8_t flags, int columns, int lines,
                           const std::uint8_t (&cells)[12], const char* name, const char* description) {
    PrinterEntry e;
    e.bytes[PRT_E_MODE] = mode;
    e.bytes[PRT_E_FLAGS] = flags;
    e.bytes[PRT_E_COLUMNS] = static_cast<std::uint8_t>(columns);
    e.bytes[PRT_E_LINES] = static_cast<std::uint8_t>(lines);
    std::memcpy(e.bytes + PRT_E_CELL_WIDTH, cells, sizeof cells);
    // The entry starts zeroed and the copy stops one byte short of the field, so the text stays
    // terminated; the description is limited likewise.
    std::strncpy(reinterpret_cast<char*>(e.bytes + PRT_E_NAME), name, 15);
    std::strncpy(reinterpret_cast<char*>(e.bytes + PRT_E_DESCRIPTION), description, 31);
    return e;
}

// The reply must have room for 2 + 64 + 64 * count + 1 bytes. Two entries give a length word of
// 193, which does not count itself.
void PRT_PutQueryReply(std::uint8_t* reply, const char* longName, std::uint8_t b1, std::uint8_t b2,
                       const PrinterEntry* entries, int count) {
    std::uint8_t* p = reply + 2;
    std::memset(p, 0, PRT_HEADER_SIZE);
    p[0] = PRT_PRINTER_CLASS;
    p[1] = b1;
    p[2] = b2;
    std::strncpy(reinterpret_cast<char*>(p + 3), longName, PRT_HEADER_SIZE - 4);
    p += PRT_HEADER_SIZE;
    for (int i = 0; i < count; ++i, p += PRT_ENTRY_SIZE) std::memcpy(p, entries[i].bytes, PRT_ENTRY_SIZE);
    *p++ = 0;
    HOST_PutU16(reply, static_cast<std::uint32_t>(p - reply - 2));
}

void PRT_ReplyDone(std::uint8_t* reply) { HOST_PutU16(reply, 0); }
void PRT_ReplyFailed(std::uint8_t* reply) {
    HOST_PutU16(reply, 2);
    HOST_PutU16(reply + 2, PRT_OUTPUT_FAILED);
}
void PRT_ReplyRefused(std::uint8_t* reply, const char* text) {
    constexpr int kLength = 32;
    HOST_PutU16(reply, kLength);
    std::memset(reply + 2, 0, kLength);
    std::strncpy(reinterpret_cast<char*>(reply + 4), text, kLength - 3);
}
void PRT_ReplyZeroByte(std::uint8_t* reply) {
    HOST_PutU16(reply, 1);
    reply[2] = 0;
}

// ---- Writer --------------------------------------------------------------------------------

void PrinterStream::Send() {
    HOST_PutU16(buffer_.data(), static_cast<std::uint32_t>(buffer_.size() - 2));
    HOST_SendDriverRequest(buffer_.data());
    std::uint8_t reply[PRT_REPLY_BUFFER] = {};
    HOST_PutU16(reply, PRT_REPLY_BUFFER - 2);
    const int n = HOST_ReadDriverReply(reply);
    // The message appears for the job's first error alone; later ones neither show nor replace the
    // code.
    if (n > 0 && !error_) {
        WIN_ShowMessageKey("#prt_error");
        error_ = n >= 2 ? HOST_GetU16(reply + 2) : reply[2];
        // Error 0 means none, so a one-byte reply holding zero is recorded as PRT_OUTPUT_FAILED.
        if (!error_) error_ = PRT_OUTPUT_FAILED;
    }
    buffer_.clear();
    ForgetRun();
}

void PrinterStream::SendCode(std::uint8_t code) {
    // The buffer is replaced, so a page still being gathered would be lost; send single codes
    // outside BeginPage and EndPage.
    buffer_ = {0, 0, slot_, code, PRT_REQUEST_END};
    Send();
}
void PrinterStream::SendCode(std::uint8_t code, std::uint8_t argument) {
    buffer_ = {0, 0, slot_, code, argument, PRT_REQUEST_END};
    Send();
}

void PrinterStream::BeginPage() {
    buffer_ = {0, 0, slot_, PRT_PAGE_START, PRT_TEXT};
    ForgetRun();
}

void PrinterStream::Attribute(std::uint8_t attribute) {
    // Equal cells on both sides of an attribute change must not join into one run.
    ForgetRun();
    attribute_ = attribute;
    Put(PRT_SUB_ATTRIBUTE);
    Put(attribute);
}

// Writes each cell at once and rewrites the tail as the run grows: 'A' gives A, then A A, then 3 3
// A, then 3 4 A. The 256th equal cell starts a new run, as the count is one byte.
void PrinterStream::Cell(std::uint8_t value) {
    constexpr int kLongestRun = 255;
    if (runStart_ != kNoRun && value == runValue_ && runCount_ < kLongestRun) {
        ++runCount_;
        if (runCount_ == 2) {
            if (value <= PRT_SUB_END) Put(PRT_SUB_VALUE);
            Put(value);
        } else if (runCount_ == 3) {
            // The run's first two cells become one run code; its value needs no escape there.
            buffer_.resize(runStart_);
            Put(PRT_SUB_REPEAT);
            Put(3);
            Put(value);
        } else {
            buffer_[runStart_ + 1] = static_cast<std::uint8_t>(runCount_);
        }
        return;
    }
    runStart_ = buffer_.size();
    runValue_ = value;
    runCount_ = 1;
    if (value <= PRT_SUB_END) Put(PRT_SUB_VALUE);
    Put(value);
}

// A line of large cells may outgrow a request: the page goes on in the next one, behind the
// attribute again.
void PrinterStream::SplitFor(std::size_t n) {
    if (buffer_.size() - 2 + n + PRT_LINE_HEADROOM < PRT_TRANSFER_CAPACITY) return;
    // Without this code the decoder would take the next byte for a cell value rather than the
    // request's end.
    Put(PRT_SUB_END);
    Put(PRT_REQUEST_MORE);
    Send();
    // The decoder starts each sub-stream with attribute 0, so a graphic attribute has to be sent
    // again before the cells.
    buffer_ = {0, 0, slot_, PRT_TEXT_MORE, PRT_SUB_ATTRIBUTE, attribute_};
}

// The count must be 1 to 255: 256 would be sent as 0, which the decoder takes as one cell.
// GraphicCell must follow directly.
void PrinterStream::GraphicRepeat(int count, std::size_t cellSize) {
    ForgetRun();
    SplitFor(2 + cellSize);   // never between the count and its cell
    Put(PRT_SUB_REPEAT);
    Put(static_cast<std::uint8_t>(count));
    repeatPending_ = true;
}

void PrinterStream::GraphicCell(const std::uint8_t* bytes, std::size_t n) {
    ForgetRun();
    const bool repeated = repeatPending_;
    repeatPending_ = false;
    // The extra byte is for a possible escape. After a count no split may happen, and
    // GraphicRepeat has already made the room.
    if (!repeated) SplitFor(n + 1);
    // A character alone in the cell is a value like any other: 0-4 need their escape.
    if (n == 1 && bytes[0] <= PRT_SUB_END && !repeated) Put(PRT_SUB_VALUE);
    buffer_.insert(buffer_.end(), bytes, bytes + n);
}

void PrinterStream::LineEnd() {
    ForgetRun();
    Put(PRT_SUB_LINE_END);
    if (buffer_.size() - 2 + PRT_LINE_HEADROOM >= PRT_TRANSFER_CAPACITY) {
        Put(PRT_SUB_END);
        Put(PRT_REQUEST_MORE);
        Send();
        buffer_ = {0, 0, slot_, PRT_TEXT_MORE};
    }
}

// Call this right before LineEnd if trailing blanks are to be dropped: LineEndsAt in the decoder
// looks for exactly these eight bytes followed by the line end.
void PrinterStream::CursorMark(int column, int row, int x, int y, int shape) {
    ForgetRun();
    for (int b : {int(PRT_SUB_END), int(PRT_CURSOR), column, row, x, y, shape, int(PRT_TEXT)})
        Put(static_cast<std::uint8_t>(b));
}

void PrinterStream::EndPage() {
    Put(PRT_SUB_END);
    Put(PRT_PAGE_END);
    Put(PRT_REQUEST_END);
    Send();
}
