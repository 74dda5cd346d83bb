// The catalogue follows copies, moves, renames and deletions done on disk: folder rows are renamed
// and re-parented keeping their ids, file entries moved, copied with their information or removed.
// Paths are full paths; a folder path ends with '/'. The operations throw on failure.
#pragma once

#include <cstdint>

namespace woxdba {

void MoveLocalDir(const char* oldPath, const char* newPath);
void MoveDir(int32_t volumeID, const char* oldPath, const char* newPath);
void CopyLocalDir(const char* oldPath, const char* newPath);
void CopyDir(int32_t volumeID, const char* oldPath, const char* newPath);
void RemoveDir(const char* path);

// After an operation on disk: path as it was, newPath null or empty after a deletion, mode 1 a
// move or rename, any other a copy. 0, 0x8000000B (a folder onto a file, a path the catalogue
// cannot hold) or the failure's result code.
int32_t ReflectFileOperation(const char* path, const char* newPath, int mode);

} // namespace woxdba

void CopyOrMoveFile(const char* path, const char* newPath, int mode);
void CopyOrMoveFileEntry(int32_t fileID, const char* newPath, int mode);
void RemoveFileEntry(const char* path);
