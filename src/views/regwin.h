// The register window: the CPU registers and flags beside a dump of the stack, with the values
// that changed in the last runs highlighted in colours that fade over four runs (SpotLight).
#pragma once
#include <cstdint>
#include <string>

struct WindowRecord;

// Register (alone): /SpotLight and /Task; opens the window.
int EMU_RegisterViewCommand(std::intptr_t value);

// A register's value for its tooltip: hex, decimal, the bytes in base 2, and the character of a
// printable value.
std::string EMU_FormatValueInBases(std::uint32_t value, int bytes);
// The attribute of a value of the given age (0-4).
std::uint32_t EMU_RegisterAgeAttribute(int age);
// The window's layout: 0 H8/300, 1 extended CPU, 2 CPU with EXR.
int EMU_RegisterWindowLayout(const WindowRecord* window);

void EMU_ResetRegisterWindowsForTests();
