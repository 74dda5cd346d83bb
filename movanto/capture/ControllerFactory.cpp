// The controller factory and the product tests behind it.

#include "capture/ControllerFactory.h"
#include "capture/CMPEG2HWEncoderController.h"

#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"

#include <devenum.h>
#include <uuids.h>

#include <cstring>
#include <new>

namespace {

// Recognises capture products by searching a device's upper-cased display name for hardware ids,
// then builds the controller that fits. A name test on a moniker first turns away null and the
// reserved handle through IsDeviceMoniker, then fetches the text with UpperName and searches it
// with Has, so the ids in these tests must be written in upper case. The same name tests feed the
// label ids, while the kind numbers come from a table of their own. CreateCaptureController asks
// the product tests in a fixed order and falls back to the generic controller. The name is fetched
// again for each name test.
bool Has(const char* upper, const char* part) {
    return upper && std::strstr(upper, part) != nullptr;
}

// The upper-cased display name, empty for no device.
CString UpperName(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return CString();
    CString name = GetMonikerDisplayName(moniker);
    name.MakeUpper();
    return name;
}

// The test is a template argument, so one body serves the yes-or-no name tests. The CString stays
// in a local because Test receives a pointer into it.
template <bool (*Test)(const char*)> bool OnMoniker(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return false;
    const CString name = UpperName(moniker);
    return Test(name);
}

constexpr GUID kMpeg2ProgramStream = {
    0xE06D8022, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2TransportStream = {
    0xE06D8023, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

} // namespace

// DEV_0 is only a prefix, so DEV_0016 and DEV_0803 both pass. The 0070 may stand anywhere in the
// name.
bool IsHauppaugeWinPvrName(const char* u) {
    return Has(u, "VEN_4444&DEV_0") && Has(u, "0070");
}
bool IsUsbDvbTunerName(const char* u) {
    return Has(u, "USB") &&
           (Has(u, "VID_1822&PID_3202") || Has(u, "VID_13D3&PID_3202") || Has(u, "VID_2040&PID_7060") ||
            Has(u, "VID_0CCD&PID_005A") || Has(u, "VID_0CCD&PID_0058"));
}
// DEV_713 is a prefix too: DEV_7130 and DEV_7134 both match.
bool IsSaa713xName(const char* u) {
    return Has(u, "VEN_1131&DEV_713");
}
bool IsConexantBlackbirdName(const char* u) {
    return Has(u, "VEN_14F1&DEV_8800&SUBSYS_663C107D") || Has(u, "VEN_14F1&DEV_8800&SUBSYS_14020070");
}
bool IsZezaCapName(const char* u) {
    return Has(u, "VID_05E1&PID_0408");
}
bool IsLeadtekUsbName(const char* u) {
    return Has(u, "VID_0413&PID_6F07");
}
bool IsGrabsterAv350Name(const char* u) {
    return Has(u, "VID_0CCD&PID_0084");
}
bool IsGrabbyName(const char* u) {
    return Has(u, "VID_0CCD&PID_0096");
}
bool IsGrabsterAv400Name(const char* u) {
    return Has(u, "VID_0CCD&PID_0039");
}
bool IsDvbtUsbStickName(const char* u) {
    return Has(u, "VID_18B4&PID_1689");
}
bool IsVideoConverter2Name(const char* u) {
    return Has(u, "VID_1B80&PID_E349") || Has(u, "VID_1B80&PID_E3D6");
}
bool IsVideoConverter3Name(const char* u) {
    return Has(u, "VID_1B80&PID_E34B");
}

// The interface number tells the two halves of PID_003C apart: a name with MI_00 gives 1, one with
// MI_01 gives 2. The tests for 1 run first and win when a name would satisfy both groups.
int GrabsterSeriesPartOfName(const char* u) {
    if (Has(u, "VID_0CCD&PID_003C&MI_00") || (Has(u, "USB") && Has(u, "AUDIO")))
        return 1;
    if ((Has(u, "VID_0CCD&PID_0079") && (Has(u, "C0345A000208") || Has(u, "C0345A000308"))) ||
        Has(u, "VID_0CCD&PID_003C&MI_01") || Has(u, "GRABSTER SERIES, WAVEIN"))
        return 2;
    return 0;
}

// The first matching row wins, and the optional second id lets two products share a kind: PID_E349
// and PID_E3D6 both give 8. Zero is kept for unknown devices, so no row may use it.
uint32_t UsbDeviceKindOfName(const char* u) {
    static const struct {
        const char* a;
        const char* b;
        uint32_t kind;
    } table[] = {
        {"VID_0CCD&PID_003C", nullptr, 1},  {"VID_0CCD&PID_0084", nullptr, 7},
        {"VID_0CCD&PID_0039", nullptr, 2},  {"VID_0CCD&PID_0096", nullptr, 9},
        {"VID_EB1A&PID_2861", nullptr, 4},  {"VID_05E1&PID_0408", nullptr, 6},
        {"VID_0413&PID_6F07", nullptr, 5},  {"VID_1B80&PID_E349", "VID_1B80&PID_E3D6", 8},
        {"VID_1B80&PID_E34B", nullptr, 10},
    };
    for (const auto& row : table)
        if (Has(u, row.a) || (row.b && Has(u, row.b)))
            return row.kind;
    return 0;
}

// The order is a priority: the Grabster series test comes first, and since any non-zero part
// counts, both halves of that product share label 9315.
uint32_t CaptureDeviceLabelIdOfName(const char* u) {
    if (GrabsterSeriesPartOfName(u))
        return 9315;
    if (IsGrabsterAv350Name(u))
        return 9316;
    if (IsGrabbyName(u))
        return 9318;
    if (IsGrabsterAv400Name(u))
        return 9317;
    if (IsZezaCapName(u))
        return 9319;
    if (IsLeadtekUsbName(u))
        return 9320;
    if (IsDvbtUsbStickName(u))
        return 9321;
    if (IsVideoConverter2Name(u))
        return 9322;
    if (IsVideoConverter3Name(u))
        return 9323;
    return 0;
}

bool IsHauppaugeWinPvrDevice(IMoniker* m) {
    return OnMoniker<IsHauppaugeWinPvrName>(m);
}
bool IsUsbDvbTuner(IMoniker* m) {
    return OnMoniker<IsUsbDvbTunerName>(m);
}
bool IsSaa713xDevice(IMoniker* m) {
    return OnMoniker<IsSaa713xName>(m);
}
bool IsConexantBlackbirdDevice(IMoniker* m) {
    return OnMoniker<IsConexantBlackbirdName>(m);
}
bool IsZezaCapDevice(IMoniker* m) {
    return OnMoniker<IsZezaCapName>(m);
}
bool IsLeadtekUsbDevice(IMoniker* m) {
    return OnMoniker<IsLeadtekUsbName>(m);
}
bool IsGrabsterAv350Device(IMoniker* m) {
    return OnMoniker<IsGrabsterAv350Name>(m);
}
bool IsGrabbyDevice(IMoniker* m) {
    return OnMoniker<IsGrabbyName>(m);
}
bool IsGrabsterAv400Device(IMoniker* m) {
    return OnMoniker<IsGrabsterAv400Name>(m);
}
bool IsDvbtUsbStick(IMoniker* m) {
    return OnMoniker<IsDvbtUsbStickName>(m);
}
bool IsVideoConverter2Device(IMoniker* m) {
    return OnMoniker<IsVideoConverter2Name>(m);
}
bool IsVideoConverter3Device(IMoniker* m) {
    return OnMoniker<IsVideoConverter3Name>(m);
}

bool IsGrabsterSeriesDevice(IMoniker* moniker, int* part) {
    // The temporary CString lives until the end of this whole expression, long enough for the name
    // test to read it.
    const int p = IsDeviceMoniker(moniker) ? GrabsterSeriesPartOfName(UpperName(moniker)) : 0;
    if (part)
        *part = p;
    return p != 0;
}

bool IsGrabsterAudioDevice(IMoniker* moniker) {
    int part = 0;
    return IsGrabsterSeriesDevice(moniker, &part) && part == 2;
}

bool IsBdaTunerDevice(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return false;
    // Compared with S_OK rather than tested with SUCCEEDED, so any other success code counts as no
    // match.
    return FindMatchingDevice(KSCATEGORY_BDA_NETWORK_TUNER, moniker) == S_OK;
}

bool IsMpeg2EncoderDevice(IMoniker* moniker) {
    // The cheap name test comes first, so only this product is asked for its output types.
    if (!IsGrabsterAv400Device(moniker))
        return false;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Stream;
    mt.subtype = kMpeg2ProgramStream;
    if (DeviceHasOutputMediaType(moniker, mt))
        return true;
    mt.subtype = kMpeg2TransportStream;
    return DeviceHasOutputMediaType(moniker, mt) != 0;
}

uint32_t GetUsbDeviceKind(IMoniker* moniker) {
    return IsDeviceMoniker(moniker) ? UsbDeviceKindOfName(UpperName(moniker)) : 0;
}

// An unknown product gives 1, which is S_FALSE and passes SUCCEEDED, so callers must compare with
// S_OK before using the text. A null text is allowed and merely asks whether a label is known.
HRESULT GetCaptureDeviceLabel(IMoniker* moniker, CString* text) {
    if (!moniker)
        return E_POINTER;
    if (!IsDeviceMoniker(moniker))
        return 1;
    const uint32_t id = CaptureDeviceLabelIdOfName(UpperName(moniker));
    if (!id)
        return 1;
    if (text)
        text->LoadString(id);
    return S_OK;
}

bool IsSameDeviceKind(const CDirectShowController* controller, IMoniker* moniker) {
    // Kind 0 means unknown on both sides, so without this test two unrelated unknown devices would
    // count as the same kind.
    return controller && controller->UsbDeviceKind() != 0 &&
           GetUsbDeviceKind(moniker) == controller->UsbDeviceKind();
}

IWOXCaptureController* CreateSnapshotController() {
    return new (std::nothrow) CSnapShotController(nullptr, nullptr, nullptr);
}

// A null or reserved moniker skips the product tests and gets the generic controller. The result
// is null only when that last allocation fails too.
IWOXCaptureController* CreateCaptureController(IMoniker* moniker, int forRecorder) {
    IWOXCaptureController* made = nullptr;
    if (IsDeviceMoniker(moniker)) {
        if (IsHauppaugeWinPvrDevice(moniker)) {
            // The product branches exclude each other, so a device that matches several tests gets
            // the controller of the first one.
            made = new (std::nothrow) CHauppaugeWinPVR(nullptr, nullptr, nullptr);
        } else if ((IsBdaTunerDevice(moniker) && !GetBdaTunerDeviceInstance(moniker).IsEmpty()) ||
                   IsUsbDvbTuner(moniker)) {
            // With no hook set, made stays null and the generic controller below takes the device.
            made = CaptureHooks().createBdaController ? CaptureHooks().createBdaController() : nullptr;
        } else if (IsMpeg2EncoderDevice(moniker)) {
            made = CaptureHooks().createMpeg2Controller
                       ? CaptureHooks().createMpeg2Controller()
                       : new (std::nothrow) CMPEG2HWEncoderController(nullptr, nullptr, nullptr);
        }
    }
    if (!made)
        made = new (std::nothrow) CDirectShowController(nullptr, nullptr, nullptr);
    // This must follow construction, because the CDirectShowController constructor sets the flag
    // back to 0. When nothing was made, the flag keeps its old value.
    if (made)
        g_ForRecorder = forRecorder;
    return made;
}
