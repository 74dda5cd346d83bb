// Raw input over hidraw: the readable /dev/hidraw* devices with the usage page and usage of their
// first top-level collection (from the report descriptor), a reader thread per device while a
// window is registered for its usage, and WM_INPUT per report. Reports are kept in a small ring;
// the HRAWINPUT of a message names its slot and expires once the ring has gone round.
#include "win32/errors.h"
#include "win32/rawinput.h"
#include "win32/sysinfo.h"
#include "win32/user.h"
#include "win32/winmsg.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uintptr_t kDeviceTag = 0x52490000u; // device handles: tag | index + 1
// A report lies in slot serial % 64: serial 70 uses slot 6 and is lost when serial 134 is stored
// there.
constexpr size_t kRingSize = 64;
// Size of the reader's buffer, and the largest report that InjectRawInputReport accepts.
constexpr UINT kMaxReport = 4096;

// The usage fields stay 0 when the descriptor can't be read. stop is atomic because the reader
// thread polls it without the state's lock; path is not changed once the device is in the list, so
// the reader may use it unlocked too.
struct Device {
    std::string path; // empty for a test device
    USHORT usagePage = 0;
    USHORT usage = 0;
    std::atomic<bool> stop{false};
    std::thread reader;
};

// A device matches only when both page and usage are equal.
struct Registration {
    USHORT usagePage;
    USHORT usage;
    HWND target;
};

// The serial ties the slot to one message. Once the slot is reused the number differs, and
// GetRawInputData refuses the old handle.
struct Report {
    uint64_t serial = 0; // 0: free
    HANDLE device = nullptr;
    std::vector<BYTE> bytes;
};

// The lock guards all the fields. Devices are held by pointer, so the Device a reader works with
// keeps its address when the vector grows.
struct State {
    std::mutex lock;
    std::vector<std::unique_ptr<Device>> devices; // index + 1 is the handle's low part; never shrinks
    bool scanned = false;
    std::vector<Registration> registrations;
    Report ring[kRingSize];
    uint64_t nextSerial = 1;
};

State& Get() {
    static State* s = new State; // reader threads may outlive static destruction
    return *s;
}

// The added 1 keeps the low part from being zero: index 0 becomes 0x52490001.
HANDLE HandleOf(size_t index) {
    return reinterpret_cast<HANDLE>(kDeviceTag | (index + 1));
}

// Reverse of HandleOf, called under the lock: 0x52490003 gives index 2. A wrong tag, a zero low
// part, a number past the end and the emptied slot of a removed test device all give null.
Device* DeviceOf(State& s, HANDLE h, size_t* index = nullptr) {
    const auto v = reinterpret_cast<uintptr_t>(h);
    if ((v & ~uintptr_t{0xFFFF}) != kDeviceTag || (v & 0xFFFF) == 0)
        return nullptr;
    const size_t i = (v & 0xFFFF) - 1;
    if (i >= s.devices.size() || !s.devices[i])
        return nullptr;
    if (index)
        *index = i;
    return s.devices[i].get();
}

// The usage page and usage of the descriptor's first collection: the last Usage Page and Usage
// items before its first Collection item.
void ParseUsage(const uint8_t* d, size_t n, USHORT* page, USHORT* usage) {
    // The bytes 05 01 09 06 A1 01 set page 1, then usage 6, and end the walk at A1, which is a
    // Collection once its size bits are masked off.
    size_t i = 0;
    while (i < n) {
        const uint8_t prefix = d[i];
        if (prefix == 0xFE) { // long item
            if (i + 2 >= n)
                return;
            // A long item has three bytes in front of its data: the prefix, the data size and the
            // tag.
            i += 3 + d[i + 1];
            continue;
        }
        // The low two bits of the prefix give the data size, where 3 means four bytes.
        static const size_t kSizes[4] = {0, 1, 2, 4};
        const size_t size = kSizes[prefix & 3];
        // An item cut off by the end of the data stops the walk; page and usage keep the values
        // read so far.
        if (i + 1 + size > n)
            return;
        // Item data is little-endian: the bytes 00 FF give 0xFF00.
        uint32_t value = 0;
        for (size_t k = 0; k < size; ++k)
            value |= uint32_t{d[i + 1 + k]} << (8 * k);
        const uint8_t tag = prefix & 0xFC;
        if (tag == 0x04) // Usage Page
            *page = static_cast<USHORT>(value);
        else if (tag == 0x08) // Usage (a 4-byte usage holds its page in the high word)
            *usage = static_cast<USHORT>(value);
        else if (tag == 0xA0) // Collection
            return;
        i += 1 + size;
    }
}

void ScanDevices(State& s) {
    if (s.scanned)
        return;
    // Set before the directory is opened, so the scan is tried once only. A device plugged in
    // later doesn't join the list.
    s.scanned = true;
    DIR* dir = opendir("/dev");
    if (!dir)
        return;
    std::vector<std::string> paths;
    while (dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, "hidraw", 6) == 0)
            paths.push_back(std::string("/dev/") + e->d_name);
    closedir(dir);
    for (const std::string& path : paths) {
        if (access(path.c_str(), R_OK) != 0)
            continue; // only what the user may read
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        auto device = std::make_unique<Device>();
        device->path = path;
        int size = 0;
        hidraw_report_descriptor descriptor{};
        // A device whose descriptor can't be read is still listed, with page and usage 0.
        if (ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
            // The kernel reads this field to learn how many descriptor bytes to return, so it must
            // be set before the second ioctl.
            descriptor.size = static_cast<__u32>(size);
            if (ioctl(fd, HIDIOCGRDESC, &descriptor) == 0)
                ParseUsage(descriptor.value, descriptor.size, &device->usagePage, &device->usage);
        }
        // This descriptor served only to read the usage; a reader thread opens the path again for
        // itself.
        close(fd);
        s.devices.push_back(std::move(device));
    }
}

// Under the lock: stores the report and posts it to the registered windows.
int Deliver(State& s, size_t index, const BYTE* bytes, UINT size) {
    // The index must name a filled slot. The result is the number of messages posted, which is 0
    // when no registration matches.
    const Device& d = *s.devices[index];
    int posted = 0;
    for (const Registration& r : s.registrations) {
        if (r.usagePage != d.usagePage || r.usage != d.usage)
            continue;
        // Every matching registration gets its own serial and its own copy of the bytes, so each
        // message can be read independently.
        const uint64_t serial = s.nextSerial++;
        Report& slot = s.ring[serial % kRingSize];
        slot.serial = serial;
        slot.device = HandleOf(index);
        slot.bytes.assign(bytes, bytes + size);
        // Posted while the state's lock is held, so the locks taken inside PostMessageA come after
        // it. Code that holds one of those must not go on to take this one.
        if (PostMessageA(r.target, WM_INPUT, RIM_INPUT, static_cast<LPARAM>(serial)))
            ++posted;
    }
    return posted;
}

bool AnyRegistrationFor(const State& s, const Device& d) {
    for (const Registration& r : s.registrations)
        if (r.usagePage == d.usagePage && r.usage == d.usage)
            return true;
    return false;
}

// Body of a reader thread. The lock is taken only to deliver, not while waiting. A report that
// arrives after its registration has gone finds no match in Deliver and is dropped there.
void ReadReports(Device* device, size_t index) {
    const int fd = open(device->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    BYTE buffer[kMaxReport];
    while (!device->stop.load()) {
        pollfd p{fd, POLLIN, 0};
        // The 200 ms limit makes the loop look at stop regularly even when the device is silent.
        const int r = poll(&p, 1, 200);
        if (r < 0 && errno != EINTR)
            break;
        // Covers both a timeout and a poll interrupted by a signal.
        if (r <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            break; // unplugged
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        State& s = Get();
        std::lock_guard<std::mutex> guard(s.lock);
        Deliver(s, index, buffer, static_cast<UINT>(n));
    }
    close(fd);
}

// Under the lock: a reader for every file device with a registration, none for the others.
void UpdateReaders(State& s) {
    for (size_t i = 0; i < s.devices.size(); ++i) {
        Device* d = s.devices[i].get();
        // Test devices have no path and so nothing to open; their reports come through
        // InjectRawInputReport.
        if (!d || d->path.empty())
            continue;
        const bool wanted = AnyRegistrationFor(s, *d);
        // joinable() doubles as the record that a reader was started: true from the start of the
        // thread until it is detached.
        if (wanted && !d->reader.joinable()) {
            d->stop = false;
            d->reader = std::thread(ReadReports, d, i);
        } else if (!wanted && d->reader.joinable()) {
            d->stop = true;
            // Joining here could deadlock: the caller holds the state's lock, and the reader may
            // be waiting for that same lock to deliver a report.
            d->reader.detach(); // it ends within its poll interval
        }
    }
}

// Finds this module's functions by exact, case-sensitive name.
FARPROC Lookup(const char* name) {
    if (!name)
        return nullptr;
    if (!std::strcmp(name, "GetRawInputDeviceList"))
        return reinterpret_cast<FARPROC>(&GetRawInputDeviceList);
    if (!std::strcmp(name, "GetRawInputDeviceInfoA"))
        return reinterpret_cast<FARPROC>(&GetRawInputDeviceInfoA);
    if (!std::strcmp(name, "RegisterRawInputDevices"))
        return reinterpret_cast<FARPROC>(&RegisterRawInputDevices);
    if (!std::strcmp(name, "GetRawInputData"))
        return reinterpret_cast<FARPROC>(&GetRawInputData);
    return nullptr;
}

// The comma expression makes the registration run while static objects are initialised; the
// constant itself has no other use.
[[maybe_unused]] const bool g_registered = (win32::RegisterBuiltInModule("user32", &Lookup), true);

} // namespace

// With a null list only the count is written and 0 returned. If the list is too short, count
// receives the number needed and no entry is written. Errors give UINT -1.
UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT entrySize) {
    if (!count || entrySize != sizeof(RAWINPUTDEVICELIST)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(-1);
    }
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    ScanDevices(s);
    std::vector<HANDLE> present;
    for (size_t i = 0; i < s.devices.size(); ++i)
        if (s.devices[i])
            present.push_back(HandleOf(i));
    const UINT n = static_cast<UINT>(present.size());
    if (!list) {
        *count = n;
        return 0;
    }
    if (*count < n) {
        *count = n;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<UINT>(-1);
    }
    for (UINT i = 0; i < n; ++i)
        list[i] = RAWINPUTDEVICELIST{present[i], RIM_TYPEHID};
    return n;
}

// Both commands follow the same pattern: null data asks for the size, a buffer that is too small
// gets the size needed and fails, and success returns the bytes written.
UINT GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(-1);
    }
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    const Device* d = DeviceOf(s, device);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<UINT>(-1);
    }
    if (command == RIDI_DEVICENAME) {
        const std::string name = d->path.empty() ? "\\\\?\\HID#TEST" : d->path;
        // Counts the terminating zero, which is copied as well.
        const UINT need = static_cast<UINT>(name.size() + 1);
        if (!data) {
            *size = need;
            return 0;
        }
        if (*size < need) {
            *size = need;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return static_cast<UINT>(-1);
        }
        std::memcpy(data, name.c_str(), need);
        return need;
    }
    if (command != RIDI_DEVICEINFO) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(-1);
    }
    const UINT need = sizeof(RID_DEVICE_INFO);
    if (!data) {
        *size = need;
        return 0;
    }
    auto* info = static_cast<RID_DEVICE_INFO*>(data);
    // The caller has to fill in cbSize before the call, as well as pass a large enough size.
    if (*size < need || info->cbSize != need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<UINT>(-1);
    }
    std::memset(info, 0, need);
    // Written again because the memset has just cleared the caller's value.
    info->cbSize = need;
    info->dwType = RIM_TYPEHID;
    info->hid.usUsagePage = d->usagePage;
    info->hid.usUsage = d->usage;
    return need;
}

BOOL RegisterRawInputDevices(PCRAWINPUTDEVICE devices, UINT count, UINT entrySize) {
    if (!devices || count == 0 || entrySize != sizeof(RAWINPUTDEVICE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The whole list is checked before anything changes, so one bad window leaves the
    // registrations as they were. It is also done before the state's lock is taken.
    for (UINT i = 0; i < count; ++i)
        if (!(devices[i].dwFlags & RIDEV_REMOVE) && !IsWindow(devices[i].hwndTarget)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    ScanDevices(s);
    // Entries are applied in order: if two name the same usage, the later one stands.
    for (UINT i = 0; i < count; ++i) {
        const RAWINPUTDEVICE& d = devices[i];
        auto& regs = s.registrations;
        // One window per usage, as on Windows: a new registration replaces the old one.
        for (auto it = regs.begin(); it != regs.end();)
            it = (it->usagePage == d.usUsagePage && it->usage == d.usUsage) ? regs.erase(it) : it + 1;
        if (!(d.dwFlags & RIDEV_REMOVE))
            regs.push_back(Registration{d.usUsagePage, d.usUsage, d.hwndTarget});
    }
    // Called once, after all changes: a usage that only moves to another window keeps its running
    // reader.
    UpdateReaders(s);
    return TRUE;
}

UINT GetRawInputData(HRAWINPUT input, UINT command, LPVOID data, PUINT size, UINT headerSize) {
    if (!size || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(-1);
    }
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto serial = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(input));
    const Report& r = s.ring[serial % kRingSize];
    // Serial 0 needs its own test, since it would equal the serial of a slot not used yet. Any
    // other mismatch means that the report has been overwritten or the handle was never given out.
    if (serial == 0 || r.serial != serial) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<UINT>(-1);
    }
    const UINT report = static_cast<UINT>(r.bytes.size());
    const UINT whole = static_cast<UINT>(offsetof(RAWINPUT, data.hid.bRawData)) + report;
    // A report short enough to fit still needs the full size of RAWINPUT; a longer one needs the
    // space up to bRawData plus its own length.
    const UINT need = command == RID_HEADER ? static_cast<UINT>(sizeof(RAWINPUTHEADER))
                                            : std::max<UINT>(whole, sizeof(RAWINPUT));
    if (!data) {
        *size = need;
        return 0;
    }
    if (*size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<UINT>(-1);
    }
    std::memset(data, 0, need);
    auto* raw = static_cast<RAWINPUT*>(data);
    raw->header.dwType = RIM_TYPEHID;
    raw->header.dwSize = need;
    raw->header.hDevice = r.device;
    raw->header.wParam = RIM_INPUT;
    if (command == RID_INPUT) {
        raw->data.hid.dwSizeHid = report;
        // Each message carries exactly one report.
        raw->data.hid.dwCount = 1;
        std::memcpy(raw->data.hid.bRawData, r.bytes.data(), report);
    }
    return need;
}

HANDLE win32::AddRawInputTestDevice(USHORT usagePage, USHORT usage) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    // The scan comes first, so the real devices take the lower indexes.
    ScanDevices(s);
    auto device = std::make_unique<Device>();
    device->usagePage = usagePage;
    device->usage = usage;
    s.devices.push_back(std::move(device));
    return HandleOf(s.devices.size() - 1);
}

void win32::RemoveRawInputTestDevices() {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only test devices are freed. A file device may have a reader thread that holds a plain
    // pointer to it, so it stays.
    for (auto& d : s.devices)
        if (d && d->path.empty())
            d.reset(); // the slot stays, so later handles keep their numbers
}

// Sends a report down the same path as a reader thread and returns the number of messages posted;
// bad arguments or an unknown device give 0.
int win32::InjectRawInputReport(HANDLE device, const BYTE* report, UINT size) {
    if (!report || size == 0 || size > kMaxReport)
        return 0;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    size_t index = 0;
    if (!DeviceOf(s, device, &index))
        return 0;
    return Deliver(s, index, report, size);
}
