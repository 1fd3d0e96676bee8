/*
 * Keeps one program-wide record of Java hooks that starts out filled with do-nothing functions, so
 * callers such as EMU_StepOverCall can call an entry without a null test. A reset drops whatever
 * was registered since.
 */
#include "debug/java_hooks.h"

namespace {

int NoJava() { return 0; }
void NoJavaWork() {}
void NoVmGo(const AddressValue*, int) {}
LinkMessage* NoVmRead(AddressValue, std::uint32_t, int) { return nullptr; }
bool NoHostStep(AddressValue, const std::uint8_t*) { return false; }

constexpr EmuJavaVmHooks kAbsent{
    .javaAwarenessOn = NoJava,
    .javaUpdateAtStop = NoJavaWork,
    .javaStep = NoJava,
    .javaStepOver = NoJava,
    .javaGo = NoJavaWork,
    .javaReset = NoJavaWork,
    .vmStep = NoJavaWork,
    .vmGo = NoVmGo,
    .vmReadCached = NoVmRead,
    .vmResetFlags = NoJavaWork,
    .stepOnHost = NoHostStep,
};
EmuJavaVmHooks g_hooks = kAbsent;

}  // namespace

EmuJavaVmHooks& EMU_JavaVmHooks() { return g_hooks; }
void EMU_ResetJavaVmHooks() { g_hooks = kAbsent; }
