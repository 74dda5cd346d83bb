// The units in which video formats travel inside the capture controller: the format record (the
// format block in the VIDEOINFOHEADER2 layout, the pin's stream capabilities and its media type),
// the format request of the support checks, and the searches over a list of records. The lists
// are plain vectors; the controller fills them from its pins.
#pragma once

#include <windows.h>

#include <amvideo.h>
#include <dshow.h>

#include <cstdint>
#include <vector>

// The stream capabilities of a video pin, as its IAMStreamConfig hands them out (128 bytes).
using CaptureStreamCaps = VIDEO_STREAM_CONFIG_CAPS;

// One format: the format block (a VIDEOINFOHEADER block keeps its head in the first 48 bytes and
// its bitmap header at the VIDEOINFOHEADER2 position), the capabilities and the media type, whose
// format pointer is the record's own heap copy (or null).
struct CaptureFormatRecord {
    VIDEOINFOHEADER2 vih;
    CaptureStreamCaps caps;
    AM_MEDIA_TYPE mt;
};

// What a support check asks for. Zero GUIDs stand for any type.
#define CAPTURE_LIST_PREVIEW 1
#define CAPTURE_LIST_CAPTURE 2
struct CaptureFormatRequest {
    int32_t numerator;
    int32_t denominator;
    int32_t width;
    int32_t height;
    GUID majorType;
    GUID subtype;
    uint16_t list;
    CaptureFormatRecord* result;
};

// A record whose media type owns a heap copy of its format block; copies copy the block.
class CaptureFormatList {
public:
    CaptureFormatList() = default;
    ~CaptureFormatList() { Clear(); }
    CaptureFormatList(const CaptureFormatList&) = delete;
    CaptureFormatList& operator=(const CaptureFormatList&) = delete;

    void Clear();
    // Appends a copy of the record (its format block copied).
    void Append(const CaptureFormatRecord& record);
    size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    const CaptureFormatRecord& At(size_t i) const { return m_items[i]; }
    CaptureFormatRecord& At(size_t i) { return m_items[i]; }

private:
    std::vector<CaptureFormatRecord> m_items;
};

// The record zeroed, its format block freed.
void ClearFormatRecord(CaptureFormatRecord* record);
// Copies the type's format block into the record's block (VIDEOINFOHEADER and MPEG1 blocks: the
// 48-byte head and the bitmap header at its VIDEOINFOHEADER2 place; VIDEOINFOHEADER2 and MPEG2
// blocks: their first 112 bytes). A type without a block, or one too short, changes nothing.
void StoreFormatBlock(CaptureFormatRecord* record, const AM_MEDIA_TYPE& type);
// The record's media type becomes the type with a heap copy of its format block (null without).
// The previous block of the record is freed.
void CopyFormatBlock(CaptureFormatRecord* record, const AM_MEDIA_TYPE& type);
// 1 when the format type is not FORMAT_None and the frame time, the interval bounds and the
// largest output size are all nonzero.
int IsFormatRecordComplete(const CaptureFormatRecord& record);
int IsMpegSubtype(REFGUID subtype);

// The block IAMStreamConfig::SetFormat gets for a stored record: the bytes and their size.
std::vector<BYTE> BuildStoredFormatBlock(const CaptureFormatRecord& record);

// The time per frame of a request, 100 ns (denominator * 10^7 / numerator); 0 for a zero numerator.
int64_t RequestTimePerFrame(const CaptureFormatRequest& request);
// The searches over one list (the controller chooses the list). 1 when an entry was found and
// copied to the request's result (when it has one), else 0.
int SearchFormatByList(const CaptureFormatList& list, const CaptureFormatRequest& request);
int SearchFormatByRange(const CaptureFormatList& list, const CaptureFormatRequest& request);

// The sizes and rates the screen-capture device and the Video for Windows trial go through.
struct CaptureSizeRate {
    int32_t width;
    int32_t height;
};
extern const CaptureSizeRate kProbeSizes[14];
extern const int32_t kProbeRates[6][2];
