// The rotary knob: an owner-drawn child window holding a value between 0 and a maximum, shown as
// an angle by its painter and changed by dragging (linearly or along the rim), single clicks on
// either half, the forwarded wheel and double clicks that toggle between the default and the
// last value set away from it. Changes go to the property-changed listeners and, as window
// messages, to the notify window.
#pragma once

#include "WOXGuiConstants.h"
#include "WOXKnobGUIBase.h"
#include "WOXKnobGUIExtended.h"
#include "WOXMemoryRC.h"
#include "WOXSimpleControl.h"

#include <cstdint>
#include <memory>

#define WM_WOX_KNOB_VALUE 0x9004
#define WM_WOX_HOVER 0x901A

// Style bits of the knob.
#define WOXKNOB_KEYED_FACE 0x1u
#define WOXKNOB_ENDLESS 0x2u
#define WOXKNOB_ANGULAR 0x10u
#define WOXKNOB_BITMAP_SIZE 0x20u
#define WOXKNOB_EXTENDED 0x40u

// Steps of CreateFromDescription (its flags word).
#define WOXKNOB_DESC_ATTACH 0x1u
#define WOXKNOB_DESC_CREATE 0x2u
#define WOXKNOB_DESC_PLACE 0x4u
#define WOXKNOB_DESC_INIT 0x8u
#define WOXKNOB_DESC_COLORS 0x10u
#define WOXKNOB_DESC_INSET 0x20u
#define WOXKNOB_DESC_ARC 0x40u
#define WOXKNOB_DESC_POINTER 0x80u
#define WOXKNOB_DESC_CENTER 0x100u

struct KnobDescription {
    uint32_t flags = 0;
    uint32_t windowStyle = 0;
    CWOXRect rect{0, 0, 10, 10};
    uint32_t style = 0;
    uint32_t framework0 = 0;
    int32_t centerX = -1, centerY = -1;
    int32_t maximum = 0;
    int32_t value = 0;
    int32_t defaultValue = 0;
    const CWOX_DIB* skin = nullptr;
    uint32_t framework1[2] = {0, 0};
    CWOXRect faceRect;
    CWOXRect arcRect;
    CWOXRect pointerRect;
    COLORREF indicatorColor = 0;
    COLORREF indicatorDefaultColor = 0;
    int32_t indicatorInset = 0;
};

struct WOXKnobTemplate;

class CWOX_Knob : public CWOX_SimpleControl {
    DECLARE_DYNAMIC(CWOX_Knob)

public:
    CWOX_Knob();
    ~CWOX_Knob() override;

    // 1 on success, 0 when a step fails (see the step list in the source).
    int CreateFromDescription(CWnd* parent, UINT id, const KnobDescription* description);
    // The description a skin template and a designer entry make.
    static KnobDescription DescriptionFromTemplate(const WOXKnobTemplate& record, const RECT& placement,
                                                   DWORD windowStyle);

    virtual bool IsAngularDragAllowed() const { return true; }
    virtual int32_t GetValueRaw() const { return m_value; }
    virtual void SetValueRaw(int32_t v);
    virtual int32_t GetDefaultValue() const { return m_defaultValue; }
    virtual void SetDefaultValue(int32_t v);
    virtual int32_t GetPreviousValue() const { return m_previousValue; }
    virtual int32_t GetMaxValue() const { return m_maxValue; }
    virtual void SetMaxValue(int32_t v);

    // Clamped into 0 .. maximum; nothing when unchanged unless forced.
    void SetValue(int32_t v, bool force);
    int32_t GetValue() const { return Value.Get(); }
    void Redraw(bool erase);
    void CreatePainter(DWORD style);
    void ReleasePainter();
    void LoadKnobBitmap(int kind, const CWOX_DIB* source, const RECT* sourceRect);
    void SetCenter(CPoint point);
    void SetIndicatorColors(COLORREF colour, COLORREF defaultColour);
    int SetIndicatorInset(int inset);
    void SetNotifyWindow(CWnd* window) { m_pNotify = window; }
    CWnd* GetNotifyWindow() const { return m_pNotify; }
    CWOX_KnobGUIBase* GetPainter() const { return m_pPainter.get(); }
    CWOXControlRC& GetControlRC() { return m_surface; }
    int GetDragMode() const { return m_dragMode; }
    void InitControl() override;

    // Draws into the surface as the paint handler does; false when nothing could be drawn.
    bool RenderToSurface();
    // The rim point (client coordinates) the cursor is placed on for the value in a client
    // rectangle.
    static POINT RimPoint(const RECT& client, double fraction, bool endless);
    // 0 .. 1 along the sweep for an offset from the centre.
    static double AngleFraction(int dx, int dy, bool endless);
    void StepBy(int32_t d);

    conceptual::Property<CWOX_Knob, int32_t, conceptual::ReadWrite> Value{this, &CWOX_Knob::GetValueRaw,
                                                                         &CWOX_Knob::SetValueRaw};
    conceptual::Property<CWOX_Knob, int32_t, conceptual::ReadWrite> DefaultValue{
        this, &CWOX_Knob::GetDefaultValue, &CWOX_Knob::SetDefaultValue};
    conceptual::Property<CWOX_Knob, int32_t, conceptual::ReadOnly> PreviousValue{this,
                                                                                &CWOX_Knob::GetPreviousValue};
    conceptual::Property<CWOX_Knob, int32_t, conceptual::ReadWrite> MaxValue{this, &CWOX_Knob::GetMaxValue,
                                                                            &CWOX_Knob::SetMaxValue};

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg LRESULT OnWoxWheel(WPARAM delta, LPARAM keys);
    DECLARE_MESSAGE_MAP()

private:
    void Fire(int code);
    void PostValue(int32_t v);
    bool IsEndless() const { return (CWOX_ControlBase::GetStyle() & WOXKNOB_ENDLESS) != 0; }
    void Press(CPoint point);
    void DragTo(int x, int y, const RECT& client);

    CWnd* m_pNotify = nullptr;
    int32_t m_maxValue = 0;
    int32_t m_value = 0;
    int32_t m_defaultValue = 0;
    int32_t m_previousValue = 0;
    int32_t m_lastMouseX = 0, m_lastMouseY = 0;
    int m_dragMode = 0;
    CWOX_Knob* m_pKnobOwner = this;
    std::unique_ptr<CWOX_KnobGUIBase> m_pPainter;
    CWOXControlRC m_surface;
};

void RegisterKnobControlFactory();
