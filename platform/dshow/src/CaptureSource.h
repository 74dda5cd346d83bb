// The common part of the capture device filters: output pins of a category with a list of
// offered types (answering IKsPropertySet's pin category, IAMStreamConfig with the caps of each
// type, IAMDroppedFrames, and for video IAMVideoCompression, which has nothing to set), and a
// filter whose device thread runs while the graph runs, with the crossbar, the television sound
// and the picture controls its device has (IAMCrossbar, IAMTVAudio, IAMVideoProcAmp and the
// controls' property page).
#pragma once

#include "CaptureFilters.h"

#include <ocidl.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace dshow {

class CCaptureSourceFilter;

// The caps record of a type: 128 bytes (VIDEO_STREAM_CONFIG_CAPS) for video, 52 for sound.
struct CaptureTypeCaps {
    std::array<BYTE, sizeof(VIDEO_STREAM_CONFIG_CAPS)> bytes{};
};
// The caps of a video type of fixed size whose frame intervals run from minInterval to
// maxInterval (100 ns; both the type's own when 0); of a PCM type, its one format.
CaptureTypeCaps MakeCapsFor(const CMediaType& mt, REFERENCE_TIME minInterval = 0,
                            REFERENCE_TIME maxInterval = 0);

class CCapturePin : public CBaseOutputPin,
                    public IKsPropertySet,
                    public IAMStreamConfig,
                    public IAMDroppedFrames,
                    public IAMVideoCompression {
public:
    CCapturePin(CCaptureSourceFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                const GUID& category, std::vector<CMediaType> types);
    // With the caps of each type given (as many as types).
    CCapturePin(CCaptureSourceFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                const GUID& category, std::vector<CMediaType> types, std::vector<CaptureTypeCaps> caps);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Unconnected pins take no part in the run.
    HRESULT Active() override {
        ResetCounts();
        return IsConnected() ? CBaseOutputPin::Active() : S_OK;
    }
    HRESULT Inactive() override { return IsConnected() ? CBaseOutputPin::Inactive() : S_OK; }

    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_PROP_ID_UNSUPPORTED; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceLength, LPVOID data, DWORD length,
                     DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;
    // IAMDroppedFrames
    STDMETHODIMP GetNumDropped(long* dropped) override;
    STDMETHODIMP GetNumNotDropped(long* delivered) override;
    STDMETHODIMP GetDroppedInfo(long size, long* frames, long* copied) override;
    STDMETHODIMP GetAverageFrameSize(long* bytes) override;
    // IAMVideoCompression: raw frames, nothing to set.
    STDMETHODIMP put_KeyFrameRate(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_KeyFrameRate(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_PFramesPerKeyFrame(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_PFramesPerKeyFrame(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Quality(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Quality(double*) override { return E_NOTIMPL; }
    STDMETHODIMP put_WindowSize(ULONGLONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_WindowSize(ULONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInfo(LPWSTR, int*, LPWSTR, int*, long*, long*, double*, long*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP OverrideKeyFrame(long) override { return E_NOTIMPL; }
    STDMETHODIMP OverrideFrameSize(long, long) override { return E_NOTIMPL; }

    const GUID& Category() const { return m_category; }
    bool IsVideo() const;
    // A frame the device could not deliver in time (its number), and one delivered of bytes;
    // from the device thread.
    void NoteDropped(long long frame);
    void NoteDelivered(long bytes);
    // Counts from zero (when the graph runs anew).
    void ResetCounts();
    // The type chosen by SetFormat, or null: what the pin offers first.
    const CMediaType* ChosenType() const { return m_chosen.IsValid() ? &m_chosen : nullptr; }
    // Asked before a type is set: S_OK when the device takes it (a V4L2 node tries it).
    using TypeProbe = HRESULT (*)(void* owner, const CMediaType& mt);
    void SetTypeProbe(TypeProbe probe, void* owner) {
        m_probe = probe;
        m_probeOwner = owner;
    }
    // The sample of the current type filled by fill(buffer, capacity) -> bytes, stamped and sent
    // downstream; S_FALSE when the pin is not connected.
    // mediaStart, when given, is the sample's media time (its position in the source; the sample
    // covers one unit from there).
    template <typename Fill>
    HRESULT DeliverOne(REFERENCE_TIME start, REFERENCE_TIME stop, Fill&& fill,
                       const LONGLONG* mediaStart = nullptr) {
        if (!IsConnected() || !m_allocator)
            return S_FALSE;
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr) || !sample)
            return hr;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        const long bytes = fill(buffer, sample->GetSize());
        sample->SetActualDataLength(bytes);
        sample->SetTime(&start, &stop);
        if (mediaStart) {
            LONGLONG from = *mediaStart, to = *mediaStart + 1;
            sample->SetMediaTime(&from, &to);
        }
        sample->SetSyncPoint(TRUE);
        hr = Deliver(sample);
        sample->Release();
        if (SUCCEEDED(hr))
            NoteDelivered(bytes);
        return hr;
    }

private:
    // The offered type at the index matching mt (size, subtype, and an interval within its caps).
    int MatchType(const AM_MEDIA_TYPE* mt) const;

    GUID m_category;
    std::vector<CMediaType> m_types;
    std::vector<CaptureTypeCaps> m_caps;
    CMediaType m_chosen;
    TypeProbe m_probe = nullptr;
    void* m_probeOwner = nullptr;
    // The drop counts: the device thread writes, any thread reads.
    std::atomic<long> m_dropped{0}, m_delivered{0};
    std::atomic<long long> m_deliveredBytes{0};
    std::mutex m_dropLock; // guards m_lastDropped
    std::vector<long> m_lastDropped;
};

// One input or output of a device's crossbar.
struct CrossbarPin {
    long physicalType;
    long related; // the index of the related pin of the same side, -1 for none
};

// One picture control of a device.
struct PictureControl {
    long property; // VideoProcAmp_*
    long minimum, maximum, step, defaultValue;
    long value;
};

class CCaptureSourceFilter : public CBaseFilter,
                             public IAMCrossbar,
                             public IAMTVAudio,
                             public IAMVideoProcAmp,
                             public ISpecifyPropertyPages {
public:
    CCaptureSourceFilter(const char* name, REFCLSID clsid);
    ~CCaptureSourceFilter() override;

    DECLARE_IUNKNOWN
    // The crossbar, the TV sound and the controls only where the device has them.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IAMCrossbar: output 0 is the video decoder, output 1 (with sound inputs) the sound decoder.
    STDMETHODIMP get_PinCounts(long* outputs, long* inputs) override;
    STDMETHODIMP CanRoute(long output, long input) override;
    STDMETHODIMP Route(long output, long input) override;
    STDMETHODIMP get_IsRoutedTo(long output, long* input) override;
    STDMETHODIMP get_CrossbarPinInfo(BOOL isInput, long index, long* related, long* physicalType) override;
    // IAMTVAudio
    STDMETHODIMP GetHardwareSupportedTVAudioModes(long* modes) override;
    STDMETHODIMP GetAvailableTVAudioModes(long* modes) override;
    STDMETHODIMP get_TVAudioMode(long* mode) override;
    STDMETHODIMP put_TVAudioMode(long mode) override;
    STDMETHODIMP RegisterNotificationCallBack(IAMTunerNotification*, long) override { return E_NOTIMPL; }
    STDMETHODIMP UnRegisterNotificationCallBack(IAMTunerNotification*) override { return E_NOTIMPL; }
    // IAMVideoProcAmp
    STDMETHODIMP GetRange(long property, long* minimum, long* maximum, long* step, long* defaultValue,
                          long* capsFlags) override;
    STDMETHODIMP Set(long property, long value, long flags) override;
    STDMETHODIMP Get(long property, long* value, long* flags) override;
    // ISpecifyPropertyPages: the picture controls' page.
    STDMETHODIMP GetPages(CAUUID* pages) override;

    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

protected:
    // The device thread: runs until stopping() is true.
    virtual void Stream() = 0;
    bool Stopping() const { return m_stop.load(std::memory_order_acquire); }
    // Tells the graph that the device went (EC_DEVICE_LOST with this filter, 0).
    void ReportDeviceLost();
    void StopThread();

    // The graph clock's tick when the run began.
    ULONGLONG RunTick() const { return m_runTick.load(std::memory_order_acquire); }

    // What the device has, set by the derived filter's constructor: crossbar inputs (none: no
    // crossbar) with the inputs routed at first, TV sound modes (0: no TV sound), controls.
    void SetCrossbar(std::vector<CrossbarPin> inputs, long videoRoute, long audioRoute);
    void SetTvAudioModes(long hardwareModes, long mode);
    void SetPictureControls(std::vector<PictureControl> controls);
    // The device's side of a route and of a control: S_OK when it took it (the V4L2 node's
    // S_INPUT, S_CTRL); the test camera only notes them.
    virtual HRESULT ApplyRoute(long /*output*/, long /*input*/) { return S_OK; }
    virtual HRESULT ApplyControl(long /*property*/, long /*value*/) { return S_OK; }
    // The routed inputs and the control values, for the device thread.
    long RoutedVideoInput() const { return m_routes[0].load(std::memory_order_acquire); }
    long RoutedAudioInput() const { return m_routes[1].load(std::memory_order_acquire); }
    long ControlValue(long property, long fallback) const;

    CCritSec m_filterLock;

private:
    long OutputCount() const;
    bool IsVideoConnector(long physicalType) const { return physicalType < PhysConn_Audio_Tuner; }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<ULONGLONG> m_runTick{0};
    std::vector<CrossbarPin> m_crossbarInputs; // set at construction
    std::atomic<long> m_routes[2] = {-1, -1};
    long m_tvHardwareModes = 0; // set at construction
    std::atomic<long> m_tvMode{0};
    mutable std::mutex m_controlLock; // guards m_controls' values
    std::vector<PictureControl> m_controls;
};

// A video type of the subtype and size at the rate (frames per second as a fraction), with a
// VIDEOINFOHEADER.
CMediaType MakeVideoType(const GUID& subtype, int width, int height, int rateNum, int rateDen);
// The PCM type of the format.
CMediaType MakePcmType(int rate, int channels, int bits);
// The sound types of the capture devices: 16-bit PCM at 48000, 44100 and 32000 Hz, stereo, then
// the same in mono.
std::vector<CMediaType> CaptureSoundTypes();

} // namespace dshow
