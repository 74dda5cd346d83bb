// The reference-counted video frame: one packed bitmap, an optional 8-bit alpha bitmap of the
// same size and a VideoFrameRequest as its format. Consumers reach frames only through
// IWOXVideoFrame; CWOXVideoFrame is the standard implementation, the frame pool's handles
// (video/VideoFrameAllocator.h) and the readers' frames are others.
#pragma once

#include "frames/VideoFrameRequest.h"
#include "RuViCore/CoreMemory.h"

#include <com/unknown.h>
#include <windows.h>

DEFINE_GUID(IID_IWOXVideoFrame, 0xD11A897B, 0x9D82, 0x4F92, 0xA4, 0x15, 0x75, 0x5A, 0x96, 0x49, 0x07, 0xD7);

struct IWOXVideoFrame : public IUnknown {
    // The image's header and pixels; null without image.
    STDMETHOD_(BITMAPINFOHEADER*, GetBitmapInfo)() PURE;
    STDMETHOD_(BYTE*, GetBits)() PURE;
    // The alpha bitmap's header and pixels; null without one or while it is hidden.
    STDMETHOD_(BITMAPINFOHEADER*, GetAlphaBitmapInfo)() PURE;
    STDMETHOD_(BYTE*, GetAlphaBits)() PURE;
    // Bytes held by image and alpha (a hidden alpha included).
    STDMETHOD_(DWORD, GetSize)() PURE;
    STDMETHOD(GetFormat)(VideoFrameRequest* format) PURE;
    STDMETHOD(GetDimensions)(SIZE* size) PURE;
    STDMETHOD_(double, GetAspectRatio)() PURE;
    STDMETHOD_(LONG, GetBufferWidth)() PURE;
    STDMETHOD(GetRect)(RECT* rect) PURE;
    STDMETHOD_(DWORD, GetFlags)() PURE;
    STDMETHOD(SetRect)(const RECT* rect) PURE;
    // VFF_READONLY and VFF_BORROWED cannot be cleared once set, VFF_ALPHA_HIDDEN needs an alpha.
    STDMETHOD(SetFlags)(DWORD flags) PURE;

protected:
    ~IWOXVideoFrame() = default;
};

// A frame that forwards to a frame it holds (the pool's handles): lets the frame functions reach
// the frame inside. Found with dynamic_cast.
class IVideoFrameHolder {
public:
    virtual IWOXVideoFrame* HeldFrame() const = 0;

protected:
    ~IVideoFrameHolder() = default;
};

class CWOXVideoFrame : public IWOXVideoFrame, public CUnknown {
public:
    // Takes the bitmaps; frees them when it dies only with ownsBitmaps. The count starts at 0:
    // the makers below hand it out with one reference.
    CWOXVideoFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* alpha, const VideoFrameRequest& format,
                   bool ownsBitmaps, TMemoryType memoryType);
    ~CWOXVideoFrame() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    STDMETHODIMP_(BITMAPINFOHEADER*) GetBitmapInfo() override;
    STDMETHODIMP_(BYTE*) GetBits() override;
    STDMETHODIMP_(BITMAPINFOHEADER*) GetAlphaBitmapInfo() override;
    STDMETHODIMP_(BYTE*) GetAlphaBits() override;
    STDMETHODIMP_(DWORD) GetSize() override;
    STDMETHODIMP GetFormat(VideoFrameRequest* format) override;
    STDMETHODIMP GetDimensions(SIZE* size) override;
    STDMETHODIMP_(double) GetAspectRatio() override;
    STDMETHODIMP_(LONG) GetBufferWidth() override;
    STDMETHODIMP GetRect(RECT* rect) override;
    STDMETHODIMP_(DWORD) GetFlags() override;
    STDMETHODIMP SetRect(const RECT* rect) override;
    STDMETHODIMP SetFlags(DWORD flags) override;

    TMemoryType MemoryType() const { return m_memoryType; }
    bool HasAlphaBitmap() const { return m_alpha != nullptr; }
    // The alpha bitmap as stored, whether hidden or not; reading it changes nothing.
    BITMAPINFOHEADER* StoredAlphaBitmapInfo() const { return m_alpha; }
    // Replaces the whole record (no layout check: SetVideoFrameRequest checks).
    void ReplaceFormat(const VideoFrameRequest& format) { m_format = format; }
    void SetMemoryType(TMemoryType type) { m_memoryType = type; }
    bool OwnsBitmaps() const { return m_ownsBitmaps; }

private:
    BITMAPINFOHEADER* m_image;
    BITMAPINFOHEADER* m_alpha;
    VideoFrameRequest m_format;
    bool m_ownsBitmaps;
    TMemoryType m_memoryType;
};

// The frame request rules that belong to the video engine above (video/Video1.h): it registers
// them here so that frames can be made for a record. Without them no frame can be made for a
// record (null) and a wrapped bitmap gets no subtype.
struct VideoFrameRequestServices {
    BITMAPINFOHEADER* (*allocBitmap)(const VideoFrameRequest* request, TMemoryType memoryType);
    void (*initFromBitmap)(VideoFrameRequest* request, const BITMAPINFOHEADER* header, double aspect,
                           LONG width);
};
void SetVideoFrameRequestServices(const VideoFrameRequestServices& services);

// Request flags of the frame makers (the pool's AVF_* values).
#define VFR_BLACK 0x1u
#define VFR_ALPHA 0x2u
#define VFR_ALPHA_OPAQUE 0x4u

// The frame makers. Every frame returned carries one reference for the caller; null is failure.
IWOXVideoFrame* CreateVideoFrameForFormat(const VideoFrameRequest* format, DWORD requestFlags,
                                          TMemoryType memoryType, const char* sourceFile, int sourceLine);
IWOXVideoFrame* NewVideoFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* alpha, double aspectRatio,
                              LONG visibleWidth, bool ownsBitmaps, TMemoryType memoryType);
// A standard frame that owns its bitmaps and that only the caller holds (one reference), given
// the record NewVideoFrame makes for its picture: flags cleared, pixels left as they are. False,
// and nothing changed, for any other frame.
bool RenewVideoFrame(IWOXVideoFrame* frame, double aspectRatio, LONG visibleWidth);
IWOXVideoFrame* CloneVideoFrameEx(IWOXVideoFrame* source, TMemoryType memoryType, bool withAlpha,
                                  bool shareWhenPossible);
IWOXVideoFrame* CloneVideoFrame(IWOXVideoFrame* source, TMemoryType memoryType);

HRESULT SetVideoFrameAlphaHidden(IWOXVideoFrame* frame, bool hide);
// Equal buffer widths (each the width when 0), heights and subtypes.
bool IsSameFrameLayout(const VideoFrameRequest* a, const VideoFrameRequest* b);
HRESULT SetVideoFrameRequest(IWOXVideoFrame* frame, const VideoFrameRequest* format);
void SetVideoFrameMemoryType(IWOXVideoFrame* frame, TMemoryType memoryType);
void SetBlack(IWOXVideoFrame* frame);
void FillVideoFrame(IWOXVideoFrame* frame, COLORREF color);

// Shows a hidden alpha for a short look and hides it again when it goes (copies, the pool's
// matching); the frame must not be in use by another thread meanwhile.
class CAlphaLook {
public:
    explicit CAlphaLook(IWOXVideoFrame* frame) : m_frame(frame), m_flags(frame->GetFlags()) {
        if (m_flags & VFF_ALPHA_HIDDEN)
            m_frame->SetFlags(m_flags & ~VFF_ALPHA_HIDDEN);
    }
    ~CAlphaLook() {
        if (m_flags & VFF_ALPHA_HIDDEN)
            m_frame->SetFlags(m_flags);
    }
    bool WasHidden() const { return (m_flags & VFF_ALPHA_HIDDEN) != 0; }
    CAlphaLook(const CAlphaLook&) = delete;
    CAlphaLook& operator=(const CAlphaLook&) = delete;

private:
    IWOXVideoFrame* m_frame;
    DWORD m_flags;
};

// The CWOXVideoFrame a frame is or holds, or null.
CWOXVideoFrame* AsStandardVideoFrame(IWOXVideoFrame* frame);
