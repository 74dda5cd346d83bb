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
// bytes serve as a recording's position.
struct QzTeeStatistics {
    uint32_t qts_Size; // 40
    uint32_t qts_Samples;
    uint64_t qts_Bytes;
    uint64_t qts_Frames;
    uint32_t qts_Reserved[4];
};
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
