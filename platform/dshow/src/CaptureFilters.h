// The capture filters the device monikers bind to, and the graph's capture helpers.
#pragma once

#include "dshow.h"
#include "dshow/CaptureDevices.h"
#include "dshow/streams.h"

#include <string>

namespace dshow {

// Each hands out a new filter with one reference; E_OUTOFMEMORY or the device's failure.
HRESULT MakeTestCaptureFilter(const CaptureDeviceFacts& device, IBaseFilter** filter);
HRESULT MakeTestEncoderFilter(const CaptureDeviceFacts& device, IBaseFilter** filter);
// The DV camcorder whose tape is the DV file device.node (dshow/DvTape.h).
HRESULT MakeDvCamcorderFilter(const CaptureDeviceFacts& device, IBaseFilter** filter);
// One frame of the test pattern (the composite input's picture) in the layout of the type.
long DrawPatternFrame(const CMediaType& mt, long long frame, BYTE* out, long capacity);
HRESULT MakeVideo4LinuxFilter(const CaptureDeviceFacts& device, IBaseFilter** filter);
HRESULT MakeWaveInCaptureFilter(const CaptureDeviceFacts& device, IBaseFilter** filter);
// The display's screen (dshow/ScreenCapture.h).
HRESULT MakeScreenCaptureFilter(const CaptureDeviceFacts& device, IBaseFilter** filter);

CUnknown* MakeSmartTee(IUnknown* outer, const void* context, HRESULT* result);
CUnknown* MakeNullRenderer(IUnknown* outer, const void* context, HRESULT* result);
// The Infinite Pin Tee (CLSID_InfTee).
CUnknown* MakeInfTee(IUnknown* outer, const void* context, HRESULT* result);
// A tee output's copy of a sample: a buffer of the pin's allocator with the sample's bytes, its
// sync and discontinuity marks and, with withTimes, its times. S_OK when the pin is not connected.
HRESULT DeliverCopy(CBaseOutputPin& pin, IMediaSample* in, bool withTimes);
// The DirectSound Renderer (CLSID_DSoundRender) and the DV Video Decoder (CLSID_DVVideoCodec).
CUnknown* MakeSoundRenderer(IUnknown* outer, const void* context, HRESULT* result);
CUnknown* MakeDvVideoDecoder(IUnknown* outer, const void* context, HRESULT* result);
// The DV Splitter (CLSID_DVSplitter, dshow/DvTape.h).
CUnknown* MakeDvSplitter(IUnknown* outer, const void* context, HRESULT* result);
// The DV Multiplexer (CLSID_DVMux, dshow/DvTape.h).
CUnknown* MakeDvMux(IUnknown* outer, const void* context, HRESULT* result);
// The page of a device's picture controls (CLSID_VideoProcAmpPropertyPage).
CUnknown* MakeVideoProcAmpPage(IUnknown* outer, const void* context, HRESULT* result);

// IKsPropertySet of a capture pin: AMPROPERTY_PIN_CATEGORY answers the category.
HRESULT AnswerPinCategory(const GUID& category, REFGUID set, DWORD id, LPVOID data, DWORD length,
                          DWORD* returned);

// Whether the test camera was taken away (testpattern::SetUnplugged).
bool TestCaptureUnplugged();

// UTF-8 and UTF-16 texts.
std::string Utf8FromWide(LPCWSTR text);

} // namespace dshow
