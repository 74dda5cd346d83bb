// Shortening a text to a pixel width with an ellipsis. Works on characters, not bytes, so that
// a UTF-8 text is never cut inside a character.
#include "model/ModelMessages.h"

#include <string>
#include <vector>

namespace {

// The text split into its UTF-8 characters (a stray byte counts as one character).
std::vector<std::string> SplitCharacters(const char* text) {
    std::vector<std::string> out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int n = 1;
        if (*p >= 0xC0 && *p < 0xF8)
            n = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : 2;
        int k = 1;
        while (k < n && (p[k] & 0xC0) == 0x80)
            ++k;
        out.emplace_back(reinterpret_cast<const char*>(p), k);
        p += k;
    }
    return out;
}

std::string Join(const std::vector<std::string>& chars) {
    std::string s;
    for (const std::string& c : chars)
        s += c;
    return s;
}

int WidthOf(const std::vector<std::string>& chars, TextWidthFn measure, void* context) {
    const std::string s = Join(chars);
    return measure(s.c_str(), static_cast<int>(s.size()), context);
}

} // namespace

void FitTextWithEllipsisBy(CString& text, int maxWidth, BOOL fromStart, TextWidthFn measure, void* context) {
    if (!measure || text.IsEmpty())
        return;
    std::vector<std::string> chars = SplitCharacters(text.GetString());
    if (WidthOf(chars, measure, context) <= maxWidth)
        return;
    auto at = [&](size_t fromEdge) -> std::string& {
        return fromStart ? chars[fromEdge] : chars[chars.size() - 1 - fromEdge];
    };
    for (size_t i = 0; i < 3 && chars.size() > i + 1; ++i)
        at(i) = ".";
    while (chars.size() >= 2 && WidthOf(chars, measure, context) > maxWidth) {
        if (chars.size() > 4)
            at(3) = ".";
        if (fromStart)
            chars.erase(chars.begin());
        else
            chars.pop_back();
    }
    text = Join(chars).c_str();
}
