/*
 * Holds the constant data for class lookups: a name table, searched in order up to its empty name,
 * and two descriptors, of which only the type 11 one points to it.
 */
#include "expr/access_h8.h"

const AccessClassEntry PAR_H8_AccessClasses[] = {
    {"D", 0x21000000},      {"ED", 0xA1000000}, {"P", 0x11000000},  {"EP", 0x91000000},
    {"C", 0x3F100000},      {"E", 0xBF100000},  {"B", 0x00020000},  {"EB", 0x80020000},
    {"EEPROM", 0x00010000}, {"USR", 0x000F0000}, {"EE", 0x00010000}, {"VM", 0x000E0000},
    {"AVM", 0x400E0000},    {"J", 0x000B0000},  {"EJ", 0x800B0000}, {"", 0},
};

const AddressDescriptor PAR_H8_Descriptor = {11, PAR_H8_AccessClasses, 0xFFFFFF, 0, 0, 0, 0};
const AddressDescriptor PAR_Empty_Descriptor = {0, nullptr, 0, 0, 0, 0, 0};
