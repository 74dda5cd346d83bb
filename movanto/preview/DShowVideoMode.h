// The display modes that show video through a filter graph: the common base (graph, renderer,
// video window attached to the owner window, the media type offered to the renderer, running,
// stopping and rebuilding, teardown on the creating thread through a message window, the process's
// parking window) and the renderer mode, whose Video Renderer an outside source feeds.
#pragma once

#include "preview/VideoModeBase.h"
#include "preview/VideoModeWindows.h"

#include <dshow.h>
#include <dshow/streams.h>

// Parts of Close and ReleaseParts.
#define DSVM_PART_REMOVE_FILTERS 0x1
#define DSVM_PART_DISCONNECT 0x2
#define DSVM_PART_RELEASE 0x4
#define DSVM_PART_MESSAGE_WINDOW 0x8
#define DSVM_PART_DETACH_WINDOW 0x10
#define DSVM_PART_ALL 0x1F

// Messages and timers of the mode's message window.
#define DSVM_MSG_RELEASE_PARTS (WM_USER + 1)
#define DSVM_MSG_GRAPH_EVENT (WM_USER + 2)
#define DSVM_MSG_POLL_TIMER (WM_USER + 3)

class CWoxDShowVideoModeBase : public CWoxVideoModeBase,
                               public IWoxDShowVideoMode,
                               public IVideoModeMessageSink {
public:
    CWoxDShowVideoModeBase();

    // IWoxVideoMode
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWoxVideoModeBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWoxVideoModeBase::Release(); }
    STDMETHODIMP Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) override;
    STDMETHODIMP Close(int partsMask) override;
    STDMETHODIMP Notify(int) override { return S_OK; }
    STDMETHODIMP GetCapabilities(VideoModeCaps*) override { return E_NOTIMPL; }
    HRESULT ApplyParams(const VideoModeParams* params) override;

    // IWoxDShowVideoMode; its format-change notice is not used by the graph modes.
    STDMETHODIMP Notify(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetGraphInfo(VideoModeGraphInfo* info) override;
    STDMETHODIMP GetInputFilter(IUnknown** filter) override;
    STDMETHODIMP GetRendererFilter(IUnknown** filter) override;
    STDMETHODIMP BuildGraph(int) override { return S_OK; }
    // E_POINTER without a type; else the offered type's result, on success a complete copy.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE* out) override;
    // No DirectShow mode has timer codes.
    STDMETHODIMP OnTimer(int) override { return E_NOTIMPL; }
    HRESULT GetGraphInfo(VideoModeGraphInfo* info);

    virtual HRESULT AttachVideoWindow(const RECT* windowRect, HWND owner);
    virtual HRESULT DetachVideoWindow();
    // The VIDEOINFOHEADER2 type of the stored record; E_FAIL for a colour format without a size.
    virtual HRESULT GetMediaType(CMediaType* out);
    virtual HRESULT Run(int flags);
    virtual HRESULT Stop(int flags);
    virtual HRESULT GetUpstreamFilter(IBaseFilter** filter);
    virtual HRESULT ConnectSource(IBaseFilter* source, int buildFlags);
    virtual void GetParkingRect(RECT* out);
    LRESULT OnHelperWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual HRESULT ReleaseParts(int partsMask);
    virtual HRESULT Reconnect(IBaseFilter* upstream);

    HRESULT SetVideoPositions(const RECT* frameRect, const RECT* visibleRect);
    IGraphBuilder* Graph() const { return m_graph; }
    IBaseFilter* Renderer() const { return m_renderer; }
    HWND MessageWindow() const { return m_messageWindow ? m_messageWindow->Window() : nullptr; }
    // The process's parking window (null until the first Create).
    static HWND ParkingWindow();

protected:
    ~CWoxDShowVideoModeBase() override;

    IBaseFilter* m_renderer = nullptr; // with a reference
    IGraphBuilder* m_graph = nullptr;  // with a reference

private:
    void ParkWindow();
    HRESULT InputBaseFilter(IBaseFilter** filter);
    HRESULT ChangeGraphState(OAFilterState target);

    VideoModeGraphInfo m_graphInfo{};
    VideoModeMessageWindow* m_messageWindow = nullptr;
    HWND m_storedOwner = nullptr;
    RECT m_storedWindowRect{};
};

// Mode type 5: the Video Renderer alone, fed by an outside source.
class CWoxDShowRendererVideoMode final : public CWoxDShowVideoModeBase {
public:
    CWoxDShowRendererVideoMode() { ResetToDefaults(); }
    STDMETHODIMP Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) override;
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override;
    HRESULT GetDefaultParams(VideoModeParams* params) override;
    bool IsGraphReady() override { return m_graph && m_renderer; }
    HRESULT ReleaseParts(int partsMask) override;
};

// The first input pin of the mode's input filter (the first free one with skipConnected).
HRESULT GetVideoModeInputPin(IUnknown* mode, IPin** pin, BOOL skipConnected);
