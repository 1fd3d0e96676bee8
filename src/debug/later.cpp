/*
 * Supplies the answers the debugger's commands get while no higher layer has filled in a unit.
 * Lookups report nothing found, HLL expressions raise an error, tasks fall back to plain numbers,
 * and window and setup commands only check their arguments. All callers share one record, which a
 * higher layer changes through the returned reference and a reset rebuilds from the defaults.
 */
#include "debug/later.h"

#include <cstdio>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

namespace {

int NoLine(AddressValue, AddressValue*, AddressValue*) { return 0; }
// Leaves an empty string, so a caller may print the buffer without testing the result; a size of 0
// writes nothing.
int NoLineText(AddressValue, char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    return 0;
}
int NoExit(AddressValue, AddressValue*) { return 0; }
int NoUnwind(int, const AddressValue*, AddressValue*) { return 0; }
int NoNextLine(std::uint32_t*, int) { return 0; }
// Relies on CBF_RaiseError not returning: no result is given and the outputs stay unset.
int NoLvalue(AddressValue, AddressValue*, AddressValue*, int*) { CBF_RaiseError("!!no HLL expression available"); }
int NoScan(char*, int) { CBF_RaiseError("!!no HLL expression available"); }
// Without task awareness a task is given by its number.
std::uint32_t NumberTask() {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    return static_cast<std::uint32_t>(PAR_Result().value.u);
}
// Task 26 becomes "0x1A"; a text longer than the buffer is cut but still terminated.
void NumberTaskName(std::uint32_t task, char* buffer, int size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "0x%X", task);
}
std::uint32_t NoCurrentTask() { return 0; }
const TaskRegister* NoTaskContext(std::uint32_t) { return nullptr; }
void NoDialog(const char*, AddressValue, std::uint32_t, std::uint32_t) {}
int NoJava() { return 0; }
void NoStepHistory(std::uint32_t, std::uint32_t) {}
void NoVmStep() {}
// Without Java awareness there is no VM instruction pointer, no map and no VM stop to run to.
void NoJavaWork() {}
void NoVmGo(const AddressValue*, int) {}
LinkMessage* NoVmRead(AddressValue, std::uint32_t, int) { return nullptr; }
// Without the window the command only checks its arguments.
int NoWindow(std::intptr_t) {
    CBF_EndOfArguments();
    return 1;
}
int NoSetup(std::intptr_t) {
    CBF_EndOfArguments();
    return 1;
}

EmuLaterUnits Defaults() {
    // The values are matched by position, so their order must follow the fields of EmuLaterUnits.
    // Neighbours of the same signature, such as javaStep and javaStepOver, could be swapped
    // without a compile error.
    return EmuLaterUnits{NoLine,        NoLineText,    NoLine,   NoExit,  NoUnwind, NoNextLine,     NoLvalue,
                         NoScan,        NumberTask,    NumberTaskName, NoCurrentTask, NoTaskContext, NoDialog,
                         NoSetup,       NoSetup,       NoJava,   NoWindow, NoWindow, NoStepHistory, NoVmStep,
                         NoVmGo,        NoVmRead,      NoVmStep, NoJavaWork, NoJava, NoJava, NoJavaWork, NoJavaWork};
}
EmuLaterUnits g_later = Defaults();

}  // namespace

EmuLaterUnits& EMU_LaterUnits() { return g_later; }
void EMU_ResetLaterUnits() { g_later = Defaults(); }
