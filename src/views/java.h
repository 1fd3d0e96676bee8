// Java VM awareness: the address map of the VM's interpreter code, its stop points and the
// bytecode, and the Java group that edits it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cpu/bytecode.h"
#include "debug/address.h"

struct CommandEntry;

// Addresses of this class hold bytecode whatever the map says.
inline constexpr std::uint32_t ACCESS_BYTECODE_CLASS = 0xB0000;
inline constexpr std::uint32_t JAVA_VM = 0x1, JAVA_VMSTOP = 0x2, JAVA_BYTECODE = 0x4, JAVA_IP = 0x10;

struct JavaMapEntry {
    std::uint32_t start, end;   // inclusive
    std::uint32_t flags;
    int ipKind;                 // 0 none, 1 register, 2 frame, 3 static
    std::uint32_t ipRegister, ipOffset;
};

const std::vector<JavaMapEntry>& JAVA_Map();
int JAVA_IsBytecodeAddress(AddressValue address);
int JAVA_InVmRange(AddressValue address);
std::uint32_t JAVA_MapLookup(AddressValue address, std::uint32_t* length);
VmType JAVA_VmType();
int JAVA_AwarenessOn();
void JAVA_Reset();

// The VM instruction pointer: recomputed from the descriptor of the VM range holding the PC
// whenever the registers are read; valid while those registers are.
void JAVA_UpdateAtStop();
int JAVA_VmIpValid();
std::uint32_t JAVA_VmIp();
// Runs the target until it reaches one of the VM stops (Go.Java).
void JAVA_GoWithVmStops();
// The single step and the step over of the run control while the VM instruction pointer is
// valid: one bytecode, or over a bytecode call; 0 when the VM instruction pointer is not known.
int JAVA_StepHandOver();
int JAVA_StepOver();
// The rows of Java.MAP.List, its header first.
std::vector<std::string> JAVA_MapListRows();

CommandEntry* JAVA_CommandTable();
void JAVA_ResetForTests();
