// The skinned up-down control: it takes over a native up-down window (or makes one) and sets
// itself up from its creation record or from its skin template, whose arrow bitmaps it paints in
// place of the native arrows when the template makes it owner-drawn.
#pragma once

#include "WOXControlBase.h"
#include "WOXKnobTemplate.h"

#include <afxwin.h>

#include <cstdint>

#define WOXSPIN_CREATE 0x1u
#define WOXSPIN_SUBCLASS 0x2u
#define WOXSPIN_MOVEWINDOW 0x4u
#define WOXSPIN_RANGE 0x8u
#define WOXSPIN_POSITION 0x10u

// The template's steps and flags (the skin's names).
#define WOXSP_OPT_SUBCLASS 0x1u
#define WOXSP_OPT_CREATE 0x2u
#define WOXSP_OPT_MOVEWINDOW 0x4u
#define WOXSP_FLAG_OWNERDRAWN 0x1u
#define WOXSP_FLAG_NOOVERLAP 0x2u

struct WOXSpinButtonCreate {
    uint32_t flags = 0;
    RECT rect{0, 0, 10, 10};
    CWnd* pParent = nullptr;
    UINT id = 101;
    DWORD style = 0;
    int32_t low = 0;
    int32_t high = 100;
    int32_t position = 0;
};

class CWOX_SpinButtonCtrl : public CWnd, public CWOX_ControlBase {
    DECLARE_DYNAMIC(CWOX_SpinButtonCtrl)

public:
    CWOX_SpinButtonCtrl() = default;
    ~CWOX_SpinButtonCtrl() override;

    // Takes over an existing native up-down window; false for another window class.
    bool AttachToNative(HWND upDown);
    // Steps in flag order; parent and id stand in for the record's when given (non-null, not 0).
    // False when a window step fails or there is no record.
    bool ConfigureFromRecord(CWnd* parent, UINT id, const WOXSpinButtonCreate* record);
    // The template's steps in this order, parent and id as above: with no window yet, create a
    // native up-down child (WOXSP_OPT_CREATE, the creation record's default rectangle) or attach
    // to the dialog item (WOXSP_OPT_SUBCLASS); WOXSP_OPT_MOVEWINDOW moves the window's edges by
    // the template's correction; WOXSP_OPT_INIT takes its flags; WOXSP_OPT_SETDIBS its six arrow
    // bitmaps with their placements and borders. False without a template or a window.
    bool ConfigureFromTemplate(CWnd* parent, UINT id, const WOXSpinButtonTemplate* look);
    HWND GetControlHwnd() const override { return GetSafeHwnd(); }

    DWORD GetSpinFlags() const { return m_spinFlags; }
    // The look the template gave (bitmaps are the skin's, not owned).
    const WOXSpinButtonTemplate& GetLook() const { return m_look; }
    // Which arrow shows which of its three pictures: -1 none, 0 the upper (left) arrow, 1 the
    // lower (right) one.
    int GetPressedArrow() const { return m_pressedArrow; }
    int GetHotArrow() const { return m_hotArrow; }
    // The image drawn for an arrow (0 upper or left, 1 lower or right) in the current state:
    // pressed, else highlighted, else default, each falling back to the default picture.
    int ImageOfArrow(int arrow) const;
    // The arrow's rectangle in client coordinates (the halves of the client, across the
    // control's direction).
    RECT ArrowRect(int arrow) const;

    int GetPos32() const;
    int SetPos32(int position);
    void SetRange32(int low, int high);
    void GetRange32(int* low, int* high) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    bool OwnerDrawn() const;
    int ArrowAt(CPoint point) const;
    void SetArrowStates(int pressed, int hot);

    DWORD m_spinFlags = 0;
    WOXSpinButtonTemplate m_look;
    int m_pressedArrow = -1;
    int m_hotArrow = -1;
    bool m_trackingLeave = false;
};
