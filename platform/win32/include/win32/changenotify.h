// Change notifications of folders: a waitable handle that becomes signalled when a name below the
// folder is created, deleted or renamed (inotify underneath). Changes between two looks fold into
// one signal; sub-folders made while watching are watched as well.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004u
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010u

// INVALID_HANDLE_VALUE (last error set) for a folder that cannot be watched. When the system's
// watch limit is reached the folders watched so far stay watched and the limit is logged once.
HANDLE FindFirstChangeNotificationA(LPCSTR path, BOOL watchSubtree, DWORD filter);
// Re-arms the handle: it is signalled again by the next change. FALSE for a handle of another kind.
BOOL FindNextChangeNotification(HANDLE handle);
BOOL FindCloseChangeNotification(HANDLE handle);

namespace win32 {

// One name created, deleted or renamed (either name of a rename), or written or changed in its
// attributes where the filter asks for it, in the folder where it lies (as watched, no separator
// at the end).
struct FolderChange {
    std::string folder;
    std::string name;
    bool isFolder = false;
};

// The changes the handle saw since it was last armed, in order, and the handle armed again in the
// same step, so that no change falls between the two. `complete` is false when the list cannot
// tell everything that changed (events lost, a watched folder itself removed or renamed, more
// changes than are kept): anything below the folder may then have changed. FALSE for a handle of
// another kind.
BOOL TakeFolderChanges(HANDLE handle, std::vector<FolderChange>* changes, bool* complete);

} // namespace win32
