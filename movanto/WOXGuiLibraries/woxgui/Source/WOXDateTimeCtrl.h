// The skinned date-time picker: the platform's picker, which keeps the date handling, editing and
// its notifications, with a skinned drop-down button laid over the native one (presses are passed
// on, so the native picker reacts as if its own button was used), a skinned up-down control taking
// over the native one of DTS_UPDOWN pickers, a skin bitmap for the background and, through border
// insets, a frame, and a font given as a logical font.
#pragma once

#include "WOXDIB.h"
#include "WOXGuiTypes.h"
#include "WOXListener.h"
#include "WOXSpinButtonCtrl.h"
#include "WOXUniButton.h"

#include <afxcmn.h>

#include <algorithm>
#include <cstdint>

#define WOXDTP_CREATE 0x1u
#define WOXDTP_SUBCLASS 0x2u
#define WOXDTP_MOVEWINDOW 0x4u
#define WOXDTP_PARTS 0x8u
#define WOXDTP_FONT 0x10u
#define WOXDTP_BACKGROUND 0x20u
#define WOXDTP_INSETS 0x40u

// Parts values.
#define WOXDTP_PART_DROPBUTTON 1u
#define WOXDTP_PART_SPIN 2u

class CWOX_DateTimeCtrl;

class CWOX_DateTimeCtrlListener : public CWOX_Listener {
public:
    // True: the listener skins the part itself (the template is not applied).
    virtual bool OnCreateDropButton(const CWOX_Sender&, CWOX_UniButton* /*button*/,
                                    const WOXUniButtonTemplate* /*buttonTemplate*/) {
        return false;
    }
    virtual bool OnCreateSpin(const CWOX_Sender&, CWOX_SpinButtonCtrl* /*spin*/,
                              const WOXSpinButtonCreate* /*spinTemplate*/) {
        return false;
    }
};

class CWOX_DateTimeCtrlListenerAccu : public CWOX_ListenerAccu {
public:
    virtual bool FireCreateDropButton(const CWOX_Sender& sender, CWOX_UniButton* button,
                                      const WOXUniButtonTemplate* buttonTemplate);
    virtual bool FireCreateSpin(const CWOX_Sender& sender, CWOX_SpinButtonCtrl* spin,
                                const WOXSpinButtonCreate* spinTemplate);

protected:
    uint8_t m_dispatching = 0;

private:
    template <class Call> bool FirstThatTakes(DWORD maskValue, Call call);
};

struct WOXDateTimeCreate {
    uint32_t flags = 0;
    RECT rect{0, 0, 10, 10};
    CWnd* pParent = nullptr;
    UINT id = 101;
    DWORD style = 0;
    DWORD exStyle = 0;
    uint32_t parts = 0;
    const WOXUniButtonTemplate* pButtonTemplate = nullptr;
    const WOXSpinButtonCreate* pSpinTemplate = nullptr;
    // The up-down control's skin template (the picker template's "spin.template"), may be null.
    const WOXSpinButtonTemplate* pSpinLook = nullptr;
    LOGFONTA font{};
    const CWOX_DIBBase* pBackground = nullptr;
    tagsWOXGUIGenericOptions backgroundRequest;
    RECT borderInsets{0, 0, 0, 0};
};

class CWOX_DateTimeCtrl : public CDateTimeCtrl, public CWOX_DateTimeCtrlListenerAccu, public CWOX_UniButtonListener {
    DECLARE_DYNAMIC(CWOX_DateTimeCtrl)

public:
    CWOX_DateTimeCtrl();
    ~CWOX_DateTimeCtrl() override;

    bool CreateFromDescription(const WOXDateTimeCreate& record);
    bool CreateParts(uint32_t parts, const WOXUniButtonTemplate* buttonTemplate, const WOXSpinButtonCreate* spinTemplate,
                     const WOXSpinButtonTemplate* spinLook = nullptr);
    bool CreateDropButton(const WOXUniButtonTemplate* buttonTemplate);
    // Without a listener taking the part, the record's steps and then the skin template's.
    bool SubclassSpin(const WOXSpinButtonCreate* spinTemplate, const WOXSpinButtonTemplate* spinLook = nullptr);
    void SetFontFromLogFont(const LOGFONTA& font, bool redraw);
    bool SetBackground(const CWOX_DIBBase* bitmap, const tagsWOXGUIGenericOptions& request);
    RECT SetBorderInsets(const RECT& insets);
    RECT GetBorderInsets() const { return m_borderInsets; }
    void GetDropButtonRect(RECT* rect) const;
    CPoint DropButtonToClient(CPoint point) const;
    bool DrawBackground(HDC dc, const RECT& dest, const RECT& insets) const;

    uint32_t GetParts() const { return m_parts; }
    CWOX_UniButton& GetDropButton() { return m_dropButton; }
    CWOX_SpinButtonCtrl& GetSpin() { return m_spin; }
    const CWOX_DIB& GetBackground() const { return m_background; }
    // How often the frame was recalculated (SetWindowPos with SWP_FRAMECHANGED).
    int GetFrameRecalculations() const { return m_frameRecalculations; }

    // Button forwarding.
    void OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEnable(BOOL enable);
    // The reflected control colour: no brush, so the parent's colour handling applies.
    afx_msg HBRUSH CtlColor(CDC* dc, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    bool BackgroundUsable() const { return !m_background.IsEmpty(); }
    bool AnyInset() const;
    void RecalculateFrame();

    uint32_t m_parts = 0;
    CWOX_UniButton m_dropButton;
    CWOX_SpinButtonCtrl m_spin;
    HFONT m_font = nullptr;
    RECT m_borderInsets{0, 0, 0, 0};
    CWOX_DIB m_background;
    tagsWOXGUIGenericOptions m_backgroundRequest;
    int m_frameRecalculations = 0;
};

// Registers "CWOX_DateTimeCtrl" with the control factory (a class already registered stays).
void RegisterDateTimeControlFactory();
