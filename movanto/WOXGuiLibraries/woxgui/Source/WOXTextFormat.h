// Text drawing formats: font, colour, offsets and DrawText flags, singly or as a numbered set.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

class CWOXTextFormat {
public:
    CWOXTextFormat();
    virtual ~CWOXTextFormat() = default;
    CWOXTextFormat(const CWOXTextFormat&) = default;
    CWOXTextFormat& operator=(const CWOXTextFormat&) = default;

    void SetFont(const LOGFONT& font);
    const LOGFONT& GetFont() const { return m_font; }
    bool HasFont() const { return m_bHasFont; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    // Added to the edges of the rectangle the text is drawn into.
    const RECT& GetOffsetRect() const { return m_offset; }
    void SetOffsetRect(const RECT& offset) { m_offset = offset; }
    UINT GetDrawTextFormat() const { return m_uFormat; }
    void SetDrawTextFormat(UINT format) { m_uFormat = format; }

    // A new copy owned by the caller.
    virtual CWOXTextFormat* Clone() const;

    // Draws the text transparently in this format; a font face that cannot be used falls back to
    // the default face. Answers DrawText's result, 0 without a DC or text.
    int Draw(HDC hdc, const char* text, const RECT& rect) const;

private:
    LOGFONT m_font{};
    bool m_bHasFont = false;
    COLORREF m_textColor = RGB(0, 0, 0);
    RECT m_offset{};
    UINT m_uFormat = DT_LEFT | DT_TOP | DT_SINGLELINE;
};

// Text formats by number; the set owns them.
class CWOXMultipleTextFormat {
public:
    CWOXMultipleTextFormat() = default;
    virtual ~CWOXMultipleTextFormat() = default;
    CWOXMultipleTextFormat(const CWOXMultipleTextFormat&) = delete;
    CWOXMultipleTextFormat& operator=(const CWOXMultipleTextFormat&) = delete;

    // Takes ownership of the format and puts it under the index, replacing (and deleting) one
    // there. False, with nothing taken, for a null format.
    bool Add(int index, int reserved, CWOXTextFormat* format);
    bool Remove(int index);
    // Null when the index has no format.
    CWOXTextFormat* Get(int index) const;
    size_t GetCount() const { return m_formats.size(); }

    // A copy of the whole set owned by the caller.
    virtual CWOXMultipleTextFormat* Clone() const;

private:
    std::map<int, std::unique_ptr<CWOXTextFormat>> m_formats;
};
