// The system device enumerator over the capture devices of this machine: the test-pattern
// camera, the V4L2 nodes and the waveIn inputs; their monikers, property bags and the bind
// context; the device-class registry keys written from sysfs.
#include "CaptureFilters.h"
#include "dshow/DvTape.h"
#include "dshow/ScreenCapture.h"
#include "dshow/DvbMuxFolder.h"
#include "olectl.h"
#include "com/guid.h"
#include "win32/mmsystem.h"
#include "win32/registry.h"
#include "win32/strings.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <mutex>
#include <stdlib.h>

namespace dshow {

// Converts in two calls: the first only measures, the second writes into a buffer of that size.
// Because the input length is passed as -1, the count includes the terminator: "abc" measures 4
// bytes and the result is cut back to 3. Null gives an empty string.
std::string Utf8FromWide(LPCWSTR text) {
    if (!text)
        return {};
    // The platform's conversion: surrogate pairs joined, a lone half replaced as Windows does.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A count of 1 is the terminator alone and 0 is a failed conversion; both come back as an
    // empty string.
    if (bytes <= 1)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    // Without this cut the terminator would count as a character of the std::string, and
    // comparisons such as key == "FriendlyName" in CPropertyBag::Read would fail.
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

namespace {

// The reverse of Utf8FromWide, with the same measure, write and trim steps. The text is passed as
// a C string, so it ends at the first zero byte.
std::u16string Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

std::string Lower(std::string s) {
    // std::tolower is defined only for unsigned char values and EOF; the cast keeps UTF-8 bytes
    // above 0x7F in that range where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A file that is missing or can't be read gives an empty string, which DeviceInstanceFromSysfs
// takes to mean that the directory has no such attribute. Trailing blanks go because that caller
// also tests the exact length of what it reads.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The text is 16 characters long: 12 for "@device:pnp:" and 4 for the "\\?\" that follows. The
// array's sizeof is 17 with the terminator, so offset sizeof - 1 skips the whole prefix and sizeof
// - 5 keeps "\\?\".
const char kPnpPrefix[] = "@device:pnp:\\\\?\\";
const char kDeviceClasses[] = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";

// "@device:pnp:\\?\<path>#{class}\global" for a device interface of the class.
std::string PnpDisplayName(const std::string& path, REFGUID deviceClass) {
    // The path has to arrive with '#' in place of its backslashes: PublishDeviceClassKeys splits
    // the name at the first backslash after the prefix, which must be the one before "global".
    return kPnpPrefix + Lower(path) + "#" + Lower(com::GuidToString(deviceClass)) + "\\global";
}

} // namespace

// The sysfs facts of a node: the instance path of the device it belongs to (USB or PCI), or "".
std::string DeviceInstanceFromSysfs(const std::string& sysDevice) {
    char resolved[PATH_MAX];
    // Entries in sysfs are symbolic links, so the real directory is needed before its parents can
    // be climbed. This fails when the node has no device behind it, and the instance path is then
    // empty.
    if (!realpath(sysDevice.c_str(), resolved))
        return {};
    std::string dir = resolved;
    // Up to the USB device (idVendor) or the PCI function (vendor and class).
    for (int depth = 0; depth < 6 && dir.size() > 5; ++depth) {
        // The video node often hangs below the device itself: for ".../1-2/1-2:1.0" the interface
        // directory has no idVendor, and the next turn finds it in ".../1-2". At most six
        // directories are looked at, starting with the resolved one.
        const std::string usbVendor = ReadLine(dir + "/idVendor");
        if (!usbVendor.empty()) {
            std::string serial = ReadLine(dir + "/serial");
            // A USB device without a serial number takes its directory name, for example "1-2", as
            // the last part of the path. That part is added after Upper, so a serial keeps its
            // case.
            if (serial.empty())
                serial = dir.substr(dir.rfind('/') + 1);
            return Upper("USB\\VID_" + usbVendor + "&PID_" + ReadLine(dir + "/idProduct")) + "\\" + serial;
        }
        const std::string pciVendor = ReadLine(dir + "/vendor");
        const std::string pciDevice = ReadLine(dir + "/device");
        // Sysfs writes PCI ids as "0x" and four hex digits, hence the length of 6 and the
        // substr(2). Vendor "0x1234" and device "0x5678" in the directory "0000:00:1f.3" give
        // "PCI\VEN_1234&DEV_5678\0000:00:1f.3".
        if (pciVendor.size() == 6 && pciDevice.size() == 6 && !ReadLine(dir + "/class").empty())
            return Upper("PCI\\VEN_" + pciVendor.substr(2) + "&DEV_" + pciDevice.substr(2)) + "\\" +
                   dir.substr(dir.rfind('/') + 1);
        dir = dir.substr(0, dir.rfind('/'));
    }
    // A platform device (a virtual driver): ROOT\<driver>\<name>.
    const std::string name = std::string(resolved).substr(std::string(resolved).rfind('/') + 1);
    char driver[PATH_MAX];
    // The link is read from sysDevice, since dir has climbed away from the device by now. readlink
    // writes no terminator, so one byte is held back for the zero set below. A device without a
    // driver link gives an empty result, and ListVideo4LinuxNodes then makes up a path from the
    // node name.
    const ssize_t n = readlink((sysDevice + "/driver").c_str(), driver, sizeof driver - 1);
    if (n <= 0)
        return {};
    driver[n] = 0;
    const std::string d = driver;
    // With a link ending in "/vivid" and a device directory "vivid.0" this gives
    // "ROOT\VIVID\vivid.0".
    return Upper("ROOT\\" + d.substr(d.rfind('/') + 1)) + "\\" + name;
}

namespace {

// The device-class keys a device's identification reads: <class>\##?#<path>#{class} with
// "DeviceInstance", and below it "#global" with "Device Parameters" (FriendlyName) and
// "Control" ("Linked"). Volatile: they last as long as the program.
void PublishDeviceClassKeys(const CaptureDeviceFacts& device, REFGUID deviceClass) {
    // Display names of the other forms, "@device:cm:" and "@device:sw:", hold no interface path
    // from which a key could be built.
    if (device.displayName.rfind(kPnpPrefix, 0) != 0)
        return;
    std::string path = device.displayName.substr(sizeof kPnpPrefix - 1);
    const size_t slash = path.find('\\');
    // A key name can't contain a backslash, so "\\?\" is written as "##?#" and the backslash
    // before "global" as '#'. For the path "usb#vid_0ccd&pid_0039#0001#{class}\global" the
    // interface key is "##?#usb#vid_0ccd&pid_0039#0001#{class}" and the reference below it
    // "#global".
    const std::string interfaceName = "##?#" + path.substr(0, slash);
    const std::string reference = slash == std::string::npos ? "#" : "#" + path.substr(slash + 1);
    const std::string classKey = kDeviceClasses + com::GuidToString(deviceClass) + "\\" + interfaceName;
    // RegCreateKeyExA opens a key that already exists and creates missing parents, so publishing
    // the same device on every listing just rewrites its values. A null value name creates the key
    // and writes nothing in it. The stored size counts the terminator, as REG_SZ requires. A key
    // that can't be created is passed over silently, and the listing goes on.
    auto writeText = [](const std::string& key, const char* value, const std::string& text) {
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr) != ERROR_SUCCESS)
            return;
        if (value)
            RegSetValueExA(h, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
        RegCloseKey(h);
    };
    if (!device.deviceInstance.empty())
        writeText(classKey, "DeviceInstance", device.deviceInstance);
    else
        writeText(classKey, nullptr, {});
    writeText(classKey + "\\" + reference + "\\Device Parameters", "FriendlyName", device.friendlyName);
    HKEY control = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (classKey + "\\" + reference + "\\Control").c_str(), 0, nullptr,
                        REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &control, nullptr) == ERROR_SUCCESS) {
        const DWORD linked = 1;
        RegSetValueExA(control, "Linked", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&linked),
                       sizeof linked);
        RegCloseKey(control);
    }
}

// The driver's facts where ReadDriverInfo looks: the device instance's "Driver" names a key of
// the media class below Control\Class, numbered by the device's place in the list.
void PublishDriverKeys(const CaptureDeviceFacts& device, int number) {
    // The instance path names the key below Enum and the driver is what the keys report; with
    // either one empty nothing is written.
    if (device.deviceInstance.empty() || device.driver.empty())
        return;
    char driverKey[64];
    // The place is padded to four digits: the first device gets "{...}\0000", the fourth
    // "{...}\0003". The same text is used as the "Driver" value and as the key name, so the two
    // must stay identical for a reader to get from one to the other.
    std::snprintf(driverKey, sizeof driverKey, "{4D36E96C-E325-11CE-BFC1-08002BE10318}\\%04d", number);
    // Writes several string values under one key, opening it just once; otherwise it works like
    // writeText in PublishDeviceClassKeys.
    auto write = [](const std::string& key,
                    std::initializer_list<std::pair<const char*, std::string>> values) {
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr) != ERROR_SUCCESS)
            return;
        for (const auto& [name, text] : values)
            RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
        RegCloseKey(h);
    };
    write("SYSTEM\\CurrentControlSet\\Enum\\" + device.deviceInstance, {{"Driver", driverKey}});
    write(std::string("SYSTEM\\CurrentControlSet\\Control\\Class\\") + driverKey,
          {{"ProviderName", device.driver},
           {"DriverDesc", device.card},
           {"DriverVersion", device.driverVersion},
           {"DriverDate", device.driverDate}});
}

// Simulates pulling the plug on the test camera, the test encoder and the DV camcorder. It hides
// them from new listings and makes monikers handed out earlier fail to bind. It is atomic so that
// one thread can set it while another lists or binds.
std::atomic<bool> g_testUnplugged{false};

// Only the exact text "1" turns the test camera on; an unset variable, "0" or "true" leaves it
// off. The environment is read on each call.
bool TestCaptureWanted() {
    const char* v = std::getenv("MOVANTO_TEST_CAPTURE");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace

// Asks each "videoN" node for its capabilities and returns the capture nodes in the order of N. A
// node that can't be opened or doesn't answer the query is left out without an error, and a device
// folder that can't be opened gives an empty list.
std::vector<CaptureDeviceFacts> ListVideo4LinuxNodes(const char* devFolder, const char* sysFolder) {
    std::vector<std::pair<int, CaptureDeviceFacts>> found;
    DIR* dir = opendir(devFolder);
    if (!dir)
        return {};
    while (dirent* e = readdir(dir)) {
        // Needs a digit right after "video", so a name like "video-cam" is passed over. Reading
        // index 5 is in bounds because the first five characters matched, which leaves the
        // terminator at worst.
        if (std::strncmp(e->d_name, "video", 5) != 0 ||
            !std::isdigit(static_cast<unsigned char>(e->d_name[5])))
            continue;
        const std::string node = std::string(devFolder) + "/" + e->d_name;
        // O_NONBLOCK keeps the open from waiting on the device and O_CLOEXEC keeps the descriptor
        // out of child processes. It is closed straight after the query: the facts carry the
        // node's path, not an open handle.
        const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        const bool ok = ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
        close(fd);
        if (!ok)
            continue;
        // The capabilities field describes the whole physical device, device_caps just this node,
        // and the latter is valid only with V4L2_CAP_DEVICE_CAPS set. A camera may have a metadata
        // node beside its capture node; judged by the device-wide flags, both would be listed as
        // cameras.
        const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        CaptureDeviceFacts d;
        d.kind = CaptureDeviceKind::Video4Linux;
        d.category = CLSID_VideoInputDeviceCategory;
        d.friendlyName = reinterpret_cast<const char*>(cap.card);
        d.bus = reinterpret_cast<const char*>(cap.bus_info);
        d.driver = reinterpret_cast<const char*>(cap.driver);
        d.card = d.friendlyName;
        // The version packs three numbers into one: 0x060102 becomes "6.1.2".
        d.driverVersion = std::to_string((cap.version >> 16) & 0xFF) + "." +
                          std::to_string((cap.version >> 8) & 0xFF) + "." +
                          std::to_string(cap.version & 0xFF);
        d.node = node;
        d.deviceInstance = DeviceInstanceFromSysfs(std::string(sysFolder) + "/" + e->d_name + "/device");
        // Without an instance path the node name stands in, as "v4l2\video0".
        std::string path = d.deviceInstance.empty() ? std::string("v4l2\\") + e->d_name : d.deviceInstance;
        std::replace(path.begin(), path.end(), '\\', '#');
        // The node name is added because two nodes of one device share an instance path and would
        // otherwise get the same display name. "USB\VID_1234&PID_5678\0001" on video0 becomes
        // "usb#vid_1234&pid_5678#0001#video0" between the prefix and the class.
        d.displayName = PnpDisplayName(path + "#" + e->d_name, KSCATEGORY_CAPTURE);
        // The number is kept as an int so that video10 sorts after video2, which an order by name
        // would reverse.
        found.emplace_back(std::atoi(e->d_name + 5), std::move(d));
    }
    closedir(dir);
    // readdir gives entries in no set order. Sorting keeps the list stable from call to call, and
    // with it the numbers that ListCaptureDevices hands to PublishDriverKeys.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CaptureDeviceFacts> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

// Builds the list afresh on each call. For video inputs and DVB tuners it also writes the registry
// keys, so listing has a side effect outside the returned facts. A category not handled here gives
// an empty list.
std::vector<CaptureDeviceFacts> ListCaptureDevices(REFCLSID category) {
    std::vector<CaptureDeviceFacts> out;
    if (category == CLSID_VideoInputDeviceCategory) {
        if (TestCaptureWanted() && !g_testUnplugged.load()) {
            CaptureDeviceFacts d;
            d.kind = CaptureDeviceKind::TestPattern;
            d.category = category;
            d.friendlyName = "Movanto Test Pattern Camera";
            d.deviceInstance = "ROOT\\MOVANTO_TESTCAPTURE\\0000";
            d.bus = "virtual";
            d.displayName = PnpDisplayName("root#movanto_testcapture#0000", KSCATEGORY_CAPTURE);
            d.driver = "movanto_testcapture";
            d.card = d.friendlyName;
            d.driverVersion = "1.0.0";
            d.driverDate = "1-4-2027";
            out.push_back(std::move(d));
            // The encoder is nested in the test camera's block: it appears only if both variables
            // are "1", and then directly after the camera.
            const char* encoder = std::getenv("MOVANTO_TEST_ENCODER");
            if (encoder && std::strcmp(encoder, "1") == 0) {
                CaptureDeviceFacts e;
                e.kind = CaptureDeviceKind::TestEncoder;
                e.category = category;
                e.friendlyName = "Movanto Test MPEG-2 Encoder";
                e.deviceInstance = "USB\\VID_0CCD&PID_0039\\0001";
                e.bus = "usb-virtual";
                e.displayName = PnpDisplayName("usb#vid_0ccd&pid_0039#0001", KSCATEGORY_CAPTURE);
                e.driver = "movanto_testencoder";
                e.card = e.friendlyName;
                e.driverVersion = "1.0.0";
                e.driverDate = "1-4-2027";
                out.push_back(std::move(e));
            }
        }
        // A DV camcorder on the IEEE 1394 bus, its tape a DV file.
        if (const char* tape = std::getenv("MOVANTO_DV_TAPE"); tape && *tape && !g_testUnplugged.load()) {
            // This doesn't depend on the test camera's variable: a non-empty tape path is enough,
            // as long as the devices aren't set as unplugged.
            CaptureDeviceFacts d;
            d.kind = CaptureDeviceKind::DvCamcorder;
            d.category = category;
            d.friendlyName = "Movanto DV Camcorder";
            d.deviceInstance = "AVC\\MOVANTO&DV_CAMCORDER\\1394_0000";
            d.bus = "ieee1394-virtual";
            d.displayName = PnpDisplayName("avc#movanto&dv_camcorder#1394_0000", KSCATEGORY_CAPTURE);
            d.driver = "msdv";
            d.card = d.friendlyName;
            d.driverVersion = "1.0.0";
            d.driverDate = "1-4-2027";
            // For this kind the field holds the path of the tape file, not a device node.
            d.node = tape;
            out.push_back(std::move(d));
        }
        for (CaptureDeviceFacts& d : ListVideo4LinuxNodes("/dev", "/sys/class/video4linux"))
            out.push_back(std::move(d));
        // Numbering waits until the list is complete, because the number is the place in it. If
        // the test camera goes away, the devices behind it move up by one and their driver keys
        // are rewritten under the lower numbers at this listing.
        int number = 0;
        for (const CaptureDeviceFacts& d : out) {
            PublishDeviceClassKeys(d, KSCATEGORY_CAPTURE);
            PublishDriverKeys(d, number++);
        }
    } else if (category == KSCATEGORY_BDA_NETWORK_TUNER) {
        // The DVB tuners over the transport-stream files of MOVANTO_DVB_MUXES.
        for (const DvbMuxTuner& t : ListDvbMuxTuners(DvbMuxFolder())) {
            CaptureDeviceFacts d;
            d.kind = CaptureDeviceKind::DvbMuxTuner;
            d.category = category;
            d.friendlyName = t.friendlyName;
            // The letter is more than a label: CDeviceMoniker::BindToObject turns it back into the
            // delivery system, reading anything but "C" and "S" as terrestrial. Both places must
            // change together.
            d.driver = t.system == DvbDelivery::Cable ? "C" : t.system == DvbDelivery::Satellite ? "S" : "T";
            d.node = t.folder;
            // out.size() is taken before this tuner is added, so it is the tuner's index across
            // all systems: a cable tuner followed by a satellite one gives "c0" and "s1" here and
            // "C0" and "S1" in the instance path.
            d.displayName = PnpDisplayName("root#movanto_dvbmux#" + d.driver + std::to_string(out.size()),
                                           KSCATEGORY_BDA_NETWORK_TUNER);
            // No "DV" in the instance: the program's device identification takes such a device for a
            // DV camcorder on the 1394 bus and leaves it out of its capture devices.
            d.deviceInstance = "ROOT\\MOVANTO_TSTUNER\\" + d.driver + std::to_string(out.size());
            // Listed under the BDA tuners' and the capture devices' classes, as a tuner driver is.
            PublishDeviceClassKeys(d, KSCATEGORY_BDA_NETWORK_TUNER);
            // Only the parent class key differs from the call before; the interface name comes
            // from the display name and still ends in the tuner class.
            PublishDeviceClassKeys(d, KSCATEGORY_CAPTURE);
            out.push_back(std::move(d));
        }
    } else if (category == CLSID_AudioInputDeviceCategory) {
        const UINT count = waveInGetNumDevs();
        for (UINT i = 0; i < count; ++i) {
            WAVEINCAPSA caps{};
            // An input that won't describe itself is skipped, but waveInId below stays the
            // system's own number. With input 0 failing, the first entry in the list has the id 1.
            if (waveInGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
                continue;
            CaptureDeviceFacts d;
            d.kind = CaptureDeviceKind::WaveIn;
            d.category = category;
            d.friendlyName = caps.szPname;
            d.waveInId = i;
            d.displayName = "@device:cm:" + com::GuidToString(CLSID_AudioInputDeviceCategory) +
                            "\\wave:" + d.friendlyName;
            out.push_back(std::move(d));
        }
    } else if (category == CLSID_LegacyAmFilterCategory && ScreenCaptureAvailable()) {
        // The display's screen, while there is a display.
        CaptureDeviceFacts d;
        d.kind = CaptureDeviceKind::Screen;
        d.category = category;
        d.friendlyName = kScreenCaptureFriendlyName;
        // This name lacks the "@device:pnp:" prefix, so the property bag offers no DevicePath for
        // the screen.
        d.displayName = "@device:sw:" + com::GuidToString(CLSID_LegacyAmFilterCategory) + "\\" +
                        com::GuidToString(CLSID_ScreenCaptureSource);
        out.push_back(std::move(d));
    }
    return out;
}

namespace testpattern {
// Takes effect at the next listing or bind. Enumerators that already exist keep their own copy of
// the list and go on handing out monikers for these devices.
void SetUnplugged(bool unplugged) {
    g_testUnplugged.store(unplugged);
}
} // namespace testpattern

bool TestCaptureUnplugged() {
    return g_testUnplugged.load();
}

namespace {

// ---------------------------------------------------------------------------------------------
class CPropertyBag final : public CUnknown, public IPropertyBag {
public:
    // The bag keeps its own copy of the facts, so it stays usable after the moniker that made it
    // is released.
    explicit CPropertyBag(const CaptureDeviceFacts& d) : CUnknown("CPropertyBag", nullptr), m_device(d) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // This class answers for its one interface only; IUnknown and the refusal of everything
        // else are left to CUnknown. The other classes below follow the same pattern.
        if (riid == IID_IPropertyBag)
            return GetInterface(static_cast<IPropertyBag*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value)
            return E_POINTER;
        // Property names are compared exactly, case included. A name that is unknown, or doesn't
        // apply to this kind of device, returns E_FAIL and leaves the caller's variant untouched.
        const std::string key = Utf8FromWide(name);
        std::string text;
        if (key == "FriendlyName")
            text = m_device.friendlyName;
        else if (key == "DevicePath" && m_device.displayName.rfind(kPnpPrefix, 0) == 0)
            text = m_device.displayName.substr(sizeof kPnpPrefix - 5); // from "\\?\"
        else if (key == "WaveInID" && m_device.kind == CaptureDeviceKind::WaveIn) {
            // Clearing frees whatever the variant held, so the caller must pass an initialised
            // one. This property is a number, while the others are strings.
            VariantClear(value);
            value->vt = VT_I4;
            value->lVal = static_cast<LONG>(m_device.waveInId);
            return S_OK;
        } else
            return E_FAIL;
        VariantClear(value);
        const std::u16string wide = Wide(text);
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocString(wide.c_str());
        // SysAllocString returns null when memory runs out. The variant is then a VT_BSTR with a
        // null string, which the caller can still clear.
        return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_FAIL; }

private:
    CaptureDeviceFacts m_device;
};

// Stands for one device from a listing and holds a copy of its facts. Nothing is opened until
// BindToObject asks for the filter; BindToStorage gives the properties without making a filter.
class CDeviceMoniker final : public CUnknown, public IMoniker {
public:
    explicit CDeviceMoniker(const CaptureDeviceFacts& d) : CUnknown("CDeviceMoniker", nullptr), m_device(d) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IMoniker)
            return GetInterface(static_cast<IMoniker*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        IBaseFilter* filter = nullptr;
        // Remains the answer for a kind that no case below handles.
        HRESULT hr = E_FAIL;
        // The simulated devices check the unplugged flag again here, since the moniker may have
        // been obtained before the flag was set. The other kinds go straight to their maker, whose
        // result decides.
        switch (m_device.kind) {
        case CaptureDeviceKind::TestPattern:
            hr = TestCaptureUnplugged() ? HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)
                                        : MakeTestCaptureFilter(m_device, &filter);
            break;
        case CaptureDeviceKind::TestEncoder:
            hr = TestCaptureUnplugged() ? HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)
                                        : MakeTestEncoderFilter(m_device, &filter);
            break;
        case CaptureDeviceKind::DvCamcorder:
            hr = TestCaptureUnplugged() ? HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)
                                        : MakeDvCamcorderFilter(m_device, &filter);
            break;
        case CaptureDeviceKind::Video4Linux:
            hr = MakeVideo4LinuxFilter(m_device, &filter);
            break;
        case CaptureDeviceKind::WaveIn:
            hr = MakeWaveInCaptureFilter(m_device, &filter);
            break;
        case CaptureDeviceKind::Screen:
            hr = MakeScreenCaptureFilter(m_device, &filter);
            break;
        case CaptureDeviceKind::DvbMuxTuner: {
            // Rebuilds the tuner from the facts in which ListCaptureDevices stored it: the system
            // as a letter in driver, the folder in node.
            DvbMuxTuner tuner;
            tuner.system = m_device.driver == "C"   ? DvbDelivery::Cable
                           : m_device.driver == "S" ? DvbDelivery::Satellite
                                                    : DvbDelivery::Terrestrial;
            tuner.friendlyName = m_device.friendlyName;
            tuner.folder = m_device.node;
            hr = MakeDvbMuxTunerFilter(tuner, &filter);
            break;
        }
        }
        if (FAILED(hr))
            return hr;
        // On success QueryInterface gives the caller a reference of its own, so the one received
        // from the maker is released either way. If the filter lacks the requested interface, that
        // release gives it up and the error is returned.
        hr = filter->QueryInterface(riid, object);
        filter->Release();
        return hr;
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IPropertyBag)
            return E_NOINTERFACE;
        return QueryNewObject(new CPropertyBag(m_device), riid, object);
    }
    // Compares display names without regard to case, so monikers from separate enumerations match,
    // as does any other IMoniker with the same name. A moniker that can't give its name counts as
    // different.
    STDMETHODIMP IsEqual(IMoniker* other) override {
        if (!other)
            return E_INVALIDARG;
        LPOLESTR name = nullptr;
        if (FAILED(other->GetDisplayName(nullptr, nullptr, &name)) || !name)
            return S_FALSE;
        const bool same = Lower(Utf8FromWide(name)) == Lower(m_device.displayName);
        // The name was allocated by the other moniker for its caller, so it has to be freed here.
        CoTaskMemFree(name);
        return same ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name)
            return E_POINTER;
        // The caller receives a buffer from CoTaskMemAlloc and must free it with CoTaskMemFree.
        // The extra character in the size is for the terminator.
        const std::u16string wide = Wide(m_device.displayName);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
        if (!*name)
            return E_OUTOFMEMORY;
        std::memcpy(*name, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        return S_OK;
    }

private:
    CaptureDeviceFacts m_device;
};

// Walks over a copy of the list made when the enumerator was created, so devices that come or go
// later don't change what it returns.
class CEnumDeviceMonikers final : public CUnknown, public IEnumMoniker {
public:
    CEnumDeviceMonikers(std::vector<CaptureDeviceFacts> devices, size_t at)
        : CUnknown("CEnumDeviceMonikers", nullptr), m_devices(std::move(devices)), m_at(at) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IEnumMoniker)
            return GetInterface(static_cast<IEnumMoniker*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
        // The fetched pointer may be left out only when at most one moniker is asked for, because
        // otherwise the caller couldn't tell how many slots were filled.
        if (!monikers || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && m_at < m_devices.size()) {
            // If a moniker can't be made, the position stays on that device and the loop ends.
            // Those already stored belong to the caller and are counted in fetched.
            if (FAILED(QueryNewObject(new CDeviceMoniker(m_devices[m_at]), IID_IMoniker,
                                      reinterpret_cast<void**>(&monikers[n]))))
                break;
            ++n;
            ++m_at;
        }
        if (fetched)
            *fetched = n;
        // Asking for 3 with 2 left stores two, sets fetched to 2 and returns S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        m_at = std::min(m_devices.size(), m_at + count);
        return m_at < m_devices.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker** clone) override {
        if (!clone)
            return E_POINTER;
        // The clone takes a copy of the list and the present position; from then on the two move
        // independently.
        return QueryNewObject(new CEnumDeviceMonikers(m_devices, m_at), IID_IEnumMoniker,
                              reinterpret_cast<void**>(clone));
    }

private:
    std::vector<CaptureDeviceFacts> m_devices;
    // Index of the next device to hand out. It never passes m_devices.size(): Next stops there and
    // Skip clamps to it.
    size_t m_at;
};

// Keeps no list of its own. Each enumerator starts from a new listing, so a caller that wants to
// see a plugged or unplugged device must create another one.
class CSystemDeviceEnum final : public CUnknown, public ICreateDevEnum {
public:
    CSystemDeviceEnum() : CUnknown("CSystemDeviceEnum", nullptr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator, DWORD) override {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        std::vector<CaptureDeviceFacts> devices = ListCaptureDevices(category);
        // An empty category gives S_FALSE and a null enumerator, as ICreateDevEnum lays down.
        // Since SUCCEEDED is true for S_FALSE, callers have to compare with S_OK or check the
        // pointer.
        if (devices.empty())
            return S_FALSE;
        return QueryNewObject(new CEnumDeviceMonikers(std::move(devices), 0), IID_IEnumMoniker,
                              reinterpret_cast<void**>(enumerator));
    }
};

// Adds no behaviour to IBindCtx beyond identity and reference counting. That is enough for the
// monikers above, which ignore the bind context passed to them.
class CBindCtx final : public CUnknown, public IBindCtx {
public:
    CBindCtx() : CUnknown("CBindCtx", nullptr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IBindCtx)
            return GetInterface(static_cast<IBindCtx*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
};

CUnknown* MakeDeviceEnum(IUnknown*, const void*, HRESULT*) {
    return new CSystemDeviceEnum;
}

} // namespace

// Registers the table once per process. The first successful call returns the result of
// RegisterClassObjects, later ones S_FALSE. The lock is held throughout, so a second thread waits
// until the classes are registered instead of returning early.
HRESULT RegisterCaptureClasses() {
    static std::mutex lock;
    static bool done = false;
    std::lock_guard<std::mutex> guard(lock);
    if (done)
        return S_FALSE;
    const ClassObjectEntry entries[] = {{&CLSID_SystemDeviceEnum, &MakeDeviceEnum},
                                        {&CLSID_SmartTee, &MakeSmartTee},
                                        {&CLSID_NullRenderer, &MakeNullRenderer},
                                        {&CLSID_DSoundRender, &MakeSoundRenderer},
                                        {&CLSID_DVVideoCodec, &MakeDvVideoDecoder},
                                        {&CLSID_VideoProcAmpPropertyPage, &MakeVideoProcAmpPage},
                                        {&CLSID_InfTee, &MakeInfTee},
                                        {&CLSID_DVSplitter, &MakeDvSplitter},
                                        {&CLSID_DVMux, &MakeDvMux}};
    const HRESULT hr = RegisterClassObjects(entries, sizeof entries / sizeof entries[0]);
    // Set only on success, so that a call after a failure tries again.
    if (SUCCEEDED(hr))
        done = true;
    return hr;
}

} // namespace dshow

// A null context or a non-zero reserved value returns E_INVALIDARG. The output is cleared before
// reserved is checked, so in the second case the caller finds a null pointer.
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context) {
    if (!context)
        return E_INVALIDARG;
    *context = nullptr;
    if (reserved)
        return E_INVALIDARG;
    return QueryNewObject(new dshow::CBindCtx, IID_IBindCtx, reinterpret_cast<void**>(context));
}
