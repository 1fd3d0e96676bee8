// The print job's own output formats: plain ASCII ("ASCII", "ASCIIP"), "ASCIIE" with the screen's
// graphic codes folded to ASCII, WordStar ("WS", "WSX") and PostScript (the printers of the prolog
// file). A job formats its pages into one output buffer that goes to the job's destination.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/print/prt_stream.h"
#include "core/screencell.h"

// Format codes of the own formats' entries (entry byte 0).
enum : std::uint8_t {
    PRT_FMT_ASCII = 'A',
    PRT_FMT_ASCIIP = 'B',
    PRT_FMT_ASCIIE = 'C',
    PRT_FMT_WS = 0x21,
    PRT_FMT_WSX = 0x22,
    PRT_FMT_POSTSCRIPT = 0x80,   // or-ed with the prolog entry's mode 1-31
};
inline constexpr std::uint8_t PRT_FMT_PLAIN_BIT = 0x40;
inline constexpr std::uint8_t PRT_FMT_WORDSTAR_BIT = 0x20;

inline constexpr std::size_t PRT_OUTPUT_BUFFER = 16384;
inline constexpr int PRT_PROLOG_PIECE = 4096;
inline constexpr const char* PRT_PROLOG_FILE = "zq7pro.ps";
inline constexpr const char* PRT_PROLOG_PRINTERS = "ZQ7-PRINTERS";

// Where the formatted bytes go: 0, or -1 when the destination refused them (the destination has
// shown its error then).
struct FormatDestination {
    int (*write)(void* context, const std::uint8_t* data, std::size_t n) = nullptr;
    void* context = nullptr;
};

// One page of cells as the job hands it over.
struct FormatPage {
    const ScreenCell* cells = nullptr;
    int rowLength = 0;     // cells from one row to the next
    int columns = 0;
    int rows = 0;
    bool packed = false;   // no page width: trailing blanks cut
    bool paging = false;
    int offsetColumns = 0;
    int offsetLines = 0;
    // Hands the run of equal graphic cells from (row, column) to its window's print procedure,
    // which gives the cells back through FormatJob::GraphicCell; the run's last column, or -1
    // when the window has no data there (unset: no window).
    int (*graphicRun)(void* context, int row, int column) = nullptr;
    void* graphicContext = nullptr;
};

class FormatJob {
  public:
    // Begins a job of the format entry: for PostScript the prolog text is the head. False when the
    // head could not be written (the job error).
    bool Begin(const PrinterEntry& entry, const FormatDestination& destination);
    void Page(const FormatPage& page);
    // Trailer and last flush; false when any write of the job failed.
    bool End();
    bool Failed() const { return failed_; }
    // A graphic cell of a PostScript page as dot rows of one byte each (the first dot the highest
    // bit), `width` dots wide, and the count of a run that the next cell takes.
    void GraphicCell(const std::uint8_t* rows, int count, int width, std::uint8_t character);
    void GraphicRepeat(int count) { graphicRepeat_ = count; }

  private:
    void Bytes(const void* data, std::size_t n);
    void Text(const std::string& text) { Bytes(text.data(), text.size()); }
    void Line(const std::string& text);
    void Flush();
    void AsciiPage(const FormatPage& page);
    void EnhancedPage(const FormatPage& page);
    void WordStarPage(const FormatPage& page);
    void PostScriptPage(const FormatPage& page);
    void PostScriptRow(const ScreenCell* row, int r, const FormatPage& page);
    void EmptyLines(int n);

    FormatDestination destination_;
    std::vector<std::uint8_t> buffer_;
    std::uint8_t mode_ = 0;
    std::uint16_t modeWord_ = 0;
    bool failed_ = false;
    // PostScript state.
    int pages_ = 0;
    int style_ = 0;
    bool stringOpen_ = false;
    bool needMove_ = false;
    bool proportional_ = false;
    int graphicRepeat_ = 0;
    int graphicColumn_ = 0;                              // where the next graphic cell stands
    std::vector<std::pair<int, std::uint8_t>> overlay_;  // characters on the row's graphic cells
};

// ---- PostScript printers of the prolog file --------------------------------------------------
// The entries of the "ZQ7-PRINTERS" list in the first 4,096 bytes of a prolog text; false (no
// entry) when the list is missing or a name or description is too long.
bool PRT_ParsePrologPrinters(const std::uint8_t* text, std::size_t n, std::vector<PrinterEntry>* out);
// The prolog file's path: the current directory, then the system directory; empty when neither
// holds it.
std::string PRT_FindPrologFile();
