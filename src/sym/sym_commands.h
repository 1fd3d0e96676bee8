// The sYmbol command group of the debugger: its table, the settings commands, SETUP.sYmbol and the
// state window; the parts of the group that other files of the symbol layer hold.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct SymbolItem;
struct HllType;

// The group's table record (one CMD_GROUP entry and the end) for the debugger's command table.
CommandEntry* SYM_CommandGroup();
int SYM_SetupCommand(CommandValue value);
// The language record chosen after each load and delete: C++ first, then the other languages.
void SYM_SelectDefaultLanguage();

// The state window and the source path group (files of their own).
int SYM_StateWindowCommand(CommandValue value);
extern CommandEntry SYM_SourcePathTable[];
// RELOCate, Modify, CREATE and NEW.
extern CommandEntry SYM_RelocateTable[], SYM_ModifyTable[], SYM_CreateTable[], SYM_NewTable[], SYM_LoadTable[];
int SYM_LoadGroup(CommandValue value);
// The listing formats of sYmbol.LOAD (the command value of their entries) and the loader that reads
// them, which the program-loading layer gives; without it the commands only check their arguments.
enum SymListingFormat { SYM_LISTING_HPASM, SYM_LISTING_HPASM2, SYM_LISTING_IAR, SYM_LISTING_GHILLS };
void SYM_SetListingLoader(int (*loader)(CommandValue format));
// sYmbol.ForEach's sub-objects of a match (/Members, /Pointers, /Arrays), which the HLL layer lists
// from the variable's type as expressions on the text given; without it a match has none.
inline constexpr int SYM_SUBOBJECT_MEMBERS = 1, SYM_SUBOBJECT_POINTERS = 2, SYM_SUBOBJECT_ARRAYS = 4;
using SymSubObjectLister = void (*)(const SymbolItem* variable, const std::string& expression, int kinds,
                                    std::vector<std::string>* out);
void SYM_SetSubObjectLister(SymSubObjectLister lister);
// The type printer of the HLL layer: the description that follows a type's name (a structure's
// members, an enumeration's constants) under the default display format, on one line; without it
// none.
using SymTypeDescriber = std::string (*)(HllType* type);
void SYM_SetTypeDescriber(SymTypeDescriber describer);
std::string SYM_DescribeType(HllType* type);
// A module or program argument (the prompt " <modul> "): the item its path names; the resolver's
// message at the argument when it names nothing.
SymbolItem* SYM_ReadModuleArg();
// Automatic relocation: the task-awareness relocation list applied to the programs; unless forced,
// only when the list changed since the last pass.
void SYM_CheckAutoRelocation(bool forced);
// The debugger's poll of the running target: the check, unforced, while automatic relocation is on.
void SYM_PollAutoRelocation();
int SYM_RelocateGroup(CommandValue value);
int SYM_ModifyGroup(CommandValue value);
int SYM_CreateGroup(CommandValue value);
int SYM_NewGroup(CommandValue value);
// sYmbol.Class.
extern CommandEntry SYM_ClassCommands[];
// CHECK, MEMory, CLEANUP and SHARESRC.
extern CommandEntry SYM_CheckCommands[];
int SYM_SourcePathGroup(CommandValue value);
// STOre SPATH: the user's entries of the source search path.
int SYM_StoreSourcePath(CommandValue value);
// Y.SOURCEPATH(dir): TRUE when a command put the directory on the path.
void SYM_FnSourcePath(void* result, void* const* args);

// Break.SetSec, SetFunc, SetLine and SetHll, which the Break group takes in; Y.EXIT.
CommandEntry* SYM_BreakCommands();
void SYM_FnExit(void* result, void* const* args);

// A scope argument: a symbol path (its item's range) or an address range; "/" or nothing is the
// whole address space.
struct SymScope {
    std::uint32_t start = 0, end = 0xFFFFFFFFu;
    std::uint32_t accessClass = 0;
    const SymbolItem* item = nullptr;  // the symbol the path named
};
SymScope SYM_ReadScopeArg();
bool SYM_ScopeHolds(const SymScope& scope, std::uint32_t address);
