// The commands that write or probe single target locations: Data.Set, Data.Out, Data.In and
// Data.STRING.
#include "views/data_set.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "views/data_args.h"
#include "views/data_dialogs.h"
#include "views/dump.h"
#include "win/area.h"
#include "win/msgline.h"
#include "win/output.h"

namespace {

// g_set outlives the single command. last is the address an omitted argument falls back on. The
// other fields hold one command's options, and each command resets those it uses before it reads
// its option table, so no option carries over from an earlier call.
struct SetState {
    AddressValue last{0, 0};
    int verify = 0, repeat = 0;
    // Data.In's options.
    int widthKind = 1, littleEndian = 0, pc8 = 0;
};
SetState g_set;

constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
int SetVerify(CommandValue v) {
    g_set.verify = static_cast<int>(v);
    return 1;
}
int SetRepeat(CommandValue) {
    g_set.repeat = 1;
    return 1;
}
int SetInWidth(CommandValue v) {
    g_set.widthKind = static_cast<int>(v);
    return 1;
}
int SetInOrder(CommandValue v) {
    g_set.littleEndian = static_cast<int>(v);
    return 1;
}
int SetPc8(CommandValue) {
    g_set.pc8 = 1;
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kSetOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "V", "VERIFY", " Verify  ", 1, SetVerify, nullptr},
    {K, "CP", "COMPARE", " ComPare ", 2, SetVerify, nullptr},
    kEnd,
};
const CommandEntry kOutOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "R", "REPEAT", " Repeat  ", 0, SetRepeat, nullptr},
    kEnd,
};
// The values 1 to 6 are the width kinds DATA_CellKindOf takes, so they must keep matching the
// order of the cell table in dump.cpp. UP and DOWN set the same flag as BE and LE.
const CommandEntry kInOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BYTE", "  Byte   ", 1, SetInWidth, nullptr},
    {K, "W", "WORD", "  Word   ", 2, SetInWidth, nullptr},
    {K, "L", "LONG", "  Long   ", 3, SetInWidth, nullptr},
    {K, "Q", "QUAD", "  Quad   ", 4, SetInWidth, nullptr},
    {K, "TB", "TBYTE", "  TByte  ", 5, SetInWidth, nullptr},
    {K, "TW", "TWORD", "  TWord  ", 6, SetInWidth, nullptr},
    {K, "BE", nullptr, "   BE    ", 0, SetInOrder, nullptr},
    {K, "LE", nullptr, "   LE    ", 1, SetInOrder, nullptr},
    {K, "R", "REPEAT", " Repeat  ", 0, SetRepeat, nullptr},
    {K, "UP", nullptr, nullptr, 0, SetInOrder, nullptr},
    {K, "DOWN", nullptr, nullptr, 1, SetInOrder, nullptr},
    kEnd,
};
const CommandEntry kStringOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "PC8", nullptr, "   PC8   ", 0, SetPc8, nullptr},
    kEnd,
};
const CommandEntry kCountPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <count> ", 0, nullptr, nullptr}, kEnd};

// Data.In's repeat loop has no exit of its own and counts on this call not returning.
void Interrupted() {
    HOST_ReportInterrupted();
    CBF_StopQuietly();
}

// Fills [start, end] with the repeated list, in blocks of at most 4,096 bytes.
void FillRange(AddressValue start, std::uint32_t end, const DataList& list, int width, std::uint64_t total,
               std::uint64_t* done) {
    HOST_ShowBusy();
    // The end address is inclusive, hence the 1. The difference is widened before the addition, so
    // 0 to 0xFFFFFFFF counts 0x100000000 bytes and not 0.
    std::uint64_t remaining = static_cast<std::uint64_t>(end - start.offset) + 1;
    AddressValue at = start;
    const std::uint32_t n = static_cast<std::uint32_t>(list.length);
    while (remaining > 0) {
        // With a 3-byte list a full block shrinks from 4096 to 4095 bytes, as 4096 % 3 is 1. A
        // list at least as long as the block is left uncut, so the tail of a range may take just
        // the beginning of the list: 10 bytes are filled as 9 and then 1.
        std::uint32_t block = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, 4096));
        // Every block starts with the list's first byte.
        if (n < block) block -= block % n;
        // A rest smaller than one element can't be written in the requested width, for example 1
        // byte with 2-byte elements. The blocks before it are already filled by then.
        if (block < static_cast<std::uint32_t>(width)) {
            WIN_ShowMessage("#emu_erralign");
            return;
        }
        EMU_FillMemoryChecked(at, at.offset + block - 1, list.length, width, list.data, g_set.verify);
        *done += block;
        HOST_ShowBusyMessage(static_cast<int>(*done * 200 / std::max<std::uint64_t>(total, 1)), "Setting...");
        remaining -= block;
        at.offset += block;
        if (remaining && HOST_CheckBreak(0)) Interrupted();
    }
}

// The old contents where the list's mask bits are 0.
void MergeMasked(AddressValue a, std::uint8_t* data, const DataList& list, int n) {
    std::vector<std::uint8_t> old(static_cast<std::size_t>(n));
    if (EMU_ReadMemoryBlock(a, static_cast<std::uint32_t>(n), 0, old.data()) != 1) EMU_RaiseError();
    // Per bit, a 1 in the mask keeps what memory holds and a 0 takes the new data. With data 0x5A,
    // mask 0x0F and old contents 0x33 the result is 0x50 | 0x03 = 0x53.
    for (int i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>((data[i] & ~list.mask[i]) | (old[static_cast<std::size_t>(i)] & list.mask[i]));
}

// Serves both Data.Set and Data.Out. Target, data list and options are parsed first; the fallback
// address and the target memory change after the execute check, so a run that merely parses leaves
// both as they were.
int SetOrOut(int out) {
    CBF_SkipBlanks();
    const char* from = CBF_Cursor();
    const std::uint32_t accepted = PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | (out ? 0 : PAR_BIT_ADDRRANGE | PAR_BIT_RANGE);
    const std::uint32_t type = EMU_ParseArg(accepted | CBF_ARG_EMPTY);
    const ExprValue& r = PAR_Result();
    std::vector<std::pair<AddressValue, std::uint32_t>> ranges;
    AddressValue a = g_set.last;
    bool empty = (type & PAR_BIT_EMPTY) != 0;
    if (DATA_ClassOnlyArgument(type, from)) CBF_RaiseSyntaxErrorAtArgument();
    // Ranges arrive as flat pairs of start and end, so both loops step by 2 and leave out an
    // unpaired last element. They are copied out of the parser's result here, before the data list
    // is parsed.
    if (type & PAR_BIT_ADDRRANGE) {
        for (std::uint32_t i = 0; i + 1 < r.value.adrr.elnumber; i += 2) {
            AddressValue s{static_cast<std::uint32_t>(r.value.adrr.elemente[i].address), r.value.adrr.elemente[i].access};
            EMU_ApplyDataClass(&s);
            ranges.emplace_back(s, static_cast<std::uint32_t>(r.value.adrr.elemente[i + 1].address));
        }
    } else if (type & PAR_BIT_RANGE) {
        for (std::uint32_t i = 0; i + 1 < r.value.r.elnumber; i += 2) {
            AddressValue s{static_cast<std::uint32_t>(r.value.r.elemente[i]), 0};
            EMU_ApplyDataClass(&s);
            ranges.emplace_back(s, static_cast<std::uint32_t>(r.value.r.elemente[i + 1]));
        }
    } else if (type & PAR_BIT_ADDRESS) {
        a = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    } else if (!empty) {
        a = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    }
    // The first range's start becomes the fallback address and stays there after the fill, while
    // the single-address and Data.Out paths move it on by the list length.
    if (!ranges.empty()) a = ranges.front().first;
    EMU_ApplyDataClass(&a);
    // A bit mask gives the bytes to keep; it only goes with one address.
    EMU_ParseDataList(0x1 | (ranges.empty() ? 0x40 : 0));
    g_set.verify = 0;
    g_set.repeat = 0;
    CBF_ReadOptions(out ? kOutOptions : kSetOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // This precedes the empty-list return on purpose of order: an address given without data still
    // becomes the fallback for the next command, though nothing is written.
    g_set.last = a;
    const DataList list = EMU_DataList();
    if (list.length == 0) {
        if (empty) DATA_OpenModifyDialog(0, 0);
        return 1;
    }
    // The Data.Out loop steps by this width, so with 0 it would not advance.
    const int width = std::max(1, list.elementWidth);
    if (out) {
        EMU_ApplyDataClass(&a);
        // Every element goes to the same address: three bytes of width 1 are three writes to one
        // location. The first pass runs regardless, REPEAT goes on until a break, and an
        // incomplete element at the end of the list is dropped.
        for (bool first = true; first || g_set.repeat; first = false) {
            for (int i = 0; i + width <= list.length; i += width) {
                std::uint8_t value[8] = {};
                std::memcpy(value, list.data + i, static_cast<std::size_t>(width));
                if (list.masked) {
                    // MergeMasked reads the mask from index 0, so the copy gets the current
                    // element's mask bytes moved to the front.
                    DataList one = list;
                    std::memcpy(one.mask, list.mask + i, static_cast<std::size_t>(width));
                    MergeMasked(a, value, one, width);
                }
                EMU_WriteMemoryChecked(a, static_cast<std::uint32_t>(width), width, value, 0);
            }
            if (g_set.repeat && HOST_CheckBreak(0)) Interrupted();
        }
        g_set.last.offset = a.offset + static_cast<std::uint32_t>(list.length);
        return 1;
    }
    if (ranges.empty()) {
        // MergeMasked changes the data in place, so it works on a copy; list.length must fit its
        // 256 bytes. Four bytes written at 0x1000 leave the fallback address at 0x1004.
        std::uint8_t data[256];
        std::memcpy(data, list.data, static_cast<std::size_t>(list.length));
        if (list.masked) MergeMasked(a, data, list, list.length);
        EMU_WriteMemoryChecked(a, static_cast<std::uint32_t>(list.length), width, data, g_set.verify);
        g_set.last.offset = a.offset + static_cast<std::uint32_t>(list.length);
        return 1;
    }
    // Summing up all ranges first lets the progress run once from 0 to 200 across them instead of
    // starting again with each.
    std::uint64_t total = 0, done = 0;
    for (const auto& [s, e] : ranges) total += static_cast<std::uint64_t>(e - s.offset) + 1;
    for (const auto& [s, e] : ranges) FillRange(s, e, list, width, total, &done);
    return 1;
}

// The cells of Data.In as the dump prints them.
std::string Cells(const std::uint8_t* bytes, int count, int kind) {
    const int size = DATA_CellKind(kind).bytes;
    std::string text;
    char digits[20];
    for (int i = 0; i < count; ++i) {
        DATA_FormatCell(digits, bytes + i * size, kind);
        text += ' ';
        text += digits;
    }
    return text;
}

}  // namespace

int DATA_SetOrOut(std::intptr_t out) { return SetOrOut(static_cast<int>(out)); }

int DATA_InCommand(std::intptr_t) {
    g_set.littleEndian = EMU_IsLittleEndian();
    g_set.widthKind = 1;
    g_set.repeat = 0;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    if (type & PAR_BIT_EMPTY) {
        CBF_EndOfArguments();
        return 1;
    }
    // The address has to be taken out now, because PAR_Result is read again for the count below.
    const ExprValue& r = PAR_Result();
    AddressValue a = (type & PAR_BIT_ADDRESS) ? AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access}
                                              : AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    int count = 1;
    const std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kCountPrompt);
    // The limit of 20 belongs to the buffer below, which holds 20 cells of at most 8 bytes.
    // Without a count one cell is read.
    if (!(t & PAR_BIT_EMPTY)) {
        const std::int64_t n = PAR_Result().value.i;
        if (n < 1) CBF_RaiseValueTooSmall();
        if (n > 20) CBF_RaiseValueTooLarge();
        count = static_cast<int>(n);
    }
    CBF_SkipBlanks();
    CBF_ReadOptions(kInOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int kind = DATA_CellKindOf(g_set.widthKind, g_set.littleEndian);
    const int size = DATA_CellKind(kind).bytes;
    EMU_ApplyDataClass(&a);
    std::uint8_t bytes[20 * 8];
    // All n reads probe the same address; just the place in the buffer moves on.
    auto readCells = [&](int n) {
        for (int i = 0; i < n; ++i)
            if (EMU_ReadMemoryBlock(a, static_cast<std::uint32_t>(size), size, bytes + i * size) != 1) EMU_RaiseError();
    };
    // REPEAT reads without printing and ignores the count. A break is looked for after about 1024
    // bytes, which is 256 reads of Long cells.
    if (g_set.repeat) {
        for (;;) {
            for (int pass = 0; pass < 1024 / size; ++pass) readCells(1);
            if (HOST_CheckBreak(0)) Interrupted();
        }
    }
    readCells(count);
    char address[16];
    EMU_FormatAddressFixed(address, a);
    const std::string text = std::string(address, 10) + " =" + Cells(bytes, count, kind);
    WIN_PrintInfo(text.c_str());
    return 1;
}

int DATA_StringCommand(std::intptr_t) {
    g_set.pc8 = 0;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | CBF_ARG_OPTIONS);
    const ExprValue r = PAR_Result();
    CBF_SkipBlanks();
    CBF_ReadOption(kStringOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::uint32_t pairs = (type & PAR_BIT_ADDRRANGE) ? r.value.adrr.elnumber : r.value.r.elnumber;
    for (std::uint32_t i = 0; i + 1 < pairs; i += 2) {
        AddressValue s{0, 0};
        std::uint32_t e = 0;
        if (type & PAR_BIT_ADDRRANGE) {
            s = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[i].address), r.value.adrr.elemente[i].access};
            e = static_cast<std::uint32_t>(r.value.adrr.elemente[i + 1].address);
        } else {
            s.offset = static_cast<std::uint32_t>(r.value.r.elemente[i]);
            e = static_cast<std::uint32_t>(r.value.r.elemente[i + 1]);
        }
        EMU_ApplyDataClass(&s);
        // The difference is unsigned: an end one below the start wraps to 0xFFFFFFFF and is
        // refused by the same limit as an overlong range.
        const std::uint32_t length = e - s.offset;
        if (length > 4096) CBF_RaiseValueTooLarge();
        std::vector<std::uint8_t> bytes(length + 1, 0);
        if (length && EMU_ReadMemoryBlock(s, length, 1, bytes.data()) != 1) EMU_RaiseError();
        std::string line;
        // The first zero byte ends the text. A newline prints what was gathered so far, and the
        // rest is printed after the loop even when empty, so A, newline, B, zero gives the two
        // lines A and B.
        for (std::uint32_t k = 0; k < length && bytes[k]; ++k) {
            if (bytes[k] == '\n') {
                AREA_PrintOutput(0, line.c_str(), false, false);
                line.clear();
                continue;
            }
            line += static_cast<char>(g_set.pc8 ? bytes[k] : WIN_PrintableChar(bytes[k]));
        }
        AREA_PrintOutput(0, line.c_str(), false, false);
    }
    return 1;
}

AddressValue DATA_LastSetAddress() { return g_set.last; }

void DATA_ResetSetForTests() { g_set = SetState{}; }
