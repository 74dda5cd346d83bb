// A dialog base without a skin: the dialog in a grey-blue ground with black text, its edit fields
// and list boxes light on a dark ground. While such a dialog object lives it also is the
// program's dialog colours, so that drawing code reading them meanwhile uses the dialog's.
// Beside it, the two helpers of the dialogs that step through a movie's objects.
#pragma once

#include <afxwin.h>

struct PlayListEntry;
struct ProjektInfo;

class CMyBeautyDialog : public CDialog {
public:
    static constexpr COLORREF kBackground = 0xA19894; // red 0x94, green 0x98, blue 0xA1
    static constexpr COLORREF kControl = 0x585351;    // red 0x51, green 0x53, blue 0x58

    // Takes over the program's dialog colours until it is destroyed; objects alive at the same
    // time give them back when destroyed in the reverse order of their making.
    CMyBeautyDialog(UINT templateId, CWnd* parent = nullptr);
    ~CMyBeautyDialog() override;

protected:
    // The client area in the program's current background colour.
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    // Edit fields and list boxes: white on the control colour with the control brush; every
    // other control black on the background colour with the background brush. Derived dialogs
    // call it first and may change their own controls' colours after.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT type);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_savedBackground;
    COLORREF m_savedControl;
    CBrush m_backgroundBrush;
    CBrush m_controlBrush;
};

// The object's frame at its start in the video output; nothing for null.
void ShowObjectFrame(PlayListEntry* object);
// Scrolls the movie's current track view so that the object's start lies in its middle; nothing
// when either is null.
void ScrollViewToObject(ProjektInfo* arrangement, PlayListEntry* object);
