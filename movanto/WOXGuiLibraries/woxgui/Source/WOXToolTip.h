// The skinned tool tip of the program's windows: tools registered by id with a rectangle of the
// owner window, a text set per tool, and a tip that the owner shows for one tool at once (a
// held button) or that shows after the mouse rests. Drawn by the platform's tool tip window.
#pragma once

#include <afxcmn.h>

class CWOX_ToolTip : public CToolTipCtrl {
public:
    CWOX_ToolTip() = default;
    ~CWOX_ToolTip() override = default;
    // A tip window for tools of the owner.
    BOOL Create(CWnd* owner);
    // The same with the window class style the tip's window is made with and the name of its
    // skin style; a name the skin does not describe gives the default look.
    BOOL Create(CWnd* owner, UINT classStyle, const char* styleName);
    const CString& GetStyleName() const { return m_styleName; }
    // Sets a tool's text and rectangle (owner client coordinates); the tool is added when new.
    void UpdateToolText(const char* text, UINT_PTR toolId, const RECT& rect);
    // Hides the tip, stops its show timer and suspends the rest tracking until the next Activate.
    void Suspend();
    // Rest tracking: once on, TrackMouse arms a show timer of 500 ms at the cursor's position,
    // and the tip of the tool set last shows when the cursor still rests there as it runs out.
    using CToolTipCtrl::Activate;
    void Activate();
    void TrackMouse();
    // Disarms the show timer when it is armed.
    void StopTimer();
    bool IsTracking() const { return m_tracking; }
    bool IsShowTimerArmed() const { return m_showArmed; }
    // Shows the tool's tip now and redraws it.
    void ShowTool(UINT_PTR toolId);
    bool IsTipShown() const;
    // The text the tip shows (or last showed).
    CString GetShownText() const;
    CString GetToolText(UINT_PTR toolId) const;

    // ---- Hooks of a program's tooltip ----
    // Reads up to four numbers of the key; the colour (red | green << 8 | blue << 16) is written
    // only when the first three lie in 0 to 255 and the fourth is absent or 0. True when the key
    // was found.
    virtual bool ReadSkinColor(const char* file, const char* section, const char* key, COLORREF* colour,
                               DWORD flags);
    // The paths of the link images ("bitmaps\\LnkU", "LnkH", "LnkD"); unchanged here.
    virtual void ResolveLinkImagePath(CString& path) { (void)path; }
    // The text of the tool of an owner id; left unset here.
    virtual void GetToolText(CString* result, UINT_PTR ownerId) { (void)result, (void)ownerId; }
    // The owner of the window under the cursor; unset and false here.
    virtual bool GetToolOwnerId(UINT_PTR* result, HWND windowUnderCursor) {
        (void)result, (void)windowUnderCursor;
        return false;
    }
    // Whether the tip may show now; true here.
    virtual bool CanShowTip(bool checkOwner) {
        (void)checkOwner;
        return true;
    }
    // The colours of the plain drawing style; left unset here.
    virtual void GetPlainColors(COLORREF* background, COLORREF* text) { (void)background, (void)text; }
    // The message posted for a clicked link; unchanged here.
    virtual UINT MapLinkMessage(UINT message) { return message; }

    // Hides a shown tip, forgets the current tool and owner and stops the timers.
    void HideAndReset();
    // With a current owner id, asks the owner of the window under the cursor: false when it has
    // none (id 0), else it becomes the current owner; true in every other case.
    bool RecheckOwnerUnderCursor();
    UINT_PTR GetCurrentOwnerId() const { return m_ownerId; }
    void SetCurrentOwnerId(UINT_PTR id) { m_ownerId = id; }

    // The one font every tooltip of the library draws with; setting it deletes the one before.
    static HFONT GetSharedFont();
    static void SetSharedFont(HFONT font);

private:
    BOOL CreateOfClass(CWnd* owner, const char* className);
    static void CALLBACK OnShowTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

    HWND m_owner = nullptr;
    CString m_styleName;
    UINT_PTR m_ownerId = 0;
    UINT_PTR m_lastTool = 0;
    bool m_tracking = false;
    bool m_restStored = false;
    bool m_showArmed = false;
    POINT m_rest{0, 0};
};
