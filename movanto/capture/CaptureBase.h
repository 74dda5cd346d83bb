// The two bases of every capture controller: CWOXUnknown, the reference-counted object with an
// optional outer object, and CCaptureControllerBase, which binds a capture device from its
// moniker, owns its graph, capture graph builder, media control and events and its output pins,
// lists the devices of a category, runs and stops the graph (holding the system awake while it
// runs) and notices the device going away.
#pragma once

#include <windows.h>
#include <afx.h>

#include <dshow.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CWOXUnknown : public IUnknown {
public:
    explicit CWOXUnknown(const char* name, IUnknown* outer = nullptr);
    virtual ~CWOXUnknown();
    CWOXUnknown(const CWOXUnknown&) = delete;
    CWOXUnknown& operator=(const CWOXUnknown&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    // The new count when above 0, else -1.
    STDMETHODIMP_(ULONG) AddRef() override;
    // The new count when above 0; 0 after deleting at exactly 0; -1 below 0 (the object stays).
    STDMETHODIMP_(ULONG) Release() override;

    const char* Name() const { return m_name; }
    LONG RefCount() const { return m_ref.load(); }

private:
    std::atomic<LONG> m_ref{0};
    const char* m_name;
    IUnknown* m_outer;
};

// One listed device.
#define WOX_VIDEO_DEVICE_SIZE 1040u
struct WOXVideoDevice {
    DWORD size; // WOX_VIDEO_DEVICE_SIZE
    char friendlyName[1024];
    DWORD kind;
    DWORD reserved;
    IMoniker* moniker;
};

// What a derived controller's device opening hands to BindDevice.
#define WOX_OPEN_FROM_LIST 0x01u
#define WOX_OPEN_MONIKER 0x02u
#define WOX_OPEN_MAJOR_TYPE 0x08u
#define WOX_OPEN_KEEP_FIRST_PIN 0x20u
struct WOXDeviceOpenRecord {
    DWORD size; // 40
    DWORD flags;
    DWORD unused1;
    DWORD listIndex;
    DWORD unused2;
    IMoniker* moniker;
    GUID majorType;
};

// EnumerateDevices' flags.
#define WOX_ENUM_AUDIO 0x02u
#define WOX_ENUM_ALL 0x02u
#define WOX_ENUM_KINDS 0x04u
#define WOX_ENUM_ANY 0x08u
#define WOX_ENUM_DISPLAY 0x10u
#define WOX_ENUM_1394 0x20u

// The preview's display mode of one type (VIDEO_MODE_*) for the picture of source: made over the
// graph, its input filter joined by connect and told the connection is complete. On success the
// mode's reference in displayMode and its input filter's in rendererInput; on failure the input
// filter left the graph again.
HRESULT CreateCaptureDisplayMode(IUnknown** displayMode, IBaseFilter** rendererInput, int mode,
                                 IGraphBuilder* graph, IPin* source, const GUID& hint, const RECT* sourceRect,
                                 double aspect, bool ntsc, const std::function<HRESULT(IPin* in)>& connect);
// The display mode shown in owner at rect; E_FAIL without a mode or an owner.
HRESULT PushCaptureDisplayWindow(IUnknown* displayMode, HWND owner, const RECT& rect);
// The mode closed and let go (nothing without one).
void CloseCaptureDisplayMode(IUnknown** displayMode);
// A frame grabber ("FrameGrab") put after *pin, joined directly or through the graph's
// intelligent connection; *pin becomes its output. A grabber held before leaves the graph first;
// false (and no grabber) when it cannot be made or joined, *pin unchanged then.
bool InsertFrameGrabber(IGraphBuilder* graph, IPin** pin, IBaseFilter** grabber, bool direct);

// Graph events reach the controller's window as this message.
#define WM_CAPTURE_GRAPH_EVENT (WM_USER + 577)

class CCaptureControllerBase {
public:
    CCaptureControllerBase();
    virtual ~CCaptureControllerBase();
    CCaptureControllerBase(const CCaptureControllerBase&) = delete;
    CCaptureControllerBase& operator=(const CCaptureControllerBase&) = delete;

    virtual HRESULT RunGraph();
    virtual HRESULT StopGraph();
    // Always E_FAIL (the record is delivered when there is a display connection).
    virtual HRESULT PushDisplayParameters();
    virtual HRESULT ShowDriverDialog(HWND window);

    HRESULT BindDevice(const WOXDeviceOpenRecord* record);
    void ReleaseGraph();
    HRESULT EnumerateDevices(int* count, DWORD flags);
    HRESULT GetDevice(int index, WOXVideoDevice* out);
    // 1 when the list was empty, else 0.
    int ClearDeviceList();
    CString GetDeviceName() const { return m_deviceName; }
    HRESULT ShowFormatDialog(HWND window);
    BOOL UsesVfwDialogs() const;
    int CheckDvOutput();
    HRESULT OpenMediaEvents();
    // 1 when the device was lost (the graph is released then), else 0.
    int HandleGraphEvents();
    // One trace line for the DirectShow event code; the text written.
    static const char* MediaEvent(long code);

    void SetVideoWindow(HWND window) { m_videoWindow = window; }
    IBaseFilter* CaptureFilter() const { return m_captureFilter; }
    IPin* CapturePin() const { return m_capturePin; }
    IPin* PreviewPin() const { return m_previewPin; }
    IGraphBuilder* Graph() const { return m_graph; }
    ICaptureGraphBuilder2* Builder() const { return m_builder; }
    DWORD DeviceKind() const { return m_deviceKind; }
    size_t DeviceCount() const { return m_devices.size(); }

protected:
    // The state answered by the media control within the wait, or -1.
    LONG GraphState(DWORD milliseconds, HRESULT* result);

    IBaseFilter* m_captureFilter = nullptr;
    IUnknown* m_displayConnection = nullptr;
    IMoniker* m_moniker = nullptr;
    IPin* m_capturePin = nullptr;
    IPin* m_previewPin = nullptr;
    IPin* m_inputPin = nullptr;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_mediaControl = nullptr;
    IMediaEventEx* m_mediaEvents = nullptr;
    ICaptureGraphBuilder2* m_builder = nullptr;
    BYTE m_deviceRecord[64] = {};
    std::recursive_mutex m_lock;
    DWORD m_deviceKind = 0;
    BOOL m_awakeState = FALSE;
    bool m_awakeHeld = false;
    HWND m_videoWindow = nullptr;
    RECT m_videoRect = {};
    CString m_deviceName;
    DWORD m_dvOutput = 0;
    std::vector<WOXVideoDevice*> m_devices;
};
