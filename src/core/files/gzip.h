// gzip wrappers: the inflate decoder (zlib) fed from a FileObject or a memory block and handing its
// output to a FileObject, a memory buffer or a caller's procedure. The decoder checks the header
// (magic 0x1F 0x8B, method 8; extra field, name, comment and header CRC skipped) and compares the
// CRC-32 and length of the output with the trailer. Members written one after another are decoded
// one after another; bytes behind the last member that do not start another are ignored.
// Failures are reported by the result only; the callers show their messages.
#pragma once
#include <cstddef>
#include <cstdint>

struct FileObject;

inline constexpr int COM_GUNZIP_READ = 32768;          // bytes read from a file per refill
inline constexpr int COM_GUNZIP_INPUT_BUFFER = 32832;

// 0 on success, -1 on failure (bad data, user break, failed read or write).
int COM_GunzipFile(FileObject* gzip, FileObject* output);
// The output size, or 0 on failure. Output that would not fit the capacity is a failure: nothing
// is written at or past output + capacity.
std::size_t COM_GunzipToMemory(const std::uint8_t* data, std::size_t length, std::uint8_t* output,
                               std::size_t capacity);
// The procedure receives each decoded piece and returns 0 to stop (which fails the decoding).
using GunzipSink = int (*)(void* context, const std::uint8_t* data, std::size_t n);
// 1 on success, 0 on failure.
int COM_GunzipToSink(const std::uint8_t* data, std::size_t length, GunzipSink sink, void* context);

// True when the file's first two bytes are the gzip magic (the position is restored).
bool COM_IsGzipFile(FileObject* file);
// Unpacks the gzip file at the full path in place: the output goes to a temporary file next to it,
// which replaces the original only when the whole decoding succeeded. 0, or -1 on failure (the
// original is left untouched).
int COM_GunzipInPlace(const char* path);
