// The filter-graph display modes that both show the program's own frames (playback: frames go
// into the video source filter of "qzvideosource.ax", which feeds the renderer chain) and
// preview an outside graph's stream (capture: the source connects to the mode's input filter,
// where needed the "VMR9 Connector"). The base fixes how each output kind is built, how frames
// reach the screen, how the mode adapts to a new frame format, which colour formats the display
// takes and how the source filter asks for frames; the overlay mode (type 4: Overlay Mixer and
// Video Renderer) and the VMR9 mode (type 3: the mixing renderer with its deinterlace modes)
// supply the filters and connection steps.
#pragma once

#include "preview/DShowVideoMode.h"
#include "preview/PlaybackVideoModeCallback.h"
#include "preview/PlaybackVideoModeHandler.h"
#include "core/UserInterfaceCallback.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The standard deinterlace modes of the two types.
DEFINE_GUID(DEINTERLACE_OverlayStandard, 0x7A68FEBA, 0x91B2, 0x47EA, 0xB3, 0xC2, 0x27, 0x34, 0xF7, 0xEE, 0x27,
            0x58);
DEFINE_GUID(DEINTERLACE_VMR9Standard, 0x7249B9CE, 0x2B21, 0x4757, 0xAB, 0xD7, 0x02, 0xF1, 0x94, 0x7C, 0x13,
            0xF8);

// displayFlags 0x1000000: the owner window is repainted for five seconds after the graph runs.
#define VMP_FLAG_REPAINT_AFTER_RUN 0x1000000u

class CWoxDShowPlaybackCaptureVideoModeListener;

// Frames paired with frames, both sides of each pair held with a reference (17 buckets).
class VideoFramePairMap {
public:
    VideoFramePairMap() : m_pairs(17) {}
    ~VideoFramePairMap() { Clear(); }
    VideoFramePairMap(const VideoFramePairMap&) = delete;
    VideoFramePairMap& operator=(const VideoFramePairMap&) = delete;
    // Pairs the two (an earlier partner of key is released); E_POINTER without either.
    HRESULT Set(IWOXVideoFrame* key, IWOXVideoFrame* partner);
    // Releases both sides of every pair.
    void Clear();
    size_t Size() const { return m_pairs.size(); }

private:
    std::unordered_map<IWOXVideoFrame*, IWOXVideoFrame*> m_pairs;
};

class CWoxDShowPlaybackCaptureVideoModeBase : public CWoxDShowVideoModeBase,
                                              public CWoxPlaybackVideoModeHandler,
                                              public IWoxPlaybackVideoModeNotify,
                                              public IWoxPlaybackVideoMode {
public:
    CWoxDShowPlaybackCaptureVideoModeBase();

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWoxVideoModeBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWoxVideoModeBase::Release(); }
    STDMETHODIMP Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) override;
    STDMETHODIMP Notify(int flags) override;
    // The caller's record gets the interlace flags a deinterlace change chose.
    STDMETHODIMP SetParams(VideoModeParams* params) override;
    STDMETHODIMP BuildGraph(int buildFlags) override;
    // A preview's connector learns the mode's type first, so that the source's pictures fit it.
    HRESULT ConnectSource(IBaseFilter* source, int buildFlags) override;

    // IWoxPlaybackVideoMode (PaintVideo also overrides the frame path's, which it runs)
    STDMETHODIMP PaintVideo(IWOXVideoFrame* frame, int flags) override;
    STDMETHODIMP GetFrameFormat(VideoFrameRequest* format) override;
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest* format, int flags) override;
    STDMETHODIMP SetHandlerEnabled(int enabled) override { return SetEnabled(enabled); }
    // IWoxPlaybackVideoModeNotify
    STDMETHODIMP SetNotifySink(const GUID* deviceId, IUnknown* sink) override;

    // The frame path
    HRESULT Handle_DoPaintVideo(IWOXVideoFrame* frame, int flags) override;
    HRESULT OnFrameNotify(int flags) override;
    const VideoModeParams* GetStoredParams() override { return &StoredParams(); }

    LRESULT OnHelperWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual HRESULT CreatePreviewFilters() = 0;
    virtual HRESULT CreatePlaybackFilters() = 0;
    virtual HRESULT ConnectPreviewGraph() = 0;
    virtual HRESULT ConnectPlaybackGraph() = 0;
    // Creates the mode with its defaults, builds it with each candidate in turn and keeps those
    // that connect; everything is released again. E_FAIL for a mode that holds any part.
    virtual HRESULT ProbeColourFormats(const std::vector<GUID>* candidates, std::vector<GUID>* supported);

    // Asks the notify sink for a frame (the listener's request); false without a sink.
    bool RequestFrame();
    IBaseFilter* SourceFilter() const { return m_source; }
    IBaseFilter* Connector() const { return m_connector; }
    bool SendFailed() const { return m_sendFailed.load(); }

protected:
    ~CWoxDShowPlaybackCaptureVideoModeBase() override;
    bool HoldsAnyPart() const { return m_renderer || m_graph || m_source; }
    // One line through the "WoxVideoMode" logger for a graph step; returns the result.
    static HRESULT LogStep(int line, HRESULT hr);
    // The defaults of a playback mode of the given type.
    HRESULT PlaybackDefaults(VideoModeParams* params, decltype(VideoModeParams::ModeType) modeType);
    // The filter a source outside connects to, with a reference for the caller; E_FAIL when none.
    static HRESULT HandOutInputFilter(IBaseFilter* input, IUnknown** filter);
    // The video source filter from its module, with the mode's listener registered.
    HRESULT AddSourceFilter();
    // Gives the source filter (or the connector) the offered type and the pitch.
    HRESULT OfferTypeToSource();
    // After the source's connection: the pitch, then the offered type again.
    HRESULT OfferPitchAndTypeToSource();
    HRESULT OfferTypeToConnector();
    // The connector in front of the renderer's input (a fresh one), offered the type at once so
    // that a source connected to the input filter from outside delivers pictures that fit.
    HRESULT AddConnector();
    // The preview graph from the connector: the connector offered the type unless it is
    // connected already, then connected to the filter behind it; the pitch follows what comes
    // next (the rest of the graph, when given) has connected.
    HRESULT ConnectConnectorTo(IBaseFilter* filter, const std::function<HRESULT()>& rest = {});
    HRESULT SetConnectorPitch();
    // After a refused connection: the next mode takes the first colour format the type shows.
    void ForgetColourFormat();
    // Connects a to b directly, with the failure of the frame source clearing the colour format.
    HRESULT ConnectFrameSource(IBaseFilter* from, IBaseFilter* to);
    void ReleaseFilter(IBaseFilter*& filter, int partsMask, bool renderer);
    // The interlace flags a deinterlace change uses: the record's with 0x800, else the settings'.
    uint32_t ChosenInterlaceFlags(const VideoModeParams& record);
    // The format-relevant changes of a record taken into the mode (the deinterlace rule is the
    // type's); true when the graph must be rebuilt.
    bool TakeFormatChanges(VideoModeParams* record, bool deinterlaceTaken);
    // Deinterlace rule of the type: whether the record's GUID is taken (the record is changed to
    // say what the mode stores).
    virtual bool TakeDeinterlaceMode(VideoModeParams* record) = 0;
    // The rule both types share: a GUID other than the stored one is taken when it is one of the
    // type's own (asked only then; its flags as the record chooses them) or none (flags 128), and
    // refused otherwise.
    bool TakeDeinterlaceModeOf(VideoModeParams* record, const std::function<bool(uint32_t chosen)>& isOwn);
    HRESULT ApplyParams(const VideoModeParams* params) override;
    // The record a running SetParams changes (ApplyParams' decisions).
    VideoModeParams* m_applying = nullptr;

    IBaseFilter* m_source = nullptr;    // with a reference
    IBaseFilter* m_connector = nullptr; // with a reference

private:
    std::mutex m_sinkLock;
    IWoxPlaybackVideoModeCallback* m_sink = nullptr;                 // with a reference
    CWoxDShowPlaybackCaptureVideoModeListener* m_listener = nullptr; // with a reference
    std::atomic<bool> m_firstRequestPending{true};
    std::atomic<bool> m_sendFailed{false};
    VideoFramePairMap m_frameMap; // emptied with the mode
};

// Told by the video source filter (from its own thread) when it wants a frame.
class CWoxDShowPlaybackCaptureVideoModeListener final : public IWOXUserInterfaceCallback {
public:
    explicit CWoxDShowPlaybackCaptureVideoModeListener(CWoxDShowPlaybackCaptureVideoModeBase* mode)
        : m_mode(mode) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetProgress(int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP CloseProgress() override { return E_NOTIMPL; }
    STDMETHODIMP CloseUI() override { return E_NOTIMPL; }
    STDMETHODIMP CheckContinue() override { return E_NOTIMPL; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
    // Mode 0 asks the mode's notify sink for a frame; other modes are answered at once.
    STDMETHODIMP SetMode(uint32_t mode, void* data, int32_t size) override;
    // The mode goes: later requests reach nobody.
    void Detach();

private:
    ~CWoxDShowPlaybackCaptureVideoModeListener() = default;
    std::atomic<LONG> m_refs{1};
    std::mutex m_lock; // held while a request uses the mode
    CWoxDShowPlaybackCaptureVideoModeBase* m_mode;
};

// Mode type 4: the Overlay Mixer in front of the Video Renderer.
class CWoxDShowOverlayVideoMode final : public CWoxDShowPlaybackCaptureVideoModeBase {
public:
    CWoxDShowOverlayVideoMode() { ResetToDefaults(); }
    HRESULT GetDefaultParams(VideoModeParams* params) override;
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override;
    STDMETHODIMP GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) override;
    STDMETHODIMP GetInputFilter(IUnknown** filter) override;
    bool IsGraphReady() override;
    HRESULT CreatePreviewFilters() override;
    HRESULT CreatePlaybackFilters() override;
    HRESULT ConnectPreviewGraph() override;
    HRESULT ConnectPlaybackGraph() override;
    HRESULT ReleaseParts(int partsMask) override;
    IBaseFilter* Mixer() const { return m_mixer; }
    // For tests: the process-wide colour list is probed again on the next request.
    static void ForgetColourFormatsForTesting();

protected:
    ~CWoxDShowOverlayVideoMode() override;
    bool TakeDeinterlaceMode(VideoModeParams* record) override;

private:
    // The mixer's output to the renderer: the one the mode has, else the one the graph's
    // intelligent rendering puts behind it.
    HRESULT ConnectMixerToRenderer(bool render);
    IBaseFilter* m_mixer = nullptr; // with a reference
};

// Mode type 3: the mixing renderer, its deinterlace modes applied whenever the graph connects.
class CWoxDShowVMR9VideoMode final : public CWoxDShowPlaybackCaptureVideoModeBase {
public:
    CWoxDShowVMR9VideoMode() { ResetToDefaults(); }
    HRESULT GetDefaultParams(VideoModeParams* params) override;
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override;
    STDMETHODIMP GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) override;
    STDMETHODIMP GetInputFilter(IUnknown** filter) override;
    bool IsGraphReady() override;
    HRESULT CreatePreviewFilters() override;
    HRESULT CreatePlaybackFilters() override;
    HRESULT ConnectPreviewGraph() override;
    HRESULT ConnectPlaybackGraph() override;
    HRESULT ReleaseParts(int partsMask) override;
    // The standard GUID followed by the renderer's modes (none when it reports none).
    virtual HRESULT EnumDeinterlaceModes(std::vector<GUID>* list);
    virtual bool IsKnownDeinterlaceMode(const GUID& mode);
    // The description every deinterlace query uses (PAL or NTSC by the default standard).
    VMR9VideoDesc DeinterlaceDescription() const;
    // How often the renderer was asked for a mode's caps (the names are kept per process).
    static int CapsQueriesForTesting();
    static void ForgetProcessListsForTesting();

protected:
    bool TakeDeinterlaceMode(VideoModeParams* record) override;

private:
    // A fresh mixing renderer in the graph.
    HRESULT AddRenderer();
    // The graph made only to ask the renderer (the mode held no part); closed again on failure.
    HRESULT BuildGraphToAsk(VideoModeParams* params);
    // The renderer's deinterlace modes, enumerated once for the process.
    std::vector<GUID> ProcessDeinterlaceModes();
    void ApplyDeinterlaceMode();
};

// The VMR9 sample format of AMINTERLACE flags.
VMR9_SampleFormat SampleFormatOfInterlaceFlags(uint32_t flags);
