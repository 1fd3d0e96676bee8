// Packed files: the system's own LZW coder (9- and 10-bit codes, 1,024-entry dictionary) and the
// PackedFile format {"ZQ7\0", u32 unpacked size, code stream} read and written through FileObjects.
//
// Code stream: codes packed least significant bit first. 0-255 a byte, 256 "codes grow one bit
// wider", 257 "reset the dictionary", 258-1023 dictionary strings. There is no end code: a reader
// stops by the unpacked size.
#pragma once
#include <cstddef>
#include <cstdint>

struct FileObject;

inline constexpr std::uint8_t COM_PACKED_MAGIC[4] = {'Z', 'Q', '7', 0};
inline constexpr int COM_PACKED_HEADER = 8;
inline constexpr int COM_LZW_PIECE = 4096;       // bytes per read/code step of the file paths
inline constexpr int COM_LZW_MAX_STRING = 29;    // longest string one code may write

// Output room COM_LzwCompress needs for n input bytes: every byte may close one code and add one
// control code (at most 20 bits).
constexpr std::size_t COM_LzwCompressBound(std::size_t n) { return (n * 20 + 7) / 8 + 2; }

// ---- Coder: one stream at a time, from COM_LzwBegin to COM_LzwEnd --------------------------------
// Allocates the coder tables and starts a stream whose current string is `first`; 0 when memory is
// missing, else 1.
int COM_LzwBegin(std::uint8_t first);
// Codes n more bytes into output (at least COM_LzwCompressBound(n) bytes); returns the complete
// bytes written. An incomplete last byte is carried into the next call's output.
int COM_LzwCompress(const std::uint8_t* input, std::uint8_t* output, int n);
// Writes the current code and the pending bits (at most 3 bytes), frees the tables and returns the
// bytes written.
int COM_LzwEnd(std::uint8_t* output);
bool COM_LzwActive();

// ---- Decoder: independent states ------------------------------------------------------------
struct LzwExpander;
LzwExpander* COM_LzwCreateExpander();  // null when memory is missing
void COM_LzwFreeExpander(LzwExpander* state);
// Decodes until the output holds more than `limit` bytes or the input is used up. A new input
// buffer is taken only when the previous one is used up (pass null/0 to go on with the rest).
// Returns the bytes written, or -1 on a code stream error. Nothing is ever written at or past
// output + capacity: a string that would not fit is a stream error. A capacity of
// limit + COM_LZW_MAX_STRING always suffices for a sound stream.
int COM_LzwExpand(LzwExpander* state, const std::uint8_t* input, int inputLength,
                  std::uint8_t* output, int limit, int capacity);
// Input of the last buffer not consumed yet.
int COM_LzwPendingInput(const LzwExpander* state);

// ---- PackedFile ----------------------------------------------------------------------------
// Unpacks a PackedFile into output: 1 on success, -1 on failure ("#com_unpackf" for a bad magic,
// missing memory, a code stream error or a size mismatch; "interrupted" after a user break; the
// file error's key otherwise).
int COM_UnpackFile(FileObject* packed, FileObject* output);
// Writes source (from its current position to its end) as a PackedFile, with the busy progress
// "Packing..." and a break poll after each piece: 1, or -1 on a file error
// (its key shown), missing memory or a break ("interrupted" shown).
int COM_PackFile(FileObject* source, FileObject* output);

// Progress of a long operation in two-hundredths of the whole (the busy display's unit).
inline int COM_ProgressOf(std::uint64_t done, std::uint64_t whole) {
    std::uint64_t step = whole / 200;
    return static_cast<int>(done / (step ? step : 1));
}

// Number of set bits.
int COM_CountBits(std::uint32_t value);

// Progress sign of a long operation: in GUI mode the form window is redrawn with its controls in
// one update; in character mode the next of '|', '/', '-', '\\' is drawn at (column, line) with
// attribute 0.
struct SpinnerHooks {
    void (*redrawForm)(void* form) = nullptr;
    void (*drawCell)(int column, int line, char c, int attribute) = nullptr;
};
void HOST_SetSpinnerHooks(const SpinnerHooks& hooks);
void HOST_ShowSpinnerForm(void* form, int column, int line);
void HOST_ResetSpinner();  // tests: first sign again, no hooks

// Tests: drop a coder stream left open.
void COM_LzwReset();
