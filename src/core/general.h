// The general device ("::") and the program end.
#pragma once

struct CommandEntry;
struct ModuleDescriptor;

ModuleDescriptor* GEN_GeneralDescriptor();
// The top table of the general device: the devices table include first, then the os table.
const CommandEntry* CBF_GeneralCommandTable();
// QUIT: every device's event hook with 0, then HOST_ExitWithHooks.
[[noreturn]] void HOST_QuitProgram(int code);
// Every exit hook, then the front end's quit path (drivers shut down, exit code 0).
[[noreturn]] void HOST_ExitWithHooks(int code);
