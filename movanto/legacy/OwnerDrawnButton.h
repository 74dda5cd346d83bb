// A small owner-drawn push button showing a 16 x 16 icon centred on a plain face, with a thin
// two-colour edge, raised or pressed while held. GUI thread only.
#pragma once

#include <afxwin.h>

// Flags: the edge, the icon.
constexpr int ODB_EDGE = 0x1;
constexpr int ODB_ICON = 0x2;

class COwnerDrawnButton : public CButton {
public:
    COwnerDrawnButton();
    ~COwnerDrawnButton() override;
    COwnerDrawnButton(const COwnerDrawnButton&) = delete;
    COwnerDrawnButton& operator=(const COwnerDrawnButton&) = delete;

    void SetFlags(int flags) { m_flags = flags; }
    // Kept (and destroyed when replaced and with the button) only with the icon flag.
    void SetIcon(HICON icon);
    HICON Icon() const { return m_icon; }
    // 0: raised, pressed while selected; 1: always pressed; 2: always raised.
    void SetEdgeMode(int mode) { m_edgeMode = mode; }
    void DrawItem(LPDRAWITEMSTRUCT item) override;

private:
    COLORREF m_face, m_shadow, m_highlight;
    int m_flags = 0;
    HICON m_icon = nullptr;
    int m_edgeMode = 0;
};
