// The painter base: a control keeps its state and hands the drawing to a painter, which turns the
// state and the skin's looks into pixels on the control's off-screen surface. Every painter has
// an alpha, a colour, a rectangle and an option word, each as a property bound to its own getter
// and setter; what they mean is each painter's.
#pragma once

#include "Forward.h"
#include "WOXGuiTypes.h"
#include "WOXProperty.h"

class CWOX_ControlBase;

class CWOX_ControlGUIBase {
public:
    CWOX_ControlGUIBase() = default;
    CWOX_ControlGUIBase(const CWOX_ControlGUIBase&) = delete;
    CWOX_ControlGUIBase& operator=(const CWOX_ControlGUIBase&) = delete;
    virtual ~CWOX_ControlGUIBase() = default;

    // Marks the cached drawing stale; control may be null.
    virtual void Invalidate(CWOX_ControlBase* control) = 0;
    // True while the cached drawing is current.
    virtual bool IsValid() const = 0;
    // The four looks. Each draws nothing for a null surface or control, or a surface without DC.
    virtual void DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) = 0;
    virtual void DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) = 0;
    virtual void DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) = 0;
    virtual void DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) = 0;

    virtual unsigned char GetAlpha() const = 0;
    virtual void SetAlpha(unsigned char alpha) = 0;
    virtual WOXColor GetColor() const = 0;
    virtual void SetColor(WOXColor color) = 0;
    virtual CWOXRect GetRect() const = 0;
    virtual void SetRect(CWOXRect rect) = 0;
    virtual unsigned GetOptions() const = 0;
    virtual void SetOptions(unsigned options) = 0;

    template <class T> using Prop = conceptual::Property<CWOX_ControlGUIBase, T, conceptual::ReadWrite>;
    Prop<unsigned char> Alpha{this, &CWOX_ControlGUIBase::GetAlpha, &CWOX_ControlGUIBase::SetAlpha};
    Prop<WOXColor> Color{this, &CWOX_ControlGUIBase::GetColor, &CWOX_ControlGUIBase::SetColor};
    Prop<CWOXRect> Rect{this, &CWOX_ControlGUIBase::GetRect, &CWOX_ControlGUIBase::SetRect};
    Prop<unsigned> Options{this, &CWOX_ControlGUIBase::GetOptions, &CWOX_ControlGUIBase::SetOptions};

protected:
    CWOX_ControlGUIBase* m_pOwner = this;
};
