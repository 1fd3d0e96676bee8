// The named DWARF 1 and DWARF 2 values the readers switch on (tags, attributes, forms, location
// operations, line-program opcodes and the attribute values they test), made from the table of
// dwarf_names.def, and a printer of those names for traces and test reports.
#pragma once
#include <cstdint>
#include <string>

enum DwTag {
#define DW_TAG(name, value) DW_TAG_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwAttribute {
#define DW_AT(name, value) DW_AT_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwForm {
#define DW_FORM(name, value) DW_FORM_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwOp {
#define DW_OP(name, value) DW_OP_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwLineOp {
#define DW_LNS(name, value) DW_LNS_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwLineExtendedOp {
#define DW_LNE(name, value) DW_LNE_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwMacinfo {
#define DW_MACINFO(name, value) DW_MACINFO_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwLanguage {
#define DW_LANG(name, value) DW_LANG_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwEncoding {
#define DW_ATE(name, value) DW_ATE_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwAccess {
#define DW_ACCESS(name, value) DW_ACCESS_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum DwVirtuality {
#define DW_VIRTUALITY(name, value) DW_VIRTUALITY_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1Tag {
#define DW1_TAG(name, value) DW1_TAG_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1Attribute {
#define DW1_AT(name, value) DW1_AT_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1Form {
#define DW1_FORM(name, value) DW1_FORM_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1Op {
#define DW1_OP(name, value) DW1_OP_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1FundamentalType {
#define DW1_FT(name, value) DW1_FT_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1Modifier {
#define DW1_MOD(name, value) DW1_MOD_##name = value,
#include "load/dwarf/dwarf_names.def"
};
enum Dw1SubscriptFormat {
#define DW1_FMT(name, value) DW1_FMT_##name = value,
#include "load/dwarf/dwarf_names.def"
};

// A DWARF 2 compilation unit header: unit length (4), version (2), abbreviation offset (4),
// address size (1).
inline constexpr std::uint32_t DW2_UNIT_HEADER_SIZE = 11;
inline constexpr std::uint32_t DW2_VERSION = 2;

// The tables of dwarf_names.def.
enum class DwTable {
    tag, attribute, form, op, lineOp, lineExtendedOp, macinfo, language, encoding, access, virtuality,
    dw1Tag, dw1Attribute, dw1Form, dw1Op, dw1FundamentalType, dw1Modifier, dw1SubscriptFormat,
};

// The name of `value` in `table` ("DW_TAG_compile_unit"; a member of the numbered operation
// families with its number, "DW_OP_breg7"), or the value in hex ("0x4082") when it has none.
std::string DW_Name(DwTable table, std::uint32_t value);
