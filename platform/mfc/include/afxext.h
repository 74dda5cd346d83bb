// Extensions of the framework: CBitmapButton (an owner-drawn button showing one of up to four
// bitmaps for its states).
#pragma once

#include "afxwin.h"

class CBitmapButton : public CButton {
    DECLARE_DYNAMIC(CBitmapButton)
public:
    CBitmapButton() = default;
    ~CBitmapButton() override;

    // The bitmaps come from the program's bitmap resources; there are none in this layer yet,
    // so these answer FALSE (ERROR_RESOURCE_TYPE_NOT_FOUND) unless the bitmaps are attached to
    // the members directly.
    BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = nullptr,
                     LPCTSTR lpszBitmapResourceFocus = nullptr, LPCTSTR lpszBitmapResourceDisabled = nullptr);
    BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                     UINT nIDBitmapResourceDisabled = 0);
    // Subclasses the dialog's button and loads the bitmaps named after its caption ("U", "D",
    // "F", "X" appended).
    BOOL AutoLoad(UINT nID, CWnd* pParent);
    // The button takes the size of its first bitmap.
    void SizeToContent();

    CBitmap m_bitmap;         // up
    CBitmap m_bitmapSel;      // pressed
    CBitmap m_bitmapFocus;    // with the focus
    CBitmap m_bitmapDisabled; // disabled

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};
