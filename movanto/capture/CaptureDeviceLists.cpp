/*
 * Fills the combo boxes in which a capture device is chosen, and finds a device again from its
 * stored name. Both walk a system device category, drop the monikers that are absent or unsuitable
 * and keep the rest. A listed moniker becomes the item data of its combo entry, which holds its
 * reference until ReleaseComboMonikers gives it back; a moniker that was searched for belongs to
 * the caller. Marker values for "no sound" and "sound of the video device" travel in the same
 * pointers, so such a pointer has to be tested before it is used as an object. The rest reports
 * device errors and warns about unsuitable capture folders.
 */
#include "capture/CaptureDeviceLists.h"

#include "capture/CaptureRecorderServices.h"
#include "capture/ControllerFactory.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"
#include "core/AppServices.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "dialogs/FlexReq.h"
#include "dialogs/RequesterHost.h"
#include "RuViCore/CoreFile.h"
#include "shell/UsageCounters.h"

#include <afxwin.h>

#include <cstring>
#include <string>

// Used in place of a moniker's own display name when the legacy filter category is walked, so that
// the presence test is asked about this one filter and not about the filter just enumerated.
const char kScreenCaptureDisplayName[] =
    "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{E82536A0-94DA-11D2-A463-00A0C95D308D}";

namespace {

// These are compared with the result of BusOf, so they are already shifted down: a 1394 device has
// 0x80 in its kind, not 8.
constexpr DWORD kBusDisplay = 7, kBus1394 = 8, kBusUsb = 9;
constexpr DWORD kSubKindNot1394Listing = 0x200;

// A kind packs three values into its low 12 bits. For 0x281 the bus is 8, the driver is 1 and the
// sub kind is 0x200.
DWORD BusOf(DWORD kind) {
    return (kind >> 4) & 0xF;
}
DWORD DriverOf(DWORD kind) {
    return kind & 0xF;
}
// The sub kind stays in its place and is not shifted, so it is compared with 0x200 and not with 2.
DWORD SubKindOf(DWORD kind) {
    return kind & 0xF00;
}

// The string comes in by value because Trim changes it in place; the caller's text stays as it
// was.
CString Trimmed(CString s) {
    s.Trim();
    return s;
}

// The name is found in any letter case and at any position, so text added before or after it does
// not matter.
bool IsScreenCaptureName(const CString& friendly) {
    CString upper = friendly;
    upper.MakeUpper();
    return upper.Find("ORVEL SCREEN CAPTURE") >= 0;
}

// The category's enumerator (null with the enumerator's answer when there is none).
IEnumMoniker* EnumerateCategory(REFGUID category, HRESULT* result) {
    // For a category without devices CreateClassEnumerator answers S_FALSE and gives no
    // enumerator. Callers therefore have to test the returned pointer and not only the result,
    // since S_FALSE passes SUCCEEDED. The caller releases the enumerator.
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devEnum));
    IEnumMoniker* list = nullptr;
    if (SUCCEEDED(hr) && devEnum) {
        hr = devEnum->CreateClassEnumerator(category, &list, 0);
        devEnum->Release();
        if (hr != S_OK && list) {
            list->Release();
            list = nullptr;
        }
    } else if (SUCCEEDED(hr)) {
        // A success without an object becomes a failure here, so that it is not mistaken for an
        // empty category.
        hr = E_FAIL;
    }
    *result = hr;
    return list;
}

// Find reports an empty text at position 0, so without the first test a device with no name would
// match every wanted name.
bool Contains(const CString& haystack, const CString& needle) {
    return !needle.IsEmpty() && haystack.Find(needle) >= 0;
}

// Whether a 1394 device stays out of the normal lists.
bool IsExcluded1394(IMoniker* m, DWORD kind) {
    // IsDVDevice is asked only when the bus is 1394 and the sub kind has not already decided.
    return BusOf(kind) == kBus1394 && (SubKindOf(kind) == kSubKindNot1394Listing || IsDVDevice(m));
}

// The value is either a marker or a moniker's address. Both markers have to be compared first,
// because the last line calls through whatever is left.
CString DeviceText(uintptr_t item, const CDirectShowController* controller) {
    if (item == kNoSoundRecordingItem) {
        CString s;
        s.LoadString(3268);
        return s;
    }
    if (item == kVideoDeviceSoundItem)
        return GetControllerVideoDeviceName(controller);
    return GetMonikerFriendlyName(reinterpret_cast<IMoniker*>(item));
}

// Used when a listing fails before the combo has taken over the references. After a successful
// listing the array is only emptied, since releasing here as well would take away the combo's
// references.
void ReleaseArray(CMonikerArray* array) {
    for (INT_PTR i = 0; i < array->GetSize(); ++i)
        if (IsDeviceMoniker(array->GetAt(i)))
            array->GetAt(i)->Release();
    array->RemoveAll();
}

} // namespace

// Returns the index of the new entry or a negative value. On a negative value the combo has not
// taken the data, so a moniker in it still belongs to the caller.
int AddComboItem(HWND combo, BOOL skinned, const char* text, uintptr_t data) {
    if (!combo)
        return CB_ERR;
    if (skinned) {
        CaptureComboItem item{};
        // The mask contains the bit 32 with which ReleaseComboMonikers later reads the data back.
        item.mask = 33;
        item.index = -1;
        item.text = text;
        item.textLength = text ? static_cast<int32_t>(std::strlen(text)) : 0;
        item.data = data;
        return static_cast<int>(SendMessage(combo, kSkinnedComboAddItem, 0, reinterpret_cast<LPARAM>(&item)));
    }
    const int index = static_cast<int>(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // The data goes to the index the combo returned and not to the end of the list, because a
    // sorting combo puts the text where it belongs. The test also covers CB_ERR and CB_ERRSPACE,
    // both negative.
    if (index >= 0)
        SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    return index;
}

// Kind 0x91 gives " (USB - DShow)". Kind 0x80 in a DV listing gives " (1394 - DV)", and without
// the DV listing " (1394)". When neither part is known the result is empty and has no parentheses.
CString FormatDeviceSuffix(DWORD kind, REFGUID category, BOOL dvListing) {
    const DWORD bus = BusOf(kind);
    const char* busText = bus == kBusDisplay ? "VGA" : bus == kBus1394 ? "1394" : bus == kBusUsb ? "USB" : "";
    const DWORD driver = DriverOf(kind);
    const char* driverText = driver == 1 ? "DShow" : driver == 2 ? "VfW mapped" : driver == 3 ? "VfW" : "";
    if (dvListing)
        driverText = "DV";
    // This comes after the DV text, so the tuner category wins when both apply.
    if (category == KSCATEGORY_BDA_NETWORK_TUNER)
        driverText = "BDA";
    CString suffix;
    if (*busText || *driverText)
        suffix.Format(" (%s%s%s)", busText, *busText && *driverText ? " - " : "", driverText);
    return suffix;
}

// Adds to whatever the array already holds and leaves those entries alone. Each moniker added
// carries the reference from the enumeration, and the array's owner has to release it or pass it
// on. After a complete walk the result is S_FALSE, the enumerator's last answer, so callers test
// with FAILED and not against S_OK.
HRESULT FillAudioCaptureDeviceCategory(CMonikerArray* array, REFGUID category, CDirectShowController* controller) {
    if (!array)
        return E_POINTER;
    IEnumMoniker* list = nullptr;
    HRESULT hr = S_OK;
    try {
        list = EnumerateCategory(category, &hr);
        // An empty category (S_FALSE) lists nothing; the markers still come.
        if (!list && FAILED(hr))
            throw CInfoException(hr);
    } catch (const CInfoException& e) {
        TraceLog("%s(%d): CInfoException created/thrown: 0x%.8x\n", "CaptureDlg", __LINE__,
                 static_cast<unsigned>(e.GetResult()));
        return e.GetResult();
    }
    CString exclusion;
    // When the video device delivers sound itself, the marker stands for it, and an audio device
    // of exactly the same name is left out below so that the same source is not offered twice.
    if (controller && controller->HasOwnAudioPin()) {
        bool present = false;
        for (INT_PTR i = 0; i < array->GetSize(); ++i)
            present = present || reinterpret_cast<uintptr_t>(array->GetAt(i)) == kVideoDeviceSoundItem;
        if (!present)
            array->Add(reinterpret_cast<IMoniker*>(kVideoDeviceSoundItem));
        exclusion = GetControllerVideoDeviceName(controller);
    }
    const CString reference = controller ? GetFilterFileOfMoniker(controller->VideoMoniker()) : CString();
    const CString videoName = GetControllerVideoDeviceName(controller);
    // The names are collected before the walk begins. A device is compared only with entries the
    // caller brought along, so two devices of one name found in this same walk both stay.
    const INT_PTR initial = array->GetSize();
    CStringArray initialNames;
    for (INT_PTR i = 0; i < initial; ++i)
        if (IsDeviceMoniker(array->GetAt(i)))
            initialNames.Add(GetMonikerFriendlyName(array->GetAt(i)));
    const bool compareNames = !controller || controller->UsbDeviceKind() != 4;

    IMoniker* m = nullptr;
    // A category without an enumerator skips the loop and keeps its S_FALSE. An error from Next
    // also ends the walk and is returned, with the entries found so far still in the array.
    while (list && (hr = list->Next(1, &m, nullptr)) == S_OK) {
        bool keep = IsDevicePresent(m, category, nullptr) && IsAudioCaptureSource(m);
        const CString name = GetMonikerFriendlyName(m);
        if (keep && !exclusion.IsEmpty() && name == exclusion)
            keep = false;
        if (keep && compareNames)
            for (INT_PTR i = 0; i < initialNames.GetSize() && keep; ++i)
                keep = initialNames[i] != name;
        if (!keep) {
            m->Release();
            continue;
        }
        const CString file = GetFilterFileOfMoniker(m);
        // A device with the video device's driver file, or of the same kind, goes to the front of
        // the list. An empty file name never counts as equal, or two devices with unknown files
        // would be taken for a pair. When several match, each is put before the previous one, so
        // the last match stands first.
        if ((file.IsEmpty() || file.CompareNoCase(reference) != 0) && !IsSameDeviceKind(controller, m)) {
            TraceLog("FillAudioCaptureDeviceCategory (new way) -> add item (%s for %s)\n", static_cast<const char*>(name),
                     static_cast<const char*>(videoName));
            array->Add(m);
        } else {
            TraceLog("FillAudioCaptureDeviceCategory (new way) -> insert item (%s for %s)\n",
                     static_cast<const char*>(name), static_cast<const char*>(videoName));
            // With a recorder active the matching device's name becomes its audio device name. A
            // later match overwrites it, which agrees with the entry that ends up first.
            if (GetActiveRecorder())
                SetRecorderAudioDeviceName(name);
            array->InsertAt(0, m);
        }
    }
    if (list)
        list->Release();
    return hr;
}

// Lists the capture category with " (WDM)" behind each name, then the audio input category without
// it. When the second part fails, the entries of the first are already in the combo and stay there
// with their references.
HRESULT FillAudioDeviceList(HWND combo, BOOL skinned, CDirectShowController* controller) {
    if (!controller)
        return E_POINTER;
    CMonikerArray array;
    HRESULT hr = FillAudioCaptureDeviceCategory(&array, KSCATEGORY_CAPTURE, controller);
    if (FAILED(hr)) {
        ReleaseArray(&array);
        return hr;
    }
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        const uintptr_t item = reinterpret_cast<uintptr_t>(array[i]);
        AddComboItem(combo, skinned, DeviceText(item, controller) + " (WDM)", item);
    }
    array.RemoveAll(); // the combo holds the references now
    // The array is empty again, so names from the first part are not compared: a device found in
    // both categories appears once with " (WDM)" and once without.
    hr = FillAudioCaptureDeviceCategory(&array, CLSID_AudioInputDeviceCategory, controller);
    if (FAILED(hr)) {
        ReleaseArray(&array);
        return hr;
    }
    // Added after the walk, so in an unsorted combo the entry for no sound comes last.
    array.Add(reinterpret_cast<IMoniker*>(kNoSoundRecordingItem));
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        const uintptr_t item = reinterpret_cast<uintptr_t>(array[i]);
        AddComboItem(combo, skinned, DeviceText(item, controller), item);
    }
    return S_OK;
}

// The result is the enumerator's last answer: S_FALSE after a complete walk and also for an empty
// category. Callers should test for failure, not for S_OK.
HRESULT FillVideoDeviceList(HWND combo, BOOL skinned, BOOL count, REFGUID category,
                            CDirectShowController* controller, BOOL dvOnly) {
    HRESULT hr = S_OK;
    IEnumMoniker* list = EnumerateCategory(category, &hr);
    if (!list)
        return hr;
    const bool filters = category == CLSID_LegacyAmFilterCategory;
    const bool bda = category == KSCATEGORY_BDA_NETWORK_TUNER;
    IMoniker* m = nullptr;
    while ((hr = list->Next(1, &m, nullptr)) == S_OK) {
        // The presence test receives this copy by address. The comparison with the current device
        // further down therefore reads the moniker's display name again.
        CString display = filters ? CString(kScreenCaptureDisplayName) : GetMonikerDisplayName(m);
        const CString friendly = GetMonikerFriendlyName(m);
        const bool screen = IsScreenCaptureName(friendly);
        // Network tuners are listed without the presence test, and the screen capture filter is
        // listed whatever the test answers.
        if (!bda && !IsDevicePresent(m, category, &display) && !screen) {
            m->Release();
            continue;
        }
        CString text = friendly;
        CString label;
        // The label replaces only the shown text. The friendly name is kept unchanged because the
        // current device is recognised by it below.
        if (GetCaptureDeviceLabel(m, &label) == S_OK && !label.IsEmpty())
            text = label;
        const DWORD kind = GetDeviceKind(m);
        const bool dv = BusOf(kind) == kBus1394;
        // The DV listing keeps 1394 devices only; the normal one drops those that belong to DV. A
        // 1394 device of kind 0x280 is therefore skipped in the normal listing and shown in the DV
        // one.
        const bool skip = dvOnly ? !dv : dv && (SubKindOf(kind) == kSubKindNot1394Listing || IsDVDevice(m));
        if (skip) {
            m->Release();
            continue;
        }
        // Counted before the suffix and the star are added, so a device keeps one name in the
        // counters however it is listed.
        if (count && GetUsageCounters())
            GetUsageCounters()->Count(text, "VCR_Devices", 1, 1, 1);
        if (screen)
            text.LoadString(7580);
        else
            text += FormatDeviceSuffix(kind, category, dvOnly);
        // Name and display name are compared together, so of two identical devices only the one
        // the controller has open gets the star.
        if (controller && friendly + GetMonikerDisplayName(m) ==
                              GetControllerVideoDeviceName(controller) + controller->GetDeviceDisplayName())
            text += " *";
        // On success the reference passes to the combo. Otherwise, which includes a call without a
        // combo, it is released here.
        if (AddComboItem(combo, skinned, text, reinterpret_cast<uintptr_t>(m)) < 0)
            m->Release();
    }
    list->Release();
    return hr;
}

// Returns the first usable device that fits, with a reference for the caller, or null. An empty
// wanted name takes the first usable device. The count is raised and never reset, so a caller can
// add up several categories; the walk ends at the match, so devices after it are not counted.
IMoniker* FindDeviceMonikerInCategory(const char* wantedName, REFGUID category, const char* referenceName,
                                      const char* wantedDisplayName, int* count) {
    HRESULT hr = S_OK;
    IEnumMoniker* list = EnumerateCategory(category, &hr);
    if (!list)
        return nullptr;
    const CString wanted = Trimmed(wantedName ? wantedName : "");
    const CString reference = Trimmed(referenceName ? referenceName : "");
    const CString wantedDisplay = Trimmed(wantedDisplayName ? wantedDisplayName : "");
    const bool filters = category == CLSID_LegacyAmFilterCategory;
    const bool bda = category == KSCATEGORY_BDA_NETWORK_TUNER;
    IMoniker* found = nullptr;
    IMoniker* m = nullptr;
    // Two devices of one name are told apart by the display name the settings keep; without one
    // kept, the name alone decides.
    while (!found && list->Next(1, &m, nullptr) == S_OK) {
        CString screen = kScreenCaptureDisplayName;
        bool usable = bda || IsDevicePresent(m, category, filters ? &screen : nullptr);
        usable = usable && !IsExcluded1394(m, GetDeviceKind(m));
        if (!usable) {
            m->Release();
            continue;
        }
        if (count)
            ++*count;
        const CString friendly = Trimmed(GetMonikerFriendlyName(m));
        const CString display = Trimmed(GetMonikerDisplayName(m));
        // The device's name is searched in the wanted text, not the other way round, so a wanted
        // "Cam (USB - DShow)" still finds "Cam". The display name is compared only when the wanted
        // name equals the reference name and a display name was given.
        if (wanted.IsEmpty() ||
            (Contains(wanted, friendly) && (wanted != reference || wantedDisplay.IsEmpty() || display == wantedDisplay)))
            found = m;
        else
            m->Release();
    }
    list->Release();
    return found;
}

// Requires *out to be null on entry, so that a reference already held there is not overwritten.
// The video input category is searched first, then the network tuners.
HRESULT FindCaptureDeviceMoniker(IMoniker** out, const char* wantedName, const char* referenceName,
                                 const char* wantedDisplayName) {
    if (!out || *out)
        return E_POINTER;
    const bool displayWanted = wantedDisplayName && *wantedDisplayName;
    int count = 0;
    IMoniker* found =
        FindDeviceMonikerInCategory(wantedName, CLSID_VideoInputDeviceCategory, referenceName, wantedDisplayName, &count);
    IMoniker* aside = nullptr;
    // Without a display name a match among the video inputs is only provisional: a tuner that fits
    // takes precedence, and the match set aside is used when there is none.
    if (found && !displayWanted) {
        aside = found;
        found = nullptr;
    }
    if (!found)
        found = FindDeviceMonikerInCategory(wantedName, KSCATEGORY_BDA_NETWORK_TUNER, referenceName, wantedDisplayName,
                                            &count);
    if (!found) {
        if (displayWanted) {
            if (aside)
                aside->Release();
            // A device that was remembered by its display name but is gone is replaced by
            // whichever comes first. The empty display name keeps this second call from calling
            // itself again.
            return FindCaptureDeviceMoniker(out, "", "", "");
        }
        found = aside;
        aside = nullptr;
    }
    if (aside)
        aside->Release();
    *out = found;
    // The result tells whether a usable device was seen, not whether one fitted: S_OK can come
    // with a null *out when the name matched nothing. Callers have to test the pointer too.
    return count > 0 ? S_OK : S_FALSE;
}

// In the video input category the answer is the marker and not the moniker, because the sound is
// then taken from the video device itself; an empty name finds nothing there. In the other
// categories the caller gets a reference.
IMoniker* FindAudioMonikerInCategory(const char* wantedName, REFGUID category) {
    HRESULT hr = S_OK;
    IEnumMoniker* list = EnumerateCategory(category, &hr);
    if (!list)
        return nullptr;
    const CString wanted = wantedName ? wantedName : "";
    IMoniker* found = nullptr;
    IMoniker* m = nullptr;
    while (!found && list->Next(1, &m, nullptr) == S_OK) {
        if (IsDevicePresent(m, category, nullptr)) {
            const CString friendly = GetMonikerFriendlyName(m);
            if (category == CLSID_VideoInputDeviceCategory) {
                if (Contains(wanted, friendly)) {
                    m->Release();
                    found = reinterpret_cast<IMoniker*>(kVideoDeviceSoundItem);
                    break;
                }
            } else if (wanted.IsEmpty() ||
                       (Contains(wanted, friendly) && (category != KSCATEGORY_CAPTURE || IsAudioCaptureSource(m)))) {
                // Leaving the loop here skips the Release at its end, which keeps the reference
                // for the caller.
                found = m;
                break;
            }
        }
        m->Release();
    }
    list->Release();
    return found;
}

// A named device is looked for among the audio inputs, then the video inputs, then the audio
// device category. S_OK does not promise a moniker: *out may be null or a marker, so test it
// before calling through it or releasing it.
HRESULT FindAudioDeviceMoniker(IMoniker** out, const char* wantedName, BOOL noFallback) {
    if (!out || *out)
        return E_POINTER;
    const bool named = wantedName && *wantedName;
    IMoniker* found = FindAudioMonikerInCategory(wantedName, CLSID_AudioInputDeviceCategory);
    if (named && !found)
        found = FindAudioMonikerInCategory(wantedName, CLSID_VideoInputDeviceCategory);
    if (named && !found)
        found = FindAudioMonikerInCategory(wantedName, KSCATEGORY_AUDIO_DEVICE);
    if (named && !found) {
        // The empty name takes the first audio input present. It also makes named false, so the
        // repeated call ends without another one.
        if (!noFallback)
            return FindAudioDeviceMoniker(out, "", noFallback);
        found = reinterpret_cast<IMoniker*>(kVideoDeviceSoundItem);
    }
    *out = found;
    return S_OK;
}

namespace {

// The refusal of an unsuitable DVB device carries the number 5146 in its code; its text and
// button live under other numbers because 5146 and 5147 are the media list's.
constexpr UINT kUnsuitableDvbText = 15146;
constexpr UINT kUnsuitableDvbUpdateButton = 15147;

// Returns the dialog's answer; the caller below takes 0 as the first button. With two buttons the
// first offers the update.
int AskDeviceRequester(UINT textId, int buttons) {
    CFlexReq req(nullptr, buttons);
    req.SetOwner(CWnd::FromHandle(GetMainFrameHwnd()));
    req.SetTextID(textId);
    if (buttons == 1) {
        req.SetButtonTextID(0, 2719);
    } else {
        req.SetButtonTextID(0, kUnsuitableDvbUpdateButton);
        req.SetButtonTextID(1, 1506);
    }
    req.SetFlags(0x2000);
    req.SetCheckMode(2, "SHOW_CAPTURE_DVBT_WARNING");
    return req.DoModal();
}

} // namespace

// The show flag governs only the requesters; the plain message boxes come up without regard to it.
// An active recorder that suppresses device messages clears the flag.
HRESULT ReportCaptureDeviceError(HRESULT hr, BOOL show) {
    if (GetActiveRecorder() && RecorderSuppressesDeviceMessages())
        show = FALSE;
    // The cast is needed because HRESULT is signed while the case values lie above the range of a
    // signed 32-bit number.
    switch (static_cast<uint32_t>(hr)) {
    case 0x80070EC4u:
    case 0x80071416u:
    case 0x80071418u:
        // The low 16 bits of the code are the number of the text: 0x80071416 gives 0x1416, which
        // is 5142. These three codes are answered with S_OK even when nothing was shown.
        if (show)
            AskDeviceRequester(static_cast<UINT>(hr) & 0xFFFF, 1);
        return S_OK;
    case 0x8007141Au:
        if (GetActiveRecorder()) {
            if (show && AskDeviceRequester(kUnsuitableDvbText, 2) == 0) {
                // The recorder is asked for again because messages were handled while the
                // requester was open and its window may have gone. Both messages are posted, not
                // sent, so this function returns before they are processed.
                if (CWnd* recorder = GetActiveRecorder())
                    recorder->PostMessage(WM_CLOSE);
                if (HWND frame = GetMainFrameHwnd())
                    PostMessage(frame, WM_COMMAND, 34181, 0);
            }
            return hr;
        }
        ShowMessageByID(9022, MB_OK | MB_ICONWARNING);
        return hr;
    case 0:
        ShowMessageByID(9022, MB_OK | MB_ICONWARNING);
        return hr;
    default:
        ShowMessageByID(5131, MB_OK | MB_ICONWARNING);
        return hr;
    }
}

// With all three properties the result reads "A, B C": a comma stands before the second, only a
// space before the last. It is empty when none applies, which CheckCaptureFolder takes as nothing
// to warn about.
CString DescribeCaptureFolder(bool compressed, bool encrypted, bool removable) {
    CString list;
    CString part;
    if (compressed) {
        part.LoadString(3333);
        list += part;
    }
    if (encrypted) {
        part.LoadString(3332);
        if (!list.IsEmpty())
            list += ", ";
        list += part;
    }
    if (removable) {
        part.LoadString(3331);
        if (!list.IsEmpty())
            list += " ";
        list += part;
    }
    return list;
}

// Returns IDYES without asking when no folder is given or nothing speaks against it, so callers
// can treat every answer but IDYES as a refusal.
int CheckCaptureFolder(const char* folder) {
    if (!folder || !*folder)
        return IDYES;
    const DWORD attributes = GetFileAttributesA(folder);
    // INVALID_FILE_ATTRIBUTES has all bits set. Without this test a folder that cannot be read
    // would be reported as both compressed and encrypted.
    const bool known = attributes != INVALID_FILE_ATTRIBUTES;
    const CString list = DescribeCaptureFolder(known && (attributes & FILE_ATTRIBUTE_COMPRESSED),
                                               known && (attributes & FILE_ATTRIBUTE_ENCRYPTED),
                                               IsRemovableDrivePath(folder));
    if (list.IsEmpty())
        return IDYES;
    CString format, text;
    format.LoadString(3327);
    // The loaded text serves as the format, so every translation of it must keep exactly one %s
    // for the list.
    text.Format(format, static_cast<const char*>(list));
    return ShowMessage(text, MB_YESNO | MB_ICONSTOP);
}

// Gives back the references the fill functions left in the combo and leaves the entries in place.
// In the skinned case the data stays in the items as well, so they have to be removed before this
// runs on the combo again.
HRESULT ReleaseComboMonikers(HWND combo, BOOL skinned) {
    if (!combo)
        return E_FAIL;
    if (skinned) {
        // The skinned combo is not asked for a count; the walk ends at the first index for which
        // it returns no item.
        for (int32_t i = 0;; ++i) {
            CaptureComboItem item{};
            item.mask = 32;
            item.index = i;
            if (!SendMessage(combo, kSkinnedComboGetItem, 0, reinterpret_cast<LPARAM>(&item)))
                break;
            if (IsDeviceMoniker(reinterpret_cast<IMoniker*>(item.data)) && item.data != uintptr_t(-1))
                reinterpret_cast<IUnknown*>(item.data)->Release();
        }
        return S_OK;
    }
    const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = n - 1; i >= 0; --i) {
        const uintptr_t data = static_cast<uintptr_t>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // Markers are not objects and must not be released. The value -1 is what the combo answers
        // on an error, so it is passed over too.
        if (data != kNoSoundRecordingItem && data != kVideoDeviceSoundItem && data != uintptr_t(-1) &&
            data != uintptr_t(CB_ERR)) {
            reinterpret_cast<IUnknown*>(data)->Release();
            // Clears the data so that a released pointer cannot be read from the combo afterwards.
            SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 0);
        }
    }
    return S_OK;
}

// Without a controller the name is empty, so the listing code can compare with it without a test
// of its own.
CString GetControllerVideoDeviceName(const CDirectShowController* controller) {
    return controller ? controller->VideoDeviceName() : CString();
}

// The audio counterpart, with the same empty answer when there is no controller.
CString GetControllerAudioDeviceName(const CDirectShowController* controller) {
    return controller ? controller->AudioDeviceName() : CString();
}
