// Rich text arrives from title files and templates: any bytes must read without a crash or
// unbounded recursion, and what was read must write RTF that reads back to the same text.
#include "rtf_document.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace win32::rtf;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    Document doc;
    if (!ReadRtf(in, CharFormat{}, doc).ok)
        return 0;
    if (doc.paragraphCount() != 1 + static_cast<size_t>(std::count(doc.text().begin(), doc.text().end(), kParagraphMark)))
        std::abort();
    const std::string out = WriteRtf(doc, 0, doc.size());
    Document back;
    if (!ReadRtf(out, CharFormat{}, back).ok || back.text() != doc.text())
        std::abort();
    for (size_t i = 0; i < doc.size(); ++i)
        if (!(back.formatAt(i) == doc.formatAt(i)))
            std::abort();
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\f0\\fs96\\cf1\\b Movanto Titre 48\\par\\pard\\ql\\fs0\\highlight1\\ul caf\\'e9\\u8364?\\line x\\par}",
        "{\\rtf1{\\*\\unknown {nested}}{\\info{\\title t}}\\fs99999999 big\\uc2\\u-3913??\\tab\\{\\}\\\\}",
        "{\\rtf1 {\\b {\\i {\\ul open",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
