// The off-screen surface of a control (or a skinned dialog): a 32-bit top-down DIB section in a
// memory DC of the control's size, drawn between AttachDC and DetachDC and then copied or
// alpha-blended onto the screen. A transparent surface keeps the visibility mask of what was
// drawn, for hit tests of shaped controls.
#pragma once

#include "WOXProperty.h"
#include "WOXSmartPointer.h"
#include "WOXVisibilityMask.h"

#include <afxwin.h>

#include <cstdint>

// Blit modes of BlitParameters.
constexpr int32_t WOXRC_BLIT_PAINT = 0; // copy, as paint handlers use it
constexpr int32_t WOXRC_BLIT_COPY = 1;  // BitBlt SRCCOPY (also every unknown mode)
constexpr int32_t WOXRC_BLIT_ALPHA = 3; // AlphaBlend, constant alpha and per-pixel source alpha
constexpr int32_t WOXRC_BLIT_NONE = 4;  // transfers nothing; the blit answers false

struct BlitParameters {
    int32_t mode = WOXRC_BLIT_PAINT;
    uint8_t alpha = 255;
};

// Surface flags (SetSurfaceFlags).
constexpr uint32_t WOXRC_SURFACE_DIRECT = 0x1;      // no off-screen bitmap: draw into the attached DC
constexpr uint32_t WOXRC_SURFACE_TRANSPARENT = 0x2; // composed by alpha; keeps a visibility mask

class IWOXMemoryRC {
public:
    virtual ~IWOXMemoryRC() = default;
    // The device context drawing is meant for (the paint DC).
    virtual void AttachDC(CDC* target) = 0;
    // Drawing is finished; a transparent surface then builds its visibility mask once.
    virtual void DetachDC() = 0;
    // Copies (or, mode 3, alpha-blends and scales) the surface into rect of the target. False
    // when nothing was transferred.
    virtual bool Blit(CDC* target, const RECT& rect, const BlitParameters& params) = 0;
    // Blit with that mode and alpha 255.
    virtual bool BlitSimple(CDC* target, const RECT& rect, int32_t mode) = 0;
    // The device context to draw into; the bitmap is made on first need. Null without one.
    virtual CDC* GetDC() = 0;
    // True while drawing goes to the off-screen bitmap.
    virtual bool IsBuffered() const = 0;
    virtual void SetTransparent(bool transparent) = 0;
    virtual bool IsTransparent() const = 0;
    // All bytes zero (transparent black), and the surface becomes transparent.
    virtual void ClearSurface() = 0;
};

class CWOXControlRC : public IWOXMemoryRC {
public:
    using Mask = SmartPointer<CVisibilityMask>;

    CWOXControlRC();
    // A surface of that size (its bitmap comes with the first GetDC).
    CWOXControlRC(int width, int height);
    CWOXControlRC(const CWOXControlRC&) = delete;
    CWOXControlRC& operator=(const CWOXControlRC&) = delete;
    ~CWOXControlRC() override;

    void AttachDC(CDC* target) override;
    void DetachDC() override;
    bool Blit(CDC* target, const RECT& rect, const BlitParameters& params) override;
    bool BlitSimple(CDC* target, const RECT& rect, int32_t mode) override;
    CDC* GetDC() override;
    bool IsBuffered() const override;
    void SetTransparent(bool transparent) override;
    bool IsTransparent() const override;
    void ClearSurface() override;

    virtual void SetSurfaceFlags(uint32_t flags);
    virtual uint32_t GetSurfaceFlags() const;
    // A new size marks the bitmap stale and empties the mask; the same size changes nothing.
    virtual void SetSurfaceSize(int32_t width, int32_t height);
    virtual CSize GetSurfaceSize() const;
    virtual Mask GetVisibilityMask() const;
    virtual void SetVisibilityMask(Mask mask);

    // Relative to the surface's top-left corner; true without a mask or with an empty one.
    bool IsPointVisible(int x, int y) const;

    // ---- direct access ----
    int GetWidth() const;
    int GetHeight() const;
    // True once a bitmap of the current size exists.
    bool HasSurface() const;
    // The pixels (BGRA, top row first) of the bitmap made for the current size; null before.
    uint8_t* GetBits() const;
    // Drops bitmap, memory DC and mask; the size stays, the next GetDC makes them again.
    void Release();

    conceptual::Property<CWOXControlRC, uint32_t, conceptual::ReadWrite> SurfaceFlags{
        this, &CWOXControlRC::GetSurfaceFlags, &CWOXControlRC::SetSurfaceFlags};
    conceptual::Property<CWOXControlRC, CSize, conceptual::ReadWrite> SurfaceSize{
        this, &CWOXControlRC::GetSurfaceSize, &CWOXControlRC::SetSurfaceSizeValue};
    conceptual::Property<CWOXControlRC, Mask, conceptual::ReadWrite> VisibilityMask{
        this, &CWOXControlRC::GetVisibilityMask, &CWOXControlRC::SetVisibilityMask};

private:
    struct State;

    void SetSurfaceSizeValue(CSize size) { SetSurfaceSize(size.cx, size.cy); }
    void CreateBitmap();
    void SelectBitmap();
    void DeselectBitmap();
    void UpdateVisibilityMask();

    CWOXControlRC* m_pOwner = this;
    SmartPointer<State> m_state;
};
