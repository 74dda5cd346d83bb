// A desktop's text/uri-list of any content: decoding answers local absolute paths without NUL
// bytes, and a drop block made of them reads back the same.
#include "win32/filedrop.h"

#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// The seeds mix CRLF, lone CR and lone LF line ends with escaped, cut-off and NUL escapes, a
// comment and foreign hosts.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "file:///home/l%C3%A9a/Vid%C3%A9os/%C3%A9t%C3%A9.wav\r\nfile:///tmp/b%20c.wav\r\n",
        "# comment\r\nfile://localhost/x/y.mpg\r\nhttp://host/z.wav\r\nfile://other/w.wav\n",
        "FILE:/a%2Fb%00c\rfile:///%%%25\r\nfile:///q.wav?x#y",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = win32::DecodeUriList(text);
    for (const std::string& p : paths)
        if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos)
            std::abort();
    HDROP drop = win32::MakeDropBlock(paths, POINT{1, 2}, false);
    if (!drop)
        return 0;
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    if (DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0) != paths.size())
        std::abort();
    for (UINT i = 0; i < paths.size(); ++i) {
        // One byte more than the path leaves room for the terminator, while the returned length
        // leaves it out: "/tmp/b c.wav" needs 13 bytes and must answer 12.
        std::string back(paths[i].size() + 1, '\0');
        if (DragQueryFileA(drop, i, back.data(), static_cast<UINT>(back.size())) != paths[i].size() ||
            back.compare(0, paths[i].size(), paths[i]) != 0)
            std::abort();
    }
    // DragFinish frees the block, so it has to follow the last query.
    DragFinish(drop);
    return 0;
}
