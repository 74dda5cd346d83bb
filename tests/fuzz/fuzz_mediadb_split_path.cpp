// Any text split as a path: never a fault, the parts always join to the full path, the folder
// and name rejoin to it, and joining the parts again and canonicalising stay in bounds.
#include "SplitPath.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // a path ends at its first NUL
    CSplitPath path(text.c_str());
    const CString joined = path.GetDrive() + path.GetDirectory() + path.GetFileTitle() + path.GetExtension();
    if (joined.str() != path.GetFullPath().str() || (path.GetFolderPath() + path.GetFileName()).str() != joined.str())
        std::abort();
    CSplitPath made;
    made.Make(path.GetDrive(), path.GetDirectory(), path.GetFileTitle(), path.GetExtension());
    made.SetFileName(path.GetFileName());
    if (made.Canonicalize() && made.GetDirectory().GetLength() >= 261)
        std::abort();
    return 0;
}
