// The external-device interfaces of a capture device with a transport (a DV camcorder or
// recorder): the device (IAMExtDevice), its tape transport (IAMExtTransport), its time-code
// reader (IAMTimecodeReader), the values they speak in (ED_*), and the interleaved DV type the
// device's stream travels as.
#pragma once

#include "strmif.h"

typedef HANDLE HEVENT;

DEFINE_GUID(IID_IAMExtDevice, 0xB5730A90, 0x1A2C, 0x11CF, 0x8C, 0x23, 0x00, 0xAA, 0x00, 0x6B, 0x68, 0x14);
DEFINE_GUID(IID_IAMExtTransport, 0xA03CD5F0, 0x3045, 0x11CF, 0x8C, 0x44, 0x00, 0xAA, 0x00, 0x6B, 0x68, 0x14);
DEFINE_GUID(IID_IAMTimecodeReader, 0x9B496CE1, 0x811B, 0x11CF, 0x8C, 0x77, 0x00, 0xAA, 0x00, 0x6B, 0x68,
            0x14);
// 'iavs': DV video and sound in one stream.
DEFINE_GUID(MEDIATYPE_Interleaved, 0x73766169, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
            0x71);
DEFINE_GUID(FORMAT_DvInfo, 0x05589F84, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);

// Capabilities and answers.
#define ED_DEVCAP_DEVICE_TYPE 4103
#define ED_DEVTYPE_VCR 4104
#define ED_DEVTYPE_UNKNOWN 4999
#define ED_DEVCAP_TIMECODE_READ 4121
#define ED_DEVCAP_ATN_READ 5047
#define ED_TRUE (-1)
#define ED_FALSE 0

// Transport modes (put_Mode / get_Mode).
#define ED_MODE_PLAY 4296
#define ED_MODE_STOP 4297
#define ED_MODE_FREEZE 4298
#define ED_MODE_FF 4300
#define ED_MODE_REW 4301
#define ED_MODE_RECORD 4302
#define ED_MODE_STEP_FWD 4304
#define ED_MODE_RECORD_FREEZE 4904
#define ED_MODE_STEP_REV 4905
#define ED_MODE_PLAY_FASTEST_FWD 5029
#define ED_MODE_PLAY_FASTEST_REV 5031

// Transport status (GetStatus).
#define ED_MODE 4608
#define ED_MEDIA_TYPE 4607
#define ED_MEDIA_NOT_PRESENT 5023
#define ED_MEDIA_DVC 5022

// Basic transport parameters (GetTransportBasicParameters).
#define ED_RAW_EXT_DEV_CMD 5016
#define ED_TRANSBASIC_OUTPUT_SIGNAL 5037
#define ED_TRANSBASIC_SIGNAL_525_60_SD 5038
#define ED_TRANSBASIC_SIGNAL_525_60_SDL 5039
#define ED_TRANSBASIC_SIGNAL_625_50_SD 5040
#define ED_TRANSBASIC_SIGNAL_625_50_SDL 5041
#define ED_TRANSBASIC_SIGNAL_MPEG2TS 5048

// The time-code sample's kinds of frame word (dwFlags).
typedef struct tagTIMECODE {
    WORD wFrameRate;
    WORD wFrameFract;
    DWORD dwFrames; // a time code as 0xHHMMSSFF in binary-coded decimal, or the track number
} TIMECODE;

typedef struct tagTIMECODE_SAMPLE {
    LONGLONG qwTick;
    TIMECODE timecode;
    DWORD dwUser;
    DWORD dwFlags; // ED_DEVCAP_TIMECODE_READ or ED_DEVCAP_ATN_READ
} TIMECODE_SAMPLE, *PTIMECODE_SAMPLE;

struct IAMExtDevice : public IUnknown {
    STDMETHOD(GetCapability)(long capability, long* value, double* doubleValue) PURE;
    STDMETHOD(get_ExternalDeviceID)(LPOLESTR* id) PURE;
    STDMETHOD(get_ExternalDeviceVersion)(LPOLESTR* version) PURE;
    STDMETHOD(put_DevicePower)(long power) PURE;
    STDMETHOD(get_DevicePower)(long* power) PURE;
    STDMETHOD(Calibrate)(HEVENT event, long mode, long* status) PURE;
    STDMETHOD(put_DevicePort)(long port) PURE;
    STDMETHOD(get_DevicePort)(long* port) PURE;

protected:
    ~IAMExtDevice() = default;
};

struct IAMExtTransport : public IUnknown {
    STDMETHOD(GetCapability)(long capability, long* value, double* doubleValue) PURE;
    STDMETHOD(put_MediaState)(long state) PURE;
    STDMETHOD(get_MediaState)(long* state) PURE;
    STDMETHOD(put_LocalControl)(long state) PURE;
    STDMETHOD(get_LocalControl)(long* state) PURE;
    STDMETHOD(GetStatus)(long item, long* value) PURE;
    // With ED_RAW_EXT_DEV_CMD: *value is the command's length and *data points at its bytes.
    STDMETHOD(GetTransportBasicParameters)(long param, long* value, LPOLESTR* data) PURE;
    STDMETHOD(SetTransportBasicParameters)(long param, long value, LPCOLESTR data) PURE;
    STDMETHOD(GetTransportVideoParameters)(long param, long* value) PURE;
    STDMETHOD(SetTransportVideoParameters)(long param, long value) PURE;
    STDMETHOD(GetTransportAudioParameters)(long param, long* value) PURE;
    STDMETHOD(SetTransportAudioParameters)(long param, long value) PURE;
    STDMETHOD(put_Mode)(long mode) PURE;
    STDMETHOD(get_Mode)(long* mode) PURE;
    STDMETHOD(put_Rate)(double rate) PURE;
    STDMETHOD(get_Rate)(double* rate) PURE;
    STDMETHOD(GetChase)(long* enabled, long* offset, HEVENT* event) PURE;
    STDMETHOD(SetChase)(long enable, long offset, HEVENT event) PURE;
    STDMETHOD(GetBump)(long* speed, long* duration) PURE;
    STDMETHOD(SetBump)(long speed, long duration) PURE;
    STDMETHOD(get_AntiClogControl)(long* enabled) PURE;
    STDMETHOD(put_AntiClogControl)(long enable) PURE;
    STDMETHOD(GetEditPropertySet)(long editId, long* state) PURE;
    STDMETHOD(SetEditPropertySet)(long* editId, long state) PURE;
    STDMETHOD(GetEditProperty)(long editId, long param, long* value) PURE;
    STDMETHOD(SetEditProperty)(long editId, long param, long value) PURE;
    STDMETHOD(get_EditStart)(long* value) PURE;
    STDMETHOD(put_EditStart)(long value) PURE;

protected:
    ~IAMExtTransport() = default;
};

struct IAMTimecodeReader : public IUnknown {
    STDMETHOD(GetTCRMode)(long param, long* value) PURE;
    STDMETHOD(SetTCRMode)(long param, long value) PURE;
    STDMETHOD(put_VITCLine)(long line) PURE;
    STDMETHOD(get_VITCLine)(long* line) PURE;
    STDMETHOD(GetTimecode)(PTIMECODE_SAMPLE sample) PURE;

protected:
    ~IAMTimecodeReader() = default;
};
