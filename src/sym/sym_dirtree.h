// Directory listings of cached source path entries (a tree of subdirectories for recursive ones).
#pragma once
#include <string>

// The listing of a directory, with every subdirectory's when recursive; null when it cannot be
// listed or is empty (the entry is then searched like a plain directory).
void* SYM_ReadDirectoryTree(const char* directory, bool recursive);
void SYM_FreeDirectoryTree(void* listing);
// The full path of the first plain file of that name, depth-first through the subdirectories in
// listing order; 1 when found.
int SYM_FindInDirectoryTree(std::string* found, const char* directory, const void* listing, const char* name);
// The entries of the listing's top directory.
int SYM_DirectoryTreeCount(const void* listing);
// Gives the entry of the search path its listing (the one it had is freed).
void SYM_SetSourcePathListing(int entry, void* listing);
