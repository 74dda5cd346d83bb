// The display mode that shows its picture in several windows at once: one output device per
// window, each with an inner overlay or VMR9 mode of its own. One device is the primary one (only
// it uses the overlay of an overlay device mode; the others get VMR9 modes), one the active one,
// to whose inner mode the display-mode operations go.
#pragma once

#include "preview/DShowPlaybackModes.h"

#include <vector>

class CWoxDShowDeviceVideoMode final : public IWoxVideoMode,
                                       public IWoxDShowVideoMode,
                                       public IWoxPlaybackVideoModeNotify,
                                       public IWoxPlaybackVideoMode,
                                       public IWoxVideoModeOutputDevice {
public:
    // Type 3 (VMR9) or 4 (overlay): one primary, active device whose inner mode is made bare.
    explicit CWoxDShowDeviceVideoMode(int modeType);

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IWoxVideoMode
    STDMETHODIMP Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) override;
    STDMETHODIMP Close(int partsMask) override;
    STDMETHODIMP Notify(int) override { return E_NOTIMPL; }
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override;
    STDMETHODIMP GetParams(VideoModeParams* params) override;
    STDMETHODIMP SetParams(VideoModeParams* params) override;
    STDMETHODIMP GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) override;

    // The output-device interface's fourth slot.
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }
    // IWoxDShowVideoMode; its format-change notice is not used by the graph modes.
    STDMETHODIMP Notify(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetGraphInfo(VideoModeGraphInfo* info) override;
    STDMETHODIMP GetInputFilter(IUnknown** filter) override;
    STDMETHODIMP GetRendererFilter(IUnknown** filter) override;
    STDMETHODIMP BuildGraph(int flags) override;
    // The primary device's offered type.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE* out) override;
    STDMETHODIMP OnTimer(int code) override;

    // IWoxPlaybackVideoModeNotify
    STDMETHODIMP SetNotifySink(const GUID* deviceId, IUnknown* sink) override;
    // IWoxPlaybackVideoMode
    STDMETHODIMP PaintVideo(IWOXVideoFrame* frame, int flags) override;
    STDMETHODIMP GetFrameFormat(VideoFrameRequest* format) override;
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest* format, int flags) override;
    STDMETHODIMP SetHandlerEnabled(int enabled) override;
    // IWoxVideoModeOutputDevice
    STDMETHODIMP DoDeviceAction(VideoOutputDeviceInfo* device, int action) override;

    int ModeType() const { return m_modeType; }
    size_t DeviceCount() const { return m_devices.size(); }
    // The inner mode of a device (null when there is none), without a reference.
    CWoxDShowPlaybackCaptureVideoModeBase* InnerMode(const GUID& deviceId) const;
    CWoxDShowPlaybackCaptureVideoModeBase* ActiveInnerMode() const;

private:
    struct Device {
        VideoOutputDeviceInfo info{};
        CWoxDShowPlaybackCaptureVideoModeBase* mode = nullptr; // with a reference
        bool active = false;
    };
    ~CWoxDShowDeviceVideoMode();

    Device* Find(const GUID& id) const;
    Device* Primary() const;
    Device* ActiveDevice() const;
    void Activate(const GUID& id);
    void ClearOtherPrimaries(const Device* keep);
    void DeleteAll();
    // The record's type 4 becomes 3 for a device that is not the primary one of an overlay mode.
    void ApplyTypeRule(VideoModeParams* params, bool primary) const;
    HRESULT CreateInner(VideoModeParams* params, int createFlags,
                        CWoxDShowPlaybackCaptureVideoModeBase** out);
    HRESULT AddDevice(const VideoOutputDeviceInfo* description, const VideoModeParams* params,
                      int createFlags, bool build, GUID* newId);
    template <typename I> HRESULT InnerInterface(Device* device, REFIID iid, I** out);

    std::atomic<LONG> m_refs{1};
    IWoxVideoModeLock* m_lock = nullptr; // passed to the inner modes' Create: null, each makes its own
    std::vector<Device*> m_devices;      // in the order they were added
    int m_modeType;
};
