// Writes task configurations for the tests: programs of the task machine instruction by
// instruction, and configuration files of records around them.
#pragma once
// GCC 12 at -O3 takes the byte vectors these writers grow for overruns (false -Warray-bounds and
// -Wstringop-overflow and -Wstringop-overread in the tests that include them).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "osaware/config.h"
#include "osaware/machine.h"

namespace taskenc {

struct Program {
    std::vector<std::uint8_t> bytes;

    std::size_t Here() const { return bytes.size(); }
    Program& Raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    Program& U16(std::uint32_t v) { return Raw({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }
    Program& S32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return Raw({static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
                    static_cast<std::uint8_t>(u >> 24)});
    }
    Program& Text(const std::string& t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return *this;
    }
    // A text field of n bytes (zero padded).
    Program& Field(const std::string& t, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) bytes.push_back(k < t.size() ? static_cast<std::uint8_t>(t[k]) : 0);
        return *this;
    }

    Program& End() { return Raw({CMD_END}); }
    Program& Return() { return Raw({CMD_RETURN}); }
    Program& LoadI(std::int32_t v) { return Raw({CMD_LOADI, 0}).U16(0).S32(v); }
    Program& LoadArg(std::uint8_t n) { return Raw({CMD_LOADARG, 0, 0, 0, n, 0, 0, 0}); }
    Program& Branch(std::uint8_t cond, std::int16_t displacement, std::int32_t imm = 0) {
        return Raw({CMD_BRANCHES, cond}).U16(static_cast<std::uint16_t>(displacement)).S32(imm);
    }
    Program& Gosub(std::int16_t displacement, std::int16_t frameOffset = 0) {
        return Raw({CMD_GOSUB, 0}).U16(static_cast<std::uint16_t>(displacement)).U16(static_cast<std::uint16_t>(frameOffset));
    }
    Program& Load(std::uint8_t kind, std::uint16_t offset) { return Raw({CMD_LOAD, kind}).U16(offset).S32(0); }
    Program& Save(std::uint8_t kind, std::uint16_t offset) { return Raw({CMD_SAVE, kind}).U16(offset); }
    Program& Alu(std::uint8_t sub, std::uint16_t offset, std::int32_t imm = 0) {
        return Raw({CMD_ALU, sub}).U16(offset).S32(imm);
    }
    // Frame offsets in bytes 4-5 of an ALU step (8, 15).
    Program& Alu2(std::uint8_t sub, std::uint16_t first, std::uint16_t second, std::uint16_t third = 0) {
        return Raw({CMD_ALU, sub}).U16(first).U16(second).U16(third);
    }
    Program& ReadMem(std::uint8_t n, std::uint16_t offset) { return Raw({CMD_READMEM, n}).U16(offset).S32(0); }
    Program& Print(std::uint8_t sub, std::uint8_t b2 = 0) { return Raw({CMD_PRINT, sub, b2}); }
    Program& PrintFrameText(std::uint16_t offset, std::uint8_t width) {   // sub-code 12
        return Raw({CMD_PRINT, 12}).U16(offset).Raw({width});
    }
    Program& Tab(std::uint8_t column) { return Raw({CMD_TAB, column}); }
    Program& NewLine() { return Raw({CMD_NEWLINE}); }
    Program& PrintText(const std::string& t) { return Raw({CMD_TEXT}).Text(t); }
    Program& Error(const std::string& t) { return Raw({CMD_ERROR, 0}).Text(t); }
    Program& Item() { return Raw({CMD_ITEM, 0, 0, 0}).S32(0); }
    Program& ListItem(const std::string& command) { return Raw({CMD_LISTITEM, 0, 0, 0}).Text(command); }
    // An item whose second text names its local menu.
    Program& ListItem(const std::string& command, const std::string& menu) {
        return Raw({CMD_LISTITEM, 1, 0, 0}).Text(command).Text(menu);
    }
    Program& TaskName(std::uint16_t offset, std::uint8_t n) { return Raw({CMD_TASKNAME, 0}).U16(offset).Raw({n, 0}); }
    Program& Symbol(std::uint8_t sub, const std::string& name) { return Raw({CMD_SYMBOL, sub}).Text(name); }
    Program& ArgNumber(const std::string& prompt = "value") { return Raw({CMD_ARG, 0}).Field(prompt, 10); }
    Program& ArgTask() { return Raw({CMD_ARG, 1}).Field("task", 10); }
    // A keyword argument with its table of {name, value}.
    Program& ArgKeyword(const std::vector<std::pair<std::string, std::int32_t>>& table) {
        Raw({CMD_ARG, 2}).Field("keyword", 10);
        for (const auto& [name, value] : table) Field(name, 10).S32(value);
        return Field("", 14);
    }
    Program& EndArgs() { return Raw({CMD_ENDARGS}); }
    // Patches the displacement of the branch or GOSUB at `at` to reach `target`.
    void Patch(std::size_t at, std::size_t target) {
        const auto d = static_cast<std::uint16_t>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(at));
        bytes[at + 2] = static_cast<std::uint8_t>(d);
        bytes[at + 3] = static_cast<std::uint8_t>(d >> 8);
    }
};

// A window or message descriptor: kind, body lines, width, the header lines, then the window
// program (kind 4) or the message program (kind 5) behind it.
inline Program Descriptor(std::uint8_t kind, const std::vector<std::string>& headers, const Program& body,
                          std::uint8_t lines = 0, std::uint8_t width = 0) {
    Program d;
    d.Raw({kind, 0, lines, width, static_cast<std::uint8_t>(headers.size()), 0, 0, 0});
    for (const std::string& h : headers) d.Text(h);
    const std::size_t program = d.Here();
    d.bytes[6] = static_cast<std::uint8_t>(program);
    d.bytes[7] = static_cast<std::uint8_t>(program >> 8);
    d.bytes.insert(d.bytes.end(), body.bytes.begin(), body.bytes.end());
    return d;
}

struct File {
    std::uint8_t maxCommands = 8;
    std::vector<std::uint8_t> records;

    File& Record(std::uint8_t type, std::initializer_list<std::uint8_t> typeBytes, const std::vector<std::uint8_t>& data) {
        const std::size_t length = TASK_RECORD_HEADER + data.size();
        std::uint8_t header[TASK_RECORD_HEADER] = {type, 0, static_cast<std::uint8_t>(length),
                                                   static_cast<std::uint8_t>(length >> 8)};
        std::size_t k = 4;
        for (std::uint8_t b : typeBytes) header[k++] = b;
        std::vector<std::uint8_t> record(header, header + TASK_RECORD_HEADER);
        record.resize(length);
        std::copy(data.begin(), data.end(), record.begin() + TASK_RECORD_HEADER);
        records.resize(records.size() + length);
        std::copy(record.begin(), record.end(), records.end() - static_cast<std::ptrdiff_t>(length));
        return *this;
    }
    File& Slot(std::uint8_t type, const Program& p) { return Record(type, {}, p.bytes); }
    File& Command(const std::string& keyword, const Program& p, const std::string& alias = "",
                  const std::string& label = "") {
        Program data;
        data.Field(keyword, 10).Field(alias, 10).Field(label, 10);
        data.bytes.insert(data.bytes.end(), p.bytes.begin(), p.bytes.end());
        return Record(TASK_REC_COMMAND, {}, data.bytes);
    }
    File& Function(const std::string& name, std::uint8_t result, std::uint8_t arg1, std::uint8_t arg2, const Program& p,
                   std::uint8_t textFlags = 0) {
        Program data;
        data.Field(name, 20);
        data.bytes.insert(data.bytes.end(), p.bytes.begin(), p.bytes.end());
        return Record(TASK_REC_FUNCTION, {result, textFlags, arg1, arg2}, data.bytes);
    }
    std::vector<std::uint8_t> Bytes(bool withEnd = true) const {
        std::vector<std::uint8_t> out(TASK_CONFIG_HEADER, 0);
        std::copy_n(TASK_CONFIG_SIGNATURE, sizeof TASK_CONFIG_SIGNATURE, out.begin());
        out[TASK_CONFIG_COMMAND_COUNT] = maxCommands;
        out.insert(out.end(), records.begin(), records.end());
        if (withEnd) out.insert(out.end(), {0, 0, 8, 0, 0, 0, 0, 0});
        return out;
    }
};

}  // namespace taskenc
