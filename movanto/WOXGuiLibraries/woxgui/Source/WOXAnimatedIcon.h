// A small icon of a skinned control cut from a horizontal strip of frames in a skin bitmap,
// shown still or animated over a range of frames by a window timer of its control.
#pragma once

#include "Forward.h"

#include <afxwin.h>

#include <cstdint>

class CWOXAnimatedIconControl;

// Draw flags of an icon.
#define WOXICON_FLG_DRAW_TRANSPARENT 0x1u   // magenta pixels are left out
#define WOXICON_FLG_DRAW_PERPIXELALPHA 0x2u // the strip's alpha is drawn onto the surface

// The identifier of the icon's timer on its control's window.
constexpr UINT_PTR WOXICON_TIMER_ID = 6238;

struct AnimationParameters {
    uint32_t firstFrame = 0;
    uint32_t lastFrame = 0;
    uint32_t cycles = 0;    // 0: without end
    int32_t hold = 0;       // not 0: every tick keeps the current frame
    uint32_t interval = 30; // milliseconds between ticks
};

class IWOXAnimatedIcon {
public:
    virtual ~IWOXAnimatedIcon() = default;
    virtual int LoadFrames(const CWOX_DIB* source, const RECT* sourceRect, uint32_t frameCount,
                           uint32_t drawFlags) = 0;
    virtual CWOX_DIB* GetFrameDIB() = 0;
    virtual uint32_t GetFrameCount() const = 0;
    virtual RECT SetMargins(const RECT& margins) = 0;
    virtual RECT GetMargins() const = 0;
    virtual uint32_t SetFrame(uint32_t frame) = 0;
    virtual uint32_t GetFrame() const = 0;
    virtual void SetDrawFlags(uint32_t flags) = 0;
    virtual uint32_t GetDrawFlags() const = 0;
    virtual void DrawToSurface(IWOXMemoryRC* surface) = 0;
    virtual void DrawToDC(CDC* dc) = 0;
    virtual UINT_PTR GetTimerId() const = 0;
    virtual int SetAnimation(const AnimationParameters& parameters) = 0;
    virtual UINT_PTR StartAnimation() = 0;
    virtual void StopAnimation(bool backToFirst) = 0;
    virtual void StepAnimation() = 0;
};

class CWOXAnimatedIcon : public IWOXAnimatedIcon {
public:
    explicit CWOXAnimatedIcon(CWOXAnimatedIconControl* control) : m_pControl(control) {}
    ~CWOXAnimatedIcon() override;
    CWOXAnimatedIcon(const CWOXAnimatedIcon&) = delete;
    CWOXAnimatedIcon& operator=(const CWOXAnimatedIcon&) = delete;

    // 0 without source, rectangle or frames; on a failed copy the strip is gone. The current frame
    // and the animation stay.
    int LoadFrames(const CWOX_DIB* source, const RECT* sourceRect, uint32_t frameCount,
                   uint32_t drawFlags) override;
    CWOX_DIB* GetFrameDIB() override { return m_pFrameDIB; }
    uint32_t GetFrameCount() const override { return m_nFrameCount; }
    RECT SetMargins(const RECT& margins) override;
    RECT GetMargins() const override { return m_margins; }
    uint32_t SetFrame(uint32_t frame) override;
    uint32_t GetFrame() const override { return m_nCurrentFrame; }
    void SetDrawFlags(uint32_t flags) override { m_nDrawFlags = flags; }
    uint32_t GetDrawFlags() const override { return m_nDrawFlags; }
    void DrawToSurface(IWOXMemoryRC* surface) override;
    void DrawToDC(CDC* dc) override;
    UINT_PTR GetTimerId() const override { return m_nTimerId; }
    // 0 (nothing changed) when the last frame is below the first or either lies past the strip.
    int SetAnimation(const AnimationParameters& parameters) override;
    UINT_PTR StartAnimation() override;
    void StopAnimation(bool backToFirst) override;
    void StepAnimation() override;

    const AnimationParameters& GetAnimation() const { return m_animation; }
    uint32_t GetCyclesDone() const { return m_nCyclesDone; }
    // The strip's part of frame i (x, 0, width, height); false when nothing is to be drawn.
    bool GetFrameRect(uint32_t frame, RECT* rect) const;

private:
    // Where the frame goes: the icon rectangle's corner, else 0, 0.
    POINT TargetCorner() const;

    CWOXAnimatedIconControl* m_pControl;
    CWOX_DIB* m_pFrameDIB = nullptr;
    RECT m_margins{0, 0, 0, 0};
    uint32_t m_nFrameCount = 0;
    uint32_t m_nCurrentFrame = 0;
    uint32_t m_nCyclesDone = 0;
    AnimationParameters m_animation;
    UINT_PTR m_nTimerId = 0;
    uint32_t m_nDrawFlags = WOXICON_FLG_DRAW_TRANSPARENT;
};
