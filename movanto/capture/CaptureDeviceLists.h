// The capture devices of the system in combo boxes: each entry with its bus and driver suffix and
// its moniker as item data (one reference held by the combo; 0 = no sound recording, 291 = the
// video device's own sound), finding a device again from the names kept in the settings, the
// messages of a refused device and the warning about capture folders badly suited for
// recording. Free functions of the GUI thread over the system device enumerator.
#pragma once

#include <windows.h>
#include <afx.h>
#include <afxtempl.h>

#include <devenum.h>
#include <dshow.h>

#include <cstdint>

class CDirectShowController;

// The item data markers of a device combo and of a moniker array.
constexpr uintptr_t kNoSoundRecordingItem = 0;   // "Aucun enregistrement"
constexpr uintptr_t kVideoDeviceSoundItem = 291; // the sound of the video device itself

// The categories come from <devenum.h>: KSCATEGORY_CAPTURE, KSCATEGORY_BDA_NETWORK_TUNER and
// KSCATEGORY_AUDIO_DEVICE besides the video and audio input categories.

// The display name of the system's screen-capture source in the filter category.
extern const char kScreenCaptureDisplayName[];

// The record a skinned combo takes with message WM_USER + 1 (add: mask 33, index -1) and answers
// to WM_USER + 4 (fetch: mask 32, index).
struct CaptureComboItem {
    uint32_t mask;
    int32_t index;
    const char* text;
    int32_t textLength;
    int32_t reserved[4];
    uintptr_t data;
};
constexpr UINT kSkinnedComboAddItem = WM_USER + 1;
constexpr UINT kSkinnedComboGetItem = WM_USER + 4;

using CMonikerArray = CArray<IMoniker*, IMoniker*>;

// Adds one entry: a skinned combo by its item record, a plain one by CB_ADDSTRING and
// CB_SETITEMDATA on the returned index. The index added, or CB_ERR.
int AddComboItem(HWND combo, BOOL skinned, const char* text, uintptr_t data);
// " (USB - DShow)", " (1394 - DV)", " (BDA)" or empty, from a device kind.
CString FormatDeviceSuffix(DWORD kind, REFGUID category, BOOL dvListing);

HRESULT FillAudioCaptureDeviceCategory(CMonikerArray* array, REFGUID category, CDirectShowController* controller);
HRESULT FillAudioDeviceList(HWND combo, BOOL skinned, CDirectShowController* controller);
HRESULT FillVideoDeviceList(HWND combo, BOOL skinned, BOOL count, REFGUID category,
                            CDirectShowController* controller, BOOL dvOnly);

// The first usable device whose name matches (one reference), or null; *count gains the usable
// devices passed.
IMoniker* FindDeviceMonikerInCategory(const char* wantedName, REFGUID category, const char* referenceName,
                                      const char* wantedDisplayName, int* count);
// 0 when a usable device was counted, 1 when none, E_POINTER for a null or filled out.
HRESULT FindCaptureDeviceMoniker(IMoniker** out, const char* wantedName, const char* referenceName,
                                 const char* wantedDisplayName);
// A moniker (one reference), the marker 291, or null.
IMoniker* FindAudioMonikerInCategory(const char* wantedName, REFGUID category);
HRESULT FindAudioDeviceMoniker(IMoniker** out, const char* wantedName, BOOL noFallback);

// Shows the message of a failed device opening and answers the code the caller goes on with.
HRESULT ReportCaptureDeviceError(HRESULT hr, BOOL show);
// IDYES when the folder suits recording, else the user's answer to the warning.
int CheckCaptureFolder(const char* folder);
// The folder's unsuitable properties as the warning lists them ("compressé, codé"...), or empty.
CString DescribeCaptureFolder(bool compressed, bool encrypted, bool removable);

// Releases the monikers a device combo holds: 0, or E_FAIL without a window.
HRESULT ReleaseComboMonikers(HWND combo, BOOL skinned);

CString GetControllerVideoDeviceName(const CDirectShowController* controller);
CString GetControllerAudioDeviceName(const CDirectShowController* controller);
