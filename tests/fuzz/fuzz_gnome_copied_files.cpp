// A file manager's x-special/gnome-copied-files text of any content: reading it answers local
// absolute paths without NUL bytes, and the text offered for them reads back the same list and
// the same cut or copy.
#include "user_xclipboard.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "cut\nfile:///home/l%C3%A9a/Vid%C3%A9os/clip%201.avi\nfile:///tmp/b.wav",
        "copy\r\nfile://localhost/x/y.mpg\r\nhttp://host/z.wav\r\n# note\r\nfile:///%%%25\n",
        "cut",
        "move\nfile:///a.wav",
        "copy\nfile:///a%00b\nFILE:/c%2Fd\n\n",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool cut = false;
    const std::vector<std::string> paths = win32::user::ParseGnomeCopiedFiles(text, &cut);
    for (const std::string& p : paths)
        if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos)
            std::abort();
    if (paths.empty())
        return 0;
    bool cutBack = !cut;
    if (win32::user::ParseGnomeCopiedFiles(win32::user::FormatGnomeCopiedFiles(paths, cut), &cutBack) !=
            paths ||
        cutBack != cut)
        std::abort();
    return 0;
}
