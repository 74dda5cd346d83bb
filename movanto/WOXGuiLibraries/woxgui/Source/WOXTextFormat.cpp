/*
 * Applies one text format to a DC for a single DrawText call and keeps formats in numbered sets.
 * Draw works on copies of the rectangle and the font, and puts the DC's background mode, colour
 * and font back before it returns. The set holds its formats through owning pointers, and cloning
 * the set calls Clone on each format.
 */
#include "WOXTextFormat.h"

#include "WOXFontFaces.h"

#include <cstring>

CWOXTextFormat::CWOXTextFormat() = default;

void CWOXTextFormat::SetFont(const LOGFONT& font) {
    m_font = font;
    m_font.lfFaceName[sizeof(m_font.lfFaceName) - 1] = '\0'; // a face name read from outside may lack its end
    m_bHasFont = true;
}

CWOXTextFormat* CWOXTextFormat::Clone() const {
    return new CWOXTextFormat(*this);
}

int CWOXTextFormat::Draw(HDC hdc, const char* text, const RECT& rect) const {
    if (!hdc || !text)
        return 0;
    RECT target = rect;
    // An offset of {2, 1, -2, -1} turns {0, 0, 100, 20} into {2, 1, 98, 19}.
    target.left += m_offset.left;
    target.top += m_offset.top;
    target.right += m_offset.right;
    target.bottom += m_offset.bottom;

    HFONT font = nullptr;
    if (m_bHasFont) {
        LOGFONT used = m_font;
        if (!IsFontFaceUsable(used.lfFaceName))
            used.lfFaceName[0] = '\0';
        // If this fails, font stays null and the text is drawn with the font the DC already holds.
        font = CreateFontIndirectA(&used);
    }
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    const COLORREF oldColor = ::SetTextColor(hdc, m_textColor);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const int result = DrawTextA(hdc, text, -1, &target, m_uFormat);
    SetBkMode(hdc, oldMode);
    ::SetTextColor(hdc, oldColor);
    if (font) {
        // A font must not be deleted while a DC still has it selected.
        SelectObject(hdc, oldFont);
        DeleteObject(font);
    }
    return result;
}

bool CWOXMultipleTextFormat::Add(int index, int /*reserved*/, CWOXTextFormat* format) {
    if (!format)
        return false;
    m_formats[index].reset(format);
    return true;
}

bool CWOXMultipleTextFormat::Remove(int index) {
    return m_formats.erase(index) != 0;
}

CWOXTextFormat* CWOXMultipleTextFormat::Get(int index) const {
    auto it = m_formats.find(index);
    return it == m_formats.end() ? nullptr : it->second.get();
}

CWOXMultipleTextFormat* CWOXMultipleTextFormat::Clone() const {
    auto* copy = new CWOXMultipleTextFormat;
    // Clone is virtual, so a derived format that overrides it keeps its type.
    for (const auto& [index, format] : m_formats)
        copy->m_formats[index].reset(format->Clone());
    return copy;
}
