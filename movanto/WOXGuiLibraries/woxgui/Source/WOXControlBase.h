// The base of every skinned control: a shared descriptor, the flags (state) word, the control's
// properties read and written through overridable getters and setters, property-changed
// notifications and the legacy ini reads.
#pragma once

#include "WOXLegacyIniFileSupport.h"
#include "WOXProperty.h"
#include "WOXPropertyChangedListener.h"
#include "WOXSmartPointer.h"

#include <afxwin.h>

// The client size of a control.
using CWOXSize = CSize;

// Bits of the flags word (also the control's state word).
#define WOXCTRL_FLG_ENABLED 0x00000001u
#define WOXCTRL_FLG_PUSHED 0x00000002u
#define WOXCTRL_FLG_MOUSEOVER 0x00000004u
#define WOXCTRL_FLG_PRESSED 0x00000008u // while the control holds the mouse capture
#define WOXCTRL_FLG_FOCUS 0x00000020u
#define WOXCTRL_FLG_CHECKED 0x00000040u
#define WOXCTRL_FLG_HASTEXT 0x00000080u
#define WOXCTRL_FLG_ACTIVECAPTION 0x00000200u // caption static of an active dialog
#define WOXCTRL_FLG_NOINVALIDATE 0x00000400u  // no direct window invalidation
#define WOXCTRL_FLG_THUMBPRESSED 0x00001000u
#define WOXCTRL_FLG_THUMBSHOWN 0x00002000u

// Shared between a control and the description it was made from.
struct WOXControlDescriptor {
    int id = -1;       // control id; -1 until one is given
    DWORD options = 0; // the style word; its bits belong to each control kind
    bool initialized = false;
};

class CWOX_ControlBase : public CWOXPropertyChangedListenerAccu, public CWOXLegacyIniFileSupport {
public:
    using Descriptor = SmartPointer<WOXControlDescriptor>;
    template <class T> using ReadWrite = conceptual::Property<CWOX_ControlBase, T, conceptual::ReadWrite>;
    template <class T> using ReadOnly = conceptual::Property<CWOX_ControlBase, T, conceptual::ReadOnly>;

    // Starts with a fresh descriptor of its own (id -1, not initialised) and flags 1.
    CWOX_ControlBase();
    ~CWOX_ControlBase() override;
    CWOX_ControlBase(const CWOX_ControlBase&) = delete;
    CWOX_ControlBase& operator=(const CWOX_ControlBase&) = delete;

    // ---- descriptor ----
    const Descriptor& GetDescriptor() const { return m_descriptor; }
    // An empty pointer leaves the control without a descriptor.
    void SetDescriptor(const Descriptor& descriptor) { m_descriptor = descriptor; }
    // The descriptor's id; -1 without a descriptor.
    int GetControlId() const;
    void SetControlId(int id);
    // The descriptor's option word; 0 without a descriptor.
    DWORD GetStyle() const;
    void SetStyle(DWORD style);

    // ---- overridable property operations, in this order ----
    virtual CPoint GetPosition() const;
    virtual void SetPosition(int x, int y); // code 7 when it changed
    virtual CWOXSize GetSize() const;
    virtual void SetSize(int cx, int cy); // code 8 when it changed
    // 0 when the control's window is visible, not 0 otherwise (also without a window).
    virtual int GetVisibility() const;
    virtual void SetVisibility(int visibility);
    virtual CString GetText() const;
    virtual void SetText(CString text); // code 13 when it changed
    // 0 transparent .. 255 opaque; the base is always opaque and ignores the setter.
    virtual BYTE GetOpacity() const { return 255; }
    virtual void SetOpacity(BYTE /*opacity*/) {}

    // The control's window when it has one; the base has none. Window-backed controls answer
    // theirs, and visibility and window style are then read from it.
    virtual HWND GetControlHwnd() const { return nullptr; }

    // ---- flags (state) word ----
    virtual DWORD GetFlags() const { return m_dwFlags; }
    // Stores a changed value and fires code 6; an unchanged value fires nothing.
    virtual void SetFlags(DWORD flags);
    bool HasFlag(DWORD bit) const { return (GetFlags() & bit) != 0; }

    // ---- other words ----
    DWORD GetExtendedStyle() const { return m_dwExtendedStyle; }
    void SetExtendedStyle(DWORD style) { m_dwExtendedStyle = style; }
    // The style bits of the control's window (the stored word without a window).
    DWORD GetWindowStyle() const;
    void SetWindowStyle(DWORD style);
    CRect GetInsets() const { return m_insets; }
    void SetInsets(CRect insets) { m_insets = insets; }
    CString GetSecondText() const { return m_secondText; }
    void SetSecondText(CString text) { m_secondText = text; }

    // Called by the designer once the control's template or creation record is applied; derived
    // controls extend it and call the base.
    virtual void InitControl();
    // TRUE when InitControl ran, and always without a descriptor.
    BOOL IsInitialized() const;
    BYTE GetAlpha() const { return GetOpacity(); }

    // The sender record of this control's notifications: this control part and the control id
    // of its window (0 without a window).
    CWOX_Sender MakeSender() const;

    // ---- properties (owner: this control) ----
    ReadWrite<DWORD> flags{this, &CWOX_ControlBase::GetFlags, &CWOX_ControlBase::SetFlags};
    ReadWrite<CPoint> position{this, &CWOX_ControlBase::GetPosition, &CWOX_ControlBase::SetPositionValue};
    ReadWrite<CWOXSize> size{this, &CWOX_ControlBase::GetSize, &CWOX_ControlBase::SetSizeValue};
    ReadWrite<int> visibility{this, &CWOX_ControlBase::GetVisibility, &CWOX_ControlBase::SetVisibility};
    ReadWrite<CString> text{this, &CWOX_ControlBase::GetText, &CWOX_ControlBase::SetText};
    ReadWrite<CString> secondText{this, &CWOX_ControlBase::GetSecondText, &CWOX_ControlBase::SetSecondText};
    ReadWrite<BYTE> opacity{this, &CWOX_ControlBase::GetOpacity, &CWOX_ControlBase::SetOpacity};
    ReadWrite<DWORD> style{this, &CWOX_ControlBase::GetStyle, &CWOX_ControlBase::SetStyle};
    ReadWrite<DWORD> extendedStyle{this, &CWOX_ControlBase::GetExtendedStyle,
                                   &CWOX_ControlBase::SetExtendedStyle};
    ReadWrite<DWORD> windowStyle{this, &CWOX_ControlBase::GetWindowStyle, &CWOX_ControlBase::SetWindowStyle};
    ReadWrite<CRect> insets{this, &CWOX_ControlBase::GetInsets, &CWOX_ControlBase::SetInsets};
    ReadOnly<int> controlId{this, &CWOX_ControlBase::GetControlId};

protected:
    // Fires a property-changed code; codes 7 and 8 carry the sender id 0.
    void NotifyPropertyChanged(int code);

private:
    void SetPositionValue(CPoint point) { SetPosition(point.x, point.y); }
    void SetSizeValue(CWOXSize value) { SetSize(value.cx, value.cy); }

    Descriptor m_descriptor;
    DWORD m_dwFlags = WOXCTRL_FLG_ENABLED;
    DWORD m_dwExtendedStyle = 0;
    DWORD m_dwWindowStyle = 0;
    CRect m_insets;
    CPoint m_position;
    CWOXSize m_size;
    int m_nVisibility = 1;
    CString m_text;
    CString m_secondText;
};
