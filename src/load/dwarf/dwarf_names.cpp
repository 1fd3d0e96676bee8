/*
 * Turns a numeric DWARF value into readable text for the table the caller names. The lookup goes
 * first through switches whose cases are generated by including the .def list once per table, with
 * a different macro defined each time. A value without an entry there is tried against the
 * numbered location operation families, if the table is the operations one. Whatever is still
 * unnamed comes back as hex, so the caller gets a printable string for any input.
 */
#include "load/dwarf/dwarf_names.h"

#include <cstdio>

namespace {

// The name comes from a string literal built by the preprocessor, so the pointer stays valid for
// the whole run; nullptr means the table has no entry. Each list entry becomes a case label, so
// two entries of one table with the same number would not compile.
const char* Named(DwTable table, std::uint32_t value) {
    switch (table) {
        case DwTable::tag:
            switch (value) {
#define DW_TAG(name, v) \
    case v: return "DW_TAG_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::attribute:
            switch (value) {
#define DW_AT(name, v) \
    case v: return "DW_AT_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::form:
            switch (value) {
#define DW_FORM(name, v) \
    case v: return "DW_FORM_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::op:
            switch (value) {
#define DW_OP(name, v) \
    case v: return "DW_OP_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::lineOp:
            switch (value) {
#define DW_LNS(name, v) \
    case v: return "DW_LNS_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::lineExtendedOp:
            switch (value) {
#define DW_LNE(name, v) \
    case v: return "DW_LNE_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::macinfo:
            switch (value) {
#define DW_MACINFO(name, v) \
    case v: return "DW_MACINFO_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::language:
            switch (value) {
#define DW_LANG(name, v) \
    case v: return "DW_LANG_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::encoding:
            switch (value) {
#define DW_ATE(name, v) \
    case v: return "DW_ATE_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::access:
            switch (value) {
#define DW_ACCESS(name, v) \
    case v: return "DW_ACCESS_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::virtuality:
            switch (value) {
#define DW_VIRTUALITY(name, v) \
    case v: return "DW_VIRTUALITY_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1Tag:
            switch (value) {
#define DW1_TAG(name, v) \
    case v: return "DW1_TAG_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1Attribute:
            switch (value) {
#define DW1_AT(name, v) \
    case v: return "DW1_AT_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1Form:
            switch (value) {
#define DW1_FORM(name, v) \
    case v: return "DW1_FORM_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1Op:
            switch (value) {
#define DW1_OP(name, v) \
    case v: return "DW1_OP_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1FundamentalType:
            switch (value) {
#define DW1_FT(name, v) \
    case v: return "DW1_FT_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1Modifier:
            switch (value) {
#define DW1_MOD(name, v) \
    case v: return "DW1_MOD_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
        case DwTable::dw1SubscriptFormat:
            switch (value) {
#define DW1_FMT(name, v) \
    case v: return "DW1_FMT_" #name;
#include "load/dwarf/dwarf_names.def"
                default: return nullptr;
            }
    }
    // Reached only when `table` holds a number that is none of the enumerators, since each case
    // above returns.
    return nullptr;
}

// The numbered families of location operations: their first member, size and name stem.
struct OpFamily {
    std::uint32_t first;
    const char* stem;
};
// Each row covers 32 consecutive values counted from its first member. The rows must not overlap,
// because the first match in this order wins.
constexpr OpFamily kOpFamilies[] = {{DW_OP_lit0, "DW_OP_lit"}, {DW_OP_reg0, "DW_OP_reg"}, {DW_OP_breg0, "DW_OP_breg"}};

}  // namespace

// The table is asked first, so a family member that has its own entry is named from there and the
// families serve only the rest.
std::string DW_Name(DwTable table, std::uint32_t value) {
    if (const char* name = Named(table, value)) return name;
    // Room for the longest texts made here: "DW_OP_breg31" takes 12 characters and "0xffffffff"
    // takes 10, each plus the ending zero.
    char text[32];
    if (table == DwTable::op) {
        for (const OpFamily& f : kOpFamilies) {
            // One unsigned comparison tests both ends of the range, since a value below `first`
            // wraps to a huge number. With DW_OP_breg0 at 0x70, as in the DWARF standard, 0x77
            // gives 7 and prints "DW_OP_breg7", while 0x6F gives 0xFFFFFFFF and is passed over.
            if (value - f.first < 32) {
                std::snprintf(text, sizeof text, "%s%u", f.stem, value - f.first);
                return text;
            }
        }
    }
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}
