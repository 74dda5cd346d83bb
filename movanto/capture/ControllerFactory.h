// Which capture products a device is, from its display name (upper-cased substring tests), and
// the labels of the known ones. Every test is false for a null moniker and for the reserved
// handle. The name forms serve the tests and the capture dialog's lists.
#pragma once

#include <windows.h>
#include <afx.h>

#include <dshow.h>

#include <cstdint>

bool IsHauppaugeWinPvrName(const char* upper);
bool IsUsbDvbTunerName(const char* upper);
bool IsSaa713xName(const char* upper);
bool IsConexantBlackbirdName(const char* upper);
bool IsZezaCapName(const char* upper);
bool IsLeadtekUsbName(const char* upper);
bool IsGrabsterAv350Name(const char* upper);
bool IsGrabbyName(const char* upper);
bool IsGrabsterAv400Name(const char* upper);
bool IsDvbtUsbStickName(const char* upper);
bool IsVideoConverter2Name(const char* upper);
bool IsVideoConverter3Name(const char* upper);
// 1: the product's video part, 2: its sound part, 0: not a Grabster series device.
int GrabsterSeriesPartOfName(const char* upper);
uint32_t UsbDeviceKindOfName(const char* upper);
// The string id of the product's label, or 0.
uint32_t CaptureDeviceLabelIdOfName(const char* upper);

bool IsHauppaugeWinPvrDevice(IMoniker* moniker);
bool IsUsbDvbTuner(IMoniker* moniker);
bool IsSaa713xDevice(IMoniker* moniker);
bool IsConexantBlackbirdDevice(IMoniker* moniker);
bool IsZezaCapDevice(IMoniker* moniker);
bool IsLeadtekUsbDevice(IMoniker* moniker);
bool IsGrabsterAv350Device(IMoniker* moniker);
bool IsGrabbyDevice(IMoniker* moniker);
bool IsGrabsterAv400Device(IMoniker* moniker);
bool IsDvbtUsbStick(IMoniker* moniker);
bool IsVideoConverter2Device(IMoniker* moniker);
bool IsVideoConverter3Device(IMoniker* moniker);
bool IsGrabsterSeriesDevice(IMoniker* moniker, int* part);
bool IsGrabsterAudioDevice(IMoniker* moniker);
bool IsBdaTunerDevice(IMoniker* moniker);
bool IsMpeg2EncoderDevice(IMoniker* moniker);
uint32_t GetUsbDeviceKind(IMoniker* moniker);
// 0 with the label, 1 for an unknown product (and the reserved handle), E_POINTER for null.
HRESULT GetCaptureDeviceLabel(IMoniker* moniker, CString* text);

class CDirectShowController;
bool IsSameDeviceKind(const CDirectShowController* controller, IMoniker* moniker);
