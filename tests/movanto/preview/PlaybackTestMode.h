// A display mode that takes the program's frames in a colour format of its own (YUY2 unless
// told): the frame path of the mode base, showing a frame by keeping it.
#pragma once

#include "frames/MediaSubtypes.h"
#include "preview/PlaybackVideoModeHandler.h"
#include "preview/VideoModeBase.h"

// Joins the mode base, the playback handler and the playback interface in one object. PaintVideo
// passes to the handler base, while Handle_DoPaintVideo holds the latest frame it receives in
// shown until another call replaces it or the object is destroyed.
class PlaybackTestMode final : public CWoxVideoModeBase,
                               public CWoxPlaybackVideoModeHandler,
                               public IWoxPlaybackVideoMode {
public:
    explicit PlaybackTestMode(const GUID& subtype = MEDIASUBTYPE_YUY2, uint32_t displayFlags = 0,
                              double aspect = 4.0 / 3.0) {
        ResetToDefaults();
        VideoModeParams p;
        InitVideoModeParams(&p, false);
        p.colourFormat = subtype;
        p.displayFlags = displayFlags;
        p.aspectRatio = aspect;
        p.ModeType = 0;
        p.SettingsKind = 2;
        Create(&p, 0, nullptr);
    }
    // Only the playback interface is answered here; other ids, and a null out pointer, go on to
    // the mode base.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualGUID(riid, IID_IWoxPlaybackVideoMode)) {
            *object = static_cast<IWoxPlaybackVideoMode*>(this);
            AddRef();
            return S_OK;
        }
        return CWoxVideoModeBase::QueryInterface(riid, object);
    }
    // Both counting methods forward to the mode base, so references taken through either interface
    // share one count.
    STDMETHODIMP_(ULONG) AddRef() override { return CWoxVideoModeBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWoxVideoModeBase::Release(); }
    bool IsGraphReady() override { return true; }
    STDMETHODIMP PaintVideo(IWOXVideoFrame* frame, int flags) override {
        return CWoxPlaybackVideoModeHandler::PaintVideo(frame, flags);
    }
    STDMETHODIMP GetFrameFormat(VideoFrameRequest*) override { return E_NOTIMPL; }
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest*, int) override { return E_NOTIMPL; }
    STDMETHODIMP SetHandlerEnabled(int enabled) override { return SetEnabled(enabled); }
    const VideoModeParams* GetStoredParams() override { return &StoredParams(); }
    HRESULT Handle_DoPaintVideo(IWOXVideoFrame* frame, int) override {
        // The new reference is taken before the old one is dropped: if the same frame comes twice
        // and shown holds its only reference, the count goes 1, 2, 1 and never reaches 0. A null
        // frame just empties shown.
        if (frame)
            frame->AddRef();
        if (shown)
            shown->Release();
        shown = frame;
        return S_OK;
    }
    IWOXVideoFrame* shown = nullptr;

private:
    // Private, so an instance cannot live on the stack.
    ~PlaybackTestMode() override {
        if (shown)
            shown->Release();
    }
};
