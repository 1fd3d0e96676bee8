// Add-info rules: what the debug information cannot say about a type, member, variable or address
// range (a zero-terminated or counted text, the most derived class, a scaling with a unit), made
// by the sYmbol.AddInfo group and applied by the variable display and the evaluator.
#pragma once
#include <cstdint>
#include <string>

#include "core/cmd.h"
#include "core/softfloat.h"
#include "debug/address.h"

enum SymAddInfoRule : std::uint32_t {
    SYM_AI_ZSTRING = 1, SYM_AI_NSTRING = 2, SYM_AI_MOSTDERIVED = 3, SYM_AI_DESCRIPTOR = 4, SYM_AI_SCALED = 5
};
enum SymAddInfoTarget : std::uint32_t { SYM_AI_TYPE = 0, SYM_AI_MEMBER = 1, SYM_AI_VARIABLE = 2 };
inline constexpr std::uint32_t SYM_AI_NO_VALUE = 0xFFFFFFFFu;  // NSTRING without a count

struct AddInfoEntry {
    std::string name;    // type or variable; may hold one "?" (a run of at least one character)
    std::string member;  // member rules
    bool wildcard = false;
    std::uint32_t prefixLength = 0, suffixLength = 0;
    std::uint32_t kind = 0;  // rule in bits 0-7, target in bits 16-23
    std::string text1, text2;
    std::uint32_t number1 = 0, number2 = 0;
    SoftFloat factor = FLOAT_ONE, offset = FLOAT_ZERO;
    std::uint32_t start = 0, end = 0, accessClass = 0;  // address rules
};
inline std::uint32_t SYM_AddInfoRuleOf(const AddInfoEntry& e) { return e.kind & 0xFF; }
inline std::uint32_t SYM_AddInfoTargetOf(const AddInfoEntry& e) { return (e.kind >> 16) & 0xFF; }

extern CommandEntry SYM_AddInfoTable[];
int SYM_AddInfoGroup(CommandValue value);

void SYM_AddAddInfoEntry(const AddInfoEntry& entry);
// Appends an address rule of the kind over start--end for the caller to fill (factor, offset, text1);
// SYM_RebuildAddInfoIndex sorts it in once a batch of them is made.
AddInfoEntry& SYM_AddScalingNode(std::uint32_t kind, AddressValue start, std::uint32_t end);
void SYM_RebuildAddInfoIndex();
// sYmbol.AddInfo.LOADASAP2, which the program-loading layer gives; without it the command only
// checks its arguments.
void SYM_SetAsap2Loader(int (*loader)(CommandValue value));
void SYM_DeleteAddInfoEntries(const char* name);
void SYM_ResetAddInfo();
// The first rule for a type name, a member of a type, a variable, or an address; null when none.
const AddInfoEntry* SYM_FindTypeAddInfo(const char* typeName);
const AddInfoEntry* SYM_FindMemberAddInfo(const char* typeName, const char* member);
const AddInfoEntry* SYM_FindVariableAddInfo(const char* name);
const AddInfoEntry* SYM_FindAddInfoAt(std::uint32_t address);
