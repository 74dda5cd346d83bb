// Building display modes: the parameters of capture owners, the factory that turns a parameter
// record into a mode of its type, and the small conversions the modes and the video engine share.
#pragma once

#include "core/UserInterfaceCallback.h"
#include "model/Forward.h"
#include "video/VideoModeInterfaces.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

// The hardware mixer an outside module provides.
#define HARDWARE_MIXER_MODULE "Wox3d_HardwareMixer.dll"
#define HARDWARE_MIXER_FOLDER "RegModule"
DEFINE_GUID(CLSID_WoxHardwareMixer, 0x24AA2E6D, 0xD377, 0x40E9, 0x9D, 0xC1, 0xFA, 0x18, 0x67, 0x89, 0x00,
            0x34);

// Creation flags: the object bare (no Create, used to ask a type what it can do); capture
// owners' request flag.
#define VM_CREATE_BARE 0x1
#define VM_CREATE_CAPTURE_REQUEST 0x2

// Bits per pixel of a colour format; 0 for a format no mode shows (its callers answer E_FAIL).
uint16_t BitsPerPixelOfSubtype(const GUID& subtype);
// The four-character code: 0 for RGB24, else the GUID's first field.
uint32_t FourCCOfSubtype(const GUID& subtype);
// False for a null size or alignment 0; whether both sides are multiples; with apply both are
// rounded down (also when the answer is false).
bool AlignVideoSize(SIZE* size, bool apply, int alignment);
// The video engine's frame-size rules for a mode's caps.
uint32_t VideoSizeFlagsFromCaps(uint32_t caps);

// The recorder's crop of a capture source: flags 2 an eighth of the height off top and bottom,
// 1 four lines each; anything else, or an inactive recorder, leaves the rectangle.
RECT* ApplyRecorderStretch(RECT* out, const RECT& rect, bool recorderActive, int stretchFlags);

// The parameters of a capture owner from its mode settings; aspects outside [0.1, 10] (and
// NaN) give 4/3, frame rates outside [0.001, 1000] the norm's.
HRESULT FillCaptureVideoModeParams(VideoModeParams* params, const RECT* sourceRect, double frameRate,
                                   double aspect, const GUID* subtype, int modeType, int flags, bool ntsc);

// The factory: E_POINTER without record, E_FAIL unless the record has its native size and names
// type and output kind. Types without a mode in this program answer E_FAIL, so owners fall back.
// On success the holder takes the mode's reference.
HRESULT CreateVideoModeFromParams(VideoModeParams* params, const VideoModeGraphInfo* extra,
                                  IWoxVideoMode** holder, IWoxVideoModeLock* lock, int flags);

// Moves the video rendering between the processor and the graphics card (logged); the engine
// composes on the processor only, so rendering stays there.
void SwitchVideoRenderingDevice(bool toGraphicsCard, bool flag);
bool IsVideoRenderingOnGraphicsCard();

// The listener's own interface: the user-interface callback's.
DEFINE_GUID(IID_IWOXVideoModeListener, 0xCED48C11, 0x2DEA, 0x406B, 0xAB, 0x3D, 0x3A, 0x68, 0x8D, 0x76, 0xA7,
            0xA9);

// The program's one video-mode listener: told by the mixer through SetMode whether frames are
// drawn by the processor (mode 1) or the graphics card (mode 2); answers 1. Its other operations
// answer E_NOTIMPL. Never deleted through Release.
class CWOXVideoModeListener final : public IWOXUserInterfaceCallback {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetProgress(int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP CloseProgress() override { return E_NOTIMPL; }
    STDMETHODIMP CloseUI() override { return E_NOTIMPL; }
    STDMETHODIMP CheckContinue() override { return E_NOTIMPL; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetMode(uint32_t mode, void* data, int32_t size) override;

private:
    std::atomic<LONG> m_refs{0};
};
CWOXVideoModeListener& VideoModeListener();
// Hands the listener to the held mode; E_FAIL without mode or when it does not take listeners.
HRESULT RegisterVideoModeListener(IWoxVideoMode** holder);

// Whether the mode is the hardware mixer (answers its interface).
bool IsHardwareMixerMode(IWoxVideoMode* mode);
bool ActiveVideoModeImplementsInterface();
// The active mode is the mixer and its queue answers the status query.
bool QueryActiveHardwareMixer();
// Repaints one device of the mode (GUID_NULL: the active one); a mode without devices, or
// whose device call failed, is asked to Notify(1) instead and that answer returned.
HRESULT ApplyDeviceToVideoMode(IWoxVideoMode* mode, const GUID& deviceId);
// Play-state events 5 (playback starts) and 6 (stopped) reach the active mode: its active device
// hears actions 8 or 9, its frame path is switched off while playback runs. Other events: 1.
HRESULT OnPlayStateForVideoMode(int event);

// The arrangement the modes work for.
ProjektInfo* GetVideoModeContext();
// Hands the arrangement's frame format (the context, else GetVideoModeContext) to the active
// mode and repaints its active device; E_FAIL without active mode or format.
HRESULT ApplyArrangementFormatToVideoMode(ProjektInfo* context);

// The program's default mode type ("VideoOptimizationMode" of "Video", 6 by default).
void SetDefaultVideoMode(int modeType);
// With use, the default type is the program's setting (loaded at start, written at exit).
void UseProgramDefaultVideoMode(bool use);
int GetDefaultVideoMode();
