// Hand-built big-endian ELF files for the loader's tests: sections with names, types, flags and
// contents, program headers, and symbols; Patch() then damages the result on purpose.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace elftest {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in place and never grows the buffer, so the caller has to size it to at
// least at + 4 first.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
    // The first byte is widened before the shift, because a value of 0x80 or more shifted by 24
    // would not fit in a signed int.
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct Section {
    std::string name;
    std::uint32_t type = 1, flags = 0, addr = 0, align = 1;
    Bytes data;
};
struct Segment {
    std::uint32_t type = 1, vaddr = 0, paddr = 0;
    // Counts as Add returns it, from 1. With 0 or a negative value the segment gets file offset 0
    // and, unless filesz is set, size 0.
    int section = -1;          // the section whose bytes it loads
    std::uint32_t filesz = 0;  // 0: the section's size
};
struct Symbol {
    std::string name;
    std::uint32_t value = 0, size = 0;
    std::uint8_t info = 0x11;  // global object
    std::uint16_t shndx = 1;
};

struct Builder {
    std::vector<Section> sections;
    std::vector<Segment> segments;
    std::vector<Symbol> symbols;
    std::uint32_t entry = 0;
    // Goes into the byte-order field of the ELF identification, where 2 means big-endian. Another
    // value changes that byte alone; the headers are still written big-endian.
    std::uint8_t data = 2;

    int Add(Section s) {
        sections.push_back(std::move(s));
        return static_cast<int>(sections.size());  // index in the file (0 is the null section)
    }

    // Layout: header, program headers, section contents, section headers.
    Bytes Build(std::uint32_t* shoffOut = nullptr) const {
        // Works on a copy, so Build can be called again. Generated sections go behind the
        // caller's, which keeps the indices returned by Add valid.
        std::vector<Section> all = sections;
        if (!symbols.empty()) {
            // The first 16 zero bytes are the null symbol that ELF requires, and the first byte of
            // the string table is the empty name at offset 0.
            Section sym{".symtab", 2, 0, 0, 4, Bytes(16)};
            Section str{".strtab", 3, 0, 0, 1, Bytes(1)};
            for (const Symbol& s : symbols) {
                Bytes e(16);
                // The offset is taken before the name is appended, so the first symbol's name is
                // at 1.
                Put32(e, 0, static_cast<std::uint32_t>(str.data.size()));
                str.data.insert(str.data.end(), s.name.begin(), s.name.end());
                str.data.push_back(0);
                Put32(e, 4, s.value);
                Put32(e, 8, s.size);
                e[12] = s.info;
                Put16(e, 14, s.shndx);
                sym.data.insert(sym.data.end(), e.begin(), e.end());
            }
            all.push_back(sym);
            all.push_back(str);
        }
        Section names{".shstrtab", 3, 0, 0, 1, Bytes(1)};
        std::vector<std::uint32_t> nameOffsets;
        for (const Section& s : all) {
            nameOffsets.push_back(static_cast<std::uint32_t>(names.data.size()));
            names.data.insert(names.data.end(), s.name.begin(), s.name.end());
            names.data.push_back(0);
        }
        // The name table is not in `all` yet, so its own name is added by hand; offsets and
        // sections must stay in step. After .text at 1 and .debug at 7, .shstrtab gets 14.
        nameOffsets.push_back(static_cast<std::uint32_t>(names.data.size()));
        names.data.insert(names.data.end(), names.name.begin(), names.name.end());
        names.data.push_back(0);
        all.push_back(names);
        // Reserves the file header (52 bytes) and 32 bytes per program header, filled in once the
        // section offsets are known.
        Bytes out(52 + 32 * segments.size());
        std::vector<std::uint32_t> offsets;
        for (const Section& s : all) {
            while (out.size() % 4) out.push_back(0);
            // Recorded after the padding, so the contents start on a multiple of four whatever the
            // section's own `align` says.
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
        while (out.size() % 4) out.push_back(0);
        const auto shoff = static_cast<std::uint32_t>(out.size());
        // One header more than there are sections: the first stays zero as the null section, and
        // so do the fields not set below.
        out.resize(out.size() + 40 * (all.size() + 1));
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::size_t h = shoff + 40 * (i + 1);
            Put32(out, h, nameOffsets[i]);
            Put32(out, h + 4, all[i].type);
            Put32(out, h + 8, all[i].flags);
            Put32(out, h + 12, all[i].addr);
            Put32(out, h + 16, offsets[i]);
            Put32(out, h + 20, static_cast<std::uint32_t>(all[i].data.size()));
            Put32(out, h + 32, all[i].align);
            Put32(out, h + 36, all[i].type == 2 ? 16 : 0);
        }
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Segment& g = segments[i];
            const std::size_t h = 52 + 32 * i;
            Put32(out, h, g.type);
            const std::uint32_t off = g.section > 0 ? offsets[static_cast<std::size_t>(g.section - 1)] : 0;
            // An explicit filesz wins, even over the section's real size; the same value is then
            // written as file size and memory size.
            const std::uint32_t size = g.filesz ? g.filesz
                                       : g.section > 0 ? static_cast<std::uint32_t>(all[static_cast<std::size_t>(g.section - 1)].data.size())
                                                       : 0;
            Put32(out, h + 4, off);
            Put32(out, h + 8, g.vaddr);
            Put32(out, h + 12, g.paddr);
            Put32(out, h + 16, size);
            Put32(out, h + 20, size);
        }
        out[0] = 0x7F, out[1] = 'E', out[2] = 'L', out[3] = 'F', out[4] = 1, out[5] = data, out[6] = 1;
        Put16(out, 16, 2);
        Put32(out, 20, 1);
        Put32(out, 24, entry);
        Put32(out, 28, segments.empty() ? 0 : 52);
        Put32(out, 32, shoff);
        Put16(out, 40, 52);
        Put16(out, 42, 32);
        Put16(out, 44, static_cast<std::uint32_t>(segments.size()));
        Put16(out, 46, 40);
        Put16(out, 48, static_cast<std::uint32_t>(all.size() + 1));
        // .shstrtab was pushed last and index 0 is the null section, so the number of sections is
        // also the index of the name table.
        Put16(out, 50, static_cast<std::uint32_t>(all.size()));
        if (shoffOut) *shoffOut = shoff;
        return out;
    }
};

// Big-endian bytes of a hand-built section.
struct Out {
    Bytes b;
    // The comma runs push_back, which returns nothing, and then yields the object for chaining.
    // The cast keeps the low byte, so U16 and U32 need no masks.
    Out& U8(std::uint32_t v) { return b.push_back(static_cast<std::uint8_t>(v)), *this; }
    Out& U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    Out& U32(std::uint32_t v) { return U16(v >> 16).U16(v); }
    Out& Text(const std::string& t) {
        b.insert(b.end(), t.begin(), t.end());
        return U8(0);
    }
    // Appends the bytes as they are, with no length and no terminator, unlike Text.
    Out& Raw(const Bytes& r) {
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
};

}  // namespace elftest
