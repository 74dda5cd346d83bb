// The object through which a display mode asks for a repaint of what it shows. A mode may ask
// from its own thread; the request reaches the GUI thread through a message-only window of the
// callback (message 0x401, posted for the hardware mixer and from other threads, sent otherwise;
// one posted request waits at most) and is dropped while playback runs, because the running
// playback paints anyway.
#pragma once

#include "model/Forward.h"

#include <objbase.h>
#include <windows.h>

#include <atomic>

DEFINE_GUID(IID_IWoxPlaybackVideoModeCallback, 0xABFCC7B6, 0x0210, 0x4BEA, 0xA6, 0xE7, 0xB3, 0xBB, 0xAF, 0x15,
            0x42, 0x7D);

struct IWoxPlaybackVideoModeCallback : public IUnknown {
    STDMETHOD(OnModeNeedsRepaint)(DWORD reserved) PURE;
    // Forgets what the callback repaints; later requests repaint the display-mode context.
    STDMETHOD(Detach)() PURE;

protected:
    ~IWoxPlaybackVideoModeCallback() = default;
};

#define PLAYBACK_CALLBACK_WINDOW_CLASS "CWoxPlaybackVideoModeCallbackMsgWindow"
#define WM_PLAYBACK_CALLBACK_REPAINT 0x401

// What a callback asks of the video monitor it is bound to: the arrangement it shows.
class IVideoMonitorArrangement {
public:
    virtual ProjektInfo* GetVIP() = 0;

protected:
    ~IVideoMonitorArrangement() = default;
};

class CWoxPlaybackVideoModeCallback : public IWoxPlaybackVideoModeCallback {
public:
    // The monitor may be null: the callback then repaints the display-mode context.
    explicit CWoxPlaybackVideoModeCallback(IVideoMonitorArrangement* monitor);
    CWoxPlaybackVideoModeCallback(const CWoxPlaybackVideoModeCallback&) = delete;
    CWoxPlaybackVideoModeCallback& operator=(const CWoxPlaybackVideoModeCallback&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP OnModeNeedsRepaint(DWORD reserved) override;
    STDMETHODIMP Detach() override;

    HWND MessageWindow() const { return m_window; }
    IVideoMonitorArrangement* Monitor() const { return m_monitor.load(); }

protected:
    virtual ~CWoxPlaybackVideoModeCallback();
    // On the GUI thread, when the window answers a repaint request: the current frame of the
    // monitor's arrangement, else of the display-mode context, drawn again.
    virtual void RepaintTarget();
    // Whether requests are dropped now (while playback runs).
    virtual bool IgnoresRepaint();
    // Whether the request is posted rather than sent: the active mode is the hardware mixer and
    // the program's display-mode option is clear.
    virtual bool PostsRepaint();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::atomic<LONG> m_refs{1};
    std::atomic<IVideoMonitorArrangement*> m_monitor;
    HWND m_window = nullptr;
    std::atomic<bool> m_repaintQueued{false};
};
