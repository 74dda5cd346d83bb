// The frame path of display modes that show frames the program sends: each frame is checked
// against the mode's parameters (size, aspect, colour format), converted to the mode's colour
// format when needed and handed to the mode's Handle_DoPaintVideo, with the conversion and the
// sending measured on the engine's performance tree.
#pragma once

#include "frames/VideoFrame.h"
#include "video/VideoModeInterfaces.h"

class CLoggerRegistryItem;

// The display modes' logger "WoxVideoMode" (level 1 until the user stores another).
CLoggerRegistryItem& VideoModeLog();

class CWoxPlaybackVideoModeHandler {
public:
    CWoxPlaybackVideoModeHandler();
    virtual ~CWoxPlaybackVideoModeHandler() = default;
    CWoxPlaybackVideoModeHandler(const CWoxPlaybackVideoModeHandler&) = delete;
    CWoxPlaybackVideoModeHandler& operator=(const CWoxPlaybackVideoModeHandler&) = delete;

    // Checks size and aspect, prepares (converts) the frame and shows it; each refusal is logged.
    virtual HRESULT PaintVideo(IWOXVideoFrame* frame, int flags);
    virtual HRESULT BeginSendFrame(IWOXVideoFrame* frame, int flags);
    virtual HRESULT EndSendFrame(IWOXVideoFrame* frame, int flags);
    // Shows a prepared frame; E_FAIL here.
    virtual HRESULT Handle_DoPaintVideo(IWOXVideoFrame* frame, int flags);
    virtual HRESULT BeginColorConv();
    virtual HRESULT EndColorConv();
    // The frame itself when it has the mode's colour format, else a new frame of the mode's
    // format (RGB24 to YUY2 or YV12); E_INVALIDARG for other pairs.
    virtual HRESULT ConvertFrame(IWOXVideoFrame** holder, IWOXVideoFrame* frame);
    virtual HRESULT OnFrameNotify(int flags);
    virtual HRESULT PrepareBitmap(IWOXVideoFrame** holder, IWOXVideoFrame* frame);
    virtual HRESULT CheckBitmapSize(const VideoModeParams* params, const VideoFrameRequest& format);
    virtual HRESULT AdaptParamsToFrame(const VideoFrameRequest& format, VideoModeParams* params);
    virtual HRESULT CheckSubtypes(const VideoFrameRequest& format, const GUID& subtype);
    virtual HRESULT CheckAspect(const VideoModeParams* params, double aspect);
    // The mode's stored parameters; null when it has none.
    virtual const VideoModeParams* GetStoredParams() = 0;
    HRESULT SetEnabled(int enabled);
    bool IsDisabled() const { return m_enabled == 0; }

private:
    // The stored parameters and the frame's format: E_POINTER without frame, E_FAIL without either.
    HRESULT ParamsAndFormat(IWOXVideoFrame* frame, const VideoModeParams** params, VideoFrameRequest* format);
    int m_enabled = 1;
};

// The measurement "VideoMode Resize" around one stretch of a mode.
class VideoModeResizeMeasure {
public:
    VideoModeResizeMeasure();
    ~VideoModeResizeMeasure();
    VideoModeResizeMeasure(const VideoModeResizeMeasure&) = delete;
    VideoModeResizeMeasure& operator=(const VideoModeResizeMeasure&) = delete;

private:
    bool m_started = false;
};

// A reference to a mode lock held and locked for a scope (nothing for a null lock).
class VideoModeLockHold {
public:
    explicit VideoModeLockHold(IWoxVideoModeLock* lock) : m_lock(lock) {
        if (m_lock) {
            m_lock->AddRef();
            m_lock->Lock();
        }
    }
    ~VideoModeLockHold() {
        if (m_lock) {
            m_lock->Unlock();
            m_lock->Release();
        }
    }
    VideoModeLockHold(const VideoModeLockHold&) = delete;
    VideoModeLockHold& operator=(const VideoModeLockHold&) = delete;

private:
    IWoxVideoModeLock* m_lock;
};
