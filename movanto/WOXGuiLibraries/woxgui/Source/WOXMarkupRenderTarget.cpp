#include "WOXMarkupEngine.h"

#include <cstring>

namespace markup {

GDIRenderTarget::GDIRenderTarget(HDC dc) : m_dc(dc) {}

GDIRenderTarget::~GDIRenderTarget() {
    if (m_dc && m_originalFont)
        SelectObject(m_dc, m_originalFont);
    for (auto& entry : m_fonts)
        DeleteObject(entry.second);
}

HFONT GDIRenderTarget::SelectStyle(const TextStyle& style) {
    if (!m_dc)
        return nullptr;
    HFONT font = nullptr;
    for (const auto& entry : m_fonts) {
        if (entry.first == style) {
            font = entry.second;
            break;
        }
    }
    if (!font) {
        LOGFONTA description{};
        description.lfHeight = -style.fontSize; // the em size in pixels
        description.lfWeight = style.fontWeight;
        description.lfUnderline = style.underline ? 1 : 0;
        description.lfCharSet = DEFAULT_CHARSET;
        strncpy(description.lfFaceName, style.fontFamily.c_str(), sizeof(description.lfFaceName) - 1);
        font = CreateFontIndirectA(&description);
        if (!font)
            return nullptr;
        m_fonts.emplace_back(style, font);
    }
    HGDIOBJ previous = SelectObject(m_dc, font);
    if (!m_originalFont)
        m_originalFont = previous;
    return font;
}

SIZE GDIRenderTarget::MeasureText(const TextStyle& style, const std::string& text) {
    SIZE size{0, style.fontSize};
    if (SelectStyle(style))
        GetTextExtentPoint32A(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void GDIRenderTarget::DrawRun(const TextStyle& style, int x, int y, const std::string& text) {
    if (!SelectStyle(style))
        return;
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, style.foreground);
    TextOutA(m_dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace markup
