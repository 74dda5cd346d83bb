// GetJunctionTarget: a link to a folder stands for the folder it resolves to.
#include "win32/junction.h"

#include "win32/errors.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

DWORD GetJunctionTarget(LPCSTR path, LPSTR buffer, DWORD size) {
    if (!path || !*path)
        return 0;
    struct stat link {};
    struct stat target {};
    if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode))
        return 0;
    if (stat(path, &target) != 0 || !S_ISDIR(target.st_mode))
        return 0; // dangling, a loop, or a link to a file
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return 0;
    const size_t length = std::strlen(resolved);
    DWORD answer = static_cast<DWORD>(length);
    if (!buffer || size < length + 1) {
        answer = static_cast<DWORD>(length + 1);
    } else {
        std::memcpy(buffer, resolved, length + 1);
    }
    std::free(resolved);
    return answer;
}
