// The statistics filter's contract: the pass-through tee ("qzmultee.ax", CLSID_QZConTee) that
// capture graphs put on their streams to count them, to tap every sample for a callback and to
// limit the file behind them. Its interfaces, with the records that cross them, and the buffer
// callback the program's filters hand their samples to.
#pragma once

#include <dshow.h>

#include <cstddef>
#include <cstdint>

// {3E045E00-22BB-11D5-B2F0-0048546BC599}
DEFINE_GUID(IID_IQZBufferCallback, 0x3E045E00, 0x22BB, 0x11D5, 0xB2, 0xF0, 0x00, 0x48, 0x54, 0x6B, 0xC5,
            0x99);
// The counting interface (IQZConTee, also named IWOXCaptureStatistics by the capture code).
DEFINE_GUID(IID_IQZConTee, 0x1DF66972, 0xEF6C, 0x42B5, 0xA8, 0xBC, 0x5B, 0x55, 0x8A, 0x10, 0xB5, 0x60);
#define IID_IWOXCaptureStatistics IID_IQZConTee
DEFINE_GUID(IID_IWOXStatisticsReading, 0xFAF02BCE, 0x1844, 0x433C, 0x9A, 0x27, 0x12, 0xD7, 0x26, 0x7F, 0xA0,
            0x28);
DEFINE_GUID(IID_IWOXBufferCallbackSink, 0x3E045E01, 0x22BB, 0x11D5, 0xB2, 0xF0, 0x00, 0x48, 0x54, 0x6B, 0xC5,
            0x99);
DEFINE_GUID(IID_IWOXFileSizeLimit, 0x28084FAF, 0x1F2A, 0x48F6, 0x8A, 0xB4, 0x1F, 0x0C, 0x33, 0x9F, 0x87,
            0x9E);

// The buffer callback of the program's DirectShow filters: every sample passing, on the
// streaming thread, and the media type of the stream (handed over by the caller).
struct IQZBufferCallback : public IUnknown {
    STDMETHOD(BufferCB)(IMediaSample* sample) PURE;
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* type) PURE;
};

// The tee's counts (40 bytes, zeroed by the caller): the record's size and the samples counted
// (low 32 bits), then the bytes received and the frames (samples) received, 64 bits each. The
// bytes serve as a recording's position. The first reserved word is 1 once the stream ended at
// the file-size limit (the last file behind the tee is full: nothing more is passed).
struct QzTeeStatistics {
    uint32_t qts_Size; // 40
    uint32_t qts_Samples;
    uint64_t qts_Bytes;
    uint64_t qts_Frames;
    uint32_t qts_Reserved[4];
};
constexpr size_t kQzTeeLimitReached = 0; // index into qts_Reserved
static_assert(sizeof(QzTeeStatistics) == 40 && offsetof(QzTeeStatistics, qts_Bytes) == 8 &&
                  offsetof(QzTeeStatistics, qts_Frames) == 16,
              "QzTeeStatistics keeps its layout");

struct IQZConTee : public IUnknown {
    STDMETHOD(GetStatistics)(QzTeeStatistics* statistics) PURE;
    // Counts from zero again (the running times too).
    STDMETHOD(Reset)() PURE;
    STDMETHOD(GetSampleCount)(uint64_t* count) PURE;
};
typedef IQZConTee IWOXCaptureStatistics;

// The stream's timing (six 32-bit values, 24 bytes): the samples counted (video frames, or the
// sound's sample frames), the running time in milliseconds from the first sample to the last,
// the sample frames counted again (bytes 8..11), the start time in milliseconds (the program
// clock, timeGetTime, when the first sample passed; 0 before it), a reserved word and the start
// time again (bytes 20..23).
struct WOXStreamStatistics {
    uint32_t ss_Counted;
    uint32_t ss_RunningMs;
    uint32_t ss_SampleFrames;
    uint32_t ss_StartMs;
    uint32_t ss_Reserved;
    uint32_t ss_StartMsAgain;
};
static_assert(sizeof(WOXStreamStatistics) == 24, "WOXStreamStatistics keeps its 24 bytes");

struct IWOXStatisticsReading : public IUnknown {
    STDMETHOD(GetStreamStatistics)(WOXStreamStatistics* statistics) PURE;
};

// Registers the callback (null: none) that receives every sample passing the filter; the caller
// hands the callback the media type of the filter's input connection itself.
struct IWOXBufferCallbackSink : public IUnknown {
    STDMETHOD(SetBufferCallback)(IQZBufferCallback* callback) PURE;
};

// The byte limit of the file behind the filter (0: none): a sample that would pass it is not
// passed on, and the stream ends there (end of stream downstream, once).
struct IWOXFileSizeLimit : public IUnknown {
    STDMETHOD(SetFileSizeLimit)(uint64_t bytes) PURE;
    STDMETHOD(GetFileSizeLimit)(uint64_t* bytes) PURE;
};

// The DV device's end notice: the take's end position on tape was reached.
// {1BFEA1D6-F0B4-475B-A3F0-8FE9472EEF4A}
DEFINE_GUID(IID_IQZNotify, 0x1BFEA1D6, 0xF0B4, 0x475B, 0xA3, 0xF0, 0x8F, 0xE9, 0x47, 0x2E, 0xEF, 0x4A);
struct IQZNotify : public IUnknown {
    STDMETHOD(Notify)() PURE;
};

// A scene notice (48 bytes): the scene's position in the take at byte 32 (100 ns units from the
// take's first frame), its kind at byte 40 (0 a scene, 8 the end of a file).
struct DvSceneRecord {
    uint8_t reserved[32];
    int64_t position;
    uint32_t kind;
    uint32_t reserved2;
};
static_assert(sizeof(DvSceneRecord) == 48 && offsetof(DvSceneRecord, position) == 32 &&
                  offsetof(DvSceneRecord, kind) == 40,
              "DvSceneRecord keeps its layout");
// {034B5A21-D27A-11D4-A30A-0080AD8CCC8B}
DEFINE_GUID(IID_IDANotifyEvent, 0x034B5A21, 0xD27A, 0x11D4, 0xA3, 0x0A, 0x00, 0x80, 0xAD, 0x8C, 0xCC, 0x8B);
struct IDANotifyEvent : public IUnknown {
    STDMETHOD(OnSceneEvent)(const DvSceneRecord* record) PURE;
};

// The capture parameter block of a DV take (2240 bytes): the start and end positions on tape
// (absolute track numbers) at bytes 1504 and 1508, the rest zero.
constexpr size_t kDvCaptureParameterBytes = 2240;
constexpr size_t kDvCaptureStartAtnAt = 1504;
constexpr size_t kDvCaptureEndAtnAt = 1508;

// The DV capture control block a batch hands the device with a take, and the device its ATN
// limiter: two zero words, 8, a zeroed 40-byte block, the capture parameter block, the device's
// end notice, 1.
struct DvCaptureControlBlock {
    int32_t zero[2];
    int32_t eight;
    void* block40;
    const uint8_t* parameters;
    IQZNotify* notify;
    int32_t one;
};

// The ATN limiter (the tee named "ATN Limiter" on a DV device's stream, whose samples carry their
// tape frame as media time): with a control block armed, frames before the take's start are held
// back, frames from its end on are held back too and the device hears the end notice once. It
// tells the scene receiver where a new recording begins (the recording date and time, VAUX packs
// 0x62 and 0x63, jump). Frames without a media time pass.
// {034B5A22-D27A-11D4-A30A-0080AD8CCC8B}
DEFINE_GUID(IID_IWOXATNLimiter, 0x034B5A22, 0xD27A, 0x11D4, 0xA3, 0x0A, 0x00, 0x80, 0xAD, 0x8C, 0xCC, 0x8B);
struct IWOXATNLimiter : public IUnknown {
    // The device's own end position (0: none beyond the control block's).
    STDMETHOD(SetLimitValue)(int32_t atn) PURE;
    // 1 arms the limiter, 0 lets every frame pass.
    STDMETHOD(Enable)(int32_t on) PURE;
    // Who hears of scenes (null: nobody); held with a reference.
    STDMETHOD(SetSceneReceiver)(IDANotifyEvent* receiver) PURE;
};
// {1AAD4BE0-D300-4D68-88F1-D8521B8EC331}
DEFINE_GUID(IID_IWOXCaptureControl, 0x1AAD4BE0, 0xD300, 0x4D68, 0x88, 0xF1, 0xD8, 0x52, 0x1B, 0x8E, 0xC3,
            0x31);
struct IWOXCaptureControl : public IUnknown {
    // The take's positions and end notice from the block (copied; the notice held).
    STDMETHOD(SetControlBlock)(const DvCaptureControlBlock* block, int32_t flags) PURE;
    // A capture that waits is let go: no end notice any more, every later frame held back.
    STDMETHOD(ReleaseCapture)() PURE;
};
