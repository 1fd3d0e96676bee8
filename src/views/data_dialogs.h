// The Data.dump dialog (Data.dump without an address) and the "Modify Memory" dialog (Data.Set
// without arguments): their state and the command lines they build.
#pragma once
#include <cstdint>
#include <string>

#include "debug/address.h"

struct WindowRecord;

struct DumpDialogState {
    std::uint8_t hll = 0, width = 0, access = 0;   // width 0 default, 1 Byte, 2 Word, 3 Long; access 1 E
    std::uint8_t track = 0, orient = 1, spot = 0, flagRead = 0, flagWrite = 0;
    std::uint8_t spotDefault = 0;   // the HLL display format's SpotLight setting (off without it)
    std::string address;
};
struct ModifyDialogState {
    std::uint8_t operation = 0;   // 0 Set, 1 Pattern, 2 Test, 3 Copy, 4 Compare, 5 Sum
    std::uint8_t width = 0;       // bytes: 1, 2, 3, 4, 6, 8; 0 none
    std::uint8_t targetHll = 0, addressHll = 0;
    std::string target, address, data;
};

// The command of "Ok"; "" runs nothing.
std::string DATA_DumpDialogCommand(const DumpDialogState& state);
// The command of "Ok" and "Execute"; *complete false when it lacks its address (the dialog stays).
std::string DATA_ModifyDialogCommand(const ModifyDialogState& state, bool* complete);

DumpDialogState& DATA_DumpDialogState();
ModifyDialogState& DATA_ModifyDialogState();
WindowRecord* DATA_OpenDumpDialog(int hll);
WindowRecord* DATA_OpenModifyDialog(int hll, int width);
// "Find in Memory" (a given range becomes the find range) and "Goto Location"; they share one
// window identity, so opening one closes the other.
WindowRecord* DATA_OpenFindDialog(const AddressValue* start, const AddressValue* end);
WindowRecord* DATA_OpenGotoDialog(const AddressValue* address);
// Address texts of dialog fields: an empty request gives the current text, one starting with byte 1
// the choices (the selected range and address, then the address and the range recall lists, each
// entry ended by byte 1), any other text becomes the value. The second offers the selected
// address and the address recall list only.
int DATA_AddressChoiceText(const char* request, char* buffer, int size);
int DATA_AddressTextOrChoice(const char* request, char* buffer, int size);
void DATA_ResetDialogsForTests();
