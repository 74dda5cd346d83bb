// Fitting and wrapping of requester messages: random texts, widths and break bits. Each wrapped
// line fits the width or is a single character, and only blanks (and line ends) go missing.
#include "dialogs/ReqTextFit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Widths from the character: 3 to 18 pixels, lines 12 high.
SIZE Measure(const char* text, int length) {
    int width = 0;
    for (int i = 0; i < length; ++i)
        width += 3 + (static_cast<unsigned char>(text[i]) % 16);
    return SIZE{width, 12};
}

std::string Kept(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int width = 1 + data[0] * 3;
    const DWORD style = static_cast<DWORD>(data[1]) << 1 | ((data[2] & 1) ? REQ_KEEP_BLANKS : 0);
    const std::string message(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::vector<std::string> lines = WrapRequesterLines(SplitRequesterLines(message), width, style, Measure);
    std::string joined;
    for (const std::string& line : lines) {
        const int w = Measure(line.data(), static_cast<int>(line.size())).cx;
        // A line wider than the width holds one character (of up to four UTF-8 bytes).
        if (w > width && line.size() > 4)
            std::abort();
        joined += line;
    }
    if (Kept(joined) != Kept(message))
        std::abort();
    const ReqTextFit fit = FitRequesterText(message, style, width, nullptr, message, Measure);
    if (fit.measured && Kept(fit.text) != Kept(message))
        std::abort();
    return 0;
}
