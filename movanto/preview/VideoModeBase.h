// What every display mode shares: the base that keeps the parameter record, the settings of the
// mode's type and kind and the mode lock; and the frame checks of modes that show the program's
// frames (size, aspect and colour format against the mode's parameters).
#pragma once

#include "dialogs/VideoModeServices.h"
#include "frames/VideoFrameRequest.h"
#include "video/VideoModeInterfaces.h"

#include <atomic>

class CWoxVideoModeBase : public IWoxVideoMode {
public:
    CWoxVideoModeBase();
    CWoxVideoModeBase(const CWoxVideoModeBase&) = delete;
    CWoxVideoModeBase& operator=(const CWoxVideoModeBase&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) override;
    STDMETHODIMP Close(int partsMask) override;
    STDMETHODIMP Notify(int flags) override;
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override;
    STDMETHODIMP GetParams(VideoModeParams* params) override;
    STDMETHODIMP SetParams(VideoModeParams* params) override;
    STDMETHODIMP GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) override;

    virtual HRESULT CheckParams(const VideoModeParams* params);
    virtual HRESULT StoreParams(const VideoModeParams* params);
    virtual HRESULT GetDefaultParams(VideoModeParams* params);
    // The derived mode's hook on new parameters; a failure stores nothing.
    virtual HRESULT ApplyParams(const VideoModeParams* params);
    virtual bool IsGraphReady() = 0;

    const VideoModeParams& StoredParams() const { return m_params; }
    IWoxVideoModeLock* ModeLock() const { return m_lock; }

protected:
    virtual ~CWoxVideoModeBase();
    // Called from the constructor of the most derived class so its defaults take part.
    void ResetToDefaults() { GetDefaultParams(&m_params); }
    // The stored record for the mode's own fitting (it keeps its size and full mask).
    VideoModeParams& MutableStoredParams() { return m_params; }
    // The settings of the mode's type and kind (loaded by Create).
    CWoxVideoModeSettings& Settings() { return m_settings; }

private:
    void TakeOverSettings();
    std::atomic<LONG> m_refs{1};
    VideoModeParams m_params{};
    CWoxVideoModeSettings m_settings;
    IWoxVideoModeLock* m_lock = nullptr;
};

// The picture aspect of a frame format (numerator over denominator, else width over height).
double VideoFrameRequestAspect(const VideoFrameRequest& format);
// 1: RGB24 frames on a YUY2 or YV12 mode (converted); 0: the mode's own format; else E_FAIL.
HRESULT CheckVideoModeSubtypes(const VideoFrameRequest& format, const GUID& modeSubtype);
// 0 unless the mode keeps the aspect; with it, E_FAIL unless the two agree within 0.01.
HRESULT CheckVideoModeAspect(const VideoModeParams* params, double aspect);
// The frame's size against the mode's frame rectangle and pitch.
HRESULT CheckVideoModeBitmapSize(const VideoModeParams* params, const VideoFrameRequest& format);
// Fits the parameters to the frame, keeping the zoom of the visible rectangle.
HRESULT AdaptVideoModeParamsToFrame(const VideoFrameRequest& format, VideoModeParams* params);
