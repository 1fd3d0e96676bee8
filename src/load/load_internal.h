// State shared by the framework's own files (drivers, format selection, writer, options).
#pragma once
#include <cstdint>

#include "load/load.h"

struct LoadDriverState {
    LoadContext context{};
    LoadOptions options{};
    std::uint32_t codeTotal = 0;
    char progressText[64] = {};
    const LoaderDescriptor* lastDescriptor = nullptr;
    char lastFile[256] = {};
    char shownName[256] = {};   // the file name as the user typed it (the result line's)
    char lastShownName[256] = {};
    bool saving = false;
    bool extraOpenFlag = false;
    // Private options of the running command.
    bool multiFile = false;
    bool noBreak = false;
    std::uint32_t task = 0;
    char programName[16] = {};
    char pathList[1024] = {};
    bool goStarted = false;
    char messageArgs[4][256] = {};
};
LoadDriverState& LOAD_State();

// Format selection (select.cpp).
int LOAD_SelectFormat();
int LOAD_SelectSaveFormat();
void LOAD_ResetSelection();
// The common option tables.
const CommandEntry* LOAD_CommonLoadOptions();
const CommandEntry* LOAD_CommonSaveOptions();
void LOAD_ResetCommonOptions();

// Framework services (framework.cpp).
void LOAD_ParseFileName(bool save, int extensionKind = 0);  // the kind's default extension
void LOAD_UseDescriptor(const LoaderDescriptor* descriptor);
void LOAD_OpenFile();
void LOAD_OpenSaveFile();
void LOAD_FinishLoad();
void LOAD_FinishSave();
// LOAD_FinishSave for a save that did not complete: what it wrote is thrown away.
void LOAD_AbandonSave();
void LOAD_ReportResult(bool saved);
void LOAD_ResetContext(bool save);
void LOAD_ResetReader();
void LOAD_UpdateProgress();

// HIPERLOAD (hiperload.cpp).
int HIPER_Active();
std::uint32_t HIPER_BlockSize();
void HIPER_SetBlockSize(std::uint32_t bytes);
std::uint32_t HIPER_PacketRoom(std::uint32_t blockSize);
int HIPER_Start();
int HIPER_SendBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
void HIPER_Finish();
void HIPER_ResetForTests();
