// Folder searches for walkers that need only names and kinds.
#pragma once

#include "win32/fileapi.h"

namespace win32 {

// A folder search that reads no status of its entries: the names FindFirstFileA lists, in its
// order, each with the attributes a walker asks first, as FindFirstFileA would set them
// (only a link's target or an entry of a file system recording no kinds is looked at).
struct FoundName {
    char name[MAX_PATH];
    bool folder; // FILE_ATTRIBUTE_DIRECTORY: a folder, or a link to one
    bool link;   // FILE_ATTRIBUTE_REPARSE_POINT
    bool hidden; // FILE_ATTRIBUTE_HIDDEN
    bool regular; // a regular file, as the folder records it (never a link, FIFO or device)
};
// As FindFirstFileA/FindNextFileA, with the same errors; close the handle with FindClose.
HANDLE FindFirstName(LPCSTR fileName, FoundName* found);
BOOL FindNextName(HANDLE findFile, FoundName* found);
// The find data of the name answered last, read now; FALSE with ERROR_FILE_NOT_FOUND when it
// is gone.
BOOL DescribeFoundName(HANDLE findFile, LPWIN32_FIND_DATAA findData);

} // namespace win32
