// The recording date and time a camcorder writes into every DV frame: a raw DIF stream (IEC
// 61834) read frame by frame, each frame's video auxiliary packs REC DATE (0x62) and REC TIME
// (0x63) decoded. The reader object answers the stream interface (frame rate, length) and its
// file interface (open a file, the frame at a time with its recording date).
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cstddef>
#include <cstdint>

DEFINE_GUID(IID_IWOXDVDateFile, 0x0ECE4FE1, 0x5D76, 0x4D23, 0xB7, 0xB0, 0xFD, 0x8D, 0x68, 0xB0, 0x83, 0x6D);

#define DIF_BLOCK_SIZE 80
#define DIF_SEQUENCE_SIZE 12000
#define DV_FRAME_SIZE_525 120000 // ten DIF sequences (29.97 frames a second)
#define DV_FRAME_SIZE_625 144000 // twelve DIF sequences (25 frames a second)

// The 36-byte calendar record (the fields of the C library's broken-down time).
struct DvRecordingTime {
    int32_t seconds;
    int32_t minutes;
    int32_t hours;
    int32_t day;      // 1..31
    int32_t month;    // 0..11
    int32_t year;     // years since 1900
    int32_t weekDay;  // 0
    int32_t yearDay;  // 0
    int32_t daylight; // -1: not known
};
static_assert(sizeof(DvRecordingTime) == 36, "the calendar record keeps its size");

// The frame size the DIF header block at data announces (0 when data is no DIF header).
size_t DvFrameSizeOf(const uint8_t* data, size_t size);
// The recording date and time of one DV frame of size bytes: false (record untouched) when the
// frame is too short, is no DIF frame, or lacks either pack or has digits out of range.
bool DecodeDvRecordingTime(const uint8_t* frame, size_t size, DvRecordingTime* out);
// Seconds since 1970 of the record (the calendar taken as universal time).
int64_t DvRecordingSeconds(const DvRecordingTime& time);
// True when the file starts with a DIF frame.
bool IsDvFile(const char* path);

// The file interface: Open (0 = success), the length in frames and the frame rate, and the
// frame at a millisecond time with its recording date (S_FALSE: the frame has no date; an error
// when the file ends before it).
struct IWOXDVDateFile : public IUnknown {
    STDMETHOD(Open)(const char* path) PURE;
    STDMETHOD(GetFrameCount)(int64_t* frames, double* frameRate) PURE;
    STDMETHOD(ReadDate)(int64_t milliseconds, DvRecordingTime* time) PURE;
};

// The reader object with one reference, answering IID_IWOXVideoStream and IID_IWOXDVDateFile.
IUnknown* CreateDVDateReader();
