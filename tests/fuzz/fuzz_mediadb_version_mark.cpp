// Comments of schema objects of any content: the mark reader answers a mark or none, and a mark
// it reads formats back to a comment it reads the same.
#include "VersionMark.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    woxdba::VersionMark mark;
    if (woxdba::ParseVersionMark(text, mark)) {
        woxdba::VersionMark again;
        if (!woxdba::ParseVersionMark(woxdba::FormatVersionMark(mark), again) || again.size != mark.size ||
            again.version != mark.version)
            std::abort();
    }
    woxdba::IsOutdated(false, text, 3);
    return 0;
}
