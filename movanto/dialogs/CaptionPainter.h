// The caption bar of a top-level window drawn with the program's own picture: the painter lets
// Windows paint the non-client area except the caption and copies a caption bitmap that the
// window draws once per size and activation state (asked with its paint message).
#pragma once

#include "dialogs/SubclassWnd.h"

// lParam of the paint message: the window draws its caption of this size into dc.
struct CaptionPaintRequest {
    int width;
    int height;
    CDC* dc;
};

class CCaptionPainter : public CSubclassWnd {
public:
    CCaptionPainter();
    ~CCaptionPainter() override;

    // Hooks the window; paintMessage is sent with wParam = the state (0 inactive, 1 active) and
    // lParam = a CaptionPaintRequest, or with 0 and 0 when colours or settings changed.
    BOOL Install(CWnd* window, UINT paintMessage);
    // The same for a window that hands the painter its messages from its own procedure: it passes
    // those Wants names to Dispatch, and the painter's default handling is rest.
    BOOL Attach(CWnd* window, UINT paintMessage, RestProc rest, void* context);
    // Whether an attached painter takes the message.
    BOOL Wants(UINT message) const {
        switch (message) {
        case WM_NCPAINT:
        case WM_NCACTIVATE:
        case WM_SETTEXT:
        case WM_SYSCOLORCHANGE:
        case WM_WININICHANGE:
        case WM_NCDESTROY:
            return IsAttached();
        default:
            return FALSE;
        }
    }

    int GetCachedWidth() const { return m_cachedWidth; }
    BOOL IsActiveState() const { return m_active; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnNcPaint(HRGN region);
    virtual BOOL OnNcActivate(BOOL active);
    virtual void OnSetText(LPCSTR text);

private:
    void PaintCaption();
    void DropBitmaps();

    CBitmap m_bitmaps[2];
    int m_cachedWidth = 0;
    int m_cachedHeight = 0;
    BOOL m_active = FALSE;
    UINT m_paintMessage = 0;
};
