// Device identification from monikers, the device-class registry keys and the devices' pins.
#include "capture/DeviceIdentification.h"
#include "core/SystemInfo.h"

#include <dshow/DirectShowUtilities.h>
#include <com/guid.h>
#include <win32/registry.h>

#include <cstring>
#include <string>

// The reserved value 291 passes a plain null test but points at no object, so a COM call through
// it would crash. Functions here that call a moniker's methods test it with this first, or take
// the moniker from a caller that did.
bool IsDeviceMoniker(IMoniker* moniker) {
    return moniker && reinterpret_cast<uintptr_t>(moniker) != kNoOwnDeviceHandle;
}

namespace {

// Converts in two calls: the first measures, the second writes. The input length of -1 makes the
// count include the terminator, so "abc" gives n = 4, and the string is cut back to 3. Null text
// and a failed measurement both give an empty string. Characters outside the ANSI code page are
// lost, so names that differ only in such characters can come out equal.
std::string Narrow(LPCWSTR text) {
    std::string out;
    if (!text)
        return out;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    // Without this cut the std::string would carry a zero byte at its end, and text appended to it
    // would land behind that byte.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values, and a plain char above 0x7F can be negative, hence
    // the cast to unsigned char first.
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// A string value of at most 260 bytes, or empty.
CString ReadText(HKEY key, const char* subKey, const char* value) {
    HKEY opened = nullptr;
    // Without a subkey the value is read from the caller's own key. That key stays open, because
    // only a handle stored in opened is closed below.
    if (subKey) {
        if (RegOpenKeyExA(key, subKey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return CString();
        key = opened;
    }
    // One byte more than the 260 offered to the query. Registry strings may be stored without a
    // terminator, and the spare zero byte ends them.
    char buffer[261] = {};
    DWORD size = 260;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (opened)
        RegCloseKey(opened);
    // A value longer than 260 bytes fails the query with ERROR_MORE_DATA, so it comes back empty
    // rather than cut. A REG_EXPAND_SZ value is returned with its %VARIABLES% unexpanded.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    buffer[260] = 0;
    return CString(buffer);
}

// Asks for the value without its type or data, so it tells only whether the value exists. A value
// of any type counts, even one holding zero.
bool HasValue(const std::string& key, const char* value) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    const bool has = RegQueryValueExA(h, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return has;
}

// Goes from the moniker to its "Device Parameters" key, checks that the friendly name stored there
// is the moniker's own, and then reads "DeviceInstance" from the interface key above it. That
// value is the same for the interfaces one device registers under different classes, which lets
// the tuner searches below link them.
CString InstanceUnder(IMoniker* moniker, REFGUID deviceClass) {
    if (!IsDeviceMoniker(moniker))
        return CString();
    const CString classKey = DeviceClassKey(deviceClass);
    CString name;
    HKEY params = nullptr;
    if (OpenDeviceParametersKey(moniker, classKey, &name, &params) != 0)
        return CString();
    const CString friendly = ReadText(params, nullptr, "FriendlyName");
    RegCloseKey(params);
    // An empty name in the registry proves nothing, so it counts as a mismatch, as does a name of
    // another device.
    if (friendly.IsEmpty() || friendly.CompareNoCase(GetMonikerFriendlyName(moniker)) != 0)
        return CString();
    // The name ends in a "\#" part below the interface key, while "DeviceInstance" is stored on
    // the interface key itself. For example "##?#usb#x#{guid}\#global" is cut to
    // "##?#usb#x#{guid}".
    std::string interfaceKey = static_cast<const char*>(name);
    const size_t cut = interfaceKey.find("\\#");
    if (cut != std::string::npos)
        interfaceKey.resize(cut);
    return ReadText(HKEY_LOCAL_MACHINE, (std::string(classKey) + "\\" + interfaceKey).c_str(),
                    "DeviceInstance");
}

// Every moniker of a category, each handed to visit until it answers true.
template <typename Visit> bool ForEachDevice(REFGUID category, Visit&& visit) {
    // Needs COM initialised on the calling thread. If the enumerator cannot be created the answer
    // is false, the same as when no device matched.
    ICreateDevEnum* devEnum = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devEnum))))
        return false;
    IEnumMoniker* list = nullptr;
    bool answered = false;
    // An empty category gives S_FALSE and no list, which SUCCEEDED would accept, so the test is
    // for S_OK itself.
    if (devEnum->CreateClassEnumerator(category, &list, 0) == S_OK && list) {
        IMoniker* m = nullptr;
        while (!answered && list->Next(1, &m, nullptr) == S_OK) {
            // The moniker is released right after the visit, so a visitor that wants to keep it
            // must take its own reference.
            answered = visit(m);
            m->Release();
        }
        list->Release();
    }
    devEnum->Release();
    return answered;
}

// Creates the device's filter and gives the caller its reference, or null when the binding fails.
// The moniker is not tested here, so callers do that first. Binding can load the driver and is
// much slower than reading names, which is why callers rule devices out by name or kind before it.
IBaseFilter* BindFilter(IMoniker* moniker) {
    IBindCtx* context = nullptr;
    if (FAILED(CreateBindCtx(0, &context)))
        return nullptr;
    IBaseFilter* filter = nullptr;
    if (FAILED(moniker->BindToObject(context, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
        filter = nullptr;
    context->Release();
    return filter;
}

// GUID_NULL is a wildcard on the wanted side only. An offered GUID_NULL matches just a wanted
// GUID_NULL.
bool GuidMatches(const GUID& wanted, const GUID& offered) {
    return wanted == GUID_NULL || wanted == offered;
}

} // namespace

// The path is relative to HKEY_LOCAL_MACHINE and has no trailing backslash, so callers add one
// before a device key name.
CString DeviceClassKey(REFGUID deviceClass) {
    return CString(
        ("SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + com::GuidToString(deviceClass)).c_str());
}

CString GetMonikerDisplayName(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return CString();
    IBindCtx* context = nullptr;
    if (FAILED(CreateBindCtx(0, &context)))
        return CString();
    LPOLESTR name = nullptr;
    CString out;
    // GetDisplayName allocates the text with the COM task allocator, so CoTaskMemFree must release
    // it once Narrow has made its copy.
    if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name) {
        std::string text = Narrow(name);
        // Longer names keep their first 1024 bytes, and the key lookups and comparisons built on
        // this function work with the cut text.
        if (text.size() > 1024)
            text.resize(1024);
        out = text.c_str();
        CoTaskMemFree(name);
    }
    context->Release();
    return out;
}

// Reads the name from the moniker's property bag, which does not create the filter. An empty
// result can mean no device, no bag, no such property or a property that is not a string.
CString GetMonikerFriendlyName(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return CString();
    IPropertyBag* bag = nullptr;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))))
        return CString();
    VARIANT v;
    VariantInit(&v);
    CString out;
    if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR) {
        std::string text = Narrow(v.bstrVal);
        if (text.size() > 260)
            text.resize(260);
        out = text.c_str();
    }
    // VariantClear frees the BSTR that Read allocated. It is harmless on the empty variant left by
    // a failed Read, since VariantInit ran before.
    VariantClear(&v);
    bag->Release();
    return out;
}

HRESULT OpenDeviceParametersKey(IMoniker* moniker, const char* classKey, CString* deviceKeyName, HKEY* key) {
    if (!IsDeviceMoniker(moniker))
        return E_POINTER;
    if (key)
        *key = nullptr;
    std::string display = static_cast<const char*>(GetMonikerDisplayName(moniker));
    if (display.size() <= 16 || !classKey)
        return E_FAIL;
    display = display.substr(16);
    std::string name;
    for (char c : display) {
        name += c;
        if (c == '\\')
            name += '#';
    }
    // Windows 98 and Me spell the start of the device path with a dot where the NT systems have a
    // question mark.
    name = ((IsWindows98() || IsWindows98SE() || IsWindowsMe()) ? "##.#" : "##?#") + name;
    // The first attempt fits a device path that ends in a reference part. A path without one has
    // its parameters below a bare "\#" key, so the second attempt appends that to the name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        HKEY opened = nullptr;
        const std::string path = std::string(classKey) + "\\" + name + "\\Device Parameters";
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
            // The returned name includes the "\#" part but not "\Device Parameters", so callers
            // can cut it or append other subkeys. A caller that passes no key pointer has the
            // handle closed here.
            if (deviceKeyName)
                *deviceKeyName = name.c_str();
            if (key)
                *key = opened;
            else
                RegCloseKey(opened);
            return 0;
        }
        name += "\\#";
    }
    return E_FAIL;
}

CString GetCaptureDeviceInstance(IMoniker* moniker) {
    return InstanceUnder(moniker, KSCATEGORY_CAPTURE);
}
CString GetBdaTunerDeviceInstance(IMoniker* moniker) {
    return InstanceUnder(moniker, KSCATEGORY_BDA_NETWORK_TUNER);
}
CString GetTvTunerDeviceInstance(IMoniker* moniker) {
    return InstanceUnder(moniker, KSCATEGORY_TVTUNER);
}

// The low digit holds exactly one of 1, 2 or 3 and the instance path adds the higher flags. A
// plug-and-play name with an instance starting "USB\" and a TV tuner gives 0x1 | 0x90 | 0x100 =
// 0x191. Flags overlap: USB (0x90) and DV (0x280) both contain the 0x80 of IEEE 1394, so test for
// a flag by masking with its whole value and comparing. Null names are taken as empty.
DWORD DeviceKindOfNames(const char* displayName, const char* deviceInstance, bool sharesTvTuner) {
    // Both names are raised to upper case, so the literals compared with them must be written in
    // upper case too.
    const std::string display = Upper(displayName ? displayName : "");
    DWORD kind = 1;
    if (display.rfind("@DEVICE:CM:", 0) == 0)
        kind = 3;
    else if (display.rfind("@DEVICE:SW:", 0) == 0 &&
             display !=
                 "@DEVICE:SW:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{E82536A0-94DA-11D2-A463-00A0C95D308D}")
        kind = 2;
    const std::string instance = Upper(deviceInstance ? deviceInstance : "");
    // These are substring tests on the whole instance path and do not exclude one another, so one
    // path can collect several flags.
    if (instance.find("DISPLAY") != std::string::npos)
        kind |= 0x70;
    if (instance.find("1394") != std::string::npos)
        kind |= 0x80;
    if (instance.find("A02D") != std::string::npos || instance.find("DV") != std::string::npos ||
        instance.find("AVC") != std::string::npos)
        kind |= 0x280;
    if (instance.find("USB") != std::string::npos)
        kind |= 0x90;
    if (sharesTvTuner)
        kind |= 0x100;
    return kind;
}

// Zero means no device and nothing else, because a real device starts from kind 1. HasTvTuner
// walks the TV tuner category and reads the registry for each entry, so keep the result rather
// than asking in a loop.
DWORD GetDeviceKind(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return 0;
    return DeviceKindOfNames(GetMonikerDisplayName(moniker), GetCaptureDeviceInstance(moniker),
                             HasTvTuner(moniker));
}

// None of the higher flags reaches into the low four bits, so the mask leaves 1, 2 or 3, or 0
// without a device: 0x191 becomes 1.
DWORD GetDeviceKindLow(IMoniker* moniker) {
    return GetDeviceKind(moniker) & DEVICE_KIND_LOW_MASK;
}

// A caller's display name that equals the moniker's settles the answer at once. A different one
// does not mean absent: the registry is asked next. The shortcut for category-manager names is
// taken only when no display name was given.
int IsDevicePresent(IMoniker* moniker, REFGUID deviceClass, CString* displayName) {
    if (!IsDeviceMoniker(moniker))
        return 0;
    const CString own = GetMonikerDisplayName(moniker);
    if (displayName && !displayName->IsEmpty()) {
        if (displayName->CompareNoCase(own) == 0)
            return 1;
    } else if (Upper(static_cast<const char*>(own)).rfind("@DEVICE:CM:", 0) == 0) {
        return 1; // category-manager devices count as present
    }
    // Audio devices are looked up under their own class. Any other class passed in leads to the
    // capture class.
    const CString classKey =
        DeviceClassKey(deviceClass == KSCATEGORY_AUDIO_DEVICE ? KSCATEGORY_AUDIO_DEVICE : KSCATEGORY_CAPTURE);
    CString name;
    HKEY params = nullptr;
    if (OpenDeviceParametersKey(moniker, classKey, &name, &params) != 0)
        return 0;
    const CString friendly = ReadText(params, nullptr, "FriendlyName");
    RegCloseKey(params);
    // The key must carry the moniker's own friendly name, otherwise its state could belong to
    // another device.
    if (friendly.IsEmpty() || friendly.CompareNoCase(GetMonikerFriendlyName(moniker)) != 0)
        return 0;
    const std::string base = std::string(classKey) + "\\";
    std::string device = static_cast<const char*>(name);
    // "Linked" is looked for under the full key name with its "\#" part, "ReferenceCount" under
    // the interface key before that part. Either one's existence is enough, whatever number it
    // holds.
    if (HasValue(base + device + "\\Control", "Linked"))
        return 1;
    const size_t cut = device.find("\\#");
    if (cut != std::string::npos && HasValue(base + device.substr(0, cut) + "\\Control", "ReferenceCount"))
        return 1;
    return 0;
}

int IsAudioCaptureSource(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return 0;
    const std::string name = static_cast<const char*>(GetMonikerFriendlyName(moniker));
    // Ruled out by name first, since binding the filter is the slow step. The search is
    // case-sensitive, so "Midi" and "MIDI" are both listed.
    if (name.find("Video") != std::string::npos || name.find("Midi") != std::string::npos ||
        name.find("MIDI") != std::string::npos)
        return 0;
    IBaseFilter* filter = BindFilter(moniker);
    if (!filter)
        return 0;
    int found = 0;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(filter->EnumPins(&pins))) {
        IPin* pin = nullptr;
        while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
            // Starting from input means a pin whose direction cannot be read is passed over.
            PIN_DIRECTION dir = PINDIR_INPUT;
            pin->QueryDirection(&dir);
            // The major type and the subtype are asked separately, so the two answers need not
            // come from the same media type of the pin.
            if (dir == PINDIR_OUTPUT && dshow::PinOffersMajorType(pin, MEDIATYPE_Audio) &&
                dshow::PinOffersSubtype(pin, MEDIASUBTYPE_PCM) == 1)
                found = 1;
            pin->Release();
        }
        pins->Release();
    }
    filter->Release();
    return found;
}

// Failed registry lookups give empty strings. Were two empty ones equal, unrelated devices without
// an instance would count as one.
bool SameDeviceInstance(const CString& a, const CString& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.CompareNoCase(b) == 0;
}

// Compares device instances rather than friendly names, because the capture and tuner interfaces
// of one card may carry different names but share the instance.
bool HasTvTuner(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return false;
    const CString instance = GetCaptureDeviceInstance(moniker);
    if (instance.IsEmpty())
        return false;
    return ForEachDevice(KSCATEGORY_TVTUNER, [&](IMoniker* tuner) {
        return SameDeviceInstance(GetTvTunerDeviceInstance(tuner), instance);
    });
}

bool HasBDATuner(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return false;
    const CString friendly = GetMonikerFriendlyName(moniker);
    // A device with exactly this name answers true without any search of the tuner category.
    if (friendly == "USBDTT - USB DVB-T adapter")
        return true;
    const CString instance = GetCaptureDeviceInstance(moniker);
    // Either link is enough: the same non-empty friendly name or the same device instance. An
    // empty instance cannot match, as SameDeviceInstance refuses it.
    return ForEachDevice(KSCATEGORY_BDA_NETWORK_TUNER, [&](IMoniker* tuner) {
        return (!friendly.IsEmpty() && GetMonikerFriendlyName(tuner) == friendly) ||
               SameDeviceInstance(GetBdaTunerDeviceInstance(tuner), instance);
    });
}

bool HasAudioRendererOfSameName(IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return false;
    const CString friendly = GetMonikerFriendlyName(moniker);
    return ForEachDevice(CLSID_AudioRendererCategory,
                         [&](IMoniker* renderer) { return GetMonikerFriendlyName(renderer) == friendly; });
}

// Name and instance must both agree. Two identical cameras share the friendly name, and only the
// instance tells them apart. Both instances are read under the capture class, so a device not
// registered there gives E_FAIL.
HRESULT FindMatchingDevice(REFGUID category, IMoniker* moniker) {
    if (!IsDeviceMoniker(moniker))
        return E_POINTER;
    const CString friendly = GetMonikerFriendlyName(moniker);
    const CString instance = GetCaptureDeviceInstance(moniker);
    return ForEachDevice(category,
                         [&](IMoniker* other) {
                             return GetMonikerFriendlyName(other) == friendly &&
                                    SameDeviceInstance(GetCaptureDeviceInstance(other), instance);
                         })
               ? S_OK
               : E_FAIL;
}

// GUID_NULL in the template's major type, subtype or format type stands for any value there. The
// template's other fields are not read.
int DeviceHasOutputMediaType(IMoniker* moniker, AM_MEDIA_TYPE mediaTemplate) {
    if (!IsDeviceMoniker(moniker))
        return 0;
    const DWORD low = GetDeviceKindLow(moniker);
    // Software and Video for Windows devices are taken to offer any video type except the two
    // MPEG-2 ones, without binding the filter. A template with another major type still goes
    // through the pins.
    if ((low == 2 || low == 3) && mediaTemplate.majortype == MEDIATYPE_Video &&
        mediaTemplate.subtype != MEDIASUBTYPE_MPEG2_VIDEO &&
        mediaTemplate.subtype != MEDIASUBTYPE_MPEG2_PROGRAM)
        return 1;
    IBaseFilter* filter = BindFilter(moniker);
    if (!filter)
        return 0;
    int found = 0;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(filter->EnumPins(&pins))) {
        IPin* pin = nullptr;
        while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION dir = PINDIR_INPUT;
            pin->QueryDirection(&dir);
            GUID category = GUID_NULL;
            // Only output pins of the capture or video category count, so a type offered on a
            // preview pin alone is not found.
            if (dir == PINDIR_OUTPUT && dshow::GetPinCategory(pin, &category) == S_OK &&
                (category == PIN_CATEGORY_CAPTURE || category == KSCATEGORY_VIDEO)) {
                IEnumMediaTypes* types = nullptr;
                if (SUCCEEDED(pin->EnumMediaTypes(&types))) {
                    AM_MEDIA_TYPE* mt = nullptr;
                    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
                        found = GuidMatches(mediaTemplate.majortype, mt->majortype) &&
                                GuidMatches(mediaTemplate.subtype, mt->subtype) &&
                                GuidMatches(mediaTemplate.formattype, mt->formattype);
                        // The enumerator hands over ownership of each media type. DeleteMediaType
                        // frees the structure together with its format block.
                        DeleteMediaType(mt);
                    }
                    types->Release();
                }
            }
            pin->Release();
        }
        pins->Release();
    }
    filter->Release();
    return found;
}

int IsDVDevice(IMoniker* moniker) {
    static const GUID kInterleaved = {
        0x73766169, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    static const GUID kDv[] = {
        {0x64737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // dvsd
        {0x6C737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // dvsl
        {0x64687664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // dvhd
    };
    // The format type stays GUID_NULL and so matches anything. The major type is not video, so the
    // shortcut in DeviceHasOutputMediaType does not apply and the filter may be bound up to three
    // times.
    for (const GUID& sub : kDv) {
        AM_MEDIA_TYPE t{};
        t.majortype = kInterleaved;
        t.subtype = sub;
        if (DeviceHasOutputMediaType(moniker, t))
            return 1;
    }
    return 0;
}

// A software filter's display name has the form "@device:sw:{category}\{filter}", and the second
// braced group is the class id wanted here. Each search starts where the last one ended and passes
// a miss along, so fewer than two groups leave d at npos and give an empty string.
CString GetFilterFileOfMoniker(IMoniker* moniker) {
    const std::string display = static_cast<const char*>(GetMonikerDisplayName(moniker));
    const size_t a = display.find('{');
    const size_t b = a == std::string::npos ? a : display.find('}', a);
    const size_t c = b == std::string::npos ? b : display.find('{', b);
    const size_t d = c == std::string::npos ? c : display.find('}', c);
    if (d == std::string::npos)
        return CString();
    const std::string clsid = display.substr(c, d - c + 1);
    // A null value name reads the key's default value, where COM keeps the path of the server's
    // file.
    return ReadText(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\InprocServer32\\").c_str(), nullptr);
}

namespace {

struct SubtypeName {
    GUID guid;
    const char* name;
};

// The first character goes to the lowest byte, as media subtypes built from a FOURCC require: 'Y',
// 'U', 'Y', '2' gives 0x32595559. The casts to unsigned char keep a negative char from setting the
// bits above its own byte.
constexpr GUID Fourcc(char a, char b, char c, char d) {
    return {static_cast<unsigned long>(static_cast<unsigned char>(a) | (static_cast<unsigned char>(b) << 8) |
                                       (static_cast<unsigned char>(c) << 16) |
                                       (static_cast<unsigned long>(static_cast<unsigned char>(d)) << 24)),
            0x0000,
            0x0010,
            {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr GUID Base(unsigned long first) {
    return {first, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}
constexpr GUID Mpeg2(unsigned long first) {
    return {first, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
}

// The subtypes the capture devices and the display code meet, in the order they are searched.
const SubtypeName kSubtypeNames[] = {
    {Base(0xE436EB8D), "MEDIASUBTYPE_AIFF"},
    {Base(0xE436EB8C), "MEDIASUBTYPE_AU"},
    {Base(0xE436EB88), "MEDIASUBTYPE_Avi"},
    {Fourcc('C', 'F', 'C', 'C'), "MEDIASUBTYPE_CFCC"},
    {Fourcc('C', 'L', 'J', 'R'), "MEDIASUBTYPE_CLJR"},
    {Fourcc('C', 'P', 'L', 'A'), "MEDIASUBTYPE_CPLA"},
    {Mpeg2(0xE06D802C), "MEDIASUBTYPE_DOLBY_AC3"},
    {Mpeg2(0xE06D8032), "MEDIASUBTYPE_DVD_LPCM_AUDIO"},
    {Mpeg2(0xE06D802D), "MEDIASUBTYPE_DVD_SUBPICTURE"},
    {Fourcc('D', 'V', 'S', 'D'), "MEDIASUBTYPE_DVSD"},
    {Fourcc('I', '4', '2', '0'), "MEDIASUBTYPE_I420"},
    {Fourcc('I', 'F', '0', '9'), "MEDIASUBTYPE_IF09"},
    {Fourcc('I', 'J', 'P', 'G'), "MEDIASUBTYPE_IJPG"},
    {Fourcc('M', 'D', 'V', 'F'), "MEDIASUBTYPE_MDVF"},
    {Fourcc('M', 'J', 'P', 'G'), "MEDIASUBTYPE_MJPG"},
    {Base(0xE436EB87), "MEDIASUBTYPE_MPEG1Audio"},
    {Base(0xE436EB80), "MEDIASUBTYPE_MPEG1Packet"},
    {Base(0xE436EB81), "MEDIASUBTYPE_MPEG1Payload"},
    {Base(0xE436EB84), "MEDIASUBTYPE_MPEG1System"},
    {Base(0xE436EB86), "MEDIASUBTYPE_MPEG1Video"},
    {Base(0xE436EB85), "MEDIASUBTYPE_MPEG1VideoCD"},
    {Mpeg2(0xE06D802B), "MEDIASUBTYPE_MPEG2_AUDIO"},
    {Mpeg2(0xE06D8022), "MEDIASUBTYPE_MPEG2_PROGRAM"},
    {Mpeg2(0xE06D8023), "MEDIASUBTYPE_MPEG2_TRANSPORT"},
    {Mpeg2(0xE06D8026), "MEDIASUBTYPE_MPEG2_VIDEO"},
    {Base(0xE436EB8E), "MEDIASUBTYPE_None"},
    {Base(0xE436EB7F), "MEDIASUBTYPE_Overlay"},
    {Fourcc('\x01', 0, 0, 0), "MEDIASUBTYPE_PCM"},
    {Fourcc('P', 'l', 'u', 'm'), "MEDIASUBTYPE_Plum"},
    {Base(0xE436EB89), "MEDIASUBTYPE_QTMovie"},
    {Base(0xE436EB78), "MEDIASUBTYPE_RGB1"},
    {Base(0xE436EB7D), "MEDIASUBTYPE_RGB24"},
    {Base(0xE436EB7E), "MEDIASUBTYPE_RGB32"},
    {Base(0xE436EB79), "MEDIASUBTYPE_RGB4"},
    {Base(0xE436EB7C), "MEDIASUBTYPE_RGB555"},
    {Base(0xE436EB7B), "MEDIASUBTYPE_RGB565"},
    {Base(0xE436EB7A), "MEDIASUBTYPE_RGB8"},
    {Fourcc('T', 'V', 'M', 'J'), "MEDIASUBTYPE_TVMJ"},
    {Fourcc('U', 'Y', 'V', 'Y'), "MEDIASUBTYPE_UYVY"},
    {Fourcc('W', 'A', 'K', 'E'), "MEDIASUBTYPE_WAKE"},
    {Base(0xE436EB8B), "MEDIASUBTYPE_WAVE"},
    {Fourcc('Y', '2', '1', '1'), "MEDIASUBTYPE_Y211"},
    {Fourcc('Y', '4', '1', '1'), "MEDIASUBTYPE_Y411"},
    {Fourcc('Y', '4', '1', 'P'), "MEDIASUBTYPE_Y41P"},
    {Fourcc('Y', 'U', 'Y', '2'), "MEDIASUBTYPE_YUY2"},
    {Fourcc('Y', 'V', '1', '2'), "MEDIASUBTYPE_YV12"},
    {Fourcc('Y', 'V', 'U', '9'), "MEDIASUBTYPE_YVU9"},
    {Fourcc('Y', 'V', 'Y', 'U'), "MEDIASUBTYPE_YVYU"},
    {Fourcc('d', 'v', 'h', 'd'), "MEDIASUBTYPE_dvhd"},
    {Fourcc('d', 'v', 's', 'd'), "MEDIASUBTYPE_dvsd"},
    {Fourcc('d', 'v', 's', 'l'), "MEDIASUBTYPE_dvsl"},
};

} // namespace

// The GUID comparison is exact, so "DVSD" and "dvsd" are different rows with different names. An
// unlisted subtype gives "unknown", which has no prefix to strip. With stripPrefix,
// "MEDIASUBTYPE_YUY2" becomes "YUY2".
CString GetMediaSubtypeName(REFGUID subtype, bool stripPrefix) {
    const char* name = "unknown";
    for (const SubtypeName& row : kSubtypeNames)
        if (row.guid == subtype) {
            name = row.name;
            break;
        }
    if (stripPrefix && std::strncmp(name, "MEDIASUBTYPE_", 13) == 0)
        name += 13;
    return CString(name);
}

// Looks the property interface up anew on each call and holds it no longer than that. A filter
// without it returns the QueryInterface error, and otherwise the driver's own result comes back
// unchanged.
HRESULT KsPropertySet(IBaseFilter* filter, REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                      LPVOID data, DWORD dataSize) {
    if (!filter)
        return E_FAIL;
    IKsPropertySet* ks = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks));
    if (FAILED(hr))
        return hr;
    hr = ks->Set(set, id, instance, instanceSize, data, dataSize);
    ks->Release();
    return hr;
}

HRESULT KsPropertyGet(IBaseFilter* filter, REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                      LPVOID data, DWORD dataSize, DWORD* returned) {
    if (!filter)
        return E_FAIL;
    IKsPropertySet* ks = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks));
    if (FAILED(hr))
        return hr;
    hr = ks->Get(set, id, instance, instanceSize, data, dataSize, returned);
    ks->Release();
    return hr;
}

namespace {

const GUID kPropSetTuner = {0x6A2E0605, 0x28E4, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};

// The buffer is the whole property structure, beginning with the 24-byte KSPROPERTY header. The
// instance data therefore starts at buffer + 24: 32 bytes of a 56-byte structure, 16 of a 40-byte
// one. The size must be at least 24, or the unsigned subtraction wraps round.
HRESULT TunerCall(IBaseFilter* filter, BYTE* buffer, DWORD size, DWORD supportId, DWORD id, bool set,
                  DWORD minimumReturned) {
    if (!filter || !buffer)
        return E_FAIL;
    IKsPropertySet* ks = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks));
    if (FAILED(hr))
        return hr;
    DWORD support = 0;
    hr = ks->QuerySupported(kPropSetTuner, supportId, &support);
    if (SUCCEEDED(hr) && (support & KSPROPERTY_SUPPORT_GET)) {
        if (set) {
            hr = ks->Set(kPropSetTuner, id, buffer + 24, size - 24, buffer, size);
        } else {
            DWORD returned = 0;
            hr = ks->Get(kPropSetTuner, id, buffer + 24, size - 24, buffer, size, &returned);
            // A driver may succeed yet fill only part of the structure. A non-zero minimum turns
            // such an answer into E_FAIL, and 0 accepts any length.
            if (SUCCEEDED(hr) && returned < minimumReturned)
                hr = E_FAIL;
        }
    }
    ks->Release();
    return hr;
}

} // namespace

HRESULT GetTunerModeCaps(IBaseFilter* filter, BYTE* buffer56) {
    return TunerCall(filter, buffer56, 56, 1, 1, false, 0);
}

// The caller fills in the values behind the header beforehand, since the same buffer is both
// instance data and property data.
HRESULT SetTunerFrequency(IBaseFilter* filter, BYTE* buffer56) {
    return TunerCall(filter, buffer56, 56, 1, 4, true, 0);
}

// All 40 bytes must come back, otherwise the status fields would hold whatever the caller had left
// in them.
HRESULT GetTunerStatus(IBaseFilter* filter, BYTE* buffer40) {
    return TunerCall(filter, buffer40, 40, 6, 6, false, 40);
}
