// String resources over the compiled-in string table, and the program's instance handle.
#include "win32/resources.h"

#include "resources/strings.h"
#include "win32/errors.h"

#include <cstring>
#include <dlfcn.h>

namespace win32 {

// The program's own module: the handle the dynamic loader gives for the main program, which is
// the same on every call (and what GetModuleHandleA(nullptr) answers).
HINSTANCE ProgramInstance() {
    static void* const program = dlopen(nullptr, RTLD_NOW);
    return reinterpret_cast<HINSTANCE>(program);
}

} // namespace win32

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (instance && instance != win32::ProgramInstance()) {
        // Other modules carry no string table here.
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = movanto_resources::FindString(id);
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    size_t length = std::strlen(text);
    if (size == 0) {
        // As LoadStringW: the buffer receives a pointer to the (read-only) text itself.
        const char* p = text;
        std::memcpy(buffer, &p, sizeof(p));
        return static_cast<int>(length);
    }
    size_t n = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
