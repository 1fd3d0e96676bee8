#include "sim/hooks.h"

namespace {

int BigEndian() { return 0; }
std::uint32_t NoKind() { return 0; }
void Nothing() {}
std::uint32_t NoOptions() { return 0; }
int NoArea(const char*) { return -1; }
void NoPrint(int, const char*) {}
void NoText(const char*) {}
int NoInput(int) { return -1; }
int NoOutput(int, int) { return -1; }
int NoChannel(int) { return 16; }
int NoWords(std::uint32_t*, int) { return 0; }

// Initialised by position: the order must follow the fields of SimHooks.
SimHooks g_hooks{BigEndian, NoKind, Nothing, NoOptions, NoArea, NoPrint, NoText,
                 Nothing, NoInput, NoOutput, NoChannel, NoWords, NoWords};

}  // namespace

SimHooks& SIM_Hooks() { return g_hooks; }
