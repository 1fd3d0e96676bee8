/*
 * Builds a VHDL testbench from analyzer records and writes finished text to disk. Each word of the
 * item list is resolved once, into a reader function and one integer for it: a bit number, a line
 * number or an index into the named words. The text builder calls that pair on every record it
 * reads and writes an assignment when the value differs from the item's last one. The whole text
 * is held in memory until the file writer gets it.
 */
#include "trace/export_vhdl.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "trace/names.h"
#include "win/display/startup.h"

namespace {

constexpr std::uint32_t kUnset = 0x12345678;
constexpr int kProgressSteps = 200;

std::uint32_t AddressOf(const TraceRecord& r, int) { return r.logicalAddress.offset; }
std::uint32_t DataOf(const TraceRecord& r, int) { return TRACE_DataValue(r); }
std::uint32_t DataBitOf(const TraceRecord& r, int bit) { return TRACE_DataValue(r) >> bit & 1; }
std::uint32_t LineOf(const TraceRecord& r, int line) {
    const std::uint8_t byte = line < 256 ? r.raw[line >> 3] : r.aux[(line - 256) >> 3];
    return byte >> (line & 7) & 1;
}
std::uint32_t WordOf(const TraceRecord& r, int index) {
    std::uint8_t ports[2][32];
    // NAME_WordValue takes both ports as one array, raw first and aux second, the same order in
    // which LineOf numbers the lines.
    std::memcpy(ports[0], r.raw, sizeof ports[0]);
    std::memcpy(ports[1], r.aux, sizeof ports[1]);
    return NAME_WordValue(NAME_Words()[static_cast<std::size_t>(index)], ports);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A word of the item list: Address, Data with its width (.B, .W, .L) or one of its bits (.0 to
// .31), a port line, a named word.
std::optional<VhdlItem> FindItem(const std::string& word) {
    const std::string u = Upper(word);
    // The built-in names are tested first, so they win over a line or word of the same name. They
    // match in either case, while the line and word lookups get the word as typed.
    if (u == "A" || u == "ADDRESS") return VhdlItem{"Address", 4, AddressOf, 0};
    if (u == "D" || u == "DATA" || u == "D.W" || u == "DATA.W") return VhdlItem{"Data.W", 2, DataOf, 0};
    if (u == "D.B" || u == "DATA.B") return VhdlItem{"Data.B", 1, DataOf, 0};
    if (u == "D.L" || u == "DATA.L") return VhdlItem{"Data.L", 4, DataOf, 0};
    for (const char* prefix : {"D.", "DATA."}) {
        const std::string p = prefix;
        // One or two characters may follow the prefix, and the first and last must be digits, so
        // stoi sees digits only. "D.7" and "DATA.31" are bits; "D.32" fails the range test and
        // goes on to the line and word names.
        if (u.rfind(p, 0) == 0 && u.size() > p.size() && u.size() <= p.size() + 2 &&
            std::isdigit(static_cast<unsigned char>(u[p.size()])) && std::isdigit(static_cast<unsigned char>(u.back()))) {
            const int bit = std::stoi(u.substr(p.size()));
            if (bit < 32) return VhdlItem{"Data." + std::to_string(bit), 0, DataBitOf, bit};
        }
    }
    if (const int line = NAME_FindLine(word); line >= 0) return VhdlItem{"p." + std::to_string(line), 0, LineOf, line};
    if (const NameWord* w = NAME_FindWord(word)) {
        // Rounds up to whole bytes: 9 lines take 2.
        const int bytes = static_cast<int>((w->lines.size() + 7) / 8);
        // Keeps the position in the word table instead of a pointer. WordOf looks it up again for
        // each record, so the table must not change between parsing and export.
        return VhdlItem{w->name, bytes, WordOf, static_cast<int>(w - NAME_Words().data())};
    }
    return std::nullopt;
}

// The port's name: blanks in front dropped, points as underscores, upper case.
std::string SignalName(const std::string& name) {
    std::string s = name.substr(name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
    // VHDL identifiers cannot hold a point: "Data.7" becomes DATA_7.
    for (char& c : s) c = c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Bits(std::uint32_t v, int count) {
    std::string s;
    // Highest bit first, so 5 in 8 bits gives 00000101. The test on b keeps the shift below the 32
    // bits of v, where a larger one would be undefined; such positions read 0.
    for (int b = count - 1; b >= 0; --b) s += (b < 32 && (v >> b & 1)) ? '1' : '0';
    return s;
}

}  // namespace

bool ANA_AtVhdlItem() {
    // Works on a copy of the cursor, so the word is still there to be parsed afterwards.
    const char* p = CBF_Cursor();
    std::string word;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n') word += *p++;
    return !word.empty() && FindItem(word).has_value();
}

std::vector<VhdlItem> ANA_ReadVhdlItems() {
    static const CommandEntry kItemPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <item>  ", 0, nullptr, nullptr},
                                               {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    std::vector<VhdlItem> items;
    constexpr std::size_t kMaxItems = 600;
    while (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') {
        char word[128] = {};
        CBF_ReadWordArg(sizeof word - 1, kItemPrompt, word);
        if (!word[0]) continue;
        if (items.size() == kMaxItems) CBF_RaiseError("##cbf_nomorearg");
        const std::optional<VhdlItem> item = FindItem(word);
        if (!item) CBF_RaiseError("##cbf_serror");
        items.push_back(*item);
        // The loop condition looks for the option slash right at the cursor, so blanks in front of
        // it must go first.
        CBF_SkipBlanks();
    }
    return items;
}

std::string ANA_VhdlText(TraceSource* s, std::int32_t start, std::int32_t end, const std::vector<VhdlItem>& items) {
    std::string out = "library ieee, std;\nuse std.textio.all;\nuse ieee.std_logic_1164.all;\n\nentity testbench is\n\tport(\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const VhdlItem& it = items[i];
        std::string line = "\t\t" + SignalName(it.name) +
                           (it.width == 0 ? " : out std_logic;" : " : out std_logic_vector(" + std::to_string(it.width * 8 - 1) + " downto 0);");
        // VHDL separates ports with semicolons and allows none after the last. This must happen
        // before the line break is added, while the semicolon is still the last character.
        if (i + 1 == items.size()) line.pop_back();
        out += line + "\n";
    }
    out += "\t    );\nend testbench;\n\narchitecture test of testbench is\nbegin\n\n\tprocess\n\tbegin\n";
    HOST_ShowBusyMessage(0, "Exporting Analyzer Data...");
    std::vector<std::uint32_t> last(items.size(), kUnset);
    bool timed = false;
    std::uint64_t lastTime = 0;
    TraceRecord r;
    for (std::int32_t n = start; n <= end; ++n) {
        s->readRecord(n, &r);
        bool first = true;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::uint32_t v = items[i].value(r, items[i].argument);
            // A record without a change writes nothing and leaves lastTime alone, so the next wait
            // spans it: changes at 100 and 250 ns with an idle record between them give one wait
            // of 150 ns.
            if (v == last[i]) continue;
            if (first) {
                first = false;
                // 1280 time units make 100 ns. The absolute time is rounded down, not each gap, so
                // rounding errors do not add up over the records.
                const std::uint64_t t = r.time * 100 / 1280;
                if (timed) out += "\t\twait for " + std::to_string(static_cast<std::uint32_t>(t - lastTime)) + " ns;\n\n";
                timed = true;
                lastTime = t;
            }
            const VhdlItem& it = items[i];
            out += "\t\t" + SignalName(it.name) + " <= " +
                   (it.width ? "\"" + Bits(v, it.width * 8) + "\";" : std::string(v ? "'1';" : "'0';")) + "\n";
            last[i] = v;
        }
        // The product is formed in 64 bits, as 200 steps times more than about 10.7 million
        // records would leave the 32-bit range.
        WIN_ShowProgress(static_cast<int>(kProgressSteps * static_cast<std::int64_t>(n - start) / std::max(1, end - start + 1)),
                         "Exporting Analyzer Data...");
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            CBF_StopQuietly();
        }
    }
    out += "\tend process;\n\nend test;\n";
    return out;
}

void ANA_WriteTextFile(const std::string& name, const std::string& text) {
    const std::string temporary = name + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) CBF_RaiseError("#FILE_ERRACCESS");
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write, and its own failure
    // counts too. The rename runs only when both went well; otherwise the temporary is removed and
    // an existing file keeps its content.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
        CBF_RaiseError("#FILE_ERRACCESS");
    }
}
