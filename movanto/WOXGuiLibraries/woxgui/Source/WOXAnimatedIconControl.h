// The side of a control that owns an animated icon: made on first use, given the control's window
// for its timer, placement and redraws.
#pragma once

#include "WOXAnimatedIcon.h"

class IWOXAnimatedIconControl {
public:
    virtual ~IWOXAnimatedIconControl() = default;
    virtual int LoadIconFrames(const CWOX_DIB* source, const RECT* sourceRect, uint32_t frameCount,
                               uint32_t drawFlags) = 0;
    virtual CWOX_DIB* GetIconFrameDIB() = 0;
    virtual uint32_t GetIconFrameCount() const = 0;
    virtual RECT SetIconMargins(const RECT& margins) = 0;
    virtual RECT GetIconMargins() const = 0;
    virtual uint32_t SetIconFrame(uint32_t frame) = 0;
    virtual uint32_t GetIconFrame() const = 0;
    virtual int GetIconRect(RECT* rect) = 0;
    virtual int RedrawIcon() = 0;
    virtual UINT_PTR SetIconTimer(UINT_PTR timerId, UINT interval) = 0;
    virtual void KillIconTimer(UINT_PTR timerId) = 0;
    virtual int SetIconAnimation(const AnimationParameters& parameters) = 0;
    virtual UINT_PTR StartIconAnimation() = 0;
    virtual void StopIconAnimation(bool backToFirst) = 0;
};

// A control deriving from this and from CWnd lends the icon its window.
class CWOXAnimatedIconControl : public IWOXAnimatedIconControl {
public:
    CWOXAnimatedIconControl() = default;
    ~CWOXAnimatedIconControl() override;
    CWOXAnimatedIconControl(const CWOXAnimatedIconControl&) = delete;
    CWOXAnimatedIconControl& operator=(const CWOXAnimatedIconControl&) = delete;

    int LoadIconFrames(const CWOX_DIB* source, const RECT* sourceRect, uint32_t frameCount,
                       uint32_t drawFlags) override;
    CWOX_DIB* GetIconFrameDIB() override;
    uint32_t GetIconFrameCount() const override;
    RECT SetIconMargins(const RECT& margins) override;
    RECT GetIconMargins() const override;
    uint32_t SetIconFrame(uint32_t frame) override;
    uint32_t GetIconFrame() const override;
    // The client rectangle less the margins; 0 without output, window or icon.
    int GetIconRect(RECT* rect) override;
    // Invalidates the icon's rectangle without erasing; 1 when the control is a window object.
    int RedrawIcon() override;
    UINT_PTR SetIconTimer(UINT_PTR timerId, UINT interval) override;
    void KillIconTimer(UINT_PTR timerId) override;
    int SetIconAnimation(const AnimationParameters& parameters) override;
    UINT_PTR StartIconAnimation() override;
    void StopIconAnimation(bool backToFirst) override;
    virtual IWOXAnimatedIcon* CreateAnimatedIcon();

    // The static's drawing: 0 without icon.
    int DrawIconToDC(CDC* dc);
    // The button's drawing: onto the surface with per-pixel alpha, else onto its DC.
    void DrawIcon(IWOXMemoryRC* surface);
    // Every WM_TIMER of the control comes here; the icon's own ticks step it.
    void OnIconTimer(UINT_PTR timerId);
    // The icon, null until first use.
    IWOXAnimatedIcon* GetAnimatedIcon() const { return m_pIcon; }

protected:
    // The control's window, null when it is not a window object or has no window yet.
    CWnd* GetIconWindow() const;

private:
    IWOXAnimatedIcon* Icon();

    IWOXAnimatedIcon* m_pIcon = nullptr;
};
