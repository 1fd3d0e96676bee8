// The printer stream: the byte-coded requests a print job sends to a printer driver's slot, and the
// layout of the printer list (`PrinterEntry`) a driver answers to the query.
//
// A request as sent: {u16 length, u8 slot, codes...}; the driver sees {u16 length, codes...}. Text
// follows code 5 (or 15 in a continuation request) as a sub-stream of cell values with the escapes
// 0 (a value 0-4 follows), 1 (attribute), 2 (end of line), 3 (run: count, cell) and 4 (back to the
// top-level codes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Top-level codes (after the slot byte); 0-3 are the common driver codes.
enum : std::uint8_t {
    PRT_CURSOR = 4,        // column, row, x offset, y offset, shape
    PRT_TEXT = 5,          // a text sub-stream follows
    PRT_PAGE_START = 6,
    PRT_PAGE_END = 7,
    PRT_JOB_START = 8,
    PRT_JOB_END = 9,
    PRT_SELECT_MODE = 10,  // mode number
    PRT_ANSWER_ZERO = 11,
    PRT_REQUEST_END = 13,
    PRT_REQUEST_MORE = 14, // the page goes on in the next request
    PRT_TEXT_MORE = 15,    // first code of a continuation request
    PRT_RAW_OUTPUT = 16,   // the rest of the request is output as it stands
};
// Sub-codes of the text sub-stream.
enum : std::uint8_t {
    PRT_SUB_VALUE = 0,
    PRT_SUB_ATTRIBUTE = 1,
    PRT_SUB_LINE_END = 2,
    PRT_SUB_REPEAT = 3,
    PRT_SUB_END = 4,
};

// The query answer: a 64-byte driver header, 64-byte entries, a zero byte.
inline constexpr int PRT_HEADER_SIZE = 64;
inline constexpr int PRT_ENTRY_SIZE = 64;
inline constexpr std::uint8_t PRT_PRINTER_CLASS = '0';
inline constexpr int PRT_QUERY_REPLY_MAX = 4096;
// Entry fields.
enum : int {
    PRT_E_MODE = 0, PRT_E_FLAGS = 1, PRT_E_COLUMNS = 2, PRT_E_LINES = 3, PRT_E_CELL_WIDTH = 4,
    PRT_E_CELL_HEIGHT = 5, PRT_E_COLOUR_DOTS = 6, PRT_E_RASTER = 7, PRT_E_RASTER_WIDTH = 8,
    PRT_E_RASTER_HEIGHT = 9, PRT_E_DRIVER = 10, PRT_E_NAME = 16, PRT_E_DESCRIPTION = 32,
};
inline constexpr std::uint8_t PRT_FLAG_DIALOG = 0x80;        // the print dialog comes first
inline constexpr std::uint8_t PRT_FLAG_PROPORTIONAL = 0x02;

struct PrinterEntry {
    std::uint8_t bytes[PRT_ENTRY_SIZE] = {};
    std::uint16_t ModeWord() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
    std::string Name() const;          // at most 8 characters
    std::string Description() const;
};
// An entry from its fields (bytes 4-15 given as they stand).
PrinterEntry PRT_MakeEntry(std::uint8_t mode, std::uint8_t flags, int columns, int lines,
                           const std::uint8_t (&cells)[12], const char* name, const char* description);
// A driver's query answer into reply: {u16 length, header, entries, 0}.
void PRT_PutQueryReply(std::uint8_t* reply, const char* longName, std::uint8_t b1, std::uint8_t b2,
                       const PrinterEntry* entries, int count);

// Driver replies: done (empty), the output failed (0xFF 0xFF), a refused configuration line.
inline constexpr std::uint16_t PRT_OUTPUT_FAILED = 0xFFFF;
void PRT_ReplyDone(std::uint8_t* reply);
void PRT_ReplyFailed(std::uint8_t* reply);
void PRT_ReplyRefused(std::uint8_t* reply, const char* text);   // 32 bytes: 0, text, zeros
void PRT_ReplyZeroByte(std::uint8_t* reply);

// ---- Writer ------------------------------------------------------------------------------------
// The request buffer of a job: pages span as many requests as they need; a request is sent when a
// line leaves less than the headroom below the transfer capacity.
inline constexpr std::size_t PRT_REQUEST_BUFFER = 16656;
inline constexpr std::size_t PRT_TRANSFER_CAPACITY = 16384;
inline constexpr std::size_t PRT_LINE_HEADROOM = 1200;
inline constexpr int PRT_REPLY_BUFFER = 8;

class PrinterStream {
  public:
    explicit PrinterStream(int slot) : slot_(static_cast<std::uint8_t>(slot)) {}
    // A request of one code (and its argument byte) ended by 13.
    void SendCode(std::uint8_t code);
    void SendCode(std::uint8_t code, std::uint8_t argument);
    // Pages: start, cells in lines with attribute changes, an optional cursor mark, end.
    void BeginPage();
    void Attribute(std::uint8_t attribute);
    void Cell(std::uint8_t value);
    // A graphic cell's printer form as it stands, and the count of a run of equal graphic cells,
    // which the next cell takes.
    void GraphicCell(const std::uint8_t* bytes, std::size_t n);
    void GraphicRepeat(int count, std::size_t cellSize);
    void LineEnd();
    void CursorMark(int column, int row, int x, int y, int shape);
    void EndPage();
    // The first driver error of the job (0: none).
    std::uint16_t Error() const { return error_; }
    void SetError(std::uint16_t code) { if (!error_) error_ = code; }

  private:
    void Put(std::uint8_t b) { buffer_.push_back(b); }
    void ForgetRun() { runStart_ = kNoRun; }
    void Send();
    void SplitFor(std::size_t n);
    static constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
    std::uint8_t slot_;
    std::vector<std::uint8_t> buffer_;   // {u16 length, slot, codes}
    std::size_t runStart_ = kNoRun;      // first byte of the pending run's cell
    std::uint8_t runValue_ = 0;
    std::uint8_t attribute_ = 0;         // the page's current attribute, repeated after a split
    bool repeatPending_ = false;         // a graphic run's count waits for its cell
    int runCount_ = 0;
    std::uint16_t error_ = 0;
};
