// Internals of the Host driver (slot 0) shared by its files and tests.
#pragma once
#include <cstdint>
#include <string>

// The pipe of request code 5: commands run by the shell with their output into a private file.
std::string HOST_PipeFileName();       // full path, empty before the Host driver's init
bool HOST_PipeOpen();
bool HOST_SelfTestFlag();
bool HOST_NoPipe();
const std::string& HOST_ShellCommand();
// Runs text through the shell with standard output into the pipe file; returns the exit status
// (-1 when it could not be run). The file is left open for reading from its start.
int HOST_RunIntoPipe(const char* text);
// Reads up to n bytes of the open pipe file: count, 0 at the end (file closed and deleted), -1 error.
int HOST_ReadPipe(std::uint8_t* out, int n);
void HOST_ClosePipe();                 // closes and deletes the pipe file
void HOST_PipeReset();                 // closes, deletes, forgets the private directory
