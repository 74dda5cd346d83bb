// The skinned fader (slider): a position in a range with a default, drawn by its painter from
// the skin, dragged by its thumb, paged by clicks beside it and turned by the forwarded wheel.
// Listeners hear of position changes, mouse events, wheel turns and values set.
#pragma once

#include "WOXFaderGUIBase.h"
#include "WOXGuiConstants.h"
#include "WOXLayeredWindow.h"
#include "WOXListener.h"
#include "WOXMemoryRC.h"
#include "WOXSimpleControl.h"
#include "core/TimerService.h"

#include <memory>

struct WOXFaderTemplate;

// Options of the fader beside the painter's style bits.
#define WOXF_OPT_DRAGGING 0x8u    // the user drags: positions are refused unless forced
#define WOXF_OPT_EMPTYRANGE 0x2000u // cleared by SetEmptyRange(true)

class CWOX_Fader;

// The window of the thumb animation; its 16-bit value is the fader's position while a position
// animation runs.
class CWOX_FaderAnimationWindow : public CWOX_LayeredWindow {
public:
    explicit CWOX_FaderAnimationWindow(CWOX_Fader* fader) : m_pFader(fader) {}
    short GetOpacity() const override;
    void SetOpacity(short value) override;
    bool m_bNotify = false;

private:
    CWOX_Fader* m_pFader;
};

// The thumb-animation record (style bit 0x20000).
struct FaderAnimation {
    bool active = false; // while the user drags the thumb
    int32_t leftWidth = 0;
    int32_t rightWidth = 0;
    SmartPointer<CWOX_DIB> left, middle, right;
    bool rightSide = false;
    std::unique_ptr<CWOX_FaderAnimationWindow> window;
    CWOXHighPerformanceTimer timer;
};

class CWOX_FaderListener : public CWOX_Listener {
public:
    virtual void OnFaderPositionChanged(const CWOX_Sender& /*sender*/, long /*position*/, bool /*byUser*/) {}
    // code 1: button pressed, 2: released.
    virtual void OnFaderMouseEvent(const CWOX_Sender& /*sender*/, int /*code*/, long /*value*/) {}
    // False takes the wheel from the fader.
    virtual bool OnFaderWheel(const CWOX_Sender& /*sender*/, int /*delta*/) { return true; }
    virtual void OnFaderValueSet(const CWOX_Sender& /*sender*/, long /*value*/) {}
};

class CWOX_FaderListenerAccu : public CWOX_ListenerAccu {
public:
    enum : unsigned { kPositionChanged = 0, kMouseEvent = 1, kWheel = 2, kValueSet = 3 };
    void FirePositionChanged(const CWOX_Sender& s, long position, bool byUser) {
        FireEvent<CWOX_FaderListener>(kPositionChanged,
                                      [&](CWOX_FaderListener* l) { l->OnFaderPositionChanged(s, position, byUser); });
    }
    void FireMouseEvent(const CWOX_Sender& s, int code, long value) {
        FireEvent<CWOX_FaderListener>(kMouseEvent, [&](CWOX_FaderListener* l) { l->OnFaderMouseEvent(s, code, value); });
    }
    // True when every listener lets the fader have the wheel.
    bool FireWheel(const CWOX_Sender& s, int delta) {
        return FireConsent<CWOX_FaderListener>(kWheel, [&](CWOX_FaderListener* l) { return l->OnFaderWheel(s, delta); });
    }
    void FireValueSet(const CWOX_Sender& s, long value) {
        FireEvent<CWOX_FaderListener>(kValueSet, [&](CWOX_FaderListener* l) { l->OnFaderValueSet(s, value); });
    }
};

class CWOX_Fader : public CWOX_SimpleControl {
    DECLARE_DYNAMIC(CWOX_Fader)

public:
    using AnimationPtr = SmartPointer<FaderAnimation>;

    CWOX_Fader();
    ~CWOX_Fader() override;

    // A static-style child window (no text) of that rectangle and id.
    BOOL CreateFader(const RECT& rect, CWnd* parent, UINT id, DWORD style = 0x10000120);
    // Style, bitmaps, margins and thumb size from a skin template.
    void ApplyTemplate(const WOXFaderTemplate& record);

    long GetPos() const { return m_pos; }
    long GetDefaultPos() const { return m_default; }
    long GetRangeMin() const { return m_min; }
    long GetRangeMax() const { return m_max; }
    long GetPageSize() const { return m_page; }
    AnimationPtr GetAnimation() const { return m_animation; }

    // The range (an inverted one is put in order) and the default clamped into it.
    void SetRange(long minimum, long maximum, long defaultPos);
    // A new range with the default position kept; false when the default had to be clamped.
    bool SetRangeKeepDefault(long minimum, long maximum);
    long SetPageSize(long size);
    void SetThumbSize(float percent);
    bool SetEmptyRange(bool empty);
    // Clamped; refused while dragging when the lock is respected. True when the position changed.
    bool SetPos(long position, bool respectLock, bool notify);
    bool SetPosEx(long position, bool notify, bool force);
    long GetCurvedPos() const { return m_pos; }
    void Refresh(bool erase);
    void SetBlitTemplate(const tagsWOXGUIGenericOptions& recipe, int state);
    void SetPainterColours(bool on, WOXColor colour, long value1, long value2);
    int GetPainterColours(WOXColor* colour, long* value1, long* value2) const;

    CWOX_FaderListenerAccu& GetListeners() { return m_listeners; }
    CWOX_FaderGUIBase* GetPainter() const { return m_pPainter.get(); }
    CWOXControlRC& GetControlRC() { return m_surface; }
    bool RenderToSurface();
    void InitControl() override;
    // The thumb-animation record, made on first need.
    FaderAnimation& EnsureAnimation();

    conceptual::Property<CWOX_Fader, long, conceptual::ReadWrite> Position{this, &CWOX_Fader::GetPos,
                                                                          &CWOX_Fader::StorePos};
    conceptual::Property<CWOX_Fader, AnimationPtr, conceptual::ReadOnly> Animation{this, &CWOX_Fader::GetAnimation};

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg LRESULT OnWoxWheel(WPARAM delta, LPARAM keys);
    DECLARE_MESSAGE_MAP()

private:
    void StorePos(long position);
    void Fire(int code) { FirePropertyChanged(MakeSender(), code); }

    std::unique_ptr<CWOX_FaderGUIBase> m_pPainter;
    CWOXControlRC m_surface;
    CWOX_FaderListenerAccu m_listeners;
    AnimationPtr m_animation;
    long m_pos = 0, m_default = 0, m_min = 0, m_max = 100, m_page = 10;
    DWORD m_options = WOXF_OPT_EMPTYRANGE;
    bool m_bDragging = false;
    WOXColor m_painterColour{0, 0, 0, 255};
    long m_painterValues[2] = {0, 0};
    bool m_bPainterColours = false;
    tagsWOXGUIGenericOptions m_blitTemplates[3];
};

// Moves the fader to the position through the library's smooth position animation, telling its
// listeners (when asked) of every step. A position outside 16 bits is set at once.
void AnimateFaderPosition(CWOX_Fader* fader, long position, bool notify);

void RegisterFaderControlFactory();
