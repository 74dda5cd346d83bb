// The compatibility display mode (type 0, "VfW"): RGB24 frames drawn with DrawDib into child
// windows of its own, one per output device, so that one mode can show its picture in several
// owner windows. Every frame is first scaled into the device's cache frame of the window's size
// (with bars when the aspect is kept); the cache frame also repaints an uncovered window.
#pragma once

#include "preview/PlaybackVideoModeHandler.h"
#include "preview/VideoModeBase.h"
#include "preview/VideoModeDevices.h"

#include <vfw.h>

#include <map>

class CWoxVfWVideoMode final : public CWoxVideoModeBase,
                               public CWoxPlaybackVideoModeHandler,
                               public IWoxPlaybackVideoMode,
                               public IWoxVideoModeOutputDevice {
public:
    CWoxVfWVideoMode();

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWoxVideoModeBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWoxVideoModeBase::Release(); }
    STDMETHODIMP Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) override;
    STDMETHODIMP Close(int partsMask) override;
    STDMETHODIMP Notify(int flags) override;
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override;
    HRESULT GetDefaultParams(VideoModeParams* params) override;
    HRESULT ApplyParams(const VideoModeParams* params) override;
    bool IsGraphReady() override { return m_ready; }

    // IWoxPlaybackVideoMode
    STDMETHODIMP PaintVideo(IWOXVideoFrame* frame, int flags) override;
    STDMETHODIMP GetFrameFormat(VideoFrameRequest* format) override;
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest* format, int flags) override;
    STDMETHODIMP SetHandlerEnabled(int enabled) override { return SetEnabled(enabled); }
    // IWoxVideoModeOutputDevice: actions 0 to 5.
    STDMETHODIMP DoDeviceAction(VideoOutputDeviceInfo* device, int action) override;
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }

    // The frame handler's side.
    HRESULT Handle_DoPaintVideo(IWOXVideoFrame* frame, int flags) override;
    HRESULT ConvertFrame(IWOXVideoFrame** holder, IWOXVideoFrame* frame) override;
    const VideoModeParams* GetStoredParams() override { return &StoredParams(); }

    // The procedure of the device windows.
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // For checks: the active device's window and cache frame (no reference added).
    HWND ActiveDeviceWindow();
    IWOXVideoFrame* ActiveCacheFrame();

private:
    ~CWoxVfWVideoMode() override;

    // What a device holds beside its record.
    struct Device {
        IWOXVideoFrame* cacheFrame = nullptr;
        double cacheAspect = 0.0;      // the aspect the cache frame was made with
        bool cacheIsSource = false;    // the cache frame is the last source frame itself
        IWOXVideoFrame* sourceFrame = nullptr;
        HDRAWDIB drawDib = nullptr;
        WNDPROC oldWindowProc = nullptr;
        HWND window = nullptr;
    };
    struct DeviceRef {
        VideoOutputDeviceInfo info; // a copy of the record; changes go through the record list
        Device* device;
    };

    static LRESULT CALLBACK DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT AddDevice(VideoOutputDeviceInfo* description);
    void DestroyDevice(Device* device);
    void DestroyAllDevices();
    HRESULT CreateChildWindow(const VideoOutputDeviceInfo& info, Device* device);
    DeviceRef ActiveDevice();
    Device* FindByWindow(HWND window);
    HRESULT RefreshCacheFrame(const VideoOutputDeviceInfo& info, Device* device);
    HRESULT ScaleIntoCache(const VideoOutputDeviceInfo& info, Device* device, IWOXVideoFrame* source);
    HRESULT DrawFrame(const VideoOutputDeviceInfo& info, Device* device, HDC dc, IWOXVideoFrame* frame);
    double CacheAspectFor(const VideoOutputDeviceInfo& info) const;

    bool m_ready = false;
    VideoModeDeviceList m_records;
    std::map<GUID, Device*, bool (*)(const GUID&, const GUID&)> m_devices;
};
