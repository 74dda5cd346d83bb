// Raw input over the HID devices the user may read (/dev/hidraw*): the device list with usage
// page and usage, registration of a window per usage, and one WM_INPUT per input report. The
// program binds the four functions by name from "USER32.DLL" (a module of the window library).
// Tests add devices of their own and feed reports through the injection calls at the end.
#pragma once

#include "win32/types.h"

MOVANTO_DECLARE_HANDLE(HRAWINPUT);

#define RIM_TYPEMOUSE 0
#define RIM_TYPEKEYBOARD 1
#define RIM_TYPEHID 2

#define RIM_INPUT 0
#define RIM_INPUTSINK 1

#define RID_INPUT 0x10000003u
#define RID_HEADER 0x10000005u

#define RIDI_PREPARSEDDATA 0x20000005u
#define RIDI_DEVICENAME 0x20000007u
#define RIDI_DEVICEINFO 0x2000000bu

#define RIDEV_REMOVE 0x00000001u
#define RIDEV_INPUTSINK 0x00000100u

typedef struct tagRAWINPUTHEADER {
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
} RAWINPUTHEADER, *PRAWINPUTHEADER;

typedef struct tagRAWHID {
    DWORD dwSizeHid; // bytes of one report
    DWORD dwCount;   // reports in bRawData
    BYTE bRawData[1];
} RAWHID, *PRAWHID;

// Only HID input is delivered; the union keeps Windows' shape for the HID member.
typedef struct tagRAWINPUT {
    RAWINPUTHEADER header;
    union {
        RAWHID hid;
    } data;
} RAWINPUT, *PRAWINPUT;

typedef struct tagRAWINPUTDEVICELIST {
    HANDLE hDevice;
    DWORD dwType;
} RAWINPUTDEVICELIST, *PRAWINPUTDEVICELIST;

typedef struct tagRID_DEVICE_INFO_HID {
    DWORD dwVendorId;
    DWORD dwProductId;
    DWORD dwVersionNumber;
    USHORT usUsagePage;
    USHORT usUsage;
} RID_DEVICE_INFO_HID;

typedef struct tagRID_DEVICE_INFO {
    DWORD cbSize;
    DWORD dwType;
    union {
        RID_DEVICE_INFO_HID hid;
    };
} RID_DEVICE_INFO, *PRID_DEVICE_INFO;

typedef struct tagRAWINPUTDEVICE {
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
} RAWINPUTDEVICE, *PRAWINPUTDEVICE;
typedef const RAWINPUTDEVICE* PCRAWINPUTDEVICE;

// The devices (only HID devices exist here): with a null list *count receives the number and the
// result is 0; a list too small gives (UINT)-1 with ERROR_INSUFFICIENT_BUFFER and the number in
// *count; else the number written.
UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT entrySize);
// RIDI_DEVICEINFO (a RID_DEVICE_INFO whose cbSize is set) or RIDI_DEVICENAME (the path, in
// characters): bytes or characters written; a null buffer answers the size in *size and 0; too
// small a buffer or an unknown device (UINT)-1.
UINT GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size);
// Registers (or with RIDEV_REMOVE ends) the delivery of the usage's reports to the window. The
// usage page and usage are matched against each device's top-level collection.
BOOL RegisterRawInputDevices(PCRAWINPUTDEVICE devices, UINT count, UINT entrySize);
// RID_INPUT: the whole RAWINPUT, RID_HEADER: its header. With a null buffer *size receives the size
// needed and the result is 0; else the bytes copied, or (UINT)-1 (unknown or expired handle, small
// buffer, wrong header size).
UINT GetRawInputData(HRAWINPUT input, UINT command, LPVOID data, PUINT size, UINT headerSize);

#define GetRawInputDeviceInfo GetRawInputDeviceInfoA

namespace win32 {

// Tests: a device of no file with the usage page and usage, listed beside the hidraw devices; its
// handle. RemoveRawInputTestDevices takes all of them away again.
HANDLE AddRawInputTestDevice(USHORT usagePage, USHORT usage);
void RemoveRawInputTestDevices();
// One input report of that device, posted as WM_INPUT to every window registered for its usage;
// the number of windows it was posted to.
int InjectRawInputReport(HANDLE device, const BYTE* report, UINT size);

} // namespace win32
