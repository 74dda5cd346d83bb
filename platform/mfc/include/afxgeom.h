// CPoint, CSize and CRect: value types over POINT, SIZE and RECT with the framework's operators.
// The rectangle arithmetic follows user32 (IntersectRect, UnionRect, SubtractRect).
#pragma once

#include <windows.h>

#include "win32/user.h"

// Lets the Win32 geometry structures be built, compared, moved and resized with C++ operators
// while they keep their plain memory layout. The classes add no data, so an object can go straight
// to a user32 call that takes the base structure. Points and sizes do their arithmetic inline;
// rectangles hand much of theirs to the user32 function of the same name, passing themselves
// through an implicit pointer conversion. Operators that mix the classes are declared inside them
// and defined after CRect, because their bodies need complete types.
class CSize;
class CRect;

class CPoint : public tagPOINT {
public:
    // A plain POINT starts with indeterminate coordinates; this one starts at (0,0).
    CPoint() noexcept : tagPOINT{0, 0} {}
    CPoint(int initX, int initY) noexcept : tagPOINT{initX, initY} {}
    CPoint(POINT initPt) noexcept : tagPOINT(initPt) {}
    CPoint(SIZE initSize) noexcept : tagPOINT{initSize.cx, initSize.cy} {}
    // The low word is x, the high word y, both signed (as in mouse messages).
    explicit CPoint(LPARAM dwPoint) noexcept
        : tagPOINT{static_cast<SHORT>(LOWORD(dwPoint)), static_cast<SHORT>(HIWORD(dwPoint))} {}

    void Offset(int xOffset, int yOffset) noexcept {
        x += xOffset;
        y += yOffset;
    }
    void Offset(POINT point) noexcept { Offset(point.x, point.y); }
    void Offset(SIZE size) noexcept { Offset(size.cx, size.cy); }
    void SetPoint(int X, int Y) noexcept {
        x = X;
        y = Y;
    }

    bool operator==(POINT point) const noexcept { return x == point.x && y == point.y; }
    bool operator!=(POINT point) const noexcept { return !(*this == point); }
    // An exact match for two CPoint operands. With the POINT overload alone the right operand
    // would convert to its base, and under the C++20 rule that also tries the operands reversed,
    // the two candidates would tie.
    bool operator==(const CPoint& point) const noexcept { return x == point.x && y == point.y; }
    bool operator!=(const CPoint& point) const noexcept { return !(*this == point); }
    void operator+=(SIZE size) noexcept { Offset(size); }
    void operator-=(SIZE size) noexcept { Offset(-size.cx, -size.cy); }
    void operator+=(POINT point) noexcept { Offset(point); }
    void operator-=(POINT point) noexcept { Offset(-point.x, -point.y); }

    CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const noexcept { return CPoint(x + point.x, y + point.y); }
    // The difference of two points is a distance, hence a CSize: (10,8) - (3,2) gives 7 by 6. The
    // sum of two points stays a CPoint.
    inline CSize operator-(POINT point) const noexcept;
    inline CRect operator+(const RECT* rect) const noexcept;
    inline CRect operator-(const RECT* rect) const noexcept;
};

class CSize : public tagSIZE {
public:
    CSize() noexcept : tagSIZE{0, 0} {}
    CSize(int initCX, int initCY) noexcept : tagSIZE{initCX, initCY} {}
    CSize(SIZE initSize) noexcept : tagSIZE(initSize) {}
    CSize(POINT initPt) noexcept : tagSIZE{initPt.x, initPt.y} {}
    // Explicit, so that a plain integer does not silently become a size. Both words are signed:
    // 0xFFFE0003 gives cx = 3 and cy = -2.
    explicit CSize(DWORD dwSize) noexcept
        : tagSIZE{static_cast<SHORT>(LOWORD(dwSize)), static_cast<SHORT>(HIWORD(dwSize))} {}

    bool operator==(SIZE size) const noexcept { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const noexcept { return !(*this == size); }
    bool operator==(const CSize& size) const noexcept { return cx == size.cx && cy == size.cy; }
    bool operator!=(const CSize& size) const noexcept { return !(*this == size); }
    void operator+=(SIZE size) noexcept {
        cx += size.cx;
        cy += size.cy;
    }
    void operator-=(SIZE size) noexcept {
        cx -= size.cx;
        cy -= size.cy;
    }
    void SetSize(int CX, int CY) noexcept {
        cx = CX;
        cy = CY;
    }

    CSize operator+(SIZE size) const noexcept { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const noexcept { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
    // A size combined with a point yields a point, as it does with the operands the other way
    // round.
    CPoint operator+(POINT point) const noexcept { return CPoint(cx + point.x, cy + point.y); }
    CPoint operator-(POINT point) const noexcept { return CPoint(cx - point.x, cy - point.y); }
    inline CRect operator+(const RECT* rect) const noexcept;
    inline CRect operator-(const RECT* rect) const noexcept;
};

// Right and bottom lie just outside the area, as in user32: {0,0,10,5} is 10 wide and covers x = 0
// to 9. The members do not keep the sides in order, so widths and heights can be negative until
// NormalizeRect is called.
class CRect : public tagRECT {
public:
    CRect() noexcept : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : tagRECT{l, t, r, b} {}
    CRect(const RECT& srcRect) noexcept : tagRECT(srcRect) {}
    // A null pointer is accepted and gives the rectangle 0,0,0,0. The operators that take a
    // rectangle pointer on their right side rely on this constructor.
    CRect(LPCRECT lpSrcRect) noexcept : tagRECT(lpSrcRect ? *lpSrcRect : RECT{0, 0, 0, 0}) {}
    // The size is added to the corner: point (5,5) with size (10,20) gives {5,5,15,25}.
    CRect(POINT point, SIZE size) noexcept
        : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) noexcept
        : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when left > right; the value is not clamped.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    // References into the rectangle, as the framework gives them.
    CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(this); }
    // RECT stores left, top, right, bottom in that order, so the second half of the object has the
    // layout of a point. Writing through the reference changes right and bottom, and this depends
    // on CPoint being exactly as large as POINT.
    CPoint& BottomRight() noexcept { return *(reinterpret_cast<CPoint*>(this) + 1); }
    const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const noexcept { return *(reinterpret_cast<const CPoint*>(this) + 1); }
    // Integer division drops the fraction toward zero: sides 0 and 5 give 2, sides -5 and 0 give
    // -2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
    void SwapLeftRight() noexcept { SwapLeftRight(this); }
    static void SwapLeftRight(LPRECT rect) noexcept {
        LONG temp = rect->left;
        rect->left = rect->right;
        rect->right = temp;
    }

    // These two conversions let a CRect stand wherever a rectangle pointer is expected, including
    // the LPCRECT parameters of this class.
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }

    // Empty: no area (right <= left or bottom <= top). Null: all four coordinates 0.
    BOOL IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
    // Stricter than empty: {5,5,5,5} is empty but not null.
    BOOL IsRectNull() const noexcept { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // Points on the left and top edges count as inside, points on the right and bottom edges as
    // outside.
    BOOL PtInRect(POINT point) const noexcept { return ::PtInRect(this, point); }

    void SetRect(int x1, int y1, int x2, int y2) noexcept { ::SetRect(this, x1, y1, x2, y2); }
    void SetRect(POINT topLeft, POINT bottomRight) noexcept {
        ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() noexcept { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT lpSrcRect) noexcept { ::CopyRect(this, lpSrcRect); }
    BOOL EqualRect(LPCRECT lpRect) const noexcept { return ::EqualRect(this, lpRect); }

    // Each side moves, so the width grows by twice x: {10,10,20,20} inflated by (2,3) becomes
    // {8,7,22,23}. Negative values shrink.
    void InflateRect(int x, int y) noexcept { ::InflateRect(this, x, y); }
    void InflateRect(SIZE size) noexcept { ::InflateRect(this, size.cx, size.cy); }
    // The four fields are read as margins for the matching sides, not as coordinates. The pointer
    // is dereferenced directly and must not be null.
    void InflateRect(LPCRECT lpRect) noexcept {
        left -= lpRect->left;
        top -= lpRect->top;
        right += lpRect->right;
        bottom += lpRect->bottom;
    }
    void InflateRect(int l, int t, int r, int b) noexcept {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // Shrinking past the middle turns the sides over instead of stopping at zero: {0,0,10,10}
    // deflated by 6 becomes {6,6,4,4}, which counts as empty.
    void DeflateRect(int x, int y) noexcept { ::InflateRect(this, -x, -y); }
    void DeflateRect(SIZE size) noexcept { ::InflateRect(this, -size.cx, -size.cy); }
    void DeflateRect(LPCRECT lpRect) noexcept {
        left += lpRect->left;
        top += lpRect->top;
        right -= lpRect->right;
        bottom -= lpRect->bottom;
    }
    void DeflateRect(int l, int t, int r, int b) noexcept {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }

    void OffsetRect(int x, int y) noexcept { ::OffsetRect(this, x, y); }
    void OffsetRect(SIZE size) noexcept { ::OffsetRect(this, size.cx, size.cy); }
    void OffsetRect(POINT point) noexcept { ::OffsetRect(this, point.x, point.y); }
    // Swaps the coordinates so that left <= right and top <= bottom.
    void NormalizeRect() noexcept {
        // The two axes are put in order independently: {20,5,10,15} becomes {10,5,20,15}.
        if (left > right)
            SwapLeftRight();
        if (top > bottom) {
            LONG temp = top;
            top = bottom;
            bottom = temp;
        }
    }
    void MoveToY(int y) noexcept {
        // Height() reads top, so bottom must be computed before top is overwritten. With top 10
        // and bottom 30, moving to 5 gives bottom 25, then top 5; in the reverse order the height
        // would change.
        bottom = Height() + y;
        top = y;
    }
    void MoveToX(int x) noexcept {
        // Same order as in MoveToY: Width() needs the old left.
        right = Width() + x;
        left = x;
    }
    void MoveToXY(int x, int y) noexcept {
        MoveToX(x);
        MoveToY(y);
    }
    void MoveToXY(POINT point) noexcept { MoveToXY(point.x, point.y); }

    // Without an overlap the result is FALSE and this rectangle becomes 0,0,0,0.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept {
        return ::IntersectRect(this, lpRect1, lpRect2);
    }
    // An empty source is ignored, so the result is then the other rectangle.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept { return ::UnionRect(this, lpRect1, lpRect2); }
    // The result must itself be a rectangle, so something is cut off only where the second one
    // spans the first completely in one direction. From {0,0,10,10}, {5,0,15,10} leaves
    // {0,0,5,10}, while {5,5,15,15} leaves it whole.
    BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) noexcept {
        return ::SubtractRect(this, lpRectSrc1, lpRectSrc2);
    }

    CRect& operator=(const RECT& srcRect) noexcept {
        ::CopyRect(this, &srcRect);
        return *this;
    }
    bool operator==(const RECT& rect) const noexcept { return ::EqualRect(this, &rect); }
    bool operator!=(const RECT& rect) const noexcept { return !::EqualRect(this, &rect); }
    bool operator==(const CRect& rect) const noexcept { return ::EqualRect(this, &rect); }
    bool operator!=(const CRect& rect) const noexcept { return !::EqualRect(this, &rect); }
    void operator+=(POINT point) noexcept { OffsetRect(point); }
    void operator+=(SIZE size) noexcept { OffsetRect(size); }
    // Adding a rectangle grows this one by margins, whereas adding a point or a size moves it.
    void operator+=(LPCRECT lpRect) noexcept { InflateRect(lpRect); }
    void operator-=(POINT point) noexcept { OffsetRect(-point.x, -point.y); }
    void operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); }
    void operator-=(LPCRECT lpRect) noexcept { DeflateRect(lpRect); }
    // This object is both source and destination.
    void operator&=(const RECT& rect) noexcept { ::IntersectRect(this, this, &rect); }
    void operator|=(const RECT& rect) noexcept { ::UnionRect(this, this, &rect); }

    CRect operator+(POINT pt) const noexcept {
        CRect rect(*this);
        rect.OffsetRect(pt);
        return rect;
    }
    CRect operator-(POINT pt) const noexcept {
        CRect rect(*this);
        rect.OffsetRect(-pt.x, -pt.y);
        return rect;
    }
    CRect operator+(SIZE size) const noexcept {
        CRect rect(*this);
        rect.OffsetRect(size);
        return rect;
    }
    CRect operator-(SIZE size) const noexcept {
        CRect rect(*this);
        rect.OffsetRect(-size.cx, -size.cy);
        return rect;
    }
    CRect operator+(LPCRECT lpRect) const noexcept {
        CRect rect(this);
        rect.InflateRect(lpRect);
        return rect;
    }
    CRect operator-(LPCRECT lpRect) const noexcept {
        CRect rect(this);
        rect.DeflateRect(lpRect);
        return rect;
    }
    CRect operator&(const RECT& rect2) const noexcept {
        CRect rect;
        ::IntersectRect(&rect, this, &rect2);
        return rect;
    }
    // Starting from an empty rectangle collects a bounding box correctly: {0,0,0,0} | {5,5,10,10}
    // is {5,5,10,10}, not {0,0,10,10}.
    CRect operator|(const RECT& rect2) const noexcept {
        CRect rect;
        ::UnionRect(&rect, this, &rect2);
        return rect;
    }
    // Scales every coordinate by multiplier / divisor, rounded to nearest.
    CRect MulDiv(int nMultiplier, int nDivisor) const noexcept;
};

inline CSize CPoint::operator-(POINT point) const noexcept {
    return CSize(x - point.x, y - point.y);
}
inline CRect CPoint::operator+(const RECT* rect) const noexcept {
    return CRect(rect) + *this;
}
// Although the point stands on the left, the result is the rectangle moved by the negated point:
// (2,3) - {10,10,20,20} gives {8,7,18,17}.
inline CRect CPoint::operator-(const RECT* rect) const noexcept {
    return CRect(rect) - *this;
}
// Moves the rectangle by the size and leaves its extent alone. A null pointer counts as 0,0,0,0.
inline CRect CSize::operator+(const RECT* rect) const noexcept {
    return CRect(rect) + *this;
}
inline CRect CSize::operator-(const RECT* rect) const noexcept {
    return CRect(rect) - *this;
}

// A data member or virtual function added to one of the classes would break the corner references
// and the passing of arrays of them as plain structures; this stops the build first.
static_assert(sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE) &&
              sizeof(CRect) == sizeof(RECT));
