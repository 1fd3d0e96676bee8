// The print job's settings as its commands and window prints change them (within the print unit).
#pragma once
#include <cstddef>
#include <string>

#include "commands/print/prt_job.h"

namespace prt_detail {
void Select(PrinterKind kind, int index);           // the entry becomes the kind's selection
void SetDestination(PrinterDestination d);          // and the page of its selection applies
void SetSize(int columns, int lines);               // -1 keeps a value; 0 packed, no paging
void SizeText(char* out, std::size_t n);
void SetOffset(int columns, int lines);             // -1 keeps a value; shows them
void SetFileName(const std::string& name);
bool FileOpen();
bool OpenFile(const char* name);                    // PRinTer.OPEN; false with the file error
}  // namespace prt_detail
