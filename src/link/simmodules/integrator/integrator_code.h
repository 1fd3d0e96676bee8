// The two compressed forms of the bus integrator's trace records, coded by the integrator (here:
// its model) and decoded by the driver.
//
// Stamp stream, per record: a control byte c whose low 4 bits replace bits 0-3 of the running
// 24-bit stamp and whose bits 4-5 say how many bytes follow (0 none; 1: bits 4-11; 2: bits 4-19;
// 3: three bytes whose low 20 bits give bits 4-23); bits 6-7 are the record's kind.
// Data stream, per record: a flags byte f; for each of f's bits 0-3 a byte follows that masks
// which of data bytes 0-7, 8-15, 16-23, 24-31 are new; bits 4 and 5 announce a new low and high
// status byte, bit 6 a byte ORed into the record's flags; then the new data bytes in order. What
// is not new repeats the record before. Each read starts both streams from zero.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the coding of count records read at records, records + stride, ...
void INTEG_EncodeStamps(const std::uint8_t* records, std::size_t stride, std::size_t count,
                        std::vector<std::uint8_t>* out);
void INTEG_EncodeData(const std::uint8_t* records, std::size_t stride, std::size_t count,
                      std::vector<std::uint8_t>* out);
// Decode count records into records, records + stride, ...: the stamp stream writes bytes 0-3 of
// each record, the data stream bytes 4-37 and ORs its flag bits into byte 0 (so the stamps come
// first). The bytes of the input used, or -1 when the input ends early.
long INTEG_DecodeStamps(const std::uint8_t* in, std::size_t length, std::uint8_t* records, std::size_t stride,
                        std::size_t count);
long INTEG_DecodeData(const std::uint8_t* in, std::size_t length, std::uint8_t* records, std::size_t stride,
                      std::size_t count);
